// The equip rules: an equipment list of 24 item numbers is checked and repaired from the
// character's costume row before a fighter wears it, and the two equipment sets of a player
// record are fixed the same way.
#pragma once

#include <cstdint>

class PlayerRecord;
class RobItemWork;
struct RobItemTableInfo;

// The whole rule set (exclusions, slot checks, mandatory slots, points); repairs the list in
// place. False for a character without table or when a repair finds no costume row.
bool item_equip_validate(int32_t chara, int32_t costume, int32_t* list, const PlayerRecord* record);
// Empties the slots that equipped items exclude; always true.
bool item_equip_exclusion(int32_t chara, int32_t* list);
bool item_equip_check_slots(int32_t chara, int32_t costume, const RobItemTableInfo* table, int32_t* list,
                            const PlayerRecord* record);
bool item_equip_repair_required(int32_t chara, int32_t costume, int32_t* list);
bool item_equip_points_ok(int32_t chara, const RobItemTableInfo* table, const int32_t* list);

// Single checks: true when the item passes, else false with the check's message.
bool rob_item_in_table(int32_t item, const RobItemTableInfo* table);
bool rob_item_objset_check(int32_t chara, int32_t item, int32_t slot);
bool rob_item_owned_check(int32_t chara, int32_t item, const uint64_t* owned_bits);
bool rob_item_slot_check(int32_t chara, int32_t item, int32_t slot);
bool rob_item_costume_check(int32_t chara, int32_t costume, int32_t item);

// The equipment sets of a player record.
bool player_set_matches_costume(int32_t set, const PlayerRecord* record);
bool costume_matches(int32_t chara, int32_t costume, const RobItemWork* work);
// Each works on a copy of set `set`, writes it to `out` (24 items) when it changed anything,
// and returns whether it did.
bool player_set_fix_unknown(int32_t set, const PlayerRecord* record, uint16_t* out);
bool equip_check_owned(int32_t set, const PlayerRecord* record, uint16_t* out);
bool player_set_fix_ng(int32_t set, const PlayerRecord* record, uint16_t* out);
bool player_set_fix_points(int32_t set, const PlayerRecord* record, uint16_t* out);
