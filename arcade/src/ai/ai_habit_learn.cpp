// The habit learners: small watchers that count how the fighter guards, escapes throws, rises,
// leaves action state 9, continues move sequences and uses its special and counter moves.
#include <cstdlib>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_learn.h"
#include "arcade/src/rob/rob_impl.h"

// Watches one brain's fighter frame by frame and turns what it does into learned counts. Apart
// from the guard step, each watcher keeps its own state: it arms when a certain action or motion
// starts, holds what it must remember, and counts or hands on the outcome when that action or
// motion ends. The rising record and special motion steps also open the shared attack sample,
// which accepts a new one only while it is idle.
bool ai_throw_escaped(const AiBrain* b)
{
    const int32_t* action = b->own->get_action_state_ptr();
    return action[0] == 5 && (action[1] & 0x40) != 0;
}

void ai_guard_pair_step(AiBrain* b)
{
    const RobDetail* o = b->op();
    // Bit 0 of the motion flags means the fighter is busy, and a busy fighter is not judged.
    if (!o || (b->own->get_motion_flags()[0] & 1u)) return;
    const uint32_t h = *o->get_hit_attr();
    const uint8_t h0 = uint8_t(h), h1 = uint8_t(h >> 8), h2 = uint8_t(h >> 16);
    const int32_t k = o->get_attack_kind();
    AiGuardPairs& g = b->learn.guards;
    AiYesNo* pair = k == 2 ? &g.stand : (k == 3 || k == 5) ? &g.crouch : nullptr;
    if (!pair) return;
    // Bit 0x20 of h1 satisfies both halves alone; otherwise h0 and h2 must agree. So 0x2000 counts
    // as no, 0x80001 also as no, and 0x400 as yes. There is no watch state here, so every frame
    // that shows these bits is counted.
    if (((h0 & 0x1u) || (h1 & 0x20u)) && ((h2 & 0x8u) || (h1 & 0x20u)))
        ai_count_pair(&pair->no, &pair->yes);
    else if (h1 & 0x4u)
        ai_count_pair(&pair->yes, &pair->no);
}

void ai_throw_escape_step(AiBrain* b)
{
    AiThrowEscapes& t = b->learn.escapes;
    const int32_t* action = b->own->get_action_state_ptr();
    if (!t.watching) {
        if (action[0] != 6) return;
        // The slot is taken while state 6 is running and kept for the count at its end. An
        // unusable slot leaves the watcher unarmed, so the next frame tries again.
        const int32_t slot = ai_throw_escape_slot(b);
        if (slot < 0 || slot >= 7) return;
        t.slot = slot;
        t.watching = 1;
        return;
    }
    if (action[0] == 6) return;
    if (ai_throw_escaped(b))
        ai_count_pair(&t.yes[t.slot], &t.no[t.slot]);
    else
        ai_count_pair(&t.no[t.slot], &t.yes[t.slot]);
    t.watching = 0;
}

void ai_rising_pair_step(AiBrain* b)
{
    AiRisingPair& r = b->learn.rising_pair;
    const int32_t action = b->own->get_action_state();
    if (!r.watching) {
        if (action == 8 && (b->own->get_motion_state_flags()[0] & 1u)) r.watching = 1;
        return;
    }
    // The first state after 8 decides the pair: 10 is a yes, whatever else follows is a no.
    if (action == 8) return;
    if (action == 10)
        ai_count_pair(&r.pair.yes, &r.pair.no);
    else
        ai_count_pair(&r.pair.no, &r.pair.yes);
    r.watching = 0;
}

void ai_three_way_step(AiBrain* b)
{
    AiThreeWay& t = b->learn.three_way;
    const int32_t action = b->own->get_action_state();
    if (!t.watching) {
        if (action == 9) {
            t.watched_class = 0;
            t.watching = 1;
        }
        return;
    }
    if (action == 9) {
        // Class 0 stands unless bit 14 appears during state 9. The first frame with that bit fixes
        // class 1 or 2, and later frames can't change it because the class is no longer 0.
        if (t.watched_class == 0 && (b->own->get_motion_flags()[0] & (1u << 14))) {
            const RobDetail* o = b->op();
            t.watched_class = o && o->get_attack_kind() == 2 ? 1 : 2;
        }
        return;
    }
    if (t.watched_class >= 0 && t.watched_class < 3) ai_count_group(t.counts, 3, t.watched_class);
    t.watching = 0;
}

void ai_move_pair_step(AiBrain* b)
{
    AiMovePairs& mp = b->learn.move_pairs;
    const int32_t motion = b->own->get_motion_id();
    if (!mp.watching) {
        if (!ai_sequence_entry(b, motion)) return;
        int32_t slot = -1;
        // Look for the motion's own slot before taking a free one, or the same motion could fill
        // several slots. Once all 16 are taken, unknown motions are ignored.
        for (int32_t i = 0; i < 16 && slot < 0; ++i)
            if (mp.slots[i].motion == motion) slot = i;
        for (int32_t i = 0; i < 16 && slot < 0; ++i)
            if (mp.slots[i].motion == -1) {
                slot = i;
                mp.slots[i].motion = motion;
            }
        if (slot < 0) return;
        mp.slot = slot;
        mp.watching = 1;
        return;
    }
    AiMovePairSlot& s = mp.slots[mp.slot];
    if (motion == s.motion) return;
    const int32_t r = ai_sequence_test(b, s.motion, motion);
    // A result of -1 decides nothing, so the watch goes on with the next motion.
    if (r == -1) return;
    if (r == 1)
        ai_count_pair(&s.counts[0], &s.counts[1]);
    else
        ai_count_pair(&s.counts[1], &s.counts[0]);
    mp.watching = 0;
}

namespace {

// Counts a member of the side's group; at the ceiling the members decremented take their share
// of the side's distance sum with them.
void count_rising(AiRisingRecord& r, int32_t side, int32_t member)
{
    uint16_t* g = r.counters[side];
    if (g[member] < kAiLearnCeiling) {
        ++g[member];
        return;
    }
    // Take the average before the decrements, since it divides by counters that the loop below
    // lowers.
    const float average = r.average(side);
    int32_t decrements = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (i != member && g[i] != 0) {
            --g[i];
            ++decrements;
        }
    r.distance_sum[side] -= float(decrements) * average;
}

void add_rising_distance(AiRisingRecord& r, float distance)
{
    const int32_t side = r.side;
    // Side 0 adds the frames counted in sub-state 3 when there are any. With frames at -1 or 0 it
    // adds the distance, as side 1 does.
    r.distance_sum[side] += side == 1 ? distance : r.frames > 0.0f ? r.frames : distance;
}

}  // namespace

void ai_rising_record_step(AiBrain* b)
{
    AiRisingRecord& r = b->learn.rising;
    const int32_t* action = b->own->get_action_state_ptr();
    const int32_t sub = b->own->get_state_head()[0];
    const float distance = b->own->get_ai_distance_value();
    switch (r.state) {
    case 0:
        if (action[0] != 19) return;
        r.side = action[2] == 6 ? 0 : 1;
        r.frames = -1.0f;
        r.state = 1;
        return;
    case 1:
        if (action[0] != 19) {
            r.last_action = action[0];
            r.last_sub_state = sub;
            r.state = 0;
            // Leaving state 19 for 1 or 7 counts member 0 and samples the attack that follows. Its
            // advantage of 0 falls in bucket 3, so the returns pair, kept for bucket 0, is not
            // touched.
            if (action[0] == 1 || action[0] == 7) {
                count_rising(r, r.side, 0);
                add_rising_distance(r, distance);
                b->learn.attack.begin(0.0f, 0, 1, r.side == 1 ? kAiListRpFr : kAiListRpBk, 16);
            }
            return;
        }
        switch (sub) {
        case 3:
            count_rising(r, r.side, 1);
            r.side = 0;
            r.frames = 0.0f;
            break;
        case 4:
        case 5:
            count_rising(r, r.side, 1);
            r.side = sub == 4 ? 0 : 1;
            break;
        case 8:
            count_rising(r, r.side, 2);
            add_rising_distance(r, distance);
            break;
        default:
            return;
        }
        r.last_sub_state = sub;
        r.state = 2;
        return;
    default:
        if (sub == 3) r.frames += 1.0f;
        // Each sub-state is counted once, because state 2 waits until it changes. State 1 then
        // takes the next one, except after sub-state 8, which ends the record.
        if (sub != r.last_sub_state && sub != 3) r.state = r.last_sub_state != 8 ? 1 : 0;
        return;
    }
}

void ai_special_motion_step(AiBrain* b)
{
    AiSpecialSlots& s = b->specials;
    const int32_t motion = b->own->get_motion_id();
    switch (s.state) {
    case 0:
        for (const AiSpecialMotion& m : s.slots)
            if (m.motion != -1 && m.motion == motion) {
                s.motion = motion;
                s.value = m.value & 0xFF;
                s.state = 1;
                break;
            }
        return;
    case 1:
        // Motion 1033 does not end the wait; the sample opens one frame after another motion
        // appears.
        if (motion != s.motion && motion != 1033) s.state = 2;
        return;
    default:
        b->learn.attack.begin(0.0f, 0, 1, kAiListEx, s.value);
        s.state = 0;
        return;
    }
}

void ai_counter_move_step(AiBrain* b)
{
    AiCounterMoves& c = b->learn.counter_moves;
    const int32_t motion = b->own->get_motion_id();
    if (!c.watching) {
        const uint16_t slot = ai_counter_slot(b, motion);
        if (slot >= 14) return;
        c.slot = slot;
        c.motion = motion;
        c.watching = 1;
        return;
    }
    if (motion == c.motion) return;
    // Only a change into a busy motion is counted; otherwise the watch ends without a count.
    if (b->own->get_motion_flags()[0] & 1u) {
        const int32_t member = motion == 8604 ? 1 : motion == 8605 ? 2 : 0;
        ai_count_group(c.counts[c.slot], 3, member);
    }
    c.watching = 0;
}
