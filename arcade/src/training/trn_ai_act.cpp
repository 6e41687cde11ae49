// The dummy's action layer: the 33 action routines and the routines they share.
#include <cstring>

#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_ai_state.h"
#include "fw/prj/prj_round.h"
#include "port/random_stream.h"

namespace {

// Runs the training dummy's current action: run picks a routine by number, and the routine pushes
// input sequences into the dummy's queue. Whatever must last between updates, such as step,
// frames, the random picks and flag_word, sits in the TrnAIMain behind ai, so a routine advances
// by storing a new step and returning. The helpers before run hold what several actions share,
// such as the countdown, the walk in and the mashing. Because end_action empties the queue, a
// routine that wants a last input pushes it after that call.
bool in(int32_t v, std::initializer_list<int32_t> set)
{
    for (int32_t x : set)
        if (v == x) return true;
    return false;
}

// Drops by one for every 20 frames: 0 to 19 give 3, 45 gives 3 - int(2.25) = 1, and 60 gives 0. It
// would turn negative from 80 on, so callers leave the counting step once frames reaches 60.
int32_t count_of(uint32_t frames) { return 3 - int32_t(float(frames) * 3.0f / 60.0f); }

}  // namespace

// Input still queued goes away with the action. Anything meant to outlive the action has to be
// pushed after this call, as actions 15, 21, 23 and 30 do.
void TrnAIActCtx::end_action()
{
    ai->queue.clear();
    ai->reset_action();
}

// Shared by actions 4, 5 and 6, which test their situation on each update and call this only while
// it holds. Step 1 counts down, step 3 waits for the chosen sequence to finish.
void TrnAIActCtx::perform_after_count()
{
    TrnAIMain& d = *ai;
    switch (d.step) {
    case 0:
        d.step = 1;
        break;
    case 1:
        // Emptied on each counting update so that no input plays before the count is over.
        d.queue.clear();
        d.count_value = count_of(d.frames);
        if (d.frames < 60) break;
        push(d.sequence_index);
        d.step = 3;
        break;
    // Step 2 plays the sequence without a countdown.
    case 2:
        push(d.sequence_index);
        d.step = 3;
        break;
    default:
        // An empty queue alone isn't enough: the motion it set off may still be running, so busy
        // and motion flag 6 must be clear as well.
        if (d.queue.empty() && !d.busy() && !trn_mflag(*own, 6)) end_action();
        break;
    }
}

// Pushes the forward sequence 9 once, then ends at the first update where the distance is within
// limit. The empty-queue test ends the action too if the input runs out before the dummy gets
// there.
void TrnAIActCtx::approach(float limit)
{
    if (ai->step == 0) {
        push(9);
        ai->step = 1;
    } else if (own->get_ai_distance_value() <= limit || ai->queue.empty()) {
        end_action();
    }
}

// Setting 0 gives no input, 1 presses on one update in five, 2 presses on each update, and 3 draws
// one of those three.
void TrnAIActCtx::mash(int32_t setting)
{
    if (setting == 3) {
        // The draw is kept in pick_a, where -1 means not drawn yet; without that the rate would
        // change from update to update.
        if (ai->pick_a == -1) ai->pick_a = int32_t(random_u32(0) % 3);
        setting = ai->pick_a;
    }
    if (setting == 0) return;
    if (setting == 1 && ai->update_count % 5 != 0) return;
    // Odd updates push the back input and even ones the forward input. The slow rate still
    // alternates, because multiples of five change parity: 5 gives 11, 10 gives 12, 15 gives 11.
    push(ai->update_count & 1 ? 11 : 12);
}

// Kinds 2 and 5 give sequence 73, 3 and 6 give 74, and the rest give 72. The queue is cleared
// first so that repeated calls don't pile up presses.
void TrnAIActCtx::press_all(int32_t kind)
{
    ai->queue.clear();
    push(kind == 2 || kind == 5 ? 73 : kind == 3 || kind == 6 ? 74 : 72);
}

// Turns the request flags of the opponent's state head into a lever bit. Bit 13 wins if both are
// set, and 0 comes back when neither is set or there is no opponent.
int32_t TrnAIActCtx::escape_lever() const
{
    const uint32_t flags = opponent ? trn_head_flags(*opponent) : 0;
    if (flags & (1u << 13)) return 0x80;
    if (flags & (1u << 14)) return 0x40;
    return 0;
}

// Draws evenly among the kinds that the character's row offers and the settings enable, then among
// the sequences of that kind. With no row or no usable kind it returns 0, which callers push as
// the neutral sequence 0.
int32_t TrnAIActCtx::pick_counter()
{
    const TrnAICounterRow* row = trn_ai_get_counter_table(chara_id);
    if (!row) return 0;
    int32_t count = 0;
    for (int32_t k = 0; k < 6; ++k)
        if (row->kinds[k].available && ai->counter_kinds[k]) ++count;
    if (count == 0) return 0;
    // nth counts usable kinds from 1. With kinds 0, 4 and 5 usable and a remainder of 1, nth is 2:
    // kind 0 lowers it to 1, kind 4 lowers it to 0 and is taken.
    int32_t nth = int32_t(random_u32(0) % uint32_t(count)) + 1;
    for (int32_t k = 0; k < 6; ++k) {
        const TrnAICounterKind& kind = row->kinds[k];
        // The decrement comes last in the test so that an unavailable or disabled kind doesn't use
        // up a count.
        if (!kind.available || !ai->counter_kinds[k] || --nth > 0) continue;
        return kind.count > 0 ? kind.sequences[random_u32(0) % uint32_t(kind.count)] : 0;
    }
    return 0;
}

// Returns 1 when a routine has handed over to a guard action or has rewound action 25 for another
// round, and 0 otherwise, also for an invalid context or a number outside 0 to 32.
int32_t TrnAIActCtx::run(int32_t n)
{
    if (!valid || n < 0 || n > 32) return 0;
    TrnAIMain& d = *ai;
    TrnAICswQueue& q = d.queue;
    const int32_t state = own->get_action_state();
    const int32_t opp_state = opponent ? opponent->get_action_state() : 0;
    const float distance = own->get_ai_distance_value();
    // The give-up test of actions 22 and 31: ends the action and lets the guard rule choose.
    auto gives_up = [&](int32_t* result) {
        // Stun above 5 gives up at once. Shorter stun matters only against an attack with type bit
        // 0x2, when it outlasts the frames before that attack starts: stun 4, start 12 and motion
        // frame 9 leave 3 frames, and 4 > 3 gives up.
        const float stun = own->get_stun_frames();
        bool give_up = stun > 5.0f;
        if (!give_up && opponent && (trn_attack_type_word(*opponent) & 0x2))
            give_up = trn_mflag(*opponent, 14) ||
                      stun > opponent->get_attack_start_frame() - opponent->get_motion_frame();
        if (!give_up) return false;
        // Must come before react_guard, since the other order would reset the action that
        // react_guard has just chosen.
        end_action();
        *result = d.react_guard() ? 1 : 0;
        return true;
    };
    int32_t result = 0;
    switch (n) {
    case 0:
    case 12:
        q.clear();
        break;
    case 1:
        // Step 0 waits for input to show up or for 40 frames, step 1 waits for it to play out, and
        // step 2 wants more than 40 quiet frames. Getting busy again during step 2 goes back to
        // step 1, which restarts the frame count.
        if (d.step == 0) {
            if (!q.empty() || d.frames >= 40) d.step = 1;
        } else if (d.step == 1) {
            if (!d.busy() && q.empty()) {
                d.frames = 0;
                d.step = 2;
            }
        } else if (d.busy()) {
            d.step = 1;
        } else if (d.frames > 40) {
            end_action();
        }
        break;
    case 2:
        // Clearing and pushing on each update holds the input for as long as the action runs,
        // without the queue growing. Action 3 does the same with sequence 1.
        q.clear();
        push(3);
        break;
    case 3:
        q.clear();
        push(1);
        break;
    case 4:
        // The busy test also ends the action once the dummy's own move has begun. Actions 5 and 6
        // don't have it and rely on perform_after_count to notice the end.
        if (!in(state, {6, 8, 9, 10}) && !in(opp_state, {3, 8, 9, 10}) && !d.busy())
            perform_after_count();
        else
            end_action();
        break;
    case 5:
        if (in(state, {8, 9, 10}))
            end_action();
        else if (opponent && (trn_mflag(*opponent, 10) || trn_mflag(*opponent, 11)))
            perform_after_count();
        else
            end_action();
        break;
    case 6:
        if (state == 9 && !in(opp_state, {8, 9, 10}))
            perform_after_count();
        else
            end_action();
        break;
    case 7:
        q.clear();
        // The queue stays empty except against one motion of character 18, and then only when
        // sequence 86 is the chosen one.
        if (opponent && distance < 1.8f && opponent->get_chara_id() == 18 && d.sequence_index == 86 &&
            opponent->get_motion_id() == 16391)
            push(23);
        break;
    case 8:
        if (!q.empty() || !opponent) break;
        if (find_mot_head_entry(uint32_t(opponent->get_motion_id()), 0, 3) && distance < 1.8f) {
            const float f = opponent->get_motion_frame();
            const float s = opponent->get_attack_start_frame();
            // The opponent's frame must lie within 9 frames before the start and not be past 10. A
            // start of 14 accepts frames 5 to 10, while a start above 19 leaves no frame that
            // fits.
            if (f < s && f >= s - 9.0f && f <= 10.0f && (trn_timing_word(*opponent) & 0x4)) push(50);
        }
        break;
    case 9:
        approach(1.0f);
        break;
    case 10:
        if (d.step == 0) {
            push(1);
            push(0);
            d.step = 1;
        } else if (q.empty()) {
            end_action();
        }
        break;
    case 11:
        if (d.step == 0) {
            push(1);
            push(0);
            push(60);
            d.step = 1;
        } else if (!d.busy() && q.empty()) {
            end_action();
        }
        break;
    case 13:
        approach(2.1f);
        break;
    case 14:
        // Pushes again whenever the queue runs dry, so the input repeats. This routine has no
        // ending of its own.
        if (q.empty() && state != 7 && !trn_mflag(*own, 0)) push(18);
        break;
    case 15:
        if (state != 14 && trn_mflag(*own, 13)) {
            end_action();
            // Pushed after end_action, which would otherwise throw it away.
            push(3);
        } else {
            q.clear();
            push(2);
        }
        break;
    case 16:
        if (d.step == 0) {
            // Waits for leftover input to finish, so the stance input isn't appended to another
            // move.
            if (q.empty()) {
                q.push_sequence(1, 3);
                q.push_sequence(0, 2);
                q.push_entries(trn_ai_get_stance_sequence(d.guard), 1);
                d.step = 1;
            }
        } else if (d.frames > 40 && q.empty()) {
            end_action();
        }
        break;
    case 17:
        // Tested again on each update, so the forward input lasts only from 4 frames before the
        // opponent's attack starts until it ends. Any failed condition ends the action and drops
        // what is queued.
        if (opponent && (own->get_hit_info()[1] & 0x04) && (trn_attack_type_word(*opponent) & 0x2) &&
            (opponent->get_action_flags()[0] & (1u << 14)) &&
            opponent->get_motion_frame() >= opponent->get_attack_start_frame() - 4.0f &&
            opponent->get_motion_frame() <= opponent->get_attack_end_frame()) {
            q.clear();
            if (distance < 1.8f) push(8);
        } else {
            end_action();
        }
        break;
    case 18:
        if (d.step == 0) {
            // The missing opponent is caught here, which is what lets the branches below
            // dereference the pointer.
            if (distance > 1.8f || !opponent) {
                end_action();
            } else if ((trn_attack_type_word(*opponent) & 0x2) && (opponent->get_action_flags()[0] & (1u << 14))) {
                const float t = opponent->get_motion_id() == 6408 ? 56.0f : opponent->get_attack_start_frame();
                const float f = opponent->get_motion_frame();
                if (d.guard == 1 && opponent->get_attack_kind() == 1) {
                    end_action();
                } else if (f < t - 4.0f || f > t) {
                    end_action();
                } else if (!(d.status & 0x8000)) {
                    q.clear();
                    push(d.guard == 1 ? 26 : d.reaction == 3 ? 23 : chara_id == 11 ? 52 : 51);
                    d.step = 1;
                }
            } else {
                end_action();
            }
        } else if (q.empty()) {
            end_action();
        }
        // With guard setting 1 an ended action passes straight on to action 15, and the result of
        // 1 reports the change.
        if (d.guard == 1 && !d.busy() && d.idle()) {
            d.start_action(15);
            result = 1;
        }
        break;
    case 19:
        if (d.step == 0) {
            push(d.reaction == 4 ? 20 : 19);
            d.step = 1;
        } else if (q.empty()) {
            end_action();
        }
        break;
    case 20:
        if (d.step == 0) {
            push(d.reaction == 6 ? 20 : 19);
            push(0);
            push(72);
            d.step = 1;
        } else if (q.empty()) {
            end_action();
        }
        break;
    case 21:
        // A one-shot action: it closes itself first and leaves a single guard input in the queue.
        end_action();
        push(d.guard == 1 ? 2 : 1);
        break;
    case 22:
        if (d.step == 0) {
            if (gives_up(&result)) break;
            d.step = 1;
        }
        if (d.step == 1) {
            // Old input is dropped and the step kept, so the action goes on with an empty queue on
            // the next update.
            if (!q.empty()) {
                q.clear();
                break;
            }
            d.flag_word = 0;
            if ((own->get_state()->flags0 & 0x20) && d.reaction == 13 && chara_id == 12) {
                push(6);
                // flag_word records that the forward taps were pushed. Step 2 then waits until
                // state flag 0x20 has dropped before it pushes sequence 75; without the record it
                // moves on at once.
                d.flag_word = 1;
            }
            d.step = 2;
        } else if (d.step == 2) {
            if (d.flag_word) {
                if (own->get_state()->flags0 & 0x20) break;
                push(75);
            }
            d.step = 3;
        } else if (d.step == 3) {
            if (!q.empty()) break;
            int32_t r = d.reaction;
            // Setting 17 is settled here by a random choice between 15 and 16. Step 3 runs its
            // pushes once, so the choice needs no stored pick.
            if (r == 17) r = random_one_in(2, 0) ? 15 : 16;
            switch (r) {
            case 14:
                push(26);
                break;
            case 15:
                push(chara_id == 0 || chara_id == 11 ? 77 : chara_id == 9 ? 76 : chara_id == 12 ? 53 : 25);
                break;
            case 16:
                push(pick_counter());
                break;
            case 18:
            case 19:
            case 20:
            case 21:
                // Settings 18 to 21 combine two halves: 18 and 20 open with 22, 19 and 21 with 21;
                // 18 and 19 finish with 23, 20 and 21 with 51. Setting 20 thus plays 22, neutral,
                // 51.
                push(r == 18 || r == 20 ? 22 : 21);
                q.push_sequence(0, 11);
                push(r <= 19 ? 23 : 51);
                break;
            default:
                push(23);
                break;
            }
            d.step = 4;
        } else if (d.frames > 120 || (!d.busy() && q.empty())) {
            d.reset_action();
        }
        break;
    case 23: {
        end_action();
        const int32_t kind = opponent ? opponent->get_attack_kind() : 0;
        // Kinds 3, 5, 9 and 13 get sequence 2 and other nonzero kinds sequence 1. Kind 0, which
        // also stands in for a missing opponent, gets 1, preceded by 2 if the opponent has the
        // entry.
        if (in(kind, {3, 5, 9, 13})) {
            push(2);
        } else if (kind != 0) {
            push(1);
        } else {
            if (opponent && opponent->has_mhd_entry_18()) push(2);
            push(1);
        }
        break;
    }
    case 24:
        if (d.step == 0) {
            push(10);
            d.step = 1;
        } else if (q.empty()) {
            end_action();
        }
        break;
    case 25:
        if (d.step == 0) {
            int32_t v = d.recovery;
            if (v == 6) {
                // Rewinding to step 0 below leaves pick_a alone here, so a random recovery is not
                // redrawn while pick_a still holds a value.
                if (d.pick_a == -1) d.pick_a = int32_t(random_u32(0) % 6);
                v = d.pick_a;
            }
            q.clear();
            switch (v) {
            case 0:
                push(1);
                break;
            case 1:
                q.push_entries(trn_ai_get_default_attack(), 1);
                push(0);
                break;
            case 2:
                push(6);
                break;
            case 3:
                push(4);
                break;
            case 4:
                push(5);
                push(0);
                break;
            case 5:
                push(3);
                push(0);
                break;
            default:
                break;
            }
            d.step = 1;
            break;
        }
        if (d.step == 1) {
            if (!q.empty()) break;
            d.step = 2;
        }
        // While status bit 0x1000 is set the action rewinds to step 0 and pushes the recovery
        // again; otherwise it ends and marks the status with kTrnRepeat.
        if (d.status & 0x1000) {
            d.step = 0;
            d.frames = 0;
            d.flag_word = 0;
            d.free_count_window();
            result = 1;
        } else {
            end_action();
            d.status |= kTrnRepeat;
        }
        break;
    case 26: {
        if (!(d.status & 0x40)) {
            end_action();
            break;
        }
        int32_t setting = d.throw_escape;
        if (setting == 2) {
            if (d.pick_a == -1) d.pick_a = int32_t(random_u32(0) & 1);
            setting = d.pick_a;
        }
        if (setting == 0) {
            q.clear();
            break;
        }
        // One escape at a time: the next is built only after the queue has drained.
        if (d.step == 1) {
            if (!q.empty()) break;
            d.step = 0;
        }
        const std::vector<const MhdNagenuke*>& list = own->get_mhd_work()->nagenuke;
        if (list.empty() || !list.front()) break;
        const int16_t type = mhd_nagenuke_kind(list.front());
        uint32_t lever = mhd_nagenuke_lever(list.front());
        uint32_t buttons = 0;
        switch (type) {
        case 0:
        case 1:
        case 4:
            buttons = 0x3;
            break;
        case 2:
            // Types 2 and 3 replace the lever from the list entry with the one read from the
            // opponent. For type 3 with request bit 13 set, the word becomes 0x80 + 0x20 + 0x3 =
            // 0xA3.
            lever = uint32_t(escape_lever());
            if (trn_head_number(*own) == 6 && (trn_head_flags(*own) & 0x200000)) lever += 0x20;
            buttons = 0x3;
            break;
        case 3:
            lever = uint32_t(escape_lever()) + 0x20;
            buttons = 0x3;
            break;
        case 6:
            buttons = 0x1;
            break;
        default:
            break;
        }
        q.clear();
        // The neutral entry after the press releases the buttons, so a repeated escape is a new
        // press and not one long hold.
        const TrnAISeq escape[3] = {{uint16_t(lever + buttons), 2}, {0, 1}, {0, -1}};
        q.push_entries(escape, 1);
        d.step = 1;
        break;
    }
    case 27:
        if (state != 9 && !(d.status & 0x01)) {
            end_action();
            break;
        }
        if (!q.empty()) break;
        if (d.step == 0) {
            // Mashing goes on until the stun is gone; only then does the rise get chosen.
            if (own->get_stun_frames() > 0.0f) {
                mash(d.stun_mash);
                break;
            }
            if (state == 8 || state == 10) break;
            // Drawn once and kept in pick_b, because steps 1 and 2 both need it and must agree.
            d.pick_b = d.rise_attack == 3 ? int32_t(random_u32(0) % 3) : -1;
            d.step = 1;
        }
        if (d.step == 1) {
            // The step doesn't advance while either flag is set, so the input is pushed again each
            // time the queue empties. Once both are clear, step 2 takes over.
            if (trn_mflag(*own, 10) || trn_mflag(*own, 11)) {
                int32_t tech = d.tech;
                if (tech == 4) {
                    if (d.pick_a == -1) d.pick_a = int32_t(random_u32(0) & 3);
                    tech = d.pick_a;
                }
                const int32_t rise = d.rise_attack == 3 ? d.pick_b : d.rise_attack;
                if (tech == 1)
                    push(14);
                else if (tech == 2)
                    push(15);
                else if (tech == 3)
                    push((*own->get_side_flags() & 0x10) ? 16 : 17);
                else if (tech == 0)
                    push(rise == 1 ? 51 : rise == 2 ? 57 : 13);
                else
                    push(13);
            } else {
                d.step = 2;
                d.pick_a = -1;
            }
        } else if (d.step == 2) {
            if (trn_head_number(*own) == 9 && trn_head_kind(*own) == 4) {
                const int32_t rise = d.rise_attack == 3 ? d.pick_b : d.rise_attack;
                if (rise == 0) {
                    if (trn_mflag(*own, 17)) end_action();
                } else {
                    push(0);
                    push(rise == 2 ? 57 : 51);
                    // Step 3 has no branch here; the action then closes through the state test at
                    // the top of the case.
                    d.step = 3;
                }
            }
        }
        break;
    case 28: {
        if (!(d.status & 0x30)) {
            end_action();
            break;
        }
        int32_t setting = d.crumple;
        if (setting == 7) {
            if (d.pick_a == -1) d.pick_a = int32_t(random_u32(0) % 7);
            setting = d.pick_a;
        }
        if (setting == 0) {
            q.clear();
            break;
        }
        // Latches the state, 6 or 8, in which the dummy was first seen while the opponent's hit
        // attribute had none of the 0x405 bits. The zero test keeps a later state from replacing
        // it.
        if (d.flag_word == 0 && opponent && !(*opponent->get_hit_attr() & 0x405) && (state == 6 || state == 8))
            d.flag_word = state;
        const bool strong = setting >= 4 && setting <= 6;
        if (d.flag_word == 6 || d.flag_word == 8) {
            if (d.step == 0) {
                if (d.flag_word == 6) {
                    if (strong) {
                        press_all(setting);
                    } else {
                        const void* e = find_mot_head_entry(uint32_t(own->get_motion_id()), 0, 51);
                        // Without an entry the mark stays -1, so the wait below is over at once.
                        // With a mark of 12, frame 11.9 truncates to 11 and still waits.
                        int16_t at = -1;
                        if (e) std::memcpy(&at, reinterpret_cast<const uint8_t*>(e) + 2, sizeof(at));
                        if (prj::truncate_to_int32(own->get_motion_frame()) < int32_t(at)) break;
                    }
                } else if (!strong) {
                    press_all(setting);
                }
                d.step = 1;
            } else if ((d.status & 0x30) == 0x30) {
                press_all(setting);
            }
        }
        break;
    }
    case 29:
        if (d.status & 0x80) {
            mash(d.special_mash);
        } else {
            end_action();
            d.status |= kTrnRepeat;
        }
        break;
    case 30:
        end_action();
        push(1);
        break;
    case 31:
        if (d.step == 0) {
            if (gives_up(&result)) break;
            d.step = 1;
        }
        // Separate tests instead of an else chain let steps 0 to 3 pass in a single update when
        // the queue is already empty.
        if (d.step == 1) d.step = 2;
        if (d.step == 2) {
            if (q.empty()) {
                // pick may return null; the step still moves on, and the branch below ends the
                // action once it is quiet.
                if (const TrnAICsw* list = d.ext.pick()) q.push_list(list);
                d.step = 3;
            }
        } else if (!(d.frames <= 120 && (d.busy() || !q.empty()))) {
            d.reset_action();
        }
        break;
    case 32:
        if (in(state, {3, 6, 8, 9, 10}) || in(opp_state, {6, 8, 9, 10})) {
            end_action();
            break;
        }
        if (d.step == 0) {
            d.step = 1;
        } else if (d.step == 1) {
            q.clear();
            d.count_value = count_of(d.frames);
            if (d.frames < 60) break;
            push(23);
            push(0);
            push(51);
            d.step = 3;
        } else if (d.step == 3) {
            if (q.empty() && !(d.status & 0x8000)) {
                // Bit 0 of the hit record, read after the opening input has played and status bit
                // 0x8000 is clear, decides whether the follow-up list is pushed or the action
                // ends.
                if (*own->get_hit_record() & 1) {
                    if (const TrnAICsw* list = d.ext.pick()) q.push_list(list);
                    d.step = 4;
                } else {
                    end_action();
                }
            }
        } else if (q.empty() && !d.busy()) {
            end_action();
        }
        break;
    default:
        break;
    }
    return result;
}
