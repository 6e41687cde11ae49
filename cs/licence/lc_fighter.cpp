// The challenge's fighter rules: when a step of kind 15 or 16 is being fought, the chain records
// of both sides and the slow scale factors.
#include "cs/licence/lc_fighter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/select/play_mode.h"
#include "cs/licence_challenge.h"

namespace {

// Keeps one chain record per side and decides from it whether a move that has just started may
// recover early. lc_read_chain_header fills the header part of a ChainFighter; lc_special_check
// then passes that fighter to lc_record_move and works out the early frame from the newest entry.
// A record outlives the single move: it grows until a reset or lc_chain_end_check clears it. The
// accessors answer 0 or false for a side other than 0 and 1.
lc::SFighterCheck g_checks[2];

bool valid(int32_t side) { return side == 0 || side == 1; }

// Play mode 2 with a game whose run has not gone past its last step, fighting a step of the kind.
bool fighting_kind(int32_t kind)
{
    if (get_play_mode() != 2) return false;
    GameSequence* game = get_game_sequence();
    if (!game) return false;
    const int32_t step = game->get_game_state()->get_stage_index();
    // A finished run can leave the index equal to the step count, so the bound is tested before
    // the type is looked up.
    return step < lc_step_count() && lc_step_type(step) == kind;
}

// The signed 16-bit field `index` of an entry's data, or -1 when the data do not hold it.
int32_t data_field16(const void* data, uint64_t index)
{
    // The whole field must fit: index 4 needs a payload of at least 10 bytes.
    if (!data || mhd_payload_bytes(data) < (index + 1) * 2) return -1;
    int16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + index * 2, sizeof(v));
    return v;
}

}  // namespace

namespace lc {

void lc_read_chain_header(int32_t motion, ChainFighter* f)
{
    f->has_type6 = false;
    f->type34_frame = -1;
    f->type2_frame = -1;
    const MhdHeader* header = get_mot_head(uint32_t(motion));
    for (const MhdFrameItem* item = mhd_header_frames(header); item && item->type >= 0; ++item) {
        if (item->type == 6) f->has_type6 = true;
        if (item->type == 34) f->type34_frame = std::max(f->type34_frame, data_field16(mhd_frame_item_payload(item), 1));
    }
    f->type2_frame = data_field16(find_mot_head_entry(uint32_t(motion), 0, 2), 4);
}

SFighterCheck* fighter_check(int32_t side) { return valid(side) ? &g_checks[side] : nullptr; }

void lc_record_move(const ChainFighter& f)
{
    SFighterCheck* r = fighter_check(f.side);
    if (!r) return;
    // A failed chain takes no more moves until it is reset. Another action kind only skips this
    // move and keeps the entries so far.
    if (r->failed || (f.action_kind != 1 && f.action_kind != 7)) {
        r->recorded = 0;
        return;
    }
    // A move with a type-6 entry neither joins the chain nor breaks it.
    if (f.has_type6) return;
    const float x = float(std::max({-1, f.type34_frame, f.type2_frame}));
    r->entries[r->move_count] = {f.motion, x};
    ++r->move_count;
    // Failing on the 100th entry keeps the write index above within 0 to 99.
    if (r->move_count >= kChainMoves) {
        r->failed = 1;
        r->recorded = 0;
        r->move_count = 0;
        return;
    }
    // Any motion seen twice fails the chain, not just two in a row: A, B, A fails on the third
    // move.
    for (int32_t i = 0; i < r->move_count; ++i)
        for (int32_t j = i + 1; j < r->move_count; ++j)
            if (r->entries[i].motion == r->entries[j].motion) {
                r->failed = 1;
                r->recorded = 0;
                return;
            }
    r->recorded = 1;
}

bool lc_special_check(const ChainFighter& f, float* recover_frame)
{
    SFighterCheck* r = fighter_check(f.side);
    if (!r) return false;
    lc_record_move(f);
    // The normal recovery is stored, not the early one, because lc_chain_end_check measures the
    // end of the chain against it.
    r->recover_frame = f.recover_frame;
    bool set = false;
    if (r->recorded && f.attack_phase != 0 && f.state_bit14 && f.move_class != 12 && f.move_class != 14) {
        float d;
        const float chain = r->move_count > 0 ? r->entries[r->move_count - 1].chain_frame : -1.0f;
        // A chain frame before the early recovery is not used as it stands: 15 against 20 gives
        // 21, while 25 gives 25.
        if (r->move_count > 0 && chain > 0.0f) {
            d = chain < f.early_recovery ? f.early_recovery + 1.0f : chain;
        } else if (f.state_bit6) {
            // The span rounded half up.
            d = f.early_recovery + std::floor(std::max(1.0f, 0.4f * (f.recover_frame - f.early_recovery)) + 0.5f);
        } else {
            d = f.early_recovery + 1.0f;
        }
        // The fighter keeps it at least one frame after the current frame.
        if (recover_frame) *recover_frame = d > f.motion_frame ? d : f.motion_frame + 1.0f;
        set = true;
    }
    r->recover_set = set ? 1 : 0;
    // The mark serves one check only, so a later move that is not recorded cannot reuse it.
    r->recorded = 0;
    return set;
}

}  // namespace lc

void lc_reset_fighter_check(int32_t side)
{
    if (valid(side)) g_checks[side] = lc::SFighterCheck{};
}

void lc_reset_fighter_checks()
{
    lc_reset_fighter_check(0);
    lc_reset_fighter_check(1);
}

bool lc_fighter_flag(int32_t side) { return valid(side) && g_checks[side].recover_set != 0; }
float lc_fighter_value(int32_t side) { return valid(side) ? g_checks[side].recover_frame : 0.0f; }
void lc_set_fighter_value(int32_t side, float value)
{
    if (valid(side)) g_checks[side].recover_frame = value;
}
bool lc_fighter_recorded(int32_t side) { return valid(side) && g_checks[side].recorded != 0; }
bool lc_fighter_failed(int32_t side) { return valid(side) && g_checks[side].failed != 0; }
int32_t lc_fighter_move_count(int32_t side) { return valid(side) ? g_checks[side].move_count : 0; }

bool lc_motion_scaled(const uint32_t* flags) { return flags && (flags[0] & 0x400u) != 0; }

void lc_chain_end_check(int32_t side, float motion_frame)
{
    // Clearing also drops the failed mark, so a new chain can start afterwards.
    if (valid(side) && g_checks[side].recover_frame <= motion_frame) lc_reset_fighter_check(side);
}

bool lc_step_is_type15() { return fighting_kind(15); }
bool lc_step_is_type16() { return fighting_kind(16); }

float lc_scale_factor(int32_t kind) { return kind == 1 ? 0.6f : kind == 2 ? 0.7f : 0.5f; }
