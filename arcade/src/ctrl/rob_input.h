// The fighter input word and its 64-record ring: one record per frame with press, release and
// hold tracking, read by the control commands and the fighter through `RobInputMap`.
#pragma once

#include <cstdint>

class RobCtrlStatus;

// Bits of the fighter input word.
constexpr uint32_t kInputG = 0x1;
constexpr uint32_t kInputP = 0x2;
constexpr uint32_t kInputK = 0x4;
constexpr uint32_t kInputE = 0x8;
constexpr uint32_t kInputU = 0x10;
constexpr uint32_t kInputD = 0x20;
constexpr uint32_t kInputF = 0x100;  // forward, relative to the side
constexpr uint32_t kInputB = 0x200;  // back, relative to the side

constexpr int32_t kInputRingSize = 64;

struct RobInputRecord {
    int32_t word;
    int32_t buffered;
    int32_t released;
    int32_t latch;
    int32_t pressed;
    int32_t extra;
    int32_t press_state;
    int32_t lever_set;
    int32_t lever_frames;
    int32_t set_frames;
    int32_t hold_frames[7];  // P, K, G, P+K, G+P, G+K, G+P+K
};
static_assert(sizeof(RobInputRecord) == 68);

// The name of a button nibble by its letters ("PKGE" for 15); "" for 0.
const char* input_button_name(uint32_t nibble);

class RobInputMap {
public:
    void init(RobInputRecord* ring_records);
    void set_side_masks(bool side, bool own, bool opp);
    int32_t add_relative_bits(int32_t word) const;
    int32_t relative_to_lever(int32_t word) const;
    int32_t relative_to_lever_fb(int32_t word) const;
    int32_t relative_to_lever_fbud(int32_t word) const;
    RobInputRecord* record_at(int32_t index);
    RobInputRecord* cursor_record() { return record_at(cursor); }
    RobInputRecord* previous_record() { return record_at(cursor - 1); }
    RobInputRecord* ring_record(int32_t index) { return &ring[index & 63]; }
    int16_t get_head() const { return head; }
    int16_t get_cursor() const { return cursor; }
    int16_t get_selected_start() const { return selected; }
    bool cursor_at_head() const { return cursor == head; }
    bool step_cursor();
    void cursor_to_head() { cursor = head; }
    void cursor_to_previous() { cursor = wrap(head - 1); }
    void cursor_to_consumed() { cursor = consumed; }
    void cursor_after_consumed() { cursor = wrap(consumed + 1); }
    void cursor_to_mark();
    int32_t cursor_back(bool from_consumed, int32_t n);
    void consume() { consumed = cursor; }
    void mark(int32_t kind);
    void select_window(int32_t kind);
    bool has_mark2() const { return mark2 != -1; }
    void set_mark2_window(int32_t limit, int32_t frames);
    void clear_mark2_window() { set_mark2_window(0, -1); }
    void tick_mark2(const RobCtrlStatus* status);
    void freeze() { frozen = 1; }
    void unfreeze() { frozen = 0; }
    bool is_frozen() const { return frozen != 0; }
    // Builds the record of word `word` after the head and makes it the head.
    void push(int32_t word, bool side, bool own);

    static int16_t wrap(int32_t index) { return int16_t(index & 63); }

    int16_t head;
    int16_t consumed;
    int16_t start1;
    int16_t start2;
    int16_t mark1;
    int16_t mark2;
    int16_t start3;
    int16_t cursor;
    int16_t selected;
    RobInputRecord* ring;
    int32_t mark2_limit;
    int32_t mark2_countdown;
    uint8_t frozen;
    uint8_t spare_in_use;
    RobInputRecord spare;
    RobInputRecord* newest;
    RobInputRecord* previous;
    // One lever bit per relative bit, in the memory order of bits 8, 9, 11, 10, 13, 12, 15, 14.
    int32_t masks[8];
};

// The press tracker: the press-state flags of a new record `n` from the relative word `r` and the
// previous record `p` (also fills the lever and hold counters of `n`).
int32_t input_track_presses(int32_t r, const RobInputRecord& p, RobInputRecord& n);
