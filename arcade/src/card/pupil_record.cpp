#include "arcade/src/card/pupil_record.h"

#include <cstring>

#include "arcade/src/card/card_time.h"
#include "arcade/src/match/player_record.h"

void PupilRecord::reset()
{
    const int64_t default_time = get_default_time();
    from_card = 0;
    keep_identity = 0;
    profile_applied = 0;
    changed = 0;
    reserved = 0;
    state = -1;
    created = default_time;
    copy_record_text(name, "ＮＯ-ＮＡＭＥ", sizeof(name));
    copy_record_text(master_name, "ＮＯ-ＮＡＭＥ", sizeof(master_name));
    look_chara = 0;
    look_color = 0;
    flags = 0;
    option_a = 0;
    option_b = 0;
    copy_record_text(place, "FFFF", sizeof(place));
    copy_record_text(long_name, "NO-NAME", sizeof(long_name));
    extra_value = 0;
    copy_record_text(pr1, "", sizeof(pr1));
    copy_record_text(pr2, "", sizeof(pr2));
    chara = 0;
    date_reset = default_time;
    date_progress = default_time;
    level = 1;
    exp = 0;
    points = 0;
    date_points = default_time;
    count_a = 0;
    count_b = 0;
    for (PupilSlot& slot : slots) slot = PupilSlot{0, default_time};
    std::memset(pairs, 0, sizeof(pairs));
    date_h = default_time;
    costume[0] = 0;
    costume[1] = 1;
    std::memset(equip, 0, sizeof(equip));
    date_extra_1 = default_time;
    date_extra_2 = default_time;
    for (int16_t& mark : marks) mark = -1;
    std::memset(tail, 0, sizeof(tail));
    date_ai = default_time;
    strength = -1.0f;
    date_bonus = default_time;
    bonus = 0;
}

void PupilRecord::assign(const PupilRecord& other)
{
    if (&other == this) return;
    *this = other;
    copy_record_text(name, other.name, sizeof(name));
    copy_record_text(master_name, other.master_name, sizeof(master_name));
    copy_record_text(place, other.place, sizeof(place));
    copy_record_text(long_name, other.long_name, sizeof(long_name));
    copy_record_text(pr1, other.pr1, sizeof(pr1));
    copy_record_text(pr2, other.pr2, sizeof(pr2));
}
