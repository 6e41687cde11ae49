// A fighter dressed from an equipment list through a loaded character item table: body parts,
// item parts (fixed, extra, special), body replacements, skin values, hide flags from the item
// flags, the texture changes handed to the parts; and the objsets of the equipment requested,
// polled and released as the fighter loader drives them.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/objset/objset_fixture.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/item_writers.h"

namespace {

constexpr uint32_t kItemSet = 40;
constexpr int32_t obj(int32_t number) { return int32_t(kItemSet << 16) | number; }

enum : int32_t { kHair = 1, kBand = 2, kPants = 3, kGloves = 4, kSkin = 5, kNothing = 6, kOuter = 7 };

// Character 0's items: hair with hide flag 0 (fixed part 15); a headband with a node transform
// and a texture pair (extra part 18); trousers replacing body parts 10 and 13 (fixed part 17);
// gloves adding special part 104 (extra part 19), which the trousers hide again; a skin item
// with two vectors; an item that shows nothing; an outer garment from a second objset.
datagen::ChritmTableIn dress_table()
{
    datagen::ChritmTableIn t;
    t.entries.resize(8);
    t.entries[0].kind = -1;
    auto item = [&](int32_t n, int32_t kind, uint32_t display, int32_t slot,
                    std::vector<std::array<int32_t, 2>> pairs) -> datagen::ChritmEntryIn& {
        datagen::ChritmEntryIn& e = t.entries[size_t(n)];
        e.kind = kind;
        e.display_flags = display;
        e.slot = slot;
        e.objset_a = int32_t(kItemSet);
        e.block.present = true;
        e.block.pairs = std::move(pairs);
        return e;
    };
    item(kHair, 0, 0x1 | 0x80, 1, {{obj(3), -1}});
    datagen::ChritmEntryIn& band = item(kBand, 0, 0x1 | 0x2 | 0x4 | 0x100, 2, {{obj(4), -1}});
    datagen::ChritmTransformIn transform;
    transform.slot = 2;
    transform.item = kBand;
    band.block.transforms = {transform};
    band.block.texture_pairs = {{0x123, 0x456}};
    item(kPants, 1, 0x1, 19, {{obj(5), 10}, {obj(6), 13}});
    item(kGloves, 1, 0x1 | 0x400, 14, {{obj(7), 104}});
    datagen::ChritmEntryIn& skin = item(kSkin, 0, 0, 23, {});
    datagen::ChritmTextureRecordIn a, b;
    a.params = {0.5f, 0.25f, 0.125f, 1, 2, 3};
    b.params = {4, 5, 6, 7, 8, 9};
    skin.block.texture_records = {a, b};
    item(kNothing, 3, 0x1, 3, {{obj(8), -1}});
    item(kOuter, 0, 0x1, 10, {{obj(9), -1}}).objset_b = 41;
    return t;
}

class ItemRoot : public ObjsetRoot {
public:
    bool start()
    {
        datagen::ObjFileIn file = datagen::obj_simple_file(3, 4);
        datagen::ObjObjectIn second = file.objects[0];
        second.number = 4;
        file.objects.push_back(second);
        for (const int32_t bones : {2, 257}) {
            datagen::ObjObjectIn skinned = file.objects[0];
            skinned.number = bones == 2 ? 5 : 6;
            datagen::ObjSkinIn skin;
            for (int32_t b = 0; b < bones; ++b) {
                skin.bone_ids.push_back(b);
                skin.bone_names.push_back("bone" + std::to_string(b));
            }
            skinned.skin = skin;
            file.objects.push_back(skinned);
        }
        file.texture_ids = {0x123, 0x456};
        put("obj_db.bin", datagen::objset_db_image({{"ITEM_SET", kItemSet, "item_obj.bin", "item_tex.bin", ""},
                                                    {"ITEM_SET_B", 41, "item_obj.bin", "item_tex.bin", ""}}));
        put("item_obj.bin", datagen::obj_file_image(file));
        put("item_tex.bin", datagen::texture_set_image({{}, {8, 8, 6, 2, false}}));
        root().put("rom/chritm_tbl.farc",
                   datagen::chritm_archive_image({{datagen::chritm_member_name(0), datagen::chritm_table_image(dress_table())}}));
        if (!ObjsetRoot::start()) return false;
        // The set's textures by name, for the word items.
        put("tex_db.bin", datagen::tex_db_image({{0x123, "ITEM_TEX_A"}, {0x456, "ITEM_TEX_B"}}));
        if (!load_texture_database()) return false;
        chritm_tables_set_names();
        chritm_table_request_one(0, 0);
        pass_while([] { return chritm_tables_parse(); });
        objset_output();
        return chritm_table_of(0) != nullptr;
    }
};

struct DressSkeleton {
    prj::vecmath::Matrix4f matrices[2];
    Node nodes[2];
    DressSkeleton()
    {
        for (int i = 0; i < 2; ++i) nodes[i].matrix = nodes[i].matrix_unscaled = &matrices[i];
    }
};

class RobItemDressTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<ItemRoot>();
        started_ = root_->start();
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        disp_.set_skeleton(skeleton_.nodes, 2, 2);
        objset_output();
    }
    void wear(std::initializer_list<std::pair<int32_t, int32_t>> slots)
    {
        int32_t list[24] = {};
        for (const auto& [slot, item] : slots) list[slot] = item;
        work_.set_equip(0, list, nullptr);
    }

    static inline std::unique_ptr<ItemRoot> root_;
    static inline bool started_ = false;
    DressSkeleton skeleton_;
    RobDisp disp_;
    RobItemWork work_;
};

TEST_F(RobItemDressTest, EquipmentDressesTheDisplay)
{
    // The objsets first, so that the texture pair finds its textures.
    wear({{1, kHair}, {2, kBand}, {3, kNothing}, {14, kGloves}, {19, kPants}, {23, kSkin}});
    EXPECT_NE(objset_output().find("+++ equip (" + std::string(get_chara_short_code(0)) +
                                   ") [  0,  1,  2,  6,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  4,  0,  0,  0,  0,  3,"
                                   "  0,  0,  0,  5,]\n"),
              std::string::npos);
    work_.request_objsets();
    ASSERT_TRUE(ObjsetRoot::poll(kItemSet));
    EXPECT_FALSE(work_.poll_objsets());

    work_.apply_equip_to(&disp_);
    const RobCharaData* row = get_chara_data_row(0);
    ASSERT_NE(row, nullptr);
    for (int32_t part = 1; part <= 14; ++part) {
        const int32_t expected = part == 10 || part == 13 ? -1 : row->part_objects[part - 1];
        EXPECT_EQ(disp_.get_node_object(part), expected) << part;
    }
    // Hair in its fixed part, the band in the first extra part, the trousers' first object in
    // theirs; the gloves' special part 19 is emptied again by the trousers.
    EXPECT_EQ(disp_.get_node_object(15), obj(3));
    EXPECT_EQ(disp_.get_node_object(16), -1);
    EXPECT_EQ(disp_.get_node_object(17), obj(5));
    EXPECT_EQ(disp_.get_node_object(18), obj(4));
    EXPECT_EQ(disp_.get_node_object(19), -1);
    EXPECT_EQ(disp_.get_node_object(20), -1);

    // Hide flags 0, 1 and 2 from item flag bits 7, 8 and 10 on the parts of the item's objects.
    EXPECT_EQ(disp_.part_flags[15] & 7u, 1u);
    EXPECT_EQ(disp_.part_flags[18] & 7u, 2u);
    EXPECT_EQ(disp_.part_flags[19] & 7u, 4u);

    // The skin item's vectors on every part that holds an object.
    const SkinColour& c = disp_.get_part(18)->colour;
    EXPECT_EQ(c.disabled, 0);
    EXPECT_FLOAT_EQ(c.scale1[0], 0.5f);
    EXPECT_FLOAT_EQ(c.offset1[2], 3.0f);
    EXPECT_FLOAT_EQ(c.scale2[1], 5.0f);
    EXPECT_FLOAT_EQ(c.offset2[0], 7.0f);
    EXPECT_FLOAT_EQ(disp_.get_part(1)->colour.scale1[1], 0.25f);

    // The band's texture pair on its part; the maps of one apply are gone.
    EXPECT_EQ(disp_.get_part(18)->texture_changes, (std::vector<uint64_t>{0x0000045600000123ull}));
    std::vector<TexChange> pairs;
    work_.texture_change_pairs(kBand, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].replacement, 0x456u);
    EXPECT_TRUE(work_.object_parts.empty());
    EXPECT_TRUE(work_.special_parts.empty());
    EXPECT_TRUE(work_.node_texture_items.empty());

    // A character without table keeps its body parts and loses its items.
    work_.chara_id = 19;
    work_.apply_equip_to(&disp_);
    EXPECT_EQ(disp_.get_node_object(10), get_chara_data_row(19) ? get_chara_data_row(19)->part_objects[9] : -1);
    for (int32_t part = 15; part <= 30; ++part) EXPECT_EQ(disp_.get_node_object(part), -1) << part;
    work_.chara_id = 0;
    work_.release_all();
    EXPECT_NE(objset_output().find("--- free objset [ITEM_SET]\n"), std::string::npos);
}

TEST_F(RobItemDressTest, ObjsetsFollowTheEquipment)
{
    wear({{1, kHair}, {10, kOuter}});
    work_.request_objsets();
    std::string log = objset_output();
    EXPECT_NE(log.find("--- req  objset [ITEM_SET]\n"), std::string::npos);
    EXPECT_NE(log.find("--- req  objset [ITEM_SET_B]\n"), std::string::npos);
    EXPECT_EQ(work_.requested[1], kHair);
    EXPECT_EQ(work_.requested[10], kOuter);
    BootModule::pass_while([&] { return work_.poll_objsets(); });
    EXPECT_FALSE(work_.poll_objsets());
    // Requesting again asks for nothing new.
    work_.request_objsets();
    EXPECT_EQ(objset_output().find("--- req"), std::string::npos);

    // The outer garment taken off: only its objsets are released (set A stays with the hair).
    work_.set_slot(10, 0);
    work_.release_changed();
    log = objset_output();
    EXPECT_NE(log.find("--- free objset [ITEM_SET_B]\n"), std::string::npos);
    EXPECT_EQ(log.find("--- free objset [ITEM_SET]\n"), std::string::npos);
    EXPECT_EQ(work_.requested[10], 0);
    EXPECT_EQ(work_.requested[1], kHair);
    work_.release_all();
    EXPECT_NE(objset_output().find("--- free objset [ITEM_SET]\n"), std::string::npos);
    EXPECT_EQ(work_.requested[1], 0);
}

TEST_F(RobItemDressTest, CancelsCloseThePendingLoads)
{
    wear({{1, kHair}, {10, kOuter}});
    work_.request_objsets();
    ASSERT_TRUE(work_.poll_objsets());  // both sets in flight
    // The hair's set A is closed; the outer garment's set B still loads.
    work_.cancel_item(kHair);
    EXPECT_FALSE(work_.poll_item(kHair));
    EXPECT_TRUE(work_.poll_item(kOuter));
    work_.cancel_all();
    EXPECT_FALSE(work_.poll_objsets());
    for (int i = 0; i < 200; ++i) BootModule::file_pass();
    EXPECT_FALSE(work_.poll_objsets());  // nothing finishes behind the cancel
    objset_output();
    work_.release_all();
    EXPECT_NE(objset_output().find("--- free objset [ITEM_SET_B]\n"), std::string::npos);

    // Freed and asked again, the sets load as before.
    work_.request_objsets();
    EXPECT_TRUE(work_.poll_objsets());
    BootModule::pass_while([&] { return work_.poll_objsets(); });
    EXPECT_FALSE(work_.poll_objsets());
    work_.cancel_all();  // nothing pending: nothing to close
    EXPECT_FALSE(work_.poll_objsets());
    work_.release_all();
}

TEST_F(RobItemDressTest, SingleItemsGoToTheirSlots)
{
    work_.put_item(0, kPants, nullptr);
    work_.put_item(0, kGloves, nullptr);
    EXPECT_EQ(work_.item_ids[19], kPants);
    EXPECT_EQ(work_.slot_item(kGloves), kGloves);
    EXPECT_TRUE(work_.has_item(kPants));
    work_.remove_item(0, kPants, nullptr);
    EXPECT_EQ(work_.item_ids[19], 0);
    EXPECT_FALSE(work_.has_item(kPants));
    work_.put_item_in_slot(99);  // no entry
    work_.put_item_in_slot(0);
    EXPECT_EQ(work_.slot_item(99), 0);
    EXPECT_EQ(work_.item_part_group(kGloves), 3);
    EXPECT_EQ(work_.item_slot(kSkin), 23);
}

// An entry with the texture pairs and records of a test.
datagen::Bytes texture_entry_table(uint32_t display, std::vector<std::array<uint32_t, 2>> pairs,
                                   std::vector<datagen::ChritmTextureRecordIn> records)
{
    datagen::ChritmTableIn t;
    t.entries.resize(2);
    t.entries[1].kind = 0;
    t.entries[1].slot = 2;
    t.entries[1].display_flags = display;
    t.entries[1].block.present = true;
    t.entries[1].block.texture_pairs = std::move(pairs);
    t.entries[1].block.texture_records = std::move(records);
    return datagen::chritm_table_image(t);
}

TEST_F(RobItemDressTest, TextureRecordsMakeFilteredCopiesOwnedByTheItem)
{
    request_objset(kItemSet, 0);
    ASSERT_TRUE(ObjsetRoot::poll(kItemSet));
    datagen::ChritmTextureRecordIn filtered, plain, missing;
    filtered.texture_id = 0x456;
    filtered.flags = 1;
    plain.texture_id = 0x123;
    missing.texture_id = 0x999;
    // The member is relocated in place, so it lives as long as the test.
    datagen::Bytes records = texture_entry_table(0x8, {}, {filtered, plain, missing});
    ASSERT_TRUE(chritm_table_relocate(records.data(), records.size(), 0));
    const auto* info = reinterpret_cast<const RobItemTableInfo*>(records.data());
    const RobItemTableEntry* entry = qel::sl::relative_ptr_get<const RobItemTableEntry>(&info->entries) + 1;

    const int32_t requests = imgf_request_count();
    work_.build_item_textures(1, entry);
    EXPECT_NE(objset_output().find("Can't find texture [0x00000999]\n"), std::string::npos);
    const std::vector<RobItemTXHD>& list = work_.item_textures.at(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].source, get_texture(0x456));
    ASSERT_NE(list[0].replacement, nullptr);
    EXPECT_NE(list[0].replacement, get_texture(0x456));
    EXPECT_TRUE(list[0].owned);
    EXPECT_EQ(list[0].replacement->id & 0xF0000000u, kTextureIdUnique);
    EXPECT_EQ(imgf_request_count(), requests + 1);  // the filter runs on the copy later
    EXPECT_EQ(list[1].replacement, get_texture(0x123));
    EXPECT_FALSE(list[1].owned);
    imgf_clear_requests();
    const uint32_t copy = list[0].replacement->id;
    work_.release_textures();
    EXPECT_EQ(get_texture(copy), nullptr);
    EXPECT_TRUE(work_.item_textures.empty());

    // With bit 2 as well, record i shows the replacement of pair i.
    datagen::Bytes swapped = texture_entry_table(0xC, {{0x10, 0x456}}, {plain});
    ASSERT_TRUE(chritm_table_relocate(swapped.data(), swapped.size(), 0));
    info = reinterpret_cast<const RobItemTableInfo*>(swapped.data());
    work_.build_item_textures(1, qel::sl::relative_ptr_get<const RobItemTableEntry>(&info->entries) + 1);
    ASSERT_EQ(work_.item_textures.at(1).size(), 1u);
    EXPECT_EQ(work_.item_textures.at(1)[0].source, get_texture(0x123));
    EXPECT_EQ(work_.item_textures.at(1)[0].replacement, get_texture(0x456));
    work_.release_textures();

    // Neither bit 2 nor bit 3: nothing is built, pairs or not.
    datagen::Bytes none = texture_entry_table(0x1, {{0x123, 0x456}}, {});
    ASSERT_TRUE(chritm_table_relocate(none.data(), none.size(), 0));
    info = reinterpret_cast<const RobItemTableInfo*>(none.data());
    work_.build_item_textures(1, qel::sl::relative_ptr_get<const RobItemTableEntry>(&info->entries) + 1);
    EXPECT_TRUE(work_.item_textures.empty());
    free_objset(kItemSet);
}

// Reads a list member of the game item table from its text.
void parse_item_list(int32_t kind, const std::vector<datagen::GmItmBlockIn>& blocks)
{
    const std::string text = datagen::gm_itm_list_text(blocks);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    item_table_parse_member(kind, bytes.data(), bytes.size());
}

datagen::GmItmEntryIn word_entry(int32_t item, std::vector<std::array<const char*, 3>> words)
{
    datagen::GmItmEntryIn e{{".id", std::to_string(item)}, {".rarity", "NONE"}, {".flag", "0"}};
    e.push_back({".word_item.info_list_length", std::to_string(words.size())});
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string key = ".word_item.info_list." + std::to_string(k);
        e.push_back({key + ".type", words[k][0]});
        e.push_back({key + ".font", words[k][1]});
        e.push_back({key + ".tex_id", words[k][2]});
    }
    return e;
}

TEST_F(RobItemDressTest, WordsPrintOverEarlierChangesOfTheirTexture)
{
    item_table_reset();
    // The band's ring name and team name go onto the texture its pair replaces; a word of an
    // unknown type and font, and one on a texture no database names.
    parse_item_list(kGmItmWord, {{"TOR",
                                  {word_entry(kBand, {{{"リングネーム", "ゴシック", "ITEM_TEX_A"}},
                                                      {{"チーム名", "NO_FONT", "ITEM_TEX_A"}},
                                                      {{"NO_TYPE", "楷書", "NO_SUCH_TEX"}}})}}});
    ASSERT_EQ(gm_itm_word_count(0), 1);
    wear({{2, kBand}});
    work_.request_objsets();
    ASSERT_TRUE(ObjsetRoot::poll(kItemSet));
    objset_output();
    work_.apply_equip_to(&disp_);
    const std::string log = objset_output();
    EXPECT_NE(log.find("Unknown FontName!\n"), std::string::npos);
    EXPECT_NE(log.find("Unknown WordItemType!\n"), std::string::npos);
    EXPECT_NE(log.find(" Can't find font change texture [NO_SUCH_TEX]\n"), std::string::npos);

    // One change is left: the source of the pair, shown as a copy of a copy of its replacement.
    const std::vector<RobItemTXHD>& list = work_.item_textures.at(kBand);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].source, get_texture(0x123));
    ASSERT_NE(list[0].replacement, nullptr);
    EXPECT_TRUE(list[0].owned);
    const uint32_t second = list[0].replacement->id;
    EXPECT_EQ(second & 0xF0000000u, kTextureIdUnique);
    // The first word's copy went when the second printed over it: the id before the second's.
    EXPECT_EQ(get_texture(second - 1), nullptr);
    EXPECT_EQ(disp_.get_part(18)->texture_changes, (std::vector<uint64_t>{uint64_t(second) << 32 | 0x123u}));

    work_.release_all();
    EXPECT_EQ(get_texture(second), nullptr);
    item_table_reset();
}

// An authored scene of a database with one category and one scene.
int32_t scene_handle()
{
    a3d::Auth3dManager* m = a3d::get_manager();
    if (!m) return -1;
    m->reset();
    const std::string db = datagen::auth3d_db_text({"ITEM_CAT"}, {{"ITEM_SCENE", "ITEM_CAT", 10.0f}});
    m->db.load(db.data(), db.size());
    m->size_tables();
    return a3d::Handle::create(a3d::Auth3dManager::find_uid_by_name("ITEM_SCENE"));
}

TEST_F(RobItemDressTest, AuthoredScenesTakeTheItemFromTheDisplay)
{
    item_table_reset();
    // The band is one of character 0's scene items; the hair is not.
    const datagen::GmItmEntryIn scene_item{{".id", std::to_string(kBand)}, {".rarity", "NONE"}, {".flag", "0"},
                                           {".file", "ITEM_SCENE"}, {".cmd", "G+↑"}, {".type", "勝ちポーズ"}};
    parse_item_list(kGmItmAuth3d, {{"TOR", {scene_item}}});
    ASSERT_EQ(gm_itm_auth_3d_count(0), 1);
    wear({{1, kHair}, {2, kBand}});
    work_.apply_equip_to(&disp_);
    ASSERT_EQ(disp_.get_node_object(18), obj(4));

    // Only the parts that show one of the item's objects hide, and only for an item of the
    // character's scenes.
    disp_.equip_part_objects(0, kHair);
    EXPECT_EQ(disp_.get_part(15)->visible, 1);
    disp_.equip_part_objects(1, kBand);
    EXPECT_EQ(disp_.get_part(18)->visible, 1);
    disp_.equip_part_objects(0, kBand);
    EXPECT_EQ(disp_.get_part(18)->visible, 0);
    EXPECT_EQ(disp_.get_part(15)->visible, 1);

    int32_t scene = scene_handle();
    ASSERT_TRUE(a3d::handle_is_valid(scene));
    disp_.preview_item(0, kHair, scene);
    disp_.preview_item(0, kBand, scene);
    const a3d::Scene* s = a3d::handle_scene(scene);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->object_flags.size(), 1u);
    EXPECT_EQ(s->get_object_flags(uint32_t(obj(4))), 0x1u | 0x2u | 0x4u | 0x100u);

    // The player's item work lends the item's texture changes; an item of no scene lends none.
    RobManagement* rm = get_rob_management();
    ASSERT_NE(rm, nullptr);
    RobItemWork* player = rm->get_rob_item(1);
    ASSERT_NE(player, nullptr);
    // Texture records of the test: only their ids are read.
    TEXTURE a{}, b{};
    a.id = 0x123;
    b.id = 0x456;
    player->item_textures[kBand] = {{&a, &b, false}, {&a, nullptr, false}};
    player->item_textures[kHair] = {{&b, &a, false}};
    disp_.preview_item_set(0, kBand, scene, 1);
    ASSERT_EQ(s->texture_changes.size(), 1u);
    EXPECT_EQ(s->texture_changes[0].source, 0x123);
    EXPECT_EQ(s->texture_changes[0].replacement, 0x456);
    disp_.preview_item_set(0, kHair, scene, 1);
    EXPECT_TRUE(s->texture_changes.empty());
    player->item_textures.clear();
    a3d::Handle::release(scene);
    item_table_reset();
}

TEST_F(RobItemDressTest, PreviewEntersTheItemsObjectsWithItsChanges)
{
    request_objset(kItemSet, 0);
    ASSERT_TRUE(ObjsetRoot::poll(kItemSet));
    ASSERT_NE(get_object_manager(), nullptr);
    const bool buffered = get_object_manager()->buffer == nullptr;
    if (buffered) init_object_manager();
    const int32_t culling = set_object_culling(0);
    reset_object_lists();

    // A plain object, a skin of two bones and one of 257 (too many for the palette).
    TEXTURE a{}, b{};
    a.id = 0x123;
    b.id = 0x456;
    work_.item_textures[1] = {{&a, &b, false}};

    const prj::vecmath::Matrix4f identity = [] {
        prj::vecmath::Matrix4f m;
        m.set_identity();
        return m;
    }();
    const int32_t objects[] = {obj(3), obj(5), obj(6)};
    for (int32_t object : objects) work_.draw_item_object(object, identity, 1);
    std::vector<const ObjectData*> entered(get_object_list(kListOpaque)->begin(), get_object_list(kListOpaque)->end());
    ASSERT_EQ(entered.size(), 2u);  // the plain object and the skin of two bones
    for (const ObjectData* r : entered) {
        ASSERT_EQ(r->args.texture_change_count, 1);
        EXPECT_EQ(r->args.texture_changes[0], 0x0000045600000123ull);
    }
    // The replacements are switched off again after each object.
    EXPECT_EQ(get_object_manager()->texture_change_count, 0);

    work_.item_textures.clear();
    reset_object_lists();
    set_object_culling(culling);
    if (buffered) release_object_buffer();
    free_objset(kItemSet);
}

}  // namespace
