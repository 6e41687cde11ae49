// Throws: the contest of the throw attempts of a frame, the victim's being-thrown action, and the
// next stage of a multi-stage throw at the end of a stage.
#include <cstring>

#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/random_stream.h"

namespace {

constexpr uint32_t kThrowSkipsContest = 0x30042;  // request bits 1, 6, 16, 17
// Both draws of resolve_throw take their numbers from this one stream.
constexpr int32_t kThrowStream = 1;

// The throw entry (type 45) of a throw motion's header.
struct ThrowEntry {
    int32_t victim_motion;
    uint32_t victim_flags;
    int32_t reserved;
    int32_t side_motion;
    // Sits 16 bytes into the entry, the offset resolve_throw passes to read_u32, so the layout and
    // that offset must change together.
    uint32_t side_flags;
};

// Copies the bytes instead of casting the pointer, so the address needs no 4-byte alignment.
uint32_t read_u32(const void* p, size_t at)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}

// Turns the attempt into a kind 2 request with value -1 instead of emptying the slot, so a lost
// contest still leaves an action pending.
void fail_attempt(RobActionSlot& slot)
{
    slot.kind = 2;
    RobRequest::init(&slot.request, 2);
    slot.value = -1;
    slot.flag = 0;
}

}  // namespace

// Handles a kind 5 request in slot 2: checks its condition, runs the contest, then puts a kind 6
// request in the opponent's slot 2 and links the two as partners.
void RobImpl::resolve_throw()
{
    RobActionSlot& slot = state.action.slots[2];
    if (slot.kind != 5) return;
    RobRequest& request = slot.request;
    RobImpl* opp = opponent;

    // The condition mask is used once and cleared, and a zero mask means no condition. With no
    // matching situation bit the slot is emptied rather than failed, and the attempt is taken off
    // the opponent's aim count.
    if (request.flags & 0x800u) {
        const uint64_t mask = state.head.attack.throw_condition;
        state.head.attack.throw_condition = 0;
        if (mask != 0 && (mask & state.results.situation_bits_work) == 0) {
            slot = RobActionSlot{};
            if (opp) opp->state.frame.throw_aim_count--;
            return;
        }
    }
    if (!opp) {
        fail_attempt(slot);
        return;
    }
    int8_t& own_aims = state.frame.throw_aim_count;
    int8_t& opp_aims = opp->state.frame.throw_aim_count;
    bool situational = false;
    if (!(request.flags & kThrowSkipsContest)) {
        if (opp_aims <= 0) {
            fail_attempt(slot);
            return;
        }
        const RobActionSlot& opp_slot = opp->state.action.slots[2];
        // An opponent whose own attempt skips the contest beats this one without a draw.
        if (opp_slot.kind == 5 && own_aims > 0 && (opp_slot.request.flags & kThrowSkipsContest)) {
            opp_aims--;
            fail_attempt(slot);
            return;
        }
        // With one attempt aimed at this fighter the draw is one in 2. Losing lowers the
        // opponent's count to 0, so the opponent's own call then makes no second draw.
        const int32_t n = own_aims;
        if (n > 0 && !random_one_in(uint64_t(n) + 1, kThrowStream)) {
            opp_aims--;
            fail_attempt(slot);
            return;
        }
        // Splits the chance among several attempts on one opponent: with 3, the first draws one in
        // 3, the next one in 2, and the last has no draw.
        const int32_t m = opp_aims;
        if (m > 1 && !random_one_in(uint64_t(m), kThrowStream)) {
            opp_aims--;
            fail_attempt(slot);
            return;
        }
        const uint64_t sit = state.results.situation_bits_work;
        situational = (sit & 0x28aull) || (sit >> 11 & 1u) || (sit >> 38 & 1u);
    }
    // Clearing both counts makes any later contested attempt on either fighter fail at the count
    // check above.
    own_aims = 0;
    opp_aims = 0;

    const void* p = find_mot_head_entry(uint32_t(slot.value), 0, 45);
    if (!p) return;
    ThrowEntry entry;
    std::memcpy(&entry, p, sizeof entry);
    int32_t victim = entry.victim_motion;
    uint8_t side = uint8_t(entry.victim_flags & 1u);
    // The side motion applies when the two fighters differ in motion state bit 0x04; -1 means the
    // throw has none.
    if (entry.side_motion != -1 &&
        ((state.mot.motion_state_bits ^ opp->state.mot.motion_state_bits) & 0x04)) {
        request.flags |= 0x200u;
        victim = entry.side_motion;
        side = uint8_t(read_u32(p, 16) & 1u);
    }
    // Flag 88 rules this out. Otherwise flag 87 is enough alone; without it both bracketed
    // conditions must hold.
    const RobState& o = opp->state;
    const bool recovering = !mflag(o, 88) &&
                            ((aflag(o, 14) && (mflag(o, 0) || (o.flags2 & 0x20))) || mflag(o, 87)) &&
                            ((!mflag(o, 14) && mflag(o, 2)) || mflag(o, 87));
    if (recovering) request.flags |= 0x400000u;
    if (situational) request.flags |= 0x200000u;

    // Overwrites whatever the opponent had pending, its own throw attempt included. The flags are
    // copied after the bits above are set, so both sides carry the same set.
    RobActionSlot& victim_slot = opp->state.action.slots[2];
    victim_slot.kind = 6;
    RobRequest::init(&victim_slot.request, 6);
    victim_slot.request.flags = request.flags;
    victim_slot.value = victim;
    victim_slot.flag = uint8_t(side ^ slot.flag);
    state.action.throw_partner = opp;
    opp->state.action.throw_partner = this;
}

void RobImpl::request_next_throw_stage()
{
    const RobState& s = state;
    if (s.mot.motion_frame < s.mhd.frame_count || s.mhd.next_kind != 4 || s.mhd.next_motion == -1 ||
        s.action.slots[4].kind != 0)
        return;
    // False as well when there is no opponent, so each branch below then drops the hold.
    const bool opp_up = opponent && !(opponent->state.flags0 & kRobDown);
    if (mflag(s, 19)) {
        if (!(is_holding() && partner_held_by_me() && opp_up)) {
            fall_from_hold_holder();
            return;
        }
    } else if (mflag(s, 20)) {
        if (!(is_held() && partner_holds_me() && opp_up)) {
            fall_from_hold_held();
            return;
        }
    } else if (!opp_up) {
        fall_from_hold_held();
        return;
    }
    // The next motion's header picks the side: 0x80000 gives the thrower's kind 5 and wins if both
    // bits are set, 0x100000 gives kind 6. With neither, nothing is posted.
    const uint32_t head_flags = get_mot_head(uint32_t(s.mhd.next_motion))->flags[0];
    int32_t kind = 0;
    if (head_flags & 0x80000u)
        kind = 5;
    else if (head_flags & 0x100000u)
        kind = 6;
    if (kind == 0) return;
    RobRequest request;
    RobRequest::init(&request, kind);
    // Bit 16 is one of the bits that skip the contest, and it also keeps the thrown side's stage
    // from sending the throw damage event.
    request.flags |= 0x10000u;
    post_request(kind, s.mhd.next_motion, &request, uint8_t(s.mhd.next_flags & 1));
}

// ---- the hold predicates ----

bool RobImpl::is_holding() const
{
    // A posted action of another kind already counts as the end of the hold; an empty slot or the
    // next stage does not.
    const int32_t posted = state.action.slots[4].kind;
    return mflag(state, 19) && (posted == 0 || posted == 5) && state.action.throw_partner;
}

bool RobImpl::is_held() const
{
    const int32_t posted = state.action.slots[4].kind;
    return mflag(state, 20) && (posted == 0 || posted == 6) && state.action.throw_partner;
}

bool RobImpl::partner_holds_me() const
{
    const RobImpl* p = state.action.throw_partner;
    // The link must run both ways, so a partner since paired with someone else does not count.
    if (!p || p->state.action.throw_partner != this || !mflag(p->state, 19)) return false;
    const int32_t posted = p->state.action.slots[4].kind;
    return posted == 0 || posted == 5;
}

bool RobImpl::partner_held_by_me() const
{
    const RobImpl* p = state.action.throw_partner;
    if (!p || p->state.action.throw_partner != this || !mflag(p->state, 20)) return false;
    const int32_t posted = p->state.action.slots[4].kind;
    return posted == 0 || posted == 6;
}
