/*
 * Builds the images of four backup records as byte vectors and writes them as files under a "ram"
 * directory. Numbers wider than a byte go through `put_u32`, low byte first. The primary image
 * takes a 64-bit settings word, which the settings functions pack from small choice indices.
 * `write_backup_blocks` takes finished images and does not look at their contents.
 */
#include "tools/datagen/backup_writers.h"

#include <cstdio>
#include <filesystem>

namespace datagen {

namespace {

// The four bytes from `offset` must already exist in `out`; the vector is not grown.
void put_u32(Bytes& out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bit offset and width of each setting's field in the settings word, in table order.
constexpr struct {
    int shift;
    int width;
} kSettingFields[22] = {{0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 2},  {8, 2},
                        {10, 2}, {12, 2}, {14, 2}, {16, 4}, {20, 3}, {24, 3}, {31, 1}, {32, 3},
                        {35, 2}, {37, 2}, {39, 1}, {40, 2}, {42, 2}, {44, 2}};
// Choice indices in the order of `kSettingFields`; each fits its field's width.
constexpr uint32_t kSettingDefaults[22] = {1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 2, 0, 1, 2, 0, 1, 1, 1, 1, 1};

bool write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have a null data pointer, so it skips fwrite.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write, and an error while
    // flushing counts as failure too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// The 16 bytes are filled before the resize, so any `size` works: 8 keeps the version and reserved
// word, 20 adds four zero bytes.
Bytes backup_primary_image(uint32_t version, uint64_t settings, int32_t reserved, size_t size)
{
    Bytes out(16, 0);
    put_u32(out, 0, version);
    put_u32(out, 4, static_cast<uint32_t>(reserved));
    put_u32(out, 8, static_cast<uint32_t>(settings));
    put_u32(out, 12, static_cast<uint32_t>(settings >> 32));
    out.resize(size, 0);
    return out;
}

// Settings outside 0 to 21 are skipped, and a later entry for the same setting wins. An index too
// wide for its field is cut: index 5 for setting 6 (shift 6, width 2) is stored as 1, leaving the
// neighbours alone. Bits that belong to no listed setting keep their value from `base`.
uint64_t backup_settings_word(const std::vector<std::pair<int32_t, uint32_t>>& indices, uint64_t base)
{
    for (const auto& [setting, index] : indices) {
        if (setting < 0 || setting >= 22) continue;
        const auto& field = kSettingFields[setting];
        const uint64_t mask = ((uint64_t(1) << field.width) - 1) << field.shift;
        base = (base & ~mask) | ((uint64_t(index) << field.shift) & mask);
    }
    return base;
}

// The result is 0x000015A28020546F.
uint64_t backup_default_settings_word()
{
    std::vector<std::pair<int32_t, uint32_t>> all;
    for (int32_t i = 0; i < 22; ++i) all.emplace_back(i, kSettingDefaults[i]);
    return backup_settings_word(all);
}

Bytes backup_close_image(uint8_t mode, int8_t offset_minutes, uint8_t hour, uint8_t minute)
{
    Bytes out(20, 0);
    out[0] = mode;
    // Stored as two's complement: -30 becomes 0xE2. Bytes 2 and 3 stay zero.
    out[1] = static_cast<uint8_t>(offset_minutes);
    for (int i = 0; i < 8; ++i) {
        out[4 + 2 * i] = hour;
        out[5 + 2 * i] = minute;
    }
    return out;
}

// `size_field` is stored as given, so it may disagree with the real length of 41820.
Bytes backup_misc_image(uint32_t version, uint32_t size_field, uint32_t extension_marker, uint32_t statistics_marker)
{
    Bytes out(41820, 0);
    put_u32(out, 0, version);
    put_u32(out, 4, size_field);
    const uint8_t settings[6] = {3, 6, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) out[8 + i] = settings[i];
    put_u32(out, 72, extension_marker);
    put_u32(out, 20236, statistics_marker);
    return out;
}

bool write_backup_blocks(const std::string& dir, const Bytes& primary, const Bytes& close, const Bytes& calib,
                         const Bytes& misc)
{
    const std::filesystem::path ram = std::filesystem::path(dir) / "ram";
    std::error_code ec;
    std::filesystem::create_directories(ram, ec);
    if (ec) return false;
    const std::pair<const char*, const Bytes*> blocks[4] = {
        {"PrimaryData", &primary}, {"CloseData", &close}, {"CalibData", &calib}, {"MiscData", &misc}};
    // Stops at the first failure and leaves earlier files in place. An empty image also leaves an
    // existing file of that name untouched.
    for (const auto& [name, bytes] : blocks)
        if (!bytes->empty() && !write_file(ram / (std::string("BackupRam") + name), *bytes)) return false;
    return true;
}

}  // namespace datagen
