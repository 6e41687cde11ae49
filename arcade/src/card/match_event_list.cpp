/*
 * Keeps the module's one event list in static storage and appends entries in order until it is
 * full; static_objects_databank has to construct it before get_match_event_list's pointer is used.
 */
#include "arcade/src/card/match_event_list.h"

#include "port/static_objects.h"

namespace {

StaticObject<MatchEventList> g_match_events;

}  // namespace

bool MatchEventList::add(int32_t result_kind, int32_t frames)
{
    if (count_ >= kCapacity) return false;
    entries_[count_++] = MatchEvent{result_kind, frames};
    return true;
}

const MatchEvent* MatchEventList::entry(int32_t index) const
{
    return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

MatchEventList* get_match_event_list() { return g_match_events.ptr(); }

void static_objects_databank() { g_match_events.construct(); }
