// The equipment work of a fighter: its items, the objsets they need, and the attach passes that
// place the items' objects into the display parts of the fighter.
#include "arcade/src/item/rob_item.h"

#include <cstring>

#include "arcade/src/item/rob_item_view.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/name_plate_text.h"
#include "fw/prj/prj_assert.h"

using namespace rob_item;

namespace {

// Turns a fighter's 24 equipment ids into loaded objsets and a dressed display. The setters only
// change item_ids; the objset calls compare it with requested, which records per slot what was
// asked for. apply_equip_to then runs the dressing in a fixed order: textures, base body parts,
// attach phase 2, phase 3, replacements, skin values, node settings, rebuild. Those steps talk to
// each other through node_texture_items, object_parts, special_parts and extra_count, which hold
// good only within one dressing, so a step moved out of order reads empty or stale maps.
constexpr int32_t kCharaCount = 21;
constexpr int32_t kFirstExtraPart = 18;
// 18 + 13 = 31, which is kRobItemDispParts, so an extra part taken below this limit is at most
// part 30.
constexpr int32_t kExtraParts = 13;  // parts 18 to 30

// The slots of the attach passes, in their order.
constexpr int32_t kPhase2Slots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 18, 21, 22};
// Slots 10 and 19 are in neither list because replace_body_parts handles them after both passes.
constexpr int32_t kPhase3Slots[] = {14, 20};
constexpr int32_t kSkinSlot = 23;

// The fixed item part of a slot, -1 for the slots whose objects take extra parts.
int32_t fixed_part(int32_t slot)
{
    // Of the phase 2 slots only slot 1 has a fixed part; 16 and 17 are asked for by
    // replace_body_parts.
    switch (slot) {
    case 1: return 15;   // "KAMI"
    case 10: return 16;  // "OUTER"
    case 19: return 17;  // "PANTS"
    default: return -1;
    }
}

// The special code of the extra part that a body part's replacement hides; -1 for none.
int32_t special_code(int32_t body_part)
{
    // The codes match the keys that set_obj_phase3 stores in special_parts. Body part 7, for
    // example, gives code 100.
    switch (body_part) {
    case 5: return 102;
    case 7: return 100;
    case 10: return 103;
    case 11: return 101;
    case 13: return 104;
    case 14: return 105;
    default: return -1;
    }
}

// The range test comes first, so the table lookup only ever sees 0 to 20.
bool has_table(int32_t chara) { return chara >= 0 && chara < kCharaCount && chritm_table_of(chara); }

}  // namespace

namespace rob_item {

// A count stays 0 when its array is missing, so callers can loop on the count without testing the
// pointer.
EntryView view_of(const RobItemTableEntry* entry)
{
    EntryView v;
    v.block = rob_item_object_block(entry);
    if (!v.block) return v;
    v.pairs = rob_item_object_pairs(v.block);
    v.pair_count = v.pairs ? v.block->pair_count : 0;
    v.transforms = rob_item_node_transform_records(v.block);
    v.transform_count = v.transforms ? v.block->transform_count : 0;
    v.texture_pairs = rob_item_texture_pairs(v.block);
    v.texture_pair_count = v.texture_pairs ? v.block->texture_pair_count : 0;
    v.records = rob_item_texture_records(v.block);
    v.record_count = v.records ? v.block->texture_record_count : 0;
    return v;
}

// Zero and negative ids mean an empty slot and are never looked up.
const RobItemTableEntry* worn_entry(int32_t chara, int32_t item)
{
    return item > 0 ? rob_item_entry(chara, item) : nullptr;
}

}  // namespace rob_item

// ---- construction and equipment ----

RobItemWork::RobItemWork()
    : word_items(new std::map<int32_t, const gm_itm::WordItemData*>()), name_plate(new NamePlateText())
{
}

// The texture lists hold raw pointers, so owned replacements must be released explicitly before
// the maps go. Requested objsets are not given back here; release_all does that.
RobItemWork::~RobItemWork()
{
    release_textures();
    reset_display_maps();
    clear_part_textures();
}

// A null items pointer keeps the current equipment; otherwise it must point to 24 ids, since the
// whole array is copied without checking which slot an id belongs to.
void RobItemWork::set_equip(int32_t chara, const int32_t* items, const NamePlateText* plate)
{
    chara_id = chara;
    if (items) std::memcpy(item_ids, items, sizeof(item_ids));
    set_name_plate(plate);
    const char* code = get_chara_short_code(chara);
    prj::print("+++ equip (%s) [", code ? code : "");
    for (int32_t item : item_ids) prj::print("%3d,", item);
    prj::print("]\n");
}

void RobItemWork::put_item(int32_t chara, int32_t item, const NamePlateText* plate)
{
    // The character must be stored before the slot is looked up, because item_slot searches with
    // chara_id.
    chara_id = chara;
    put_item_in_slot(item);
    set_name_plate(plate);
}

void RobItemWork::remove_item(int32_t chara, int32_t item, const NamePlateText* plate)
{
    chara_id = chara;
    clear_item_slot(item);
    set_name_plate(plate);
}

void RobItemWork::set_name_plate(const NamePlateText* plate)
{
    // Null leaves the current plate as it is, and passing this object's own plate skips a
    // pointless self-copy.
    if (plate && plate != name_plate.get()) *name_plate = *plate;
}

// Asking for item 0 tells whether some slot is empty.
bool RobItemWork::has_item(int32_t item) const
{
    for (int32_t id : item_ids)
        if (id == item) return true;
    return false;
}

int32_t RobItemWork::slot_item(int32_t item) const
{
    // The result is whatever occupies that slot, which may be a different item of the same slot.
    const int32_t slot = item_slot(item);
    return slot >= 0 && slot < kRobItemSlots ? item_ids[slot] : 0;
}

// Empties the slot the item belongs to, whichever item is in it at the time.
void RobItemWork::clear_item_slot(int32_t item)
{
    const int32_t slot = item_slot(item);
    if (slot >= 0 && slot < kRobItemSlots) item_ids[slot] = 0;
}

void RobItemWork::put_item_in_slot(int32_t item)
{
    if (item == 0) return;
    const int32_t slot = item_slot(item);
    if (slot >= 0 && slot < kRobItemSlots) item_ids[slot] = item;
}

// The item is not checked against the slot, and 0 empties it.
void RobItemWork::set_slot(int32_t slot, int32_t item)
{
    if (slot >= 0 && slot < kRobItemSlots) item_ids[slot] = item;
}

void RobItemWork::copy_equip(const int32_t* items)
{
    if (items) std::memcpy(item_ids, items, sizeof(item_ids));
}

int32_t RobItemWork::item_slot(int32_t item) const { return rob_item_slot(chara_id, item); }

int32_t RobItemWork::item_part_group(int32_t item) const { return rob_item_part_group(chara_id, item); }

// ---- objset loading ----

namespace {

// Objset a and b of an item's entry; -1 for none.
template <typename F>
void each_objset(int32_t chara, int32_t item, F f)
{
    // An item without an entry makes no call. An id found in both fields reaches f twice, for
    // requests and frees alike, so the two stay balanced.
    const RobItemTableEntry* entry = rob_item_entry(chara, item);
    if (!entry) return;
    const int32_t sets[2] = {entry->objset_a, entry->objset_b};
    for (int32_t id : sets)
        if (id != -1) f(uint32_t(id));
}

}  // namespace

void RobItemWork::request_objsets()
{
    for (int32_t s = 0; s < kRobItemSlots; ++s) {
        const int32_t item = item_ids[s];
        // A slot that changed from item 40 to 55 has its record overwritten below, so
        // release_changed must run first or nothing remembers to free the objsets of 40. An
        // emptied slot is skipped and keeps its record until then.
        if (item == 0 || item == requested[s]) continue;
        // Later polls and releases look items up with this character, even if chara_id has moved
        // on. One value serves all slots, so items of a former character have to be released
        // before the first request for a new one.
        request_chara = chara_id;
        request_item(item);
        requested[s] = item;
    }
}

bool RobItemWork::poll_objsets()
{
    bool busy = false;
    for (int32_t item : requested)
        if (item != 0 && poll_item(item)) busy = true;
    return busy;
}

// The comparison is per slot, and an emptied slot counts as changed because 0 differs from the
// recorded item. Clearing the record lets request_objsets ask again later.
void RobItemWork::release_changed()
{
    for (int32_t s = 0; s < kRobItemSlots; ++s) {
        if (requested[s] == 0 || requested[s] == item_ids[s]) continue;
        release_item(requested[s]);
        requested[s] = 0;
    }
}

void RobItemWork::release_all()
{
    for (int32_t& item : requested) {
        if (item == 0) continue;
        release_item(item);
        // Clearing the record makes a second call harmless: it finds nothing left to free.
        item = 0;
    }
}

void RobItemWork::release_item(int32_t item)
{
    // The lookup uses request_chara, so the objsets freed are those that were requested, not those
    // of a newly set character.
    each_objset(request_chara, item, free_objset);
    auto it = item_textures.find(item);
    if (it == item_textures.end()) return;
    release_owned(it->second);
    item_textures.erase(it);
}

// Leaves requested untouched, so a direct caller must have request_chara set and must release the
// item itself.
void RobItemWork::request_item(int32_t item)
{
    each_objset(request_chara, item, [](uint32_t id) { request_objset(id, 0); });
}

bool RobItemWork::poll_item(int32_t item)
{
    bool busy = false;
    each_objset(request_chara, item, [&](uint32_t id) {
        // A true result is counted as still loading, whatever the name suggests.
        if (check_objset_loaded(id, false)) busy = true;
    });
    return busy;
}

void RobItemWork::cancel_item(int32_t item) { each_objset(request_chara, item, objset_cancel_load); }

void RobItemWork::cancel_all()
{
    for (int32_t item : requested)
        if (item != 0) cancel_item(item);
}

bool RobItemWork::request_item_patch(int32_t item)
{
    bool done = true;
    each_objset(request_chara, item, [&](uint32_t id) {
        // A return of 0 counts as not finished. An item without objsets is therefore done at once.
        if (request_objset_patch(id) == 0) done = false;
    });
    return done;
}

bool RobItemWork::request_patches()
{
    // Walks the worn items but looks them up under request_chara, so the objset requests for this
    // character should come first. All items are started even after one reports unfinished work.
    bool done = true;
    for (int32_t item : item_ids)
        if (item != 0 && !request_item_patch(item)) done = false;
    return done;
}

bool RobItemWork::item_patch_state(int32_t item, bool* ready)
{
    bool busy = false;
    bool present = true;
    each_objset(request_chara, item, [&](uint32_t id) {
        bool resident = false;
        // True means busy; only then is resident left out of the verdict. One absent patch file is
        // enough to make the item not ready.
        if (check_objset_patch(id, &resident)) {
            busy = true;
        } else if (!resident) {
            present = false;
        }
    });
    // While busy, *ready keeps its old value, so callers must test the return value first.
    if (!busy && ready) *ready = present;
    return busy;
}

bool RobItemWork::patch_state(bool* ready)
{
    bool busy = false;
    bool present = true;
    // Same contract as item_patch_state over all worn items. With nothing worn the result is not
    // busy and ready.
    for (int32_t item : item_ids) {
        if (item == 0) continue;
        bool item_ready = false;
        if (item_patch_state(item, &item_ready)) {
            busy = true;
        } else if (!item_ready) {
            present = false;
        }
    }
    if (!busy && ready) *ready = present;
    return busy;
}

// ---- dressing the display ----

void RobItemWork::apply_equip(int32_t player)
{
    RobManagement* rm = get_rob_management();
    if (RobDisp* disp = rm ? rm->get_rob_disp(player) : nullptr) apply_equip_to(disp);
}

void RobItemWork::apply_equip_to(RobDisp* disp)
{
    if (!disp) return;
    // A character without an item table still gets its base body parts and a rebuild, but no
    // items.
    const bool table = has_table(chara_id);
    // Has to precede set_body_parts, which hands out the body-part lists collected here.
    if (table) prepare_textures(item_ids);
    set_body_parts(disp);
    if (table) {
        attach_phase2_all(disp, item_ids);
        attach_phase3_all(disp, item_ids);
        // Runs after both attach passes: it empties body parts they may have filled and hides
        // extra parts that phase 3 recorded in special_parts.
        replace_body_parts(disp);
        set_skin_values(disp);
        // Needs object_parts, which rebuild_display clears, so it cannot move below the rebuild.
        apply_node_settings(disp);
    }
    rebuild_display(disp);
}

void RobItemWork::prepare_textures(const int32_t* items)
{
    // The old lists must go first, because build_item_textures keeps a list that already exists
    // for an item. The word items are rebuilt next since that method reads them.
    // node_texture_items is not cleared here; the end of the previous dressing did that.
    release_textures();
    rebuild_word_items(chara_id);
    clear_part_textures();
    // The skin slot changes no texture.
    for (int32_t s = 0; s < kSkinSlot; ++s) {
        const RobItemTableEntry* entry = worn_entry(chara_id, items[s]);
        if (!entry) continue;
        build_item_textures(items[s], entry);
        register_node_textures(items[s], entry);
    }
}

void RobItemWork::set_body_parts(RobDisp* disp)
{
    const RobCharaData* row = get_chara_data_row(chara_id);
    for (int32_t part = 1; part <= 14; ++part) {
        // Parts count from 1 and the row from 0, so part 14 reads part_objects[13]. Without a row
        // the part is set to -1, no object.
        disp->set_body_part(part, row ? row->part_objects[part - 1] : -1);
        auto it = node_texture_items.find(part);
        if (it != node_texture_items.end()) {
            set_node_textures(disp, it->second, part, false);
        } else {
            clear_texture_list(disp, part, false);
        }
    }
    // Empties the fixed parts 15 to 17 and the extra parts 18 to 30, so nothing of the previous
    // equipment stays on the display.
    for (int32_t part = 15; part < kRobItemDispParts; ++part) {
        disp->set_item_part(part, -1);
        clear_texture_list(disp, part, false);
    }
    clear_texture_list(disp, 0, true);
    object_parts.clear();
    special_parts.clear();
    // The attach passes take extra parts from 18 upwards again.
    extra_count = 0;
}

namespace {

// Calls f(slot, item, entry) for each of the slots whose item the attach passes place.
template <size_t N, typename F>
void each_placed_item(int32_t chara, const int32_t* items, const int32_t (&slots)[N], F f)
{
    for (int32_t slot : slots) {
        const RobItemTableEntry* entry = worn_entry(chara, items[slot]);
        if (entry && entry->kind != kKindNothing && (entry->display_flags & kPlaceObjects)) f(slot, items[slot], entry);
    }
}

}  // namespace

void RobItemWork::attach_phase2_all(RobDisp* disp, const int32_t* items)
{
    // The slot is passed on because it decides between a fixed part and an extra one.
    each_placed_item(chara_id, items, kPhase2Slots, [&](int32_t slot, int32_t item, const RobItemTableEntry* entry) {
        set_obj_phase2(disp, item, entry, slot);
    });
}

void RobItemWork::attach_phase3_all(RobDisp* disp, const int32_t* items)
{
    each_placed_item(chara_id, items, kPhase3Slots, [&](int32_t, int32_t item, const RobItemTableEntry* entry) {
        set_obj_phase3(disp, item, entry);
    });
}

void RobItemWork::place_textures(RobDisp* disp, int32_t item, const RobItemTableEntry* entry, int32_t part,
                                 bool common)
{
    // A part of -1 means that no place was found for the object, so there is nothing to texture.
    if (part == -1) return;
    if ((entry->display_flags & kChangesTextures) || has_word_item(item)) set_part_textures(disp, item, part, common);
}

void RobItemWork::set_obj_phase2(RobDisp* disp, int32_t item, const RobItemTableEntry* entry, int32_t slot)
{
    const EntryView v = view_of(entry);
    const bool held = (entry->display_flags & kHeldFirstObject) != 0;
    // The first empty object ends the list, even if pair_count is larger.
    for (uint32_t i = 0; i < v.pair_count && v.pairs[i].object_id != -1; ++i) {
        const int32_t object = v.pairs[i].object_id;
        int32_t part = -1;
        if (entry->kind == kKindBodyReplace) {
            part = v.pairs[i].part;
            if (part == -1) continue;
            disp->set_body_part(part, object);
        } else if (entry->kind == kKindAttached) {
            part = fixed_part(slot);
            if (part == -1) {
                // With 13 parts in use the next would be 31, past the last display part. The
                // object is reported and dropped, while the loop goes on.
                if (extra_count >= kExtraParts) {
                    prj::print("ERROR : EQUIP WORK OVER !! (set_obj_phase2)\n");
                    continue;
                }
                // The first object of a held item is drawn at the hand of the part that holds
                // the second.
                if (held && i == 0) continue;
                // For a held item with objects A and B and no extra part used yet, A is skipped
                // without taking a part, then B gets part 18 and carries A along. A held item with
                // a single object places nothing here.
                part = kFirstExtraPart + extra_count;
                if (held && i == 1) {
                    disp->set_item_part_ex(part, object, v.pairs[0].object_id);
                } else {
                    disp->set_item_part(part, object);
                }
                // apply_node_settings finds the part again through this entry. The first object of
                // a held item has none.
                object_parts[uint32_t(object)] = part;
                ++extra_count;
            } else {
                disp->set_item_part(part, object);
                object_parts[uint32_t(object)] = part;
            }
        } else {
            continue;
        }
        // From its second object on, a held item sends its changes to the display's common list
        // instead of the part's own.
        place_textures(disp, item, entry, part, held && i >= 1);
    }
}

void RobItemWork::set_obj_phase3(RobDisp* disp, int32_t item, const RobItemTableEntry* entry)
{
    const EntryView v = view_of(entry);
    // Unlike phase 2, this loop does not end at an empty object but visits all pairs.
    for (uint32_t n = 0; n < v.pair_count; ++n) {
        const int32_t object = v.pairs[n].object_id;
        const int32_t value = v.pairs[n].part;
        int32_t part = -1;
        if (entry->kind == kKindBodyReplace) {
            // Object and value must be both set or both empty; a half-filled pair is reported and
            // places no object.
            if ((object == -1) != (value == -1)) {
                prj::print("ERROR : Item table is illegal. Check TE or ASI\n");
                part = value;
            } else if (value < 100 || value > 105) {
                disp->set_body_part(value, object);
                object_parts[uint32_t(object)] = value;
                part = value;
            } else {
                if (extra_count >= kExtraParts) {
                    prj::print("ERROR : EQUIP WORK OVER !! (set_obj_phase3:rpk_sp)\n");
                    continue;
                }
                // Values 100 to 105 name a special code rather than a body part. With code 102 and
                // four extra parts used, the object goes to part 22 and special_parts[102] becomes
                // 22; replacing body part 5 later hides part 22.
                part = kFirstExtraPart + extra_count;
                disp->set_item_part(part, object);
                object_parts[uint32_t(object)] = part;
                special_parts[value] = part;
                ++extra_count;
            }
        } else if (entry->kind == kKindAttached) {
            if (extra_count >= kExtraParts) {
                prj::print("ERROR : EQUIP WORK OVER !! (set_obj_phase3)\n");
                continue;
            }
            part = kFirstExtraPart + extra_count;
            disp->set_item_part(part, object);
            object_parts[uint32_t(object)] = part;
            ++extra_count;
        } else {
            continue;
        }
        place_textures(disp, item, entry, part, false);
    }
}

void RobItemWork::replace_body_parts(RobDisp* disp)
{
    for (int32_t slot : {19, 10}) {
        const int32_t item = item_ids[slot];
        const RobItemTableEntry* entry = worn_entry(chara_id, item);
        // Only body-replacing items are handled for these two slots; display_flags is not
        // consulted for placing.
        if (!entry || entry->kind != kKindBodyReplace) continue;
        const EntryView v = view_of(entry);
        if (!v.block) continue;
        if (v.pair_count > 0) {
            const int32_t part = fixed_part(slot);
            // Just the first pair supplies an object, which goes to the fixed part 17 or 16. The
            // pairs as a whole then name the body parts it covers.
            disp->set_item_part(part, v.pairs[0].object_id);
            object_parts[uint32_t(v.pairs[0].object_id)] = part;
            place_textures(disp, item, entry, part, false);
        }
        for (uint32_t i = 0; i < v.pair_count; ++i) {
            const int32_t body = v.pairs[i].part;
            if (body == -1) continue;
            disp->set_body_part(body, -1);
            const int32_t code = special_code(body);
            if (code == -1) continue;
            auto it = special_parts.find(code);
            // A code that phase 3 never placed has no entry, so there is nothing to hide.
            if (it != special_parts.end()) disp->set_item_part(it->second, -1);
        }
    }
}

void RobItemWork::set_skin_values(RobDisp* disp)
{
    const EntryView v = view_of(worn_entry(chara_id, item_ids[kSkinSlot]));
    if (v.record_count == 0) return;
    // The skin item keeps two vectors in each texture record, at bytes 8 and 20.
    auto vec = [](const RobItemTextureRecord& r, size_t at, float* out) {
        std::memcpy(out, reinterpret_cast<const uint8_t*>(&r) + at, sizeof(float) * 3);
    };
    float a[3], b[3];
    // These values stand in for the second pair of vectors when the skin item has a single record.
    float c[3] = {1.0f, 1.0f, 1.0f};
    float d[3] = {0.0f, 0.0f, 0.0f};
    vec(v.records[0], 8, a);
    vec(v.records[0], 20, b);
    if (v.record_count >= 2) {
        vec(v.records[1], 8, c);
        vec(v.records[1], 20, d);
    }
    for (int32_t part = 1; part < kRobItemDispParts; ++part) {
        // Empty parts are skipped, which is why this runs after the objects have been placed.
        if (disp->get_node_object(part) == -1) continue;
        disp->set_node_value(part, 0);
        disp->set_node_points_a(part, a, b);
        disp->set_node_points_b(part, c, d);
    }
}

void RobItemWork::apply_node_settings(RobDisp* disp)
{
    for (int32_t slot = 0; slot < kRobItemSlots; ++slot) {
        const RobItemTableEntry* entry = worn_entry(chara_id, item_ids[slot]);
        if (!entry || entry->kind == -1 || entry->kind == kKindNothing) continue;
        const EntryView v = view_of(entry);
        if (!v.block) continue;
        const uint32_t flags = entry->display_flags;
        // The parts that hold the item's objects, up to its first empty object.
        std::vector<int32_t> parts;
        // Objects that were never placed, such as those dropped for lack of extra parts, are
        // missing from object_parts and get no settings.
        for (uint32_t i = 0; i < v.pair_count && v.pairs[i].object_id != -1; ++i) {
            auto it = object_parts.find(uint32_t(v.pairs[i].object_id));
            if (it != object_parts.end()) parts.push_back(it->second);
        }
        if (flags & kNodeTransforms) {
            for (uint32_t t = 0; t < v.transform_count; ++t) {
                const RobItemNodeTransform& r = v.transforms[t];
                // A record applies only while its named item is worn in its named slot: slot 2
                // with item 500 needs item_ids[2] == 500. The range test protects that index, and
                // the first match wins.
                if (r.slot < 0 || r.slot >= kRobItemSlots || r.item != item_ids[r.slot]) continue;
                for (int32_t part : parts) disp->set_node_transform(part, r.translation, r.rotation, r.scale);
                break;
            }
        }
        for (int32_t part : parts) {
            // Each setter receives the inverse of its flag: with kHide0 set, set_part_hidden1 gets
            // false.
            disp->set_part_hidden1(part, !(flags & kHide0));
            disp->set_part_hidden2(part, !(flags & kHide1));
            disp->set_part_hidden4(part, !(flags & kHide2));
        }
    }
}

void RobItemWork::rebuild_display(RobDisp* disp)
{
    // The display is rebuilt while the maps are still filled; clearing them afterwards gives the
    // next dressing a fresh start.
    disp->rebuild();
    reset_display_maps();
}

void RobItemWork::reset_display_maps()
{
    node_texture_items.clear();
    object_parts.clear();
    special_parts.clear();
}
