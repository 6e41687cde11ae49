#include "arcade/src/card/profile_record.h"

#include <cstdlib>
#include <cstring>

#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/match/player_record.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "port/arcade_stubs.h"

namespace {

// The player record keeps the pupil's three byte pairs as six bytes, first byte low.
void pairs_to_bytes(uint8_t (*bytes)[3], const int16_t* pairs)
{
    std::memcpy(bytes, pairs, 6);
}

void pairs_from_bytes(int16_t* pairs, const uint8_t (*bytes)[3])
{
    std::memcpy(pairs, bytes, 6);
}

// Clears the side's AI brain, keeping the player's card state value as its stored value.
void reset_side_ai(int32_t side, const PlayerRecord* player)
{
    ai_setup_from_data(side, nullptr, static_cast<int32_t>(player->player_id_b));
}

}  // namespace

void reset_profile_record(ProfileRecord* profile)
{
    if (!profile) return;
    const int64_t default_time = get_default_time();
    profile->version = 0;
    profile->kind = -1;
    profile->date = default_time;
    profile->card_value_32 = 0;
    profile->card_state = 0;
    copy_record_text(profile->display_name, "ＮＯ-ＮＡＭＥ", sizeof(profile->display_name));
    copy_record_text(profile->pr1, "", sizeof(profile->pr1));
    copy_record_text(profile->pr2, "", sizeof(profile->pr2));
    std::memset(profile->reserved_135, 0, sizeof(profile->reserved_135));
    profile->chara = 0;
    profile->extra_byte = 0;
    profile->count_a = 0;
    profile->count_b = 0;
    profile->reserved_152 = 0;
    profile->reserved_160 = 0;
    profile->reserved_168 = 0;
    profile->reserved_172 = 0;
    profile->reserved_176 = 0;
    profile->costume[0] = 0;
    profile->costume[1] = 1;
    std::memset(profile->equip, 0, sizeof(profile->equip));
    profile->card_value_200 = 0;
    copy_record_text(profile->affiliation, "", sizeof(profile->affiliation));
    profile->reserved_311 = 0;
    profile->strength = -1.0f;
    std::memset(profile->flag_bits, 0, sizeof(profile->flag_bits));
    profile->date_ai = default_time;
    copy_record_text(profile->name, "ＮＯ-ＮＡＭＥ", sizeof(profile->name));
    profile->look_chara = 0;
    profile->look_color = 0;
    copy_record_text(profile->long_name, "NO-NAME", sizeof(profile->long_name));
    profile->extra_value = 0;
    profile->flags &= ~2;
    profile->option_a = 1;
    profile->option_b = 1;
    profile->date_progress = default_time;
    profile->date_reset = default_time;
    profile->level = 1;
    profile->points = 0;
    profile->date_points = default_time;
    for (PupilSlot& slot : profile->slots) slot = PupilSlot{0, default_time};
    std::memset(profile->pairs, 0, sizeof(profile->pairs));
    for (int16_t& mark : profile->marks) mark = -1;
    std::memset(profile->tail, 0, sizeof(profile->tail));
}

void pupil_from_profile(int32_t side, const ProfileRecord* profile, PupilRecord* pupil, const PlayerRecord* player)
{
    if (!profile || !pupil || !player || !pupil->from_card) return;
    copy_record_text(pupil->master_name, player->name, sizeof(pupil->master_name));
    pupil->state = profile->kind;
    pupil->created = profile->date;
    copy_record_text(pupil->long_name, profile->long_name, sizeof(pupil->long_name));
    pupil->extra_value = profile->extra_value;
    pupil->date_ai = profile->date_ai;

    if (!pupil->keep_identity) {
        copy_record_text(pupil->name, profile->name, sizeof(pupil->name));
        pupil->look_chara = profile->look_chara;
        pupil->look_color = profile->look_color;
        copy_record_text(pupil->pr1, profile->pr1, sizeof(pupil->pr1));
        copy_record_text(pupil->pr2, profile->pr2, sizeof(pupil->pr2));
        pupil->chara = profile->chara;
        pupil->flags = profile->flags;
        pupil->option_a = profile->option_a;
        pupil->option_b = profile->option_b;
        std::memcpy(pupil->costume, profile->costume, sizeof(pupil->costume));
        std::memcpy(pupil->equip, profile->equip, sizeof(pupil->equip));
        std::memcpy(pupil->marks, profile->marks, sizeof(pupil->marks));
        std::memcpy(pupil->tail, profile->tail, sizeof(pupil->tail));
    } else if (pupil->state == 0) {
        // The pupil stays with the place it was made at: both ids are hexadecimal numbers.
        const char* place = get_place_id();
        char own_place[sizeof(pupil->place)];
        copy_record_text(own_place, pupil->place, sizeof(own_place));
        if (std::strtol(own_place, nullptr, 16) != std::strtol(place ? place : "", nullptr, 16)) {
            prj::print(" PUPIL_PLACE ERROR %s != %s\n\n", own_place, place ? place : "");
            pupil->state = -1;
            reset_side_ai(side, player);
        }
    }

    if (pupil->state == 0) {
        if (profile->date_points > pupil->date_points) {
            pupil->date_points = profile->date_points;
            pupil->points = 0;
        }
        const bool progress_changed = profile->date_progress != pupil->date_progress;
        if (profile->date_progress > pupil->date_progress) pupil->date_progress = profile->date_progress;
        const bool reset_changed = profile->date_reset != pupil->date_reset;
        if (profile->date_reset > pupil->date_reset) pupil->date_reset = profile->date_reset;
        if (progress_changed || reset_changed) pupil_mark_changed(pupil, progress_changed);
        if (pupil->changed) {
            reset_side_ai(side, player);
            pupil->changed = 0;
        }
    }
    pupil->strength = ai_data_stats(side);
    pupil->profile_applied = 1;
}

void pupil_to_profile(int32_t, const PupilRecord* pupil, const PlayerRecord* player, ProfileRecord* profile)
{
    if (!profile || !pupil || !player || !pupil->profile_applied) return;
    profile->kind = pupil->state;
    profile->card_value_32 = static_cast<int32_t>(player->player_id_a);
    profile->date_progress = pupil->date_progress;
    profile->card_state = static_cast<int32_t>(player->player_id_b);
    copy_record_text(profile->display_name, player->name, sizeof(profile->display_name));
    copy_record_text(profile->name, pupil->name, sizeof(profile->name));
    profile->look_chara = pupil->look_chara;
    profile->look_color = pupil->look_color;
    copy_record_text(profile->pr1, pupil->pr1, sizeof(profile->pr1));
    copy_record_text(profile->pr2, pupil->pr2, sizeof(profile->pr2));
    copy_record_text(profile->long_name, pupil->long_name, sizeof(profile->long_name));
    profile->extra_value = pupil->extra_value;
    profile->flags = pupil->flags;
    profile->option_a = pupil->option_a;
    profile->option_b = pupil->option_b;
    profile->chara = pupil->chara;
    profile->date_reset = pupil->date_reset;
    std::memcpy(profile->slots, pupil->slots, sizeof(profile->slots));
    std::memcpy(profile->pairs, pupil->pairs, sizeof(profile->pairs));
    std::memcpy(profile->costume, pupil->costume, sizeof(profile->costume));
    std::memcpy(profile->equip, pupil->equip, sizeof(profile->equip));
    profile->card_value_200 = player->card_value_o;
    copy_record_text(profile->affiliation, player->team_text, sizeof(profile->affiliation));
    std::memcpy(profile->marks, pupil->marks, sizeof(profile->marks));
    std::memcpy(profile->tail, pupil->tail, sizeof(profile->tail));
    profile->count_a = pupil->count_a;
    profile->count_b = pupil->count_b;
    profile->level = pupil->level;
    profile->exp = pupil->exp;
    profile->points = pupil->points;
    profile->date_points = pupil->date_points;
}

void records_from_profile(PupilRecord* pupil, PlayerRecord* player, const ProfileRecord* profile)
{
    if (!pupil || !player || !profile) return;
    player->character = profile->chara;
    copy_record_text(player->card_text_d, profile->pr1, sizeof(player->card_text_d));
    copy_record_text(player->card_text_e, profile->pr2, sizeof(player->card_text_e));
    player->wins = static_cast<uint32_t>(profile->count_a);
    player->losses = static_cast<uint32_t>(profile->count_b);
    std::memcpy(player->colour_costume, profile->costume, sizeof(player->colour_costume));
    std::memcpy(player->equipment, profile->equip, sizeof(player->equipment));
    copy_record_text(player->name, profile->name, sizeof(player->name));
    for (int32_t i = 0; i < 3; ++i) {
        player->dated_flags_b[i].flag = profile->slots[i].flag;
        player->dated_flags_b[i].time = profile->slots[i].time;
    }
    pairs_to_bytes(player->card_value_pairs, profile->pairs);

    pupil->state = profile->kind;
    pupil->created = profile->date;
    copy_record_text(pupil->master_name, profile->display_name, sizeof(pupil->master_name));
    copy_record_text(pupil->long_name, profile->long_name, sizeof(pupil->long_name));
    pupil->extra_value = profile->extra_value;
    std::memcpy(pupil->slots, profile->slots, sizeof(pupil->slots));
    pairs_from_bytes(pupil->pairs, player->card_value_pairs);
    pupil->strength = profile->strength;
    pupil->date_ai = profile->date_ai;
    copy_record_text(pupil->name, profile->name, sizeof(pupil->name));
    pupil->look_chara = profile->look_chara;
    pupil->look_color = profile->look_color;
    copy_record_text(pupil->pr1, profile->pr1, sizeof(pupil->pr1));
    copy_record_text(pupil->pr2, profile->pr2, sizeof(pupil->pr2));
    pupil->chara = profile->chara;
    pupil->date_reset = profile->date_reset;
    pupil->level = profile->level;
    pupil->exp = profile->exp;
    pupil->points = profile->points;
    pupil->date_points = profile->date_points;
    std::memcpy(pupil->costume, profile->costume, sizeof(pupil->costume));
    std::memcpy(pupil->equip, profile->equip, sizeof(pupil->equip));
    std::memcpy(pupil->marks, profile->marks, sizeof(pupil->marks));
    std::memcpy(pupil->tail, profile->tail, sizeof(pupil->tail));
}

void profile_from_user_record(ProfileRecord* profile, const UserCardRecord* r)
{
    if (!profile || !r) return;
    reset_profile_record(profile);
    profile->version = kUserProfileVersion;
    profile->kind = r->source <= 2 ? int32_t(r->source) : -1;
    char text[32] = {};
    int64_t date = 0;
    if (get_network_time_text(text, int32_t(sizeof(text))) == 0 && parse_time_text(&date, text) == 0) profile->date = date;
    profile->card_value_32 = r->card_value_32;
    profile->card_state = r->card_state;
    profile->card_value_200 = r->card_value_200;
    copy_record_text(profile->display_name, r->display_name, sizeof(profile->display_name));
    copy_record_text(profile->pr1, r->pr1, sizeof(profile->pr1));
    copy_record_text(profile->pr2, r->pr2, sizeof(profile->pr2));
    copy_record_text(profile->affiliation, r->affiliation, sizeof(profile->affiliation));
    copy_record_text(profile->name, r->name, sizeof(profile->name));
    copy_record_text(profile->long_name, r->long_name, sizeof(profile->long_name));
    profile->chara = r->chara;
    profile->extra_byte = r->extra_byte;
    profile->look_chara = r->look_chara;
    profile->look_color = r->look_color;
    profile->extra_value = r->extra_value;
    profile->option_a = r->option_a;
    profile->option_b = r->option_b;
    profile->flags = r->flags;
    profile->count_a = r->count_a;
    profile->count_b = r->count_b;
    std::memcpy(profile->costume, r->costume, sizeof(profile->costume));
    std::memcpy(profile->equip, r->equip, sizeof(profile->equip));
    profile->strength = float(r->strength) / 1000.0f;
    for (int32_t i = 0; i < 19; ++i) profile->flag_bits[i] = uint8_t(r->flag_word >> i & 1u);
    profile->date_ai = r->date_ai;
    profile->date_progress = r->date_progress;
    profile->date_reset = r->date_reset;
    profile->date_points = r->date_points;
    profile->level = r->level;
    profile->points = r->points;
    std::memcpy(profile->slots, r->slots, sizeof(profile->slots));
    std::memcpy(profile->pairs, r->pairs, sizeof(profile->pairs));
    std::memcpy(profile->tail, r->tail, sizeof(profile->tail));
}

void profile_summary(const ProfileRecord* profile, ProfileSummary* out)
{
    if (!profile || !out) return;
    to_local_time(profile->date_progress, &out->date_progress);
    to_local_time(profile->date_reset, &out->date_reset);
    to_local_time(profile->date_ai, &out->date_ai);
    out->card_value_32 = profile->card_value_32;
    out->card_state = profile->card_state;
    out->kind = profile->kind;
    out->flags = 0;
    for (int32_t i = 0; i < 19; ++i)
        if (profile->flag_bits[i]) out->flags |= 1u << i;
    out->strength = prj::truncate_to_int32(profile->strength * 1000.0f);
    out->version = kProfileSummaryVersion;
}
