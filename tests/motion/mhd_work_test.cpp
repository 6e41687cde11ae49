// The motion-header work record: its initial values, its resets, and copies that own their
// lists.
#include <gtest/gtest.h>

#include "arcade/src/motion/mhd_work.h"

namespace {

TEST(MhdWork, InitialValues)
{
    // Const and untouched, so the checks read what construction alone leaves behind.
    const MhdWork w;
    EXPECT_EQ(w.motion_id, -1);
    EXPECT_EQ(w.file_id, -1);
    EXPECT_EQ(w.next_kind, -1);
    EXPECT_EQ(w.next_motion, -1);
    EXPECT_EQ(w.loop_motion, -1);
    EXPECT_EQ(w.loop_count, -1);
    EXPECT_EQ(w.damage_alt, 0xFFFF);
    EXPECT_EQ(w.speed_a, 1.2f);
    EXPECT_EQ(w.speed_b, 1.0f);
    EXPECT_EQ(w.move_scale, 1.0f);
    EXPECT_EQ(w.b70_kind, 3);
    EXPECT_EQ(w.b74_value, 0.05f);
    EXPECT_EQ(w.b75_value, -1.0f);
    EXPECT_EQ(w.b80_value, -1.0f);
    EXPECT_EQ(w.b80_b, -1.0f);
    EXPECT_EQ(w.b83_motion, -1);
    for (const MhdWindow& win : w.windows) {
        EXPECT_EQ(win.value, 0.0f);
        // Frames count from 0, so -1 keeps an unset window distinct from one that starts on the
        // first frame.
        EXPECT_EQ(win.start, -1.0f);
        EXPECT_EQ(win.end, -1.0f);
    }
    for (const HitStopRequest& request : w.hit_stop) EXPECT_EQ(request.kind, -1);
    for (const auto& group : w.part_windows) {
        for (const MhdPartWindow& pw : group) {
            EXPECT_EQ(pw.value, 1.0f);
            EXPECT_EQ(pw.frames, 0.0f);
        }
    }
    for (const ModifierRow& limb : w.limbs) {
        EXPECT_EQ(limb.mode, -1);
        EXPECT_EQ(limb.start, -1.0f);
        EXPECT_EQ(limb.end, -1.0f);
    }
    EXPECT_EQ(w.req_record.end, -1.0f);
    EXPECT_EQ(w.hit_request.frame, -1.0f);
    EXPECT_EQ(w.hit_request.end, -1.0f);
    EXPECT_EQ(w.reaction[0], 0);  // no reaction table yet: zeros
    EXPECT_EQ(w.cmd_cursor, nullptr);
    EXPECT_EQ(w.commands, nullptr);
}

TEST(MhdWork, RestartClearsTheWorkButKeepsListStorage)
{
    MhdWork w;
    int payload = 0;
    // Only the address matters here. The int is smaller than a real record, so nothing may read
    // through these pointers.
    w.nagenuke.push_back(reinterpret_cast<const MhdNagenuke*>(&payload));
    w.attack_sounds.push_back(reinterpret_cast<const MhdAttackSound*>(&payload));
    w.flags[0] = 0x4000;
    w.head_flags[3] = 1;
    w.windows[4].start = 3.0f;
    w.attack_count = 2;
    w.file_id = 24;
    // Restart goes back to the initial values, which are not all zero: windows[4].start goes from
    // 3 to -1 and file_id from 24 to -1.
    w.restart();
    EXPECT_EQ(w.flags[0], 0u);
    EXPECT_EQ(w.head_flags[3], 0u);
    EXPECT_EQ(w.windows[4].start, -1.0f);
    EXPECT_EQ(w.attack_count, 0);
    EXPECT_EQ(w.file_id, -1);
    EXPECT_TRUE(w.nagenuke.empty());
    // The list is empty but its allocation stays, so the next motion can fill it without going
    // back to the heap.
    EXPECT_GE(w.nagenuke.capacity(), 1u);
    w.clear();
    // A vector's own clear() may keep its capacity, so zero here shows that the work's clear()
    // also gives the storage back.
    EXPECT_EQ(w.nagenuke.capacity(), 0u);
    EXPECT_EQ(w.attack_sounds.capacity(), 0u);
}

TEST(MhdWork, ResetAttackLeavesTheRest)
{
    MhdWork w;
    w.has_attack = 1;
    w.damage = 30;
    w.damage_alt = 5;
    w.speed_a = 2.0f;
    // Only the attack fields return to their initial values. speed_a was set to 2.0, away from its
    // initial 1.2, so a reset that reached too far would show.
    w.reset_attack();
    EXPECT_EQ(w.has_attack, 0);
    EXPECT_EQ(w.damage, 0);
    EXPECT_EQ(w.damage_alt, 0xFFFF);
    EXPECT_EQ(w.speed_a, 2.0f);
}

// The fighter core copies its state every frame: each copy owns its lists.
TEST(MhdWork, CopiesOwnTheirLists)
{
    int a = 0, b = 0;
    auto* work = new MhdWork;
    work->nagenuke.push_back(reinterpret_cast<const MhdNagenuke*>(&a));
    // The copy starts with one entry and grows to two, while the source must stay at one.
    MhdWork copy = *work;
    copy.nagenuke.push_back(reinterpret_cast<const MhdNagenuke*>(&b));
    EXPECT_EQ(work->nagenuke.size(), 1u);
    MhdWork assigned;
    assigned = copy;
    delete work;
    copy.clear();
    // Both earlier owners have let go of their lists by now, the source by deletion and the copy
    // by clear(). Storage shared with either would no longer give two entries.
    EXPECT_EQ(assigned.nagenuke.size(), 2u);
}

}  // namespace
