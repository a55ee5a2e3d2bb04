/*
 * Decodes JPEG files or in-memory bytes into malloc'd buffers of 4 bytes per pixel, and encodes
 * such buffers into a JPEG file. The JpegCodecKit functions check their arguments and call decode
 * or encodeToFile, which install an error manager whose fatal handler longjmps back into
 * decodeWithSource or encodeToFile. Buffers are kept in DecodeState or EncodeState, so the caller
 * can free them after either a normal return or a jump. Decoding rejects sizes outside the
 * ImageLimits bounds before allocating anything, and writing goes through
 * FileSystemUtils::replaceFile.
 */
#include "graphics/JpegCodecKit.h"

#include "core/FileSystemUtils.h"
#include "graphics/ImageLimits.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the call that started the work. Messages are never printed.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// The cast holds because info->err is set to &errors.base, the first member of ErrorManager; the
// value 1 makes the pending setjmp return nonzero.
void onFatalError(j_common_ptr info)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    longjmp(manager->jump, 1);
}

// Replaces libjpeg's default output_message, which writes to stderr.
void onMessage(j_common_ptr) {}

// jpeg_std_error fills in every default first, so only these two handlers differ. This must run
// before jpeg_create_*, which already reports through err.
void installErrorManager(ErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = onFatalError;
    manager.base.output_message = onMessage;
}

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct DecodeState {
    jpeg_decompress_struct info;
    ErrorManager errors;
    unsigned char* pixels = nullptr;
    unsigned char* row = nullptr;
};

// info.err must already point at errors.base. A non-null file takes precedence over data. On
// false, pixels and row may be allocated, and the caller frees them.
bool decodeWithSource(DecodeState& state, FILE* file, const unsigned char* data, unsigned long size, int& width,
                      int& height)
{
    // setjmp returns 0 the first time and nonzero when any libjpeg call below raises a fatal
    // error; destroying the decompressor releases libjpeg's own memory.
    if (setjmp(state.errors.jump)) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    jpeg_create_decompress(&state.info);
    if (file)
        jpeg_stdio_src(&state.info, file);
    else
        jpeg_mem_src(&state.info, data, size);
    jpeg_read_header(&state.info, TRUE);
    // Checked before jpeg_start_decompress allocates per-image buffers. For example, 20000×10
    // fails on its side, and 10000×10000 (100,000,000 pixels) exceeds the 67,108,864-pixel limit.
    if (!MapGenerator::isAcceptableImageSize(state.info.image_width, state.info.image_height)) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    // Asking for RGB makes libjpeg convert grayscale and YCbCr input to three components per
    // pixel.
    state.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&state.info);
    const unsigned w = state.info.output_width;
    const unsigned h = state.info.output_height;
    // The copy loop below reads exactly three bytes per pixel, so any other component count is
    // refused.
    if (state.info.output_components != 3 || !MapGenerator::isAcceptableImageSize(w, h)) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    // After the size check the product cannot overflow. For example, 100×50 needs 20000 bytes of
    // pixels and a 300-byte row.
    state.pixels = static_cast<unsigned char*>(std::malloc(MapGenerator::imageByteSize(w, h, 4)));
    state.row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
    if (!state.pixels || !state.row) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    while (state.info.output_scanline < h) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const unsigned y = state.info.output_scanline;
        JSAMPROW rows[1] = {state.row};
        // A call that delivers no row ends the loop instead of spinning; the remaining rows are
        // filled below.
        if (jpeg_read_scanlines(&state.info, rows, 1) != 1)
            break;
        // The cast to size_t keeps y×w×4 from overflowing unsigned arithmetic.
        unsigned char* out = state.pixels + static_cast<size_t>(y) * w * 4;
        for (unsigned x = 0; x < w; ++x) {
            out[x * 4 + 0] = state.row[x * 3 + 0];
            out[x * 4 + 1] = state.row[x * 3 + 1];
            out[x * 4 + 2] = state.row[x * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
    // Rows the decoder never delivered stay defined: the rest of the image is black.
    for (unsigned y = state.info.output_scanline; y < h; ++y) {
        unsigned char* out = state.pixels + static_cast<size_t>(y) * w * 4;
        for (unsigned x = 0; x < w; ++x) {
            out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = 0;
            out[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&state.info);
    jpeg_destroy_decompress(&state.info);
    // Width and height are written only on success.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

unsigned char* decode(FILE* file, const unsigned char* data, unsigned long size, int& width, int& height)
{
    DecodeState state;
    installErrorManager(state.errors);
    // Must be set before jpeg_create_decompress, which reports errors through it.
    state.info.err = &state.errors.base;
    int w = 0;
    int h = 0;
    const bool ok = decodeWithSource(state, file, data, size, w, h);
    // The row is scratch and is always freed; the pixels go to the caller on success and are freed
    // on failure.
    std::free(state.row);
    if (!ok) {
        std::free(state.pixels);
        return nullptr;
    }
    width = w;
    height = h;
    return state.pixels;
}

struct EncodeState {
    jpeg_compress_struct info;
    ErrorManager errors;
    unsigned char* row = nullptr;
};

// rgba holds width×height pixels of 4 bytes; only the first three bytes of each pixel are encoded.
bool encodeToFile(EncodeState& state, FILE* file, int width, int height, const unsigned char* rgba, int quality)
{
    if (setjmp(state.errors.jump)) {
        jpeg_destroy_compress(&state.info);
        return false;
    }
    jpeg_create_compress(&state.info);
    jpeg_stdio_dest(&state.info, file);
    state.info.image_width = static_cast<JDIMENSION>(width);
    state.info.image_height = static_cast<JDIMENSION>(height);
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space and resets comp_info, so the colour space is set
    // before it and the sampling factors after it. Passing TRUE to jpeg_set_quality keeps
    // quantisation values within baseline limits.
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, quality, TRUE);
    // 4:2:0: luminance at full resolution, both chroma planes at half in each direction.
    state.info.comp_info[0].h_samp_factor = 2;
    state.info.comp_info[0].v_samp_factor = 2;
    state.info.comp_info[1].h_samp_factor = 1;
    state.info.comp_info[1].v_samp_factor = 1;
    state.info.comp_info[2].h_samp_factor = 1;
    state.info.comp_info[2].v_samp_factor = 1;
    // Encodes in one pass with the standard Huffman tables.
    state.info.optimize_coding = FALSE;
    state.row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * 3));
    if (!state.row) {
        jpeg_destroy_compress(&state.info);
        return false;
    }
    jpeg_start_compress(&state.info, TRUE);
    // jpeg_write_scanlines advances next_scanline by one row per call.
    while (state.info.next_scanline < state.info.image_height) {
        const unsigned char* in = rgba + static_cast<size_t>(state.info.next_scanline) * width * 4;
        for (int x = 0; x < width; ++x) {
            state.row[x * 3 + 0] = in[x * 4 + 0];
            state.row[x * 3 + 1] = in[x * 4 + 1];
            state.row[x * 3 + 2] = in[x * 4 + 2];
        }
        JSAMPROW rows[1] = {state.row};
        jpeg_write_scanlines(&state.info, rows, 1);
    }
    jpeg_finish_compress(&state.info);
    jpeg_destroy_compress(&state.info);
    return true;
}

} // namespace

namespace JpegCodecKit {

unsigned char* decompressFromFile(const char* path, int& width, int& height)
{
    if (!path)
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    // decode does not close the stream, so it is closed here on every outcome.
    unsigned char* pixels = decode(file, nullptr, 0, width, height);
    std::fclose(file);
    return pixels;
}

unsigned char* decompressFromMemory(const unsigned char* data, int size, int& width, int& height)
{
    if (!data || size <= 0)
        return nullptr;
    return decode(nullptr, data, static_cast<unsigned long>(size), width, height);
}

bool compressToFile(const char* path, int width, int height, const unsigned char* rgba, int quality)
{
    // JPEG itself cannot hold a side above 65500 pixels.
    if (!path || !rgba || width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return false;
    // Out-of-range quality is clamped rather than refused: 0 becomes 1, and 150 becomes 100.
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    // Written beside the target and put in its place once whole: a failed write (a full
    // disk) leaves the old file as it was.
    return FileSystemUtils::replaceFile(path, FileSystemUtils::Replaced::UserFile, [=](int fd) {
        // The stream closes a descriptor of its own; the replacement closes fd.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        // fdopen takes ownership of the duplicate, so fclose closes it and leaves fd open.
        FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (!file) {
            if (own >= 0)
                ::close(own);
            return false;
        }
        EncodeState state;
        installErrorManager(state.errors);
        state.info.err = &state.errors.base;
        bool ok = encodeToFile(state, file, width, height, rgba, quality);
        std::free(state.row);
        // fclose flushes buffered output, so a failed final write (such as a full disk) turns
        // success into false.
        if (std::fclose(file) != 0)
            ok = false;
        return ok;
    });
}

} // namespace JpegCodecKit
