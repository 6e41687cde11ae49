/*
 * Collects amounts in 16-bit pending counters and moves them to the current ones as one batch.
 * Adding touches only the pending side; promoting the block waits until all current counts are
 * zero, then advances the generation if anything moved.
 */
#include "arcade/src/match/item_counters.h"

uint16_t item_counter_add(ItemCounterEntry* entry, uint16_t amount)
{
    // Caps the sum at 0xFFFF: with 0xFFF0 pending, an amount of 20 adds and returns 15.
    const uint16_t room = static_cast<uint16_t>(0xFFFF - entry->pending());
    const uint16_t added = amount < room ? amount : room;
    entry->set_pending(static_cast<uint16_t>(entry->pending() + added));
    return added;
}

uint16_t item_counters_add(ItemCounters* block, int32_t index, uint16_t amount)
{
    if (index < 0 || index >= ItemCounters::kCount) return 0;
    return item_counter_add(&block->entries[index], amount);
}

bool item_counter_is_empty(const ItemCounterEntry* entry) { return entry->current() == 0; }

void item_counters_clear(ItemCounters* block) { std::memset(block->entries, 0, sizeof(block->entries)); }

// Unlike item_counters_clear(), this also zeroes the generation.
void item_counters_reset(ItemCounters* block) { std::memset(block, 0, sizeof(*block)); }

bool item_counter_promote(ItemCounterEntry* entry)
{
    if (entry->current() != 0 || entry->pending() == 0) return false;
    entry->set_current(entry->pending());
    entry->set_pending(0);
    return true;
}

void item_counters_promote(ItemCounters* block)
{
    for (const ItemCounterEntry& entry : block->entries)
        if (!item_counter_is_empty(&entry)) return;
    bool moved = false;
    // The call stands before || so that the remaining entries are still promoted after one has
    // moved.
    for (ItemCounterEntry& entry : block->entries) moved = item_counter_promote(&entry) || moved;
    if (moved) block->generation = static_cast<uint8_t>((block->generation + 1) % ItemCounters::kGenerations);
}
