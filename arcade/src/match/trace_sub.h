// The replay category: a per-match record of combos, comeback chances and judged rounds from
// which the finished trace gets the byte that says what makes it worth keeping.
#pragma once

#include <cstddef>
#include <cstdint>

struct TraceHeader;
class TraceData;

struct TraceHighlight {
    uint8_t side;
    uint8_t kind;  // 12, 13 or 14
    uint8_t round;
    uint8_t spare_3;
    uint16_t counter_e;
    uint16_t counter_d;
    int32_t start_frame;
    int32_t end_frame;
    uint8_t spare_16[16];
};
static_assert(sizeof(TraceHighlight) == 32);
static_assert(offsetof(TraceHighlight, counter_e) == 4);
static_assert(offsetof(TraceHighlight, counter_d) == 6);
static_assert(offsetof(TraceHighlight, start_frame) == 8);
static_assert(offsetof(TraceHighlight, end_frame) == 12);

struct TraceComeback {
    uint8_t round;
    uint8_t spare_1[3];
    int32_t frame;
    uint8_t spare_8[16];
};
static_assert(sizeof(TraceComeback) == 24);

struct TraceSubSide {
    int32_t combo_round;
    int32_t combo_frame;
    uint16_t combo_value;
    uint8_t combo_open;
    uint8_t spare_11;
    TraceHighlight pending;
    TraceHighlight confirmed;
    TraceComeback comeback;
};
static_assert(sizeof(TraceSubSide) == 100);
static_assert(offsetof(TraceSubSide, combo_value) == 8);
static_assert(offsetof(TraceSubSide, combo_open) == 10);
static_assert(offsetof(TraceSubSide, pending) == 12);
static_assert(offsetof(TraceSubSide, confirmed) == 44);
static_assert(offsetof(TraceSubSide, comeback) == 76);

struct TraceSubRound {
    int32_t elapsed;
    int32_t vitality[2];
};
static_assert(sizeof(TraceSubRound) == 12);

struct TraceSubRecord {
    TraceSubSide sides[2];
    TraceSubRound rounds[10];
};
static_assert(sizeof(TraceSubRecord) == 320);
static_assert(offsetof(TraceSubRecord, rounds) == 200);

class TraceSub {
public:
    TraceSub() = default;
    virtual ~TraceSub() { close(); }
    TraceSub(const TraceSub&) = delete;
    TraceSub& operator=(const TraceSub&) = delete;

    void open();
    void close();
    void clear();
    // The category for the header, with the chosen records copied into it.
    uint8_t choose_category(TraceData* header, bool team_battle);

    TraceSubRecord* record = nullptr;
};

// The hook of a judged round (event 9).
void trace_sub_on_round_end(void* record, void* argument);
// The play-information tasks' reports, for the recorder of the game in progress.
void trace_sub_start_combo(int32_t side);
void trace_sub_set_combo_damage(int32_t side, uint16_t value);
void trace_sub_end_combo(int32_t side, int32_t ignored_a, int32_t damage, int32_t hits, int32_t ignored_b,
                         int32_t ignored_c, int32_t counter_d, int32_t counter_e, int32_t flag);
void trace_sub_confirm_highlight(int32_t side);
void trace_sub_check_comeback(int32_t kind, int32_t side);
// The same on a record directly, with the round index and frame of the moment.
void trace_sub_start_combo(TraceSubRecord* record, int32_t side, int32_t round, int32_t frame);
void trace_sub_set_combo_damage(TraceSubRecord* record, int32_t side, uint16_t value, int32_t frame);
void trace_sub_end_combo(TraceSubRecord* record, int32_t side, int32_t damage, int32_t hits, int32_t counter_d,
                         int32_t counter_e, int32_t flag, int32_t frame);
void trace_sub_confirm_highlight(TraceSubRecord* record, int32_t side, int32_t round, int32_t frame);
void trace_sub_check_comeback(TraceSubRecord* record, int32_t kind, int32_t side, int32_t round, int32_t frame);
// The winner's comeback mark; null when none.
const TraceComeback* trace_sub_find_comeback(const TraceSubRecord* record, const TraceData* header);
bool trace_sub_is_dominant(const TraceSubRecord* record);
