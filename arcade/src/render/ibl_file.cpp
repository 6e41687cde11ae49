// The image-based lighting file of a stage: a text header (main light directions and colours,
// irradiance matrices, cube-image sizes) followed by six cube images of half-float RGBA texels,
// uploaded to the five cube textures on units 9 to 13.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arcade/src/render/light.h"
#include "arcade/src/render/light_text.h"
#include "arcade/src/render/render_pass.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

// Parses the text header line by line into one pre-cleared struct, checks the image sizes against
// the bytes that remain, and only then touches GL and the lights, so a rejected file changes
// neither. The images are consumed in file order through one advancing pointer: the first two
// become levels 0 and 1 of the first cube texture, and the other four each become a texture whose
// two smaller levels are computed on the CPU. Half floats are stored as 8-bit texels, with either
// a fixed range or a range per texel kept in alpha. The lights and irradiance are set last.
constexpr const char* kIblFunc = "LightTableProc::set_ibl_file";
constexpr uint32_t kIblCurrentVersion = 0x20050906;
// One more than the number of cube textures, because images 0 and 1 share a texture as its two
// levels.
constexpr int32_t kLightMapCount = 6;

// Target of the header parser. Tags may come in any order, a repeated one overwrites the earlier
// values, and a missing one leaves what clear_header put there.
struct IblHeader {
    float lit_dir[4][3];
    float lit_col[4][3];
    float diff_coef[4][3][16];  // set, colour (red, green, blue), 4 x 4
    // Edge length in texels of each cube image. 0 stands for an image the header did not give,
    // which takes no bytes in the binary part.
    int32_t map_size[kLightMapCount];
};

// Sets the defaults for tags that the file leaves out: black lights, zero matrices, no images.
void clear_header(IblHeader* h)
{
    std::memset(h, 0, sizeof(*h));
    // A direction of (0, 1, 0) keeps a light without a LIT_DIR line at unit length instead of
    // leaving a zero vector.
    for (auto& d : h->lit_dir) d[1] = 1.0f;
}

// Base 0 lets the file write an index in decimal, as 0x hex or, with a leading 0, in octal, so
// "010" is 8. Text without a number, such as the empty line after the end, gives 0.
int32_t parse_index(const std::string& line) { return int32_t(std::strtol(line.c_str(), nullptr, 0)); }

// 48 bytes per texel position: 6 faces x 4 channels x 2 bytes per half. A 16 x 16 image takes
// 12288 bytes. The product can't overflow for sizes that passed the check in set_ibl_file.
uint64_t image_bytes(int32_t size) { return 48ull * uint64_t(size) * uint64_t(size); }

// Maps the fixed range 0 to 4 onto a byte, cutting off the fraction: 1.0 gives 63, and 4.0 or more
// gives 255.
uint8_t to_byte(float v)
{
    // Negative values (a negative half) give 0 rather than a wrapped byte.
    const float scaled = std::min(255.0f, v * 63.75f);
    return scaled > 0.0f ? uint8_t(scaled) : 0;
}

// Clamps before the cast, since converting a float outside 0 to 255 to uint8_t is undefined in
// C++.
uint8_t scaled_byte(float s, float v)
{
    const float x = s * v;
    return x > 0.0f ? uint8_t(std::min(255.0f, x)) : 0;
}

}  // namespace

// Expands one half float without ever returning an infinity or NaN, so the averaging and encoding
// steps need no checks for them. For example 0x4200 has exponent 16 and mantissa 512, which gives
// 1.5 x 2 = 3.0.
float ibl_half_to_float(uint16_t half)
{
    const float sign = (half & 0x8000) ? -1.0f : 1.0f;
    const int32_t exponent = (half >> 10) & 0x1F;
    const int32_t mantissa = half & 0x3FF;
    // Denormals are flushed to a signed zero, so the smallest magnitude other than zero is 2 to
    // the power -14.
    if (exponent == 0) return sign * 0.0f;
    // Infinity becomes plus or minus 65535, and a NaN becomes 0.
    if (exponent == 31) return mantissa == 0 ? sign * 65535.0f : 0.0f;
    return sign * std::ldexp(1.0f + float(mantissa) / 1024.0f, exponent - 15);
}

// Packs a colour into 8 bits per channel with a shared range in alpha: a reader gets the colour
// back as rgb / 255 x (alpha x 50 / 255 + 1). For (3, 1, 0), m is 3, k is ceil(10.2) = 11, the
// range is 3.157 and s is 80.78, so the bytes are 242, 80, 0, 11.
void ibl_encode_texel(float r, float g, float b, uint8_t out[4])
{
    // 51 is the largest range alpha can express: k = 255 gives 255 x 50 / 255 + 1.
    r = std::min(r, 51.0f);
    g = std::min(g, 51.0f);
    b = std::min(b, 51.0f);
    // The floor of 1 keeps k at 0 or above, so colours up to 1 are stored with the full 255 scale
    // and alpha 0.
    const float m = std::max(std::max(r, g), std::max(b, 1.0f));
    // Rounding down instead would give a range below m, and scaled_byte would then clip the
    // brightest channel.
    const int32_t k = prj::truncate_to_int32(std::ceil((m - 1.0f) / 50.0f * 254.99000549316406f));
    const float s = 255.0f / (float(k) * 50.0f / 255.0f + 1.0f);
    out[0] = scaled_byte(s, r);
    out[1] = scaled_byte(s, g);
    out[2] = scaled_byte(s, b);
    out[3] = uint8_t(std::clamp(k, 0, 255));
}

// Halves one RGBA float face with a 4 x 4 window centred on each 2 x 2 block. The faces are
// filtered apart, with no texels taken from a neighbouring face. A size of 0 or 1 leaves the
// destination unwritten.
void ibl_downsample_face(float* destination, const float* source, int32_t size)
{
    if (size < 2) return;
    const int32_t half = size / 2;
    for (int32_t y = 0; y < half; ++y) {
        for (int32_t x = 0; x < half; ++x) {
            float sum[3] = {};
            float weight_sum = 0.0f;
            for (int32_t j = 0; j < 4; ++j) {
                // The window starts one texel before the block: output 1 reads source rows 1 to 4.
                const int32_t sy = 2 * y - 1 + j;
                if (sy < 0 || sy >= size) continue;
                for (int32_t i = 0; i < 4; ++i) {
                    const int32_t sx = 2 * x - 1 + i;
                    if (sx < 0 || sx >= size) continue;
                    // 0.025 at the corners, 0.05 on the edges, 0.125 in the middle.
                    const float w = (i == 0 || i == 3) && (j == 0 || j == 3) ? 0.025f
                                    : (i == 0 || i == 3 || j == 0 || j == 3) ? 0.05f
                                                                             : 0.125f;
                    const float* texel = source + (size_t(sy) * size + sx) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += texel[c] * w;
                    // The full window weighs 4 x 0.025 + 8 x 0.05 + 4 x 0.125 = 1. At a face
                    // corner only 3 x 3 taps may remain, with a weight of 0.725, so dividing by
                    // the sum keeps the border from darkening.
                    weight_sum += w;
                }
            }
            float* out = destination + (size_t(y) * half + x) * 4;
            for (int c = 0; c < 3; ++c) out[c] = sum[c] / weight_sum;
            out[3] = 1.0f;
        }
    }
}

// Uploads one level of all six faces to the cube texture bound on the active unit. With GL_RGBA16F
// the halves go to GL unchanged and bytes_per_texel gives the face stride; with another format
// they go through to_byte, alpha included, and bytes_per_texel plays no part.
void ibl_upload_cube_level(int32_t size, int32_t level, uint32_t internal_format, const uint16_t* half_data,
                           int32_t bytes_per_texel)
{
    const size_t face_texels = size_t(size) * size;
    if (internal_format == GL_RGBA16F) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(half_data);
        for (int32_t f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, int32_t(internal_format), size, size, 0, GL_RGBA,
                         GL_HALF_FLOAT_ARB, bytes + f * face_texels * bytes_per_texel);
        return;
    }
    const size_t count = face_texels * 24;
    // An empty image still asks for one byte, so a null result means only that the allocation
    // failed.
    uint8_t* pixels = static_cast<uint8_t*>(module_heap_alloc(1, count ? count : 1, "light", 16));
    if (!pixels) return;
    for (size_t i = 0; i < count; ++i) pixels[i] = to_byte(ibl_half_to_float(half_data[i]));
    for (int32_t f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, int32_t(internal_format), size, size, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels + f * face_texels * 4);
    module_heap_free(1, pixels);
}

// Uploads level 0 and extra_levels smaller levels to the bound cube texture, all encoded by
// ibl_encode_texel. A size of 64 with two extra levels gives 64, 32 and 16. Nothing is uploaded
// unless all three buffers were obtained.
void ibl_upload_cube_mips(int32_t size, int32_t extra_levels, const uint16_t* half_data)
{
    const size_t face_floats = size_t(size) * size * 4;
    float* levels[2] = {static_cast<float*>(module_heap_alloc(1, (face_floats ? face_floats : 1) * 6 * sizeof(float),
                                                              "light", 16)),
                        static_cast<float*>(module_heap_alloc(1, (face_floats ? face_floats : 1) * 6 * sizeof(float),
                                                              "light", 16))};
    uint8_t* bytes = static_cast<uint8_t*>(module_heap_alloc(1, (face_floats ? face_floats : 1) * 6, "light", 16));
    if (levels[0] && levels[1] && bytes) {
        for (size_t i = 0; i < face_floats * 6; ++i) levels[0][i] = ibl_half_to_float(half_data[i]);
        int32_t s = size;
        for (int32_t level = 0; level <= extra_levels; ++level) {
            // The two float buffers swap roles at each level: even levels are read from levels[0]
            // and odd ones from levels[1], while the other receives the next level.
            const float* current = levels[level & 1];
            const size_t texels = size_t(s) * s;
            for (int32_t f = 0; f < 6; ++f) {
                const float* face = current + f * texels * 4;
                uint8_t* out = bytes + f * texels * 4;
                for (size_t t = 0; t < texels; ++t) ibl_encode_texel(face[t * 4], face[t * 4 + 1], face[t * 4 + 2], out + t * 4);
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, int32_t(GL_RGBA8), s, s, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, out);
            }
            if (level == extra_levels) break;
            float* next = levels[(level + 1) & 1];
            const size_t next_texels = size_t(s / 2) * (s / 2);
            // The next level is filtered from the floats, not from the encoded bytes, because
            // texels with different ranges in alpha can't be averaged channel by channel.
            for (int32_t f = 0; f < 6; ++f)
                ibl_downsample_face(next + f * next_texels * 4, current + f * texels * 4, s);
            s /= 2;
        }
    }
    module_heap_free(1, bytes);
    module_heap_free(1, levels[1]);
    module_heap_free(1, levels[0]);
}

// Returns 0 once the textures and lights are set, or -1 when the tag line, the header or the
// length of the data is refused. path serves only the messages.
int32_t LightTableProc::set_ibl_file(const void* data, uint64_t size, const char* path)
{
    IblHeader h;
    clear_header(&h);
    if (!path) path = "";
    LightTextReader reader(data, size);
    std::string line;
    if (!reader.next(&line) || line != "XQ5_IBL") {
        prj::print("Not XQ5_IBL file\n");
        return -1;
    }
    // A line "EOF" ends the text: it and everything after it read as the end.
    bool ended = false;
    auto next_line = [&](std::string* out) {
        if (!ended && reader.next(out) && *out != "EOF") return true;
        ended = true;
        out->clear();
        return false;
    };
    for (;;) {
        // After the end of the text the line is empty and matches no tag, so a header without
        // BINARY leaves the loop through the unknown tag branch with -1.
        if (next_line(&line) && line[0] == '#') continue;
        std::string value;
        if (line == "VERSION") {
            next_line(&value);
            const uint32_t version = uint32_t(std::strtoul(value.c_str(), nullptr, 16));
            // An older version is only reported; parsing goes on.
            if (version < kIblCurrentVersion) prj::print("%s: IBL file '%s' is older version.\n", kIblFunc, path);
        } else if (line == "LIT_DIR" || line == "LIT_COL") {
            next_line(&value);
            const int32_t index = parse_index(value);
            // The values are read before the index is checked, so a refused index still uses up
            // its whole entry and the next line read is a tag.
            next_line(&value);
            if (index < 0 || index > 3) {
                prj::print("%s: light index[%d] is out of range.\n", kIblFunc, index);
                continue;
            }
            float* v = line == "LIT_DIR" ? h.lit_dir[index] : h.lit_col[index];
            std::sscanf(value.c_str(), "%f %f %f", &v[0], &v[1], &v[2]);
        } else if (line == "DIFF_COEF") {
            next_line(&value);
            const int32_t index = parse_index(value);
            if (index < 0 || index > 3) {
                prj::print("%s: diffuse SH index[%d] is out of range.\n", kIblFunc, index);
                // Skips the twelve matrix rows of the refused set, which would otherwise be taken
                // for tags.
                for (int i = 0; i < 12 && next_line(&value); ++i) {
                }
                continue;
            }
            for (int row = 0; row < 12; ++row) {
                next_line(&value);
                // Rows 0 to 3 fill red, 4 to 7 green and 8 to 11 blue. Row 6 goes to colour 1,
                // starting at float 8.
                float* m = &h.diff_coef[index][row / 4][(row % 4) * 4];
                std::sscanf(value.c_str(), "%f %f %f %f", &m[0], &m[1], &m[2], &m[3]);
            }
        } else if (line == "LIGHT_MAP") {
            next_line(&value);
            const int32_t index = parse_index(value);
            std::string format;
            next_line(&format);
            if (index < 0 || index >= kLightMapCount) {
                prj::print("%s: light map index[%d] is out of range.\n", kIblFunc, index);
                next_line(&value);
                continue;
            }
            if (format != "RGBA16F_CUBE") {
                prj::print("%s: Not supported texture format %s.\n", kIblFunc, format.c_str());
                next_line(&value);
                continue;
            }
            next_line(&value);
            int32_t unused = 0;
            // Cube faces are square, so only the first number is kept.
            std::sscanf(value.c_str(), "%d %d", &h.map_size[index], &unused);
        } else if (line == "BINARY") {
            break;
        } else {
            prj::print("%s: unknown tag %s\n", kIblFunc, line.c_str());
            return -1;
        }
    }

    // The sizes must be sound and the binary part must hold every image before anything is
    // uploaded.
    uint64_t needed = 0;
    bool too_short = false;
    for (int32_t i = 0; i < kLightMapCount; ++i) {
        if (h.map_size[i] < 0) {
            prj::print("%s: light map size[%d] is out of range.\n", kIblFunc, h.map_size[i]);
            return -1;
        }
        const uint64_t texels = uint64_t(h.map_size[i]) * uint64_t(h.map_size[i]);
        // needed never exceeds the remaining bytes, so the subtraction can't wrap, and dividing
        // avoids a product by 48 that could overflow. With 1000 bytes left, a size of 4 needs 16
        // texels of the 20 that fit; a second one finds 232 bytes, room for 4, and is too short.
        if (texels > (reader.remaining() - needed) / 48) {
            too_short = true;
            break;
        }
        needed += texels * 48;
    }
    if (too_short) {
        prj::print("%s: IBL file '%s' is too short.\n", kIblFunc, path);
        return -1;
    }
    // The halves are read in place; copy them out when the binary part is not 2-byte aligned.
    const uint8_t* binary = reinterpret_cast<const uint8_t*>(reader.position());
    uint16_t* aligned = nullptr;
    if (needed != 0 && (reinterpret_cast<uintptr_t>(binary) & 1) != 0) {
        aligned = static_cast<uint16_t*>(module_heap_alloc(1, size_t(needed), "light", 16));
        if (!aligned) return -1;
        std::memcpy(aligned, binary, size_t(needed));
        binary = reinterpret_cast<const uint8_t*>(aligned);
    }

    const uint32_t* cube = get_cube_textures();
    const uint8_t* p = binary;
    for (int32_t i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + 9 + i);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube[i]);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_EDGE));
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_EDGE));
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, int32_t(GL_CLAMP_TO_EDGE));
        if (i == 0) {
            // The level limit matches the number of levels supplied, as GL treats a mipmapped
            // texture with missing levels as incomplete.
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 1);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, int32_t(GL_LINEAR_MIPMAP_NEAREST));
            ibl_upload_cube_level(h.map_size[0], 0, GL_RGBA8, reinterpret_cast<const uint16_t*>(p), 8);
            p += image_bytes(h.map_size[0]);
            ibl_upload_cube_level(h.map_size[1], 1, GL_RGBA8, reinterpret_cast<const uint16_t*>(p), 8);
            p += image_bytes(h.map_size[1]);
        } else {
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 2);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, int32_t(GL_NEAREST_MIPMAP_NEAREST));
            // The negative bias moves the choice of level towards the larger, sharper ones.
            glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_LOD_BIAS, -1.5f);
            // Texture i takes image i + 1, since texture 0 has used up images 0 and 1.
            ibl_upload_cube_mips(h.map_size[i + 1], 2, reinterpret_cast<const uint16_t*>(p));
            p += image_bytes(h.map_size[i + 1]);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    // glTexImage2D has copied the texels by the time it returns, so the aligned copy is no longer
    // needed.
    module_heap_free(1, aligned);

    LightSet* set = get_light_set(0);
    // The irradiance comes from DIFF_COEF set 1, one 4 x 4 matrix per colour.
    light_set_irradiance(set, h.diff_coef[1][0], h.diff_coef[1][1], h.diff_coef[1][2]);
    Light* l0 = get_light(set, 0);
    Light* l1 = get_light(set, 1);
    const float dir0[4] = {h.lit_dir[0][0], h.lit_dir[0][1], h.lit_dir[0][2], 0.0f};
    const float col0[4] = {h.lit_col[0][0], h.lit_col[0][1], h.lit_col[0][2], 0.0f};
    // LIT_COL 2 is the second colour of light 0, not the colour of a third light.
    const float col2[4] = {h.lit_col[2][0], h.lit_col[2][1], h.lit_col[2][2], 0.0f};
    const float dir1[4] = {h.lit_dir[1][0], h.lit_dir[1][1], h.lit_dir[1][2], 0.0f};
    const float col1[4] = {h.lit_col[1][0], h.lit_col[1][1], h.lit_col[1][2], 0.0f};
    light_set_position4(l0, dir0);
    light_set_lit_color(l0, col0);
    light_set_lit_color2(l0, col2);
    light_set_position4(l1, dir1);
    light_set_lit_color(l1, col1);
    // A light 0 of no length read here is a new one (a stage loaded again after a soft reset).
    shadow_light_reset();
    return 0;
}
