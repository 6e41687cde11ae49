// The free-training manager.
#include "arcade/src/training/trn_free_mng.h"

#include <cmath>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_free_pause.h"
#include "arcade/src/training/trn_vs.h"
#include "port/cs_pad.h"
#include "port/random_stream.h"

namespace {

// Used to turn 16-bit angles into radians, where 0x8000 is half a turn.
constexpr float kFreeMngPi = 3.14159265358979323846f;

}  // namespace

// Gives how far set_free_positions moves the start points on a ring of this kind. Kinds not
// listed, such as 3 and 7, fall to the default of 3.4.
float trn_free_ring_distance(int32_t ring_kind)
{
    switch (ring_kind) {
    case 0:
    case 1:
    case 6: return 6.2f;
    case 2:
    case 8:
    case 9: return 4.4f;
    case 4: return 3.0f;
    case 5: return 1.4f;
    default: return 3.4f;
    }
}

void TrnFreeMng::reset_fields()
{
    // Neither side is 2 (the sides are 0 and 1), so this marks both as unset.
    player_side = partner_side = 2;
    chara = 21;
    rob_management = nullptr;
    player_detail = partner_detail = nullptr;
    state = 0;
    record_mode = 0;
    for (TrnFreeRecWork& take : takes) take.reset();
    current_take = nullptr;
    random_play = 0;
}

void TrnFreeMng::init()
{
    reset_fields();
    player_side = get_training_player_side();
    partner_side = player_side == 0 ? 1 : 0;
    // Without a management object both details stay null. fighters_ready then reports false and a
    // requested recording keeps waiting in state 2.
    rob_management = get_rob_management();
    if (rob_management) {
        player_detail = rob_management->get_rob_detail(player_side);
        partner_detail = rob_management->get_rob_detail(partner_side);
        chara = rob_management->get_chara_id(player_side);
    }
    if (!layer) layer = std::make_unique<TrnAet>(678);
}

void TrnFreeMng::dest()
{
    keep_primary_pads();
    // Has to run before reset_fields, which overwrites partner_side with 2.
    set_player_pad_row(partner_side, partner_side);
    layer.reset();
    reset_fields();
}

void TrnFreeMng::reset_position() { trn_free_pause_apply_positions(); }

void TrnFreeMng::suspend()
{
    suspended = 1;
    trn_ai_set_mode(0, 17, 0, 0, 0, 0);
    trn_ai_set_mode(1, 17, 0, 0, 0, 0);
}

int32_t TrnFreeMng::resume()
{
    suspended = 0;
    trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
    return trn_free_pause_apply_dummy_settings() ? 1 : 0;
}

bool TrnFreeMng::start_record(int32_t slot)
{
    // A negative slot is refused as a high one.
    if (slot < 0 || slot > 2) return false;
    current_take = &takes[slot];
    // The slot's old take is lost here, before the first new input is recorded.
    current_take->reset();
    state = 2;
    trn_ai_set_mode(0, 17, 0, 0, 0, 0);
    trn_ai_set_mode(1, 17, 0, 0, 0, 0);
    return true;
}

bool TrnFreeMng::start_play(int32_t slot, bool random)
{
    // A refused slot leaves the state and the current take as they were.
    if (!has_take(slot)) return false;
    current_take = &takes[slot];
    random_play = random ? 1 : 0;
    state = 4;
    trn_ai_set_mode(0, 17, 0, 0, 0, 0);
    trn_ai_set_mode(1, 17, 0, 0, 0, 0);
    return true;
}

void TrnFreeMng::stop_record()
{
    if (layer) layer->stop_key(0);
    // Gives the partner side its own pad row back, undoing the switch made when recording began.
    set_player_pad_row(partner_side, partner_side);
    // Has to come before record_mode is cleared, because record_frame returns at once unless the
    // mode is 1.
    record_frame();
    record_mode = 0;
    state = 1;
}

void TrnFreeMng::stop_play()
{
    if (layer) layer->stop_key(0);
    state = 1;
    record_mode = 0;
}

// The range test comes first, so a bad slot never indexes takes.
bool TrnFreeMng::has_take(int32_t slot) const { return slot >= 0 && slot <= 2 && takes[slot].holds_take(); }

bool TrnFreeMng::has_several_takes() const
{
    int32_t n = 0;
    for (int32_t slot = 0; slot < 3; ++slot) n += has_take(slot) ? 1 : 0;
    return n > 1;
}

void TrnFreeMng::record_frame()
{
    if (record_mode != 1 || !current_take) return;
    RobCtrlHandle* handle = get_rob_ctrl_handle(partner_side);
    if (!handle || !partner_detail || partner_detail->get_control_mode() != 4) return;
    // Packs one frame of input: the low 8 bits hold the input, bits 28 and 29 the two flags, and
    // bit 30 is always set, so a frame without input is still nonzero. Input 0x05 with only the
    // first flag gives 0x50000005.
    const uint32_t word = (handle->get_input() & 0xFFu) | (handle->get_input_flag2() ? 1u << 28 : 0u) |
                          (handle->get_input_flag3() ? 1u << 29 : 0u) | (1u << 30);
    current_take->record(int32_t(word));
}

bool TrnFreeMng::fighters_ready() const
{
    if (!player_detail || !partner_detail) return false;
    const int32_t a = player_detail->get_action_state();
    const int32_t b = partner_detail->get_action_state();
    if (a == 8 || a == 9 || a == 10 || b == 8 || b == 9 || b == 10) return false;
    if (a == 6 || b == 3) return false;
    if (player_detail->get_motion_flags()[0] & 1u) return false;
    if (player_detail->get_state_flag_bit4()) return false;
    return player_detail->get_control_mode() == 4;
}

TrnFreeRecWork* TrnFreeMng::pick_take()
{
    // Without random play the take chosen by start_play is repeated.
    if (!random_play) return current_take;
    int32_t filled = 0;
    for (int32_t slot = 0; slot < 3; ++slot) filled += has_take(slot) ? 1 : 0;
    if (filled == 0) return nullptr;
    // k counts filled slots, not slot numbers. With takes in slots 0 and 2 and k = 1, slot 0
    // lowers k to 0, slot 1 is skipped and slot 2 is picked.
    int32_t k = int32_t(random_range(0, uint32_t(filled - 1), 0));
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (!has_take(slot)) continue;
        if (k-- == 0) {
            current_take = &takes[slot];
            return current_take;
        }
    }
    return nullptr;
}

bool TrnFreeMng::ctrl()
{
    // Runs before the state switch, so the tick that enters state 3 records nothing and the first
    // sample comes on the next tick.
    record_frame();
    switch (state) {
    case 0:
        trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
        trn_ai_reset_all();
        state = 1;
        break;
    case 2:
        // This state can last several ticks while the player's control mode is not 4, so the icon
        // is started only if key 0 is not there yet.
        if (layer && layer->by_key.find(0) == layer->by_key.end())
            layer->play_keyed(0, "icon_rec", 7, AET_LOOP, nullptr, nullptr);
        if (!player_detail || player_detail->get_control_mode() != 4) break;
        trn_ai_set_mode(player_side, 17, 0, 0, 0, 0);
        trn_ai_set_mode(partner_side, 11, 0, 0, 0, 0);
        // The player now plays the dummy with the own pad.
        set_player_pad_row(partner_side, get_player_pad_row(player_side));
        record_mode = 1;
        state = 3;
        [[fallthrough]];
    case 3:
        // Ends the take when the run index reaches the last run.
        if (!current_take || current_take->run_index >= TrnRecWork::kRuns - 1) trn_free_pause_end_take();
        break;
    case 4:
        if (layer) layer->play_keyed(0, "icon_play", 7, AET_LOOP, nullptr, nullptr);
        record_mode = 2;
        state = 5;
        [[fallthrough]];
    case 5:
        trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
        trn_ai_set_mode(partner_side, 12, 0, 0, 0, 0);
        // States 5 and 6 form a loop: wait for both fighters, start the list, wait until it has
        // finished, then wait again. With random play each pass picks anew. A missing take or a
        // list that does not start ends playback.
        if (fighters_ready()) {
            TrnFreeRecWork* take = pick_take();
            if (take && trn_ai_play_list(partner_side, take->runs)) state = 6;
            else trn_free_pause_end_take();
        }
        break;
    case 6:
        if (!trn_ai_is_playing_list(partner_side)) state = 5;
        break;
    default:
        break;
    }
    return false;
}

void TrnFreeMng::set_free_positions(int32_t position, bool swap)
{
    float p[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (const float* points = get_stage_start_positions())
        for (int32_t i = 0; i < 6; ++i) p[i / 3][i % 3] = points[i];
    const uint16_t* angles = get_stage_start_angles();
    uint16_t a[2] = {angles ? angles[0] : uint16_t(0), angles ? angles[1] : uint16_t(0)};
    if (position == 1 || position == 2)
        for (auto& point : p)
            for (float& v : point) v *= 0.85f;
    // Position 0 keeps the stage's points unmoved. Positions 1 and 2 shift both points along one
    // fighter's start angle, and other values shift them along +z.
    const float d = position == 0 ? 0.0f : trn_free_ring_distance(stage_table_get_ring_type(get_stage_number()));
    const uint16_t m = position == 1 ? a[1] : position == 2 ? a[0] : 0;
    const float r = float(m) * kFreeMngPi / 32768.0f;
    // Both points get the same shift, so their spacing is kept. With d = 3.0 and m = 0x4000, r is
    // a quarter turn and x grows by 3.0: a point scaled to 0.85 ends at 3.85.
    for (auto& point : p) {
        point[0] += d * std::sin(r);
        point[2] += d * std::cos(r);
    }
    // Mirrors the already shifted points through the origin, so 3.85 becomes -3.85, and turns both
    // angles by half a turn. The cast wraps: 0xC000 becomes 0x4000.
    if (swap) {
        for (uint16_t& angle : a) angle = uint16_t(angle + 0x8000);
        for (auto& point : p)
            for (float& v : point) v = -v;
    }
    set_training_start_point(0, p[0], a[0]);
    set_training_start_point(1, p[1], a[1]);
}
