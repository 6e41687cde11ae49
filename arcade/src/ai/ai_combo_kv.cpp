// The learned combos among the keys of a brain's AI text file: "ai_comb.<n>.<field>" per combo
// and "ai_comb.length".
#include <string>
#include <vector>

#include "arcade/src/ai/ai_combo.h"
#include "arcade/src/aidata/ai_text_keys.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_string.h"

namespace {

// The framework's integer getter: base 10, 0 when the key is missing.
int32_t get_int(Properties* p, const std::string& key)
{
    // A missing key and a stored 0 look the same to the caller, so an absent length reads as an
    // empty store.
    const std::string* v = p->at(key);
    return v ? prj::string_to_long(*v, 10) : 0;
}

std::vector<std::string> split(const std::string& text, const char* delimiters)
{
    std::vector<std::string> out;
    prj::split_any_of(out, text, delimiters);
    return out;
}

// Writes a fixed number of "|"-separated fields even if the table is empty or short, filling up
// with 0, so that a field's place is the character's id.
std::string counts_text(const std::vector<uint16_t>& counts)
{
    std::string out;
    for (int32_t i = 0; i < ai_cmb::kComboCharaCount; ++i) {
        if (i) out += "|";
        out += std::to_string(size_t(i) < counts.size() ? counts[size_t(i)] : 0);
    }
    return out;
}

}  // namespace

// Numbers the combos from 0 in list order, front first, which keeps the recency order that
// eviction depends on.
void ai_combo_write(const AI_AICombo* store, Properties* p)
{
    int64_t n = 0;
    for (const ai_cmb::ComboData& c : store->learned) {
        p->set_property(ai_text_key(ai_key::comb_kver, {n}), std::to_string(c.kver));
        p->set_property(ai_text_key(ai_key::comb_cmbdmg, {n}), std::to_string(c.cmbdmg));
        p->set_property(ai_text_key(ai_key::comb_cmbcnt, {n}), std::to_string(c.cmbcnt));
        std::string motions;
        for (const ai_cmb::MotBuf& m : c.motnum) {
            if (!motions.empty()) motions += ",";
            // Gives for example "12|1,15|0": motion 12 with a hit mark, then 15 without. The cast
            // writes a negative id as its unsigned 32-bit value, which ai_combo_read casts back.
            motions += std::to_string(uint32_t(m.motion)) + "|" + (m.flag ? "1" : "0");
        }
        p->set_property(ai_text_key(ai_key::comb_motnum, {n}), motions);
        std::string keys;
        for (const ai_cmb::KeyBuf& k : c.input) {
            if (!keys.empty()) keys += ", ";
            // Key and run length alternate in one flat list, and the reader pairs them by
            // position.
            keys += std::to_string(k.first) + "," + std::to_string(k.second);
        }
        p->set_property(ai_text_key(ai_key::comb_input, {n}), keys);
        std::string cond;
        // The highest bit comes first, ten characters in total: bits 8 and 0 give "0100000001".
        for (int32_t bit = 9; bit >= 0; --bit) cond += (c.cond >> bit & 1u) ? '1' : '0';
        p->set_property(ai_text_key(ai_key::comb_cond, {n}), cond);
        p->set_property(ai_text_key(ai_key::comb_chr_normal, {n}), counts_text(c.chr_normal));
        p->set_property(ai_text_key(ai_key::comb_chr_mirror, {n}), counts_text(c.chr_mirror));
        ++n;
    }
    p->set_property(ai_text_key(ai_key::comb_length), std::to_string(n));
}

// Replaces the store's contents; reset also ends a running play-back, whose combo is freed with
// the old list. Missing fields are left as a new ComboData has them, or become 0 for the three
// numbers, and the combo is still added.
bool ai_combo_read(AI_AICombo* store, Properties* p)
{
    store->reset();
    int32_t count = get_int(p, ai_text_key(ai_key::comb_length));
    // Keeps the store within the limit commit works with; combos beyond the first 64 are ignored.
    // A negative count skips the loop.
    if (count > kAiComboMax) count = kAiComboMax;
    for (int64_t n = 0; n < count; ++n) {
        ai_cmb::ComboData c;
        // The three numbers are cut to 8 bits, so a text value of 300 becomes 44.
        c.kver = uint8_t(get_int(p, ai_text_key(ai_key::comb_kver, {n})));
        c.cmbdmg = uint8_t(get_int(p, ai_text_key(ai_key::comb_cmbdmg, {n})));
        c.cmbcnt = uint8_t(get_int(p, ai_text_key(ai_key::comb_cmbcnt, {n})));
        if (const std::string* v = p->get_property(ai_text_key(ai_key::comb_motnum, {n})))
            for (const std::string& piece : split(*v, ",")) {
                const std::vector<std::string> parts = split(piece, "|");
                // A piece without a "|" part is skipped, and the motions after it are still read.
                if (parts.size() >= 2)
                    c.add_motion(int32_t(prj::string_to_ulong(parts[0], 10)), prj::string_to_long(parts[1], 10) != 0 ? 1 : 0);
            }
        if (const std::string* v = p->get_property(ai_text_key(ai_key::comb_input, {n}))) {
            const std::vector<std::string> pieces = split(*v, ",");
            // Testing k + 1 keeps the pair inside the list, so a key without its run length at the
            // end is dropped.
            for (size_t k = 0; k + 1 < pieces.size(); k += 2)
                c.input.push_back({uint16_t(prj::string_to_ulong(pieces[k], 10)), uint16_t(prj::string_to_ulong(pieces[k + 1], 10))});
        }
        if (const std::string* v = p->get_property(ai_text_key(ai_key::comb_cond, {n}))) {
            // A value with a character other than '0' and '1' in its first ten reads as 0.
            uint32_t cond = 0;
            bool valid = true;
            for (char ch : v->substr(0, 10)) {
                if (ch != '0' && ch != '1') valid = false;
                // Shifts the earlier characters up, so the last one read becomes bit 0, undoing
                // the writer's order. A shorter text fills the low bits: "101" gives 5.
                cond = cond << 1 | (ch == '1' ? 1u : 0u);
            }
            if (valid) c.cond |= cond;
        }
        const std::string* normal = p->get_property(ai_text_key(ai_key::comb_chr_normal, {n}));
        const std::string* mirror = p->get_property(ai_text_key(ai_key::comb_chr_mirror, {n}));
        // The counts are taken only when both tables are there; with one missing, the other is
        // ignored too.
        if (normal && mirror)
            for (int32_t relation = 0; relation < 2; ++relation) {
                const std::vector<std::string> pieces = split(relation ? *mirror : *normal, "|");
                for (size_t k = 0; k < pieces.size() && k < size_t(ai_cmb::kComboCharaCount); ++k)
                    c.add_count(int32_t(k), relation, uint16_t(prj::string_to_ulong(pieces[k], 10)));
            }
        // Appending keeps the file's order, so combo 0 is at the front again.
        store->learned.push_back(c);
    }
    return true;
}
