// The brain's motion queries: its character's row of the AI table and the index over it, the
// common commands, the throw-escape inputs and the questions asked of motion headers.
#include "arcade/src/ai/ai_motion.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

// Answers the brain's questions about moves from its character's row of AiTypeTable, the constant
// tables below and the motion headers. ai_type_row_set comes first: it stores the row's pointers
// in brain->type, fills the special slots and has ai_motion_index_build map main motions to entry
// numbers. ai_find_motion_entry searches that index, and the number it returns is what
// ai_motion_entry and ai_motion_usable take. Apart from the two setup functions and
// ai_special_motion_take, the queries only read the brain.
constexpr AiInputStep kEnd = {0, -1};

// The macro appends kEnd to each sequence, because AiCommandData carries only a pointer and no
// step count.
#define AI_STEPS(name, ...) constexpr AiInputStep name[] = {__VA_ARGS__, kEnd}
AI_STEPS(kCmd0, {0x2, 2}, {0, 3});
AI_STEPS(kCmd1, {0x22, 2}, {0, 3});
AI_STEPS(kCmd2, {0x3, 2}, {0, 3});
AI_STEPS(kCmd3, {0x7, 2}, {0, 3});
AI_STEPS(kCmd4, {0x10, 1}, {0, 15}, {0x7, 2});
AI_STEPS(kCmd5, {0x20, 1}, {0, 15}, {0x7, 2});
AI_STEPS(kCmd6, {0x10, 1}, {0, 15}, {0x7, 2}, {0, 1}, {0x2, 2});
AI_STEPS(kCmd7, {0x20, 1}, {0, 15}, {0x7, 2}, {0, 1}, {0x2, 2});
AI_STEPS(kCmd8, {0x100, 1}, {0, 1}, {0x107, 2}, {0, 1});
AI_STEPS(kCmd9, {0x1, 2}, {0, 8});
AI_STEPS(kCmd10, {0x224, 2}, {0, 3});
AI_STEPS(kCmd11, {0x24, 2}, {0, 3});
AI_STEPS(kCmd12, {0x102, 2}, {0, 3});
AI_STEPS(kCmd13, {0x124, 2}, {0, 3});
AI_STEPS(kCmd14, {0x6, 2}, {0, 3});
AI_STEPS(kCmd15, {0, 30});
AI_STEPS(kCmd16, {0x100, 10});
#undef AI_STEPS

constexpr AiCommandData kCommonData[17] = {
    {0, 1, {}, kCmd0},   {6, 1, {}, kCmd1},   {0, 1, {}, kCmd2},   {0, 1, {}, kCmd3},   {0, 1, {}, kCmd4},
    {0, 1, {}, kCmd5},   {0, 2, {}, kCmd6},   {0, 2, {}, kCmd7},   {0, 1, {}, kCmd8},   {0, 0, {}, kCmd9},
    {0, 1, {}, kCmd10},  {0, 1, {}, kCmd11},  {0, 1, {}, kCmd12},  {0, 1, {}, kCmd13},  {0, 1, {}, kCmd14},
    {11, 0, {}, kCmd15}, {11, 0, {}, kCmd16},
};

// A command's number is its index here, and element n points at kCommonData[n], so both arrays
// must keep the same order.
constexpr AiCommand kCommon[17] = {
    {0x8, 0, 100, &kCommonData[0]},     {0x0, 0, 12, &kCommonData[1]},    {0x8, 0, 8, &kCommonData[2]},
    {0x1000, 0, 100, &kCommonData[3]},  {0x0, 0, 100, &kCommonData[4]},   {0x0, 0, 100, &kCommonData[5]},
    {0x0, 0, 100, &kCommonData[6]},     {0x0, 0, 100, &kCommonData[7]},   {0x0, 0, 100, &kCommonData[8]},
    {0x1000, 0, 100, &kCommonData[9]},  {0x0, 0, 100, &kCommonData[10]},  {0x0, 0, 100, &kCommonData[11]},
    {0x0, 0, 100, &kCommonData[12]},    {0x0, 0, 100, &kCommonData[13]},  {0x0, 0, 100, &kCommonData[14]},
    {0x0, 0, 100, &kCommonData[15]},    {0x0, 0, 100, &kCommonData[16]},
};

// Slots 0 to 2 answer throws of escape kind 0, slots 3 to 5 those of kind 1.
constexpr uint16_t AiThrowEscapeInputs[6] = {0x200, 0x0, 0x100, 0x220, 0x20, 0x120};
constexpr int32_t kFixedCommonMotions[] = {1035, 1033, -1};
// The counter table: empty in the shipped data.
constexpr int32_t kCounterTable[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Copies the bytes out, so the payload needs no 16-bit alignment; the caller must know that at + 2
// bytes exist.
uint16_t u16_at(const void* payload, size_t at)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(payload) + at, sizeof(v));
    return v;
}

// The walk ends only at the row of character 21, so that row must stay last; asking for 21 itself
// gives null.
const AiTypeRow* find_row(int32_t chara)
{
    for (const AiTypeRow* row = AiTypeTable; row->chara != 21; ++row)
        if (row->chara == chara) return row;
    return nullptr;
}

const RobDetail* opponent_of(const AiBrain* brain) { return brain->opponent ? brain->opponent->own : nullptr; }

// A missing fighter reads as the bit being clear, which the posture tests below then treat like a
// fighter without it.
bool posture_bit(const RobDetail* d) { return d && (d->get_state()->flags0 & 0x20) != 0; }

int32_t own_motion(const AiBrain* brain) { return brain->own ? brain->own->get_motion_id() : -1; }

}  // namespace

// Character 20 has a row, which ai_type_row_set accepts, but it is refused here.
bool ai_has_chara_row(int32_t chara) { return chara != 20 && find_row(chara) != nullptr; }

void ai_type_row_set(AiBrain* brain, int32_t chara)
{
    AiTypeIndex& t = brain->type;
    const AiTypeRow* row = find_row(chara);
    // Null pointers are what the motion, sequence and id queries test for, so they find nothing
    // for a character without a row.
    if (!row) {
        t.motions = nullptr;
        t.sequences = nullptr;
        t.ids = nullptr;
        t.reactions = nullptr;
        return;
    }
    t.motions = row->motions;
    t.sequences = row->sequences;
    t.ids = row->ids;
    t.reactions = row->reactions;
    AiSpecialSlots& s = brain->specials;
    s.state = 0;
    s.value = 0;
    s.motion = -1;
    // All 16 slots are freed first, since a row may list fewer motions and the previous
    // character's would otherwise still match.
    for (AiSpecialMotion& slot : s.slots) slot = {-1, 0};
    for (int i = 0; row->specials && i < 16 && row->specials[i].motion != -1; ++i) s.slots[i] = row->specials[i];
    // Must follow the assignment of t.motions, which the build walks.
    ai_motion_index_build(brain);
}

void ai_motion_index_build(AiBrain* brain)
{
    AiTypeIndex& t = brain->type;
    t.by_main.clear();
    t.count = 0;
    if (!t.motions) return;
    uint16_t n = 0;
    // n also advances over entries left out of the index, so it stays the position in the table.
    // If entry 1 of three has bit 6, entries 0 and 2 are indexed under 0 and 2, and the count is
    // 3.
    for (const AiMotionEntry* e = t.motions; !(e->flags & 0x40000000u); ++e, ++n)
        if (!(e->flags & 0x40u)) t.by_main.emplace(e->main, n);
    t.count = n;
}

const AiMotionEntry* ai_motion_entry(const AiBrain* brain, uint16_t number)
{
    const AiTypeIndex& t = brain->type;
    if (number == kAiNoEntry || !t.motions) return nullptr;
    // A number past the end falls back to entry 0 rather than null, so a non-null result does not
    // prove that the number was in range.
    return &t.motions[number >= t.count ? 0 : number];
}

bool ai_motion_usable(const AiBrain* brain, uint16_t number)
{
    const AiMotionEntry* e = ai_motion_entry(brain, number);
    if (!e || !brain->own) return false;
    if (e->flags & 0x80000000u) return false;
    const RobState* s = brain->own->get_state();
    if (s->action.drank_point < e->drink_min) return false;
    // The hit bit must be equal on both sides: an entry without bit 2 is refused while the
    // fighter's bit is set, just as one with it is refused while that bit is clear.
    if (((e->flags >> 2) & 1u) != ((brain->own->get_hit_info()[1] >> 3) & 1u)) return false;
    // With neither bit set the own posture does not matter, and with both set either one passes.
    // Bits 4 and 5 work the same way for the opponent.
    if (e->flags & 0x3u) {
        if (!(e->flags & (posture_bit(brain->own) ? 0x2u : 0x1u))) return false;
    }
    if (e->flags & 0x30u) {
        if (!(e->flags & (posture_bit(opponent_of(brain)) ? 0x20u : 0x10u))) return false;
    }
    return true;
}

uint16_t ai_find_motion_entry(const AiBrain* brain, int32_t key, const std::vector<int32_t>& seen, int32_t kind)
{
    const AiTypeIndex& t = brain->type;
    if (!t.motions || seen.empty() || key == -1) return kAiNoEntry;
    std::vector<uint16_t> numbers;
    auto range = t.by_main.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) numbers.push_back(it->second);
    // Ascending order makes the earliest table entry win when several match.
    std::sort(numbers.begin(), numbers.end());
    for (uint16_t n : numbers) {
        const AiMotionEntry& e = t.motions[n];
        if (e.kind != kind) continue;
        // An entry without a first motion matches on key and kind alone, so it hides later entries
        // with the same key and kind.
        if (e.first == -1) return n;
        if (e.first != seen.front()) continue;
        if (e.second == -1) return n;
        // A different second motion may stand anywhere in seen: first 10 and second 12 match {10,
        // 11, 12}. A second equal to the first would always be found at the front, so there
        // exactly two seen motions are required instead.
        if (e.second != e.first) {
            if (std::find(seen.begin(), seen.end(), e.second) != seen.end()) return n;
        } else if (seen.size() == 2) {
            return n;
        }
    }
    return kAiNoEntry;
}

const AiSequenceEntry* ai_sequence_entry(const AiBrain* brain, int32_t first)
{
    for (const AiSequenceEntry* e = brain->type.sequences; e && e->data; ++e)
        if (e->first == first) return e;
    return nullptr;
}

const AiInputStep* ai_sequence_data(const AiBrain* brain, int32_t first)
{
    const AiSequenceEntry* e = ai_sequence_entry(brain, first);
    return e ? e->data : nullptr;
}

int32_t ai_sequence_follow(const AiBrain* brain, int32_t first)
{
    const AiSequenceEntry* e = ai_sequence_entry(brain, first);
    return e ? e->follow : -1;
}

int32_t ai_sequence_test(const AiBrain* brain, int32_t first, int32_t current)
{
    // The first entry that decides wins. Alternatives are compared in each entry passed, whatever
    // its first motion, so table order affects the result.
    for (const AiSequenceEntry* e = brain->type.sequences; e && e->data; ++e) {
        if (e->first == first && e->follow == current) return 1;
        for (int32_t alt : e->alternatives)
            if (alt != -1 && alt == current) return -1;
    }
    return 0;
}

bool ai_id_in_list(const AiBrain* brain, int32_t value)
{
    for (const int32_t* id = brain->type.ids; id && *id != -1; ++id)
        if (*id == value) return true;
    return false;
}

bool ai_is_special_motion(const AiBrain* brain)
{
    const int32_t m = own_motion(brain);
    // Free slots hold -1, which is also the motion of a brain without a fighter; the first test
    // keeps the two from matching.
    for (const AiSpecialMotion& s : brain->specials.slots)
        if (s.motion != -1 && s.motion == m) return true;
    return false;
}

bool ai_special_motion_take(AiBrain* brain)
{
    const int32_t m = own_motion(brain);
    for (const AiSpecialMotion& s : brain->specials.slots) {
        if (s.motion == -1 || s.motion != m) continue;
        // The kind is written only while the snapshot holds another motion, yet the result is true
        // either way. Only the low byte survives: a value of 0x102 stores 2.
        if (brain->snapshot && brain->snapshot->motion_id != m) brain->extra_move_kind = uint8_t(s.value & 0xFF);
        return true;
    }
    return false;
}

bool ai_is_fixed_common_motion(const AiBrain* brain)
{
    const int32_t m = own_motion(brain);
    for (const int32_t* id = kFixedCommonMotions; *id != -1; ++id)
        if (*id == m) return true;
    return false;
}

bool ai_is_motion_1033(const AiBrain* brain) { return own_motion(brain) == 1033; }

bool ai_own_motion_is_common(const AiBrain* brain, int32_t slot_a, int32_t slot_b)
{
    if (!brain->own) return false;
    const int32_t m = brain->own->get_motion_id();
    return m == brain->own->get_motion_for_action(slot_a) || m == brain->own->get_motion_for_action(slot_b);
}

uint16_t ai_counter_slot(const AiBrain*, int32_t motion)
{
    // With each table element at -1, a real motion id finds no slot and gets kAiNoEntry.
    for (uint16_t i = 0; i < 14; ++i)
        if (kCounterTable[i] == motion) return i;
    return kAiNoEntry;
}

int32_t ai_counter_class(const AiBrain*, int32_t motion) { return motion == 8604 ? 1 : motion == 8605 ? 2 : 0; }

const AiCommand* ai_common_command(int32_t number) { return number >= 0 && number < 17 ? &kCommon[number] : nullptr; }

// Slot 7, none, yields 0, which is also the input of slot 1, so the slot must be checked to tell
// them apart.
uint16_t ai_throw_escape_input(int32_t slot) { return slot >= 0 && slot < 6 ? AiThrowEscapeInputs[slot] : 0; }

int32_t ai_throw_escape_slot_of(int32_t kind, uint16_t input)
{
    if (kind != 0 && kind != 1) return 7;
    // The kind selects a group of three: kind 1 with input 0x20 gives slot 4, while kind 0 with
    // the same input gives 7.
    for (int32_t i = 0; i < 3; ++i)
        if (AiThrowEscapeInputs[kind * 3 + i] == input) return kind * 3 + i;
    return 7;
}

int32_t ai_throw_escape_slot(const AiBrain* brain)
{
    if (!brain->own) return 7;
    const std::vector<const MhdNagenuke*>& list = brain->own->get_mhd_work()->nagenuke;
    if (list.empty() || !list.front()) return 7;
    // Only the first record counts; its kind lies at byte 0 and its input at byte 4.
    return ai_throw_escape_slot_of(u16_at(list.front(), 0), u16_at(list.front(), 4));
}

bool ai_is_low_throw(int32_t motion)
{
    const void* link = find_mot_head_entry(uint32_t(motion), 0, 45);
    if (!link) return false;
    // The linked motion id is stored as two halves, low one first: 2 and 1 make 0x10002, which is
    // 65538.
    const int32_t linked = int32_t(u16_at(link, 0) | uint32_t(u16_at(link, 2)) << 16);
    // A type-47 block is taken only whole (its 8-byte record); without one the motion is no low throw.
    if (mhd_block_payload_size(47) < 2) return false;
    const void* kind = find_mot_head_entry(uint32_t(linked), 0, 47);
    if (!kind) return false;
    const uint16_t v = u16_at(kind, 0);
    return v == 1 || v == 3;
}

bool ai_is_kind1_slot(int32_t slot) { return slot >= 3 && slot <= 5; }

bool ai_is_throw_motion(int32_t motion) { return (get_mot_head(uint32_t(motion))->flags[0] & 0x80000u) != 0; }

int32_t ai_motion_start_frame(int32_t motion)
{
    const void* first = find_mot_head_entry(uint32_t(motion), 0, 1);
    // The signed cast keeps a negative stored frame negative, so ai_motion_reaches rejects it
    // along with the -1 for no block.
    return first ? int16_t(u16_at(first, 0)) : -1;
}

int32_t ai_motion_height(int32_t motion)
{
    const void* level = find_mot_head_entry(uint32_t(motion), 0, 3);
    return level ? int16_t(u16_at(level, 6)) : 0;
}

bool ai_motion_reaches(const AiBrain* brain, int32_t motion, float advantage)
{
    if (!brain->own) return false;
    int32_t start;
    int32_t height;
    if (ai_is_throw_motion(motion)) {
        if (brain->own->get_ai_distance_value() > 1.75f) return false;
        // Throws take a fixed start frame and use heights 8 and 9 to carry normal or low into the
        // posture test below.
        start = 11;
        height = ai_is_low_throw(motion) ? 9 : 8;
    } else {
        start = ai_motion_start_frame(motion);
        height = ai_motion_height(motion);
        if (start <= 0 || height == 0) return false;
    }
    // The fighter must be behind by more than the start frames: a start of 11 passes at advantage
    // -12 but not at -11.
    if (!(float(start) < -advantage)) return false;
    // With the opponent's posture bit set, heights 1, 7 and 8 miss, so a normal throw fails and a
    // low one reaches. With it clear only height 9, the low throw, misses.
    if (posture_bit(opponent_of(brain))) return height != 1 && height != 7 && height != 8;
    return height != 9;
}
