// The 2D layout manager and its objects: ids, deferred deletion, the resolution of requests,
// screen modes, the frame advance with its loop, hold and reverse rules, and the curves.
#include <cmath>
#include <limits>

#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_input_hist.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

class AetPlayer : public ::testing::Test, protected AetRoot {
protected:
    // Set A: scene 0 a layer over [0, 60) at 60 frames per second; scene 1 a layer over
    // frames [0, 2) with markers; scene 2 without compositions; scene 3 of 1280 x 720.
    void SetUp() override
    {
        datagen::AetLayerIn marked = video_layer("marked", 0, 0.0f, 60.0f);
        marked.markers = {{40.0f, "late"}, {10.0f, "early"}};
        datagen::AetSceneIn s0 = scene_of({video_layer("l"), marked});
        datagen::AetSceneIn s1 = scene_of({video_layer("short", 0, 0.0f, 2.0f)});
        s1.end = 2.0f;
        datagen::AetSceneIn s2;
        datagen::AetSceneIn s3 = scene_of({video_layer("hd")});
        s3.width = 1280;
        s3.height = 720;
        put_set("aet_a.bin", {s0, s1, s2, s3});
        datagen::AetSceneIn b0 = scene_of({video_layer("b")});
        b0.width = 1000;
        b0.height = 1000;
        put_set("aet_b.bin", {b0, scene_of({video_layer("b1")})});
        ASSERT_TRUE(start());
        load(kSetA);
        load(kSetB);
        ASSERT_TRUE(aet_get_set_ready(kSetA) && aet_get_set_ready(kSetB));
    }
    static uint32_t create(int32_t scene, const char* layer = nullptr, uint32_t flags = 0, const char* start = nullptr,
                           const char* end = nullptr)
    {
        return aet_create_object_simple(scene, layer, 7, flags, start, end);
    }
    static AetObj* object(uint32_t id) { return get_aet_mgr()->get_object(id); }
};

TEST_F(AetPlayer, IdsCountFromOneAndAFreedObjectIsErasedOnceAtTheNextControlStep)
{
    const uint32_t a = create(kSceneA0);
    const uint32_t b = create(kSceneA0);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    aet_free_object(a);
    aet_free_object(a);
    aet_free_object(77);
    EXPECT_EQ(get_aet_mgr()->pending.size(), 1u);
    // Still drawn in the frame of the request, gone from the next control step.
    get_aet_mgr()->disp();
    EXPECT_EQ(puts().size(), 4u);  // two layers each
    step();
    EXPECT_EQ(object(a), nullptr);
    EXPECT_NE(object(b), nullptr);
    EXPECT_EQ(create(kSceneA0), 3u);

    aet_free_all_objects();
    get_aet_mgr()->init();
    EXPECT_TRUE(get_aet_mgr()->pending.empty());
    EXPECT_TRUE(get_aet_mgr()->objects.empty());
    EXPECT_EQ(create(kSceneA0), 1u);
}

TEST_F(AetPlayer, AnObjectThatRunsOffItsEndIsNotDrawnAgainWhileAHeldOneStays)
{
    const uint32_t runs = create(kSceneA0 + 1);
    const uint32_t held = create(kSceneA0 + 1, nullptr, AET_HOLD);
    std::vector<size_t> drawn;
    for (int f = 0; f < 4; ++f) {
        puts().clear();
        step();
        drawn.push_back(puts().size());
    }
    // Frames 0 and 1 of both; then the held one alone.
    EXPECT_EQ(drawn, (std::vector<size_t>{2, 2, 1, 1}));
    EXPECT_EQ(object(runs), nullptr);
    EXPECT_FALSE(aet_get_object_end(runs));  // erased objects read as not ended
    EXPECT_TRUE(aet_get_object_end(held));
    EXPECT_EQ(aet_get_object_frame(held), 1.0f);
    aet_set_object_frame(held, 0.0f);
    EXPECT_TRUE(aet_get_object_end(held));
}

TEST_F(AetPlayer, RequestsThatDoNotResolveAreRefusedWithTheirMessage)
{
    struct Case {
        int32_t scene;
        const char* layer;
        const char* start;
        const char* end;
        const char* message;
    };
    const Case cases[] = {
        {12345, nullptr, nullptr, nullptr, "can not find set form request id\n"},
        {kSceneB0 + 1, "b", nullptr, nullptr, "can not find [b] layer in rom/2d/aet_b.bin\n"},
        {kSceneA0 + 2, nullptr, nullptr, nullptr, "can not find root comp\n"},
        {kSceneA0, "nope", nullptr, nullptr, "can not find [nope] layer in rom/2d/aet_a.bin\n"},
        {kSceneA0, nullptr, "early", nullptr, "can not find [early] marker in rom/2d/aet_a.bin\n"},
        {kSceneA0, "marked", "early", "never", "can not find [never] marker in rom/2d/aet_a.bin\n"},
    };
    MotionRoot::output();
    for (const Case& c : cases) {
        EXPECT_EQ(create(c.scene, c.layer, 0, c.start, c.end), 0u) << c.message;
        const std::string out = MotionRoot::output();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // A screen asks again every frame: each request is named once, not every time.
    for (const Case& c : cases) EXPECT_EQ(create(c.scene, c.layer, 0, c.start, c.end), 0u) << c.message;
    EXPECT_EQ(MotionRoot::output(), "");
    // A set that is not loaded has no scene to give.
    aet_unload_set(kSetB);
    EXPECT_EQ(create(kSceneB0), 0u);
    EXPECT_NE(MotionRoot::output().find("can not find scene form request id\n"), std::string::npos);
    EXPECT_TRUE(get_aet_mgr()->objects.empty());
}

TEST_F(AetPlayer, ObjectsDrawInTheScreenModeOfTheirSceneSize)
{
    create(kSceneA0 + 3);
    create(kSceneB0);
    create(kSceneA0, "l");
    get_aet_mgr()->disp();
    ASSERT_EQ(puts().size(), 3u);
    EXPECT_EQ(puts()[0].resolution_mode, 13);
    EXPECT_EQ(puts()[1].resolution_mode, 9);
    EXPECT_EQ(puts()[2].size_resolution_mode, 9);
}

TEST_F(AetPlayer, FreeingASetsObjectsSparesOtherSetsAndReleasingTheSetErasesThem)
{
    const uint32_t a1 = create(kSceneA0 + 1);  // set index 0, scene index 1
    const uint32_t b0 = create(kSceneB0);      // set index 1, scene index 0
    const uint32_t b1 = create(kSceneB0 + 1);
    aet_free_set_objects(kSetB);
    step();
    EXPECT_NE(object(a1), nullptr);
    EXPECT_EQ(object(b0), nullptr);
    EXPECT_EQ(object(b1), nullptr);
    // The set's last release frees its data: its objects go with it, not a frame later.
    const uint32_t a0 = create(kSceneA0);
    aet_free_object(a0);
    aet_unload_set(kSetA);
    EXPECT_TRUE(get_aet_mgr()->objects.empty());
    EXPECT_TRUE(get_aet_mgr()->pending.empty());
    get_aet_mgr()->disp();
    step();
}

TEST_F(AetPlayer, MarkersGivenLateToEarlyPlayBackwardsAndHoldAtTheEarlierOne)
{
    const uint32_t id = create(kSceneA0, "marked", AET_HOLD, "late", "early");
    const AetObj* o = object(id);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->flags & AET_REVERSE);
    EXPECT_EQ(o->start_frame, 10.0f);
    EXPECT_EQ(o->end_frame, 40.0f);
    EXPECT_EQ(o->frame, 40.0f);
    get_aet_mgr()->disp2();
    EXPECT_EQ(o->frame, 39.0f);
    for (int i = 0; i < 40; ++i) get_aet_mgr()->disp2();
    EXPECT_EQ(o->frame, 10.0f);
    EXPECT_TRUE(o->is_end());
}

TEST_F(AetPlayer, PlaybackStepsLoopsWithoutCarryAndRunsBackwardsAtANegativeSpeed)
{
    AetObjParam request;
    request.scene_id = kSceneA0;
    request.layer_name = "l";
    request.flags = AET_LOOP | 0xFFFF;  // the low bits are the object's own
    request.start_frame = 57.0f;
    const uint32_t id = aet_create_object(request);
    AetObj* o = object(id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->flags, AET_LOOP);
    // A 30-frames-per-second pace: half a frame per step; past 59 it jumps back to 57 exactly.
    o->set_speed(0.5f);
    std::vector<float> frames;
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(o->ctrl());
        frames.push_back(o->frame);
    }
    EXPECT_EQ(frames, (std::vector<float>{57.5f, 58.0f, 58.5f, 59.0f, 57.0f, 57.5f}));

    o->set_speed(-2.0f);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(o->ctrl());
    EXPECT_EQ(o->frame, 47.5f);
    // A stopped object stays where it is.
    aet_set_object_play(id, false);
    EXPECT_FALSE(aet_get_object_playing(id));
    EXPECT_FALSE(o->ctrl());
    EXPECT_EQ(o->frame, 47.5f);
}

TEST_F(AetPlayer, AStartFrameOfZeroIsUsedWhileMinusOneMeansNone)
{
    AetObjParam request;
    request.scene_id = kSceneA0;
    request.layer_name = "marked";
    request.start_marker = "early";
    request.start_frame = 0.0f;
    request.end_frame = 500.0f;  // clamped to the scene's end, which is allowed
    const AetObj* given = object(aet_create_object(request));
    request.start_frame = -1.0f;
    request.end_frame = -1.0f;
    const AetObj* none = object(aet_create_object(request));
    ASSERT_TRUE(given && none);
    EXPECT_EQ(given->frame, 0.0f);
    EXPECT_EQ(given->end_frame, 60.0f);
    EXPECT_EQ(none->frame, 10.0f);
    EXPECT_EQ(none->end_frame, 59.0f);
}

// Every wait on an object's end asks aet_object_wait_over. Set A: scene 0 a layer of 900
// frames at 60 frames per second, scene 1 the same still (rate 0), scene 2 at a rate of -60,
// scene 3 at a rate that is no number; each layer with the markers "early" (10), "late" (40),
// "none" (no number) and "far" (infinite).
class AetWait : public ::testing::Test, protected AetRoot {
protected:
    void SetUp() override
    {
        datagen::AetLayerIn l = video_layer("l", 0, 0.0f, 900.0f);
        l.markers = {{10.0f, "early"}, {40.0f, "late"}, {std::numeric_limits<float>::quiet_NaN(), "none"},
                     {std::numeric_limits<float>::infinity(), "far"}};
        std::vector<datagen::AetSceneIn> scenes(4, scene_of({l}));
        for (datagen::AetSceneIn& s : scenes) s.end = 900.0f;
        scenes[1].fps = 0.0f;
        scenes[2].fps = -60.0f;
        scenes[3].fps = std::numeric_limits<float>::quiet_NaN();
        put_set("aet_a.bin", scenes);
        ASSERT_TRUE(start());
        load(kSetA);
        ASSERT_TRUE(aet_get_set_ready(kSetA));
    }
    // Frames until a wait on the object is over (at most 2000).
    static int frames_waited(uint32_t id)
    {
        int n = 0;
        for (; !aet_object_wait_over(id) && n < 2000; ++n) step();
        return n;
    }
};

// Art that ends is waited for to its end however long it plays; art whose end its rate never
// reaches (a rate of 0, a negative rate forwards or backwards, a rate or an end that is no
// number, an infinite start played backwards) is over at once, and its own end flag stays clear.
TEST_F(AetWait, ArtIsWaitedForToItsEndUnlessItsRateCanNeverReachIt)
{
    const struct {
        const char* name;
        int32_t scene;
        const char* start;
        const char* end;
        int frames;
    } cases[] = {
        {"900 frames", kSceneA0, nullptr, nullptr, 900},
        {"backwards from 40 to 10", kSceneA0, "late", "early", 31},
        {"rate 0", kSceneA0 + 1, nullptr, nullptr, 0},
        {"negative rate", kSceneA0 + 2, nullptr, nullptr, 0},
        {"negative rate backwards", kSceneA0 + 2, "late", "early", 0},
        {"rate no number", kSceneA0 + 3, nullptr, nullptr, 0},
        {"to an end that is no number", kSceneA0, "early", "none", 0},
        {"backwards from an infinite start", kSceneA0, "far", "late", 0},
    };
    for (const auto& c : cases) {
        const uint32_t id = aet_create_object_simple(c.scene, "l", 7, AET_HOLD, c.start, c.end);
        ASSERT_NE(id, 0u) << c.name;
        EXPECT_EQ(frames_waited(id), c.frames) << c.name;
        EXPECT_EQ(aet_get_object_end(id), c.frames > 0) << c.name;
        step();
        EXPECT_TRUE(aet_object_wait_over(id)) << c.name;
        aet_free_object(id);
        step();
    }
}

// Where nothing waits for an object's end, each object is freed at its own end, so art whose end
// never comes stays shown: the evade arrow (with the hit-stop option off) and the input
// history's press effects, one object a slot.
TEST_F(AetWait, ArtWhoseEndNeverComesStaysShownWhereNothingWaits)
{
    const struct {
        const char* name;
        int32_t scene;
        bool freed;
    } cases[] = {
        {"art that ends", kSceneA0, true},
        {"rate 0", kSceneA0 + 1, false},
        {"negative rate", kSceneA0 + 2, false},
        {"rate no number", kSceneA0 + 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = [&] {
            const uint32_t id = aet_create_object_simple(c.scene, "l", 7, AET_HOLD, nullptr, nullptr);
            aet_set_object_frame(id, 895.0f);
            return id;
        };
        YokeIndicator yoke;
        yoke.arrow.object = made();
        YokeFighterView view{};
        view.has_opponent = true;
        view.x = 400.0f;
        view.opponent_x = 900.0f;
        view.attack_kind = 2;
        view.attribute = 1;
        TaskInputHist hist;
        hist.lever = new TrnAet(kSceneA0);
        hist.show_lever = 1;
        hist.effects[0].id = made();
        const uint32_t arrow = yoke.arrow.object;
        const uint32_t effect = hist.effects[0].id;
        ASSERT_NE(arrow, 0u);
        ASSERT_NE(effect, 0u);
        for (int f = 0; f < 10; ++f) {
            yoke.update(view, 1280.0f);
            hist.update_lever_display(false);
            step();
        }
        EXPECT_EQ(yoke.arrow.object == 0, c.freed);
        EXPECT_EQ(hist.effects[0].id == 0, c.freed);
        EXPECT_EQ(get_aet_mgr()->get_object(arrow) == nullptr, c.freed);
        EXPECT_EQ(get_aet_mgr()->get_object(effect) == nullptr, c.freed);
        yoke.release();
        hist.free_effects();
        hist.lever->stop_all();
        delete hist.lever;
        hist.lever = nullptr;
        step();
    }
}

// A stopped object is still waited for (it ends once it plays again); a gone one is not.
TEST_F(AetWait, AStoppedObjectIsWaitedForAndAGoneOneIsNot)
{
    const uint32_t id = aet_create_object_simple(kSceneA0, "l", 7, AET_HOLD, nullptr, nullptr);
    aet_set_object_play(id, false);
    for (int f = 0; f < 5; ++f) step();
    EXPECT_FALSE(aet_object_wait_over(id));
    aet_set_object_play(id, true);
    aet_set_object_frame(id, 895.0f);
    EXPECT_EQ(frames_waited(id), 5);
    const uint32_t other = aet_create_object_simple(kSceneA0, "l", 7, AET_HOLD, nullptr, nullptr);
    EXPECT_FALSE(aet_object_wait_over(other));
    aet_free_object(other);
    step();
    EXPECT_TRUE(aet_object_wait_over(other));
    EXPECT_FALSE(aet_get_object_end(other));  // erased objects read as not ended
}

TEST(AetCurve, HoldsOutsideItsKeysAndInterpolatesBetweenThem)
{
    // Keys {frame, value, tangent}: 0 -> 10, 10 -> 20 (tangent 1 per frame), 20 -> 0.
    const float keys[] = {0.0f, 10.0f, 20.0f, 10.0f, 0.0f, 20.0f, 1.0f, 0.0f, 0.0f};
    struct Fixture {
        AetFCurve curve;
        float data[9];
    } f;
    std::memcpy(f.data, keys, sizeof(keys));
    f.curve.count = 3;
    f.curve.keys = int32_t(reinterpret_cast<char*>(f.data) - reinterpret_cast<char*>(&f.curve.keys));
    EXPECT_EQ(aet_curve_eval(&f.curve, -5.0f), 10.0f);
    EXPECT_EQ(aet_curve_eval(&f.curve, 0.0f), 10.0f);
    EXPECT_EQ(aet_curve_eval(&f.curve, 10.0f), 20.0f);
    EXPECT_EQ(aet_curve_eval(&f.curve, 25.0f), 0.0f);
    // Halfway from 0 to 10: (V0 + V1) / 2 + d (M0 - M1) / 8 with d = 10.
    EXPECT_NEAR(aet_curve_eval(&f.curve, 5.0f), 15.0f + 10.0f * (0.0f - 1.0f) / 8.0f, 1e-5f);
    EXPECT_NEAR(aet_curve_eval(&f.curve, 15.0f), 10.0f + 10.0f * 1.0f / 8.0f, 1e-5f);
    // One key: its one value at every frame, no frame array.
    f.data[0] = 7.0f;
    f.curve.count = 1;
    EXPECT_EQ(aet_curve_eval(&f.curve, 123.0f), 7.0f);
    f.curve.count = 0;
    EXPECT_EQ(aet_curve_eval(&f.curve, 5.0f), 0.0f);
}

}  // namespace
