// The equipment work of a fighter: the items it wears, the objsets they need, and how they
// dress the fighter's display (objects, texture changes, word items).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TEXTURE;
class RobDisp;
class NamePlateText;
struct RobItemTableEntry;
namespace gm_itm {
struct WordItemData;
}
namespace prj::vecmath {
class Matrix4f;
}

// One texture replacement of an item: what objects of the fighter use, what they show instead,
// and whether the replacement was made for the item (a filtered copy or a word texture) and goes
// with it.
struct RobItemTXHD {
    TEXTURE* source = nullptr;
    TEXTURE* replacement = nullptr;
    bool owned = false;
};

// A texture change handed to a display: the ids of both textures.
struct TexChange {
    uint32_t source;
    uint32_t replacement;
};

constexpr int32_t kRobItemSlots = 24;
constexpr int32_t kRobItemDispParts = 31;

// The equipment of one fighter: the 24 items it wears (one per equipment slot), the objsets those
// items need, and what turns them into objects and texture changes on the fighter's display.
class RobItemWork {
public:
    RobItemWork();
    ~RobItemWork();
    RobItemWork(const RobItemWork&) = delete;
    RobItemWork& operator=(const RobItemWork&) = delete;

    int32_t chara_id = 0;
    int32_t request_chara = 0;  // the character whose objsets are requested
    int32_t item_ids[kRobItemSlots] = {};
    int32_t requested[kRobItemSlots] = {};  // per slot the item whose objsets are requested
    std::map<int32_t, std::vector<RobItemTXHD>> item_textures;
    std::map<int32_t, std::vector<int32_t>> node_texture_items;  // body part -> items, in order
    std::map<uint32_t, int32_t> object_parts;                    // object id -> display part
    std::map<int32_t, int32_t> special_parts;                    // special code 100-105 -> extra part
    std::vector<TexChange> part_textures[kRobItemDispParts];
    int32_t extra_count = 0;  // extra item parts (18 upwards) used by the attach passes
    std::unique_ptr<std::map<int32_t, const gm_itm::WordItemData*>> word_items;
    std::unique_ptr<NamePlateText> name_plate;

    // ---- equipment ----
    // Stores the character and its 24 items, copies the name plate and prints the list.
    void set_equip(int32_t chara, const int32_t* items, const NamePlateText* plate);
    void put_item(int32_t chara, int32_t item, const NamePlateText* plate);
    void remove_item(int32_t chara, int32_t item, const NamePlateText* plate);
    void set_name_plate(const NamePlateText* plate);
    int32_t* equip_data() { return item_ids; }
    int32_t* request_data() { return requested; }
    bool has_item(int32_t item) const;
    // The item held in the item's slot; 0 when the item has no entry or no slot.
    int32_t slot_item(int32_t item) const;
    void clear_item_slot(int32_t item);
    void put_item_in_slot(int32_t item);
    void set_slot(int32_t slot, int32_t item);
    void copy_equip(const int32_t* items);
    int32_t item_slot(int32_t item) const;
    int32_t item_part_group(int32_t item) const;

    // ---- objset loading (the fighter loader's side) ----
    void set_request_chara(int32_t chara) { chara_id = chara; }
    // Requests the objsets of every slot whose item changed since its last request.
    void request_objsets();
    // True while an objset of a requested item is still loading.
    bool poll_objsets();
    // Releases the requested items that are no longer worn, or every requested item.
    void release_changed();
    void release_all();
    void request_item(int32_t item);
    bool poll_item(int32_t item);
    // Close the pending file loads of the item's objsets, or of every requested item's; the
    // references stay until the items are released.
    void cancel_item(int32_t item);
    void cancel_all();
    // Starts the patch files of the item's objsets; true when nothing more is to be done.
    bool request_item_patch(int32_t item);
    bool request_patches();
    // True while the item's patch files are busy; otherwise *ready tells whether they are present.
    bool item_patch_state(int32_t item, bool* ready);
    bool patch_state(bool* ready);

    // ---- display ----
    // Dresses the fighter of the player from the equipment and rebuilds its display.
    void apply_equip(int32_t player);
    // The same on a given display.
    void apply_equip_to(RobDisp* disp);
    // Builds the texture changes of the worn items (slots 0 to 22) and their body-part records.
    void prepare_textures(const int32_t* items);
    void set_body_parts(RobDisp* disp);
    void attach_phase2_all(RobDisp* disp, const int32_t* items);
    void attach_phase3_all(RobDisp* disp, const int32_t* items);
    void set_obj_phase2(RobDisp* disp, int32_t item, const RobItemTableEntry* entry, int32_t slot);
    void set_obj_phase3(RobDisp* disp, int32_t item, const RobItemTableEntry* entry);
    void replace_body_parts(RobDisp* disp);
    void set_skin_values(RobDisp* disp);
    void apply_node_settings(RobDisp* disp);
    void rebuild_display(RobDisp* disp);
    // Forgets the body-part texture items, the object parts and the special parts.
    void reset_display_maps();

    // ---- texture changes and word items ----
    void build_item_textures(int32_t item, const RobItemTableEntry* entry);
    void build_item_textures(int32_t item);
    void rebuild_word_items(int32_t chara);
    void register_node_textures(int32_t item, const RobItemTableEntry* entry);
    // Appends the item's replacements to the part's list and hands the list to the display (to
    // its common list with common set).
    void set_part_textures(RobDisp* disp, int32_t item, int32_t part, bool common);
    void set_node_textures(RobDisp* disp, const std::vector<int32_t>& items, int32_t part, bool common);
    void flush_node_textures() { node_texture_items.clear(); }
    void clear_part_textures();
    void clear_texture_list(RobDisp* disp, int32_t part, bool common);
    const gm_itm::WordItemData* word_item(int32_t item) const;
    bool has_word_item(int32_t item) const;
    // Releases every owned replacement texture and forgets every item's list.
    void release_textures();
    // Frees the item's objsets and releases its replacements.
    void release_item(int32_t item);
    // Appends the (source, replacement) ids of the item's replacements whose textures exist.
    void texture_change_pairs(int32_t item, std::vector<TexChange>& out) const;
    // Enters the item's objects at the current GL matrix with its texture replacements.
    void draw_item(int32_t item);
    void draw_item_object(int32_t object, const prj::vecmath::Matrix4f& matrix, int32_t item);

private:
    // The attach passes' texture changes of a placed part: only for an item that changes
    // textures or has word items.
    // The word textures of an item, printed over the list's earlier changes of their textures.
    void add_word_textures(const gm_itm::WordItemData& words, std::vector<RobItemTXHD>& list);
    void place_textures(RobDisp* disp, int32_t item, const RobItemTableEntry* entry, int32_t part, bool common);
    void append_part_textures(int32_t item, int32_t part);
    void hand_part_textures(RobDisp* disp, int32_t part, bool common);
};

// Pads a text to a display width: left-aligned with spaces behind, or centred with half the
// missing width of code 0x1C in front; a text as wide or wider, or one that does not convert,
// comes back unchanged.
std::string pad_word_text(const char* text, int32_t width, bool centred);

// Clears the item scratch before an equipment list is checked.
void item_scratch_clear();
// The item scratch (made by the start-up list, null before it and after the teardown), and its
// size in bytes.
constexpr uint32_t kItemScratchSize = 16;
uint8_t* item_scratch();
