// Writers of the console front end's files: the UI string table's members and its archive
// "rom/string_array.farc".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/aet_writers.h"

namespace datagen {

using Bytes = std::vector<uint8_t>;

// The ids of the string table, and the ids whose texts the sample names by their role.
constexpr uint32_t kStringArrayIds = 23052;

// The text of an id in the sample table: "<language> <id>", then the role of the quoted ids
// (" guide", " yes", " no", " ok", " warning").
std::string sample_string_text(const std::string& language, uint32_t id);

// A string table member: one big-endian offset per string, the zero word, then the strings.
Bytes string_array_member(const std::vector<std::string>& texts);
// The sample member of a language ("jp" or "en"): every id's sample text.
Bytes sample_string_array_member(const std::string& language);
// The archive with both members ("string_array_jp.bin", "string_array_en.bin"), stored; a
// `keep` above 0 cuts each member to that many bytes.
Bytes string_array_archive(size_t keep = 0);

// The console front end's layout scenes (671, 672, 675, 677 to 681) of the set the data boot
// loads: every window frame with its phase markers ("sta_s" to "end_e") and the anchors its
// texts are placed by, the window cursors, the arrows ("sta", "end", "unact") and the icons.
std::vector<SampleAetScene> sample_cs_scenes();

}  // namespace datagen
