/*
 * Wraps FreeType as a glyph source for AGG. All engines in the process share one FreeType library
 * and a fixed table of open faces, and one recursive mutex guards them. Each face slot holds a
 * name, a count of engines that have it selected, and the size last applied to it. load_font finds
 * or opens a face, evicting faces no engine uses. The size, hinting, flip and transform setters
 * record settings and rebuild a signature string and a change stamp. prepare_glyph reapplies this
 * engine's size to the shared face, loads a glyph and turns it into AGG scanlines or a serialised
 * integer path, which write_glyph_to copies out afterwards.
 */
#include "graphics/FontEngine.h"

#include FT_OUTLINE_H

#include <agg_conv_curve.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace agg {

// Static state shared by every engine, read and written only under engine_mutex. Slots 0 to
// m_num_faces-1 are open faces in opening order. m_face_users counts the engines that have a face
// selected, and m_face_sizes records the char size last set on each face.
FT_Library font_engine_freetype_base::m_library = 0;
bool font_engine_freetype_base::m_library_initialized = false;
FT_Face font_engine_freetype_base::m_faces[max_face_slots] = {};
char* font_engine_freetype_base::m_face_names[max_face_slots] = {};
unsigned font_engine_freetype_base::m_num_faces = 0;
unsigned font_engine_freetype_base::m_face_users[max_face_slots] = {};
font_engine_freetype_base::AppliedSize font_engine_freetype_base::m_face_sizes[max_face_slots] = {};

namespace {

typedef std::lock_guard<std::recursive_mutex> EngineLock;

// Largest text size in pixels the engine accepts: keeps 26.6 values and outline
// coordinates far inside int range.
const double kMaxFontPixels = 1.0e6;

// Converts pixels to 26.6 fixed point. NaN, zero and negative values give 0, and sizes are capped
// at kMaxFontPixels: 12.5 gives 800, and 2e6 gives 1e6 × 64.
int to_26_6(double value)
{
    if (!(value > 0.0))
        return 0;
    return int(std::min(value, kMaxFontPixels) * 64.0);
}

// Converts to 16.16 fixed point, saturating at the int limits and mapping NaN to 0, so the int
// conversion never overflows. For example 1.5 gives 98304, and 40000.0 gives the int maximum.
int fixed_16_16(double value)
{
    const double scaled = value * 65536.0;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (scaled <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(scaled);
}

// Bitwise CRC over a byte buffer, starting from all ones and inverted at the end. It is used only
// to fold the gamma table into the signature.
uint32_t crc32_of(const unsigned char* data, unsigned size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one serialised vertex. The command bits go into the lowest bit of each
// coordinate; the shift is done on unsigned values because a left shift of a negative
// number is undefined in C++17.
template <class T> vertex_integer<T, 6> make_vertex(long x, long y, unsigned flag)
{
    // Clamps to half the type's range so that the shift by one, which frees the flag bit, cannot
    // overflow. For int16 this keeps x within -16384..16383.
    const long lo = long(std::numeric_limits<T>::min() / 2);
    const long hi = long(std::numeric_limits<T>::max() / 2);
    x = std::max(lo, std::min(hi, x));
    y = std::max(lo, std::min(hi, y));
    typedef typename std::make_unsigned<T>::type U;
    vertex_integer<T, 6> v;
    // The two-bit command is split across the two coordinates: x keeps bit 0 of the flag and y
    // keeps bit 1. Flag 3 sets the low bit of both.
    v.x = T(U((U(x) << 1) & ~U(1)) | U(flag & 1));
    v.y = T(U((U(y) << 1) & ~U(1)) | U(flag >> 1));
    return v;
}

// Collects an outline's points in 26.6 units, mirrored and transformed as the engine
// asks, and hands them to a sink.
struct OutlineWalker {
    // When identity is true the affine is skipped. flip negates y before the affine, so the
    // transform sees the mirrored glyph.
    const trans_affine* affine;
    bool identity;
    bool flip;

    // FreeType gives 26.6 units, so dividing by 64 yields pixels: an x of 640 becomes 10.0.
    void map(const FT_Vector* v, double* x, double* y) const
    {
        *x = double(v->x) / 64.0;
        *y = double(v->y) / 64.0;
        if (flip)
            *y = -*y;
        if (!identity)
            affine->transform(x, y);
    }
};

// Appends each outline point as an int16 or int32 vertex, chosen by flag32. It also tracks the
// pixel bounds of every point it receives.
struct IntegerSink {
    OutlineWalker walker;
    bool flag32;
    std::vector<vertex_integer<int16, 6>>* path16;
    std::vector<vertex_integer<int32, 6>>* path32;
    double minX, minY, maxX, maxY;

    void add(const FT_Vector* v, unsigned flag)
    {
        double x, y;
        walker.map(v, &x, &y);
        // Control points are counted too, so the bounds can exceed the drawn shape.
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // Vertices are stored in 26.6 units. The value is clamped to ±1e9 before rounding so
        // lround stays in range, and make_vertex then narrows it to the vertex type's half range.
        const long ix = long(std::lround(std::max(-1.0e9, std::min(1.0e9, x * 64.0))));
        const long iy = long(std::lround(std::max(-1.0e9, std::min(1.0e9, y * 64.0))));
        if (flag32)
            path32->push_back(make_vertex<int32>(ix, iy, flag));
        else
            path16->push_back(make_vertex<int16>(ix, iy, flag));
    }
};

// Callbacks for FT_Outline_Decompose; each returns 0 so decomposition continues. A conic stores
// its control and end point, both tagged curve3; a cubic stores three points tagged curve4.
int integerMoveTo(const FT_Vector* to, void* user)
{
    static_cast<IntegerSink*>(user)->add(to, vertex_integer<int32>::cmd_move_to);
    return 0;
}
int integerLineTo(const FT_Vector* to, void* user)
{
    static_cast<IntegerSink*>(user)->add(to, vertex_integer<int32>::cmd_line_to);
    return 0;
}
int integerConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    IntegerSink* sink = static_cast<IntegerSink*>(user);
    sink->add(control, vertex_integer<int32>::cmd_curve3);
    sink->add(to, vertex_integer<int32>::cmd_curve3);
    return 0;
}
int integerCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    IntegerSink* sink = static_cast<IntegerSink*>(user);
    sink->add(c1, vertex_integer<int32>::cmd_curve4);
    sink->add(c2, vertex_integer<int32>::cmd_curve4);
    sink->add(to, vertex_integer<int32>::cmd_curve4);
    return 0;
}

// started records whether a contour is open, so each new move_to can close the previous contour
// first.
struct FloatSink {
    OutlineWalker walker;
    path_storage* path;
    bool started;
};

int floatMoveTo(const FT_Vector* to, void* user)
{
    FloatSink* sink = static_cast<FloatSink*>(user);
    // Closes the previous contour before a new one starts, so contours never join.
    if (sink->started)
        sink->path->close_polygon();
    double x, y;
    sink->walker.map(to, &x, &y);
    sink->path->move_to(x, y);
    sink->started = true;
    return 0;
}
int floatLineTo(const FT_Vector* to, void* user)
{
    FloatSink* sink = static_cast<FloatSink*>(user);
    double x, y;
    sink->walker.map(to, &x, &y);
    sink->path->line_to(x, y);
    return 0;
}
int floatConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    FloatSink* sink = static_cast<FloatSink*>(user);
    double cx, cy, x, y;
    sink->walker.map(control, &cx, &cy);
    sink->walker.map(to, &x, &y);
    sink->path->curve3(cx, cy, x, y);
    return 0;
}
int floatCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    FloatSink* sink = static_cast<FloatSink*>(user);
    double x1, y1, x2, y2, x, y;
    sink->walker.map(c1, &x1, &y1);
    sink->walker.map(c2, &x2, &y2);
    sink->walker.map(to, &x, &y);
    sink->path->curve4(x1, y1, x2, y2, x, y);
    return 0;
}

} // namespace

// A function-local static, so the mutex exists before any engine is built. It is recursive because
// locked methods call other locked methods, as load_font calls find_face.
std::recursive_mutex& font_engine_freetype_base::engine_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// max_faces is clamped to 1..max_face_slots. The bounds start inverted as (1,1,0,0). If the
// library fails to initialise, the error stays in m_last_error and load_font returns false.
font_engine_freetype_base::font_engine_freetype_base(bool flag32, unsigned max_faces)
    : m_flag32(flag32),
      m_change_stamp(0),
      m_last_error(0),
      m_name(0),
      m_face_index(0),
      m_char_map(FT_ENCODING_NONE),
      m_height(0),
      m_width(0),
      m_hinting(true),
      m_flip_y(false),
      m_max_faces(std::max(1u, std::min(max_faces, unsigned(max_face_slots)))),
      m_cur_face(0),
      m_resolution(0),
      m_glyph_rendering(glyph_ren_native_gray8),
      m_glyph_index(0),
      m_data_size(0),
      m_data_type(glyph_data_invalid),
      m_bounds(1, 1, 0, 0),
      m_advance_x(0.0),
      m_advance_y(0.0)
{
    // The shared library is initialised once, by whichever engine is constructed first.
    EngineLock lock(engine_mutex());
    if (!m_library_initialized) {
        m_last_error = FT_Init_FreeType(&m_library);
        if (m_last_error == 0)
            m_library_initialized = true;
    }
}

// Gives up only this engine's use of its face. The face stays open in the shared table for reuse
// or later eviction.
font_engine_freetype_base::~font_engine_freetype_base()
{
    EngineLock lock(engine_mutex());
    release_face();
}

// Linear search by exact name. A null name never matches, so a face loaded from memory without a
// name opens a new slot on each load.
int font_engine_freetype_base::find_face(const char* face_name) const
{
    if (!face_name)
        return -1;
    EngineLock lock(engine_mutex());
    for (unsigned i = 0; i < m_num_faces; ++i) {
        if (m_face_names[i] && std::strcmp(face_name, m_face_names[i]) == 0)
            return int(i);
    }
    return -1;
}

// The caller holds the lock. Returns -1 for a face not in the table.
int font_engine_freetype_base::slot_of(FT_Face face) const
{
    for (unsigned i = 0; i < m_num_faces; ++i) {
        if (m_faces[i] == face)
            return int(i);
    }
    return -1;
}

// The slot must be valid. The user count raised here is dropped again by release_face.
void font_engine_freetype_base::select_face_slot(int slot)
{
    m_cur_face = m_faces[slot];
    m_name = m_face_names[slot];
    ++m_face_users[slot];
}

// Lowers the user count only if the face is still in the table and the count is positive, so a
// repeated call cannot underflow.
void font_engine_freetype_base::release_face()
{
    if (m_cur_face) {
        const int slot = slot_of(m_cur_face);
        if (slot >= 0 && m_face_users[slot] > 0)
            --m_face_users[slot];
    }
    m_cur_face = 0;
    m_name = 0;
}

// Closes the face and frees its name, then shifts later slots down so the table stays compact and
// in opening order. The eviction loop in load_font relies on that order to find the oldest unused
// face first. The freed last slot is reset.
void font_engine_freetype_base::remove_slot(int slot)
{
    FT_Done_Face(m_faces[slot]);
    delete[] m_face_names[slot];
    for (unsigned i = unsigned(slot); i + 1 < m_num_faces; ++i) {
        m_faces[i] = m_faces[i + 1];
        m_face_names[i] = m_face_names[i + 1];
        m_face_users[i] = m_face_users[i + 1];
        m_face_sizes[i] = m_face_sizes[i + 1];
    }
    --m_num_faces;
    m_faces[m_num_faces] = 0;
    m_face_names[m_num_faces] = 0;
    m_face_users[m_num_faces] = 0;
    m_face_sizes[m_num_faces] = AppliedSize();
}

bool font_engine_freetype_base::load_font(const char* font_name, unsigned face_index,
                                          glyph_rendering ren_type, const char* font_mem,
                                          const long font_mem_size)
{
    EngineLock lock(engine_mutex());
    if (!m_library_initialized)
        return false;
    m_last_error = 0;

    // The engine's previous face is no longer in use by it, so it may be evicted below.
    release_face();

    // Reuse is by name alone; face_index and the memory arguments are not compared.
    const int found = find_face(font_name);
    if (found >= 0) {
        select_face_slot(found);
    } else {
        // Evict the oldest faces that no engine has selected; a face in use stays open
        // even when that lets the table run over this engine's limit.
        while (m_num_faces >= m_max_faces) {
            int victim = -1;
            for (unsigned i = 0; i < m_num_faces; ++i) {
                if (m_face_users[i] == 0) {
                    victim = int(i);
                    break;
                }
            }
            if (victim < 0)
                break;
            remove_slot(victim);
        }
        // This is reached when every remaining face is in use and the hard table limit is full.
        // The engine then has no face, because release_face has already run.
        if (m_num_faces >= unsigned(max_face_slots)) {
            m_last_error = FT_Err_Out_Of_Memory;
            return false;
        }

        FT_Face face = 0;
        // When both a memory buffer and a name are given, the memory buffer wins.
        if (font_mem && font_mem_size > 0) {
            m_last_error = FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(font_mem),
                                              FT_Long(font_mem_size), FT_Long(face_index), &face);
        } else if (font_name) {
            m_last_error = FT_New_Face(m_library, font_name, FT_Long(face_index), &face);
        } else {
            m_last_error = FT_Err_Cannot_Open_Resource;
        }
        // A failed open leaves no slot behind, and the engine stays without a face.
        if (m_last_error != 0 || !face) {
            if (face)
                FT_Done_Face(face);
            return false;
        }

        // The new face goes at the end of the table. The table keeps its own copy of the name, an
        // empty string when there is none.
        const unsigned slot = m_num_faces;
        const char* stored = font_name ? font_name : "";
        const size_t length = std::strlen(stored);
        m_face_names[slot] = new char[length + 1];
        std::memcpy(m_face_names[slot], stored, length + 1);
        m_faces[slot] = face;
        m_face_users[slot] = 0;
        m_face_sizes[slot] = AppliedSize();
        ++m_num_faces;
        select_face_slot(int(slot));
    }

    m_face_index = face_index;
    const bool scalable = FT_IS_SCALABLE(m_cur_face);
    // Non-scalable faces cannot give outlines, so the outline and AGG modes fall back to native
    // bitmaps. An unknown mode keeps the previous one.
    switch (ren_type) {
    case glyph_ren_native_mono:
    case glyph_ren_native_gray8:
        m_glyph_rendering = ren_type;
        break;
    case glyph_ren_outline:
        m_glyph_rendering = scalable ? glyph_ren_outline : glyph_ren_native_gray8;
        break;
    case glyph_ren_agg_mono:
        m_glyph_rendering = scalable ? glyph_ren_agg_mono : glyph_ren_native_mono;
        break;
    case glyph_ren_agg_gray8:
        m_glyph_rendering = scalable ? glyph_ren_agg_gray8 : glyph_ren_native_gray8;
        break;
    default:
        break;
    }
    // Reached on both the reuse and the open path, so the signature always reflects the newly
    // selected face.
    update_signature();
    return true;
}

// Attaches the file to the shared face, so every engine using that face sees it.
bool font_engine_freetype_base::attach(const char* file_name)
{
    EngineLock lock(engine_mutex());
    if (!m_cur_face || !file_name)
        return false;
    m_last_error = FT_Attach_File(m_cur_face, file_name);
    return m_last_error == 0;
}

unsigned font_engine_freetype_base::num_faces() const
{
    EngineLock lock(engine_mutex());
    return m_cur_face ? unsigned(m_cur_face->num_faces) : 0;
}

// The encoding is recorded so that ensure_own_size can reselect it after another engine changes
// the shared face's charmap.
bool font_engine_freetype_base::char_map(FT_Encoding map)
{
    EngineLock lock(engine_mutex());
    if (!m_cur_face)
        return false;
    m_last_error = FT_Select_Charmap(m_cur_face, map);
    if (m_last_error != 0)
        return false;
    m_char_map = map;
    update_signature();
    return true;
}

// A dpi of 0 means the sizes are taken as whole pixel sizes; see update_char_size.
void font_engine_freetype_base::resolution(unsigned dpi)
{
    EngineLock lock(engine_mutex());
    m_resolution = dpi;
    if (m_cur_face) {
        update_char_size();
        update_signature();
    }
}

// 12 becomes 768. Setting 768 again on an engine with a face returns without bumping the change
// stamp. A height set before load_font is kept and applied by ensure_own_size at the first glyph.
bool font_engine_freetype_base::height(double h)
{
    EngineLock lock(engine_mutex());
    const int height = to_26_6(h);
    // Paints set their size again before every text. An unchanged size keeps the
    // signature as it is, and glyph loading applies the size to the shared face when
    // another engine has changed it; setting it on a hinted face runs its size program.
    if (m_cur_face && height == m_height)
        return true;
    m_height = height;
    if (!m_cur_face)
        return false;
    update_char_size();
    update_signature();
    return true;
}

// Unlike height, width always reapplies the size and rebuilds the signature, even when the value
// is unchanged.
bool font_engine_freetype_base::width(double w)
{
    EngineLock lock(engine_mutex());
    m_width = to_26_6(w);
    if (!m_cur_face)
        return false;
    update_char_size();
    update_signature();
    return true;
}

// Hinting, flip and transform take effect only at glyph load or outline decomposition, so these
// setters just record the value and refresh the signature.
void font_engine_freetype_base::hinting(bool h)
{
    EngineLock lock(engine_mutex());
    m_hinting = h;
    if (m_cur_face)
        update_signature();
}

void font_engine_freetype_base::flip_y(bool f)
{
    EngineLock lock(engine_mutex());
    m_flip_y = f;
    if (m_cur_face)
        update_signature();
}

void font_engine_freetype_base::transform(const trans_affine& affine)
{
    EngineLock lock(engine_mutex());
    m_affine = affine;
    if (m_cur_face)
        update_signature();
}

// Returns the face's ascender scaled by height() over the face's line height in font units.
// Without a face, or with a zero line height, it returns 0.
double font_engine_freetype_base::ascender() const
{
    EngineLock lock(engine_mutex());
    if (!m_cur_face || m_cur_face->height == 0)
        return 0.0;
    return m_cur_face->ascender * height() / m_cur_face->height;
}

double font_engine_freetype_base::descender() const
{
    EngineLock lock(engine_mutex());
    if (!m_cur_face || m_cur_face->height == 0)
        return 0.0;
    return m_cur_face->descender * height() / m_cur_face->height;
}

// With a resolution, the 26.6 sizes are applied at that dpi. Without one, the shift drops the
// fraction: 800 (12.5 px) becomes 12 pixels. The applied size is recorded in the slot so that
// engines sharing the face can see whether it matches their own.
void font_engine_freetype_base::update_char_size()
{
    if (!m_cur_face)
        return;
    if (m_resolution)
        FT_Set_Char_Size(m_cur_face, m_width, m_height, m_resolution, m_resolution);
    else
        FT_Set_Pixel_Sizes(m_cur_face, FT_UInt(m_width >> 6), FT_UInt(m_height >> 6));
    const int slot = slot_of(m_cur_face);
    if (slot >= 0) {
        AppliedSize& applied = m_face_sizes[slot];
        applied.valid = true;
        applied.height = m_height;
        applied.width = m_width;
        applied.resolution = m_resolution;
    }
}

// Faces are shared, so another engine may have changed this face's size or charmap since.
// Comparing with the slot's record avoids needless FreeType size calls, and a size set on a hinted
// face runs its size program.
void font_engine_freetype_base::ensure_own_size()
{
    const int slot = slot_of(m_cur_face);
    if (slot < 0)
        return;
    const AppliedSize& applied = m_face_sizes[slot];
    if (!applied.valid || applied.height != m_height || applied.width != m_width ||
        applied.resolution != m_resolution)
        update_char_size();
    if (m_char_map != FT_ENCODING_NONE &&
        (!m_cur_face->charmap || m_cur_face->charmap->encoding != m_char_map))
        FT_Select_Charmap(m_cur_face, m_char_map);
}

// Rebuilds the signature string from every setting that shapes glyph output, so cached glyphs can
// be keyed by it. The change stamp is bumped on every rebuild.
void font_engine_freetype_base::update_signature()
{
    if (!m_cur_face || !m_name)
        return;
    uint32_t gamma_hash = 0;
    // Only these modes pass coverage through m_rasterizer.apply_gamma: native gray8 in
    // bitmap_to_scanlines, and the AGG modes through the rasteriser. In the other modes the hash
    // stays 0.
    if (m_glyph_rendering == glyph_ren_native_gray8 || m_glyph_rendering == glyph_ren_agg_mono ||
        m_glyph_rendering == glyph_ren_agg_gray8) {
        unsigned char gamma_table[256];
        for (unsigned i = 0; i < 256; ++i)
            gamma_table[i] = (unsigned char)m_rasterizer.apply_gamma(i);
        gamma_hash = crc32_of(gamma_table, 256);
    }

    // The buffer holds the name plus extra room for the numeric fields and the 48-digit matrix
    // suffix.
    std::vector<char> buffer(std::strlen(m_name) + 288);
    int length = std::snprintf(buffer.data(), buffer.size(), "%s,%u,%d,%d,%d:%dx%d,%d,%d,%08X",
                               m_name, unsigned(m_char_map), int(m_face_index),
                               int(m_glyph_rendering), int(m_resolution), m_height, m_width,
                               int(m_hinting), int(m_flip_y), unsigned(gamma_hash));
    // Relies on the outline and AGG modes coming at or after glyph_ren_outline in the enum. Only
    // those modes send outlines through m_affine.
    if (length > 0 && m_glyph_rendering >= glyph_ren_outline) {
        double matrix[6];
        m_affine.store_to(matrix);
        // Each matrix element is written as eight hex digits of its 16.16 value. Negative values
        // show in two's complement through the unsigned cast.
        std::snprintf(buffer.data() + length, buffer.size() - size_t(length),
                      ",%08X%08X%08X%08X%08X%08X", unsigned(fixed_16_16(matrix[0])),
                      unsigned(fixed_16_16(matrix[1])), unsigned(fixed_16_16(matrix[2])),
                      unsigned(fixed_16_16(matrix[3])), unsigned(fixed_16_16(matrix[4])),
                      unsigned(fixed_16_16(matrix[5])));
    }
    m_signature = buffer.data();
    ++m_change_stamp;
}

// Fills m_path16 or m_path32 and sets the bounds and data size. Bounds round outward to whole
// pixels: x from 0.3 to 7.2 gives 0..8. An outline with no points, such as a space, gives zero
// bounds and size 0.
bool font_engine_freetype_base::outline_to_integer_path(const FT_Outline& outline)
{
    IntegerSink sink;
    sink.walker.affine = &m_affine;
    sink.walker.identity = m_affine.is_identity();
    sink.walker.flip = m_flip_y;
    sink.flag32 = m_flag32;
    sink.path16 = &m_path16;
    sink.path32 = &m_path32;
    // Starting extremes that any real point replaces.
    sink.minX = sink.minY = 1e100;
    sink.maxX = sink.maxY = -1e100;
    m_path16.clear();
    m_path32.clear();

    FT_Outline_Funcs funcs;
    funcs.move_to = integerMoveTo;
    funcs.line_to = integerLineTo;
    funcs.conic_to = integerConicTo;
    funcs.cubic_to = integerCubicTo;
    funcs.shift = 0;
    funcs.delta = 0;
    // On failure the data type stays invalid, as prepare_glyph set it.
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &sink) != 0)
        return false;

    const size_t count = m_flag32 ? m_path32.size() : m_path16.size();
    if (count == 0) {
        m_bounds = rect_i(0, 0, 0, 0);
        m_data_size = 0;
    } else {
        m_bounds = rect_i(int(std::floor(sink.minX)), int(std::floor(sink.minY)),
                          int(std::ceil(sink.maxX)), int(std::ceil(sink.maxY)));
        m_data_size = unsigned(count * (m_flag32 ? sizeof(vertex_integer<int32, 6>)
                                                 : sizeof(vertex_integer<int16, 6>)));
    }
    m_data_type = glyph_data_outline;
    return true;
}

// The decomposer only starts contours with move_to, so the final contour is closed here.
bool font_engine_freetype_base::outline_to_float_path(const FT_Outline& outline,
                                                      path_storage& path) const
{
    FloatSink sink;
    sink.walker.affine = &m_affine;
    sink.walker.identity = m_affine.is_identity();
    sink.walker.flip = m_flip_y;
    sink.path = &path;
    sink.started = false;
    path.remove_all();

    FT_Outline_Funcs funcs;
    funcs.move_to = floatMoveTo;
    funcs.line_to = floatLineTo;
    funcs.conic_to = floatConicTo;
    funcs.cubic_to = floatCubicTo;
    funcs.shift = 0;
    funcs.delta = 0;
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &sink) != 0)
        return false;
    if (sink.started)
        path.close_polygon();
    return true;
}

// Converts a FreeType bitmap into AGG scanline storage row by row. The storage is prepared before
// the empty check, so an empty bitmap yields empty storage rather than the previous glyph's data.
void font_engine_freetype_base::bitmap_to_scanlines(const FT_Bitmap& bitmap, int left, int top)
{
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    const int width = int(bitmap.width);
    const int rows = int(bitmap.rows);
    if (mono)
        m_scanlines_bin.prepare();
    else
        m_scanlines_aa.prepare();
    if (!bitmap.buffer || width <= 0 || rows <= 0)
        return;
    m_scanline_aa.reset(left, left + width - 1);
    m_scanline_bin.reset(left, left + width - 1);

    for (int row = 0; row < rows; ++row) {
        const unsigned char* line = bitmap.buffer + long(row) * bitmap.pitch;
        // A negative pitch means the rows are stored bottom-up, so the row index is inverted.
        if (bitmap.pitch < 0)
            line = bitmap.buffer + long(rows - 1 - row) * long(-bitmap.pitch);
        // Bitmap rows run from the top down; glyph space has y up unless flipped.
        const int yUp = top - 1 - row;
        // With top 10, row 0 gives yUp 9; when flipped it becomes -10.
        const int y = m_flip_y ? -yUp - 1 : yUp;
        if (mono) {
            m_scanline_bin.reset_spans();
            for (int col = 0; col < width; ++col) {
                // Mono bits run most significant first: column 10 reads byte 1 with mask 0x20.
                if (line[col >> 3] & (0x80 >> (col & 7)))
                    m_scanline_bin.add_cell(left + col, cover_full);
            }
            // Rows with no set pixel are not stored.
            if (m_scanline_bin.num_spans()) {
                m_scanline_bin.finalize(y);
                m_scanlines_bin.render(m_scanline_bin);
            }
        } else {
            m_scanline_aa.reset_spans();
            for (int col = 0; col < width; ++col) {
                // Zero pixels are skipped so spans cover only inked pixels. The others pass
                // through the rasteriser's gamma.
                if (line[col])
                    m_scanline_aa.add_cell(left + col, m_rasterizer.apply_gamma(line[col]));
            }
            if (m_scanline_aa.num_spans()) {
                m_scanline_aa.finalize(y);
                m_scanlines_aa.render(m_scanline_aa);
            }
        }
    }
}

// Empty storage reports min_x greater than max_x, and that case becomes a zero rectangle.
template <class Storage>
void font_engine_freetype_base::take_scanlines(const Storage& storage, glyph_data_type type)
{
    m_bounds = storage.min_x() <= storage.max_x()
                   ? rect_i(storage.min_x(), storage.min_y(), storage.max_x(), storage.max_y())
                   : rect_i(0, 0, 0, 0);
    m_data_size = storage.byte_size();
    m_data_type = type;
}

// The data is marked invalid first, so a failed call never leaves the previous glyph's data
// claimed. The glyph index comes from the character code.
bool font_engine_freetype_base::prepare_glyph(unsigned glyph_code)
{
    EngineLock lock(engine_mutex());
    m_data_type = glyph_data_invalid;
    m_data_size = 0;
    if (!m_cur_face)
        return false;
    ensure_own_size();

    // A code missing from the face gives index 0, which FreeType loads as the missing-glyph shape.
    m_glyph_index = FT_Get_Char_Index(m_cur_face, glyph_code);
    m_last_error = FT_Load_Glyph(m_cur_face, m_glyph_index,
                                 m_hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    if (m_last_error != 0)
        return false;
    FT_GlyphSlot slot = m_cur_face->glyph;

    switch (m_glyph_rendering) {
    case glyph_ren_native_mono:
    case glyph_ren_native_gray8: {
        const bool mono = m_glyph_rendering == glyph_ren_native_mono;
        m_last_error = FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
        if (m_last_error != 0)
            return false;
        // A bitmap whose pixel mode differs from the one requested is rejected.
        if (slot->bitmap.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY))
            return false;
        bitmap_to_scanlines(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        if (mono)
            take_scanlines(m_scanlines_bin, glyph_data_mono);
        else
            take_scanlines(m_scanlines_aa, glyph_data_gray8);
        break;
    }
    case glyph_ren_outline:
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || !outline_to_integer_path(slot->outline))
            return false;
        break;
    case glyph_ren_agg_mono:
    case glyph_ren_agg_gray8: {
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE ||
            !outline_to_float_path(slot->outline, m_float_path))
            return false;
        // The float outline is flattened and rasterised in glyph pixel coordinates, producing the
        // same scanline forms as native bitmaps.
        conv_curve<path_storage> curves(m_float_path);
        curves.approximation_scale(4.0);
        m_rasterizer.reset();
        m_rasterizer.add_path(curves);
        if (m_glyph_rendering == glyph_ren_agg_mono) {
            m_scanlines_bin.prepare();
            render_scanlines(m_rasterizer, m_scanline_bin, m_scanlines_bin);
            take_scanlines(m_scanlines_bin, glyph_data_mono);
        } else {
            m_scanlines_aa.prepare();
            render_scanlines(m_rasterizer, m_scanline_aa, m_scanlines_aa);
            take_scanlines(m_scanlines_aa, glyph_data_gray8);
        }
        break;
    }
    default:
        return false;
    }

    // Advances are converted from 26.6 to pixels and turned by the affine's 2×2 part, without
    // translation.
    m_advance_x = double(slot->advance.x) / 64.0;
    m_advance_y = double(slot->advance.y) / 64.0;
    m_affine.transform_2x2(&m_advance_x, &m_advance_y);
    return true;
}

// data must hold m_data_size bytes, and the content is whatever the latest prepare_glyph produced.
// Nothing is written when the size is 0.
void font_engine_freetype_base::write_glyph_to(int8u* data) const
{
    if (!data || m_data_size == 0)
        return;
    switch (m_data_type) {
    case glyph_data_mono:
        m_scanlines_bin.serialize(data);
        break;
    case glyph_data_gray8:
        m_scanlines_aa.serialize(data);
        break;
    case glyph_data_outline:
        if (m_flag32)
            std::memcpy(data, m_path32.data(), m_data_size);
        else
            std::memcpy(data, m_path16.data(), m_data_size);
        break;
    default:
        break;
    }
}

// first and second are glyph indices, and 0 is rejected. The size is reapplied first because the
// kerning values depend on the shared face's current size.
bool font_engine_freetype_base::add_kerning(unsigned first, unsigned second, double* x, double* y)
{
    EngineLock lock(engine_mutex());
    if (!m_cur_face || first == 0 || second == 0 || !FT_HAS_KERNING(m_cur_face))
        return false;
    ensure_own_size();
    FT_Vector delta;
    if (FT_Get_Kerning(m_cur_face, first, second, FT_KERNING_DEFAULT, &delta) != 0)
        return false;
    // The delta is converted from 26.6 to pixels and turned only in the modes whose outlines pass
    // through m_affine.
    double dx = double(delta.x) / 64.0;
    double dy = double(delta.y) / 64.0;
    if (m_glyph_rendering == glyph_ren_outline || m_glyph_rendering == glyph_ren_agg_mono ||
        m_glyph_rendering == glyph_ren_agg_gray8)
        m_affine.transform_2x2(&dx, &dy);
    *x += dx;
    *y += dy;
    return true;
}

} // namespace agg
