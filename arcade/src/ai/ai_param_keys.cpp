// The AI parameters of an enemy entry: the keys that spell them, the override a brain takes from
// them in the challenge mode and the team course, and its application to the learned memory.
#include <algorithm>
#include <cstring>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_param.h"
#include "arcade/src/select/play_mode.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"

namespace {

// A present, non-empty value; null for a missing or empty key.
const std::string* value_of(Properties* p, const std::string& key)
{
    // The pointer is the one get_property gave, not a copy; ai_param_read copies the text into its
    // record.
    const std::string* v = p->get_property(key);
    return v && !v->empty() ? v : nullptr;
}

// Reads one scalar key; a missing or empty one leaves the field 0 and clears the flag.
void read_scalar(Properties* p, const std::string& key, int32_t* field, uint8_t* all)
{
    // The field is not written when the key is missing; its 0 comes from the record reset in
    // ai_param_read. The flag is only ever cleared, so one missing key is remembered through all
    // later reads.
    if (const std::string* v = value_of(p, key))
        *field = prj::string_to_long(*v, 10);
    else
        *all = 0;
}

// Caps at 500 before the cast and cuts the fraction: 25 by 1.5 gives 37, 400 by 2 gives 500. The
// factor must not be negative, which the clamps in finish_load ensure.
uint16_t scaled(uint16_t weight, float factor) { return uint16_t(std::min(500.0f, float(weight) * factor)); }

}  // namespace

bool ai_param_read(AiProfileParams* r, Properties* p, const std::string& prefix)
{
    *r = AiProfileParams{};
    uint8_t all = 1;
    read_scalar(p, prefix + ".ai_attack_param", &r->attack, &all);
    read_scalar(p, prefix + ".ai_guard_ta", &r->guard_stand, &all);
    read_scalar(p, prefix + ".ai_guard_sy", &r->guard_crouch, &all);
    read_scalar(p, prefix + ".ai_retcntr", &r->return_counter, &all);
    read_scalar(p, prefix + ".ai_ukemi", &r->rising, &all);
    read_scalar(p, prefix + ".ai_start_kamae", &r->start_stance, &all);
    // A missing key leaves 0, which finish_load takes as preset 0. A negative value has to be
    // written out to keep the learned counters of that row.
    for (int32_t i = 0; i < 7; ++i) read_scalar(p, prefix + ".ai_type" + std::to_string(i), &r->presets[i], &all);
    for (int32_t n = 0; n < 5; ++n) {
        const std::string* name = value_of(p, prefix + ".ai_motion_num" + std::to_string(n));
        const std::string* param = value_of(p, prefix + ".ai_motion_param" + std::to_string(n));
        // A motion slot needs both its keys. An incomplete one is skipped without clearing the
        // flag, so all_present says nothing about the motions.
        if (!name || !param) continue;
        r->motion_names[n] = *name;
        r->motion_params[n] = prj::string_to_long(*param, 10);
    }
    // The keys count from 1 to 6, the slots from 0 to 5.
    for (int32_t k = 0; k < 6; ++k) read_scalar(p, prefix + ".ai_nagenuke" + std::to_string(k + 1), &r->escapes[k], &all);
    r->all_present = all;
    return true;
}

// Keeps the two sides adding up to 100: 35 gives 35 and 65, 130 gives 100 and 0, -5 gives 0 and
// 100.
void ai_param_set_pair(AiYesNo* pair, int32_t percent)
{
    const int32_t p = std::clamp(percent, 0, 100);
    pair->yes = uint16_t(p);
    pair->no = uint16_t(100 - p);
}

void ai_param_set_return_counter(AiLearnedMemory* m, int32_t percent) { ai_param_set_pair(&m->attack.returns, percent); }
void ai_param_set_stand_guard(AiLearnedMemory* m, int32_t percent) { ai_param_set_pair(&m->guards.stand, percent); }
void ai_param_set_crouch_guard(AiLearnedMemory* m, int32_t percent) { ai_param_set_pair(&m->guards.crouch, percent); }

void ai_param_set_escape(AiLearnedMemory* m, int32_t slot, int32_t percent)
{
    // The slot indexes two separate arrays, so a bad one is dropped before either is written.
    if (slot < 0 || slot >= 6) return;
    AiYesNo pair;
    ai_param_set_pair(&pair, percent);
    m->escapes.yes[slot] = pair.yes;
    m->escapes.no[slot] = pair.no;
}

void ai_param_set_rising(AiLearnedMemory* m, int32_t percent) { ai_param_set_pair(&m->rising_pair.pair, percent); }

void ai_param_set_start_stance(AiLearnedMemory* m, int32_t percent)
{
    AiYesNo pair;
    ai_param_set_pair(&pair, percent);
    m->start_stance[0] = uint8_t(pair.yes);
    m->start_stance[1] = uint8_t(pair.no);
}

// The amount is clamped before the addition so that an extreme value cannot overflow the sum. A
// counter of 300 plus 450 ends at 500.
void ai_param_add_counter(uint16_t* counter, int32_t amount)
{
    *counter = uint16_t(std::clamp(int32_t(*counter) + std::clamp(amount, -500, 500), 0, 500));
}

void ai_override_add_deltas(AiLearnedMemory* m, const AiParamOverride& o)
{
    const auto add = [&](AiDefenceEntry& e) {
        for (int32_t k = 0; k < 7; ++k) {
            uint16_t& c = e.counts[k];
            // Without this skip the lower bound of 1 would turn untouched zero counters into 1.
            // With a delta of -30 a counter of 10 ends at 1, while 0 stays 0.
            if (c == 0 && o.deltas[k] <= 0) continue;
            c = uint16_t(std::clamp(int32_t(c) + o.deltas[k], 1, 500));
        }
    };
    for (auto& by_class : m->defence.entries)
        for (auto& by_bucket : by_class)
            for (AiDefenceEntry& e : by_bucket) add(e);
    for (auto& row : m->rows)
        for (AiDefenceEntry& e : row) add(e);
}

void ai_override_split_three_way(AiLearnedMemory* m, const AiParamOverride& o)
{
    // Shares 40 and 35 leave 25. Shares 70 and 50 leave -20, which is raised to 1, so the stored
    // group need not add up to 100.
    const int32_t shares[3] = {o.three_way[0], o.three_way[1], 100 - o.three_way[0] - o.three_way[1]};
    for (int32_t k = 0; k < 3; ++k) m->three_way.counts[k] = uint16_t(std::clamp(shares[k], 1, 500));
}

void ai_param_override_clear(AiParamOverride* o)
{
    // Zero would be a valid preset number, so presets and motions get -1 after the wipe.
    std::memset(o, 0, sizeof(*o));
    for (int16_t& n : o->presets) n = -1;
    for (int32_t& m : o->motions) m = -1;
}

// The override is cleared before the mode test, so in other modes it stays inactive and
// finish_load does nothing. The profile must be filled before this call.
void ai_apply_mode_params(AiBrain* b)
{
    AiParamOverride& o = b->mode_override;
    ai_param_override_clear(&o);
    const int32_t mode = get_play_mode();
    if (mode != 2 && mode != 3) return;
    const AiProfileParams& r = b->profile;
    for (int32_t n = 0; n < 5; ++n) {
        // The cast to unsigned keeps the shift free of sign bits, and the cast to 16 bits brings
        // the sign back. The value 275120278 splits into motion 4198 and 150 percent; -1 gives a
        // negative id and leaves the slot at none.
        const int16_t high = int16_t(uint32_t(r.motion_params[n]) >> 16);
        if (high < 0) continue;
        o.motions[n] = high;
        o.percents[n] = int16_t(r.motion_params[n] & 0xFFFF);
    }
    for (int32_t i = 0; i < 7; ++i) o.presets[i] = int16_t(r.presets[i]);
    o.attack = int16_t(r.attack);
    o.guard_stand = int16_t(r.guard_stand);
    o.guard_crouch = int16_t(r.guard_crouch);
    o.return_counter = int16_t(r.return_counter);
    for (int32_t k = 0; k < 6; ++k) o.escapes[k] = int16_t(r.escapes[k]);
    o.rising = int16_t(r.rising);
    o.start_stance = int16_t(r.start_stance);
    // Set without looking at all_present, so zeros from missing keys are applied like written
    // ones.
    o.active = 1;
}

// Changes the learned memory in place, so it must run after that memory is filled, and once per
// fill: the presets and pairs are overwritten, but the attack weights are multiplied and a second
// run would scale them again.
void AiBrain::finish_load()
{
    const AiParamOverride& o = mode_override;
    if (!o.active) return;
    AiLearnedMemory& m = learn;
    for (int32_t i = 0; i < 7; ++i) {
        if (o.presets[i] < 0) continue;
        const uint16_t* preset = ai_defence_preset(o.presets[i]);
        // Collects the targets in the order of the preset's groups: seven for each of the first
        // two classes, then one bucket of the next two, then the two extra rows. The other buckets
        // of those two classes keep their learned counters.
        AiDefenceEntry* groups[18];
        for (int32_t b = 0; b < 7; ++b) {
            groups[b] = &m.defence.entries[i][0][b];
            groups[7 + b] = &m.defence.entries[i][1][b];
        }
        groups[14] = &m.defence.entries[i][2][3];
        groups[15] = &m.defence.entries[i][3][3];
        groups[16] = &m.rows[0][i];
        groups[17] = &m.rows[1][i];
        for (int32_t g = 0; g < 18; ++g)
            for (int32_t k = 0; k < 7; ++k) groups[g]->counts[k] = std::min<uint16_t>(preset[g * 7 + k], 500);
    }

    const int32_t a = o.attack > 100 ? 100 : std::max<int32_t>(o.attack, 0);
    const auto reweight = [&](AiAttackList& list) {
        for (AI_AIAttackData& e : list) {
            const AiMotionEntry* entry = e.index == kAiNoEntry ? nullptr : ai_motion_entry(this, e.index);
            if (!entry) continue;
            // An entry is known by its first motion, or by its main one when it has no first; with
            // neither it keeps its weight.
            const int32_t motion = entry->first != -1 ? entry->first : entry->main;
            if (motion == -1) continue;
            // 50 is neutral. With 75, throws are scaled by 0.5 and other attacks by 1.5, so a
            // weight of 40 becomes 20 or 60.
            if (a != 50) e.weight = scaled(e.weight, (ai_is_throw_motion(motion) ? float(100 - a) : float(a)) / 50.0f);
            const int32_t main = entry->main != -1 ? entry->main : motion;
            // Each matching slot multiplies again, on the already capped weight: 400 at attack 75
            // is held at 500, and 50 percent then gives 250.
            for (int32_t n = 0; n < 5; ++n)
                if (o.motions[n] == motion || o.motions[n] == main)
                    e.weight = scaled(e.weight, float(std::clamp(o.percents[n], 0, 10000)) / 100.0f);
        }
    };
    for (auto& row : m.lists.near)
        for (AiAttackList& list : row) reweight(list);
    for (AiAttackList& list : m.lists.far) reweight(list);

    // Unlike the presets, these pairs have no "none" value: an active override replaces all of
    // them.
    ai_param_set_return_counter(&m, o.return_counter);
    ai_param_set_stand_guard(&m, o.guard_stand);
    ai_param_set_crouch_guard(&m, o.guard_crouch);
    for (int32_t k = 0; k < 6; ++k) ai_param_set_escape(&m, k, o.escapes[k]);
    ai_param_set_rising(&m, o.rising);
    ai_param_set_start_stance(&m, o.start_stance);
}
