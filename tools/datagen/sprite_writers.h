// Writers of the sprite database "spr_db.bin" and of sprite set files (an SPR part with the
// sprite tables, then a "TXHD" texture set), plain or as a compressed "FArC" member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct SprDbSetIn {
    int32_t id;
    std::string name;
    std::string file_name;  // such as "spr_x.bin"
    int32_t index;
};

struct SprDbSpriteIn {
    int32_t id;
    std::string name;
    int32_t key;  // set index << 16 | index, plus 0x10000000 for a texture entry
};

// Header, set table, sprite table, then the names.
Bytes spr_db_image(const std::vector<SprDbSetIn>& sets, const std::vector<SprDbSpriteIn>& sprites);

struct SprTextureIn {
    std::string name;
    int32_t width;
    int32_t height;
    uint32_t rgba;  // every pixel (one RGBA8 level) when pixels is empty
    int32_t format = 2;  // the level's format code (0 alpha, 2 RGBA8, ...), with pixels
    Bytes pixels = {};  // the level's data as stored
};

struct SprSpriteIn {
    std::string name;
    int32_t texture;
    float x, y, width, height;
    int32_t attr;
    int32_t resolution_mode;
};

// A "TXHD" texture set: header, entry offsets, then one entry of one RGBA8 level per texture.
Bytes txhd_image(const std::vector<SprTextureIn>& textures);
// A set file: the SPR part (header, sprite info, texture names, sprite names, attributes,
// name bytes) followed by the TXHD part.
Bytes spr_set_image(const std::vector<SprTextureIn>& textures, const std::vector<SprSpriteIn>& sprites);
// The set file as the compressed member file_name of a "FArC" archive.
Bytes spr_set_farc(const std::string& file_name, const Bytes& set);

// The sample's set: two textures (16 x 8 and 4 x 4) and three sprites, the last in screen
// mode 13.
std::vector<SprTextureIn> sample_spr_textures();
std::vector<SprSpriteIn> sample_spr_sprites();
// The sample database: set id 0 ("SPR_SAMPLE", "spr_sample.bin", index 0) with its three
// sprites (ids 100 to 102) and two texture entries (ids 200, 201).
Bytes sample_spr_db();
Bytes sample_spr_set_farc();

// The sprite sets the screens of a run load besides set 0 (the layout sets' sprites, the
// title, the select and match screens): each one 4 x 4 texture and one sprite, in its own
// compressed archive "rom/2d/spr_<id>.farc". Set 10 holds after its own the fonts' sprites, each
// on an alpha sheet of its glyph grid: print fonts 0 to 3 (sprites 401, 399, 400) and the text
// print context's fonts 1 and 2 (54029, 54235); sets 302, 611, 618 and 619 the screens' own
// sprites (the match HUD's, the shared icons, the command demo's, the customize screen's), each
// on a small texture of its own; set 621 the card information display's sprites.
struct SampleSprSetFile {
    int32_t id;
    std::string path;  // under the data path
    std::string what;
};
const std::vector<SampleSprSetFile>& sample_spr_set_files();
Bytes sample_spr_set_farc_of(int32_t id);

}  // namespace datagen
