// The AI's combo record (`ai_cmb::ComboData`) and the per-player combo work store that the AI
// takes at its initialisation.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

namespace ai_cmb {

struct MotBuf {
    int32_t motion;
    uint8_t flag;
};

// Two 16-bit values; a stored combo never holds a second value of 0, which ends the stored list.
struct KeyBuf {
    uint16_t first;
    uint16_t second;
};

constexpr int32_t kComboCharaCount = 21;

class ComboData {
public:
    ComboData();
    virtual ~ComboData();
    ComboData(const ComboData&) = default;
    ComboData& operator=(const ComboData&) = default;

    // kver 1, everything else empty or 0, and 21 zero counters in each counter array.
    void reset();

    uint8_t kver;
    uint8_t cmbdmg;
    uint8_t cmbcnt;
    std::vector<MotBuf> motnum;
    std::list<KeyBuf> input;
    uint32_t cond;
    std::vector<uint16_t> chr_normal;
    std::vector<uint16_t> chr_mirror;
};

}  // namespace ai_cmb

// The AI's per-player combo work; its fields beyond the embedded combo record belong to the AI
// and start as below.
struct AiComboWork {
    AiComboWork();
    AiComboWork(const AiComboWork&) = delete;
    AiComboWork& operator=(const AiComboWork&) = delete;

    uint64_t head = 0;
    int32_t id = -1;
    uint8_t block_a[32] = {};
    uint16_t word_a = 0xFF01;
    uint8_t byte_a = 0;
    uint8_t block_b[48] = {};
    uint16_t word_b = 0;
    uint8_t byte_b = 0;
    const char* texts_a[5];
    uint8_t block_c[24] = {};
    int32_t value_a = 0;
    int32_t limit = 0xFFFF;
    int32_t* limit_ptr;
    int32_t value_b = 0;
    const char* texts_b[2];
    uint8_t block_d[176] = {};
    int32_t value_c = 0;
    ai_cmb::ComboData combo;
    ai_cmb::ComboData* combo_ptr;
    uint16_t word_c = 0;
    uint64_t pair_a[2] = {};
    const char* texts_c[3];
    int32_t value_d = 0;
    uint64_t value_e = 0;
    const char* text_d;
    uint64_t pair_b[2] = {};
    uint8_t byte_c = 0;
    uint8_t settings[14] = {50, 50, 50, 0, 0, 33, 100, 0, 0, 0, 50, 50, 20, 0};
    int64_t ids[3] = {-1, -1, -1};
    uint16_t word_d = 0xFFFF;
    int32_t value_f = 0;
    uint8_t byte_d = 0;
    uint8_t block_e[62] = {};
};

// The store is made and freed by create_combo_store and destroy_combo_store (ctrl_systems.h).
// The combo work of player 0 or 1; null for any other player or before start-up.
AiComboWork* get_combo_record(int32_t player);
