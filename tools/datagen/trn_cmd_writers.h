// Writer of the command-training data files "rom/training/trn_cmd_" + code + ".bin": the header's
// five layout words, the records with their sequence lists and demonstration scripts, the aux
// table and block and the extra offsets, every offset counted from the file's first byte. Each
// knob can be set wrong on purpose; the writer reports where it put each record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct TrnCmdRecordIn {
    uint16_t text_index = 0;
    uint16_t group = 0;
    uint16_t group_pos = 0;
    std::vector<std::vector<int32_t>> motion_seqs;  // each sequence without its -1
    std::vector<std::vector<int32_t>> excluded_seqs;
    uint16_t situation = 0;
    uint16_t dummy_action = 0;
    int16_t kamae = 0;
    uint8_t cond_flags = 0;
    int16_t req_count = -1;  // -1: not a counted command
    std::vector<std::pair<int32_t, int32_t>> demo;  // without its end entry
    int extra_offsets = 0;                          // how many of the three point at the record
};

struct TrnCmdFileIn {
    uint32_t header_size = 56;
    uint32_t record_size = 88;
    uint32_t offset_size = 8;
    uint16_t situation_count = 35;
    uint16_t dummy_action_count = 33;
    std::vector<TrnCmdRecordIn> records;
    bool empty_record_slot = false;  // one more record offset of 0 at the end of the table
    int aux_entries = 0;             // aux table entries, each with its offset set
    int aux_block_entries = -1;      // -1: no aux block
};

// Where the writer put things, by file offset.
struct TrnCmdPlaces {
    std::vector<uint64_t> records;
    std::vector<uint64_t> demos;
    std::vector<uint64_t> seq_lists;
    uint64_t aux_block = 0;
};

Bytes trn_cmd_file_image(const TrnCmdFileIn& in, TrnCmdPlaces* places = nullptr);

// The sample file: three commands over the common motions, the second with a demonstration, the
// third never usable (no sequences); aux table and block present.
TrnCmdFileIn sample_trn_cmd_input();
Bytes sample_trn_cmd_file();

struct SampleTrnCmdFile {
    std::string path;  // "rom/training/trn_cmd_<code>.bin", under the data path
    std::string what;
};
// One file per character of the roster (the test row reads the first character's).
const std::vector<SampleTrnCmdFile>& sample_trn_cmd_files();

}  // namespace datagen
