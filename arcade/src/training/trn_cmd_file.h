// The command-training data files "rom/training/trn_cmd_" + file code + ".bin": loaded per
// character, shared by the players that ask for it, checked and relocated in place; and the
// built-in command text table. Every lookup is by player index (0 or 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "port/file.h"

struct TrnCmdHeader {
    uint32_t header_size;  // 56
    uint32_t record_size;  // 88
    uint32_t offset_size;  // 8
    uint16_t situation_count;     // 35
    uint16_t dummy_action_count;  // 33
    int32_t record_count;
    uint32_t reserved0;
    uint64_t records;  // offsets (relocated: addresses) of the records
    int32_t aux_count;
    uint32_t reserved1;
    uint64_t aux_entries;
    uint64_t aux_block;
};
static_assert(sizeof(TrnCmdHeader) == 56);
static_assert(offsetof(TrnCmdHeader, records) == 24);
static_assert(offsetof(TrnCmdHeader, aux_count) == 32);
static_assert(offsetof(TrnCmdHeader, aux_entries) == 40);
static_assert(offsetof(TrnCmdHeader, aux_block) == 48);

struct TrnCmdRecord {
    uint16_t text_index;
    uint16_t group;
    uint16_t group_pos;
    uint16_t reserved0;
    uint64_t motion_seqs;           // list of sequence offsets ended by 0; each sequence ends with -1
    uint64_t excluded_motion_seqs;  // the same
    uint16_t situation;
    uint16_t dummy_action;
    int16_t kamae;
    int16_t req_prev_kamae;
    int16_t req_kamae;
    int16_t req_vm_word;
    int16_t req_state_value;
    int16_t req_count;
    int32_t req_origin_motion;
    uint8_t judge_flags;
    uint8_t cond_flags;
    uint8_t seq_flags;
    uint8_t reserved1;
    uint8_t dummy_flags;
    uint8_t dummy_flags2;
    uint8_t reserved2[6];
    uint64_t demo_script;  // entries {i32, i32}, ended by a negative second value
    uint64_t extra_offsets[3];
};
static_assert(sizeof(TrnCmdRecord) == 88);
static_assert(offsetof(TrnCmdRecord, motion_seqs) == 8);
static_assert(offsetof(TrnCmdRecord, situation) == 24);
static_assert(offsetof(TrnCmdRecord, req_origin_motion) == 40);
static_assert(offsetof(TrnCmdRecord, judge_flags) == 44);
static_assert(offsetof(TrnCmdRecord, dummy_flags) == 48);
static_assert(offsetof(TrnCmdRecord, demo_script) == 56);
static_assert(offsetof(TrnCmdRecord, extra_offsets) == 64);

// Relocated offsets read as pointers.
// An aux table entry: an offset; the rest of the entry is not read.
struct TrnCmdAuxEntry {
    uint64_t offset;
};
static_assert(sizeof(TrnCmdAuxEntry) == 8);

// The aux block: a relocated offset at 8 and a table of `count` entries (each relocated at 8).
struct TrnCmdAuxBlock {
    uint8_t unread[8];
    uint64_t offset;
    int32_t count;
    uint32_t reserved;
    uint64_t entries;
};
static_assert(offsetof(TrnCmdAuxBlock, offset) == 8);
static_assert(offsetof(TrnCmdAuxBlock, count) == 16);
static_assert(offsetof(TrnCmdAuxBlock, entries) == 24);

template <class T>
const T* trncmd_ptr(uint64_t relocated)
{
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(relocated));
}

class TrnCmdFile {
public:
    virtual ~TrnCmdFile() { reset(); }
    void request(const std::string& path, int32_t chara);
    bool release();
    void reset();

    TrnCmdHeader* image = nullptr;
    int32_t chara = -1;
    std::string path;
    File file;
    int32_t ref_count = 0;
};

// Checks the five layout words and every offset the relocation and the readers follow, then
// relocates each place once. False (nothing changed) for a file the program cannot read.
bool trncmd_check_and_relocate(uint8_t* image, uint64_t size);

void request_load_trncmd_file(int32_t player, int32_t chara_id);
void release_trncmd_file(int32_t player);
bool is_trncmd_file_loading();
void reload_trncmd_files();
void clear_trncmd_files();
void request_trncmd_file_pair(int32_t player, int32_t chara_id);

const std::map<int32_t, std::unique_ptr<TrnCmdFile>>* get_trncmd_file_map();
const std::map<int32_t, int32_t>* get_trncmd_chara_map();
const std::map<int32_t, int32_t>* get_trncmd_chara_map2();

// The file holder of a player index: its character in trncmd_chara_map2, then that
// character in trncmd_file_map; null when either is missing.
TrnCmdFile* find_trncmd_file(int32_t player);
const TrnCmdHeader* get_trncmd_data(int32_t player);
const TrnCmdRecord* get_trncmd_record(int32_t player, int32_t n);
const int32_t* get_trncmd_demo(int32_t player, int32_t n);
const int32_t* get_trncmd_group_demo(int32_t player, int32_t group, int32_t item);
bool is_trncmd_record_usable(const TrnCmdRecord* record, bool mode_flag);
const TrnCmdAuxEntry* get_trncmd_aux_entry(int32_t player, int32_t n);

// The built-in text table.
struct TrnCmdTextEntry {
    int32_t name_id;
    int32_t notation_id;
};
struct TrnCmdTextGroup {
    int32_t name_id;
    int32_t item_count;
    const uint16_t* items;
};
struct TrnCmdTextTable {
    const TrnCmdTextEntry* entries;
    int32_t entry_count;
    const TrnCmdTextGroup* groups;
    int32_t group_count;
};

const TrnCmdTextTable* get_trncmd_text_table(int32_t player);
const char* get_trncmd_title(int32_t player);
const char* get_trncmd_title_of_chara(int32_t chara_id);
int32_t get_trncmd_title_id(int32_t chara_id);
int32_t get_trncmd_text_count(int32_t player);
int32_t get_trncmd_group_count(int32_t player);
const TrnCmdTextGroup* get_trncmd_group(int32_t player, int32_t g);
const char* get_trncmd_group_name(int32_t player, int32_t g);
int32_t get_trncmd_group_size(int32_t player, int32_t g);
uint16_t get_trncmd_group_item(int32_t player, int32_t g, int32_t m);
const TrnCmdTextEntry* get_trncmd_text_entry(int32_t player, int32_t k);
const char* get_trncmd_name(int32_t player, int32_t k);
const char* get_trncmd_notation(int32_t player, int32_t k);
const char* get_trncmd_group_item_name(int32_t player, int32_t g, int32_t m);
const char* get_trncmd_group_item_notation(int32_t player, int32_t g, int32_t m);
// The table of a character 0 to 20 (19 reads 0's); null for any other.
const TrnCmdTextTable* trncmd_text_table_of(int32_t chara_id);

void static_objects_trn_cmd_text();
