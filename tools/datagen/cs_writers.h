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

// The resident archive "rom/resident.farc": the object file of the first character's body
// ("tor_body_obj.bin", stored), which a match's object loader then takes from memory.
Bytes sample_resident_archive();

// One challenge of "rom/licence_challenge.bin": its id and per step word the values in file
// order (word 8 as stage codes); a word with fewer values than steps leaves the rest default.
struct LcChallengeIn {
    uint32_t id = 0;
    std::vector<int32_t> words[11];     // word 8 unused: see codes
    std::vector<std::string> codes;      // word 8: one stage code per value
};
// The file: count, table offset, 48-byte records, then each record's eleven descriptors and
// their values, then the stage codes with their zeros.
Bytes licence_challenge_file(const std::vector<LcChallengeIn>& challenges);
// The sample file: the fifty challenges of the stage table with its step counts, every step one
// round of one second on stage "STGTST" against opponent row 0, paying 100 win points and 50
// condition points; stage 0's challenge (id 28) has five steps of kind 21 with target 0, so that
// their condition is met from the first frame.
Bytes sample_licence_challenge_file();
// A file of `records` challenges (ids 0 up) whose records all name one table of ten steps on
// stage "STGBAN": some 48 bytes of file for each record, whose steps take some 550 bytes of
// memory.
Bytes licence_challenges_of_one_table(uint32_t records);

// The console front end's layout scenes (671, 672, 675, 677 to 681) of the set the data boot
// loads: every window frame with its phase markers ("sta_s" to "end_e") and the anchors its
// texts are placed by, the window cursors, the arrows ("sta", "end", "unact") and the icons.
std::vector<SampleAetScene> sample_cs_scenes();

// A user's save block as the console front end saves it (20476 bytes, little-endian): the
// unlock bits, two cleared courses, licence progress marks, a best score, the arcade
// settings, the sound settings and a pad preset; the rest zero.
Bytes sample_user_data_block();

}  // namespace datagen
