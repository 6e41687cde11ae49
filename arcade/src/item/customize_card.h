// Customize cards: up to 150 saved looks (character, costume, 24 items, name) in the primary
// user's save block, created, listed and deleted by the data selector, loaded into the customize
// player record by the card menu and saved back by the customize menu; the developer dumps of
// them; and the costume labels the select screens show.
#pragma once

#include <cstddef>
#include <cstdint>

namespace customize {

// One card of the store (a persistent format: little-endian, 128 bytes).
struct Card {
    uint8_t in_use;  // 0 empty, 1 used
    uint8_t chara;   // 0 to 20
    uint8_t reserved_2[2];
    uint8_t costume;
    uint8_t reserved_5[3];
    uint32_t items[24];  // one per equipment slot, 0 nothing
    char name[21];       // zero-terminated
    uint8_t reserved_125[3];
};
static_assert(sizeof(Card) == 128);
static_assert(offsetof(Card, costume) == 4);
static_assert(offsetof(Card, items) == 8);
static_assert(offsetof(Card, name) == 104);

}  // namespace customize

constexpr int32_t kCustomizeCardCount = 150;

// The store at byte 16 of a user block.
struct CustomizeCardStore {
    uint8_t name_counters[21];  // one per character, 1 to 150 once used
    uint8_t reserved_21[3];
    customize::Card cards[kCustomizeCardCount];
};
static_assert(sizeof(CustomizeCardStore) == 19224);
static_assert(offsetof(CustomizeCardStore, cards) == 24);

// The store of the primary user's block.
CustomizeCardStore* customize_card_store();

// Card `index` (0 to 149) becomes a new card of the character: the next name counter, costume 0
// and its items; nothing for an index outside the store.
void customize_card_create(int32_t index, int32_t chara);
// The later cards move down one place, the last is cleared; nothing for an index outside 0-149.
void customize_card_delete(int32_t index);
// The lowest card not in use; -1 when all are used.
int32_t customize_card_free_slot();
int32_t customize_card_count_free();
// The card of an index (one outside 0-149 reads as 0): the user's card with source 0, else a card
// built from the team-battle opponent of that index (its first set with source 1, else its second).
const customize::Card* get_customize_card(int32_t index);
// The card source `get_customize_card` reads: 0 the user's cards, 1 and 2 the team-battle opponents' cards.
void set_customize_card_source(int32_t source);
int32_t get_customize_card_source();
// The sprite of the costume label picture of a colour (0 main, 1 sub) and a costume, from two
// 6-entry tables (the second for the option word's byte 6). Neither table is known, so every
// colour and costume answers kNoItemText: no label, and the label is not drawn.
constexpr int32_t kNoItemText = -1;
// The label pictures of colour 0 and 1 while the debug costume task runs.
constexpr int32_t kDebugCostumeMain = 44493;
constexpr int32_t kDebugCostumeSub = 44494;
int32_t item_text_id(int32_t colour, int32_t costume);
void customize_card_clear(customize::Card* card);
void customize_card_store_clear(CustomizeCardStore* store);
// The card's name, read to the end of its field when it is not terminated.
const char* customize_card_name(const customize::Card* card, char (&out)[22]);

// The card being edited: its character, costume and items into the customize player record,
// every item number below 2000 owned.
void load_customize_card(int32_t index);
int32_t edited_customize_card();
// The edited look (set 0 of the customize player record) into the card being edited; false
// (nothing saved) when no card 0 to 149 is being edited.
bool save_customize_card();

// The costume texture total of a card (its character and items).
uint32_t customize_card_texture_size(int32_t index);
// Developer dumps into the working directory: 0 when written, -1 when the file cannot be opened.
int32_t customize_dump_all_cards();
int32_t customize_card_dump_file(int32_t index);
int32_t customize_dump_item_sizes();
