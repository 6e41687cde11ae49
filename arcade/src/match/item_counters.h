// The block of four item counters kept in every player record: a current and a pending value
// per counter, and a generation byte that counts the promotions of pending values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One counter entry of 8 bytes: {current uint16, pending uint16, 4 further bytes}. The entry
// sits at any byte offset of a raw record, so its values are read and written byte-wise.
struct ItemCounterEntry {
    uint8_t current_bytes[2];
    uint8_t pending_bytes[2];
    uint8_t reserved[4];

    uint16_t current() const { return load(current_bytes); }
    uint16_t pending() const { return load(pending_bytes); }
    void set_current(uint16_t value) { std::memcpy(current_bytes, &value, 2); }
    void set_pending(uint16_t value) { std::memcpy(pending_bytes, &value, 2); }

private:
    static uint16_t load(const uint8_t* bytes)
    {
        uint16_t value;
        std::memcpy(&value, bytes, 2);
        return value;
    }
};
static_assert(sizeof(ItemCounterEntry) == 8);

struct ItemCounters {
    static constexpr int32_t kCount = 4;
    static constexpr uint8_t kGenerations = 16;

    ItemCounterEntry entries[kCount];
    uint8_t generation;  // 0 to 15
};
static_assert(sizeof(ItemCounters) == 33);
static_assert(offsetof(ItemCounters, entries) == 0);
static_assert(offsetof(ItemCounters, generation) == 32);

// Adds to the pending value of entry index without passing 65535; the amount added (0 for an
// index above 3).
uint16_t item_counters_add(ItemCounters* block, int32_t index, uint16_t amount);
uint16_t item_counter_add(ItemCounterEntry* entry, uint16_t amount);
bool item_counter_is_empty(const ItemCounterEntry* entry);
// Zeroes the four entries; the generation byte stays.
void item_counters_clear(ItemCounters* block);
// Zeroes all 33 bytes.
void item_counters_reset(ItemCounters* block);
// While every current value is 0, moves each pending value into its current value; the
// generation counts up (15 wraps to 0) when anything moved.
void item_counters_promote(ItemCounters* block);
// Moves the entry's pending value into a current value of 0; true when it moved one.
bool item_counter_promote(ItemCounterEntry* entry);
