// The text form of an AI file: the brain's learned blocks under "ai_stnd", "ai_atak", "ai_defs",
// "ai_nuke", "ai_ukmi", "ai_rise", "ai_hinp", "ai_rpwk" and "ai_cancel" keys, besides the
// combos' "ai_comb" keys.
#include "arcade/src/aidata/ai_text_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/aidata/ai_data_record.h"
#include "arcade/src/aidata/ai_text_keys.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"
#include "fw/prj/prj_assert.h"

namespace {

// The framework's getters as the reader uses them: an absent key reads as 0 (0.0).
int32_t get_int(Properties* p, const std::string& key)
{
    const std::string* v = p->at(key);
    return v ? prj::string_to_long(*v, 10) : 0;
}
float get_float(Properties* p, const std::string& key)
{
    const std::string* v = p->at(key);
    return v ? prj::string_to_float(*v) : 0.0f;
}
// The 64-bit parameter takes 16-bit counts, signed motion numbers and unsigned 32-bit values
// without changing their sign, so a motion of -1 is written as "-1".
void set_int(Properties* p, const std::string& key, int64_t v) { p->set_property(key, std::to_string(v)); }

// A stance count as the loops may use it: 0 to 7 (a larger or negative value reads as 7).
int32_t stance_bound(int32_t kamae) { return kamae < 0 || kamae > 7 ? 7 : kamae; }

// Every stand cell the file carries: classes 0 and 1 whole, row 3 of classes 2 and 3.
template <class F>
void each_cell(int32_t stances, F&& f)
{
    // Reader and writer share this walk, so they touch the same keys. A stance has 7 + 7 + 1 + 1
    // rows of 7 cells, 112 keys; with a stance count of 0 nothing is visited.
    for (int32_t s = 0; s < stances; ++s)
        for (int32_t c = 0; c < 4; ++c)
            for (int32_t r = 0; r < 7; ++r) {
                if (c >= 2 && r != 3) continue;
                for (int32_t k = 0; k < 7; ++k) f(s, c, r, k);
            }
}

}  // namespace

// Adds an element even when both keys are missing, then with index 0 and count 0. Values are cut
// to 16 bits, so 65537 reads as 1.
void ai_text_read_entry(Properties* p, const std::string& prefix, AiAttackList* list)
{
    list->push_back({uint16_t(get_int(p, prefix + ai_key::entry_index.pattern)), uint16_t(get_int(p, prefix + ai_key::entry_count.pattern))});
}

void ai_text_write_entry(Properties* p, const std::string& prefix, const AI_AIAttackData& e)
{
    set_int(p, prefix + ai_key::entry_index.pattern, e.index);
    set_int(p, prefix + ai_key::entry_count.pattern, e.weight);
}

namespace {

// A list of up to its cap elements under its name with `numbers` in place: its length key and
// its elements' index and count keys.
void read_list(Properties* p, const AiTextList& kind, std::initializer_list<int64_t> numbers, AiAttackList* list)
{
    const std::string name = ai_text_key(kind.name, numbers);
    // The cast to unsigned comes before the cap: a length of -1 turns into 4294967295 and is cut
    // to kind.cap, so a broken length cannot make the loop run long. A missing length reads as 0
    // and gives no elements.
    const uint32_t length = std::min(uint32_t(get_int(p, ai_text_list_length(name))), kind.cap);
    for (uint32_t k = 0; k < length; ++k) ai_text_read_entry(p, ai_text_list_prefix(name, k), list);
}

void write_list(Properties* p, const AiTextList& kind, std::initializer_list<int64_t> numbers, const AiAttackList& list)
{
    const std::string name = ai_text_key(kind.name, numbers);
    int64_t n = 0;
    for (const AI_AIAttackData& e : list) {
        // n counts the elements written, not those visited, so entries without an index use up
        // none of the cap.
        if (n == kind.cap) break;
        if (e.index == kAiNoEntry) continue;
        ai_text_write_entry(p, ai_text_list_prefix(name, n), e);
        ++n;
    }
    // The length comes last because it is known only after the skipping. The element numbers run
    // from 0 without gaps: of three entries with an unused one in the middle, elements 0 and 1 and
    // a length of 2 are written.
    set_int(p, ai_text_list_length(name), n);
}

}  // namespace

void ai_text_read_stnd(AiLearnedMemory* l, Properties* p, int32_t stances)
{
    // Everything is zeroed first because the file sets only part of it: stances at or above its
    // count, and the rows other than 3 of classes 2 and 3, would otherwise keep their old counts.
    for (auto& by_class : l->defence.entries)
        for (auto& by_row : by_class)
            for (AiDefenceEntry& e : by_row) e = {};
    for (auto& row : l->rows)
        for (AiDefenceEntry& e : row) e = {};
    l->start_stance[0] = l->start_stance[1] = 0;
    each_cell(stances, [&](int32_t s, int32_t c, int32_t r, int32_t k) {
        // The braces give the key's numbers in the order stance, class, row, k; ai_text_write_stnd
        // must use the same order or the counts would land in other cells.
        l->defence.entries[s][c][r].counts[k] = uint16_t(get_int(p, ai_text_key(ai_key::stnd_cell, {s, c, r, k})));
    });
    for (int32_t s = 0; s < stances; ++s)
        for (int32_t k = 0; k < 7; ++k) {
            l->rows[0][s].counts[k] = uint16_t(get_int(p, ai_text_key(ai_key::stnd_d_count, {s, k})));
            l->rows[1][s].counts[k] = uint16_t(get_int(p, ai_text_key(ai_key::stnd_dp_count, {s, k})));
        }
    l->start_stance[0] = uint8_t(get_int(p, ai_text_key(ai_key::stnd_stkm0)));
    l->start_stance[1] = uint8_t(get_int(p, ai_text_key(ai_key::stnd_stkm1)));
}

// Mirrors ai_text_read_stnd key by key. Only the given stances are written, so the count stored
// under the kamae key must be the same one for the reader to find them all.
void ai_text_write_stnd(const AiLearnedMemory& l, Properties* p, int32_t stances)
{
    each_cell(stances, [&](int32_t s, int32_t c, int32_t r, int32_t k) {
        set_int(p, ai_text_key(ai_key::stnd_cell, {s, c, r, k}), l.defence.entries[s][c][r].counts[k]);
    });
    for (int32_t s = 0; s < stances; ++s)
        for (int32_t k = 0; k < 7; ++k) {
            set_int(p, ai_text_key(ai_key::stnd_d_count, {s, k}), l.rows[0][s].counts[k]);
            set_int(p, ai_text_key(ai_key::stnd_dp_count, {s, k}), l.rows[1][s].counts[k]);
        }
    set_int(p, ai_text_key(ai_key::stnd_stkm0), l.start_stance[0]);
    set_int(p, ai_text_key(ai_key::stnd_stkm1), l.start_stance[1]);
}

namespace {

// The eight short lists: rp_fr, rp_bk, ex 0 to 7 and cancel (the brain's "EX" 8).
template <class F>
void each_short_list(F&& f)
{
    // The third argument selects the brain's list in short_list. The ex lists use 0 to 8 as their
    // own index, so the two lists outside that array take the negative numbers -1 and -2.
    f(ai_key::atak_rp_fr, {}, -1);
    f(ai_key::atak_rp_bk, {}, -2);
    for (int32_t n = 0; n < 8; ++n) f(ai_key::atak_ex, {n}, n);
    f(ai_key::atak_cancel, {}, 8);
}

// Any `which` other than -1 and -2 is used directly as an index into ex, without a range test;
// each_short_list passes 0 to 8.
AiAttackList* short_list(AiLearnedMemory* l, int32_t which)
{
    return which == -1 ? &l->lists.rp_fr : which == -2 ? &l->lists.rp_bk : &l->lists.ex[which];
}

}  // namespace

void ai_text_read_atak(AiLearnedMemory* l, Properties* p, int32_t stances)
{
    // The lists are cleared here because read_list only appends; without this a second read would
    // add its entries behind the first ones.
    ai_attack_table_clear(l);
    for (int32_t s = 0; s < stances; ++s) {
        // The near lists are keyed by stance and row, the far list by stance alone, and each has
        // its own length key. A list missing from the file therefore reads no elements.
        for (int32_t r = 0; r < 7; ++r) read_list(p, ai_key::atak_near, {s, r}, &l->lists.near[s][r]);
        read_list(p, ai_key::atak_far, {s}, &l->lists.far[s]);
    }
    each_short_list([&](const AiTextList& kind, std::initializer_list<int64_t> numbers, int32_t which) {
        read_list(p, kind, numbers, short_list(l, which));
    });
    l->attack.returns = {uint16_t(get_int(p, ai_text_key(ai_key::atak_counter_success))),
                         uint16_t(get_int(p, ai_text_key(ai_key::atak_counter_failed)))};
}

void ai_text_write_atak(const AiLearnedMemory& l, Properties* p, int32_t stances)
{
    for (int32_t s = 0; s < stances; ++s) {
        for (int32_t r = 0; r < 7; ++r) write_list(p, ai_key::atak_near, {s, r}, l.lists.near[s][r]);
        write_list(p, ai_key::atak_far, {s}, l.lists.far[s]);
    }
    each_short_list([&](const AiTextList& kind, std::initializer_list<int64_t> numbers, int32_t which) {
        // short_list serves the reader too and so takes a mutable brain. The cast only fits that
        // signature: write_list takes the list as const and changes nothing.
        write_list(p, kind, numbers, *short_list(const_cast<AiLearnedMemory*>(&l), which));
    });
    set_int(p, ai_text_key(ai_key::atak_counter_success), l.attack.returns.yes);
    set_int(p, ai_text_key(ai_key::atak_counter_failed), l.attack.returns.no);
}

namespace {

// The counter blocks: each block's keys and the counters they hold, shared by its reader (a
// missing key reads 0) and its writer.
template <class B, class F>
void defs_keys(B& d, F&& f)
{
    // B is deduced as const for the writer and as non-const for the reader, so this one list of
    // keys serves both directions. A counter added here is read and written at once, but its key
    // must also be known to ai_file_check_text.
    f(ai_text_key(ai_key::defs_guard_ta), d.stand.yes);
    f(ai_text_key(ai_key::defs_guard_sy), d.crouch.yes);
    f(ai_text_key(ai_key::defs_damage_mid), d.stand.no);
    f(ai_text_key(ai_key::defs_damage_low), d.crouch.no);
}

template <class B, class F>
void nuke_keys(B& n, F&& f)
{
    // One yes and one no counter for each k from 0 to 6, matching the seven pairs that the binary
    // record stores.
    for (int32_t k = 0; k < 7; ++k) {
        f(ai_text_key(ai_key::nuke_nuke_count, {k}), n.yes[k]);
        f(ai_text_key(ai_key::nuke_miss_count, {k}), n.no[k]);
    }
}

template <class B, class F>
void ukmi_keys(B& u, F&& f)
{
    f(ai_text_key(ai_key::ukmi_ukemi_count), u.pair.yes);
    f(ai_text_key(ai_key::ukmi_no_count), u.pair.no);
}

template <class B, class F>
void rise_keys(B& r, F&& f)
{
    f(ai_text_key(ai_key::rise_no_attack), r.counts[0]);
    f(ai_text_key(ai_key::rise_middle), r.counts[1]);
    f(ai_text_key(ai_key::rise_low), r.counts[2]);
}

template <class B, class F>
void rpwk_keys(B& r, F&& f)
{
    for (int32_t k = 0; k < 3; ++k) {
        // Index 1 holds the fr side and index 0 the bk side, as in the distance sums and in the
        // binary record.
        f(ai_text_key(ai_key::rpwk_fr_count, {k}), r.counters[1][k]);
        f(ai_text_key(ai_key::rpwk_bk_count, {k}), r.counters[0][k]);
    }
}

template <class B, class F>
void intr_keys(B& c, F&& f)
{
    // Fourteen groups of three counters, 42 keys in all; the second index picks none, down or jump
    // in this order.
    for (int32_t k = 0; k < 14; ++k) {
        f(ai_text_key(ai_key::intr_count_none, {k}), c.counts[k][0]);
        f(ai_text_key(ai_key::intr_count_down, {k}), c.counts[k][1]);
        f(ai_text_key(ai_key::intr_count_jump, {k}), c.counts[k][2]);
    }
}

auto reader(Properties* p)
{
    // The value is cut to 16 bits, so 65536 becomes 0. The lambda holds a copy of the pointer, so
    // the store must outlive it; the callers here use it up within one statement.
    return [p](const std::string& key, uint16_t& v) { v = uint16_t(get_int(p, key)); };
}

auto writer(Properties* p)
{
    return [p](const std::string& key, const uint16_t& v) { set_int(p, key, v); };
}

void set_float(Properties* p, const std::string& key, float v)
{
    char text[64];
    // "%f" writes six decimals, so 0.1234567 becomes "0.123457" and a text round trip can change a
    // float, unlike the binary record. The longest finite float takes 39 digits, a point, six
    // decimals and a sign, which fits in 64 characters.
    std::snprintf(text, sizeof(text), "%f", double(v));
    p->set_property(key, text);
}

}  // namespace

void ai_text_read_defs(AiGuardPairs* d, Properties* p) { defs_keys(*d, reader(p)); }
void ai_text_write_defs(const AiGuardPairs& d, Properties* p) { defs_keys(d, writer(p)); }
void ai_text_read_nuke(AiThrowEscapes* n, Properties* p) { nuke_keys(*n, reader(p)); }
void ai_text_write_nuke(const AiThrowEscapes& n, Properties* p) { nuke_keys(n, writer(p)); }
void ai_text_read_ukmi(AiRisingPair* u, Properties* p) { ukmi_keys(*u, reader(p)); }
void ai_text_write_ukmi(const AiRisingPair& u, Properties* p) { ukmi_keys(u, writer(p)); }
void ai_text_read_rise(AiThreeWay* r, Properties* p) { rise_keys(*r, reader(p)); }
void ai_text_write_rise(const AiThreeWay& r, Properties* p) { rise_keys(r, writer(p)); }

void ai_text_read_rpwk(AiRisingRecord* r, Properties* p)
{
    // The two sums are floats and are read separately, because the lambda from reader handles
    // 16-bit counters only.
    r->distance_sum[1] = get_float(p, ai_text_key(ai_key::rpwk_fr_ttl_len));
    r->distance_sum[0] = get_float(p, ai_text_key(ai_key::rpwk_bk_ttl_len));
    rpwk_keys(*r, reader(p));
}

void ai_text_write_rpwk(const AiRisingRecord& r, Properties* p)
{
    set_float(p, ai_text_key(ai_key::rpwk_fr_ttl_len), r.distance_sum[1]);
    set_float(p, ai_text_key(ai_key::rpwk_bk_ttl_len), r.distance_sum[0]);
    rpwk_keys(r, writer(p));
}

void ai_text_read_intr(AiCounterMoves* c, Properties* p) { intr_keys(*c, reader(p)); }
void ai_text_write_intr(const AiCounterMoves& c, Properties* p) { intr_keys(c, writer(p)); }

void ai_text_read_hinp(AiMovePairs* m, Properties* p)
{
    // Unused slots must hold motion -1 with zero counts; the file fills slots from 0 upwards, and
    // whatever lies beyond its length keeps this marker.
    for (AiMovePairSlot& s : m->slots) s = {-1, {0, 0}};
    // As with the lists, a negative length becomes a large unsigned number and is cut to the 16
    // slots there are.
    const uint32_t length = std::min(uint32_t(get_int(p, ai_text_key(ai_key::hinp_length))), 16u);
    for (int64_t k = 0; k < length; ++k)
        m->slots[k] = {get_int(p, ai_text_key(ai_key::hinp_motnum, {k})),
                       {uint16_t(get_int(p, ai_text_key(ai_key::hinp_success, {k}))), uint16_t(get_int(p, ai_text_key(ai_key::hinp_failed, {k})))}};
}

void ai_text_write_hinp(const AiMovePairs& m, Properties* p)
{
    int64_t n = 0;
    for (const AiMovePairSlot& s : m.slots) {
        // Empty slots are skipped and the rest renumbered: pairs in slots 0 and 5 are written as 0
        // and 1 with a length of 2, and so come back in slots 0 and 1.
        if (s.motion == -1) continue;
        set_int(p, ai_text_key(ai_key::hinp_motnum, {n}), s.motion);
        set_int(p, ai_text_key(ai_key::hinp_success, {n}), s.counts[0]);
        set_int(p, ai_text_key(ai_key::hinp_failed, {n}), s.counts[1]);
        ++n;
    }
    set_int(p, ai_text_key(ai_key::hinp_length), n);
}

// The reserved pairs: a motion number and two 16-bit counts in the second word.
void ai_text_read_cancel(AiReservedPair* pairs, Properties* p)
{
    for (int32_t k = 0; k < 8; ++k) {
        pairs[k].first = get_int(p, ai_text_key(ai_key::cancel_motnum, {k}));
        // Cancel goes into the low half and normal into the high half: 3 and 5 give 0x00050003.
        // Each count passes through uint16_t first, so a negative value cannot spread its sign
        // bits into the other half, and the shift is done unsigned.
        pairs[k].second = int32_t(uint32_t(uint16_t(get_int(p, ai_text_key(ai_key::cancel_cancel, {k})))) |
                                  uint32_t(uint16_t(get_int(p, ai_text_key(ai_key::cancel_normal, {k})))) << 16);
    }
}

void ai_text_write_cancel(const AiReservedPair* pairs, Properties* p)
{
    for (int32_t k = 0; k < 8; ++k) {
        set_int(p, ai_text_key(ai_key::cancel_motnum, {k}), pairs[k].first);
        set_int(p, ai_text_key(ai_key::cancel_cancel, {k}), uint32_t(pairs[k].second) & 0xFFFF);
        // Unsigned before the shift, so a high half of 0x8000 or more comes out as a positive
        // count instead of being sign-extended.
        set_int(p, ai_text_key(ai_key::cancel_normal, {k}), uint32_t(pairs[k].second) >> 16);
    }
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the key is the pattern pieces joined.
bool matches(std::initializer_list<const char*> pieces, std::string_view key)
{
    // The position runs on across the pieces, so a key can be tested against a name, an infix and
    // a field pattern without joining them into a new string.
    size_t at = 0;
    for (const char* piece : pieces)
        for (const char* pattern = piece; *pattern; ++pattern) {
            if (*pattern != '#') {
                if (at == key.size() || key[at] != *pattern) return false;
                ++at;
                continue;
            }
            const size_t first = at;
            while (at < key.size() && is_digit(key[at]) && at - first < 9) ++at;
            // A '#' stands for one number of one to nine digits without a leading zero: "0" and
            // "12" match, while "07", an empty place and a ten-digit number do not.
            if (at == first || (key[first] == '0' && at - first > 1) || (at < key.size() && is_digit(key[at]))) return false;
        }
    // The whole key must be used up, or a longer key that merely starts like the pattern would
    // match.
    return at == key.size();
}

// How the reader takes the value of a key of the file; none for a key of no pattern of it.
std::optional<AiTextValue> value_of(std::string_view key)
{
    // The first match decides. Single keys are tried before the lists, and for each list its
    // length key comes before its two element fields.
    for (const AiTextKey* k : ai_key::file_keys)
        if (matches({k->pattern}, key)) return k->value;
    for (const AiTextList* l : ai_key::file_lists) {
        if (matches({l->name, ai_key::length_suffix}, key)) return AiTextValue::Int;
        for (const AiTextKey* field : {&ai_key::entry_index, &ai_key::entry_count})
            if (matches({l->name, ai_key::entry_infix, field->pattern}, key)) return field->value;
    }
    return std::nullopt;
}

// Whether the conversion the reader takes a number with (the C runtime's strtol, strtoul or
// strtod, behind prj::string_to_long, string_to_ulong and string_to_float) reads the whole text:
// a number after the blanks it skips, and nothing but blanks after it.
bool whole_number(const std::string& text, bool real)
{
    char* end = nullptr;
    if (real) (void)std::strtod(text.c_str(), &end);
    else (void)std::strtoll(text.c_str(), &end, 10);
    // The conversion leaves `end` at the start when it finds no number, which covers an empty or
    // blank text. " 12 " passes here and below, "12x" fails on the x.
    if (end == text.c_str()) return false;
    for (; *end; ++end)
        if (!std::isspace(static_cast<unsigned char>(*end))) return false;
    return true;
}

// Every piece between the delimiters is a whole number (empty pieces are not pieces, as the
// reader splits), and there are `per` of them to a group.
bool whole_numbers(const std::string& text, const char* delimiters, size_t per = 1)
{
    std::vector<std::string> pieces;
    prj::split_any_of(pieces, text, delimiters);
    // With `per` 2, "1,2,3" has three pieces and fails. A text with no pieces passes, as 0 divides
    // evenly and all_of holds for an empty range.
    if (pieces.size() % per != 0) return false;
    return std::all_of(pieces.begin(), pieces.end(), [](const std::string& piece) { return whole_number(piece, false); });
}

// Whether the reader takes the value as it stands, as its parser for the key's kind reads it.
bool readable(AiTextValue kind, const std::string& v)
{
    switch (kind) {
    case AiTextValue::Int: return whole_number(v, false);
    case AiTextValue::Float: return whole_number(v, true);
    case AiTextValue::Text: return true;
    case AiTextValue::Motions: {
        // "motion|flag" pairs between commas: a piece without its flag is passed over.
        std::vector<std::string> pieces;
        prj::split_any_of(pieces, v, ",");
        for (const std::string& piece : pieces) {
            std::vector<std::string> parts;
            prj::split_any_of(parts, piece, "|");
            // "12|1,13|0" passes; "12|1,13" fails because its second piece has one part instead of
            // two.
            if (parts.size() != 2 || !whole_number(parts[0], false) || !whole_number(parts[1], false)) return false;
        }
        return true;
    }
    case AiTextValue::Inputs: return whole_numbers(v, ",", 2);  // a key without its count is dropped
    case AiTextValue::Cond: {
        // The first ten characters, each "0" or "1"; any other makes the condition 0.
        const std::string first = v.substr(0, 10);
        // A text shorter than ten characters is tested as far as it goes, so an empty one passes.
        // What follows the tenth character does not matter.
        return std::all_of(first.begin(), first.end(), [](char c) { return c == '0' || c == '1'; });
    }
    case AiTextValue::Counts: return whole_numbers(v, "|");
    }
    // Reached only with a value that is none of the enumerators above, and then counts as
    // unreadable.
    return false;
}

// A key or value as the log shows it: bytes outside printable ASCII as \xNN, at most 48 of them.
std::string shown(std::string_view text)
{
    std::string out;
    // The limit counts input bytes, not output: 48 bytes that all need escaping give 192
    // characters before the dots.
    for (size_t i = 0; i < text.size() && i < 48; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are escaped too, because the log line puts this text between
        // quotes and uses a backslash for its own escapes.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        }
    }
    if (text.size() > 48) out += "...";
    return out;
}

}  // namespace

// Only reports: the store is left unchanged and nothing is returned, so AiFile::restore_bytes
// reads the text afterwards whatever was found.
void ai_file_check_text(Properties* p, const std::string& path)
{
    size_t unknown = 0, unreadable = 0;
    std::string first_unknown, first_unreadable;
    for (const auto& [key, value] : p->map()) {
        const std::optional<AiTextValue> kind = value_of(key);
        if (!kind) {
            // Every problem is counted, but only the first in the map's order is kept as an
            // example, so a badly damaged file still gives a single log line.
            if (unknown++ == 0) first_unknown = shown(key);
        } else if (!readable(*kind, value)) {
            // A known key with a bad value counts here and not as unknown, so no key is counted
            // twice.
            if (unreadable++ == 0) first_unreadable = shown(key) + "=" + shown(value);
        }
    }
    // Another version is the reader's own line ("ai_data version error"), once, as it reads.
    if (unknown == 0 && unreadable == 0) return;
    std::string what;
    if (unknown) {
        what += std::to_string(unknown) + (unknown == 1 ? " key" : " keys") + " the reader does not know (\"" + first_unknown + "\")";
    }
    if (unreadable) {
        if (!what.empty()) what += "; ";
        what += std::to_string(unreadable) + (unreadable == 1 ? " value" : " values") + " it cannot read (\"" + first_unreadable + "\")";
    }
    prj::print("%s: broken data, %s; the rest is read\n", path.c_str(), what.c_str());
}

// AiFile::restore_bytes calls this after reset_learned and after the check. Each block reader
// takes its own keys, and a missing key reads as 0, so an incomplete file still gives a full set
// of values.
void ai_file_read_text(AiBrain* b, Properties* p)
{
    const int32_t version = get_int(p, ai_text_key(ai_key::version));
    // A different version is only printed and reading goes on, whereas load_record refuses such a
    // record. A missing version key reads as 0 and so prints the line too.
    if (uint32_t(version) != kAiDataVersion) prj::print("ai_data version error:%X:%X\n", uint32_t(version), kAiDataVersion);
    const std::string* chara = p->get_property(ai_text_key(ai_key::chara));
    // Without a character key the brain gets 21, the number ai_data_serialize also uses for a
    // brain without a fighter when its flag is set.
    b->last_chara = chara ? find_chara_id_by_name(chara->c_str()) : 21;
    // A missing key gives 0 stances, so no per-stance counts or lists are read; 9 or -1 gives 7.
    // The bound keeps the readers inside the brain's seven stances.
    const int32_t stances = stance_bound(get_int(p, ai_text_key(ai_key::kamae)));
    AiLearnedMemory& l = b->learn;

    ai_combo_read(&b->combos, p);
    ai_text_read_stnd(&l, p, stances);
    ai_text_read_atak(&l, p, stances);
    ai_text_read_defs(&l.guards, p);
    ai_text_read_nuke(&l.escapes, p);
    ai_text_read_ukmi(&l.rising_pair, p);
    ai_text_read_rise(&l.three_way, p);
    ai_text_read_hinp(&l.move_pairs, p);
    ai_text_read_rpwk(&l.rising, p);
    for (AiReservedPair& r : l.reserved) r.first = -1;
    ai_text_read_cancel(l.reserved, p);

    // These two calls come after the last block, so they work on the complete loaded data.
    ai_apply_mode_params(b);
    b->finish_load();
}

void ai_file_write_text(const AiBrain* b, Properties* p)
{
    set_int(p, ai_text_key(ai_key::version), kAiDataVersion);
    // Without a fighter all seven stances are written and the character key is left out, which the
    // reader turns into character 21.
    int32_t stances = 7;
    if (b->own) {
        if (const char* code = get_chara_file_code(b->own->get_chara_id())) p->set_property(ai_text_key(ai_key::chara), code);
        // A fighter reporting no stances still gets one, as in ai_data_serialize, so its learned
        // data for stance 0 is written.
        stances = std::clamp(b->own->get_kamae_count(), 1, 7);
    }
    // The clamped count is stored, not the fighter's own, because the reader must loop over
    // exactly the stances written below.
    set_int(p, ai_text_key(ai_key::kamae), stances);
    const AiLearnedMemory& l = b->learn;
    ai_combo_write(&b->combos, p);
    ai_text_write_stnd(l, p, stances);
    ai_text_write_atak(l, p, stances);
    ai_text_write_defs(l.guards, p);
    ai_text_write_nuke(l.escapes, p);
    ai_text_write_ukmi(l.rising_pair, p);
    ai_text_write_rise(l.three_way, p);
    ai_text_write_hinp(l.move_pairs, p);
    ai_text_write_rpwk(l.rising, p);
    ai_text_write_cancel(l.reserved, p);
}
