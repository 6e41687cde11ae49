// The customize mode as a host run meets it: once the console start is up, the customize player
// record (character 0, every item owned) goes into the customize sub-mode of CS_TERM the way the
// customize card menu will send it; the visit loads its fighters and stage, opens "CUST_MAIN"
// with the music, takes an equipment change onto the hidden fighter and swaps it in, and leaving
// for the menu ends its tasks and frees both fighters. In-process through the host session with
// the module's own symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>


#include "arcade/src/item/customize_card.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/motion/mot_db.h"
#include "host/host_media.h"
#include "host/host_session.h"
#include "host/module_symbol.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/mode.h"
#include "tests/host/sample_root_dir.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/sample_root.h"

class ItemMain;
class RobManagement;

namespace {


struct CustomizeRun {
    std::vector<int32_t> states;
    int32_t frames_to_menus = -1;
    bool ready = false;
    bool main_alive = false;
    bool interrupts_held_before_11 = true;
    bool interrupts_at_12 = false;
    bool stream_busy = false;
    bool stream_file = false;
    std::vector<int32_t> equip_states;
    uint16_t set0_slot0 = 0;
    int32_t front_before = -1;
    int32_t front_after = -1;
    bool spoiled = false;              // the hidden fighter's display was blanked before the change
    bool disp_skeleton = false;        // after it: the motion's nodes and counts
    int32_t disp_shadow = -2;
    int32_t disp_flags = -1;
    int32_t disp_ready = -1;           // the character light
    int32_t entry_vitality = 0;        // placed from the single-display entry
    bool point_over_mask = false;
    bool point_over_hat = true;
    bool left = false;
    bool main_alive_after = true;
    bool equip_alive_after = true;
    bool slots_used_after = true;
    bool slot_used_after[2] = {true, true};
    bool active[2] = {false, false};
    int32_t fighter_slots[2] = {-1, -1};
    uint64_t leaks = 1;
    std::string out;
};

class CustomizeHost : public SampleRootDir {
protected:
    CustomizeHost() : SampleRootDir("kovra-customize-host-") {}

    // Loads and starts the module on the root with the console start's option word, output
    // captured; the module's start function, null when it did not load.
    const void* start_session(HostSession& session)
    {
        std::string error;
        EXPECT_TRUE(session.load(test_run_module_path(), &error)) << error;
        if (!session.loaded()) return nullptr;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(session.start(root_path(), 0x0200010100C7), 0);
        return reinterpret_cast<const void*>(session.start_function());
    }
    // Stops and unloads the module; the SDK's leaked blocks and the captured output.
    static uint64_t end_session(HostSession& session, std::string* out)
    {
        EXPECT_EQ(session.stop(), 0);
        session.unload();
        const uint64_t leaks = session.end_sdk();
        *out = ::testing::internal::GetCapturedStdout();
        return leaks;
    }

    // `occupied`: how many fighter slots a display fighter of another owner holds before the
    // visit (its registrations then fail and fall back).
    CustomizeRun run(int32_t occupied = 0)
    {
        CustomizeRun r;
        HostSession session;
        const void* entry = start_session(session);
        if (!entry) return r;
        const auto symbol = [&](const char* name) { return module_symbol(entry, name); };
        auto get_mode = reinterpret_cast<CustomizeMode* (*)()>(symbol("_Z18get_customize_modev"));
        auto get_main = reinterpret_cast<customize::ItemMain* (*)()>(symbol("_Z18get_customize_mainv"));
        auto get_items = reinterpret_cast<ItemMain* (*)()>(symbol("_Z13get_item_mainv"));
        auto get_record = reinterpret_cast<PlayerRecord* (*)(ItemMain*, int32_t)>(symbol("_ZN8ItemMain17get_player_recordEi"));
        auto request = reinterpret_cast<void (*)(int32_t)>(symbol("_Z12request_modei"));
        auto request_sub = reinterpret_cast<void (*)(int32_t)>(symbol("_Z16request_sub_modei"));
        auto mode_state = reinterpret_cast<ModeState* (*)()>(symbol("_Z14get_mode_statev"));
        auto alive = reinterpret_cast<bool (*)(const Task*)>(symbol("_Z13is_task_alivePK4Task"));
        auto interrupts = reinterpret_cast<bool (*)()>(symbol("_Z17interrupt_allowedv"));
        auto stream_busy = reinterpret_cast<bool (*)(int32_t)>(symbol("_Z20sound_stream_is_busyi"));
        auto equip = reinterpret_cast<void (*)(int32_t)>(symbol("_Z10equip_itemi"));
        auto point_over = reinterpret_cast<bool (*)(int32_t)>(symbol("_Z13is_point_overi"));
        auto robs = reinterpret_cast<RobManagement* (*)()>(symbol("_Z18get_rob_managementv"));
        auto slot_used = reinterpret_cast<bool (*)(const RobManagement*, int32_t)>(
            symbol("_ZNK13RobManagement12is_slot_usedEi"));
        auto entry_rob = reinterpret_cast<int32_t (*)(RobManagement*, int32_t, const RobStartPos*, int32_t)>(
            symbol("_ZN13RobManagement9entry_robEiPK11RobStartPosi"));
        auto rob_active = reinterpret_cast<bool (*)(const RobManagement*, int32_t)>(
            symbol("_ZNK13RobManagement13is_rob_activeEi"));
        auto rob_disp = reinterpret_cast<RobDisp* (*)(RobManagement*, int32_t)>(
            symbol("_ZN13RobManagement12get_rob_dispEi"));
        auto rob_motion = reinterpret_cast<Motion* (*)(RobManagement*, int32_t)>(
            symbol("_ZN13RobManagement10get_motionEi"));
        auto get_rob = reinterpret_cast<RobImpl* (*)(RobManagement*, int32_t)>(symbol("_ZN13RobManagement7get_robEi"));
        const bool found = get_mode && get_main && get_items && get_record && request && request_sub && mode_state &&
                           alive && interrupts && stream_busy && equip && point_over && robs && slot_used && entry_rob &&
                           rob_active && rob_disp && rob_motion && get_rob;
        EXPECT_TRUE(found);

        int32_t entered = -1;
        int32_t equip_asked = -1;
        for (int frame = 0; found && frame < 3000; ++frame) {
            if (session.frame() == -1) break;
            CustomizeMode* mode = get_mode();
            customize::ItemMain* main = get_main();
            if (entered < 0 && frame == 300) {
                // Where the customize card menu will: the look into the customize player record,
                // then CS_TERM with its customize sub-mode.
                PlayerRecord* record = get_record(get_items(), 0);
                record->character = 0;
                std::memset(record->owned_items, 0xFF, sizeof(record->owned_items));
                record->colour_costume[0] = record->colour_costume[1] = 0;
                std::memset(record->equipment, 0, sizeof(record->equipment));
                for (uint16_t (&set)[24] : record->equipment) {
                    set[1] = 1;
                    set[19] = 2;
                    set[9] = 3;
                    set[10] = 4;
                }
                RobStartPos single;
                single.kind = 3;
                for (int32_t k = 0; k < occupied; ++k) EXPECT_EQ(entry_rob(robs(), 0, &single, 0), k);
                mode->state = -1;
                request(MODE_CS_TERM);
                request_sub(SUB_CS_TERM_CUSTOMIZE);
                entered = frame;
                continue;
            }
            if (entered < 0) continue;
            const ModeState* s = mode_state();
            const bool customizing = s->mode == MODE_CS_TERM && s->sub_mode == SUB_CS_TERM_CUSTOMIZE;
            if (customizing && mode->state >= 0 && (r.states.empty() || r.states.back() != mode->state))
                r.states.push_back(mode->state);
            if (customizing && mode->state >= 0 && mode->state < 11 && interrupts()) r.interrupts_held_before_11 = false;
            if (mode->state == 12 && r.frames_to_menus < 0) {
                r.frames_to_menus = frame - entered;
                r.ready = main->ready != 0;
                r.main_alive = alive(main);
                r.interrupts_at_12 = interrupts();
                r.stream_busy = stream_busy(0);
                r.point_over_mask = point_over(6);
                r.point_over_hat = point_over(5);
                r.front_before = mode->view.front;
                for (int32_t slot = 0; slot < 2; ++slot) r.active[slot] = rob_active(robs(), slot);
                r.fighter_slots[0] = mode->view.fighters[0].slot;
                r.fighter_slots[1] = mode->view.fighters[1].slot;
                if (occupied) {
                    request(MODE_MENU);
                    r.left = true;
                    entered = frame;
                    continue;
                }
                // The hidden fighter's display blanked: the change must bind it again.
                const int32_t hidden = mode->view.fighters[mode->view.back].slot;
                if (RobDisp* d = rob_disp(robs(), hidden)) {
                    d->set_skeleton(nullptr, 0, 0);
                    d->shadow_slot = -1;
                    d->disp_flags = 0;
                    r.spoiled = true;
                }
                if (const RobImpl* rob = get_rob(robs(), hidden)) r.entry_vitality = rob->vitality;
                equip(5);
                equip_asked = frame;
                r.equip_states.push_back(mode->view.equipment.state);
                continue;
            }
            if (equip_asked >= 0 && !r.left) {
                const int32_t st = mode->view.equipment.state;
                if (r.equip_states.back() != st) r.equip_states.push_back(st);
                if (st == 3 && r.equip_states.size() > 1) {
                    r.set0_slot0 = get_record(get_items(), 0)->equipment[0][0];
                    r.front_after = mode->view.front;
                    const int32_t shown = mode->view.fighters[mode->view.front].slot;
                    const RobDisp* d = rob_disp(robs(), shown);
                    const Motion* m = rob_motion(robs(), shown);
                    if (d && m) {
                        r.disp_skeleton = d->nodes && d->nodes == const_cast<Motion*>(m)->nodes() &&
                                          d->node_count == m->node_count() && d->matrix_count == m->get_matrix_count();
                        r.disp_shadow = d->shadow_slot;
                        r.disp_flags = d->disp_flags;
                    }
                    if (const RobImpl* rob = get_rob(robs(), shown)) r.disp_ready = rob->disp_ready;
                    request(MODE_MENU);
                    r.left = true;
                    entered = frame;
                }
                continue;
            }
            if (r.left && frame - entered == 30) {
                r.main_alive_after = alive(main);
                r.equip_alive_after = alive(&mode->view.equipment);
                r.slots_used_after = slot_used(robs(), 0) || slot_used(robs(), 1);
                r.slot_used_after[0] = slot_used(robs(), 0);
                r.slot_used_after[1] = slot_used(robs(), 1);
                break;
            }
        }
        const auto& calls = session.media().calls();
        r.stream_file = std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
            return c.find("sound_player_set_file") != std::string::npos && c.find("xq5b_tad.adx") != std::string::npos;
        });
        r.leaks = end_session(session, &r.out);
        return r;
    }

};

TEST_F(CustomizeHost, AVisitDressesTheFighterAndLeavesNothingBehind)
{
    const CustomizeRun r = run();
    EXPECT_EQ(r.states, (std::vector<int32_t>{0, 1, 10, 11, 12})) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    ASSERT_GE(r.frames_to_menus, 0);
    EXPECT_LT(r.frames_to_menus, 600);
    EXPECT_TRUE(r.ready);
    EXPECT_TRUE(r.main_alive);
    EXPECT_TRUE(r.interrupts_held_before_11);
    EXPECT_TRUE(r.interrupts_at_12);
    EXPECT_TRUE(r.stream_busy);
    EXPECT_TRUE(r.stream_file);
    // The mask (9 points) takes the set of four 1-point items above 10; the hat does not.
    EXPECT_TRUE(r.point_over_mask);
    EXPECT_FALSE(r.point_over_hat);
    EXPECT_EQ(r.equip_states, (std::vector<int32_t>{3, 1, 2, 3}));
    EXPECT_EQ(r.set0_slot0, 5);
    EXPECT_EQ(r.front_before, 0);
    EXPECT_EQ(r.fighter_slots[0], 0);
    EXPECT_EQ(r.fighter_slots[1], 1);
    EXPECT_TRUE(r.active[0]);
    EXPECT_FALSE(r.active[1]);
    EXPECT_EQ(r.front_after, 1);
    // The changed fighter's display holds its motion's skeleton, its slot's shadow and display
    // flags 5 again; its character light is off; its entry placed it at vitality 221.
    EXPECT_TRUE(r.spoiled);
    EXPECT_TRUE(r.disp_skeleton);
    EXPECT_EQ(r.disp_shadow, 1);
    EXPECT_EQ(r.disp_flags, 5);
    EXPECT_EQ(r.disp_ready, 0);
    EXPECT_EQ(r.entry_vitality, 221);
    ASSERT_TRUE(r.left);
    EXPECT_FALSE(r.main_alive_after);
    EXPECT_FALSE(r.equip_alive_after);
    EXPECT_FALSE(r.slots_used_after);
    EXPECT_EQ(r.leaks, 0u) << r.out;
}

// With both slots held, both registrations fail and fall back to slots 0 and 1: the fighter of
// slot 0 is shown all the same. With slot 0 held, the second registration fails and falls back
// to the slot of the first: the view's fighters share slot 1, which leaving closes (once), and
// the other owner's fighter stays.
TEST_F(CustomizeHost, FailedRegistrationsFallBackToTheirSlots)
{
    const CustomizeRun both = run(2);
    EXPECT_EQ(both.states, (std::vector<int32_t>{0, 1, 10, 11, 12})) << both.out;
    EXPECT_EQ(both.fighter_slots[0], 0);
    EXPECT_EQ(both.fighter_slots[1], 1);
    EXPECT_TRUE(both.active[0]);
    EXPECT_EQ(both.leaks, 0u);

    const CustomizeRun one = run(1);
    EXPECT_EQ(one.states, (std::vector<int32_t>{0, 1, 10, 11, 12})) << one.out;
    EXPECT_EQ(one.fighter_slots[0], 1);
    EXPECT_EQ(one.fighter_slots[1], 1);
    EXPECT_TRUE(one.active[1]);
    ASSERT_TRUE(one.left);
    EXPECT_TRUE(one.slot_used_after[0]);
    EXPECT_FALSE(one.slot_used_after[1]);
    EXPECT_EQ(one.leaks, 0u);
}

// The editor on the sample root: a card created for character 0 goes through the card menu's
// row 0 into the customize sub-mode; decide three times equips the first listed item of the first
// slot (the hat, item 5); start, down six times, decide, up and decide save the look into the
// card and leave for the menu; the card menu's next visit wears the saved look.
struct EditorRun {
    std::vector<int32_t> modes_entered;  // sub-modes of CS_TERM seen
    uint16_t worn_after_equip = 0;
    uint32_t card_item_saved = 0;
    int32_t card_costume_saved = -1;
    bool left_for_menu = false;
    uint16_t worn_next_visit = 0;
    int32_t visits = 0;
    uint64_t leaks = 1;
    std::string out;
};

class CustomizeEditorHost : public CustomizeHost {
protected:
    // Writes the root again with the hat (item 5) of character 0 (member "toritm_tbl.bin" of
    // rom/chritm_tbl.farc) at this point cost.
    void price_hat(int32_t points)
    {
        datagen::ChritmTableIn priced = datagen::sample_chritm_table();
        priced.entries[5].points = points;
        std::vector<std::pair<std::string, datagen::Bytes>> members;
        for (int32_t chara = 0; chara <= 20; ++chara)
            if (chara != 19)
                members.push_back({datagen::chritm_member_name(chara),
                                   datagen::chritm_table_image(chara == 0 ? priced : datagen::sample_chritm_table(chara))});
        std::string error;
        ASSERT_TRUE(datagen::write_root(root_path(), datagen::sample_root_files(), &error,
                                        [&](const std::string& path, datagen::Bytes& bytes) {
                                            if (path == "kovra_data/rom/chritm_tbl.farc")
                                                bytes = datagen::chritm_archive_image(members);
                                            return true;
                                        }))
            << error;
    }

    // The card menu's way into the editor, in the loaded module.
    struct CardMenu {
        CustomizeMode* (*get_mode)() = nullptr;
        ItemMain* (*get_items)() = nullptr;
        PlayerRecord* (*get_record)(ItemMain*, int32_t) = nullptr;
        ModeState* (*mode_state)() = nullptr;
        void (*create_card)(int32_t, int32_t) = nullptr;
        void (*set_value)(int32_t) = nullptr;
        void* (*open_menu)() = nullptr;
        bool found() const
        {
            return get_mode && get_items && get_record && mode_state && create_card && set_value && open_menu;
        }
        // The customize player record.
        PlayerRecord* record() const { return get_record(get_items(), 0); }
    };
    static CardMenu card_menu(const void* entry)
    {
        const auto symbol = [&](const char* name) { return module_symbol(entry, name); };
        CardMenu m;
        m.get_mode = reinterpret_cast<CustomizeMode* (*)()>(symbol("_Z18get_customize_modev"));
        m.get_items = reinterpret_cast<ItemMain* (*)()>(symbol("_Z13get_item_mainv"));
        m.get_record = reinterpret_cast<PlayerRecord* (*)(ItemMain*, int32_t)>(symbol("_ZN8ItemMain17get_player_recordEi"));
        m.mode_state = reinterpret_cast<ModeState* (*)()>(symbol("_Z14get_mode_statev"));
        m.create_card = reinterpret_cast<void (*)(int32_t, int32_t)>(symbol("_Z21customize_card_createii"));
        m.set_value = reinterpret_cast<void (*)(int32_t)>(symbol("_Z24set_customize_menu_valuei"));
        m.open_menu = reinterpret_cast<void* (*)()>(symbol("_Z19open_customize_menuv"));
        return m;
    }

    EditorRun run_editor()
    {
        EditorRun r;
        HostSession session;
        const void* entry = start_session(session);
        if (!entry) return r;
        const auto symbol = [&](const char* name) { return module_symbol(entry, name); };
        const CardMenu m = card_menu(entry);
        auto get_card = reinterpret_cast<const customize::Card* (*)(int32_t)>(symbol("_Z18get_customize_cardi"));
        const bool found = m.found() && get_card;
        EXPECT_TRUE(found);

        // Presses are scheduled as the run goes: (frame, host buttons of pad 0).
        std::vector<std::pair<int, uint32_t>> presses;
        auto press = [&](int frame, uint32_t buttons) {
            presses.push_back({frame, buttons});
            presses.push_back({frame + 1, 0});
        };
        int step = 0;
        int mark = 0;
        for (int frame = 0; found && frame < 6000 && step < 8; ++frame) {
            uint32_t buttons = 0;
            for (const auto& [at, bits] : presses)
                if (at <= frame) buttons = bits;
            session.frame_record().pad[0].buttons = buttons;
            if (session.frame() == -1) break;
            const ModeState* s = m.mode_state();
            CustomizeMode* mode = m.get_mode();
            const bool in_editor = s->mode == MODE_CS_TERM && s->sub_mode == SUB_CS_TERM_CUSTOMIZE && mode->state == 12;
            switch (step) {
            case 0:  // the console start is up: a card and the card menu
                if (frame < 300) break;
                m.create_card(0, 0);
                m.set_value(0);
                m.open_menu();
                press(frame + 30, 0x1);
                step = 1;
                break;
            case 1:  // the decide enters the editor
                if (!in_editor) break;
                ++r.visits;
                mark = frame;
                for (int k = 0; k < 3; ++k) press(frame + 30 + 30 * k, 0x1);
                step = 2;
                break;
            case 2:  // the hat is worn once the equipment task has swapped it in
                if (frame < mark + 150 || mode->view.equipment.state != 3) break;
                r.worn_after_equip = m.record()->equipment[0][0];
                mark = frame;
                press(frame + 10, 0x100);
                for (int k = 0; k < 6; ++k) press(frame + 40 + 10 * k, 0x2000);
                press(frame + 110, 0x1);
                press(frame + 150, 0x1000);
                press(frame + 180, 0x1);
                step = 3;
                break;
            case 3:  // saved, and back in the menu mode
                if (s->mode != MODE_MENU) break;
                r.left_for_menu = true;
                r.card_item_saved = get_card(0)->items[0];
                r.card_costume_saved = get_card(0)->costume;
                m.record()->equipment[0][0] = 0;
                m.set_value(0);
                m.open_menu();
                press(frame + 30, 0x1);
                step = 4;
                break;
            case 4:  // the next visit wears the saved look
                if (!in_editor) break;
                ++r.visits;
                r.worn_next_visit = m.record()->equipment[0][0];
                step = 8;
                break;
            default: break;
            }
        }
        r.leaks = end_session(session, &r.out);
        return r;
    }
};

TEST_F(CustomizeEditorHost, ALookIsEquippedSavedAndWornAgain)
{
    const EditorRun r = run_editor();
    const std::string tail = r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
    EXPECT_EQ(r.worn_after_equip, 5) << tail;
    EXPECT_TRUE(r.left_for_menu) << tail;
    EXPECT_EQ(r.card_item_saved, 5u);
    EXPECT_EQ(r.card_costume_saved, 0);
    EXPECT_EQ(r.visits, 2);
    EXPECT_EQ(r.worn_next_visit, 5);
    EXPECT_EQ(r.leaks, 0u);
}

// Worn over the four 1-point items of the costume row, a hat of 1000 points and one whose sum with
// them passes the 32-bit range are both over the limit of 10: the editor refuses either.
TEST_F(CustomizeEditorHost, AHatOverThePointLimitIsRefusedHoweverDearItIs)
{
    for (int32_t points : {1000, 2147483645}) {
        SCOPED_TRACE(points);
        price_hat(points);
        const EditorRun r = run_editor();
        EXPECT_EQ(r.worn_after_equip, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
        EXPECT_EQ(r.leaks, 0u);
    }
}

// Each fighter of the select grid through its own card: a card created for the character, the
// card menu's row 0 decided (with the button bit of value 8 held for the preset look); once the
// editor runs, what the view plays and what the record wears, then back to the menu mode.
struct CardVisit {
    int32_t chara = 0;
    bool preset = false;
    bool entered = false;
    const void* motion = nullptr;    // the record the front fighter plays
    const void* expected = nullptr;  // the character's customize motion in the database
    uint32_t motion_file = 0;        // the file that holds it
    int32_t costume = -1;            // set 0 of the customize player record
    std::vector<uint16_t> items;
};

CardVisit card_visit(int32_t chara, bool preset = false)
{
    CardVisit v;
    v.chara = chara;
    v.preset = preset;
    return v;
}

class CustomizeCardsHost : public CustomizeEditorHost {
protected:
    std::vector<CardVisit> run_cards(std::vector<CardVisit> visits, std::string* out)
    {
        HostSession session;
        const void* entry = start_session(session);
        if (!entry) return visits;
        const auto symbol = [&](const char* name) { return module_symbol(entry, name); };
        const CardMenu m = card_menu(entry);
        auto motion_id = reinterpret_cast<int32_t (*)(int32_t)>(symbol("_Z19customize_motion_idi"));
        auto mot_data = reinterpret_cast<const MotData* (*)(uint32_t)>(symbol("_Z12get_mot_dataj"));
        auto mot_file = reinterpret_cast<uint32_t (*)(uint32_t)>(symbol("_Z15get_mot_file_idj"));
        auto request = reinterpret_cast<void (*)(int32_t)>(symbol("_Z12request_modei"));
        const bool found = m.found() && request && motion_id && mot_data && mot_file;
        EXPECT_TRUE(found);

        uint32_t held = 0;
        int decide_at = -1;
        size_t next = 0;
        int wait_until = 300;  // the console start is up
        bool visiting = false;
        for (int frame = 0; found && frame < 600 * int(visits.size() + 1) && next < visits.size(); ++frame) {
            session.frame_record().pad[0].buttons = held | (frame == decide_at ? 0x1u : 0u);
            if (session.frame() == -1) break;
            const ModeState* s = m.mode_state();
            CustomizeMode* mode = m.get_mode();
            CardVisit& v = visits[next];
            if (!visiting) {
                if (frame < wait_until || (next > 0 && s->mode != MODE_MENU)) continue;
                m.create_card(int32_t(next), v.chara);
                m.set_value(int32_t(next));
                m.open_menu();
                held = v.preset ? 0x4u : 0u;  // the host's guard: the button bit of value 8
                decide_at = frame + 30;
                visiting = true;
                continue;
            }
            if (s->mode != MODE_CS_TERM || s->sub_mode != SUB_CS_TERM_CUSTOMIZE || mode->state != 12) continue;
            held = 0;
            v.entered = true;
            const CustomizeView::Fighter& front = mode->view.fighters[mode->view.front];
            v.motion = front.motion ? front.motion->get_motion_record() : nullptr;
            const uint32_t id = uint32_t(motion_id(v.chara));
            v.expected = mot_data(id);
            v.motion_file = mot_file(id);
            const PlayerRecord* record = m.record();
            v.costume = record->colour_costume[0];
            v.items.assign(std::begin(record->equipment[0]), std::end(record->equipment[0]));
            request(MODE_MENU);
            visiting = false;
            wait_until = frame + 30;
            ++next;
        }
        end_session(session, out);
        return visits;
    }
};

// Every fighter of the grid (20 sits beside the random cell) customizes with its own motion:
// 1 to 18 with the one in their second motion file, 0 and 20 with theirs in the common file.
TEST_F(CustomizeCardsHost, EveryFighterPlaysItsOwnCustomizeMotion)
{
    std::vector<CardVisit> visits;
    for (int32_t chara = 0; chara <= 20; ++chara)
        if (chara != 19) visits.push_back(card_visit(chara));
    std::string out;
    visits = run_cards(visits, &out);
    for (const CardVisit& v : visits) {
        SCOPED_TRACE("character " + std::to_string(v.chara));
        ASSERT_TRUE(v.entered) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
        ASSERT_NE(v.expected, nullptr);
        EXPECT_EQ(v.motion, v.expected);
        EXPECT_EQ(v.motion_file, v.chara == 0 || v.chara == 20 ? 24u : 200u + uint32_t(v.chara));
    }
    EXPECT_EQ(out.find("illegal motfile Num."), std::string::npos);
    EXPECT_EQ(out.find("not on memory."), std::string::npos);
}

// A preset look chosen on the card menu is worn as the preset table gives it: its costume and
// its items, each in its slot, with no item repaired from the costume row.
TEST_F(CustomizeCardsHost, APresetLookIsWornAsItStands)
{
    std::string out;
    const std::vector<CardVisit> visits = run_cards({card_visit(2, true), card_visit(17, true)}, &out);
    ASSERT_EQ(visits.size(), 2u);
    std::vector<uint16_t> hov(24, 0), bnr(24, 0);
    for (const auto& [item, slot] : {std::pair{33, 10}, {17, 17}, {627, 20}, {681, 19}, {480, 1}, {499, 18}})
        hov[size_t(slot)] = uint16_t(item);
    for (const auto& [item, slot] : {std::pair{601, 10}, {1001, 19}, {599, 20}, {600, 1}, {602, 0}, {55, 18}})
        bnr[size_t(slot)] = uint16_t(item);
    EXPECT_TRUE(visits[0].entered && visits[1].entered) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(visits[0].costume, 3);
    EXPECT_EQ(visits[0].items, hov);
    EXPECT_EQ(visits[1].costume, 9);
    EXPECT_EQ(visits[1].items, bnr);
    EXPECT_EQ(out.find("not found item_no"), std::string::npos) << out;
    EXPECT_EQ(out.find("rob_item : "), std::string::npos) << out;
}

}  // namespace
