// The command judgement and the stall watch.
#include "arcade/src/training/trn_cmd_judge.h"

#include "arcade/src/training/trn_cmd_file.h"

namespace {

// The sequences of a list ended by 0, each ended by -1.
const uint64_t* judge_list(uint64_t relocated) { return relocated ? trncmd_ptr<uint64_t>(relocated) : nullptr; }

// Bits count from the low end of byte 0, so bit 11 is mask 0x08 of byte 1 (11 / 8 = 1, 11 % 8 =
// 3). The index must stay within 0 to 15.
bool hit_bit(const uint8_t info[2], int32_t bit) { return (info[bit / 8] >> (bit % 8)) & 1u; }

// `first` is the newest record and `last` the oldest one the matched sequence reached; for a
// sequence of one motion they are the same record. Negative stance, vm_word and state requirements
// are not tested.
bool conditions_hold(const TrnCmdRecord& c, const TrnHistBuf& first, const TrnHistBuf& last, const TrnJudgeFacts& f)
{
    bool ok = true;
    if (c.judge_flags & 0x40) ok = ok && last.state_word == 19;
    else if (c.judge_flags & 0x80) ok = ok && last.state_word != 19;
    if (c.req_kamae >= 0) ok = ok && c.req_kamae == first.start_stance;
    if (c.req_prev_kamae >= 0) ok = ok && c.req_prev_kamae == last.start_stance;
    if (c.req_vm_word >= 0) ok = ok && c.req_vm_word == first.vm_word;
    // With cond_flags 0x04 the value is a minimum: a required 3 then accepts a ctrl_value of 5,
    // which the exact comparison refuses.
    if (c.req_state_value >= 0)
        ok = ok && ((c.cond_flags & 0x04) ? c.req_state_value <= first.ctrl_value : c.req_state_value == first.ctrl_value);
    if (c.cond_flags & 0x08) ok = ok && !f.player_ctrl_busy;
    if (c.req_origin_motion != -1) ok = ok && c.req_origin_motion == first.origin_motion;
    if (c.cond_flags & 0x01) ok = ok && first.hit_info_bit;
    else if (c.cond_flags & 0x02) ok = ok && !first.hit_info_bit;
    return ok;
}

// The first branch that applies decides alone, so the order matters: a command with judge_flags
// 0x08 is not held back by a motion that is just starting.
bool final_rule(const TrnCmdRecord& c, bool ok, uint8_t accumulator, int32_t last_event, const TrnHistBuf& first,
                const TrnJudgeFacts& f)
{
    if (c.judge_flags & 0x08) return ok && accumulator;
    if (c.judge_flags & 0x10) return ok && (last_event == 9 || last_event == 17);
    if (c.judge_flags & 0x20) return ok && last_event == 11;
    if (f.player_action_state == 5) return ok && !f.player_motion_starting && !f.partner_ctrl_flag_bit0;
    if (f.has_attack_entry && f.has_attack_entry(first.motion)) return ok && f.player_attack_phase >= 1;
    return ok && !f.player_motion_starting;
}

// Walks back from the newest record, expecting a hit_count of req_count first and lowering that by
// the hits of each matched record. With req_count 3 and a newest record of 1 hit, the next older
// hitting record must show hit_count 2.
bool judge_counted(const TrnCmdRecord& c, TrnMotHist* history)
{
    const uint64_t* list = judge_list(c.motion_seqs);
    for (; list && *list; ++list) {
        const int32_t* id = trncmd_ptr<int32_t>(*list);
        if (*id == -1) continue;
        int32_t remaining = c.req_count;
        const TrnHistBuf* rec = history->newest();
        bool failed = false;
        while (!failed) {
            if (!rec) {
                failed = true;
                break;
            }
            // Records without a hit count are stepped over, so they do not break the chain between
            // two listed motions.
            if (rec->hit_count < 1) {
                rec = history->older();
                continue;
            }
            if (rec->motion != *id || rec->hit_count != remaining) {
                failed = true;
                break;
            }
            remaining -= rec->hits;
            ++id;
            if (*id == -1) return true;
            rec = history->older();
        }
    }
    return false;
}

}  // namespace

bool test_state_bit(const uint32_t* words, int32_t n)
{
    return words && n >= 0 && ((words[n / 32] >> (n % 32)) & 1u);
}

bool trncmd_walk_sequence(TrnMotHist* history, const int32_t* sequence, const TrnHistBuf** last, uint8_t* accumulator)
{
    if (!history || !sequence || *sequence == -1) return false;
    const TrnHistBuf* rec = history->newest();
    int32_t limit = -1;
    for (const int32_t* id = sequence;; ) {
        // Going back in time, vm_word must fall strictly: after a record with 30, an older one
        // with 30 or more fails. A limit of 0 or less switches the test off, which also lets the
        // first record through.
        if (!rec || rec->motion != *id || (limit > 0 && rec->vm_word >= limit)) return false;
        if (last) *last = rec;
        if (accumulator) *accumulator |= rec->event_flag;
        limit = rec->vm_word;
        ++id;
        if (*id == -1) return true;
        rec = history->older();
    }
}

bool trncmd_judge(const TrnCmdRecord& c, TrnMotHist* history, int32_t last_event, const TrnJudgeFacts& facts)
{
    if (!history) return false;
    // A counted command is decided here alone; exclusions, conditions and final rules below do not
    // apply to it.
    if (c.req_count > 0) return judge_counted(c, history);
    // Unless seq_flags bit 0 is set, one excluded sequence found at the newest end of the history
    // refuses the command before its own sequences are tried.
    if (!(c.seq_flags & 0x01)) {
        for (const uint64_t* list = judge_list(c.excluded_motion_seqs); list && *list; ++list)
            if (trncmd_walk_sequence(history, trncmd_ptr<int32_t>(*list), nullptr, nullptr)) return false;
    }
    const TrnHistBuf* first = history->newest();
    if (!first) return false;
    uint8_t accumulator = 0;
    for (const uint64_t* list = judge_list(c.motion_seqs); list && *list; ++list) {
        const TrnHistBuf* last = nullptr;
        if (!trncmd_walk_sequence(history, trncmd_ptr<int32_t>(*list), &last, &accumulator)) continue;
        // The first matching sequence decides.
        return final_rule(c, conditions_hold(c, *first, *last, facts), accumulator, last_event, *first, facts);
    }
    return false;
}

// Each situation has its own test, and the stance tests after the switch can only add reasons for
// a loss. Missing motion flags read as clear bits, so the situations that need bit 10 count as
// lost.
bool trncmd_situation_lost(const TrnCmdRecord& c, const TrnStallFacts& f, int32_t chara)
{
    const uint8_t* info = f.player_hit_info;
    bool lost = false;
    const int32_t s = c.situation;
    switch (s) {
    case 2:
    case 3: lost = !hit_bit(info, 8) && !hit_bit(info, 9); break;
    case 4: lost = !hit_bit(info, 7); break;
    case 5: lost = !hit_bit(info, 11); break;
    case 7: lost = f.player_ai_distance < 3.0f; break;
    case 8: lost = hit_bit(info, 10) || f.player_wall_ahead > 3.5f; break;
    // The limits are exclusive: a wall ahead at exactly 3.5 still keeps the situation.
    case 9: lost = f.player_wall_ahead > 3.5f || f.partner_wall_behind > 3.0f; break;
    case 10: lost = f.player_wall_behind > 3.0f || f.partner_wall_ahead > 3.5f; break;
    case 11: lost = f.player_wall_ahead > 4.2f || f.partner_wall_behind > 2.8f; break;
    case 12: lost = f.player_wall_ahead > 4.2f || f.partner_wall_ahead > 2.8f; break;
    default:
        if (s >= 15 && s <= 22) {
            lost = !test_state_bit(f.player_motion_flags, 10);
        } else if ((s >= 23 && s <= 26) || s == 33) {
            lost = !test_state_bit(f.partner_motion_flags, 10) || test_state_bit(f.partner_motion_flags, 22);
        } else if ((s >= 27 && s <= 30) || s == 34) {
            lost = !test_state_bit(f.partner_motion_flags, 10) || !test_state_bit(f.partner_motion_flags, 22);
        } else if (s == 31 || s == 32) {
            lost = !test_state_bit(f.partner_motion_flags, 10);
        }
        break;
    }
    const bool special = chara == 11 && (c.kamae == 3 || c.kamae == 4);
    if (s == 6 || s == 14) {
        if (c.kamae == 0) lost = lost || !hit_bit(info, 11);
        else if (!special) lost = lost || !(f.player_kamae == c.kamae && hit_bit(info, 11));
    } else if (s == 0 && special) {
        lost = lost || !(f.player_kamae == c.kamae && !hit_bit(info, 11));
    }
    if (f.partner_kamae != 0) lost = true;
    return lost;
}

bool trncmd_stall_step(const TrnCmdRecord* command, const TrnStallFacts& facts, int32_t chara, int32_t* stall_count)
{
    // While motion flag 0 is set the frame is left out: the count neither grows nor goes back to
    // 0.
    if (!stall_count || !command || facts.player_motion_flag0) return false;
    if (!trncmd_situation_lost(*command, facts, chara)) {
        *stall_count = 0;
        return false;
    }
    if (++*stall_count < 121) return false;
    *stall_count = 0;
    return true;
}
