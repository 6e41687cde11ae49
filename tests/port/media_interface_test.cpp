// The media interface keeps every operation at its fixed place in the table.
#include <gtest/gtest.h>

#include <cstring>

#include "port/media_interface.h"

namespace {

// Place of a virtual operation in the table: a pointer to a virtual member holds
// 1 + the byte offset of its entry.
template <typename F>
int32_t slot_of(F operation)
{
    // In the Itanium C++ ABI a pointer to a member function is two words, the entry and then the
    // adjustment of this. Where the size differs, the build stops here instead of decoding a
    // layout the steps below do not know.
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
    uintptr_t raw = 0;
    std::memcpy(&raw, &operation, sizeof raw);
    // With 8-byte pointers, the entry at slot 2 lies at byte 16 and is held as 17, so (17 - 1) / 8
    // gives 2. This works for virtual members only: for others the first word is the function's
    // address.
    return static_cast<int32_t>((raw - 1) / sizeof(void*));
}

// A virtual member added, removed or moved in the interface shifts the entries after it, so a
// change at an unlisted slot still shows at the later listed ones.
TEST(MediaInterface, OperationsSitAtTheirSlots)
{
    using M = MediaInterface;
    const struct {
        int32_t slot;
        int32_t expected;
    } cases[] = {
        {slot_of(&M::sound_player_create), 0},
        {slot_of(&M::sound_player_get_status), 2},
        {slot_of(&M::sound_cuesheet_register), 3},
        {slot_of(&M::sound_player_set_cue), 8},
        {slot_of(&M::sound_player_work_size), 10},
        {slot_of(&M::sound_player_update), 15},
        {slot_of(&M::sound_player_pause), 18},
        {slot_of(&M::sound_service), 21},
        {slot_of(&M::sound_player_set_file), 26},
        {slot_of(&M::sound_player_set_priority), 28},
        {slot_of(&M::media_work_size), 29},
        {slot_of(&M::movie_create), 30},
        {slot_of(&M::movie_set_file), 32},
        {slot_of(&M::movie_start), 33},
        {slot_of(&M::movie_stop), 35},
        {slot_of(&M::movie_get_status), 39},
        {slot_of(&M::movie_get_frame_info), 40},
        {slot_of(&M::movie_lock_frame), 41},
        {slot_of(&M::movie_unlock_frame), 43},
        {slot_of(&M::movie_get_volume), 44},
        {slot_of(&M::movie_set_volume), 45},
        {slot_of(&M::movie_get_buffer_records), 46},
        {slot_of(&M::movie_frame_buffer_size), 47},
        {slot_of(&M::movie_attach_buffer), 48},
        {slot_of(&M::movie_detach_buffer), 49},
        {slot_of(&M::movie_prepare), 51},
        {slot_of(&M::media_update), 52},
        {slot_of(&M::media_sync), 53},
        {slot_of(&M::media_alloc), 55},
        {slot_of(&M::media_free), 56},
    };
    for (const auto& c : cases) EXPECT_EQ(c.slot, c.expected);
    // Slots count from 0, so media_free at 56 makes a table of 57 entries.
    EXPECT_EQ(slot_of(&M::media_free) + 1, kMediaInterfaceSlots);
}

}  // namespace
