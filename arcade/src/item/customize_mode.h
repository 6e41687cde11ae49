// The customize mode of the console terminal: one fighter dressed on a stage of its own. The
// mode's controller record, its view (two display fighters, the hidden one taking each equipment
// change), its camera, the equipment task "CUST_EQUIP" with the catalogue the menus choose from,
// and the main task "CUST_MAIN" that loads the screen and serves the menus.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "arcade/src/item/item_table.h"
#include "arcade/src/match/player_record.h"
#include "port/task.h"

class Motion;
class CustomizeView;

// ---- camera ----

// One row of the customize camera table: eye x, y, z; x offset; target height; z offset; field
// of view; lowest and highest eye height; smallest and largest field of view (degrees).
using CustomizeCameraRow = float[11];
// The row of a character (above 20: character 0), part 0 to 3 and variant (0 normal, 1 mirrored).
const float* customize_camera_row(int32_t chara, int32_t part, int32_t variant);

class CustomizeCamera {
public:
    // Part := part; offsets and yaw 0; update; the global camera is marked changed.
    void reset(int32_t chara, int32_t part, int32_t variant);
    void apply(int32_t chara, int32_t variant);
    // The adds update the camera without marking it changed.
    void add_fov(int32_t chara, float delta, int32_t variant);
    void add_height(int32_t chara, float delta, int32_t variant);
    void add_yaw(int32_t chara, float delta, int32_t variant);
    // Clamps the offsets to the row's ranges and writes the pose into the global camera.
    void update(int32_t chara, int32_t variant);

    int32_t part = 0;
    float height = 0.0f;
    float fov = 0.0f;
    float yaw = 0.0f;
};

// ---- equipment task and customize rules ----

namespace customize {

class ItmEqTask : public Task {
public:
    // One catalogue entry: status flags (1 owned, 4 medal base item, 8 costume or net item), item
    // number and sort key.
    struct Item {
        uint32_t flags;
        uint32_t item;
        uint32_t order;
    };
    static constexpr int32_t kRows = 15;
    static constexpr int32_t kSlots = 24;

    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t state = 0;  // 0 start, 1 load requested, 2 waiting for the loader, 3 idle
    int32_t chara = 0;
    int32_t set = 0;
    int32_t costume = 0;
    int32_t items[24] = {};
    CustomizeView* owner = nullptr;
    uint8_t changed = 0;
    std::vector<int32_t> part_slots[5];
    std::map<int32_t, int32_t> owned_items;
    std::set<int32_t> medal_base_items;
    std::set<int32_t> costume_or_net_items;
    std::map<int32_t, gm_itm::ItemGroupData> item_groups;
    std::vector<Item> slot_items[kRows][kSlots];
    std::vector<gm_itm::ItemGroupData> slot_groups[kRows][kSlots];
    std::map<int32_t, std::vector<Item>> group_items;

private:
    void clear_tables();
};

}  // namespace customize

bool start_equip_task(customize::ItmEqTask* task, CustomizeView* owner);
void setup_equip_task(customize::ItmEqTask* task, int32_t chara, int32_t set, int32_t costume, const int32_t* items);
void build_slot_items(customize::ItmEqTask* task);
void build_catalogue(customize::ItmEqTask* task);
// False (nothing changes) when the set and the 24 items equal the stored ones.
bool request_equip(customize::ItmEqTask* task, int32_t set, int32_t costume, const int32_t* items);
void get_part_slots(const customize::ItmEqTask* task, int32_t part, std::vector<int32_t>* out);
void get_group_items(const customize::ItmEqTask* task, int32_t group_key, std::vector<customize::ItmEqTask::Item>* out);
void get_slot_groups(const customize::ItmEqTask* task, int32_t costume, int32_t slot,
                     std::vector<gm_itm::ItemGroupData>* out);
void get_slot_groups_costume_body(const customize::ItmEqTask* task, std::vector<gm_itm::ItemGroupData>* out);
void get_slot_items(const customize::ItmEqTask* task, int32_t costume, int32_t slot,
                    std::vector<customize::ItmEqTask::Item>* out);

// The customize equip rules over a list of 24 item numbers.
void equip_rule_single(int32_t chara, int32_t costume, int32_t* list, int32_t item);
void equip_rule_apply(int32_t chara, int32_t costume, int32_t* list, int32_t item);
void equip_rule_removed(int32_t chara, int32_t costume, const int32_t* list, int32_t item, std::vector<int32_t>* out);
int64_t equip_rule_points(int32_t chara, int32_t costume, const int32_t* list, int32_t item);

// ---- view ----

class CustomizeView {
public:
    struct Fighter {
        uint8_t loaded = 0;
        int32_t slot = 0;
        Motion* motion = nullptr;
    };

    void load();
    // True while either fighter is still loading.
    bool poll_load();
    void step();
    void show_front(bool show);
    void swap(int32_t new_front);
    int32_t front_index() const { return front; }
    int32_t back_slot() const { return fighters[back].slot; }
    bool is_mirrored() const { return mirror != 0; }
    void toggle_mirror();
    void toggle_freeze() { freeze = freeze ? 0 : 1; }
    void start_equipment();
    void end_equipment();
    void release_fighters();
    void request_reset_both();
    void refresh_base_yaw();

    uint8_t front = 0;
    uint8_t back = 1;
    Fighter fighters[2];
    int32_t chara = 0;
    float frame = 0.0f;
    float length = 0.0f;
    customize::ItmEqTask equipment;
    uint8_t reset_request = 0;
    uint8_t mirror = 0;
    uint8_t freeze = 0;
    float base_yaw = 0.0f;
    float yaw = 0.0f;
};

// The customize motion of a character (above 20: character 0).
int32_t customize_motion_id(int32_t chara);

// ---- mode ----

class CustomizeMode {
public:
    // Each returns true when its step is finished; ctrl when the customize mode is done.
    static bool init();
    static bool ctrl();
    static bool dest();
    static void reset_camera();

    int32_t state = 0;
    PlayerRecord record;
    CustomizeView view;
    CustomizeCamera camera;
};

// The record made by the start-up list; null outside it.
CustomizeMode* get_customize_mode();
// The customize player record: side 0's player record of ItemMain; null without ItemMain.
PlayerRecord* customize_player_record();

// The customize menus (the part selection menu and the base window) as children of "CUST_MAIN".
void open_customize_menus();
bool customize_menus_running();

namespace customize {

class ItemMain : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t state = 0;  // 0 to 4 loading, 10 running, 40 finished
    uint8_t ready = 0;
    int32_t sprite_set = 0;
    CustomizeView* view = nullptr;
    CustomizeCamera* camera = nullptr;
    int32_t current_set = 0;
};

}  // namespace customize

customize::ItemMain* get_customize_main();
bool start_customize_main(customize::ItemMain* task, CustomizeView* view, CustomizeCamera* camera);
// The customize 3D viewport (a window of the screen) and the full-screen one.
void set_customize_viewport();
void restore_full_viewport();

// The facade the menus reach the view, camera and equipment through.
bool is_customize_ready();
int32_t customize_chara();
int32_t get_current_set();
int32_t costume_of_set(int32_t set);
const uint16_t* items_of_set(int32_t set);
void set_costumes(int32_t set, int32_t costume_b, int32_t costume_c);
void reset_costume_items();
void set_costume_items(int32_t costume, const int32_t* items);
void store_items(const int32_t* items);
void equip_item(int32_t item);
void clear_slot(int32_t slot);
void removed_items(int32_t item, std::vector<int32_t>* out);
bool is_point_over(int32_t item);
bool is_slot_required(int32_t slot);
int32_t customize_item_cost(int32_t item);
void adjust_costume_for_item(int32_t slot, int32_t item);
void group_items(int32_t group_key, std::vector<customize::ItmEqTask::Item>* out);
void slot_groups(int32_t slot, std::vector<gm_itm::ItemGroupData>* out);
const char* customize_item_text(int32_t item);
void add_camera_height(float delta);
void add_camera_fov(float delta);
void add_model_yaw(float delta);
void add_scene_and_camera_yaw(float delta);
void focus_slot(int32_t slot);
void reset_view();
void toggle_mirror();
void toggle_freeze();
void leave_customize_view();
// The camera part of an equipment slot (0 whole body).
int32_t slot_camera_part(int32_t slot);
