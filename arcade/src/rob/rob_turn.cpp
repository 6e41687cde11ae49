// The facing turn of a fighter: whether it turns this frame, towards what, and by how much at
// most (the turn kind).
#include "arcade/src/rob/rob_bits.h"

namespace {

// Angles are 16-bit values with 65536 to the full turn, so a limit of 3640 allows about 20 degrees
// per call and 364 about 2. A turn kind is simply the row index in the table below.
struct TurnKind {
    const char* name;
    int32_t limit;
};
constexpr TurnKind kTurnKinds[13] = {
    {"NORMAL", 3640}, {"FAST", 3640},   {"SLOW", 1456},  {"GUARD", 1456},          {"RISE", 4368},
    {"YARARE", 1456}, {"STRISE", 1820}, {"SLOW2", 728},  {"ATTACK_FOLLOW", 364},   {"SLOW_GUARD", 1092},
    {"GUARD2", 1456}, {"RISE_SLOW", 2184}, {"TYPE_MAX", 0},
};
// The last row, with limit 0. turn_by_kind refuses it, so it stands for a frame without a turn.
constexpr int32_t kNoTurn = 12;

bool any_turn_bit(uint32_t bits, std::initializer_list<int32_t> ns)
{
    for (int32_t n : ns)
        if (bit_of(bits, n)) return true;
    return false;
}

}  // namespace

// The check lets 12 through, so the no-turn kind has a name too; an index outside the table gives
// null.
const char* name_of_turn_kind(int32_t kind) { return kind >= 0 && kind <= 12 ? kTurnKinds[kind].name : nullptr; }

void RobImpl::turn_by_kind(int16_t target, int32_t kind)
{
    RobPlacement& p = state.place;
    // The cast picks the shorter way round: from 30000 to -30000 the difference is -60000, which
    // wraps to 5536.
    int32_t delta = int16_t(target - p.effective_facing);
    // Stored before the range check, so a refused kind is still recorded.
    p.turn_kind = kind;
    if (kind < 0 || kind >= kNoTurn) return;
    auto outside = [&](int32_t range) { return delta < -range || delta > range; };
    // Beyond the range, half a turn is taken off and the fighter turns its back to the target
    // instead of its front. Kind 0 with a delta of 30000 gives -2768, which is inside the limit of
    // 3640 and is taken in one step. Kinds 4 and 11 skip this and turn the front round.
    if (kind == 5) {
        if (outside(23551)) delta -= 0x8000;
    } else if (kind == 6) {
        if (outside(18431)) delta -= 0x8000;
    } else if (kind != 4 && kind != 11) {
        if (outside(23551) || (p.turn_back && mflag(state, 106))) delta -= 0x8000;
    }
    // The subtraction can leave the 16-bit range: -30000 becomes -62768, which wraps to 2768.
    // Without this the clamp would turn the wrong way.
    delta = int16_t(delta);
    const int32_t limit = kTurnKinds[kind].limit;
    const int32_t step = delta < -limit ? -limit : delta > limit ? limit : delta;
    // The origin takes the same step as the facing, except when an airborne fighter has bit 0 of
    // b57_byte set; then the facing alone changes.
    if (!((state.flags0 & kRobAirborne) && (state.mhd.b57_byte & 1))) rotate_origin(int16_t(step));
    p.facing = int16_t(p.facing + step);
}

void RobImpl::turn_to_target()
{
    RobState& s = state;
    RobPlacement& p = s.place;
    // Set first, so that each early return below leaves the frame marked as having no turn.
    p.turn_kind = kNoTurn;
    const uint32_t tb = s.head.turn_bits;
    if (mflag(s, 9) || mflag(s, 10) || !opponent || (s.flags0 & kRobDown) || mflag(s, 11) || bit_of(tb, 0)) return;
    const RobState& o = opponent->state;
    const uint32_t otb = o.head.turn_bits;
    // These four bits override the opponent's bit 5. Bits 2, 3 and 13 also choose a kind further
    // down, but do not override it.
    const bool own_turn = any_turn_bit(tb, {1, 16, 11, 12});
    if (bit_of(otb, 5) && !own_turn) return;
    const int32_t action_state = s.action.slots[0].kind;
    if (s.action.recover_timers[0] > 0.0f &&
        (action_state == 14 || action_state == 16 || action_state == 17 || action_state == 18))
        return;
    if (action_state == 11) {
        p.turn_target = p.effective_facing;
        return;
    }
    const float frame = s.mot.motion_frame;
    const int16_t to_opponent = s.results.opponent_angle;
    // Decides whether the target follows the opponent. If no branch applies, turn_target keeps its
    // earlier value and the fighter goes on turning towards that old direction.
    if ((s.head.attack_state & 8u) || own_turn || o.frame.timer_a > 0.0f) {
        p.turn_target = to_opponent;
    } else if (!(s.flags1 & 0x02)) {
        if (!aflag(s, 14)) {
            p.turn_target = to_opponent;
        } else if (mflag(s, 25) || (s.mot.motion_state_bits & 0x10) || bit_of(otb, 10) || frame >= s.mhd.attack_end ||
                   (mflag(s, 1) && frame < s.mhd.attack_start * 0.5f) || mflag(o, 9) || mflag(o, 10) ||
                   (mflag(o, 0) && mflag(o, 15)) || (mflag(s, 1) && (!(s.flags3 & 0x02) || (s.flags2 & 0x40)))) {
            p.turn_target = to_opponent;
        }
    }
    const int16_t t = p.turn_target;
    // Pairs of turn bit and turn kind, tried in order, so the first set bit wins: with bits 1 and
    // 16 both set the kind is 4, not 11. A match also skips the action rules below.
    static const int32_t kBitKinds[7][2] = {{1, 4}, {16, 11}, {11, 2}, {12, 1}, {2, 6}, {3, 7}, {13, 9}};
    for (const auto& row : kBitKinds) {
        if (bit_of(tb, row[0])) {
            turn_by_kind(t, row[1]);
            return;
        }
    }
    // The action rules.
    if (bit_of(tb, 15) && aflag(o, 17)) return;
    if (mflag(s, 19) || mflag(s, 20)) return;
    if (mflag(s, 7) && mflag(s, 6)) return;
    if (mflag(s, 23) && s.mhd.attack_end > frame) return;
    if (mflag(o, 25) && !(s.head.attack_state & 8u) && !mflag(s, 81) && !aflag(s, 17)) return;
    // The check two lines up has already returned for frames before attack_end, so this applies
    // from attack_end on.
    if (mflag(s, 23)) return turn_by_kind(t, 5);
    if (aflag(s, 16)) return turn_by_kind(t, 11);
    if (aflag(s, 17) && (!aflag(s, 14) || frame < s.mhd.attack_end)) return turn_by_kind(t, 4);
    // This block ends in a return, so the guard turn at the bottom is reached only with a nonzero
    // guard_level and without action flag 14 and motion flag 1 together.
    if (s.action.guard_level == 0 || (aflag(s, 14) && mflag(s, 1))) {
        // From attack_end on only the smallest nonzero limit, 364, is used, and the opponent's bit
        // 7 stops even that.
        if (aflag(s, 14) && frame >= s.mhd.attack_end) {
            if (!bit_of(otb, 7)) turn_by_kind(t, 8);
        } else if (!mflag(s, 0)) {
            if (mflag(s, 12)) return;
            if (action_state == 14) {
                if (!bit_of(otb, 9)) turn_by_kind(t, 0);
            } else if (action_state == 16) {
                turn_by_kind(t, 0);
            } else if (!bit_of(otb, 8) && !aflag(s, 0)) {
                turn_by_kind(t, 0);
            }
        } else if (mflag(s, 1)) {
            if (!aflag(s, 14) && !aflag(s, 81))
                turn_by_kind(t, 2);
            else if (mflag(o, 117) || mflag(o, 118) || (o.action.slots[0].kind == 18 && !mflag(o, 25)))
                turn_by_kind(t, 1);
            else
                turn_by_kind(t, 0);
        } else if (mflag(s, 25)) {
            turn_by_kind(t, 0);
        } else if (mflag(s, 2)) {
            turn_by_kind(t, 7);
        }
        return;
    }
    if (!bit_of(otb, 6) && o.frame.reaction_value == 0) turn_by_kind(t, 3);
}
