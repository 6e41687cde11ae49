// The two AI brains, their module interface and the steps of one brain: binding, round start,
// the frame step with its driving choice, the snapshot, the output queries, the feed step and
// the fight-start and round-end steps.
#include "arcade/src/ai/ai_brain.h"

#include <cstring>
#include <new>

#include "arcade/src/ai/ai_brain_flags.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ai/ai_data_hooks.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/aidata/kot_tables.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/ctrl/combo_data.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/module_heap.h"

namespace {

// The block of the two brains: a count word, then the brains.
struct AiBrainBlock {
    uint64_t count = 2;
    AiBrain brains[2];
};

// Null outside the span from create_ai_brains to destroy_ai_brains, so the functions that reach a
// brain test it first, directly or through brain_of.
AiBrainBlock* g_brains = nullptr;
// The snapshot and history rows live outside the brain block. Brains hold only pointers to them,
// set by bind, so the rows stay valid when the brains are deleted.
AiBrainSnapshot g_snapshots[2] = {};
AiStateHistory g_histories[2] = {};

// A player index other than 0 or 1 gives null just as a missing block does, so one null test
// covers both cases for the callers.
AiBrain* brain_of(int32_t player) { return g_brains && (player == 0 || player == 1) ? &g_brains->brains[player] : nullptr; }

}  // namespace

// Indexed by AiState, so the order must follow the enum: entry 23, DRINK, is kAiDrink. A state
// added to the enum without a name here leaves a null pointer at the end of the table.
const char* const kAiStateNames[kAiStateCount] = {
    "NO ACT",     "ACT SELECT", "MOVE F",      "MOVE B",     "ATTACK",      "STROKE",     "UKEMI ATK",
    "RISE ATK",   "DEFENSE",    "GD START",    "GD WAIT",    "GD NEXT",     "GD SUCCESS", "YOKE",
    "YOKE NEXT",  "NAGENUKE",   "ATEMI",       "YARARE",     "YARARE LAND", "YARARE DOWN", "NAGERARE",
    "UKEMI",      "RISE",       "DRINK",       "AI COMBO",   "AI NAGENUKE", "AI ROPEWORK", "AI EXTRAMOVE",
    "START KAMAE",
};

AiBrain* ai_brain(int32_t player) { return brain_of(player); }
AiBrainSnapshot* ai_snapshot_row(int32_t player) { return player == 0 || player == 1 ? &g_snapshots[player] : nullptr; }
AiStateHistory* ai_history_row(int32_t player) { return player == 0 || player == 1 ? &g_histories[player] : nullptr; }

void AiInstructBoard::clear()
{
    std::memset(this, 0, sizeof(*this));
    // 0 is a valid index for an instruction or a directive, so "none" has to be -1 and is written
    // after the memset.
    instruction = -1;
    active_directive = -1;
}

// Touches the directive fields only; levels, height, cursor and instruction timers carry over from
// round to round.
void AiInstructBoard::clear_directives()
{
    for (int i = 0; i < 3; ++i) {
        directive_timers[i] = 0;
        directive_ended[i] = 0;
        marks[i] = 0;
    }
    active_directive = -1;
}

// ---- construction ----

AiBrain::AiBrain()
{
    output = {};
    flags = 0;
    habits.clear();
    board.clear();
    round_work.clear();
    chips.clear();
    combos.reset();
    ai_learned_clear(&learn);
    throw_escape_choice = 7;
    for (AiSpecialMotion& s : specials.slots) s = {-1, 0};
    sequence_wait = 0;
    waited_motion = -1;
    param_mode = 0;
    AiParamRecord::reset_and_blend(this, 0);
    profile = AiProfileParams{};
    ai_param_override_clear(&mode_override);
    reset_fields();
}

// The fighter view, opponent, history, snapshot and monitor pointers are borrowed, so nothing is
// freed through them here.
AiBrain::~AiBrain() { combos.reset(); }

void AiBrain::reset_fields()
{
    player = -1;  // 255 as a byte: not bound
    guard_kind = rise_tap_kind = rise_kind = sidestep_side = move_code = move_frames = 0;
    sidestep_kind = mash_counter = follow_up = 0;
    repeat_count = 0;
    hit_check_step = attack_step_no = sub_step = 0;
    frames_in_state = free_frames = 0;
    attack_delay_frames = guard_frames = guard_kind_hold = sequence_frames = disadvantage = 0;
    extra_bits = 0;
    noted_guard_motion = noted_attack_motion = noted_sidestep_motion = -1;
    idle_frames = 0;
    frame_counter = 0;
    owner_value = 0;
    output = {};
    flags = 0;
    hit_result = 0;
    param_mode = 0;
    state = 0;
    habit_mode = 0;
    learn_from_player = learned = forced_drive = instruction = 0;
    sequence = nullptr;
    command = nullptr;
    opponent = nullptr;
    own = nullptr;
    history = nullptr;
    snapshot = nullptr;
    type.motions = nullptr;
    type.sequences = nullptr;
    type.ids = nullptr;
    type.reactions = nullptr;
    extra_move_kind = 0;
    attack_first = attack_main = -1;
    level = 0;
    loaded_file = 0;
    // One past the highest character id that bouts can count (0 to 20). While it stands,
    // round_start_step sees any of those characters as new and empties the learned memory.
    last_chara = 21;
    std::memset(bouts, 0, sizeof(bouts));
    monitor = nullptr;
}

// ---- binding and the steps of one brain ----

void AiBrain::bind(int32_t player_index, AiBrain* other, const RobDetail* detail)
{
    player = int8_t(player_index);
    opponent = other;
    own = detail;
    history = ai_history_row(player_index);
    snapshot = ai_snapshot_row(player_index);
    idle_frames = 0;
    // With bit 0 clear the frame, feed and fight-start steps return at once. Binding alone
    // therefore starts nothing; round_start_step has to run first.
    flags = 0;
    hit_result = 0;
    // The monitor must already be assigned when bind is called, as ai_init_players does. The views
    // are pointed at the monitor's own default attack and combo, so they have a valid target from
    // the start.
    if (AiMonitor* m = monitor) {
        m->default_attack = 0xFFFF;
        m->attack_view = &m->default_attack;
        m->combo_view = &m->default_combo;
        for (const char*& text : m->view_texts) text = "";
        m->default_combo.reset();
    }
}

// Prepares everything a round needs and sets flag bit 0 as its last act, which is what lets
// frame_step run. A brain without a fighter returns early and stays off.
void AiBrain::round_start_step()
{
    if (!own) return;
    const int32_t c = own->get_chara_id();
    ai_type_row_set(this, c);
    // The learned memory belongs to one character: it survives from round to round while the
    // character stays the same and is emptied when another one appears.
    if (c != last_chara) {
        reset_learned();
        last_chara = c;
    }

    // The per-round working values of the decision states.
    guard_kind = rise_tap_kind = rise_kind = sidestep_side = move_code = move_frames = 0;
    sidestep_kind = mash_counter = follow_up = 0;
    repeat_count = 0;
    hit_check_step = attack_step_no = 255;
    sub_step = 0;
    frames_in_state = free_frames = 0;
    attack_delay_frames = guard_frames = guard_kind_hold = sequence_frames = disadvantage = 0;
    extra_bits = 0;
    flags = 0;
    hit_result = 0;
    sequence = nullptr;
    command = nullptr;
    sequence_wait = 0;
    waited_motion = -1;
    throw_escape_choice = 7;
    state = kAiStartKamae;

    AiParamRecord::reset_and_blend(this, 0);

    noted_guard_motion = noted_attack_motion = noted_sidestep_motion = -1;
    output = {};
    // An empty entry has frames -1 and state 0. Since state 0 is also kAiNoAct, the -1 is what
    // tells it from a real one.
    if (history)
        for (AiStateHistoryEntry& e : history->entries) e = {-1, 0};

    board.clear_directives();
    // The fight of the new round has not started yet.
    round_work.clear();

    chips.clear();
    instruction = 0;
    // Chips come from up to two sources, in this order: the pupil record's three marks, then the
    // monitor's overrides. The instruction board is switched on only by a pupil record whose state
    // is 0; without a record it stays off.
    if (GameSequence* game = get_game_sequence()) {
        if (const PupilRecord* pupil = game->get_versus_state()->get_pupil_record(player)) {
            for (int32_t i = 0; i < 3; ++i) chips.set_chip(i, uint16_t(pupil->marks[i]));
            if (pupil->state == 0) instruction = 1;
        }
    }
    // A negative override leaves the chip alone, while 0 is a real value and is applied.
    if (monitor)
        for (int32_t i = 0; i < 3; ++i)
            if (monitor->chip_override[i] >= 0) chips.set_chip(i, monitor->chip_override[i]);

    // The personal values are set as a whole first; the monitor's overrides follow one by one,
    // otherwise this call could overwrite them.
    AiParamRecord::set_personal(this);
    if (monitor)
        for (int32_t i = 0; i < 7; ++i)
            if (monitor->personal_override[i] >= 0)
                AiParamRecord::override_personal(&params, i, monitor->personal_override[i]);

    // A human's bouts against each opponent character; an absent opponent (21) counts nothing.
    if (own->get_control_kind() != 1 && !forced_drive && learn_from_player) {
        const RobDetail* o = op();
        const int32_t oc = o ? o->get_chara_id() : 21;
        if (oc >= 0 && oc <= 20 && bouts[oc] < 255) ++bouts[oc];
    }
    set(0);
}

// One frame for one brain: decide whether it drives, clear the output, select the parameters, then
// either park in kAiNoAct or run the decision step with its counters and adaptation.
void AiBrain::frame_step()
{
    if (!own || !has(0)) return;

    bool driving;
    // The monitor's choice wins over the rest: 2 forces driving, 1 forbids it, and any other value
    // leaves it to the control kind and forced_drive.
    const int32_t override_kind = monitor ? monitor->drive_override : 0;
    if (override_kind == 2)
        driving = true;
    else if (override_kind == 1)
        driving = false;
    else
        driving = own->get_control_kind() == 1 || forced_drive;
    // Bit 1 (driving) and bit 27 (learning from the player) are never both on after this block, so
    // a driving brain does not record its own inputs as a human's.
    if (driving) {
        set(1);
        clear(27);
    } else {
        clear(1);
        if (learn_from_player)
            set(27);
        else
            clear(27);
    }

    // Emptied before any decision, so a frame that chooses nothing leaves ready at 0 and
    // get_command returns false instead of repeating the last word.
    output = {};
    if (monitor) {
        // Taken before decision_step, so the monitor shows the state in which this frame began.
        monitor->shown_state = state;
        monitor->shown_sub_step = sub_step;
        // Requests are the wanted mode plus one (1 gives mode 0, 2 gives mode 1), which leaves 0
        // free to mean no request.
        if (monitor->param_mode_request == 1)
            param_mode = 0;
        else if (monitor->param_mode_request == 2)
            param_mode = 1;
        if (monitor->blend_request != 0) AiParamRecord::reset_and_blend(this, monitor->blend_request);
    }
    AiParamRecord::select(this, false);
    // Cleared for both kinds of brain and raised again only past the driving check, so a brain
    // that does not drive ends the frame with 0.
    params.personal_active = 0;

    if (!driving) {
        if (state != kAiNoAct) switch_state(kAiNoAct);
        if (monitor) {
            // One override is enough reason to refresh, and a single refresh serves all three
            // chips, hence the break.
            for (int32_t o : monitor->chip_override) {
                if (o >= 0) {
                    chips.refresh();
                    break;
                }
            }
        }
        return;
    }

    chips.refresh();
    ++frames_in_state;
    params.personal_active = 1;
    // Counts consecutive frames with bits 0 and 7 of the first flag word both clear. Either bit
    // alone, for example 0x80, sets the count back to 0.
    if (!(own->get_motion_flags()[0] & 0x81u))
        ++free_frames;
    else
        free_frames = 0;
    // feed_step raises idle_frames for each input word of 0 and zeroes it on any other. The other
    // selection thus starts after 601 empty inputs in a row and ends once the opponent presses
    // something, because the plain select above runs every frame.
    if (opponent && opponent->idle_frames > 600) AiParamRecord::select(this, true);

    decision_step();

    // Added after the decision, so a word written by decision_step cannot drop these bits.
    output.word |= extra_bits;
    // Without a monitor the brain's own habit mode counts; with one, its switch must be on, or the
    // mode passed is 0.
    habits.tick(!monitor || monitor->habit_switch ? int32_t(habit_mode) : 0);
    if (instruction || (monitor && monitor->instruction_switch)) ai_board_frame(&board);
    ai_adapt_step(this);
}

void AiBrain::take_snapshot()
{
    if (!own || !snapshot) return;
    snapshot->action_state = own->get_action_state();
    snapshot->motion_id = own->get_motion_id();
    // Copies the snapshot's four 32-bit words, 16 bytes, so the fighter view must supply at least
    // that many.
    std::memcpy(snapshot->motion_flags, own->get_motion_flags(), sizeof(snapshot->motion_flags));
}

// Bit 1 holds the choice made by the last frame_step, while forced_drive counts immediately, even
// before a round has started.
bool AiBrain::is_driving() const { return has(1) || forced_drive; }

bool AiBrain::get_command(int32_t* word, uint8_t* option1, uint8_t* option2) const
{
    // On false the caller's variables are left untouched. On true a null pointer just skips that
    // value.
    if (!is_driving() || !output.ready) return false;
    if (word) *word = output.word;
    if (option1) *option1 = output.option1;
    if (option2) *option2 = output.option2;
    return true;
}

uint32_t AiBrain::get_input_bits() const { return is_driving() ? uint32_t(output.word) : 0; }

void AiBrain::feed_step(int32_t word, uint8_t option1, uint8_t option2)
{
    if (!has(0)) return;
    if (word != 0)
        idle_frames = 0;
    else
        ++idle_frames;
    // Empty words are recorded as well, so the combo store receives the gaps between presses too.
    if (has(27)) combos.record_key(word, option1, option2);
}

void AiBrain::fight_start_step()
{
    if (!has(0)) return;
    // Sets bits 2 and 28 together (0x4 and 0x10000000).
    flags |= 0x10000004u;
    round_work.fight_started = 1;
    if (has(27) && own) {
        // Folds the stance to 0 or 1: 2 and above become 1, negatives become 0. This keeps both k
        // and 1 - k valid as indexes below.
        const int32_t k = own->get_kamae() >= 2 ? 1 : own->get_kamae() < 0 ? 0 : own->get_kamae();
        uint8_t* pair = learn.start_stance;
        // Each counter stops at 100; from then on the other one shrinks instead. With {100, 30}
        // and stance 0 the result is {100, 29}, and at {100, 0} nothing changes.
        if (pair[k] < 100)
            ++pair[k];
        else if (pair[1 - k] != 0)
            --pair[1 - k];
    }
}

void AiBrain::round_end_step()
{
    board.clear_directives();
    round_work.clear();
    output = {};
    // Character 3 keeps its flags, so frame_step goes on running after the round and can play the
    // drinking state. For the others the flags are cleared and the brain rests until the next
    // round start.
    if (own && own->get_chara_id() == 3) {
        switch_state(kAiDrink);
        return;
    }
    flags = 0;
    hit_result = 0;
}

void AiBrain::switch_off()
{
    // Clearing bit 0 is what stops the steps. State, learned data and forced_drive are kept, and
    // the next round start turns the brain on again.
    flags = 0;
    hit_result = 0;
}

// ---- the module interface ----

void create_ai_brains()
{
    // A second call keeps the existing brains and what they have learned.
    if (!g_brains) g_brains = new AiBrainBlock;
}

void destroy_ai_brains()
{
    delete g_brains;
    // Reset so that later queries give their no-brain answers and create_ai_brains can build a new
    // block.
    g_brains = nullptr;
}

void ai_data_request() {}
bool ai_data_is_loading() { return false; }
void ai_data_after_load() {}
void ai_data_release() {}

bool ai_is_driving(int32_t player)
{
    const AiBrain* b = brain_of(player);
    return b && b->is_driving();
}

bool ai_get_command(int32_t player, int32_t* word, uint8_t* option1, uint8_t* option2)
{
    const AiBrain* b = brain_of(player);
    return b && b->get_command(word, option1, option2);
}

uint32_t ai_get_input_bits(int32_t player)
{
    const AiBrain* b = brain_of(player);
    return b ? b->get_input_bits() : 0;
}

void ai_feed_input(int32_t player, int32_t word, uint8_t option1, uint8_t option2)
{
    if (AiBrain* b = brain_of(player)) b->feed_step(word, option1, option2);
}

void ai_update()
{
    if (!g_brains) return;
    // Three separate passes keep the two brains on equal terms. Snapshots are taken only after
    // both have decided; otherwise the second brain would find this frame's values where it
    // expects the opponent's previous ones.
    for (AiBrain& b : g_brains->brains) ++b.frame_counter;
    for (AiBrain& b : g_brains->brains) b.frame_step();
    for (AiBrain& b : g_brains->brains) b.take_snapshot();
}

void ai_init_players(const RobDetail* detail0, const RobDetail* detail1)
{
    if (!g_brains) return;
    AiBrain* b = g_brains->brains;
    const RobDetail* details[2] = {detail0, detail1};
    for (int32_t i = 0; i < 2; ++i) {
        // Must come before bind, which fills in the monitor's default views.
        b[i].monitor = get_combo_record(i);
        if (details[i]) {
            b[i].bind(i, &b[1 - i], details[i]);
        } else {
            // A missing fighter leaves its brain unbound: its steps do nothing.
            b[i].own = nullptr;
            // The link to the other brain is kept even without a fighter. Seen from the other
            // side, op() returns null because own is null here.
            b[i].opponent = &b[1 - i];
            b[i].switch_off();
        }
    }
    // Done after the loop for both sides, linking each chip set to its fighter view and to the
    // opposing set. The view may be null here.
    b[0].chips.bind(detail0, &b[1].chips);
    b[1].chips.bind(detail1, &b[0].chips);
}

void ai_on_round_start(void*, void*)
{
    if (!g_brains) return;
    for (AiBrain& b : g_brains->brains) b.round_start_step();
}

void ai_on_fight_start(void*, void*)
{
    if (!g_brains) return;
    for (AiBrain& b : g_brains->brains) b.fight_start_step();
    // Runs once for the pair, after both brains have marked the fight as started.
    ai_chip_fight_start(&g_brains->brains[0].chips, &g_brains->brains[1].chips);
}

void ai_on_round_end(void*, void*)
{
    if (!g_brains) return;
    for (AiBrain& b : g_brains->brains) b.round_end_step();
}

void ai_on_replay_start(void*, void*)
{
    if (!g_brains) return;
    for (AiBrain& b : g_brains->brains) b.switch_off();
}

void ai_stop_brains() { ai_on_replay_start(nullptr, nullptr); }

int32_t ai_chip_eval(int32_t player, uint32_t hit_flags, int32_t hit_count, int32_t mode)
{
    AiBrain* b = brain_of(player);
    return b ? b->chips.eval(hit_flags, hit_count, mode) : 0;
}

// ---- set-up ----

void ai_clear_profile(AiBrain* brain)
{
    if (brain) brain->profile = AiProfileParams{};
}

void ai_clear_all()
{
    // Learned data, level and habit mode are left as they are. The file manager is cleared even
    // when no brains exist.
    if (g_brains) {
        for (AiBrain& b : g_brains->brains) {
            b.forced_drive = 0;
            ai_clear_profile(&b);
        }
    }
    ai_file_mng_clear();
}

namespace {

// Every set-up begins with empty learned data and no profile.
void setup_reset(AiBrain* b, int32_t owner)
{
    // Has to run before a record, file or profile is loaded, since it would wipe what they bring.
    b->reset_learned();
    ai_clear_profile(b);
    b->owner_value = owner;
}

// A set-up by preset: the level, the level table, habit mode 1, not forced to drive.
void setup_preset(AiBrain* b, int32_t level)
{
    setup_reset(b, 0);
    b->level = int16_t(level);
    b->param_mode = 0;
    b->habit_mode = 1;
    b->forced_drive = 0;
}

// A learned data record: habit mode 2, not forced to drive, then the record restored.
bool setup_record(AiBrain* b, const void* record)
{
    b->habit_mode = 2;
    b->forced_drive = 0;
    return b->load_record(record);
}

}  // namespace

bool ai_setup_from_data(int32_t player, const void* record, int32_t owner)
{
    AiBrain* b = brain_of(player);
    if (!b) return false;
    setup_reset(b, owner);
    // A null record counts as success: the learned memory stays empty, and habit mode and forced
    // driving keep their former values.
    return record ? setup_record(b, record) : true;
}

void ai_setup_with_level(int32_t player, int32_t level, const void* record)
{
    AiBrain* b = brain_of(player);
    if (!b) return;
    setup_reset(b, 0);
    if (record) setup_record(b, record);
    // Written after the record is restored, so the level passed in wins over anything the record
    // may set. A failed restore does not stop the set-up.
    b->level = int16_t(level);
    b->param_mode = 0;
    b->habit_mode = 2;
    b->forced_drive = 0;
}

void ai_setup_by_type(int32_t side, int32_t level, int32_t chara)
{
    AiBrain* b = brain_of(side);
    const int32_t file = ai_preset_file(chara);
    // Tested before anything is reset, so a character without a preset file leaves the brain
    // unchanged.
    if (!b || file < 0) return;
    setup_preset(b, level);
    ai_file_load_into(1, b, file);
}

void ai_setup_from_profile(int32_t player, int32_t level, int32_t file_number, const AiProfileParams* profile)
{
    AiBrain* b = brain_of(player);
    if (!b) return;
    setup_preset(b, level);
    // Copied after setup_preset, which clears the profile. A negative file number means that no
    // file is loaded.
    if (profile) b->profile = *profile;
    if (file_number >= 0) ai_file_load_into(1, b, file_number);
}

void ai_set_level(int32_t player, int32_t level)
{
    if (AiBrain* b = brain_of(player)) b->level = int16_t(level);
}

void ai_set_player_flag(int32_t side, int32_t value)
{
    // Takes effect at the next frame_step, which turns it into bit 27 if the brain is not driving.
    // Only the low byte is kept, so 256 would count as off.
    if (AiBrain* b = brain_of(side)) b->learn_from_player = uint8_t(value);
}

void ai_set_player_flag2(int32_t side, int32_t value)
{
    // The set-ups that take a level or a record switch forced driving off, so it has to be set
    // after them to last.
    if (AiBrain* b = brain_of(side)) b->forced_drive = uint8_t(value);
}

void ai_files_request() { ai_file_mng_request(); }
bool ai_files_loading() { return ai_file_mng_loading(); }
void ai_files_release() { ai_file_mng_release(); }

bool ai_export_data(int32_t player, void* record, int32_t options)
{
    const AiBrain* b = brain_of(player);
    if (!b || !record) return false;
    return ai_data_serialize(b, record, 0, options);
}

bool ai_export_data_checked(int32_t player, void* record, int32_t owner, bool* matches, int32_t options)
{
    const AiBrain* b = brain_of(player);
    // Owner 0 matches any brain. The result is only reported: the export below goes ahead even
    // when the owners differ.
    if (matches) *matches = record && b && (owner == 0 || owner == b->owner_value);
    return ai_export_data(player, record, options);
}

float ai_data_stats(int32_t player)
{
    const AiBrain* b = brain_of(player);
    if (!b) return -1.0f;
    // The statistics are worked out from a serialized copy, held in a temporary block that is
    // freed before returning. -1 stands for no brain or no memory.
    void* record = module_heap_alloc(0, size_t(ai_data_record_size()), "TMP", 16);
    if (!record) return -1.0f;
    ai_data_serialize(b, record, 1, 21);
    const float ratio = ai_data_ratios(record);
    module_heap_free(0, record);
    return ratio;
}
