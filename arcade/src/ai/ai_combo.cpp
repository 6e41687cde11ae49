// The combo store: the packed keys of a watched player, the combos they land, the choice of a
// learned combo that starts with the fighter's current motion, and its play-back key by key.
#include "arcade/src/ai/ai_combo.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/random_stream.h"

// ---- the per-combo operations ----

namespace ai_cmb {

void ComboData::add_motion(int32_t motion, uint8_t mark) { motnum.push_back({motion, mark}); }

void ComboData::append_motions(const std::vector<MotBuf>& motions) { motnum.insert(motnum.end(), motions.begin(), motions.end()); }

// Relation 0 counts in chr_normal and any other value in chr_mirror. A character outside 0 to
// kComboCharaCount - 1 is ignored, so callers may pass an id without checking it.
void ComboData::add_count(int32_t chara, int32_t relation, uint32_t n)
{
    if (chara < 0 || chara >= kComboCharaCount) return;
    std::vector<uint16_t>& table = relation ? chr_mirror : chr_normal;
    // The table gets its full size on its first count, so a combo without counts for one relation
    // may hold an empty table there.
    if (table.size() < size_t(kComboCharaCount)) table.resize(size_t(kComboCharaCount));
    table[size_t(chara)] = add_saturated16(table[size_t(chara)], n);
}

uint16_t ComboData::get_count(int32_t chara, int32_t relation) const
{
    // Reads without growing the table: an empty or short table answers 0, the same as a character
    // without landings.
    const std::vector<uint16_t>& table = relation ? chr_mirror : chr_normal;
    if (chara < 0 || size_t(chara) >= table.size() || chara >= kComboCharaCount) return 0;
    return table[size_t(chara)];
}

bool ComboData::has_counts(int32_t relation) const
{
    const std::vector<uint16_t>& table = relation ? chr_mirror : chr_normal;
    return std::any_of(table.begin(), table.end(), [](uint16_t c) { return c != 0; });
}

// The sum is formed in 64 bits so that a large n cannot wrap before the cap: 65530 plus 10 gives
// 65535, not 4.
uint16_t add_saturated16(uint16_t value, uint32_t n) { return uint16_t(std::min<uint64_t>(65535u, uint64_t(value) + n)); }

int32_t bit_count32(uint32_t value)
{
    int32_t n = 0;
    // value & (value - 1) clears the lowest set bit, so the loop runs once per set bit: 0b1010
    // becomes 0b1000, then 0, giving 2.
    for (; value != 0; value &= value - 1) ++n;
    return n;
}

int32_t cond_bit_count(const ComboData& combo) { return bit_count32(combo.cond); }

bool has_count(const ComboData& combo, int32_t chara, int32_t relation) { return combo.get_count(chara, relation) != 0; }

bool has_count_either(const ComboData& combo, int32_t chara) { return has_count(combo, chara, 0) || has_count(combo, chara, 1); }

bool same_sequence(const ComboData& a, const ComboData& b)
{
    // An empty sequence equals nothing, not even another empty one, so a record without motions
    // cannot become a twin.
    if (a.motnum.empty() || a.motnum.size() != b.motnum.size() || a.cmbcnt != b.cmbcnt) return false;
    for (size_t i = 0; i < a.motnum.size(); ++i)
        if (a.motnum[i].motion != b.motnum[i].motion || a.motnum[i].flag != b.motnum[i].flag) return false;
    return true;
}

// The motions and the hit count stay as they are in the target, because twins found by
// same_sequence already agree on them. Damage and keys follow the newest landing, while conditions
// and counts accumulate.
void merge_into(ComboData* into, const ComboData& from)
{
    into->cmbdmg = from.cmbdmg;
    into->input = from.input;
    into->kver = from.kver;
    into->cond |= from.cond;
    for (int32_t c = 0; c < kComboCharaCount; ++c)
        for (int32_t r = 0; r < 2; ++r) into->add_count(c, r, from.get_count(c, r));
}

}  // namespace ai_cmb

// ---- the key ring ----

uint16_t ai_combo_pack_key(int32_t input, uint8_t option1, uint8_t option2)
{
    const uint32_t w = uint32_t(input);
    // Bits 0 to 2 of the word stay in place, bits 4 to 7 move down to 3 to 6, and the options
    // become bits 7 and 8; the other input bits are lost. Input 0x35 with option1 set gives 5 |
    // 0x18 | 0x80 = 0x9D, which next_input turns back into 0x35 and option1 = 1.
    return uint16_t((w & 0x7u) | ((w >> 4 & 0xFu) << 3) | (option1 ? 0x80u : 0u) | (option2 ? 0x100u : 0u));
}

bool KeyRing::extract(int32_t frames, int32_t length, std::list<ai_cmb::KeyBuf>* out) const
{
    // 511 is the furthest reach back, and a length above frames would run past the write position
    // into the oldest keys.
    if (frames > 511 || frames < length) return false;
    out->clear();
    int32_t at = int32_t(position) - frames;
    // The start may lie before the ring's first slot: position 2 with frames 5 gives -3, which
    // becomes 509, and the loop then wraps from 511 to 0.
    if (at < 0) at += 512;
    for (int32_t i = 0; i < length; ++i) {
        const uint16_t key = keys[(at + i) % 512];
        if (!out->empty() && out->back().first == key)
            ++out->back().second;
        else
            out->push_back({key, 1});
    }
    return true;
}

// ---- the store ----

AI_AICombo::AI_AICombo() { reset(); }

AI_AICombo::~AI_AICombo() { reset(); }

void AI_AICombo::reset()
{
    start_kind = phase = chain_state = 0;
    frames = combo_length = finish_length = 0;
    abort = 0;
    last_hit_count = 0;
    working.reset();
    pending.clear();
    // playing points into learned, so it is dropped before the list is emptied. The cursor may
    // keep a stale value, as next_input reads it only while playing is set.
    playing = nullptr;
    frames_left = 0;
    std::memset(ring.keys, 0, sizeof(ring.keys));
    ring.position = 0;
    learned.clear();
}

void AI_AICombo::record_key(int32_t input, uint8_t option1, uint8_t option2)
{
    ring.keys[ring.position % 512] = ai_combo_pack_key(input, option1, option2);
    ring.position = (ring.position + 1) % 512;
}

// Keeps a pointer to the combo and an iterator into its key list, so the combo must stay alive
// with its keys unchanged until play-back ends. A null combo or one without keys just stops the
// current play-back.
void AI_AICombo::play(const ai_cmb::ComboData* combo)
{
    playing = nullptr;
    frames_left = 0;
    if (!combo || combo->input.empty()) return;
    playing = combo;
    cursor = combo->input.begin();
    frames_left = cursor->second;
}

bool AI_AICombo::next_input(AiOutput* output)
{
    const auto stop = [&] {
        output->word = 0;
        output->option1 = output->option2 = output->ready = 0;
        playing = nullptr;
        frames_left = 0;
        return false;
    };
    if (!playing) return stop();
    // The current key has used up its frames. Keys with a run of 0 are skipped, since decrementing
    // a frame count of 0 would wrap to 65535.
    if (frames_left == 0) {
        do {
            ++cursor;
        } while (cursor != playing->input.end() && cursor->second == 0);
        if (cursor == playing->input.end()) return stop();
        frames_left = cursor->second;
    }
    const uint16_t key = cursor->first;
    // A non-zero key version means packed keys, which are unfolded into word and options. With
    // version 0 the key is the word itself, and the option and ready fields are left as the caller
    // had them.
    if (playing->kver != 0) {
        output->word = int32_t((key & 0x7u) | ((key >> 3 & 0xFu) << 4));
        output->option1 = uint8_t(key >> 7 & 1u);
        output->option2 = uint8_t(key >> 8 & 1u);
        output->ready = 1;
    } else {
        output->word = key;
    }
    --frames_left;
    return true;
}

bool AI_AICombo::is_learning() const { return phase != 0; }

bool AI_AICombo::erase_at(uint64_t n)
{
    if (n >= learned.size()) return false;
    auto it = learned.begin();
    std::advance(it, n);
    // Play-back is stopped first because playing and the cursor point into the node about to be
    // freed.
    if (&*it == playing) play(nullptr);
    learned.erase(it);
    return true;
}

const ai_cmb::ComboData* AI_AICombo::at(uint64_t n) const
{
    if (n >= learned.size()) return nullptr;
    auto it = learned.begin();
    std::advance(it, n);
    return &*it;
}

ai_cmb::ComboData* AI_AICombo::find(const ai_cmb::ComboData& w)
{
    for (ai_cmb::ComboData& c : learned)
        if (ai_cmb::same_sequence(c, w)) return &c;
    return nullptr;
}

void AI_AICombo::commit(const ai_cmb::ComboData& w)
{
    if (w.motnum.empty()) return;
    // Both paths below can invalidate a running play-back: a merge replaces the key list under the
    // cursor, and an insertion into a full store may erase the playing combo.
    playing = nullptr;
    frames_left = 0;
    if (ai_cmb::ComboData* found = find(w)) {
        ai_cmb::merge_into(found, w);
        auto it = std::find_if(learned.begin(), learned.end(), [&](const ai_cmb::ComboData& c) { return &c == found; });
        // splice relinks the node without copying it, so pointers to the combo stay valid. Moving
        // it to the front keeps the list ordered by latest landing, which the eviction below
        // relies on.
        learned.splice(learned.begin(), learned, it);
        return;
    }
    if (learned.size() >= size_t(kAiComboMax)) {
        // Picks the victim in a full store. When five or more combos start with the new combo's
        // motion, the one of them furthest back goes, so one starter cannot crowd out the others;
        // otherwise the last of the list goes. With five such combos, the last at position 40,
        // position 40 is erased and not 63.
        auto last_same = learned.end();
        int32_t same = 0;
        for (auto it = learned.begin(); it != learned.end(); ++it)
            if (!it->motnum.empty() && it->motnum.front().motion == w.motnum.front().motion) {
                ++same;
                last_same = it;
            }
        learned.erase(same >= 5 ? last_same : std::prev(learned.end()));
    }
    learned.push_front(w);
}

// ---- side relation and start conditions ----

int32_t ai_combo_mirror(const AiBrain* b)
{
    const RobDetail* o = b->op();
    if (!b->own || !o) return 0;
    // Bit 3 of the XOR is set exactly when the two fighters differ in that bit.
    return ((b->own->get_state()->mot.motion_state_bits ^ o->get_state()->mot.motion_state_bits) & 0x8u) ? 1 : 0;
}

uint32_t ai_combo_cond_of(const AiBrain* b, int32_t start_kind)
{
    if (start_kind == 2) return 1u << 0;
    if (start_kind == 3) return 1u << 1;
    const uint32_t h = b->own ? *b->own->get_hit_attr() : 0;
    // Without bit 0 the other attribute bits are not looked at, and the result is the same bit 9
    // as when no test matches.
    if (!(h & 1u)) return 1u << 9;
    // The order decides when several attribute bits are set, as the first match wins: with bits 0,
    // 2 and 6 set the result is condition bit 2, not bit 6. Either of bits 18 and 19 gives
    // condition bit 8.
    static const struct {
        uint32_t mask;
        int32_t bit;
    } kTests[] = {{1u << 6, 2}, {1u << 21, 3}, {1u << 25, 4}, {1u << 20, 5}, {1u << 2, 6}, {1u << 13, 7}, {3u << 18, 8}};
    for (const auto& t : kTests)
        if (h & t.mask) return 1u << t.bit;
    return 1u << 9;
}

// ---- choosing and playing ----

namespace {

int16_t opponent_hits(const AiBrain* b)
{
    const RobDetail* o = b->op();
    return o ? o->get_state()->action.hit_count : 0;
}

}  // namespace

// Detects the frame on which a start happens by comparing with the snapshot and the previous hit
// count, then lets a percentage draw decide whether ai_combo_select runs. The three tests are
// ranked, so entering state 5 wins over a first hit, and that over a starter motion.
bool ai_combo_try(AiBrain* b)
{
    AI_AICombo& s = b->combos;
    if (!b->own) return false;
    const int32_t motion = b->own->get_motion_id();
    const int16_t hits = opponent_hits(b);
    s.start_kind = 0;
    // Only the change into state 5 counts, so staying in it does not start again; a missing
    // snapshot is taken as a change.
    if (b->own->get_action_state() == 5 && (!b->snapshot || b->snapshot->action_state != 5))
        s.start_kind = 2;
    else if (hits == 1 && s.last_hit_count == 0 && !ai_test_bit(b->own->get_action_flags(), 19))
        s.start_kind = 1;
    else if (ai_id_in_list(b, motion) && (!b->snapshot || motion != b->snapshot->motion_id))
        s.start_kind = 3;
    // Stored after the tests above, which need the old value, and on frames without a start too,
    // so that the next frame can see a rise from 0 to 1.
    s.last_hit_count = hits;
    if (b->monitor) b->monitor->selected_combo = -1;
    if (s.start_kind == 0 || s.learned.empty()) return false;
    // p[6] is a percentage: 30 lets draws 0 to 29 through. The draw comes after the early returns,
    // so frames with no start or an empty store leave the random stream untouched.
    if (random_u32(0) % 100 >= b->params.level.p[6]) return false;
    return ai_combo_select(b);
}

bool ai_combo_select(AiBrain* b)
{
    const RobDetail* o = b->op();
    if (!b->own || !o) return false;
    AI_AICombo& s = b->combos;
    const int32_t motion = b->own->get_motion_id();
    const int32_t chara = o->get_chara_id();
    const int32_t relation = ai_combo_mirror(b);
    const uint32_t q = ai_combo_cond_of(b, s.start_kind);
    std::vector<SelCombo> candidates;
    uint64_t position = 0;
    for (ai_cmb::ComboData& c : s.learned) {
        const uint64_t i = position++;
        // A combo is usable only if its first motion is the one the fighter is in now, since the
        // keys are played from their beginning.
        if (c.motnum.empty() || c.motnum.front().motion != motion) continue;
        // A start under condition bit 8 rules out combos recorded under bit 6 but not under 8.
        // Other condition mismatches merely cost priority.
        if (q == (1u << 8) && !(c.cond & (1u << 8)) && (c.cond & (1u << 6))) continue;
        // A character above 20 has no counts: get_count answers 0 for it.
        int32_t priority = (q & c.cond) ? 2 : 0;
        if (c.get_count(chara, relation) > 0)
            priority += 3;
        else if (c.get_count(chara, 1 - relation) > 0)
            priority += 2;
        else if (c.has_counts(relation))
            priority += 1;
        // Inserting before the first lower priority keeps the list sorted downwards and leaves
        // equal ones in store order.
        auto at = std::find_if(candidates.begin(), candidates.end(), [&](const SelCombo& e) { return e.priority < priority; });
        candidates.insert(at, SelCombo{priority, 0, i, &c});
    }
    if (candidates.empty()) return false;
    size_t group = 0;
    uint32_t total = 0;
    // Only the group of the best priority takes part in the draw. Weights are running sums of the
    // landing counts: counts 3, 0 and 2 give weights 3, 3 and 5.
    while (group < candidates.size() && candidates[group].priority == candidates.front().priority) {
        total += candidates[group].combo->get_count(chara, relation);
        candidates[group].weight = int32_t(total);
        ++group;
    }
    const SelCombo* chosen = nullptr;
    if (total != 0) {
        const uint32_t r = random_u32(0) % total;
        // The first running sum above r wins: with weights 3, 3 and 5, r = 3 picks the third. A
        // count of 0 adds no width and cannot be drawn.
        for (size_t i = 0; i < group && !chosen; ++i)
            if (uint32_t(candidates[i].weight) > r) chosen = &candidates[i];
    } else {
        // Without any landing in this relation the group has no weights, so its members get equal
        // chances.
        chosen = &candidates[random_u32(0) % group];
    }
    s.play(chosen->combo);
    if (b->monitor) b->monitor->selected_combo = int32_t(chosen->position);
    return true;
}

// ---- learning ----

void ai_combo_learn_step(AiBrain* b)
{
    AI_AICombo& s = b->combos;
    const RobDetail* o = b->op();
    if (!b->own || !o) return;
    const RobActionWork& oa = o->get_state()->action;
    const RobFrameWork& of = o->get_state()->frame;
    const int32_t motion = b->own->get_motion_id();
    const int16_t n = oa.hit_count;
    const int16_t chain = of.combo_counter;
    const uint32_t* a = o->get_action_flags();

    if (s.phase == 0) {
        if (n != 0)
            s.start_kind = 1;
        else if (ai_test_bit(a, 20))
            s.start_kind = 2;
        else if (ai_id_in_list(b, motion))
            s.start_kind = 3;
        else
            return;
        s.phase = 1;
        s.chain_state = 0;
        s.frames = s.combo_length = s.finish_length = 0;
        s.abort = 0;
        // Starting from the present count keeps the opening hit from being taken as a new one
        // below. The code then falls through, so this frame is already recorded.
        s.last_hit_count = n;
        s.working.reset();
        s.pending.clear();
        s.working.add_count(o->get_chara_id(), ai_combo_mirror(b), 1);
        s.working.cond |= ai_combo_cond_of(b, s.start_kind);
    }

    if (s.phase == 1) {
        bool continuing = false;
        if (s.start_kind == 2) {
            // State 1 is resolved one frame after it was set: bit 9 decides between 2, where hits
            // are read from the combo counter, and 3, where hit_count stays in use.
            if (s.chain_state == 1) s.chain_state = ai_test_bit(a, 9) ? 2 : 3;
            if (ai_test_bit(a, 20)) {
                continuing = true;
                if (s.chain_state == 0 && chain == 1) s.chain_state = 1;
            }
        } else if (s.start_kind == 3) {
            continuing = ai_id_in_list(b, motion);
        }
        const int16_t count = s.start_kind == 2 && s.chain_state == 2 ? chain : n;
        if (count != 0 || continuing) {
            s.working.cmbdmg = uint8_t(oa.damage_sum_combo);
            s.working.cmbcnt = uint8_t(oa.combo_count);
            if (s.frames == 0 || b->own->get_state_flag_bit4()) {
                const int32_t state = b->own->get_action_state();
                // Motions wait in pending until a hit confirms them. The first is marked at once;
                // state 7 is accepted for that one alone.
                if (state == 1 || state == 5 || state == 19 || (state == 7 && s.frames == 0))
                    s.pending.push_back({motion, uint8_t(s.frames == 0 ? 1 : 0)});
            }
            ++s.frames;
            // A changed count confirms the pending motions, and the current one gets the hit mark.
            // combo_length moves up to this frame, so keys after the last hit are left out:
            // changes at frames 10 and 25 give 25 even if recording ends at 40.
            if (count != s.last_hit_count) {
                if (!s.pending.empty() && s.pending.back().motion == motion) s.pending.back().flag = 1;
                s.combo_length = s.frames;
                s.working.append_motions(s.pending);
                s.pending.clear();
            }
            s.last_hit_count = count;
            if (of.combo_finished[0]) s.abort = 1;
            return;
        }
        // Starts 1 and 2 need at least two hits to be worth keeping. A starter motion is exempt;
        // if it gathers no motions, commit drops the empty record.
        if ((s.start_kind != 3 && s.last_hit_count < 2) || s.abort) {
            s.phase = 0;
            return;
        }
        s.finish_length = s.frames;
        s.phase = 2;
        return;
    }

    if (s.phase == 2) {
        // A last motion still pending can yet be confirmed here; the length then grows to the
        // whole recorded span instead of ending at the previous hit.
        if (*b->own->get_hit_attr() != 0 && !s.pending.empty() && s.pending.back().motion == motion) {
            s.pending.back().flag = 1;
            s.combo_length = s.finish_length;
            s.working.append_motions(s.pending);
            s.pending.clear();
        }
        // Counting goes on while waiting, because the start of the combo moves further back in the
        // ring with each new key.
        ++s.frames;
        const int32_t phase = b->own->get_attack_phase();
        if (b->own->get_mhd_work()->head_flags[0] != 0 && (phase == 0 || phase == 1) && *b->own->get_hit_flags() == 0) return;
        // extract fails once the start is more than 511 frames back, and the combo is then dropped
        // without a commit.
        if (s.ring.extract(s.frames, s.combo_length, &s.working.input)) s.commit(s.working);
        s.phase = 0;
    }
}

// ---- statistics ----

float ai_combo_key_bytes_mean(const AiBrain* b)
{
    uint64_t sum = 0, with_keys = 0;
    for (const ai_cmb::ComboData& c : b->combos.learned)
        if (!c.input.empty()) {
            sum += c.input.size() * 4;
            ++with_keys;
        }
    // Combos without keys are left out of the mean, and a store with none that has keys gives 0
    // instead of a division by zero.
    return with_keys ? float(sum) / float(with_keys) : 0.0f;
}

// An empty store gives 0.
uint64_t ai_combo_key_bytes_max(const AiBrain* b)
{
    uint64_t most = 0;
    for (const ai_cmb::ComboData& c : b->combos.learned) most = std::max<uint64_t>(most, c.input.size() * 4);
    return most;
}
