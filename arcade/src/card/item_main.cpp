/*
 * Keeps one player record and one pupil record per side in a single heap object and moves their
 * data between callers, the cards and the game's profiles. reset_player_records or
 * reload_player_records fills the side records, callers read or replace them through the get, load
 * and store methods, and export_records_to_card writes them back. Merging works on records the
 * caller passes in and leaves the side records alone, but it can refresh the item set held here
 * for the character. create_item_main has to run first, because get_item_main only hands out the
 * pointer and makes nothing.
 */
#include "arcade/src/card/item_main.h"

#include <cstring>
#include <ctime>
#include <new>

#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"

namespace {

ItemMain* g_item_main = nullptr;
// The spare record the start-up list makes beside ItemMain; nothing reads it.
PlayerRecord* g_spare_record = nullptr;

constexpr int32_t kCharaCount = 21;

bool is_record_side(int32_t side) { return side == 0 || side == 1; }

}  // namespace

void create_item_main()
{
    // A repeated call keeps the existing object with its records.
    if (!g_item_main) g_item_main = new (std::nothrow) ItemMain();
}

void destroy_item_main()
{
    // Deleting null does nothing, so this may run without a create before it; clearing the pointer
    // lets a later create make a new object.
    delete g_item_main;
    g_item_main = nullptr;
}

void create_profile_record()
{
    if (!g_spare_record) g_spare_record = new (std::nothrow) PlayerRecord();
}

void destroy_profile_record()
{
    delete g_spare_record;
    g_spare_record = nullptr;
}

ItemMain* get_item_main() { return g_item_main; }

void copy_item_set(uint16_t* destination, const uint16_t* source) { copy_item_id_list(destination, source); }

// Gives each of the 21 characters, 0 to 20, an item set with all bits clear.
ItemMain::ItemMain() : chara_items_(kCharaCount)
{
    for (int32_t side = 0; side < 2; ++side) {
        player_[side].reset();
        pupil_[side].reset();
    }
}

void ItemMain::set_chara_item_bits(int32_t chara, const char* text)
{
    if (chara < 0 || chara >= static_cast<int32_t>(chara_items_.size()) || !text) {
        prj::print("Error: %s: invalid argument\n", "ItemMain::set_chara_item_bits");
        return;
    }
    const size_t length = std::strlen(text);
    // A longer text keeps its tail: with 2003 characters start is 3, and the first three are
    // neither stored nor checked.
    const size_t start = length > kOwnedItemCount ? length - kOwnedItemCount : 0;
    // Gathered in a local so that a bad character halfway cannot leave a partly written set. Bits
    // beyond a short text end up clear, since the whole set is replaced.
    std::bitset<kOwnedItemCount> bits;
    for (size_t i = start; i < length; ++i) {
        const char c = text[i];
        if (c != '0' && c != '1') {
            prj::print("Error: %s: invalid argument\n", "ItemMain::set_chara_item_bits");
            return;
        }
        // The text reads like a binary number: in "0100" the '1' is at i = 1, which gives bit 4 -
        // 1 - 1 = 2.
        if (c == '1') bits.set(length - 1 - i);
    }
    chara_items_[chara] = bits;
}

const std::bitset<kOwnedItemCount>* ItemMain::get_chara_item_bits(int32_t chara) const
{
    if (chara < 0 || chara >= static_cast<int32_t>(chara_items_.size())) return nullptr;
    // Points at the stored set itself, so a later set_chara_item_bits for the same character shows
    // through it.
    return &chara_items_[chara];
}

// Hands out the live record, so a change through the pointer changes the side at once;
// load_player_record gives a copy instead.
PlayerRecord* ItemMain::get_player_record(int32_t side) { return is_record_side(side) ? &player_[side] : nullptr; }
PupilRecord* ItemMain::get_pupil_record(int32_t side) { return is_record_side(side) ? &pupil_[side] : nullptr; }

void ItemMain::load_player_record(PlayerRecord* destination, int32_t side)
{
    if (destination && is_record_side(side)) destination->assign(player_[side]);
}

void ItemMain::store_player_record(const PlayerRecord* source, int32_t side)
{
    if (source && is_record_side(side)) player_[side].assign(*source);
}

void ItemMain::load_pupil_record(PupilRecord* destination, int32_t side)
{
    if (destination && is_record_side(side)) destination->assign(pupil_[side]);
}

// Does not check side, so callers must pass 0 or 1. They call it after resetting the player
// record, as it writes into that record.
void ItemMain::set_side_flags(int32_t side)
{
    GameSequence* game = get_game_sequence();
    PlayerRecord& record = player_[side];
    // 0 only when a game sequence exists and reports the side as entered; without a sequence it is
    // 1.
    record.profile_opponent = game && game->is_entered(side) ? 0 : 1;
    record.has_card = icrw_is_guest(side) ? 0 : 1;
    record.reserved_2 = sys_is_domestic_region() ? 1 : 0;
}

void ItemMain::reset_player_records()
{
    for (int32_t side = 0; side < 2; ++side) {
        player_[side].reset();
        pupil_[side].reset();
        set_side_flags(side);
        // set_side_flags has just written has_card, so this follows the present guest state and
        // not what the record held before the reset.
        if (player_[side].has_card) {
            card_to_player_record(side, &player_[side]);
            card_to_pupil_record(side, &pupil_[side]);
        }
    }
}

void ItemMain::reset_guest_records()
{
    for (int32_t side = 0; side < 2; ++side) {
        if (!icrw_is_guest(side)) continue;
        player_[side].reset();
        set_side_flags(side);
        pupil_[side].reset();
    }
}

void ItemMain::reload_player_records()
{
    GameSequence* game = get_game_sequence();
    for (int32_t side = 0; side < 2; ++side) {
        if (icrw_is_guest(side)) {
            player_[side].reset();
            set_side_flags(side);
            pupil_[side].reset();
            continue;
        }
        // A side that already has card_flag_a keeps both its records while status 7 is 1; the skip
        // leaves out the profile step too.
        if (player_[side].card_flag_a && net_record_status(7) == 1) continue;
        card_to_player_record(side, &player_[side]);
        CardExtraBlock extra;
        card_extra_clear(&extra);
        card_extra_copy(&extra, &extra);
        card_to_pupil_record(side, &pupil_[side]);
        // Comes after both card conversions because it is handed the records they have just
        // filled. Without a game sequence or a profile the card's data stands as read.
        if (const ProfileRecord* profile = game ? game->get_profile(side) : nullptr)
            pupil_from_profile(side, profile, &pupil_[side], &player_[side]);
    }
}

void ItemMain::export_records_to_card()
{
    GameSequence* game = get_game_sequence();
    for (int32_t side = 0; side < 2; ++side) {
        const bool has_card = !icrw_is_guest(side);
        if (has_card) {
            player_record_to_card(side, &player_[side]);
            pupil_record_to_card(side, &pupil_[side]);
        }
        // The card is written for any side that has one, but the profile also needs an entered
        // side and a pupil state of 0. Guest state is asked for afresh here, while
        // profile_opponent is the value stored in the record.
        if (!game || player_[side].profile_opponent || !has_card || pupil_[side].state != 0) continue;
        if (ProfileRecord* profile = game->get_profile(side))
            pupil_to_profile(side, &pupil_[side], &player_[side], profile);
    }
}

void ItemMain::promote_pending_values()
{
    for (PlayerRecord& record : player_) item_counters_promote(&record.item_counters);
}

void ItemMain::store_pupil_record(const PupilRecord* source, int32_t side)
{
    if (source && is_record_side(side)) pupil_[side].assign(*source);
}

void ItemMain::merge_player_records(const PlayerRecord& older, const PlayerRecord& newer, PlayerRecord* result)
{
    if (!result) return;
    // Built in a local, and result is written only at the end, so result may be the same object as
    // older or newer.
    PlayerRecord merged;
    merged.assign(newer);
    // Each dated group from the record with the later date; the newer one on a tie.
    if (older.name_time > newer.name_time) {
        copy_record_text(merged.name, older.name, sizeof merged.name);
        // The date moves with its text, so a later merge compares the date of the name that was
        // really kept.
        merged.name_time = older.name_time;
    }
    if (older.card_time_c > newer.card_time_c) {
        copy_record_text(merged.card_text_d, older.card_text_d, sizeof merged.card_text_d);
        copy_record_text(merged.card_text_e, older.card_text_e, sizeof merged.card_text_e);
        merged.card_time_c = older.card_time_c;
    }
    if (older.card_time_d > newer.card_time_d) {
        std::memcpy(merged.card_value_pairs, older.card_value_pairs, sizeof merged.card_value_pairs);
        merged.card_time_d = older.card_time_d;
    }
    // Each costume is judged alone. With older dates 50 and 90 against newer dates 70 and 80,
    // costume 0 comes from the newer record and costume 1 from the older, which can bring two
    // equal costumes together; the check further down handles that.
    for (int32_t k = 0; k < 2; ++k) {
        if (older.card_times_e[k] <= newer.card_times_e[k]) continue;
        merged.colour_costume[k] = older.colour_costume[k];
        copy_item_set(merged.equipment[k], older.equipment[k]);
        merged.card_times_e[k] = older.card_times_e[k];
    }
    // The older record's items outside the character's set, and the newer record's items.
    const int32_t chara = newer.character;
    // Replaces the stored set before it is read. With no text, the set from an earlier call is
    // used; for a character out of range chara_set is null and every older item is kept.
    if (const char* text = gm_itm_net_attr_bits(chara)) set_chara_item_bits(chara, text);
    const std::bitset<kOwnedItemCount>* chara_set = get_chara_item_bits(chara);
    for (int32_t id = 0; id < kOwnedItemCount; ++id) {
        // Item 130 is bit 2 of word 2.
        const uint64_t bit = uint64_t{1} << (id % 64);
        const bool keep_older = (older.owned_items[id / 64] & bit) && !(chara_set && chara_set->test(size_t(id)));
        // The newer record's bits are already in merged, so an item inside the character's set
        // survives only if the newer record has it.
        if (keep_older) merged.owned_items[id / 64] |= bit;
    }
    const uint8_t a = merged.colour_costume[0], b = merged.colour_costume[1];
    // Costumes 5 to 9 count as one group: 5 and 8 clash, 4 and 5 do not.
    if (a == b || (a >= 5 && a <= 9 && b >= 5 && b <= 9)) {
        for (int32_t k = 0; k < 2; ++k) {
            merged.colour_costume[k] = static_cast<uint8_t>(k);
            if (const int32_t* row = item_table(chara, k))
                for (int32_t slot = 0; slot < kItemIdListLength; ++slot)
                    merged.equipment[k][slot] = static_cast<uint16_t>(row[slot]);
        }
        std::tm now;
        if (get_network_time(&now) == 0) {
            // A negative value makes mktime work out daylight saving time itself. Both costumes
            // then share one date; if the time cannot be had, the dates merged above stay.
            now.tm_isdst = -1;
            merged.card_times_e[0] = merged.card_times_e[1] = static_cast<int64_t>(std::mktime(&now));
        } else {
            prj::print("ERROR : ItemMain : time stamp error !!\n");
        }
    }
    result->assign(merged);
}

void ItemMain::merge_pupil_records(const PupilRecord&, const PupilRecord& newer, PupilRecord* result)
{
    if (result) result->assign(newer);
}

void ItemMain::copy_player_fields(PlayerRecord* destination, const PlayerRecord* source)
{
    if (destination && source) destination->assign(*source);
}

namespace {

// The fixed table of item codes: its codes are not known to this module, so every code decodes
// to index 0.
constexpr const uint32_t* kItemCodes = nullptr;
constexpr size_t kItemCodeCount = 0;

}  // namespace

int32_t item_code_index(const uint32_t* codes, size_t count, uint32_t code)
{
    // A null table or a count of 0 skips the search. The result 0 therefore stands for the first
    // code as well as for a code not found.
    for (size_t i = 0; codes && i < count; ++i)
        if (codes[i] == code) return int32_t(i);
    return 0;
}

void item_code_decode(uint32_t code, int32_t* index, bool* flag_a, bool* flag_b)
{
    // Each output may be null when the caller does not need it. Code 0x165 sets both flags and is
    // looked up as 0x105, since 0x60 covers the two flag bits.
    if (flag_a) *flag_a = (code & 0x20u) != 0;
    if (flag_b) *flag_b = (code & 0x40u) != 0;
    if (index) *index = item_code_index(kItemCodes, kItemCodeCount, code & ~0x60u);
}
