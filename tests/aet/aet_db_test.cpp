// The 2D layout database and the loaded set files: lookups with their defaults, references and
// the loading poll, and the checks that refuse a broken file before anything reads it.
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "port/module_heap.h"
#include "tests/aet/aet_root.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/shared_names.h"

namespace {

using namespace aet_test;
using datagen::Bytes;

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put_f32(Bytes& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AetDb, LooksUpSetsAndScenesAndAnswersMissesWithTheDefaults)
{
    Bytes image = datagen::aet_db_image(
        {{7, "SET_7", "aet_7.bin", 1, 70}, {3, "SET_3", "aet_3.bin", 0, 30}},
        {{50, "title", 0x10002}, {51, "Title", 0x00000}, {50, "title_dup", 0x10005}, {52, "menu", 0x10001}});
    AetDb db;
    ASSERT_TRUE(db.read(image.data(), image.size()));
    EXPECT_EQ(db.find_set(7).file_name, "aet_7.bin");
    EXPECT_EQ(db.find_set(7).sprite_set_id, 70u);
    EXPECT_EQ(db.find_set_by_index(0).id, 3u);
    // Names are compared byte-wise: "Title" and "title" are two scenes.
    EXPECT_EQ(db.find_scene_by_name("Title").id, 51u);
    EXPECT_EQ(db.find_scene_by_name("title").key, 0x10002u);
    EXPECT_EQ(db.find_scene_in_set(7, 1).name, "menu");
    EXPECT_EQ(db.find_scene_in_set(3, 0).id, 51u);
    // A duplicated id answers one of its entries, the same one every time.
    const std::string first(db.find_scene(50).name);
    EXPECT_TRUE(first == "title" || first == "title_dup");
    EXPECT_EQ(db.find_scene(50).name, first);

    const AetDb::Set& none = db.find_set(8);
    EXPECT_EQ(none.index, 0xFFFFFFFFu);
    EXPECT_EQ(none.sprite_set_id, 0xFFFFFFFFu);
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(db.find_scene(99).key, 0xFFFFFFFFu);
    EXPECT_EQ(db.find_scene_by_name("TITLE").key, 0xFFFFFFFFu);
    EXPECT_EQ(db.find_scene_in_set(99, 0).key, 0xFFFFFFFFu);
    db.clear();
    EXPECT_EQ(db.find_set(7).index, 0xFFFFFFFFu);
}

// Scenes sharing their names' bytes, 256K at one name of 1 MiB or a few hundred at its tails:
// the names are copied a run of bytes once, and every scene keeps its name.
TEST(AetDb, ScenesSharingTheirNamesBytesKeepOneCopy)
{
    for (const bool suffixes : {false, true}) {
        SCOPED_TRACE(suffixes);
        const uint32_t shared = suffixes ? 500 : 1u << 18, length = suffixes ? 4096 : 1u << 20;
        Bytes image = datagen::with_shared_names(
            datagen::aet_db_image({{7, "SET_7", "aet_7.bin", 1, 70}}, {{50, "title", 0x10002}}),
            datagen::kAetDbSceneNames, shared, length, suffixes);
        AetDb db;
        ASSERT_TRUE(db.read(image.data(), image.size()));
        std::memset(image.data(), 0xFF, image.size());  // the names are the database's own
        EXPECT_EQ(db.find_scene(50).name, "title");
        EXPECT_EQ(db.find_set(7).file_name, "aet_7.bin");
        for (const uint32_t i : {0u, 1u, shared - 1})
            EXPECT_EQ(db.find_scene(0x7F000000u + i).name.size(), length - (suffixes ? i : 0)) << i;
        EXPECT_EQ(db.find_scene_by_name(std::string(length - 7, 'N').c_str()).id,
                  suffixes ? 0x7F000007u : 0xFFFFFFFFu);
    }
}

// 500,000 sets ask more of the module heap for their indexes and the layout manager's slots
// than it can give: the read is refused before it asks, with the bytes it needed.
TEST(AetDb, SetsPastTheHeapAreRefusedWithTheBytesNeeded)
{
    const bool made = !module_heap_exists();
    if (made) module_heap_create();
    static constexpr datagen::NameTable kSetNames{0, 4, 20, 4};
    Bytes image = datagen::with_shared_names(datagen::aet_db_image({{7, "SET_7", "aet_7.bin", 1, 70}}, {}), kSetNames, 500000, 16);
    AetDb db;
    EXPECT_FALSE(db.read(image.data(), image.size()));
    EXPECT_GT(db.too_large(), kModuleHeapSize);
    EXPECT_EQ(db.set_count(), 0u);
    if (made) module_heap_destroy();
}

TEST(AetDb, RefusesABrokenFileAndStaysEmpty)
{
    const Bytes good = datagen::aet_db_image({{7, "SET_7", "aet_7.bin", 0, 70}}, {{50, "title", 0}});
    const size_t set_entry = 16;
    const size_t scene_entry = 16 + 20;
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
        {"cut inside the header", [](Bytes& b) { b.resize(12); }},
        {"set count beyond the file", [](Bytes& b) { put32(b, 0, 1000); }},
        {"scene count without a table", [](Bytes& b) { put32(b, 12, 0); }},
        {"set table misaligned", [](Bytes& b) { put32(b, 4, 17); }},
        {"name past the end", [&](Bytes& b) { put32(b, set_entry + 4, uint32_t(b.size()) + 8); }},
        {"name without its end", [&](Bytes& b) {
             b.back() = 'x';
             put32(b, scene_entry + 4, uint32_t(b.size()) - 1);
         }},
        {"table offset negative", [](Bytes& b) { put32(b, 12, 0xFFFFFFF0u); }},
    };
    for (const auto& [what, damage] : damages) {
        Bytes image = good;
        damage(image);
        AetDb db;
        EXPECT_FALSE(db.read(image.data(), image.size())) << what;
        EXPECT_EQ(db.find_set(7).index, 0xFFFFFFFFu) << what;
        EXPECT_EQ(db.find_scene(50).key, 0xFFFFFFFFu) << what;
    }
}

class AetSetLoad : public ::testing::Test, protected AetRoot {};

TEST_F(AetSetLoad, CountsReferencesReportsLoadingOnceMoreAndHandsOutScenesByKey)
{
    put_set("aet_a.bin", {scene_of({video_layer("l")}), scene_of({video_layer("m")})});
    ASSERT_TRUE(start());
    AetMgr* mgr = get_aet_mgr();
    AetSet* set = mgr->get_set(0);
    ASSERT_NE(set, nullptr);
    aet_load_set(kSetA);
    aet_load_set(kSetA);
    EXPECT_EQ(set->refs, 2);
    MotionRoot::settle([&] { return set->file.is_busy(); });
    // The poll that relocates still answers loading; the next one answers ready.
    EXPECT_TRUE(aet_is_set_loading(kSetA));
    EXPECT_TRUE(set->ready);
    EXPECT_FALSE(aet_is_set_loading(kSetA));
    EXPECT_TRUE(aet_get_set_ready(kSetA));
    EXPECT_EQ(aet_get_scene_count(kSetA), 2u);
    EXPECT_NE(set->get_scene(0x00001), nullptr);
    EXPECT_EQ(set->get_scene(0x00002), nullptr);  // beyond the scenes
    EXPECT_EQ(set->get_scene(0x10001), nullptr);  // another set's key
    EXPECT_STREQ(set->get_scene_name(1), "scene");
    EXPECT_EQ(set->get_scene_end(0), 60.0f);

    aet_unload_set(kSetA);
    EXPECT_TRUE(set->ready);
    EXPECT_EQ(set->refs, 1);
    aet_unload_set(kSetA);
    EXPECT_FALSE(set->ready);
    EXPECT_EQ(set->get_scene(0), nullptr);
    aet_unload_set(kSetA);
    EXPECT_EQ(set->refs, 0);
    // Unknown sets do nothing.
    aet_load_set(12345);
    EXPECT_FALSE(aet_is_set_loading(12345));
    EXPECT_EQ(aet_get_sprite_set_id(kSetA), kSpriteSetA);
    EXPECT_EQ(aet_get_sprite_set_id(12345), 0xFFFFFFFFu);
}

TEST_F(AetSetLoad, AnEmptySceneTableMakesAReadySetWithoutScenes)
{
    put_file("aet_a.bin", Bytes(4, 0));
    ASSERT_TRUE(start());
    load(kSetA);
    EXPECT_TRUE(aet_get_set_ready(kSetA));
    EXPECT_EQ(aet_get_scene_count(kSetA), 0u);
    EXPECT_EQ(get_aet_mgr()->get_set(0)->get_scene(0), nullptr);
}

TEST_F(AetSetLoad, AMissingFileIsNotAskedForAndIsTheFatalDataErrorNamingIt)
{
    ASSERT_TRUE(start());
    load(kSetB);
    EXPECT_FALSE(aet_get_set_ready(kSetB));
    EXPECT_NE(MotionRoot::output().find("File::load(): not found(rom/2d/aet_b.bin)"), std::string::npos);
    EXPECT_EQ(BootModule::take_data_error(), "rom/2d/aet_b.bin");
    // It was not asked of the file layer: once let go on, another set still loads.
    put_set("aet_a.bin", {scene_of({video_layer("l")})});
    load(kSetA);
    EXPECT_TRUE(aet_get_set_ready(kSetA));
}

// One field of a well-formed set damaged, and what the check names.
struct SetDamage {
    const char* name;
    std::function<void(Bytes&, const datagen::AetSetPlaces&)> edit;
    const char* reason;
};

// Scene 0: a root composition of a composition layer (over composition 0) and a video layer
// parented to the first; composition 0 holds one video layer with keys and a marker.
std::vector<datagen::AetSceneIn> damage_fixture()
{
    datagen::AetLayerIn inner = video_layer("inner");
    inner.markers = {{5.0f, "m"}};
    inner.video->position_x = datagen::aet_keys({{0, 0, 0}, {10, 5, 0}});
    datagen::AetLayerIn nest;
    nest.name = "nest";
    nest.item_type = 3;
    nest.item = 0;
    datagen::AetLayerIn child = video_layer("child");
    child.parent = std::make_pair(1, 0);
    datagen::AetSceneIn s = scene_of({});
    s.comps = {{{inner}}, {{nest, child}}};
    return {s};
}

const SetDamage kSetDamages[] = {
    {"CutShort", [](Bytes& b, const datagen::AetSetPlaces&) { b.resize(b.size() / 2); }, "broken data"},
    {"SceneTableWithoutEnd", [](Bytes& b, const datagen::AetSetPlaces&) { b.resize(4); put32(b, 0, 4); },
     "broken data"},
    {"SceneMisaligned", [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, 0, p.scenes[0] + 2); }, "scene"},
    {"LayerCountOverflows", [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.comps[0][1], 0x05555556); },
     "layers"},
    {"CurveKeysBeyondTheFile",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layer_videos[0][0][0] + 4 + 16, 0x100000); },
     "curve keys"},
    {"ItemNotACompositionOfTheScene",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layers[0][1][0] + 24, p.videos[0][0]); },
     "layer item not of its scene"},
    {"VideoItemAComposition",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layers[0][0][0] + 24, p.comps[0][0]); },
     "layer item not of its scene"},
    {"ParentNotALayer",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layers[0][1][1] + 28, p.layers[0][1][1] + 4); },
     "parent"},
    {"ParentCycle",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layers[0][1][0] + 28, p.layers[0][1][1]); },
     "parent cycle"},
    {"CompositionInsideItself",
     [](Bytes& b, const datagen::AetSetPlaces& p) { put32(b, p.layers[0][1][0] + 24, p.comps[0][1]); },
     "composition inside itself"},
    {"MarkerNameOutside",
     [](Bytes& b, const datagen::AetSetPlaces& p) {
         const uint32_t markers = uint32_t(b[p.layers[0][0][0] + 36]) | uint32_t(b[p.layers[0][0][0] + 37]) << 8;
         put32(b, markers + 4, uint32_t(b.size()));
     },
     "marker name"},
};

class AetSetDamage : public ::testing::TestWithParam<SetDamage>, protected AetRoot {};

TEST_P(AetSetDamage, IsRefusedOnceWithItsReasonAndNeverReady)
{
    datagen::AetSetPlaces places;
    Bytes image = datagen::aet_set_image(damage_fixture(), &places);
    GetParam().edit(image, places);
    put_file("aet_a.bin", image);
    ASSERT_TRUE(start());
    load(kSetA);
    const std::string log = MotionRoot::output();
    EXPECT_NE(log.find("rom/2d/aet_a.bin: broken data"), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
    EXPECT_FALSE(aet_get_set_ready(kSetA));
    // No second try: the next polls say nothing and stay not ready.
    EXPECT_FALSE(aet_is_set_loading(kSetA));
    EXPECT_EQ(MotionRoot::output().find("broken data"), std::string::npos);
    EXPECT_EQ(aet_create_object_simple(kSceneA0, nullptr, 7, 0, nullptr, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, AetSetDamage, ::testing::ValuesIn(kSetDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AetSetLoad, ASceneWhoseDrawingWouldWalkWithoutEndIsRefused)
{
    // Each composition nests the one before it twice: 2^24 layer visits for the root.
    datagen::AetSceneIn s = scene_of({video_layer("leaf")});
    for (int32_t c = 1; c < 24; ++c) {
        datagen::AetLayerIn nest;
        nest.name = "nest";
        nest.item_type = 3;
        nest.item = c - 1;
        s.comps.push_back({{nest, nest}});
    }
    put_set("aet_a.bin", {s});
    ASSERT_TRUE(start());
    load(kSetA);
    EXPECT_NE(MotionRoot::output().find("layers reached too often"), std::string::npos);
    EXPECT_FALSE(aet_get_set_ready(kSetA));
}

// What the format allows of frames: a still scene (rate 0) and one whose rate plays away from
// its end (negative), a scene and a layer of no length, a layer that starts before its
// composition and plays from a negative offset, a scene and a layer whose end comes before
// their start (played backwards), negative scene frames.
TEST_F(AetSetLoad, StillScenesScenesOfNoLengthAndLayersBeforeTheirCompositionLoad)
{
    datagen::AetSceneIn still = scene_of({video_layer("l")});
    still.fps = 0.0f;
    datagen::AetSceneIn away = scene_of({video_layer("l")});
    away.fps = -60.0f;
    datagen::AetSceneIn empty = scene_of({video_layer("early", 0, -30.0f, -30.0f)});
    empty.start = empty.end = 0.0f;
    empty.comps[0].layers[0].offset = -5.0f;
    datagen::AetSceneIn reversed = scene_of({video_layer("back", 0, 20.0f, 10.0f)});
    reversed.start = 61.0f;
    reversed.end = -1.0f;
    put_set("aet_a.bin", {still, empty, reversed, away});
    ASSERT_TRUE(start());
    load(kSetA);
    EXPECT_TRUE(aet_get_set_ready(kSetA));
    EXPECT_EQ(MotionRoot::output().find("broken data"), std::string::npos) << MotionRoot::output();
}

// Frames and rates that are not finite load: the first is named once a load with its member, its
// place and how many more there are (the damage fixture's scene, its layer "inner" and that
// layer's marker "m").
TEST_F(AetSetLoad, FramesAndRatesThatAreNotFiniteLoadNamedOnce)
{
    using Places = datagen::AetSetPlaces;
    auto marker = [](const Bytes& b, const Places& p) {
        uint32_t at;
        std::memcpy(&at, &b[p.layers[0][0][0] + 36], 4);
        return at;
    };
    const struct {
        const char* member;  // as named, with the count of further values
        std::function<uint32_t(const Bytes&, const Places&)> first;  // the place named
        std::function<void(Bytes&, const Places&)> edit;
    } cases[] = {
        {"scene [scene]", [](const Bytes&, const Places& p) { return p.scenes[0] + 12; },
         [](Bytes& b, const Places& p) { put_f32(b, p.scenes[0] + 12, kNaN); }},
        {"scene [scene]", [](const Bytes&, const Places& p) { return p.scenes[0] + 4; },
         [](Bytes& b, const Places& p) {
             put_f32(b, p.scenes[0] + 4, -kInf);
             put_f32(b, p.scenes[0] + 8, kInf);
         }},
        {"layer [inner]", [](const Bytes&, const Places& p) { return p.layers[0][0][0] + 8; },
         [](Bytes& b, const Places& p) { put_f32(b, p.layers[0][0][0] + 8, kNaN); }},
        {"marker [m] and 1 more", marker,
         [&](Bytes& b, const Places& p) {
             put_f32(b, marker(b, p), -kInf);
             put_f32(b, p.layers[0][1][1] + 4, kNaN);
         }},
    };
    for (const auto& c : cases) {
        Places places;
        Bytes image = datagen::aet_set_image(damage_fixture(), &places);
        c.edit(image, places);
        put_file("aet_a.bin", image);
        ASSERT_TRUE(start()) << c.member;
        load(kSetA);
        const std::string log = MotionRoot::output();
        char place[24];
        std::snprintf(place, sizeof(place), "0x%x", c.first(image, places));
        const std::string line = std::string("rom/2d/aet_a.bin: broken data, ") + c.member +
                                 ": frame or frame rate not finite (offset " + place +
                                 "); a layer is not shown where its range or the frame is no number, and a wait for "
                                 "an end that cannot be reached is over at once\n";
        EXPECT_NE(log.find(line), std::string::npos) << c.member << "\n" << log;
        EXPECT_EQ(log.find("broken data"), log.rfind("broken data")) << c.member << "\n" << log;
        EXPECT_TRUE(aet_get_set_ready(kSetA)) << c.member;
        EXPECT_FALSE(aet_is_set_loading(kSetA));
        EXPECT_EQ(MotionRoot::output().find("broken data"), std::string::npos) << c.member;
        EXPECT_NE(aet_create_object_simple(kSceneA0, "inner", 7, AET_HOLD, "m", nullptr), 0u) << c.member;
        aet_free_all_objects();
        step();
    }
}

TEST_F(AetSetLoad, TheUndamagedFixtureLoadsAndASharedRecordIsRelocatedOnce)
{
    // Two layers share one transform block: its offsets are rewritten once.
    datagen::AetSetPlaces places;
    Bytes image = datagen::aet_set_image(damage_fixture(), &places);
    put32(image, places.layers[0][1][1] + 40, places.layer_videos[0][0][0]);
    put_file("aet_a.bin", image);
    ASSERT_TRUE(start());
    load(kSetA);
    ASSERT_TRUE(aet_get_set_ready(kSetA));
    const AetScene* scene = get_aet_mgr()->get_set(0)->get_scene(0);
    const AetLayer* inner = aet_find_layer(scene, "inner");
    const AetLayer* child = aet_find_layer(scene, "child");
    ASSERT_TRUE(inner && child);
    EXPECT_EQ(rel_target<AetLayerVideo>(inner->video), rel_target<AetLayerVideo>(child->video));
    EXPECT_EQ(aet_curve_eval(&rel_target<AetLayerVideo>(child->video)->position_x, 10.0f), 5.0f);
    EXPECT_EQ(rel_target<AetLayer>(child->parent), aet_find_layer(scene, "nest"));
}

}  // namespace
