// The tutorial's manager and its judges.
#include "arcade/src/training/trn_ope_mng.h"

#include <cstdio>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/match/play_record.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_cmd_judge.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_fighters.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"
#include "arcade/src/training/trn_ope_lesson.h"
#include "arcade/src/training/trn_ope_menu.h"
#include "arcade/src/training/trn_ope_pause.h"
#include "arcade/src/training/trn_vs.h"
#include "cs/menu/cs_menu.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/hook.h"

namespace {

constexpr int32_t kOpeHookAttackHit = 21;
constexpr int32_t kOpeHookComboCleared = 31;
constexpr int32_t kOpeLessons = 20;
constexpr int32_t kOpeDummyHold = 17;
constexpr uint32_t kOpeResetMask = 0x100;
constexpr uint32_t kOpeGoalFrame = 27;
constexpr uint32_t kOpeGoalColor = 0xFFD0C8C6;

// Lesson flags.
constexpr uint32_t kOpeNoReset = 1u << 0;
// These bits are tested in lesson_step(), start_lesson(), apply_lesson_dummy() and
// apply_player_mode(). The rows of kLessons all carry flags 0, so for them each test takes its
// unset side.
constexpr uint32_t kOpeNoRecover = 1u << 1;
constexpr uint32_t kOpeDummyExtra = 1u << 2;
constexpr uint32_t kOpeInputList = 1u << 3;
constexpr uint32_t kOpeGauges = 1u << 4;
constexpr uint32_t kOpeFrameData = 1u << 5;
constexpr uint32_t kOpeYoke = 1u << 6;
constexpr uint32_t kOpePlayerExtra = 1u << 7;
constexpr uint32_t kOpeClearFlagByte = 1u << 8;

// The 16-bit sum of play-record counters first..last.
uint16_t ope_sum(const uint16_t* c, int32_t first, int32_t last)
{
    uint16_t s = 0;
    // Both ends are included: first 85 and last 86 adds two counters. The sum wraps at 65536 like
    // the counters' own type.
    for (int32_t n = first; n <= last; ++n) s = uint16_t(s + c[n]);
    return s;
}

}  // namespace

TrnOpeMng* get_trn_ope_mng()
{
    TaskTrnMng* mng = get_trn_mng_task();
    if (!mng || !mng->manager) return nullptr;
    // Answers null when the running training has a manager of another type, so callers must test
    // the result.
    return dynamic_cast<TrnOpeMng*>(mng->manager.get());
}

void apply_tutorial_character()
{
    if (get_training_kind() != 2) return;
    GameSequence* game = get_game_sequence();
    if (!game) return;
    const int32_t entry = game->get_entry_side();
    const int32_t partner = entry == 0 ? 1 : 0;
    const int32_t chara = tutorial_lesson_chara(tutorial_current_lesson());
    // The partner gets costume 1 only when the player has the same character in costume 0, so the
    // two do not look alike; otherwise it gets costume 0.
    const int32_t costume = game->get_chara(entry) == chara && game->get_costume(entry) == 0 ? 1 : 0;
    game->set_selection(partner, chara, costume, 0, 0);
}

// ---- the judges ---------------------------------------------------------------------------

TrnOpeCheckBase::TrnOpeCheckBase(TrnOpeMng* m, int32_t judge_kind) : manager(m), kind(judge_kind)
{
    if (!m) return;
    // The sides and fighter pointers are copied once, so a judge is valid only for the fighters
    // present when it was made.
    player_side = m->player_side;
    partner_side = m->partner_side;
    player_detail = m->player_detail;
    partner_detail = m->partner_detail;
}

void TrnOpeCheckBase::count_goal(bool goal_b)
{
    TrnOpeMng* m = manager;
    if (!m) return;
    const int32_t required = goal_b ? m->goal_b_required : m->goal_a_required;
    int32_t& done = goal_b ? m->goal_b_done : m->goal_a_done;
    if (required > 0) {
        // Successes beyond the goal's count are silent.
        if (++done > required) done = required;
        else play_sound("xq5r_deshi_charge");
    }
    // A goal with a count of 0 or less is taken as met, so a lesson with only goal A succeeds on A
    // alone.
    const bool a_met = m->goal_a_required <= 0 || m->goal_a_done >= m->goal_a_required;
    const bool b_met = m->goal_b_required <= 0 || m->goal_b_done >= m->goal_b_required;
    if (a_met && b_met && m->judge) {
        m->succeeded = 1;
        // Only the state is set here. The manager destroys the judge later in the same ctrl(),
        // after check() has returned, so the judge is never deleted inside its own method.
        m->state = 10;
    }
}

void TrnOpeCheckBase::reset_goals()
{
    if (!manager) return;
    manager->goal_a_done = 0;
    manager->goal_b_done = 0;
}

OpeJudge::OpeJudge(TrnOpeMng* m, int32_t judge_kind) : TrnOpeCheckBase(m, judge_kind)
{
    // The hooks hold this object's address. The destructor has to remove them with the same id,
    // function and object, or a later event would call into a destroyed judge.
    hook_add(kOpeHookAttackHit, &OpeJudge::on_attack_hit, this, 0);
    hook_add(kOpeHookComboCleared, &OpeJudge::on_combo_cleared, this, 0);
}

OpeJudge::~OpeJudge()
{
    hook_remove(kOpeHookAttackHit, &OpeJudge::on_attack_hit, this);
    hook_remove(kOpeHookComboCleared, &OpeJudge::on_combo_cleared, this);
}

void OpeJudge::clear_counts()
{
    // The judges take a non-zero counter as something that happened since the last clear, so the
    // play records of both sides are zeroed together with the judge's own counts.
    reset_play_round(player_side);
    reset_play_round(partner_side);
    hits = special_hits = flag_hits = combos = 0;
}

void OpeJudge::count_goal(bool goal_b)
{
    TrnOpeCheckBase::count_goal(goal_b);
    // Clearing after each success stops the same event from being counted again on the next frame.
    clear_counts();
}

void OpeJudge::reset_goals()
{
    TrnOpeCheckBase::reset_goals();
    clear_counts();
}

// Goal progress is kept; reset_goals() is the call that drops it.
void OpeJudge::reset() { clear_counts(); }

bool OpeJudge::player_ctrl_busy() const
{
    const RobDetail* p = player_detail;
    return p && (p->get_ctrl_flag_bit0() || p->get_ctrl_flag_bit1() || p->get_vm_node_flag());
}

void OpeJudge::check()
{
    // Releases the latch set in on_attack_hit(), so a new flag hit can count.
    if (player_detail && player_detail->get_state_flag_bit4()) flag_latched = 0;
    if (const RobImpl* dummy = partner_detail ? partner_detail->rob : nullptr) {
        const RobActionWork& a = dummy->state.action;
        // Zero values do not overwrite the stored ones, so the last live combo is still known when
        // on_combo_cleared() runs.
        if (a.hit_count > 0 && a.damage_sum_combo > 0) {
            last_combo_hits = a.hit_count;
            last_combo_damage = a.damage_sum_combo;
        }
    }
    judge_kind();
}

void OpeJudge::judge_kind()
{
    const uint16_t* p = get_play_info(player_side);
    const uint16_t* d = get_play_info(partner_side);
    const RobDetail* pd = player_detail;
    const RobDetail* dd = partner_detail;
    switch (kind) {
    case 0:
        if (!p) break;
        if (ope_sum(p, 85, 86)) count_goal(false);
        if (ope_sum(p, 87, 88)) count_goal(true);
        break;
    case 1:
        // The hook may have added several hits since the last check; they still make one success.
        if (hits) count_goal(false);
        break;
    case 2:
        if (pd && pd->get_state_flag_bit4() &&
            (pd->get_motion_id() == pd->get_motion_for_action(58) || pd->get_motion_id() == pd->get_motion_for_action(59)))
            count_goal(false);
        break;
    case 3:
        if (!d) break;
        // The addition is done in int, and the cast brings it back to 16 bits, as in ope_sum().
        if (uint16_t(d[61] + d[66])) count_goal(false);
        if (d[71]) count_goal(true);
        break;
    case 4:
        if (p && uint16_t(p[25] + ope_sum(p, 27, 33) + p[41] + p[42] + ope_sum(p, 45, 48) + p[53] + p[54]))
            count_goal(false);
        break;
    case 5:
        // special_hits comes from the hit hook and the two counters from the play record; either
        // one is enough.
        if (special_hits || (p && uint16_t(p[53] + p[54]))) count_goal(false);
        break;
    case 6:
        if (p && uint16_t(p[78] + p[79])) count_goal(false);
        break;
    case 7:
        if (p && ope_sum(p, 81, 84)) count_goal(false);
        break;
    case 8:
        if (p && uint16_t(p[81] + p[82])) count_goal(false);
        break;
    case 9:
        if (pd && pd->get_state_flag_bit4() && (pd->get_motion_flags()[3] & 0x600000u) &&
            !(pd->get_motion_flags()[0] & 0x2000000u))
            count_goal(false);
        break;
    case 10:
        if (flag_hits) count_goal(false);
        break;
    case 11:
        if (p && p[5]) count_goal(false);
        break;
    case 12:
        if (combos) count_goal(false);
        break;
    case 13:
        // The lesson that uses this judge has no goal counts, so success is written directly and
        // count_goal() is not used.
        if (manager && manager->rob_management && !manager->rob_management->is_rob_free(partner_side)) {
            manager->succeeded = 1;
            manager->state = 10;
        }
        break;
    case 14:
        if (!d) break;
        if (d[66]) count_goal(false);
        // A failure here sets both goals back to 0, so the successes have to come without one in
        // between.
        if (ope_sum(d, 63, 65)) {
            reset_goals();
            break;
        }
        // Nothing is cleared while either side is busy, so the counters below wait and are judged
        // on the first frame that passes this test.
        if ((dd && dd->get_state_flag_bit4()) || player_ctrl_busy()) break;
        if (uint16_t(ope_sum(d, 34, 40) + d[43] + d[44])) count_goal(false);
        if (uint16_t(ope_sum(d, 27, 33) + d[41] + d[42])) reset_goals();
        break;
    case 15: judge_kind_15(d); break;
    case 16:
        // The same waiting as in case 14, with one pair of counters for success and one for
        // failure.
        if (!d || (dd && dd->get_state_flag_bit4()) || player_ctrl_busy()) break;
        if (uint16_t(d[43] + d[44])) count_goal(false);
        if (uint16_t(d[41] + d[42])) reset_goals();
        break;
    case 17: judge_kind_17(d); break;
    default: break;
    }
}

void OpeJudge::judge_kind_15(const uint16_t* d)
{
    const RobDetail* pd = player_detail;
    const RobDetail* dd = partner_detail;
    if (!d || !pd || !dd) return;
    if (d[66]) count_goal(false);
    // Step 0 watches for the partner's move, and kWatchOver ends the watch after one verdict. Flag
    // bit 4 of the partner starts a new watch.
    if (dd->get_state_flag_bit4()) step = 0;
    if (step == 0 && (dd->get_motion_flags()[2] & 0x20000u)) {
        const uint32_t* own = pd->get_motion_flags();
        if ((own[0] & 1u) && !(own[0] & 0x200u)) {
            // The player's own flags rule this attempt out: the watch ends with neither a success
            // nor a reset.
            step = kWatchOver;
        } else if (dd->get_attack_phase() > 1) {
            const uint32_t motion = uint32_t(dd->get_motion_id());
            // A success needs all four conditions: the partner's motion has entry 3, has neither
            // 45 nor 46, and the player's state bit 70 is clear.
            if (find_mot_head_entry(motion, 0, 3) && !find_mot_head_entry(motion, 0, 45) &&
                !find_mot_head_entry(motion, 0, 46) && !test_state_bit(own, 70))
                count_goal(false);
            step = kWatchOver;
        }
    }
    if (ope_sum(d, 63, 65)) reset_goals();
    // The resets come last, so they also wipe a success counted earlier in this call.
    if (pd->get_action_state() == 6) reset_goals();
}

void OpeJudge::judge_kind_17(const uint16_t* d)
{
    const RobDetail* pd = player_detail;
    const RobDetail* dd = partner_detail;
    if (!pd || !dd) return;
    if (dd->get_state_flag_bit4()) step = 0;
    switch (step) {
    case 0:
        // Step 0 waits for the partner's attack, step 1 for the player's action state 18, and step
        // 2 for the counter that proves the success.
        if ((dd->get_action_flags()[0] & 0x4000u) && (dd->get_mhd_work()->attack_flags & 0x8)) step = 1;
        break;
    case 1:
        // The phase is tested first: if the partner's attack is already past phase 1, state 18
        // comes too late and the goals start over.
        if (dd->get_attack_phase() > 1) {
            reset_goals();
            step = kWatchOver;
        } else if (pd->get_action_state() == 18) {
            // Drops what was recorded before state 18, so that d[61] in step 2 can only come from
            // what follows.
            clear_counts();
            step = 2;
        }
        break;
    case 2:
        if (dd->get_attack_phase() > 1) {
            reset_goals();
            step = kWatchOver;
        } else if (d && d[61]) {
            count_goal(false);
            step = kWatchOver;
        }
        break;
    // After a verdict nothing happens until flag bit 4 of the partner sets step back to 0.
    default: break;
    }
}

void OpeJudge::on_attack_hit(void* object, void* record)
{
    auto* self = static_cast<OpeJudge*>(object);
    const auto* e = static_cast<const HitEvent*>(record);
    // The hook reports hits by both fighters; only those of the player are wanted.
    if (!self || !e || !e->attacker || int32_t(e->attacker->player_index) != self->player_side) return;
    const RobDetail* attacker = e->attacker->detail;
    const int32_t k = e->kind;
    // Kinds 9 and 15 to 17 are left out of hits, though the flag test further down accepts them.
    if ((k >= 1 && k <= 8) || (k >= 10 && k <= 14)) {
        ++self->hits;
        // The attacker's present attack kind is preferred; the event's own value serves when there
        // is no detail.
        const int32_t attack_kind = attacker ? attacker->get_attack_kind() : e->attack_kind;
        if (attack_kind == 12 || attack_kind == 14) ++self->special_hits;
    }
    // The hit flag byte of the record is its side-hit byte.
    if (k >= 1 && k <= 17 && e->side_hit && !self->flag_latched && attacker) {
        const int32_t action = attacker->get_action_state();
        const uint8_t flags = attacker->get_state()->flags0;
        // Each action state has its own flag bit: 1 goes with 0x40 and 7 with 0x20.
        if ((action == 1 && (flags & 0x40)) || (action == 7 && (flags & 0x20))) {
            ++self->flag_hits;
            // Further flag hits are ignored until check() releases the latch, so a move that hits
            // twice counts once.
            self->flag_latched = 1;
        }
    }
}

void OpeJudge::on_combo_cleared(void* object, void* record)
{
    auto* self = static_cast<OpeJudge*>(object);
    const auto* fighter = static_cast<const RobImpl*>(record);
    if (!self || !fighter || int32_t(fighter->player_index) != self->partner_side) return;
    // Two hits for 35 damage count; three hits for 34 do not.
    if (self->last_combo_damage >= 35 && self->last_combo_hits >= 2) ++self->combos;
    // Cleared even when the combo fell short, so its values cannot be credited to the next one.
    self->last_combo_hits = 0;
    self->last_combo_damage = 0;
}

// ---- the manager --------------------------------------------------------------------------

TrnOpeMng::TrnOpeMng() { reset_fields(); }

TrnOpeMng::~TrnOpeMng() = default;

void TrnOpeMng::reset_fields()
{
    // Side 2 is neither of the fighters' sides 0 and 1, so it stands for not found yet.
    player_side = partner_side = 2;
    chara = 21;
    rob_management = nullptr;
    player_detail = partner_detail = nullptr;
    state = 0;
    shown = 0;
    timer = 0;
    idle_count = 0;
    lesson = 0;
    lesson_row = nullptr;
    goal_a_required = goal_a_done = goal_b_required = goal_b_done = 0;
    succeeded = 0;
}

void TrnOpeMng::init()
{
    reset_fields();
    // Fills in the sides and fighters that the dummy set-up and the start points below rely on.
    trn_find_fighters(*this, get_training_player_side());
    if (!message_layer) message_layer = std::make_unique<TrnAet>(672);
    if (!ready_layer) ready_layer = std::make_unique<TrnAet>(280);
    goal_window.init();
    set_lesson(tutorial_current_lesson());
    apply_lesson_dummy();
    reset_position();
}

void TrnOpeMng::displays_off()
{
    set_trn_hud_player(0, false, false);
    set_trn_hud_player(1, false, false);
    show_trn_gauges(false);
    set_frame_disp_player(player_side, false);
    set_yoke_disp_enable(false);
}

void TrnOpeMng::dest()
{
    close_tutorial_select();
    close_tutorial_howto();
    close_tutorial_end();
    judge.reset();
    goal_window.reset();
    // This needs player_side, so it has to run before reset_fields() sets the side to 2.
    displays_off();
    message_layer.reset();
    ready_layer.reset();
    reset_fields();
}

void TrnOpeMng::reset_position()
{
    const float player_point[3] = {-1.0f, 0.0f, 0.0f};
    const float partner_point[3] = {1.0f, 0.0f, 0.0f};
    set_training_start_point(player_side, player_point, 0x4000);
    set_training_start_point(partner_side, partner_point, 0xC000);
    // The start points are set first, because the reset is what puts them to use.
    training_vs_reset();
}

void TrnOpeMng::set_lesson(int32_t index)
{
    // A bad index falls back to lesson 0.
    lesson = is_tutorial_lesson(index) ? index : 0;
    lesson_row = get_tutorial_lesson(lesson);
    goal_a_required = lesson_row ? lesson_row->goal_a_count : -1;
    goal_b_required = lesson_row ? lesson_row->goal_b_count : -1;
    goal_a_done = goal_b_done = 0;
    succeeded = 0;
    // Keeps the select's row in step. apply_tutorial_character() reads the lesson from there, so
    // the choice outlasts this manager when the versus is set up again.
    select_tutorial_lesson(lesson);
}

void TrnOpeMng::apply_lesson_dummy()
{
    const int32_t mode = lesson_row ? lesson_row->dummy_mode : 13;
    const uint32_t flags = lesson_row ? lesson_row->flags : 0;
    trn_ai_set_mode(partner_side, mode, mode == 18 ? 2 : 0, -1, 0, (flags & kOpeDummyExtra) ? 0 : 1);
    // Only modes 14 and 16 take extra input lists; a row with another mode would have its lists
    // ignored.
    if ((mode == 14 || mode == 16) && lesson_row && lesson_row->ext_lists) {
        for (const TrnAICsw* const* list = lesson_row->ext_lists; *list; ++list) trn_ai_add_ext_cmd(partner_side, *list);
        trn_ai_set_ext_order(partner_side, lesson_row->ext_order);
    }
    trn_ai_reset_all();
}

void TrnOpeMng::apply_player_mode()
{
    const uint32_t flags = lesson_row ? lesson_row->flags : 0;
    trn_ai_set_mode(player_side, 11, 0, 0, 0, (flags & kOpePlayerExtra) ? 1 : 0);
    apply_lesson_dummy();
    // Clears what was recorded before control came back, while the goal counts stay.
    if (judge) judge->reset();
}

void TrnOpeMng::hold_dummies()
{
    trn_ai_set_mode(0, kOpeDummyHold, 0, 0, 0, 0);
    trn_ai_set_mode(1, kOpeDummyHold, 0, 0, 0, 0);
}

void TrnOpeMng::suspend()
{
    hold_dummies();
    // Holding overwrites the modes of both sides, so resume() has to set them up again from the
    // lesson row.
    suspended = 1;
}

void TrnOpeMng::resume()
{
    suspended = 0;
    apply_player_mode();
}

void TrnOpeMng::retry_lesson()
{
    // State 8 shows the pages again and keeps the goal counts, unlike change_lesson(), which goes
    // through state 1 and set_lesson().
    if (judge) state = 8;
}

void TrnOpeMng::change_lesson(int32_t index, bool strict)
{
    // The pause's lesson select changes only a lesson that is being judged.
    if (strict && (!is_tutorial_lesson(index) || !judge)) return;
    judge.reset();
    goal_window.reset();
    displays_off();
    // The index is stored unchecked here; state 1 passes it to set_lesson(), which turns a bad one
    // into 0.
    lesson = index;
    state = 1;
}

// After the go: the goal window, the lesson's displays and a new judge.
void TrnOpeMng::start_lesson()
{
    if (lesson_row) {
        const uint32_t flags = lesson_row->flags;
        if (string_array_get(lesson_row->goal_a_text)) {
            goal_window.set_priority(7);
            goal_window.open(kOpeGoalFrame);
        }
        set_training_recover(!(flags & kOpeNoRecover), true);
        if ((flags & kOpeClearFlagByte) && rob_management)
            for (int32_t side = 0; side < 2; ++side)
                if (RobImpl* rob = rob_management->get_rob(side)) rob->reset_request = 0;
        set_trn_hud_player(0, false, (flags & kOpeInputList) != 0);
        set_trn_hud_player(1, false, (flags & kOpeInputList) != 0);
        show_trn_gauges((flags & kOpeGauges) != 0);
        set_frame_disp_player(player_side, (flags & kOpeFrameData) != 0);
        set_yoke_disp_enable((flags & kOpeYoke) != 0);
    }
    judge = std::make_unique<OpeJudge>(this, lesson_row ? lesson_row->judge : 0);
    // A first start zeroes the goals and the play records. The retry path in state 9 makes its
    // judge without this call, which is how its progress survives.
    judge->reset_goals();
    // Ends the hold placed on both fighters in state 4.
    apply_player_mode();
}

void TrnOpeMng::lesson_step()
{
    const uint32_t flags = lesson_row ? lesson_row->flags : 0;
    if (!(flags & kOpeNoReset) && get_pad_with_buttons(kOpeResetMask, false) == get_training_player_side()) {
        apply_lesson_dummy();
        reset_position();
    }
    // A character-20 dummy left out of its stance 0 is set up again.
    if (partner_detail && partner_detail->get_chara_id() == 20 && (partner_detail->get_kamae() & 0xFF) != 0) {
        // Acts on the 121st frame in a row outside stance 0; a single frame back in it starts the
        // count again.
        if (++idle_count > 120) {
            apply_lesson_dummy();
            reset_position();
        }
    } else {
        idle_count = 0;
    }
}

bool TrnOpeMng::ctrl()
{
    goal_window.update();
    // The judge runs before the switch, so a state 10 that it sets is handled in the same call.
    if (judge) judge->check();
    bool finished = false;
    // States 0 and 1 prepare, 2 to 6 lead through the pages and the ready and go calls, and 7 is
    // the judged lesson. 8 and 9 are the retry, 10 to 12 show the result, and 13 to 16 run the
    // menus that follow.
    switch (state) {
    case 0:
        hold_dummies();
        set_tutorial_pause_allowed(false);
        trn_ai_reset_all();
        if (message_layer) shown = 1;
        state = 1;
        break;
    case 1: {
        set_lesson(lesson);
        const int32_t dummy = rob_management ? rob_management->get_chara_id(partner_side) : 20;
        // Going from lesson 14 to 15 changes the character from 20 to 6, which the running versus
        // cannot do, so the manager finishes here.
        if (lesson_row && dummy != lesson_row->dummy_chara) {
            // The versus is set up again with the lesson's dummy.
            end_code = 5;
            finished = true;
            break;
        }
        state = 2;
        break;
    }
    case 2:
    case 8:
        hold_dummies();
        set_tutorial_pause_allowed(false);
        close_tutorial_pause_menus();
        // Nothing is judged while the pages are up. The goal counts belong to the manager and
        // outlive the judge.
        judge.reset();
        open_tutorial_howto(lesson);
        state = state == 2 ? 3 : 9;
        break;
    case 3:
        if (is_tutorial_howto_done()) state = 4;
        break;
    case 4:
        apply_lesson_dummy();
        reset_position();
        // The hold comes last because apply_lesson_dummy() has just given the dummy its lesson
        // mode, and it must not act before the go.
        hold_dummies();
        if (ready_layer) ready_layer->play_markers("ready", 7, AET_HOLD, nullptr, nullptr);
        play_sound("sy_kovra_ready");
        // The timer drops at the end of this same call, so state 5 goes on 60 calls later.
        timer = 60;
        state = 5;
        break;
    case 5:
        if (timer > 0) break;
        if (ready_layer) ready_layer->stop("ready");
        play_sound("sy_kovra_go");
        start_lesson();
        // The pause stays locked for another 10 calls after the go.
        timer = 10;
        state = 6;
        break;
    case 6:
        if (timer > 0) break;
        set_tutorial_pause_allowed(true);
        state = 7;
        break;
    case 7: lesson_step(); break;
    case 9:
        if (!is_tutorial_howto_done()) break;
        // A retry keeps the goal counts.
        judge = std::make_unique<OpeJudge>(this, lesson_row ? lesson_row->judge : 0);
        apply_player_mode();
        set_tutorial_pause_allowed(true);
        state = 7;
        break;
    case 10:
    case 11:
        hold_dummies();
        set_tutorial_pause_allowed(false);
        close_tutorial_pause_menus();
        judge.reset();
        if (message_layer)
            message_layer->play_keyed(0, state == 10 ? "clg_mes_success" : "clg_mes_failed", 7, AET_HOLD, nullptr,
                                      nullptr);
        if (state == 10) play_sound("kovra_soudatsu_box_g");
        state = 12;
        break;
    case 12:
        // Without the layer there is nothing to wait for, and the state moves on at once.
        if (message_layer && !message_layer->is_end_key(0)) break;
        if (message_layer) message_layer->stop_key(0);
        goal_window.reset();
        displays_off();
        state = 13;
        break;
    case 13:
        award_play_mode_unlock(11, 6);
        // The index starts at 0, so lesson 19 is the last and has its next-lesson row disabled.
        open_tutorial_end(succeeded != 0, lesson + 1 == kOpeLessons);
        state = 15;
        break;
    case 14:
        reopen_tutorial_end();
        state = 15;
        break;
    case 15:
        switch (tutorial_end_choice()) {
        case 1: change_lesson(lesson); break;
        // Lesson 19 wraps round to lesson 0.
        case 2: change_lesson(lesson + 1 < kOpeLessons ? lesson + 1 : 0); break;
        case 3:
            // Places the cursor on the lesson just played before the select opens.
            select_tutorial_lesson(lesson);
            open_tutorial_select(0);
            state = 16;
            break;
        case 4: finished = true; break;
        default: break;
        }
        break;
    case 16:
        // 4 takes the lesson chosen in the select, 1 returns to the after-lesson menu, and 0 keeps
        // waiting.
        switch (tutorial_kind()) {
        case 4: change_lesson(tutorial_current_lesson()); break;
        case 1: state = 14; break;
        default: break;
        }
        break;
    default: break;
    }
    // Counting down after the switch lets a timer set in this call lose its first frame here.
    if (timer > 0) --timer;
    return finished;
}

void TrnOpeMng::draw_goals()
{
    CsLayerPos lt{}, rb{};
    if (!goal_window.is_open() || !goal_window.get_layer_pos(&lt, "p_txt_01_lt", false, nullptr) ||
        !goal_window.get_layer_pos(&rb, "p_txt_02_rb", false, nullptr))
        return;
    struct Line {
        int32_t text, done, required;
    } lines[2];
    int32_t count = 0;
    // A goal gets a line only when it has a count and its text exists, so count ends as 0, 1 or 2.
    if (goal_a_required > 0 && lesson_row && string_array_get(lesson_row->goal_a_text))
        lines[count++] = {lesson_row->goal_a_text, goal_a_done, goal_a_required};
    if (goal_b_required > 0 && lesson_row && string_array_get(lesson_row->goal_b_text))
        lines[count++] = {lesson_row->goal_b_text, goal_b_done, goal_b_required};
    if (count == 0) return;
    CsDrawLayer2 draw_layer;
    CsTextPrinter printer(goal_window.priority + 1, kOpeGoalColor, lt.opacity);
    const float size = count == 1 ? 32.0f : 24.0f;
    printer.font.setSize(size);
    printer.font.line_spacing = count == 1 ? 4.0f : 2.0f;
    const float centre_x = (lt.x + rb.x) * 0.5f;
    const float centre_y = (lt.y + rb.y) * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        // One line of size 32 starts 16 above the centre. Two lines of size 24 with spacing 2
        // start 26 above it and at the centre itself.
        const float y = count == 1 ? centre_y - size * 0.5f : centre_y - float(1 - i) * (size + printer.font.line_spacing);
        char line[256];
        // Two-digit goals pad the numbers, so 3 of 15 reads " 3/15" and the line does not shift
        // when the count reaches 10.
        std::snprintf(line, sizeof line, lines[i].required > 9 ? "%s : %2d/%2d" : "%s : %d/%d",
                      string_array_get(lines[i].text), lines[i].done, lines[i].required);
        printer.print_at(centre_x, y, app::kPrintCentreCursor, line);
    }
}

void TrnOpeMng::disp()
{
    if (shown) draw_goals();
    trn_ai_draw();
}
