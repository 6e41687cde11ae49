// The brain's debug actions (the AI debug menu's, which no game path opens) and the accessors of
// its instruction board.
#include "arcade/src/ai/ai_debug.h"

#include <iterator>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/ctrl/combo_data.h"

namespace {

// The brain whose monitor it is; null when none.
AiBrain* brain_of_monitor(const AiMonitor* monitor)
{
    for (int32_t p = 0; p < 2; ++p) {
        AiBrain* b = ai_brain(p);
        if (monitor && b && b->monitor == monitor) return b;
    }
    return nullptr;
}

void say(AiBrain* b, const char* text)
{
    if (b->monitor) b->monitor->message = text;
}

// The monitor's selected learned combo, unless it is the monitor's own record.
ai_cmb::ComboData* selected_combo(AiBrain* b)
{
    AiMonitor* m = b->monitor;
    if (!m || !m->combo_view || m->combo_view == &m->default_combo) return nullptr;
    for (ai_cmb::ComboData& c : b->combos.learned)
        if (&c == m->combo_view) return &c;
    return nullptr;
}

void set_condition(AiMonitor* monitor, bool on)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b) return;
    ai_cmb::ComboData* c = selected_combo(b);
    const uint32_t n = monitor->selected_condition;
    if (!c || n >= 10) return;
    if (on)
        c->cond |= 1u << n;
    else
        c->cond &= ~(1u << n);
}

// The manager's list holding only this brain's selected file of the developer directory; false
// (nothing changed) while a file of the manager is pending.
bool queue_selected_file(AiBrain* b)
{
    if (ai_file_mng_forward5()) return false;
    ai_file_mng_clear();
    ai_file_load_into(0, b, b->monitor ? b->monitor->selected_file : 0);
    return true;
}

// The override's 31 16-bit values in record order: deltas, presets, reserved values, the four
// scalars, the six throw escapes, rising, start stance and the two three-way values.
void override_values(AiParamOverride* o, int16_t* out[31])
{
    int32_t n = 0;
    for (int16_t& v : o->deltas) out[n++] = &v;
    for (int16_t& v : o->presets) out[n++] = &v;
    for (int16_t& v : o->reserved) out[n++] = &v;
    out[n++] = &o->attack;
    out[n++] = &o->guard_stand;
    out[n++] = &o->guard_crouch;
    out[n++] = &o->return_counter;
    for (int16_t& v : o->escapes) out[n++] = &v;
    out[n++] = &o->rising;
    out[n++] = &o->start_stance;
    for (int16_t& v : o->three_way) out[n++] = &v;
}

// A file step that does not end its load is taken up again; a load that never ends stops here.
constexpr int32_t kLoadStepLimit = 1 << 20;

}  // namespace

void ai_debug_init(AiMonitor*, int32_t* value)
{
    if (value) *value = 0xFFFF;
}

void ai_debug_reset(AiMonitor* monitor)
{
    if (AiBrain* b = brain_of_monitor(monitor)) b->reset_learned();
}

void ai_debug_append_combos(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b || !b->opponent) return;
    // The store keeps at most 64 combos: copies beyond that are not taken.
    for (const ai_cmb::ComboData& c : b->opponent->combos.learned) {
        if (b->combos.learned.size() >= size_t(kAiComboMax)) break;
        b->combos.learned.push_back(c);
    }
    say(b, "COMBO APPENDED");
}

void ai_debug_combo_off(AiMonitor* monitor) { set_condition(monitor, false); }
void ai_debug_combo_on(AiMonitor* monitor) { set_condition(monitor, true); }

void ai_debug_copy_combos(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b || !b->opponent) return;
    b->combos.play(nullptr);
    b->combos.learned = b->opponent->combos.learned;
    say(b, "COMBO COPIED");
}

void ai_debug_erase_combo(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b) return;
    // The monitor's view of the erased combo falls back to its own record.
    if (b->combos.at(monitor->combo_selector) == monitor->combo_view) monitor->combo_view = &monitor->default_combo;
    b->combos.erase_at(monitor->combo_selector);
    say(b, "CLEARED");
}

void ai_debug_load(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b || !queue_selected_file(b)) return;
    const bool requested = ai_file_mng_request();
    for (int32_t i = 0; i < kLoadStepLimit && ai_file_mng_loading(); ++i) ai_file_mng_debug_a();
    ai_file_mng_release();
    ai_file_mng_clear();
    say(b, requested ? "LOADED" : "LOAD FAILED");
}

void ai_debug_save(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b || !queue_selected_file(b)) return;
    // A save that failed (its line names the file and the cause) is not told as saved.
    const bool saved = ai_file_mng_debug_b();
    ai_file_mng_release();
    ai_file_mng_clear();
    say(b, saved ? "SAVED" : "SAVE FAILED");
}

void ai_debug_copy_presets(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b) return;
    int16_t* fields[31];
    override_values(&b->mode_override, fields);
    for (int32_t i = 0; i < 31; ++i) *fields[i] = monitor->preset_values[i];
    b->finish_load();
}

void ai_debug_copy_stand_counts(AiMonitor* monitor)
{
    AiBrain* b = brain_of_monitor(monitor);
    if (!b || !b->opponent) return;
    b->learn.defence = b->opponent->learn.defence;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t s = 0; s < 7; ++s) b->learn.rows[r][s] = b->opponent->learn.rows[r][s];
    say(b, "STAND COUNT COPIED");
}

int32_t ai_brain_board_state(int32_t player)
{
    const AiBrain* b = ai_brain(player);
    return b ? ai_board_peek(&b->board) : -1;
}

float ai_brain_board_entry(int32_t player, int32_t level)
{
    const AiBrain* b = ai_brain(player);
    return b && level >= 0 && level < 5 ? ai_board_level(&b->board, level) : 0.0f;
}

bool ai_brain_board_entry_test(int32_t player, int32_t directive)
{
    AiBrain* b = ai_brain(player);
    return b && directive >= -1 && directive < 3 && ai_board_start_directive(&b->board, directive);
}

float ai_brain_board_entry_value(int32_t player, int32_t directive, bool* ended)
{
    bool flag = false;
    const AiBrain* b = ai_brain(player);
    const float phase = b && directive >= -1 && directive < 3 ? ai_board_directive_phase(&b->board, directive, &flag) : 0.0f;
    if (ended) *ended = flag;
    return phase;
}

uint8_t ai_brain_board_fight_started(int32_t player)
{
    const AiBrain* b = ai_brain(player);
    return b ? b->round_work.fight_started : 0;
}

int32_t ai_brain_board_entry_count(int32_t player, int32_t level)
{
    const AiBrain* b = ai_brain(player);
    return b ? ai_board_level_class(&b->board, level) : 0;
}

void ai_brain_board_set_entry(int32_t player, int32_t level, int32_t step)
{
    if (AiBrain* b = ai_brain(player)) ai_board_set_level(&b->board, level, step);
}

uint8_t ai_brain_board_entry_flag(int32_t player, int32_t mark)
{
    AiBrain* b = ai_brain(player);
    return b && mark >= -1 && mark < 3 ? ai_board_take_mark(&b->board, mark) : 0;
}
