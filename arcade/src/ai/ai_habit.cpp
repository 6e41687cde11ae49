// The habit memory of a brain.
#include "arcade/src/ai/ai_habit.h"

#include "port/random_stream.h"

// Counts motion ids in four slots and tells whether a given id has become familiar. note() adds 3
// and restarts the slot's 180-tick window for that id, while consume() takes 1 away. test()
// answers yes for the id still in its window, then falls back on the count. tick() supplies the
// mode that test() obeys, and in mode 0 all countdowns stand still.
void AiHabitMemory::clear()
{
    for (AiHabitSlot& s : slots) {
        s.countdown = 0;
        s.last_id = -1;
        s.counts.clear();
    }
    mode = 0;
}

void AiHabitMemory::tick(int32_t mode_value)
{
    mode = mode_value;
    if (mode == 0) return;
    for (AiHabitSlot& s : slots)
        if (s.countdown > 0) --s.countdown;
    if (countdown > 0) --countdown;
}

void AiHabitMemory::add(int32_t slot, int32_t id, int32_t delta)
{
    if (id == -1) return;
    AiHabitSlot& s = slots[slot & 3];
    if (delta > 0) {
        s.last_id = id;
        s.countdown = 180;
    }
    int32_t total = delta;
    auto it = s.counts.find(id);
    if (it != s.counts.end()) {
        total += it->second;
        s.counts.erase(it);
    }
    // Three consumes undo one note: 3, 2, 1, then the erased entry is not put back.
    if (total > 0) s.counts.emplace(id, total);
}

void AiHabitMemory::note(int32_t slot, int32_t id) { add(slot, id, 3); }

void AiHabitMemory::consume(int32_t slot, int32_t id)
{
    add(slot, id, -1);
    countdown = 180;
}

int32_t AiHabitMemory::count(int32_t slot, int32_t id) const
{
    const AiHabitSlot& s = slots[slot & 3];
    auto it = s.counts.find(id);
    return it == s.counts.end() ? 0 : it->second;
}

bool AiHabitMemory::is_recent(int32_t slot, int32_t id) const
{
    const AiHabitSlot& s = slots[slot & 3];
    return id == s.last_id && s.countdown > 0;
}

bool AiHabitMemory::test(int32_t slot, int32_t id) const
{
    if (mode == 0) return false;
    if (mode == 1 && slot == 3) return false;
    if (mode == 2 && (slot == 0 || slot == 3)) return false;
    if (slot < 0 || slot > 3) return false;
    if (is_recent(slot, id)) return true;
    const int32_t c = count(slot, id);
    if (c == 0 || slot > 2) return false;
    // A single note is certain in mode 2, but in mode 1 its count of 3 leaves an even chance.
    if (c >= (mode == 2 ? 3 : 4)) return true;
    return (random_u32(0) & 1) != 0;
}
