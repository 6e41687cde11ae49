// Customize cards in the primary user's block, the card being edited, and their dumps.
#include "arcade/src/item/customize_card.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/card/profile_record.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/item/item_tex_size.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/selector.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "platform/kovra_fs.h"
#include "port/cs_pad.h"

namespace {

// Keeps the saved cards in the first user's block and presents team-battle opponents as cards of
// the same shape. get_customize_card chooses between the two by g_source, while create, delete,
// the free-slot queries and save work on the stored cards whatever the source is. Editing is a
// pair of calls: load_customize_card remembers an index and fills set 0 of the customize player
// record, and save_customize_card copies that set back to the remembered index. The two card dumps
// read through get_customize_card, so they show the selected source; the item size dump uses no
// cards.
constexpr int32_t kCharaCount = 21;
constexpr int32_t kItemLimit = 2000;

int32_t g_source = 0;
// The one buffer behind every card built from an opponent. A pointer returned with a non-zero
// source shows new contents after the next get_customize_card call, so copy what must outlive it.
customize::Card g_built_card;
int32_t g_edited = -1;

bool in_store(int32_t index) { return index >= 0 && index < kCustomizeCardCount; }

// The name texts of the 24 equipment slots.
const int32_t kSlotNameTexts[24] = {717, 718, 719, 720, 721, 722, 723, 724, 725, 726, 727, 731,
                                    732, 733, 734, 728, 729, 735, 736, 737, 738, 739, 740, 730};

const char* text_or_empty(const char* text) { return text ? text : ""; }

// The slot is not range checked and must be 0 to 23. The texts do not run in slot order: slot 11
// reads text 731 and slot 15 reads 728.
const char* slot_name(int32_t slot) { return text_or_empty(string_array_get(kSlotNameTexts[slot])); }

// The card's character for tables of 21 entries: one outside them reads as character 0.
int32_t table_chara(const customize::Card* card) { return card->chara < kCharaCount ? card->chara : 0; }

}  // namespace

CustomizeCardStore* customize_card_store()
{
    CsSystemData* data = get_system_data();
    if (!data) return nullptr;
    // This points into the live system data, so writing through it changes the user block
    // directly.
    return &data->users[0].card_store;
}

void customize_card_clear(customize::Card* card)
{
    if (card) std::memset(static_cast<void*>(card), 0, sizeof *card);
}

void customize_card_store_clear(CustomizeCardStore* store)
{
    if (!store) return;
    std::memset(store->name_counters, 0, sizeof(store->name_counters));
    for (customize::Card& card : store->cards) customize_card_clear(&card);
}

const char* customize_card_name(const customize::Card* card, char (&out)[22])
{
    out[0] = 0;
    if (!card) return out;
    // The name field is 21 bytes and may lack a terminator. strnlen stops at its end, and the
    // 22-byte output still has room for the zero.
    const size_t length = strnlen(card->name, sizeof(card->name));
    std::memcpy(out, card->name, length);
    out[length] = 0;
    return out;
}

void customize_card_create(int32_t index, int32_t chara)
{
    CustomizeCardStore* store = customize_card_store();
    // Refused calls return before the counter moves, so they use up no name number.
    if (!store || !in_store(index) || chara < 0 || chara >= kCharaCount) return;
    customize::Card& card = store->cards[index];
    uint8_t& counter = store->name_counters[chara];
    // The counter runs 1 to 150 and then restarts: 149 becomes 150, and 150 becomes 1. Names can
    // therefore repeat once a character has had 150 cards.
    counter = counter >= kCustomizeCardCount ? 1 : uint8_t(counter + 1);
    if (const int32_t* row = item_table(chara, 0)) {
        card.costume = 0;
        for (int32_t i = 0; i < 24; ++i) card.items[i] = uint32_t(row[i]);
    }
    std::snprintf(card.name, sizeof(card.name), "%s_%03d", text_or_empty(get_chara_upper_name(chara)), counter);
    card.chara = uint8_t(chara);
    card.in_use = 1;
    // Only an answer of exactly 0 takes this branch. It replaces the default items with those
    // find_largest_texture_items picks, and the '$' written over the first letter of the name
    // marks such a card.
    if (get_pad_with_held(1) == 0) {
        card.name[0] = '$';
        int32_t largest[24];
        for (int32_t i = 0; i < 24; ++i) largest[i] = int32_t(card.items[i]);
        find_largest_texture_items(largest, chara);
        for (int32_t i = 0; i < 24; ++i) card.items[i] = uint32_t(largest[i]);
    }
}

void customize_card_delete(int32_t index)
{
    CustomizeCardStore* store = customize_card_store();
    if (!store || !in_store(index)) return;
    // Copying upward from the index reads each card before it is overwritten. Deleting 147 moves
    // 148 to 147 and 149 to 148, then clears 149; deleting 149 skips the loop and only clears.
    for (int32_t i = index; i + 1 < kCustomizeCardCount; ++i) store->cards[i] = store->cards[i + 1];
    customize_card_clear(&store->cards[kCustomizeCardCount - 1]);
}

int32_t customize_card_free_slot()
{
    const CustomizeCardStore* store = customize_card_store();
    // A null store ends the loop at once, so the answer is -1, the same as for a full store.
    for (int32_t i = 0; store && i < kCustomizeCardCount; ++i)
        if (!store->cards[i].in_use) return i;
    return -1;
}

int32_t customize_card_count_free()
{
    const CustomizeCardStore* store = customize_card_store();
    int32_t count = 0;
    for (int32_t i = 0; store && i < kCustomizeCardCount; ++i) count += store->cards[i].in_use ? 0 : 1;
    return count;
}

void set_customize_card_source(int32_t source) { g_source = source; }
int32_t get_customize_card_source() { return g_source; }

int32_t item_text_id(int32_t, int32_t) { return kNoItemText; }

const customize::Card* get_customize_card(int32_t index)
{
    // A bad index falls back to card 0 instead of failing. Callers that must refuse one check
    // in_store first, as load_customize_card does.
    if (!in_store(index)) index = 0;
    if (g_source == 0) {
        CustomizeCardStore* store = customize_card_store();
        return store ? &store->cards[index] : nullptr;
    }
    ProfileRecord profile;
    reset_profile_record(&profile);
    make_kot_profile(&profile, index);
    // Source 1 takes the opponent's set 0; any other non-zero source takes set 1.
    const int32_t set = g_source == 1 ? 0 : 1;
    customize_card_clear(&g_built_card);
    g_built_card.in_use = 1;
    g_built_card.chara = profile.chara;
    g_built_card.costume = profile.costume[set];
    for (int32_t i = 0; i < 24; ++i) g_built_card.items[i] = profile.equip[set][i];
    std::snprintf(g_built_card.name, 20, "KOT%03d", index);
    return &g_built_card;
}

// ---- the card being edited ----

void load_customize_card(int32_t index)
{
    // The index is remembered before any check, so loading -1 ends the editing: the record stays
    // as it was and save_customize_card then returns false.
    g_edited = index;
    PlayerRecord* record = customize_player_record();
    const customize::Card* card = in_store(index) ? get_customize_card(index) : nullptr;
    if (!record || !card) return;
    record->character = uint8_t(table_chara(card));
    record->colour_costume[0] = card->costume;
    // The record holds 16-bit item numbers, so only the low half of each 32-bit card item is
    // carried over.
    for (int32_t i = 0; i < 24; ++i) record->equipment[0][i] = uint16_t(card->items[i]);
    // Ownership is one bit per item, 64 to a word: item 130 is bit 2 of word 2. The bits are added
    // to those already set, and none is cleared.
    for (int32_t item = 0; item < kItemLimit; ++item) record->owned_items[item / 64] |= uint64_t(1) << (item % 64);
}

int32_t edited_customize_card() { return g_edited; }

bool save_customize_card()
{
    const PlayerRecord* record = customize_player_record();
    CustomizeCardStore* store = customize_card_store();
    if (!record || !store || !in_store(g_edited)) return false;
    // The target is the user's own card even when the look was loaded from an opponent. Only
    // costume and items are written; character, name and the in-use mark stay.
    customize::Card& card = store->cards[g_edited];
    card.costume = record->colour_costume[0];
    for (int32_t i = 0; i < 24; ++i) card.items[i] = record->equipment[0][i];
    return true;
}

// ---- sizes and dumps ----

uint32_t customize_card_texture_size(int32_t index)
{
    const customize::Card* card = get_customize_card(index);
    if (!card) return 0;
    int32_t items[24];
    for (int32_t i = 0; i < 24; ++i) items[i] = int32_t(card->items[i] & 0xFFFFu);
    return costume_texture_size(card->chara, items);
}

int32_t customize_dump_all_cards()
{
    std::FILE* file = kp_crt_fsopen("all_customize.h", "w");
    if (!file) return -1;
    std::fputs("static customize::Card g_all_card[] = {\n", file);
    for (int32_t n = 0; n < kCustomizeCardCount; ++n) {
        const customize::Card* card = get_customize_card(n);
        // Unused cards still get a row, so a row's position in the written array equals its card
        // index.
        if (!card || !card->in_use) {
            std::fputs("\t{false,0,{0,{{0}}},\"\"},\n", file);
            continue;
        }
        std::fprintf(file, "\t{true, %d,\n", card->chara);
        std::fprintf(file, "\t\t{%d,\n", card->costume);
        std::fprintf(file, "\t\t{{%d", int32_t(card->items[0]));
        for (int32_t i = 1; i < 24; ++i) std::fprintf(file, ",%d", int32_t(card->items[i]));
        std::fputs("}}},\n", file);
        char name[22];
        // The size call fetches card n again. With an opponent source that rebuilds the buffer
        // `card` points to, which is harmless here because the index is the same.
        std::fprintf(file, "\t\t\"%s\"},\t// TOTAL:%.3fMB\n", customize_card_name(card, name),
                     double(customize_card_texture_size(n)) / 1048576.0);
    }
    std::fputs("};\n\n", file);
    // Buffered text may only reach the disk on closing, so a failed close is reported as -1 too.
    return std::fclose(file) == 0 ? 0 : -1;
}

int32_t customize_card_dump_file(int32_t index)
{
    const customize::Card* card = get_customize_card(index);
    if (!card) return -1;
    char path[50];
    std::snprintf(path, sizeof(path), "card_info%03d.txt", index);
    std::FILE* file = kp_crt_fsopen(path, "w");
    if (!file) return -1;
    char name[22];
    std::fprintf(file, "card: %s, chara:%s\n", customize_card_name(card, name),
                 text_or_empty(get_chara_upper_name(card->chara)));
    for (int32_t slot = 0; slot < 24; ++slot) {
        const int32_t item = int32_t(card->items[slot]);
        // An empty slot still writes a line, which keeps the 24 lines in slot order.
        if (item != 0)
            std::fprintf(file, "\t%d,\t// %s: %s\n", item, slot_name(slot), text_or_empty(rob_item_name(card->chara, item)));
        else
            std::fputs("\t0,\n", file);
    }
    return std::fclose(file) == 0 ? 0 : -1;
}

int32_t customize_dump_item_sizes()
{
    std::FILE* file = kp_crt_fsopen("item_size_info.html", "w");
    if (!file) return -1;
    std::fputs("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head><body>\n", file);
    std::fputs("<h1>テクスチャ最大アイテムカスタマイズ</h1>\n", file);
    // Characters 19 and 20 get no table.
    for (int32_t chara = 0; chara <= 18; ++chara) {
        std::fputs("<table border=\"1\">\n", file);
        std::fputs("<tr><th>部位</th><th>item id</th><th>アイテム名</th><th>pts</th></tr>\n", file);
        int32_t items[24] = {};
        find_largest_texture_items(items, chara);
        int64_t points = 0;
        for (int32_t slot = 0; slot < 24; ++slot) {
            const int32_t cost = item_point_cost(chara, items[slot]);
            std::fprintf(file, "<tr><td>%s</td><td>%d</td><td>%s</td><td>%d</td></tr>\n", slot_name(slot), items[slot],
                         text_or_empty(rob_item_name(chara, items[slot])), cost);
            points += cost;
        }
        // The caption follows the rows because the total is known only after the last slot.
        std::fprintf(file, "<caption>%s(%lldpts)</caption>\n", text_or_empty(get_chara_local_name(chara)),
                     static_cast<long long>(points));
        std::fputs("</table>\n", file);
    }
    std::fputs("</body></html>", file);
    return std::fclose(file) == 0 ? 0 : -1;
}
