// The fighters' common motion table and hit-reaction table, both in the resident archive
// "./rom/rob/rob_mot_tbl.bin" (members "rob_cmn_mottbl.bin" and "yarare.bin").
//
// Every offset of a member counts from the member's first byte; after loading each one is
// checked against the member's bytes and turned into a self-relative offset. A member that
// fails a check stays absent, and every lookup of an absent table gives its neutral answer.
#pragma once

#include <cstdint>
#include <vector>

// "rob_cmn_mottbl.bin": header.
struct CmnMotTbl {
    uint32_t chara_count;
    uint32_t kinds;  // motion ids per row
    int32_t charas;  // CmnMotChara[chara_count]
};
static_assert(sizeof(CmnMotTbl) == 12);

// One character: its stance list (stance_count offsets, each to a row of `kinds` motion ids).
struct CmnMotChara {
    int32_t stances;
    uint32_t stance_count;
};
static_assert(sizeof(CmnMotChara) == 8);

// "yarare.bin": header.
struct YarareHeader {
    uint32_t type_count;
    int32_t types;  // type_count offsets, each to a YarareType
    uint32_t variant_count;
    int32_t variants;  // variant_count offsets, each to a list of YararePair
};
static_assert(sizeof(YarareHeader) == 16);

constexpr uint32_t kYarareRecordWords = 20;
constexpr uint32_t kYarareTypeLimit = 108;
constexpr int32_t kYarareSituations = 20;

struct YarareType {
    int32_t record;  // the reaction record (kYarareRecordWords words)
    int32_t value;
};
static_assert(sizeof(YarareType) == 8);

struct YararePair {
    int32_t threshold;
    int32_t record;
};
static_assert(sizeof(YararePair) == 8);

// Forgets both tables and starts loading the file.
void request_load_rob_mot_tbl();
// True while the file is being loaded.
bool is_rob_mot_tbl_loading();
// Frees the file and forgets both tables.
void release_rob_mot_tbl();

// The motion id of a common action for a character and stance; -1 when there is none.
int32_t get_cmn_motion(int32_t chara, int32_t stance, int32_t kind);
// The character's stance count; 0 without a table or for an id out of range.
int32_t get_cmn_kamae_count(int32_t chara);

// Checks a loaded "rob_cmn_mottbl.bin" of `size` bytes and relocates it in place; false (and
// the data left as it was) when a count or an offset does not fit the member.
bool relocate_cmn_mottbl(void* data, uint64_t size);
// The same for "yarare.bin"; on success pair_counts holds, per variant, the pairs a lookup
// may read (the list ends at its terminating pair or at the member's end).
bool relocate_yarare(void* data, uint64_t size, std::vector<uint32_t>* pair_counts);

// Lookups on relocated members (null tables answer as absent ones).
int32_t cmn_mottbl_motion(const CmnMotTbl* table, int32_t chara, int32_t stance, int32_t kind);
int32_t cmn_mottbl_kamae_count(const CmnMotTbl* table, int32_t chara);
const YarareType* yarare_type_of(const YarareHeader* table, int32_t type);
const int32_t* yarare_entry_of(const YarareHeader* table, int32_t type, int32_t sub_index);
const int32_t* yarare_variant_of(const YarareHeader* table, const std::vector<uint32_t>& pair_counts,
                                 const int32_t* variants, int32_t situation, float value);

// Both tables as read out of an archive image: each member copied into aligned storage of its
// own and relocated there. A table whose member is missing or broken is null; the hit-reaction
// table is only read when the common motion table was.
struct RobMotTables {
    std::vector<uint32_t> cmn_bytes;
    std::vector<uint32_t> yarare_bytes;
    std::vector<uint32_t> pair_counts;
    const CmnMotTbl* cmn = nullptr;
    const YarareHeader* yarare = nullptr;

    // Forgets both tables and frees their storage.
    void forget();
};
void rob_mot_tbl_read(const void* image, uint64_t size, RobMotTables* out);

// Installs the tables of a loaded archive image (the completion step of the load).
void rob_mot_tbl_install(const void* image, uint64_t size);
