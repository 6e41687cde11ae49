// The keys of the AI text file, each spelled once here: the section readers and writers, the
// combo store's operations, the text check and the sample-data writer all make their keys from
// these. A pattern's "#" stands for a decimal number without sign or leading zeros; every other
// character is literal. Header-only, so that the sample-data writer uses it without the module.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// How the reader takes a key's value: a decimal integer, a float, text, or one of the combo
// strings (motion entries, input entries, a condition string, a counter table).
enum class AiTextValue : uint8_t { Int, Float, Text, Motions, Inputs, Cond, Counts };

struct AiTextKey {
    const char* pattern;
    AiTextValue value;
};

// An attack list: its name pattern and the reader's cap. Its length key is the name followed by
// `length_suffix`, element k's prefix the name followed by `entry_infix` with k in place of "#";
// under the prefix lie the element's `entry_index` and `entry_count` keys.
struct AiTextList {
    const char* name;
    uint32_t cap;
};

namespace ai_key {

inline constexpr AiTextKey version{"version", AiTextValue::Int};
inline constexpr AiTextKey chara{"chara", AiTextValue::Text};
inline constexpr AiTextKey kamae{"kamae", AiTextValue::Int};

inline constexpr AiTextKey comb_length{"ai_comb.length", AiTextValue::Int};
inline constexpr AiTextKey comb_kver{"ai_comb.#.kver", AiTextValue::Int};
inline constexpr AiTextKey comb_cmbdmg{"ai_comb.#.cmbdmg", AiTextValue::Int};
inline constexpr AiTextKey comb_cmbcnt{"ai_comb.#.cmbcnt", AiTextValue::Int};
inline constexpr AiTextKey comb_motnum{"ai_comb.#.motnum", AiTextValue::Motions};
inline constexpr AiTextKey comb_input{"ai_comb.#.input", AiTextValue::Inputs};
inline constexpr AiTextKey comb_cond{"ai_comb.#.cond", AiTextValue::Cond};
inline constexpr AiTextKey comb_chr_normal{"ai_comb.#.chr_normal", AiTextValue::Counts};
inline constexpr AiTextKey comb_chr_mirror{"ai_comb.#.chr_mirror", AiTextValue::Counts};

// Stance, class, row, column.
inline constexpr AiTextKey stnd_cell{"ai_stnd.km#.len#.fd#.#", AiTextValue::Int};
inline constexpr AiTextKey stnd_d_count{"ai_stnd.km#.#.d_count", AiTextValue::Int};
inline constexpr AiTextKey stnd_dp_count{"ai_stnd.km#.#.dp_count", AiTextValue::Int};
inline constexpr AiTextKey stnd_stkm0{"ai_stnd.stkm0", AiTextValue::Int};
inline constexpr AiTextKey stnd_stkm1{"ai_stnd.stkm1", AiTextValue::Int};

// Near: stance and row; far: stance; ex: list number.
inline constexpr AiTextList atak_near{"ai_atak.near.km#.fd#", 64};
inline constexpr AiTextList atak_far{"ai_atak.far.km#", 64};
inline constexpr AiTextList atak_rp_fr{"ai_atak.rp_fr", 8};
inline constexpr AiTextList atak_rp_bk{"ai_atak.rp_bk", 8};
inline constexpr AiTextList atak_ex{"ai_atak.ex.#", 8};
inline constexpr AiTextList atak_cancel{"ai_atak.cancel", 8};
inline constexpr char length_suffix[] = ".length";
inline constexpr char entry_infix[] = ".#.";
inline constexpr AiTextKey entry_index{"index", AiTextValue::Int};
inline constexpr AiTextKey entry_count{"count", AiTextValue::Int};
inline constexpr AiTextKey atak_counter_success{"ai_atak.counter_success", AiTextValue::Int};
inline constexpr AiTextKey atak_counter_failed{"ai_atak.counter_failed", AiTextValue::Int};

inline constexpr AiTextKey defs_guard_ta{"ai_defs.guard_ta", AiTextValue::Int};
inline constexpr AiTextKey defs_guard_sy{"ai_defs.guard_sy", AiTextValue::Int};
inline constexpr AiTextKey defs_damage_mid{"ai_defs.damage_mid", AiTextValue::Int};
inline constexpr AiTextKey defs_damage_low{"ai_defs.damage_low", AiTextValue::Int};
inline constexpr AiTextKey nuke_nuke_count{"ai_nuke.#.nuke_count", AiTextValue::Int};
inline constexpr AiTextKey nuke_miss_count{"ai_nuke.#.miss_count", AiTextValue::Int};
inline constexpr AiTextKey ukmi_ukemi_count{"ai_ukmi.ukemi_count", AiTextValue::Int};
inline constexpr AiTextKey ukmi_no_count{"ai_ukmi.no_count", AiTextValue::Int};
inline constexpr AiTextKey rise_no_attack{"ai_rise.no_attack", AiTextValue::Int};
inline constexpr AiTextKey rise_middle{"ai_rise.middle", AiTextValue::Int};
inline constexpr AiTextKey rise_low{"ai_rise.low", AiTextValue::Int};
inline constexpr AiTextKey hinp_length{"ai_hinp.length", AiTextValue::Int};
inline constexpr AiTextKey hinp_motnum{"ai_hinp.#.motnum", AiTextValue::Int};
inline constexpr AiTextKey hinp_success{"ai_hinp.#.success", AiTextValue::Int};
inline constexpr AiTextKey hinp_failed{"ai_hinp.#.failed", AiTextValue::Int};
inline constexpr AiTextKey rpwk_fr_ttl_len{"ai_rpwk.fr_ttl_len", AiTextValue::Float};
inline constexpr AiTextKey rpwk_bk_ttl_len{"ai_rpwk.bk_ttl_len", AiTextValue::Float};
inline constexpr AiTextKey rpwk_fr_count{"ai_rpwk.#.fr_count", AiTextValue::Int};
inline constexpr AiTextKey rpwk_bk_count{"ai_rpwk.#.bk_count", AiTextValue::Int};
inline constexpr AiTextKey cancel_motnum{"ai_cancel.#.motnum", AiTextValue::Int};
inline constexpr AiTextKey cancel_cancel{"ai_cancel.#.cancel", AiTextValue::Int};
inline constexpr AiTextKey cancel_normal{"ai_cancel.#.normal", AiTextValue::Int};

// The keys an AI file carries besides its attack lists' (the "ai_intr" group below is none of
// them), and its attack lists: what the text check knows.
inline constexpr const AiTextKey* file_keys[] = {
    &version, &chara, &kamae,
    &comb_length, &comb_kver, &comb_cmbdmg, &comb_cmbcnt, &comb_motnum,
    &comb_input, &comb_cond, &comb_chr_normal, &comb_chr_mirror,
    &stnd_cell, &stnd_d_count, &stnd_dp_count, &stnd_stkm0, &stnd_stkm1,
    &atak_counter_success, &atak_counter_failed,
    &defs_guard_ta, &defs_guard_sy, &defs_damage_mid, &defs_damage_low,
    &nuke_nuke_count, &nuke_miss_count,
    &ukmi_ukemi_count, &ukmi_no_count,
    &rise_no_attack, &rise_middle, &rise_low,
    &hinp_length, &hinp_motnum, &hinp_success, &hinp_failed,
    &rpwk_fr_ttl_len, &rpwk_bk_ttl_len, &rpwk_fr_count, &rpwk_bk_count,
    &cancel_motnum, &cancel_cancel, &cancel_normal,
};
inline constexpr const AiTextList* file_lists[] = {
    &atak_near, &atak_far, &atak_rp_fr, &atak_rp_bk, &atak_ex, &atak_cancel,
};

// The counter-move group that no AI file carries (the text check takes these keys as unknown).
inline constexpr AiTextKey intr_count_none{"ai_intr.#.count_none", AiTextValue::Int};
inline constexpr AiTextKey intr_count_down{"ai_intr.#.count_down", AiTextValue::Int};
inline constexpr AiTextKey intr_count_jump{"ai_intr.#.count_jump", AiTextValue::Int};

}  // namespace ai_key

// A pattern with `numbers` in place of its "#"s, in order.
inline std::string ai_text_key(const char* pattern, std::initializer_list<int64_t> numbers = {})
{
    std::string key;
    const int64_t* number = numbers.begin();
    for (const char* c = pattern; *c; ++c) {
        if (*c != '#') key += *c;
        else if (number != numbers.end()) key += std::to_string(*number++);
    }
    return key;
}
inline std::string ai_text_key(const AiTextKey& key, std::initializer_list<int64_t> numbers = {})
{
    return ai_text_key(key.pattern, numbers);
}

// A list's keys from its name with the numbers in place (as ai_text_key gives it): the length key,
// and the prefix of element k.
inline std::string ai_text_list_length(const std::string& name) { return name + ai_key::length_suffix; }
inline std::string ai_text_list_prefix(const std::string& name, int64_t k) { return name + ai_text_key(ai_key::entry_infix, {k}); }
