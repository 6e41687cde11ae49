// The combo store of a brain: the learned combos, the key recorder and the combo being played.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "arcade/src/ctrl/combo_data.h"

struct AiBrain;
struct AiOutput;
class Properties;

// The last 512 packed keys of a watched player.
struct KeyRing {
    uint16_t keys[512];
    uint64_t position;

    // The length keys that begin `frames` entries before the write position, in time order, as
    // run-length keys; false (the list untouched) when they do not fit the ring.
    bool extract(int32_t frames, int32_t length, std::list<ai_cmb::KeyBuf>* out) const;
};

// A candidate of one selection.
struct SelCombo {
    int32_t priority;
    int32_t weight;
    uint64_t position;
    ai_cmb::ComboData* combo;
};

constexpr int32_t kAiComboMax = 64;

struct AI_AICombo {
    AI_AICombo();
    virtual ~AI_AICombo();
    AI_AICombo(const AI_AICombo&) = delete;
    AI_AICombo& operator=(const AI_AICombo&) = delete;

    int32_t start_kind = 0;  // 0 none, 1 a hit, 2 a start by state, 3 a starter motion
    int32_t phase = 0;       // 0 idle, 1 recording, 2 finishing
    int32_t chain_state = 0;
    uint8_t abort = 0;
    int16_t last_hit_count = 0;
    int32_t frames = 0;
    int32_t combo_length = 0;
    int32_t finish_length = 0;
    ai_cmb::ComboData working;
    std::vector<ai_cmb::MotBuf> pending;
    const ai_cmb::ComboData* playing = nullptr;
    std::list<ai_cmb::KeyBuf>::const_iterator cursor;
    uint16_t frames_left = 0;
    KeyRing ring;
    std::list<ai_cmb::ComboData> learned;

    void reset();
    void record_key(int32_t input, uint8_t option1, uint8_t option2);
    void play(const ai_cmb::ComboData* combo);
    // Writes the next frame of the playing combo into the output record; false when nothing
    // (more) is to be played.
    bool next_input(AiOutput* output);
    // A landed combo is being recorded.
    bool is_learning() const;
    bool erase_at(uint64_t n);
    // The first learned combo with the same motions, hit marks and hit count; null when none.
    ai_cmb::ComboData* find(const ai_cmb::ComboData& combo);
    // Merges the combo into its learned twin (moved to the front) or adds it at the front.
    void commit(const ai_cmb::ComboData& combo);
    // The learned combo at position n; null past the end.
    const ai_cmb::ComboData* at(uint64_t n) const;
};

namespace ai_cmb {

// The further helpers of a combo record: the same motion sequence (at least one motion, the same
// hit count, the same motion ids and hit marks in order); a combo merged into its learned twin
// (damage, keys and key version taken over, conditions united, counts added); a non-zero count of
// a character in either table or in one; the set bits of a 32-bit word and of a combo's
// conditions; a 16-bit add saturating at 65535.
bool same_sequence(const ComboData& a, const ComboData& b);
void merge_into(ComboData* into, const ComboData& from);
bool has_count_either(const ComboData& combo, int32_t chara);
bool has_count(const ComboData& combo, int32_t chara, int32_t relation);
int32_t bit_count32(uint32_t value);
int32_t cond_bit_count(const ComboData& combo);
uint16_t add_saturated16(uint16_t value, uint32_t n);

}  // namespace ai_cmb

// A fighter input word and its two option bytes as a 16-bit key, and back.
uint16_t ai_combo_pack_key(int32_t input, uint8_t option1, uint8_t option2);

// 1 when the two fighters' side bits differ, else 0.
int32_t ai_combo_mirror(const AiBrain* brain);
// The start-condition bits of a start kind at this moment (one bit set).
uint32_t ai_combo_cond_of(const AiBrain* brain, int32_t start_kind);

// One frame of combo learning.
void ai_combo_learn_step(AiBrain* brain);

// Decides the start kind of the frame and may start a learned combo; true when one was chosen.
bool ai_combo_try(AiBrain* brain);
bool ai_combo_select(AiBrain* brain);

// Four bytes per key over the learned combos: the mean over those with keys and the largest.
float ai_combo_key_bytes_mean(const AiBrain* brain);
uint64_t ai_combo_key_bytes_max(const AiBrain* brain);

// The learned combos as "ai_comb." keys, and back (always true).
void ai_combo_write(const AI_AICombo* store, Properties* properties);
bool ai_combo_read(AI_AICombo* store, Properties* properties);
