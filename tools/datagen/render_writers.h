// The renderer's resource files: the texture database "tex_db.bin", texture sets (the texture
// files of object sets and the texture blocks of sprite sets) and the shader archive
// "w64/shader_qel_w64.farc" with every program the shader table names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct TexDbEntry {
    uint32_t id;
    std::string name;  // empty: the entry has no name (offset 0)
};

// Count, entry-array offset (8), the entries, then the zero-terminated names.
Bytes tex_db_image(const std::vector<TexDbEntry>& entries);

// One texture of a set. Level data are filled with fill + level index.
struct TxpTexture {
    bool cube = false;         // signature "TXP" 5 and six faces of `levels` levels each
    uint32_t format_code = 2;  // 0..9
    int32_t width = 4;
    int32_t height = 4;
    int32_t levels = 1;        // per face
    uint8_t fill = 0;
};

// Bytes of one level's data as the texture manager uploads it (code 1: 3 bytes a pixel).
uint64_t txp_level_bytes(uint32_t format_code, int32_t width, int32_t height);
// One entry: signature, level count, info word, level offsets, then each level's 24-byte
// header and data.
Bytes txp_entry(const TxpTexture& texture);
// A set: signature, count, info word, entry offsets, then the entries in order.
Bytes txp_set(const std::vector<TxpTexture>& textures);
// Offset of entry i inside a set image and of level k inside an entry image.
uint32_t txp_set_entry_offset(const Bytes& set, uint32_t i);
uint32_t txp_entry_level_offset(const Bytes& entry, uint32_t k);

// A program container as the GL layer loads it: a "GSVS" vertex shader or a "GSPS" pixel shader.
Bytes shader_program_container(bool vertex);
// The shader archive: a "FArC" archive holding every program of the shader table.
Bytes shader_archive_image();
// The same with the given members only (name, bytes).
Bytes shader_archive_image(const std::vector<std::pair<std::string, Bytes>>& members);

}  // namespace datagen
