#pragma once

// The glyph engine under the drawing context: FreeType faces shared by every engine of
// the process, glyphs converted to AGG outlines or coverage scanlines for AGG's font
// cache manager.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <agg_basics.h>
#include <agg_font_cache_manager.h>
#include <agg_path_storage.h>
#include <agg_path_storage_integer.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_storage_bin.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <mutex>
#include <string>
#include <vector>

namespace agg {

class font_engine_freetype_base {
public:
    typedef serialized_scanlines_adaptor_aa<int8u> gray8_adaptor_type;
    typedef serialized_scanlines_adaptor_bin mono_adaptor_type;
    typedef scanline_storage_aa8 scanlines_aa_type;
    typedef scanline_storage_bin scanlines_bin_type;

    // Capacity of the process-wide face table; an engine's own face limit must not
    // exceed it.
    enum { max_face_slots = 100 };

    font_engine_freetype_base(bool flag32, unsigned max_faces = 32);
    ~font_engine_freetype_base();

    font_engine_freetype_base(const font_engine_freetype_base&) = delete;
    font_engine_freetype_base& operator=(const font_engine_freetype_base&) = delete;

    // One lock serialises every use of the FreeType library and of the shared faces.
    // It is recursive so that a caller may hold it around a whole text operation while
    // the engine's own operations take it again.
    static std::recursive_mutex& engine_mutex();

    void resolution(unsigned dpi);
    bool height(double h);
    bool width(double w);
    void hinting(bool h);
    void flip_y(bool f);
    void transform(const trans_affine& affine);

    bool load_font(const char* font_name, unsigned face_index, glyph_rendering ren_type,
                   const char* font_mem = 0, const long font_mem_size = 0);
    bool attach(const char* file_name);
    bool char_map(FT_Encoding map);

    int last_error() const { return m_last_error; }
    unsigned resolution() const { return m_resolution; }
    const char* name() const { return m_name; }
    unsigned num_faces() const;
    FT_Encoding char_map() const { return m_char_map; }
    double height() const { return double(m_height) / 64.0; }
    double width() const { return double(m_width) / 64.0; }
    double ascender() const;
    double descender() const;
    bool hinting() const { return m_hinting; }
    bool flip_y() const { return m_flip_y; }
    bool has_face() const { return m_cur_face != 0; }

    // Interface of AGG's font cache manager.
    const char* font_signature() const { return m_signature.c_str(); }
    int change_stamp() const { return m_change_stamp; }
    bool prepare_glyph(unsigned glyph_code);
    unsigned glyph_index() const { return m_glyph_index; }
    unsigned data_size() const { return m_data_size; }
    glyph_data_type data_type() const { return m_data_type; }
    const rect_i& bounds() const { return m_bounds; }
    double advance_x() const { return m_advance_x; }
    double advance_y() const { return m_advance_y; }
    void write_glyph_to(int8u* data) const;
    bool add_kerning(unsigned first, unsigned second, double* x, double* y);

    int find_face(const char* face_name) const;

    // The process-wide face table: oldest face first.
    static FT_Library m_library;
    static bool m_library_initialized;
    static FT_Face m_faces[max_face_slots];
    static char* m_face_names[max_face_slots];
    static unsigned m_num_faces;

private:
    // Size last applied to a shared face: a face's size belongs to whichever engine set
    // it last, so each engine re-applies its own before it loads glyphs or kerning.
    struct AppliedSize {
        bool valid;
        int height;
        int width;
        unsigned resolution;
    };
    static unsigned m_face_users[max_face_slots];
    static AppliedSize m_face_sizes[max_face_slots];

    int slot_of(FT_Face face) const;
    void select_face_slot(int slot);
    void release_face();
    void remove_slot(int slot);
    void update_char_size();
    void ensure_own_size();
    void update_signature();
    bool outline_to_integer_path(const FT_Outline& outline);
    bool outline_to_float_path(const FT_Outline& outline, path_storage& path) const;
    void bitmap_to_scanlines(const FT_Bitmap& bitmap, int x, int y);
    // The prepared glyph's bounds, size and type from the scanlines it was rendered into.
    template <class Storage> void take_scanlines(const Storage& storage, glyph_data_type type);

    bool m_flag32;
    int m_change_stamp;
    int m_last_error;
    const char* m_name;
    unsigned m_face_index;
    FT_Encoding m_char_map;
    std::string m_signature;
    int m_height;
    int m_width;
    bool m_hinting;
    bool m_flip_y;
    unsigned m_max_faces;
    FT_Face m_cur_face;
    unsigned m_resolution;
    glyph_rendering m_glyph_rendering;
    unsigned m_glyph_index;
    unsigned m_data_size;
    glyph_data_type m_data_type;
    rect_i m_bounds;
    double m_advance_x;
    double m_advance_y;
    trans_affine m_affine;

    // Outline vertices in the serialised layout of AGG's integer path adaptors.
    std::vector<vertex_integer<int16, 6>> m_path16;
    std::vector<vertex_integer<int32, 6>> m_path32;
    path_storage m_float_path;
    scanline_u8 m_scanline_aa;
    scanline_bin m_scanline_bin;
    scanlines_aa_type m_scanlines_aa;
    scanlines_bin_type m_scanlines_bin;
    rasterizer_scanline_aa<> m_rasterizer;
};

class font_engine_freetype_int16 : public font_engine_freetype_base {
public:
    typedef serialized_integer_path_adaptor<int16, 6> path_adaptor_type;
    typedef font_engine_freetype_base::gray8_adaptor_type gray8_adaptor_type;
    typedef font_engine_freetype_base::mono_adaptor_type mono_adaptor_type;
    explicit font_engine_freetype_int16(unsigned max_faces = 32)
        : font_engine_freetype_base(false, max_faces) {}
};

class font_engine_freetype_int32 : public font_engine_freetype_base {
public:
    typedef serialized_integer_path_adaptor<int32, 6> path_adaptor_type;
    typedef font_engine_freetype_base::gray8_adaptor_type gray8_adaptor_type;
    typedef font_engine_freetype_base::mono_adaptor_type mono_adaptor_type;
    explicit font_engine_freetype_int32(unsigned max_faces = 32)
        : font_engine_freetype_base(true, max_faces) {}
};

} // namespace agg
