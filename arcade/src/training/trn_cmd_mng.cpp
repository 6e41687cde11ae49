// The command-training manager.
#include "arcade/src/training/trn_cmd_mng.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_task.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_judge.h"
#include "arcade/src/training/trn_cmd_list.h"
#include "arcade/src/training/trn_cmd_pause.h"
#include "arcade/src/training/trn_cmd_start_pos.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_fighters.h"
#include "arcade/src/training/trn_input_hist.h"
#include "arcade/src/training/trn_state_ctrl.h"
#include "arcade/src/training/trn_vs.h"
#include "cs/menu/cs_menu.h"
#include "fw/prj/prj_utf.h"
#include "port/cs_pad.h"
#include "port/hook.h"
#include "port/input.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kScene = 678;
constexpr int32_t kGymStage = 39;
constexpr int32_t kHookHitReport = 21;
constexpr int32_t kDemoChara = 3;
constexpr uint32_t kResetMask = 0x100;
constexpr int32_t kNotationUnits = 256;
constexpr int32_t kDemoSprite = 54495;
constexpr int32_t kRepeatSprite = 54497;
constexpr uint32_t kIconAttributes = 0x400000;

// The order matters: show_window takes the first window whose boxes hold the texts and falls back
// on the last one.
const char* const kWindowLayers[3] = {"waza_win_s", "waza_win_m", "waza_win_l"};

// The window font: font 1, spacing type 2, glyph size 32, spacing 3 and 4; the two-line form is
// the command list's font (glyph size 24, vertical spacing 2).
void window_font(CsTextPrinter& printer, bool two_lines)
{
    trn_cmd_list_font(printer);
    if (two_lines) return;
    printer.font.setSize(32.0f);
    printer.font.line_spacing = 4.0f;
}

// The decision is made with the larger one-line font. A text that wraps there is then measured and
// drawn with the smaller font in the two-line box.
bool has_two_lines(const char* text)
{
    CsTextPrinter printer(0, 0xFFFFFFFFu);
    window_font(printer, false);
    float w = 0.0f, h = 0.0f;
    printer.gc.measureString(text, -1, 0.0f, &w, &h);
    return h > printer.font.display_height;
}

// The font form must match the rectangle passed in, since the same text measures differently in
// the two sizes. 1 unit of tolerance is allowed in both directions.
bool fits(const char* text, bool two_lines, const TrnCmdRect& rect)
{
    CsTextPrinter printer(0, 0xFFFFFFFFu);
    window_font(printer, two_lines);
    float w = 0.0f, h = 0.0f;
    printer.gc.measureString(text, -1, 0.0f, &w, &h);
    return w < rect.w + 1.0f && h < rect.h + 1.0f;
}

// With right_edge set, x is the right border, as right-aligned printing needs, while the width is
// still measured from the left marker. A missing marker gives an empty rectangle, which
// practically no text fits.
TrnCmdRect rect_of(const AetLayoutMap& layout, const char* lt, const char* rb, bool right_edge)
{
    const LayerStatus* a = aet_layout_find(layout, lt);
    const LayerStatus* b = aet_layout_find(layout, rb);
    if (!a || !b) return {};
    return {right_edge ? b->position[0] : a->position[0], a->position[1], b->position[0] - a->position[0],
            b->position[1] - a->position[1]};
}

bool motion_has_attack_entry(int32_t motion) { return find_mot_head_entry(uint32_t(motion), 0, 3) != nullptr; }

// Indexed by dummy_action; trncmd_dummy_setup reads it for 5 to 32 only, which stays inside the 33
// elements.
constexpr int32_t kDummyIndex[33] = {0,  0,  0,  0,  0,  76, 52, 23, 83, 25, 26, 51, 52, 56, 53, 57, 82,
                                     59, 61, 87, 84, 64, 65, 85, 67, 86, 69, 70, 71, 88, 27, 89, 90};

}  // namespace

// Turns a command's dummy_action into the mode, index and stance that set_up_dummy passes to the
// partner's AI. Action 7, for example, gives mode 4 with index 23. No command and unlisted actions
// give mode 1.
TrnCmdDummySetup trncmd_dummy_setup(const TrnCmdRecord* c)
{
    if (!c) return {1, 0, -1};
    const int32_t a = c->dummy_action;
    // Bit 0x10 of dummy_flags2 says whether a stance is set at all; -1 stands for no stance.
    const int32_t stance = (c->dummy_flags2 & 0x10) ? (c->dummy_flags & 1) : -1;
    switch (a) {
    case 0: return {c->req_count > 0 ? 15 : 1, 0, -1};
    case 1: return {2, 0, -1};
    case 2: return {3, 0, -1};
    case 3: return {7, c->text_index, -1};
    case 4: return {8, 0, -1};
    case 5:
    case 6: return {5, kDummyIndex[a], stance};
    case 29: return {6, 88, -1};
    default:
        if (a >= 7 && a <= 32) return {4, kDummyIndex[a], stance};
        return {1, 0, -1};
    }
}

// Swaps each listed glyph with its partner in place and leaves other characters as they are, so
// mirroring twice restores the text.
void trncmd_mirror_glyphs(char16_t* text, int32_t length)
{
    static constexpr char16_t kPairs[9][2] = {{0xE01D, 0xE01F}, {0xE020, 0xE021}, {0xE022, 0xE024},
                                              {0xE025, 0xE027}, {0xE028, 0xE029}, {0xE02A, 0xE02C},
                                              {0xE02D, 0xE02E}, {0xE02F, 0xE030}, {0xE031, 0xE032}};
    if (!text) return;
    for (int32_t i = 0; i < length; ++i)
        for (const auto& pair : kPairs) {
            if (text[i] == pair[0]) {
                text[i] = pair[1];
                // Without this break the next test would see the replaced glyph as the pair's
                // second member and swap it straight back.
                break;
            }
            if (text[i] == pair[1]) {
                text[i] = pair[0];
                break;
            }
        }
}

// Converts to UTF-16 so that glyphs can be swapped as single units, then back to UTF-8 one unit at
// a time. The output is emptied first, so a false result leaves it empty.
bool trncmd_notation_text(const char* notation, bool mirror, std::string* out)
{
    if (!out) return false;
    out->clear();
    if (!notation) return false;
    char16_t codes[kNotationUnits + 1] = {};
    const int32_t n = prj::utf8_to_utf16(codes, notation, kNotationUnits, std::strlen(notation));
    // A notation that is not UTF-8 is neither mirrored nor printed.
    if (n < 0) return false;
    if (mirror) trncmd_mirror_glyphs(codes, n);
    for (int32_t i = 0; i < n; ++i) {
        char bytes[4] = {};
        out->append(bytes, size_t(prj::utf16_unit_to_utf8(bytes, codes[i])));
    }
    return true;
}

// The cast gives null when the training manager currently runs a different kind of manager, so
// callers have to test the result.
TrnCmdMng* get_trn_cmd_mng()
{
    TaskTrnMng* mng = get_trn_mng_task();
    if (!mng || !mng->manager) return nullptr;
    return dynamic_cast<TrnCmdMng*>(mng->manager.get());
}

void reset_cmd_training_settings() { trn_cmd_pause_reset_settings(); }

void TrnCmdMng::reset_fields()
{
    player_side = partner_side = 2;
    chara = 21;
    stage_number = kGymStage;
    not_gym = 0;
    rob_management = nullptr;
    player_detail = partner_detail = nullptr;
    step = 0;
    stall_count = 0;
    repeat = 0;
    demo = 0;
    demo_return_index = 0;
    saved_drink = 0;
    history.forget();
    history.clear();
    last_event = 0;
    origin_motion = -1;
    last_hit_count = 0;
    command_count = 0;
    command_index = 0;
    command = previous_command = shown_command = nullptr;
    // window points into windows, so the two are dropped together.
    windows.clear();
    window = nullptr;
    window_step = -1;
    window_count = 0;
}

// The order counts: the fighters give player_side, which the command count needs, and the count
// must be known before a command can be selected. The windows are measured before that too,
// because selecting a command already picks one.
void TrnCmdMng::init()
{
    reset_fields();
    trn_find_fighters(*this, get_training_vs_player_index());
    stage_number = get_stage_number();
    not_gym = stage_number != kGymStage ? 1 : 0;
    if (!layer) layer = std::make_unique<TrnAet>(kScene);
    build_windows();
    command_count = get_trncmd_text_count(player_side);
    command = previous_command = shown_command = nullptr;
    select_command(0);
    restart_command();
    // The hook keeps a pointer to this object, so dest has to remove it with the same arguments
    // before the manager goes away.
    hook_add(kHookHitReport, &TrnCmdMng::on_hit_report, this, 0);
}

void TrnCmdMng::build_windows()
{
    windows.clear();
    if (!layer) return;
    for (const char* name : kWindowLayers) {
        const float frame = aet_get_marker_frame(kScene, name, "neu_s");
        // The layout map is shared by the three measurements, so it is emptied before each one;
        // otherwise markers of the previous window could stand in for missing ones.
        layer->layout.clear();
        layer->eval_layout(name, frame < 0.0f ? 0.0f : frame);
        TrnCmdWazaWinInfo info;
        info.layer_name = name;
        const AetLayoutMap& l = layer->layout;
        info.name_rect = rect_of(l, "p_waza_win_hi_00_lt", "p_waza_win_hi_00_rb", false);
        info.name_rect2 = rect_of(l, "p_waza_win_hi_01_lt", "p_waza_win_hi_01_rb", false);
        info.notation_rect = rect_of(l, "p_waza_win_low_00_lt", "p_waza_win_low_00_rb", true);
        info.notation_rect2 = rect_of(l, "p_waza_win_low_01_lt", "p_waza_win_low_01_rb", true);
        // This uses the same markers as notation_rect2 but keeps the left edge, from which
        // draw_texts offsets the demonstration mark.
        info.icon_rect = rect_of(l, "p_waza_win_low_01_lt", "p_waza_win_low_01_rb", false);
        windows.push_back(info);
        layer->layout.clear();
    }
}

void TrnCmdMng::dest()
{
    hook_remove(kHookHitReport, &TrnCmdMng::on_hit_report, this);
    layer.reset();
    reset_fields();
}

// `keep` changes only how the history is treated; the event, the stall count, the hit count and
// the origin motion start afresh either way.
void TrnCmdMng::reset_attempt(bool keep)
{
    if (keep) history.keep_read();
    else history.forget();
    last_event = 0;
    stall_count = 0;
    last_hit_count = 0;
    origin_motion = -1;
}

// Puts the fighters back without taking the command again, so the partner's AI mode and the shown
// window stay as they are.
void TrnCmdMng::reset_position()
{
    reset_attempt(false);
    set_up_state_ctrl();
    place_fighters();
}

void TrnCmdMng::suspend()
{
    trn_ai_set_mode(0, 17, 0, 0, 0, 0);
    trn_ai_set_mode(1, 17, 0, 0, 0, 0);
    suspended = 1;
}

// suspend changed the AI mode of both sides. The player's is set here, the partner's through
// take_command, which also starts a fresh attempt.
void TrnCmdMng::resume()
{
    suspended = 0;
    trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
    take_command(false);
}

// Returns command_count when nothing from `from` on is usable, and callers test for that value. A
// negative start counts as 0.
int32_t TrnCmdMng::first_usable(int32_t from) const
{
    for (int32_t i = from < 0 ? 0 : from; i < command_count; ++i)
        if (is_trncmd_record_usable(get_trncmd_record(player_side, i), not_gym != 0)) return i;
    return command_count;
}

// An unusable command moves the selection on to the next usable one, going round to the start of
// the list if necessary. An index out of range changes nothing.
void TrnCmdMng::select_command(int32_t index)
{
    if (index < 0 || index >= command_count) return;
    int32_t i = first_usable(index);
    if (i >= command_count) i = first_usable(0);
    command_index = i;
    take_command(false);
}

void TrnCmdMng::restart_command()
{
    // The command is taken first because place_fighters reads its situation, stance and flags.
    take_command(false);
    place_fighters();
}

void TrnCmdMng::next_command(bool clear) { advance(false, clear); }

bool TrnCmdMng::is_demo_available() const { return get_trncmd_demo(player_side, command_index) != nullptr; }

// Fails before changing anything when there is no demonstration. The index is used as given,
// without the search for a usable command, and the old one is kept for end_demo to return to.
bool TrnCmdMng::start_demo(int32_t index)
{
    if (!get_trncmd_demo(player_side, index)) return false;
    const int32_t old = command_index;
    command_index = index;
    take_command(false);
    demo_return_index = old;
    show_trn_drink_counter(player_side, false);
    // The drink points are saved because practice_step sets them to 10 for this character during
    // the demonstration; for other characters 0 is kept.
    saved_drink = chara == kDemoChara && rob_management ? rob_management->get_drank_point(player_side) : 0;
    demo = 1;
    step = 2;
    return true;
}

void TrnCmdMng::end_demo()
{
    show_trn_drink_counter(player_side, true);
    set_player_drink(saved_drink);
    saved_drink = 0;
    select_command(demo_return_index);
    demo_return_index = 0;
    // demo must be cleared before restart_command, since place_fighters passes it on when it looks
    // up the start positions.
    demo = 0;
    trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
    restart_command();
    if (layer) layer->stop("font_demo");
    step = 1;
}

void TrnCmdMng::set_player_drink(int32_t points)
{
    if (RobImpl* rob = rob_management ? rob_management->get_rob(player_side) : nullptr)
        rob->state.action.drank_point = points;
}

// The outgoing command is saved before the new one replaces it, because show_window still shows it
// while the success effect runs. The steps after that read the new command, so it has to be set
// before them.
void TrnCmdMng::take_command(bool keep)
{
    previous_command = command;
    command = get_trncmd_record(player_side, command_index);
    reset_attempt(keep);
    set_up_dummy();
    set_up_state_ctrl();
    show_window();
}

void TrnCmdMng::set_up_dummy()
{
    const TrnCmdDummySetup s = trncmd_dummy_setup(command);
    const uint8_t extra = command ? uint8_t((command->dummy_flags >> 1) & 1) : 0;
    trn_ai_set_mode(partner_side, s.mode, s.index, s.stance_bit, extra, 1);
}

// Modes of the previous command are cleared first, so a situation outside 15 to 34 leaves both
// sides without one.
void TrnCmdMng::set_up_state_ctrl()
{
    trn_state_ctrl_clear_modes();
    const int32_t situation = command ? command->situation : 0;
    if (situation >= 15 && situation <= 22) trn_state_ctrl_set_mode(player_side, 1);
    if (situation >= 23 && situation <= 34) trn_state_ctrl_set_mode(partner_side, 1);
}

void TrnCmdMng::place_fighters()
{
    const int32_t situation = command ? command->situation : 0;
    TrnCmdStartRecord row{};
    // Without a start record for this situation and stage the fighters stay where they are, and
    // stances and actions are not touched either.
    if (!trncmd_start_record(situation, stage_number, trn_cmd_pause_position_choice(), demo != 0, &row)) return;
    // The start points are handed over before the reset, and stances and actions follow after it.
    set_training_start_point(player_side, &row.player.x, uint16_t(row.player.angle));
    set_training_start_point(partner_side, &row.partner.x, uint16_t(row.partner.angle));
    training_vs_reset();
    if (player_detail) player_detail->set_trn_stance(command ? command->kamae : 0, command && (command->judge_flags & 1));
    if (partner_detail) partner_detail->set_trn_stance(0, command && (command->dummy_flags & 1));
    RobDetail* player = player_detail;
    RobDetail* partner = partner_detail;
    // These groups correspond to the motion flags that trncmd_situation_lost watches: 15 to 22 put
    // the player into an action, 23 to 34 the partner.
    if (situation >= 15 && situation <= 18) {
        if (player) player->play_trn_action_72();
    } else if (situation >= 19 && situation <= 22) {
        if (player) player->play_trn_action_73();
    } else if ((situation >= 23 && situation <= 26) || (situation >= 31 && situation <= 33)) {
        if (partner) partner->play_trn_action_72();
    } else if ((situation >= 27 && situation <= 30) || situation == 34) {
        if (partner) partner->play_trn_action_73();
    } else if (situation < 15 && command && command->dummy_action == 1) {
        if (partner) partner->set_trn_stand();
    }
}

void TrnCmdMng::show_window()
{
    // During the success effect (window_step 0) the finished command stays on screen; ctrl calls
    // this again at step 1 to bring up the new one.
    shown_command = window_step != 0 ? command : previous_command;
    if (layer) layer->stop_key(0);
    window = nullptr;
    if (shown_command) {
        const char* name = get_trncmd_name(player_side, shown_command->text_index);
        const char* notation = get_trncmd_notation(player_side, shown_command->text_index);
        if (name && notation) {
            const bool name2 = has_two_lines(name);
            const bool notation2 = has_two_lines(notation);
            // Name and notation must both fit the same window. If no window holds them, or a text
            // is missing, the last one is used.
            for (const TrnCmdWazaWinInfo& w : windows) {
                if (fits(name, name2, name2 ? w.name_rect2 : w.name_rect) &&
                    fits(notation, notation2, notation2 ? w.notation_rect2 : w.notation_rect)) {
                    window = &w;
                    break;
                }
            }
        }
    }
    if (!window && !windows.empty()) window = &windows.back();
    if (layer && window) layer->play_keyed(0, window->layer_name, 7, AET_LOOP, "neu_s", "neu_e");
}

// Moves on to the next command, with the success effect when `effect` is set. `clear` forces the
// history to be forgotten.
void TrnCmdMng::advance(bool effect, bool clear)
{
    if (effect) {
        // This must come before take_command below, because show_window reads window_step to
        // decide which command to show.
        window_step = 0;
        window_count = 0;
        if (!demo) {
            play_sound("xq5r_deshi_charge");
            if (layer) {
                layer->stop_key(1);
                if (const uint32_t id = layer->play("eff_ok", 11, AET_HOLD, -1.0f, 19.0f)) {
                    // The effect is moved from the name table to key 1, so that ctrl and disp can
                    // stop it by that key.
                    layer->by_name.erase("eff_ok");
                    layer->by_key[1] = {id};
                }
            }
        }
    }
    const int32_t old = command_index;
    bool keep = false;
    // A demonstration or repeat stays on the same command and starts with a forgotten history.
    // Otherwise the search starts one further: from 4, with 5 unusable, it lands on 6.
    if (!demo && !repeat) {
        command_index = first_usable(old + 1);
        keep = true;
    }
    // Going round to the start of the list also drops the history, unlike a normal step forward.
    if (command_index >= command_count) {
        command_index = first_usable(0);
        keep = false;
    }
    // `command` is still the finished one here, so its own flag decides whether its motions may
    // count towards the next command.
    if (command && (command->cond_flags & 0x20)) keep = false;
    if (clear) keep = false;
    take_command(keep);
}

void TrnCmdMng::record_history()
{
    if (!player_detail) return;
    TrnHistFrame f;
    f.motion_started = player_detail->get_state_flag_bit4();
    f.record.motion = player_detail->get_motion_id();
    f.record.action_state = player_detail->get_action_state();
    f.record.state_word = player_detail->get_word_44();
    f.record.vm_word = player_detail->get_vm_word_25();
    f.record.ctrl_value = player_detail->get_ctrl_value();
    f.record.start_stance = player_detail->get_prev_stance();
    const uint8_t* info = player_detail->get_hit_info();
    // Mask 0x08 of byte 1 is bit 11 of the hit information, the same bit the stall watch tests.
    f.hit_info_bit11 = info && (info[1] & 0x08);
    f.ctrl_training = player_detail->is_ctrl_training();
    f.motion_id = player_detail->get_motion_id();
    f.partner_hits = rob_management ? uint16_t(rob_management->get_combo_count(partner_side)) : 0;
    // last_event is what the hit hook has left since the previous ctrl, so a report that comes in
    // between two frames is recorded with the next one.
    trn_mot_hist_record(&history, f, last_event, &origin_motion, &last_hit_count);
}

bool TrnCmdMng::judge()
{
    // A command without motion sequences cannot be performed, so it stays current until it is
    // changed by other means.
    if (!command || !command->motion_seqs || !player_detail) return false;
    TrnJudgeFacts facts;
    facts.player_action_state = player_detail->get_action_state();
    facts.player_motion_starting = player_detail->get_state_flag_bit4();
    facts.partner_ctrl_flag_bit0 = partner_detail && partner_detail->get_ctrl_flag_bit0();
    facts.player_attack_phase = player_detail->get_attack_phase();
    facts.player_ctrl_busy = player_detail->is_ctrl_busy();
    facts.has_attack_entry = &motion_has_attack_entry;
    return trncmd_judge(*command, &history, last_event, facts);
}

// Step 0 starts practice and 1 watches it; 2 to 5 run a demonstration; 6 and 7 reload the command
// files. Steps 0 and 2 fall through, so their follow-up runs in the same frame.
void TrnCmdMng::practice_step()
{
    switch (step) {
    case 0:
        trn_ai_set_mode(player_side, 11, 0, 0, 0, 0);
        trn_cmd_pause_allow(true);
        step = 1;
        [[fallthrough]];
    case 1: {
        const InputState* input = get_input(0);
        if (input && input_held(input, 80) && input_pressed(input, 75)) {
            step = 6;
            break;
        }
        // The reset counts only when it comes from the pad of the side in training.
        if (get_pad_with_buttons(kResetMask, false) == get_training_player_side()) {
            restart_command();
            break;
        }
        if (!player_detail || !partner_detail) break;
        TrnStallFacts s;
        s.player_motion_flag0 = player_detail->get_motion_flags()[0] & 1u;
        const uint8_t* info = player_detail->get_hit_info();
        s.player_hit_info[0] = info[0];
        s.player_hit_info[1] = info[1];
        s.player_ai_distance = player_detail->get_ai_distance_value();
        const float* own = player_detail->get_trn_sub_record();
        const float* other = partner_detail->get_trn_sub_record();
        s.player_wall_ahead = own[0];
        s.player_wall_behind = own[2];
        s.partner_wall_ahead = other[0];
        s.partner_wall_behind = other[2];
        s.player_motion_flags = player_detail->get_motion_flags();
        s.partner_motion_flags = partner_detail->get_motion_flags();
        s.player_kamae = player_detail->get_kamae();
        s.partner_kamae = partner_detail->get_kamae();
        // A restart through here also goes through reset_attempt, so the motions done so far no
        // longer count.
        if (trncmd_stall_step(command, s, chara, &stall_count)) restart_command();
        break;
    }
    case 2:
        if (layer) layer->play_markers("font_demo", 7, AET_LOOP, "loop_st", "loop_en");
        step = 3;
        [[fallthrough]];
    case 3:
        // Each round of the demonstration begins here, with the input history emptied and the
        // fighters placed again.
        reset_demo_history();
        trn_ai_set_mode(player_side, 12, 0, 0, 0, 0);
        restart_command();
        if (chara == kDemoChara) set_player_drink(10);
        step = 4;
        break;
    case 4: {
        // The script waits in this step until the player's control mode has become 4. If it is
        // missing or cannot be started, the demonstration ends and practice returns.
        if (!player_detail || player_detail->get_control_mode() != 4) break;
        const auto* script = reinterpret_cast<const TrnAICsw*>(get_trncmd_demo(player_side, command_index));
        if (script && trn_ai_play_list(player_side, script)) step = 5;
        else end_demo();
        break;
    }
    case 5:
        // A finished script goes back to step 3, so the demonstration loops until end_demo is
        // called.
        if (!trn_ai_is_playing_list(player_side)) step = 3;
        break;
    case 6:
        if (rob_management) rob_management->stop_tasks();
        // The records belong to the files about to be reloaded, so the pointers are dropped first.
        // judge and draw_texts both return on null, which covers the frames spent loading.
        command = previous_command = shown_command = nullptr;
        reload_trncmd_files();
        step = 7;
        break;
    case 7:
        if (is_trncmd_file_loading()) break;
        command_count = get_trncmd_text_count(player_side);
        // The reloaded files may hold fewer commands than before, so the old index is checked
        // against the new count.
        if (command_index < 0 || command_index >= command_count) command_index = 0;
        select_command(command_index);
        if (rob_management) rob_management->restart_tasks();
        restart_command();
        step = 1;
        break;
    default: break;
    }
}

bool TrnCmdMng::ctrl()
{
    // The frame is recorded before it is judged, so a motion can complete a command in the frame
    // it appears.
    record_history();
    if (judge()) advance(true, false);
    if (window_step == 0) {
        // The count starts at 0 in advance and is raised in the same call, so the new command's
        // window appears in the 16th call, counting the successful one. That call goes on to 17
        // below, and the effect is stopped at 19, two calls later.
        if (++window_count >= 16) window_step = 1;
    }
    if (window_step == 1) {
        show_window();
        window_step = 2;
    }
    if (window_step == 2) {
        if (++window_count >= 19) {
            if (layer) layer->stop_key(1);
            window_step = 3;
        }
    }
    practice_step();
    // The event is cleared after both the record and the judgement have read it, so it counts for
    // one frame.
    last_event = 0;
    return false;
}

void TrnCmdMng::draw_texts()
{
    if (!shown_command || !window) return;
    const char* name = get_trncmd_name(player_side, shown_command->text_index);
    const char* notation = get_trncmd_notation(player_side, shown_command->text_index);
    if (!name || !notation) return;
    {
        // The line counts are worked out as in show_window, so the text lands in the box it was
        // fitted to.
        const bool two = has_two_lines(name);
        const TrnCmdRect& r = two ? window->name_rect2 : window->name_rect;
        CsTextPrinter printer(0, 0xFFFFFFFFu);
        window_font(printer, two);
        printer.print_at(r.x, r.y, 1u, name);
    }
    LayerStatus at{};
    at.opacity = 1.0f;
    if (get_trncmd_demo(player_side, shown_command->text_index)) {
        at.position[0] = window->icon_rect.x - 47.0f;
        at.position[1] = window->icon_rect.y + 27.0f;
        trn_aet_put_sprite(layer.get(), kDemoSprite, &at, 9, kIconAttributes, 0, 0x00FFFFFF);
    }
    if (repeat) {
        at.position[0] = window->notation_rect2.x + 51.0f;
        at.position[1] = window->notation_rect2.y + window->notation_rect2.h - 24.0f;
        trn_aet_put_sprite(layer.get(), kRepeatSprite, &at, 9, kIconAttributes, 0, 0x00FFFFFF);
    }
    const uint8_t* side = player_detail ? player_detail->get_side_flags() : nullptr;
    const bool side_bit = side && (side[0] & 0x08);
    std::string text;
    // The notation is mirrored when exactly one of the command's bit 0x04 and the fighter's side
    // bit is set; when both are set they cancel out.
    if (!trncmd_notation_text(notation, bool(shown_command->judge_flags & 0x04) != side_bit, &text)) return;
    const bool two = has_two_lines(notation);
    const TrnCmdRect& r = two ? window->notation_rect2 : window->notation_rect;
    CsTextPrinter printer(0, 0xFFFFFFFFu);
    window_font(printer, two);
    printer.print_at(r.x, r.y, app::kPrintRight, text.c_str());
}

void TrnCmdMng::disp()
{
    {
        // The inner block ends the draw layer's lifetime before trn_ai_draw runs.
        CsDrawLayer2 draw_layer;
        draw_texts();
    }
    trn_ai_draw();
    // The "OK" effect is freed at its own end: nothing waits for it.
    if (layer) {
        const auto effect = layer->by_key.find(1);
        // ctrl may already have stopped key 1, so its absence is normal here.
        if (effect != layer->by_key.end() && aet_get_object_end(effect->second.id)) layer->stop_key(1);
    }
}

// Keeps the last report of the frame that concerns the player. Kind 9 must name the player in
// e->player, and 11, 18 and 19 need the player as defender. Other kinds need a defender who is not
// the player; a report without a defender has side -1 and passes that test.
void TrnCmdMng::on_hit_report(void* object, void* report)
{
    auto* self = static_cast<TrnCmdMng*>(object);
    const auto* e = static_cast<const HitEvent*>(report);
    if (!self || !e) return;
    const int32_t hit_side = e->defender ? int32_t(e->defender->player_index) : -1;
    bool take = false;
    if (e->kind == 9) take = int32_t(e->player) == self->player_side;
    else if (e->kind == 11 || e->kind == 18 || e->kind == 19) take = hit_side == self->player_side;
    else take = hit_side != self->player_side;
    if (take) self->last_event = e->kind;
}
