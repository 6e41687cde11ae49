// Drawing of 2D layout objects, seen as the sprite records they put: time ranges, opacity and
// colour packing, snapping, zero scales, mirroring, dropped rotation, frame blending, named
// sprites, blend modes and track mattes.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

class AetDraw : public ::testing::Test, protected AetRoot {
protected:
    // Plays the first scene of set A made of the layers (and videos), at the given frame.
    AetObj* play(std::vector<datagen::AetLayerIn> layers, const AetObjParam& base = AetObjParam(),
                 std::vector<datagen::AetVideoIn> videos = {datagen::AetVideoIn{255, 255, 255, 64, 32, 1.0f, {7}}})
    {
        put_set("aet_a.bin", {scene_of(std::move(layers), std::move(videos))});
        if (!start()) return nullptr;
        load(kSetA);
        AetObjParam request = base;
        request.scene_id = kSceneA0;
        return get_aet_mgr()->get_object(aet_create_object(request));
    }
    static std::vector<SprArgs> draw(AetObj* o, float frame)
    {
        puts().clear();
        o->set_frame(frame);
        o->disp();
        return std::vector<SprArgs>(puts().begin(), puts().end());
    }
    static float alpha(const SprArgs& s) { return float(s.color >> 24); }
};

TEST_F(AetDraw, ALayerIsDrawnFromItsStartFrameUpToButNotAtItsEndFrame)
{
    AetObj* o = play({video_layer("l", 0, 10.0f, 20.0f)});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(draw(o, 9.9f).size(), 0u);
    EXPECT_EQ(draw(o, 10.0f).size(), 1u);
    EXPECT_EQ(draw(o, 19.99f).size(), 1u);
    EXPECT_EQ(draw(o, 20.0f).size(), 0u);
    // Hidden: nothing drawn.
    o->set_visible(false);
    EXPECT_EQ(draw(o, 15.0f).size(), 0u);
}

// Frames that are not finite compare as they are: a range with an end that is no number holds
// no frame, an infinite one has no end on that side, and at a frame that is no number nothing is
// in range.
TEST_F(AetDraw, ALayerWhoseRangeIsNotFiniteIsDrawnAsItCompares)
{
    const float inf = std::numeric_limits<float>::infinity();
    AetObj* o = play({video_layer("none", 0, 0.0f, std::numeric_limits<float>::quiet_NaN()),
                      video_layer("open", 1, -inf, inf)},
                     AetObjParam(), {datagen::AetVideoIn{255, 255, 255, 64, 32, 1.0f, {7}},
                                     datagen::AetVideoIn{255, 255, 255, 64, 32, 1.0f, {8}}});
    ASSERT_NE(o, nullptr);
    for (const float frame : {0.0f, 1e30f, -1e30f}) {
        const std::vector<SprArgs> drawn = draw(o, frame);
        ASSERT_EQ(drawn.size(), 1u) << frame;
        EXPECT_EQ(drawn[0].id, 8) << frame;
    }
    EXPECT_TRUE(draw(o, std::numeric_limits<float>::quiet_NaN()).empty());
}

TEST_F(AetDraw, OpacityIsClampedAndColoursPackTheirLowEightBits)
{
    datagen::AetLayerIn over = video_layer("over");
    over.video->opacity = datagen::aet_value(1.5f);
    datagen::AetLayerIn under = video_layer("under");
    under.video->opacity = datagen::aet_value(-0.5f);
    AetObjParam request;
    request.color[0] = 1.2f;   // 306: 50 in the low byte
    request.color[1] = -0.2f;  // -51: 0xCD
    request.color[2] = 0.5f;   // 127
    request.priority = 11;
    request.sprite_layer = 2;
    request.sprite_layer_offset = 1;
    AetObj* o = play({over, under}, request);
    ASSERT_NE(o, nullptr);
    const auto s = draw(o, 0.0f);
    ASSERT_EQ(s.size(), 2u);
    // Walked from the last layer to the first.
    EXPECT_EQ(s[0].color, 0x0032CD7Fu);
    EXPECT_EQ(s[1].color, 0xFF32CD7Fu);
    EXPECT_EQ(s[1].id, 7);
    EXPECT_EQ(s[1].priority, 11);
    EXPECT_EQ(s[1].layer, 2);
    EXPECT_EQ(s[1].layer_offset, 1);
    EXPECT_EQ(s[1].blend_mode, 0);
}

TEST_F(AetDraw, SnappedPositionsRoundHalfUpThenTruncateTowardZero)
{
    std::vector<datagen::AetLayerIn> layers;
    for (float x : {10.4f, 10.5f, -1.7f}) {
        datagen::AetLayerIn l = video_layer("x");
        l.video->position_x = datagen::aet_value(x);
        l.video->anchor_y = datagen::aet_value(2.5f);
        layers.push_back(l);
    }
    AetObj* o = play(layers);
    ASSERT_NE(o, nullptr);
    auto s = draw(o, 0.0f);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].matrix.m[3], 10.0f);
    EXPECT_EQ(s[1].matrix.m[3], 11.0f);
    EXPECT_EQ(s[0].matrix.m[3], -1.0f);
    EXPECT_EQ(s[0].matrix.m[7], -3.0f);  // the anchor 2.5 snapped to 3, subtracted
    o->snap = 0;
    s = draw(o, 0.0f);
    EXPECT_FLOAT_EQ(s[2].matrix.m[3], 10.4f);
    EXPECT_FLOAT_EQ(s[0].matrix.m[7], -2.5f);
}

TEST_F(AetDraw, AZeroScaleOnAnyAxisPutsNoSprite)
{
    datagen::AetLayerIn flat = video_layer("flat");
    flat.video->has_3d = true;
    flat.video->scale_z = datagen::aet_value(0.0f);
    AetObj* o = play({flat, video_layer("plain")});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(draw(o, 0.0f).size(), 1u);
    o->set_scale(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(draw(o, 0.0f).size(), 0u);
}

TEST_F(AetDraw, Flag0x2000DropsTheInheritedRotationButKeepsItsScale)
{
    datagen::AetLayerIn upright = video_layer("upright");
    upright.flags |= 0x2000;
    AetObj* o = play({upright, video_layer("turned")});
    ASSERT_NE(o, nullptr);
    o->set_rotation(0.0f, 0.0f, 0.5f);
    o->set_scale(2.0f, 3.0f, 1.0f);
    const auto s = draw(o, 0.0f);
    ASSERT_EQ(s.size(), 2u);
    const float* turned = s[0].matrix.m;
    const float* kept = s[1].matrix.m;
    EXPECT_NE(turned[1], 0.0f);
    EXPECT_FLOAT_EQ(kept[0], 2.0f);
    EXPECT_FLOAT_EQ(kept[5], 3.0f);
    EXPECT_EQ(kept[1], 0.0f);
    EXPECT_EQ(kept[4], 0.0f);
}

TEST_F(AetDraw, FlipsMirrorTheScaleNegateZRotationsAndMarkTheSprites)
{
    datagen::AetLayerIn l = video_layer("l");
    l.video->rotation = datagen::aet_value(90.0f);
    struct Case {
        uint32_t flags;
        float x_scale_sign;
        float turn_sign;  // sign of the layer's z rotation as drawn
        uint32_t sprite_flags;
    };
    const Case cases[] = {
        {0, 1.0f, 1.0f, 0},
        {AET_FLIP_X, -1.0f, -1.0f, SPR_FLIP_X},
        {AET_FLIP_X | AET_FLIP_Y, -1.0f, 1.0f, SPR_FLIP_X | SPR_FLIP_Y},
        {AET_OUTLINE, 1.0f, 1.0f, 0x10000000},
    };
    AetObj* o = play({l});
    ASSERT_NE(o, nullptr);
    for (const Case& c : cases) {
        o->flags = c.flags;
        o->flip_x = (c.flags & AET_FLIP_X) ? -1.0f : 1.0f;
        o->flip_y = (c.flags & AET_FLIP_Y) ? -1.0f : 1.0f;
        const auto s = draw(o, 0.0f);
        ASSERT_EQ(s.size(), 1u);
        // M = diag(sx, sy, 1) Rz(90 turn): row 0 holds (0, sx turn ...).
        EXPECT_NEAR(s[0].matrix.m[1], c.x_scale_sign * c.turn_sign * -1.0f, 1e-5f) << c.flags;
        EXPECT_EQ(s[0].flags, c.sprite_flags) << c.flags;
    }
}

TEST_F(AetDraw, FrameBlendingPutsNeighbouringSourcesWithFixedWeights)
{
    datagen::AetLayerIn l = video_layer("blend");
    l.flags |= 0x8;
    const datagen::AetVideoIn video{255, 255, 255, 64, 32, 30.0f, {10, 11, 12, 13}};
    AetObj* o = play({l}, AetObjParam(), {video});
    ASSERT_NE(o, nullptr);
    const auto s = draw(o, 0.05f);  // source frame 1.5
    ASSERT_EQ(s.size(), 3u);
    const double w = 1.0 - 1.0 / 30.0;
    EXPECT_EQ(s[0].id, 10);
    EXPECT_EQ(s[1].id, 11);
    EXPECT_EQ(s[2].id, 12);
    EXPECT_EQ(alpha(s[0]), std::trunc(float(std::sin(w)) * 255.0f));
    EXPECT_EQ(alpha(s[1]), std::trunc(float(std::cos(w)) * 255.0f));
    EXPECT_EQ(alpha(s[2]), alpha(s[0]));
    // Without blending one source; a source frame past the last source draws the last one.
    o->layer = nullptr;
    const_cast<AetLayer*>(aet_find_layer(o->scene, "blend"))->flags &= ~0x8;
    auto plain = draw(o, 0.05f);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].id, 11);
    plain = draw(o, 50.0f);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].id, 13);
}

// A layer whose time offset or time scale is not finite has no local time of its own: the set
// loads, naming the first such layer once; the layer's video shows its first source, and what a
// composition layer holds is never in its range (neither drawn nor laid out). With finite
// values the same layers show source 1 and the nested layer.
TEST_F(AetDraw, ALayerWhoseOwnTimeIsNotFiniteShowsItsFirstSourceAndNothingItHolds)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const bool finite : {false, true}) {
        datagen::AetLayerIn v = video_layer("v", 0);
        datagen::AetLayerIn c;
        c.name = "c";
        c.item_type = 3;
        c.item = 0;
        if (!finite) {
            v.offset = kNaN;
            c.time_scale = kNaN;
        }
        datagen::AetSceneIn s = scene_of({}, {datagen::AetVideoIn{255, 255, 255, 64, 32, 0.1f, {10, 11, 12}},
                                              datagen::AetVideoIn{255, 255, 255, 64, 32, 1.0f, {20}}});
        s.comps = {{{video_layer("inner", 1)}}, {{v, c}}};
        put_set("aet_a.bin", {s});
        ASSERT_TRUE(start());
        load(kSetA);
        ASSERT_TRUE(aet_get_set_ready(kSetA));
        const std::string log = MotionRoot::output();
        const std::string line = "rom/2d/aet_a.bin: broken data, layer [v] and 1 more: time offset or time scale not finite";
        EXPECT_EQ(log.find(line) != std::string::npos, !finite) << log;
        EXPECT_FALSE(aet_is_set_loading(kSetA));
        EXPECT_EQ(MotionRoot::output().find("broken data"), std::string::npos);  // said once

        AetObjParam request;
        request.scene_id = kSceneA0;
        request.flags = AET_HOLD;
        AetObj* o = get_aet_mgr()->get_object(aet_create_object(request));
        ASSERT_NE(o, nullptr);
        std::vector<int32_t> ids;
        for (const SprArgs& a : draw(o, 10.0f)) ids.push_back(a.id);  // source frame 1 when finite
        EXPECT_EQ(ids, finite ? std::vector<int32_t>({20, 11}) : std::vector<int32_t>({10})) << finite;
        AetLayoutMap layout;
        aet_get_layout(&layout, kSceneA0, nullptr, 0, 9, nullptr, 10.0f);
        EXPECT_NE(aet_layout_find(layout, "v"), nullptr);
        EXPECT_EQ(aet_layout_find(layout, "inner") != nullptr, finite);
        // It plays on to its end like any other.
        for (int f = 0; f < 60 && !o->is_end(); ++f) step();
        EXPECT_TRUE(o->is_end());
        aet_free_all_objects();
        step();
    }
}

TEST_F(AetDraw, ASourcelessVideoDrawsOnlyTheSpriteNamedForItsLayer)
{
    datagen::AetLayerIn named = video_layer("named", 0);
    datagen::AetLayerIn other = video_layer("other", 0);
    AetObjParam request;
    request.sprite_by_name["named"] = 42;
    request.sprite_by_id[7] = 8;
    AetObj* o = play({named, other}, request, {datagen::AetVideoIn{}});
    ASSERT_NE(o, nullptr);
    const auto s = draw(o, 0.0f);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, 42);
}

TEST_F(AetDraw, TransferModesChooseBlendsAndSpriteIdsAreReplaced)
{
    std::vector<datagen::AetLayerIn> layers;
    for (uint8_t mode : {7, 5, 6, 4}) {
        datagen::AetLayerIn l = video_layer("m");
        l.video->transfer_mode = mode;
        layers.push_back(l);
    }
    AetObjParam request;
    request.sprite_by_id[7] = 70;
    AetObj* o = play(layers, request);
    ASSERT_NE(o, nullptr);
    const auto s = draw(o, 0.0f);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3].blend_mode, 1);
    EXPECT_EQ(s[2].blend_mode, 2);
    EXPECT_EQ(s[1].blend_mode, 3);
    EXPECT_EQ(s[0].blend_mode, 0);
    EXPECT_EQ(s[0].id, 70);
    // A replacement of -1 keeps the source's own id.
    o->sprite_by_id[7] = 0xFFFFFFFF;
    EXPECT_EQ(draw(o, 0.0f)[0].id, 7);
}

TEST_F(AetDraw, ATrackMatteIsHeldAndPutBeforeTheNextSpriteEvenInALaterFrame)
{
    datagen::AetLayerIn source = video_layer("source", 1, 30.0f, 60.0f);
    source.flags = 0;  // hidden, drawn while a matte waits
    datagen::AetLayerIn matte = video_layer("matte", 0);
    matte.video->track_matte = 1;
    matte.video->opacity = datagen::aet_value(0.5f);
    const std::vector<datagen::AetVideoIn> videos = {{255, 255, 255, 8, 8, 1.0f, {7}}, {255, 255, 255, 8, 8, 1.0f, {9}}};
    AetObj* o = play({source, matte}, AetObjParam(), videos);
    ASSERT_NE(o, nullptr);
    // Frame 40: the matte (walked first) is held, the source puts it and then itself.
    auto s = draw(o, 40.0f);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].id, 7);
    EXPECT_EQ(s[1].id, 9);
    EXPECT_EQ(s[0].color >> 24, 127u);  // the source's opacity 1 times the matte's 0.5
    EXPECT_EQ(s[1].color >> 24, 255u);
    EXPECT_FALSE(o->mask_pending);
    // Frame 10: the source is out of its range; the matte waits into the next frame, where it
    // comes before the next matte.
    EXPECT_EQ(draw(o, 10.0f).size(), 0u);
    EXPECT_TRUE(o->mask_pending);
    s = draw(o, 11.0f);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].id, 7);
    EXPECT_EQ(s[1].id, 7);
}

// The object's placement is kept between draws: each change of a value it is made of shows in the
// next draw, exactly as a placement made afresh.
TEST_F(AetDraw, EachChangeOfTheObjectsPlacementShowsInTheNextDraw)
{
    AetObj* o = play({video_layer("l")});
    ASSERT_NE(o, nullptr);
    struct Change {
        const char* what;
        void (*apply)(AetObj*);
    };
    const Change changes[] = {
        {"x, y", [](AetObj* a) { a->set_position(5.0f, 6.0f, 0.0f); }},
        {"depth", [](AetObj* a) { a->set_position(5.0f, 6.0f, 2.0f); }},
        {"rotation x", [](AetObj* a) { a->set_rotation(0.3f, 0.0f, 0.0f); }},
        {"rotation y", [](AetObj* a) { a->set_rotation(0.3f, 0.4f, 0.0f); }},
        {"rotation z", [](AetObj* a) { a->set_rotation(0.3f, 0.4f, 0.5f); }},
        {"scale x, y", [](AetObj* a) { a->set_scale(2.0f, 3.0f, 1.0f); }},
        {"scale z", [](AetObj* a) { a->set_scale(2.0f, 3.0f, 4.0f); }},
        {"anchor", [](AetObj* a) { a->anchor[0] = 7.0f; }},
        {"centre", [](AetObj* a) { a->flags |= AET_CENTER; }},
        {"flip x", [](AetObj* a) { a->flip_x = -1.0f; }},
        {"flip y", [](AetObj* a) { a->flip_y = -1.0f; }},
        {"screen mode", [](AetObj* a) { a->position_mode = a->screen_mode == 9 ? 3 : 9; }},
    };
    prj::vecmath::Matrix4f last = draw(o, 0.0f).at(0).matrix;
    for (const Change& c : changes) {
        c.apply(o);
        const prj::vecmath::Matrix4f kept = draw(o, 0.0f).at(0).matrix;
        o->place_memo.valid = false;
        const prj::vecmath::Matrix4f fresh = draw(o, 0.0f).at(0).matrix;
        EXPECT_EQ(std::memcmp(kept.m, fresh.m, sizeof(kept.m)), 0) << c.what;
        EXPECT_NE(std::memcmp(kept.m, last.m, sizeof(kept.m)), 0) << c.what << " changed nothing";
        last = fresh;
    }
}

TEST_F(AetDraw, ALayerWithoutItsTransformBlockIsSkipped)
{
    datagen::AetLayerIn bare = video_layer("bare");
    bare.video.reset();
    AetObj* o = play({bare, video_layer("plain")});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(draw(o, 0.0f).size(), 1u);
    AetLayoutMap layout;
    aet_get_layout(&layout, kSceneA0, nullptr, 0, 9, nullptr, 0.0f);
    EXPECT_EQ(layout.count("bare"), 0u);
    EXPECT_EQ(layout.count("plain"), 1u);
}

}  // namespace
