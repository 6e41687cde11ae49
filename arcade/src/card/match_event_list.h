// The event list of the versus game in progress: one entry per decided match, the result kind
// of its final round and that round's length in frames. Match bookkeeping appends to it
// between the start and the end of a versus game; the list holds ten entries and drops the rest.
#pragma once

#include <cstdint>

// One entry of 64 bits: the result kind in the low half, the frames in the high half.
struct MatchEvent {
    int32_t result_kind;
    int32_t frames;
};
static_assert(sizeof(MatchEvent) == 8);

class MatchEventList {
public:
    static constexpr int32_t kCapacity = 10;

    MatchEventList() = default;
    // The list is taken down at unload with its count back at 0.
    ~MatchEventList() { count_ = 0; }
    MatchEventList(const MatchEventList&) = delete;
    MatchEventList& operator=(const MatchEventList&) = delete;

    // Stores an entry while fewer than ten are held; false, and nothing stored, after that.
    bool add(int32_t result_kind, int32_t frames);
    int32_t count() const { return count_; }
    // The entry at index, null outside 0 to count - 1.
    const MatchEvent* entry(int32_t index) const;

private:
    MatchEvent entries_[kCapacity] = {};
    int32_t count_ = 0;
};

// The one list of the module, built at load.
MatchEventList* get_match_event_list();
// Constructs the data bank's objects at load.
void static_objects_databank();
