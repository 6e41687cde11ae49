// The screenshot writer.
#include "arcade/src/render/screenshot.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fs.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

// Other format numbers can be stored through screenshot_set_format, but a shot written while one
// is set ends without a file.
constexpr int32_t kFormatPpm = 0;
constexpr int32_t kFormatBmp = 1;
// 14 bytes of file header plus 40 of info header; it is also the offset at which the pixel rows
// begin.
constexpr uint32_t kBmpHeaderSize = 54;

// Holds one shot at a time: a request stores the name and raises pending, and
// screenshot_write_frame lowers it again. The capture size stays 0 x 0 until screenshot_init runs,
// and a shot taken with that size is dropped.
struct ScreenshotWriter {
    std::string name;
    int32_t format = 0;
    bool double_size = false;
    int32_t capture_width = 0;
    int32_t capture_height = 0;
    int32_t request_width = 0;
    int32_t request_height = 0;
    bool pending = false;
    TEXTURE* reduce_texture = nullptr;
};

ScreenshotWriter* g_writer = nullptr;

// Each write answers whether it reached the file (or its buffer).
bool put_le(std::FILE* file, uint32_t value, int bytes)
{
    bool put = true;
    // Low byte first: 54 in 4 bytes goes out as 36 00 00 00 (hex). fputc stands left of && so the
    // remaining bytes are still attempted after a failure.
    for (int i = 0; i < bytes; ++i) put = std::fputc(int((value >> (8 * i)) & 0xFF), file) != EOF && put;
    return put;
}

// buffer: rows bottom row first, width x 3 bytes each.
bool write_ppm(std::FILE* file, const uint8_t* buffer, int32_t width, int32_t height)
{
    bool put = std::fprintf(file, "P6\n%d %d\n255\n", width, height) >= 0;
    const size_t row = size_t(width) * 3;
    // PPM wants the top row first and the buffer starts with the bottom one, so the rows are
    // walked backwards.
    for (int32_t r = height - 1; r >= 0 && put; --r) put = std::fwrite(buffer + row * size_t(r), 1, row, file) == row;
    return put;
}

// A positive height in a BMP means bottom row first, which is already the buffer's order, so no
// flip is needed here.
bool write_bmp(std::FILE* file, const uint8_t* buffer, int32_t width, int32_t height)
{
    const uint32_t row = uint32_t(width) * 3;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t row_size = (row + 3) & ~3u;
    bool put = std::fputs("BM", file) != EOF;
    put = put_le(file, kBmpHeaderSize + uint32_t(height) * row_size, 4) && put;
    put = put_le(file, 0, 2) && put;
    put = put_le(file, 0, 2) && put;
    put = put_le(file, kBmpHeaderSize, 4) && put;
    put = put_le(file, 40, 4) && put;
    put = put_le(file, uint32_t(width), 4) && put;
    put = put_le(file, uint32_t(height), 4) && put;
    put = put_le(file, 1, 2) && put;
    put = put_le(file, 24, 2) && put;
    // Zero stands for no compression, an image size left out (allowed when uncompressed), no
    // stated resolution and no palette.
    for (int i = 0; i < 6; ++i) put = put_le(file, 0, 4) && put;
    const uint8_t zeros[3] = {};
    for (int32_t r = 0; r < height && put; ++r) {
        // When the row needs no padding, the second fwrite is asked for 0 bytes and returns 0,
        // which still compares equal and counts as success.
        put = std::fwrite(buffer + size_t(row) * size_t(r), 1, row, file) == row &&
              std::fwrite(zeros, 1, row_size - row, file) == row_size - row;
    }
    return put;
}

// The pixels of one shot, as write_beside hands them to the writer of its format.
struct ShotImage {
    int32_t format;
    const uint8_t* buffer;
    int32_t width, height;
};

bool put_shot(std::FILE* file, const void* content)
{
    const ShotImage& shot = *static_cast<const ShotImage*>(content);
    return shot.format == kFormatPpm ? write_ppm(file, shot.buffer, shot.width, shot.height)
                                     : write_bmp(file, shot.buffer, shot.width, shot.height);
}

// Writes under name + extension + ".tmp", then renames. A write or close that fails (a full
// disk) removes the temporary file, so nothing stands at the shot's name, and is told once.
void write_file(const std::string& name, int32_t format, const uint8_t* buffer, int32_t width, int32_t height)
{
    const std::string final_name = name + (format == kFormatPpm ? ".ppm" : ".bmp");
    const ShotImage shot{format, buffer, width, height};
    prj::WriteFailure failure;
    if (prj::write_beside(final_name, false, put_shot, &shot, &failure) == prj::kWriteFailed)
        prj::print("ERROR: can't write %s: %s\n", final_name.c_str(), failure.cause.c_str());
}

}  // namespace

void create_screenshot_writer()
{
    // A repeated call keeps the existing writer and its settings. A failed allocation leaves the
    // pointer null, which the functions below check for.
    if (!g_writer) g_writer = new (std::nothrow) ScreenshotWriter;
}

void destroy_screenshot_writer()
{
    delete g_writer;
    g_writer = nullptr;
}

void screenshot_set_format(int32_t format)
{
    if (g_writer) g_writer->format = format;
}

int32_t screenshot_get_format() { return g_writer ? g_writer->format : 0; }

bool screenshot_init(int32_t double_size)
{
    if (!g_writer) return true;
    // Only the value 1 doubles; any other number selects the screen size.
    g_writer->double_size = double_size == 1;
    if (g_writer->double_size) {
        const ScreenMode* area = get_screen_mode_cur();
        g_writer->capture_width = area->width * 2;
        g_writer->capture_height = area->height * 2;
    } else {
        const ScreenMode* screen = get_screen_mode();
        g_writer->capture_width = screen->width;
        g_writer->capture_height = screen->height;
    }
    return true;
}

bool screenshot_request(const char* name)
{
    if (!g_writer || !name || !*name || g_writer->pending) return false;
    const ScreenMode* screen = get_screen_mode();
    g_writer->name = name;
    g_writer->request_width = screen->width;
    g_writer->request_height = screen->height;
    g_writer->pending = true;
    return true;
}

bool screenshot_request_numbered(const char* prefix, int32_t number)
{
    if (!prefix || !*prefix) return false;
    char digits[16];
    // Number 42 with prefix "shot" requests "shot.00042". A 32-bit number takes at most 11
    // characters, so it fits with its zero byte.
    std::snprintf(digits, sizeof(digits), "%05d", number);
    return screenshot_request((std::string(prefix) + "." + digits).c_str());
}

void screenshot_process()
{
    // Checked before the read-back, so a frame without a request doesn't pay for one.
    if (!g_writer || !g_writer->pending) return;
    void* pixels = nullptr;
    int32_t pitch = 0;
    ktgl_map_frame_pixels(&pixels, &pitch);
    screenshot_write_frame(static_cast<const uint8_t*>(pixels), pitch);
}

void screenshot_write_frame(const uint8_t* pixels, int32_t pitch)
{
    if (!g_writer || !g_writer->pending) return;
    const std::string name = g_writer->name;
    const int32_t format = g_writer->format;
    const int32_t width = g_writer->capture_width;
    const int32_t height = g_writer->capture_height;
    // Must be settled before write_file, since put_shot treats everything that isn't PPM as BMP.
    // The pitch test below is done in 64 bits so width * 4 can't overflow; a width of 1280 needs
    // at least 5120 bytes.
    const bool writable = format == kFormatPpm || format == kFormatBmp;
    // The read-back may give no pixels at all: the shot is dropped, nothing is read.
    if (writable && pixels && width > 0 && height > 0 && int64_t(pitch) >= int64_t(width) * 4) {
        const size_t row = size_t(width) * 3;
        auto* buffer = static_cast<uint8_t*>(module_heap_alloc(0, row * size_t(height), "SS", 0));
        if (buffer) {
            for (int32_t r = 0; r < height; ++r) {
                // Flips the frame: with a height of 720, buffer row 0 is taken from source row
                // 719.
                const uint8_t* src = pixels + size_t(pitch) * size_t(height - 1 - r);
                uint8_t* dst = buffer + row * size_t(r);
                for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
                    // Source byte 0 is skipped. PPM stores red, green, blue and BMP blue, green,
                    // red, so only the outer two bytes trade places.
                    dst[0] = format == kFormatPpm ? src[1] : src[3];
                    dst[1] = src[2];
                    dst[2] = format == kFormatPpm ? src[3] : src[1];
                }
            }
            write_file(name, format, buffer, width, height);
            module_heap_free(0, buffer);
        }
    }
    // Reached also when the shot was dropped, the allocation failed or the file couldn't be
    // written: a shot is not retried, and the next request is accepted.
    g_writer->pending = false;
}
