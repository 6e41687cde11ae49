// Writers of the backup block files "ram/BackupRam" + PrimaryData, CloseData, CalibData and
// MiscData: plain little-endian images of the four records, with chosen versions, settings and
// sizes, and the set of four written into a directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// A PrimaryData image: version, reserved word and settings word (16 bytes, or `size` bytes
// cut or zero-padded).
Bytes backup_primary_image(uint32_t version, uint64_t settings, int32_t reserved = -1, size_t size = 16);

// The settings word with the given choice index stored in each listed setting's field
// (setting index 0 to 21, as the settings table orders them), over `base`.
uint64_t backup_settings_word(const std::vector<std::pair<int32_t, uint32_t>>& indices, uint64_t base = 0);
// The settings word with every setting at its default choice.
uint64_t backup_default_settings_word();

// A CloseData image (20 bytes): mode, offset minutes and eight {hour, minute} times.
Bytes backup_close_image(uint8_t mode, int8_t offset_minutes, uint8_t hour, uint8_t minute);

// A MiscData image (41820 bytes): version and size fields, the six settings bytes 8 to 13, a
// 32-bit marker in the extension block (at offset 72) and one in the statistics block (the
// player-end count at offset 20236).
Bytes backup_misc_image(uint32_t version, uint32_t size_field, uint32_t extension_marker = 0,
                        uint32_t statistics_marker = 0);

// Writes the four images as dir + "/ram/BackupRam" + name (an empty image writes no file);
// false when a file cannot be written.
bool write_backup_blocks(const std::string& dir, const Bytes& primary, const Bytes& close, const Bytes& calib,
                         const Bytes& misc);

}  // namespace datagen
