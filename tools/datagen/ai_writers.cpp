// Writers of the AI files.
#include "tools/datagen/ai_writers.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/ai/ai_preset_files.h"
#include "arcade/src/aidata/ai_text_keys.h"
#include "arcade/src/select/builtin_opponent_rows.h"
#include "tools/datagen/ctrl_writers.h"

namespace datagen {

namespace {

std::string N(int64_t n) { return std::to_string(n); }

void line(std::string* out, const std::string& key, const std::string& value) { *out += key + "=" + value + "\n"; }

// Always gives 21 fields: a short list is filled with zeros and counts past the 21st are dropped,
// so {1, 2} becomes "1|2|0|0" and so on.
std::string counts(const std::vector<uint16_t>& c)
{
    std::string out;
    for (size_t i = 0; i < 21; ++i) out += (i ? "|" : "") + N(i < c.size() ? c[i] : 0);
    return out;
}

// The file code of a character of the roster (ids 0 to 18 and 20).
const char* chara_code(int32_t chara) { return kSampleCharaCodes[chara == 20 ? 19 : chara]; }

// Stores the low byte first. A write that would pass the end of the buffer is dropped without
// notice.
void put16(Bytes* b, size_t o, uint32_t v)
{
    if (o + 2 > b->size()) return;
    (*b)[o] = uint8_t(v);
    (*b)[o + 1] = uint8_t(v >> 8);
}
// Each half is checked against the end on its own, so a write two bytes before it stores the low
// half only.
void put32(Bytes* b, size_t o, uint32_t v)
{
    put16(b, o, v & 0xFFFF);
    put16(b, o + 2, v >> 16);
}

}  // namespace

std::string ai_text_file(const AiTextIn& in)
{
    std::string out = "#AIFTEXT\n";
    line(&out, ai_text_key(ai_key::version), N(in.version));
    if (!in.chara.empty()) line(&out, ai_text_key(ai_key::chara), in.chara);
    if (in.kamae) line(&out, ai_text_key(ai_key::kamae), N(*in.kamae));
    // A cell that doesn't hold exactly five numbers is skipped. The first four go into the key and
    // the fifth is the value.
    for (const std::vector<int32_t>& c : in.stand)
        if (c.size() == 5) line(&out, ai_text_key(ai_key::stnd_cell, {c[0], c[1], c[2], c[3]}), N(c[4]));
    for (const AiTextIn::List& l : in.lists) {
        for (size_t k = 0; k < l.elements.size(); ++k) {
            const std::string prefix = ai_text_list_prefix(l.name, int64_t(k));
            line(&out, prefix + ai_key::entry_index.pattern, N(l.elements[k].index));
            line(&out, prefix + ai_key::entry_count.pattern, N(l.elements[k].count));
        }
        // A set length replaces the element count here only; the elements above are all written
        // regardless.
        line(&out, ai_text_list_length(l.name), N(l.length ? *l.length : int64_t(l.elements.size())));
    }
    for (size_t i = 0; i < in.combos.size(); ++i) {
        const AiComboIn& c = in.combos[i];
        const int64_t n = int64_t(i);
        line(&out, ai_text_key(ai_key::comb_kver, {n}), N(c.kver));
        line(&out, ai_text_key(ai_key::comb_cmbdmg, {n}), N(c.cmbdmg));
        line(&out, ai_text_key(ai_key::comb_cmbcnt, {n}), N(c.cmbcnt));
        std::string motions, keys, cond;
        // Motions are "number|hit mark" joined by commas, such as "4196|1,4296|1". The cast writes
        // a negative motion number as its unsigned 32-bit value, so -1 becomes 4294967295.
        for (const auto& m : c.motions) motions += (motions.empty() ? "" : ",") + N(uint32_t(m.first)) + "|" + N(m.second);
        // The comma inside a pair has no space but the one between pairs does: {2, 3} and {4, 2}
        // give "2,3, 4,2".
        for (const auto& k : c.keys) keys += (keys.empty() ? "" : ", ") + N(k.first) + "," + N(k.second);
        // Ten binary digits with bit 9 first, so 1 << 9 gives "1000000000". Bits above 9 are not
        // written.
        for (int32_t bit = 9; bit >= 0; --bit) cond += (c.cond >> bit & 1u) ? '1' : '0';
        line(&out, ai_text_key(ai_key::comb_motnum, {n}), motions);
        line(&out, ai_text_key(ai_key::comb_input, {n}), keys);
        line(&out, ai_text_key(ai_key::comb_cond, {n}), cond);
        line(&out, ai_text_key(ai_key::comb_chr_normal, {n}), counts(c.chr_normal));
        line(&out, ai_text_key(ai_key::comb_chr_mirror, {n}), counts(c.chr_mirror));
    }
    if (!in.combos.empty()) line(&out, ai_text_key(ai_key::comb_length), N(int64_t(in.combos.size())));
    for (const auto& e : in.extra) line(&out, e.first, e.second);
    return out;
}

// Fills in the default markers first, then the given fields over them, and sets the final size
// last.
Bytes ai_record_image(const AiRecordIn& in)
{
    Bytes b(30892, 0);
    // Each 4-byte attack slot becomes index 0xFFFF with count 0, as the low half comes first. The
    // range covers the near rows and the far list behind them.
    for (size_t o = 24644; o < 30628; o += 4) put32(&b, o, 0x0000FFFF);
    // Only the first word of each 8-byte pair is set; the second stays 0.
    for (size_t k = 0; k < 16; ++k) put32(&b, 30680 + k * 8, 0xFFFFFFFFu);
    std::memset(b.data() + 30828, 0xFF, 64);
    // The 48 combo entries take 476 bytes each from offset 32 and end at 22880. The motions start
    // 348 bytes into an entry, and sixteen of 8 bytes fill it to its end.
    for (size_t e = 0; e < 48; ++e)
        for (size_t m = 0; m < 16; ++m) put32(&b, 32 + e * 476 + 348 + m * 8, 0xFFFFFFFFu);
    put32(&b, 0, in.version);
    b[4] = in.chara;
    b[5] = in.stances;
    b[6] = in.stkm[0];
    b[7] = in.stkm[1];
    // The 21 bytes take offsets 9 to 29; byte 8 stays 0.
    std::memcpy(b.data() + 9, in.rounds, 21);
    // Combos past the 48th are dropped, as are keys past the 64th and motions past the 16th, so
    // nothing spills into the next entry.
    for (size_t n = 0; n < in.combos.size() && n < 48; ++n) {
        const AiComboIn& c = in.combos[n];
        const size_t e = 32 + n * 476;
        for (size_t i = 0; i < 21; ++i) {
            // The mirror counts come before the normal ones here, the reverse of the text form's
            // order.
            put16(&b, e + i * 2, i < c.chr_mirror.size() ? c.chr_mirror[i] : 0);
            put16(&b, e + 42 + i * 2, i < c.chr_normal.size() ? c.chr_normal[i] : 0);
        }
        b[e + 84] = c.cmbcnt;
        b[e + 85] = c.cmbdmg;
        b[e + 86] = c.kver;
        put32(&b, e + 88, c.cond);
        for (size_t k = 0; k < c.keys.size() && k < 64; ++k) {
            put16(&b, e + 92 + k * 4, c.keys[k].first);
            put16(&b, e + 94 + k * 4, c.keys[k].second);
        }
        for (size_t m = 0; m < c.motions.size() && m < 16; ++m) {
            put32(&b, e + 348 + m * 8, uint32_t(c.motions[m].first));
            b[e + 352 + m * 8] = c.motions[m].second;
        }
    }
    for (const auto& s : in.near) {
        // A near row is 704 bytes, or 176 slots: row 2, slot 1 lies at 24644 + 1408 + 4 = 26056.
        // Seven rows end at 29572, where the far list starts, so a slot of 176 or more would land
        // in the next row.
        const size_t o = 24644 + 704 * size_t(s.first.first) + size_t(s.first.second) * 4;
        put16(&b, o, s.second.index);
        put16(&b, o + 2, s.second.count);
    }
    for (const auto& s : in.far) {
        put16(&b, 29572 + size_t(s.first) * 4, s.second.index);
        put16(&b, 29572 + size_t(s.first) * 4 + 2, s.second.count);
    }
    // Written after all other fields, so a counter whose offset falls on one of them replaces it.
    for (const auto& c : in.counters) put16(&b, c.first, c.second);
    // Resizing comes last because the writes above rely on the full 30892 bytes; a smaller size
    // just cuts off the tail.
    b.resize(in.size, 0);
    return b;
}

const std::vector<AiSampleFile>& ai_sample_files()
{
    static const std::vector<AiSampleFile> files = [] {
        std::vector<AiSampleFile> out;
        for (const AiPresetFile& row : kAiPresetFiles) {
            // Ends the list at the first row of character 21, rather than skipping it, and so
            // keeps that id away from the file code lookup.
            if (row.chara == 21) break;
            out.push_back({row.chara, row.file, chara_code(row.chara)});
        }
        return out;
    }();
    return files;
}

const std::vector<AiSampleFile>& ai_named_files()
{
    static const std::vector<AiSampleFile> files = [] {
        std::vector<AiSampleFile> out = ai_sample_files();
        for (int32_t row = 0; row < kBuiltinOpponentCount; ++row) {
            const int32_t number = builtin_opponent_file(row);
            // The search also covers rows added earlier in this loop, so each new number is listed
            // once, with the character of the first row that names it.
            if (std::none_of(out.begin(), out.end(), [&](const AiSampleFile& f) { return f.number == number; }))
                out.push_back({builtin_opponent_chara(row), number, chara_code(builtin_opponent_chara(row))});
        }
        return out;
    }();
    return files;
}

Bytes ai_sample_file(const AiSampleFile& f)
{
    // The character's standing motion opens a one-combo sample pressing the punch.
    AiComboIn combo;
    // For character 3 these are motions 4199 and 4299, each with hit mark 1.
    combo.motions = {{0x1000 + 100 + f.chara, 1}, {0x1000 + 200 + f.chara, 1}};
    combo.keys = {{0x2, 3}, {0x4, 2}};
    combo.cond = 1u << 9;
    combo.chr_normal = std::vector<uint16_t>(21, 1);
    // The count of entry 1 varies with the character, from 10 for character 0 to 30 for character
    // 20.
    const uint16_t weight = uint16_t(10 + f.chara);
    // Every defence entry of stance 0 guards (20) or attacks (30); every near list and the far
    // list hold entries 1 to 3 of the character's AI table.
    const std::vector<AiAttackIn> entries = {{1, weight}, {2, 5}, {3, 5}};
    // The binary branch repeats the text branch's combo, attack entries and defence values, placed
    // by offset instead of by key.
    if (f.number == 2500) {
        AiRecordIn r;
        r.chara = uint8_t(f.chara);
        r.stances = 1;
        r.stkm[0] = 50;
        r.stkm[1] = 50;
        r.combos = {combo};
        for (int32_t row = 0; row < 7; ++row)
            for (int32_t k = 0; k < 3; ++k) r.near.push_back({{row, k}, entries[size_t(k)]});
        r.far = {{0, {2, 4}}};
        // A table row is 14 bytes, or seven u16 columns, and columns 0 and 6 are set. Row 2 of the
        // first table gets 20 at 22908 and 30 at 22920.
        for (size_t row = 0; row < 7; ++row)
            for (size_t table : {size_t(22880), size_t(23566)}) {
                r.counters.push_back({table + row * 14, 20});
                r.counters.push_back({table + row * 14 + 12, 30});
            }
        for (size_t table : {size_t(24252), size_t(24350)}) r.counters.push_back({table + 12, 30});
        // The same 6 and 4 that the text form writes under defs_guard_ta and defs_damage_mid. Both
        // offsets lie past the attack slots, which end at 30628.
        r.counters.push_back({30632, 6});
        r.counters.push_back({30636, 4});
        return ai_record_image(r);
    }
    // The default version 268764928 equals the record's 0x10050700, so both forms carry the same
    // one.
    AiTextIn t;
    t.chara = f.code;
    t.kamae = 1;
    for (int32_t row = 0; row < 7; ++row) {
        for (int32_t c = 0; c < 2; ++c) {
            t.stand.push_back({0, c, row, 0, 20});
            t.stand.push_back({0, c, row, 6, 30});
        }
        // The length is left unset, so the writer puts down the element count, 3.
        t.lists.push_back({ai_text_key(ai_key::atak_near.name, {0, row}), entries, {}});
    }
    // Classes 2 and 3 get a single attack cell each, in row 3, and no guard cell.
    t.stand.push_back({0, 2, 3, 6, 30});
    t.stand.push_back({0, 3, 3, 6, 30});
    t.lists.push_back({ai_text_key(ai_key::atak_far.name, {0}), {{2, 4}}, {}});
    t.combos = {combo};
    t.extra = {{ai_text_key(ai_key::defs_guard_ta), "6"}, {ai_text_key(ai_key::defs_damage_mid), "4"}};
    const std::string text = ai_text_file(t);
    return Bytes(text.begin(), text.end());
}

}  // namespace datagen
