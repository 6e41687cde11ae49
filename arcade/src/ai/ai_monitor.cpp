// The learning monitor: once per frame each brain's learning and driving state is summed up in
// its player's monitor record, and the monitor's view selectors are resolved to what they show.
#include <cstring>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

// Fills a brain's monitor record in two separate passes. ai_monitor_update copies state out of the
// brain and its learned memory: percentages, fill texts, timers and one status code.
// ai_monitor_view reads the selectors held in the same record and resolves them to counters, list
// entries and names, and ai_learn_disp runs it for both players. Each pass needs a monitor and
// has(0). The view leaves defence_counts pointing into the learned memory itself, so those numbers
// follow later learning.
constexpr const char* kEmpty = "";

uint8_t percent(const AiYesNo& pair) { return ai_pair_percent(pair.yes, pair.no); }

}  // namespace

uint8_t ai_pair_percent(uint16_t yes, uint16_t no)
{
    // An uncounted pair would divide 0 by 0, and the resulting NaN has no defined integer value.
    if (yes == 0 && no == 0) return 0;
    // The cast cuts the fraction off: 2 yes and 1 no give 66.67, stored as 66. The result is at
    // most 100, so it fits the byte.
    return uint8_t(int32_t(float(yes) / float(uint32_t(yes) + no) * 100.0f));
}

void ai_monitor_update(AiBrain* b)
{
    AiMonitor* m = b->monitor;
    if (!m) return;
    // Only the status code is reset here; the other fields keep what the last full update wrote.
    if (!b->has(0)) {
        m->status_code = 0;
        return;
    }
    m->loaded_file = b->loaded_file;
    const int32_t time = 0;  // the learning step is not timed here
    // A peak hold: a time at or above the peak replaces it and restarts 60 updates of hold. A
    // lower time first runs the hold down to 0 and only then becomes the new peak.
    if (time >= m->learn_time_peak) {
        m->learn_time_peak = time;
        m->learn_time_hold = 60;
    } else if (m->learn_time_hold > 0) {
        --m->learn_time_hold;
    } else {
        m->learn_time_peak = time;
    }
    m->learn_time = time;
    m->combo_key_bytes_max = ai_combo_key_bytes_max(b);
    m->combo_key_bytes_mean = ai_combo_key_bytes_mean(b);

    const AiLearnedMemory& l = b->learn;
    for (int32_t k = 0; k < 6; ++k) m->escape_percent[k] = ai_pair_percent(l.escapes.yes[k], l.escapes.no[k]);
    m->stand_guard_percent = percent(l.guards.stand);
    m->crouch_guard_percent = percent(l.guards.crouch);
    m->return_counter_percent = percent(l.attack.returns);
    m->rising_percent = percent(l.rising_pair.pair);

    m->filled_texts[0] = ai_stand_filled(b, 0) ? "STAND_FILLED" : kEmpty;
    m->filled_texts[1] = ai_attack_filled(b, 0) ? "ATTACK_FILLED" : kEmpty;
    // Lowered before the test, so a message set with countdown 1 is cleared in this same update. A
    // negative countdown is left alone and keeps its message.
    if (m->message_countdown > 0) --m->message_countdown;
    if (m->message_countdown == 0) m->message = kEmpty;
    m->distance_class = b->own ? ai_distance_class(b->own->get_ai_distance_value()) : 0;

    if (b->has(1)) {
        // The old status code stays while the lowered countdown is still positive: from 3, two
        // updates leave it and the third writes 2 or 1.
        if (--m->driving_countdown <= 0) m->status_code = b->state == kAiCombo ? 2 : 1;
    } else if (b->has(27)) {
        m->state_bytes[0] = uint8_t(l.stand.state);
        m->state_bytes[1] = uint8_t(l.attack.state);
        m->state_bytes[2] = uint8_t(b->combos.phase);
        m->state_bytes[3] = uint8_t(b->specials.state);
        // Several samples can be open at once, so the order is a priority: combo learning, then
        // the attack sample, then the stand sample. Attack state 2 with stand state 1 shows 8.
        if (b->combos.is_learning())
            m->status_code = 9;
        else if (l.attack.state != 0)
            m->status_code = 8;
        else if (l.stand.state == 1)
            m->status_code = 6;
        else if (l.stand.state == 2 || l.stand.state == 3)
            m->status_code = 7;
        else
            m->status_code = 5;
    } else {
        m->status_code = 0;
    }
}

void ai_monitor_view(AiBrain* b)
{
    AiMonitor* m = b->monitor;
    if (!m || !b->has(0)) return;
    if (m->instruction_switch) ai_board_print(&b->board, b->player);

    // Selectors can hold anything: out of range shows the default element or the empty text.
    const auto in = [](int32_t v, int32_t n) { return v >= 0 && v < n; };
    AiLearnedMemory& l = b->learn;
    // -1 marks a stance out of range and blocks both the defence and the attack selection below.
    const int32_t stance = in(m->view_stance, 7) ? m->view_stance : -1;
    const AiDefenceEntry* entry = nullptr;
    if (stance >= 0) {
        if (m->defence_view == 0 && in(m->view_class, 4) && in(m->view_bucket, 7))
            entry = &l.defence.entries[stance][m->view_class][m->view_bucket];
        else if (m->defence_view == 1 || m->defence_view == 2)
            entry = &l.rows[m->defence_view - 1][stance];
    }
    m->defence_counts = entry ? entry->counts : nullptr;

    // Selector 0 needs a valid bucket as well, 1 takes the stance's far list, and 2 to 9 take ex
    // lists 0 to 7, so 5 shows ex[3].
    const AiAttackList* list = nullptr;
    if (stance >= 0) {
        if (m->attack_selector == 0 && in(m->view_bucket, 7))
            list = &l.lists.near[stance][m->view_bucket];
        else if (m->attack_selector == 1)
            list = &l.lists.far[stance];
        else if (m->attack_selector >= 2 && m->attack_selector <= 9)
            list = &l.lists.ex[m->attack_selector - 2];
    }
    AI_AIAttackData shown = {kAiNoEntry, 0};
    // The list is in order of last use, so position 0 is the entry that has gone uncounted
    // longest.
    if (list && m->attack_position >= 0 && size_t(m->attack_position) < list->size()) shown = (*list)[size_t(m->attack_position)];
    m->attack_shown[0] = shown.index;
    m->attack_shown[1] = shown.weight;
    const AiMotionEntry* e = shown.index == kAiNoEntry ? nullptr : ai_motion_entry(b, shown.index);
    m->attack_names[0] = e && e->first != -1 ? get_mot_name(uint32_t(e->first)) : kEmpty;
    m->attack_names[1] = e && e->main != -1 ? get_mot_name(uint32_t(e->main)) : kEmpty;
    for (const char*& name : m->attack_names)
        if (!name) name = kEmpty;

    const ai_cmb::ComboData* combo = b->combos.at(m->combo_selector);
    // Falling back to default_combo keeps the reference below valid when the selector finds no
    // combo.
    m->combo_view = combo ? const_cast<ai_cmb::ComboData*>(combo) : &m->default_combo;
    const ai_cmb::ComboData& c = *m->combo_view;
    const bool chara_ok = in(m->combo_chara, ai_cmb::kComboCharaCount);
    m->combo_counts_view[0] = chara_ok ? c.get_count(m->combo_chara, 0) : 0;
    m->combo_counts_view[1] = chara_ok ? c.get_count(m->combo_chara, 1) : 0;
    const char* code = chara_ok ? get_chara_short_code(m->combo_chara) : nullptr;
    m->combo_texts[0] = code ? code : kEmpty;
    // The selector is a bit number in cond: with cond 0x5, flag 2 reads ENABLE and flag 1 DISABLE.
    m->combo_texts[1] = in(m->combo_flag, 10) ? ((c.cond >> m->combo_flag & 1u) ? "ENABLE" : "DISABLE") : kEmpty;
    const char* first = c.motnum.empty() ? nullptr : get_mot_name(uint32_t(c.motnum.front().motion));
    m->combo_texts[2] = first ? first : kEmpty;

    const bool slot_ok = in(m->move_pair_selector, 16);
    const int32_t pair_motion = slot_ok ? l.move_pairs.slots[m->move_pair_selector].motion : -1;
    // Going through uint32_t keeps the upper half zero: a free slot's -1 becomes 0xFFFFFFFF, not
    // 64 set bits.
    m->move_pair_view = uint64_t(uint32_t(pair_motion));
    const char* pair_name = pair_motion != -1 ? get_mot_name(uint32_t(pair_motion)) : nullptr;
    m->move_pair_name = pair_name ? pair_name : kEmpty;
}

void ai_learn_disp()
{
    for (int32_t p = 0; p < 2; ++p)
        if (AiBrain* b = ai_brain(p)) ai_monitor_view(b);
}
