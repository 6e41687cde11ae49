// The fighter collision on fighters of their own: the sphere test and the contacts between the
// fighters, the body push, the frame with and without body push, the wall and floor passes on
// the small test stage, the wall probe, ring-outs and wall slams, the relative information, and
// the shape table check.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_management.h"
#include "tests/support/rob_coli_stage.h"
#include "tests/support/rob_script.h"

namespace {

using P3 = std::array<float, 3>;

// Places a fighter at (x, y, z) with its root matrix where the base update would put it.
void stand(RobImpl& r, float x, float y, float z, int16_t facing)
{
    place_fighter(r, x, z, facing);
    r.control_kind = 0;
    RobPlacement& p = r.state.place;
    p.position[1] = p.base_position[1] = y;
    p.effective_facing = facing;
    const float a = rad_from_angle(facing);
    p.root_matrix = prj::vecmath::Matrix4f(std::cos(a), 0, std::sin(a), x, 0, 1, 0, y, -std::sin(a), 0, std::cos(a), z,
                                           0, 0, 0, 1);
}

void put(RobColiSphere& s, P3 prev, P3 now, float radius)
{
    std::memcpy(s.prev_centre, prev.data(), sizeof(s.prev_centre));
    std::memcpy(s.centre, now.data(), sizeof(s.centre));
    s.radius = s.base_radius = radius;
}

// Every sphere of the fighter far up in a column of its own, out of reach of everything.
void park(RobImpl& r, float x)
{
    RobShapeBlock& k = r.state.shape;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        const P3 at{x, 50.0f + float(i), 0.0f};
        put(k.hit_spheres[i], at, at, 0.1f);
        put(k.push_spheres[i], at, at, 0.1f);
        put(k.wall_spheres[i], at, at, 0.1f);
    }
}

class RobColiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a_.set_chara(0, 0);
        b_.set_chara(1, 0);
        b_.player_index = 1;
        stand(a_, -0.5f, 1.0f, 0.0f, 0x4000);
        stand(b_, 0.5f, 1.0f, 0.0f, int16_t(0xC000));
        link_opponents(&a_, &b_);
        for (RobImpl* r : {&a_, &b_}) {
            r->state.mot.motion_frame = 5.0f;
            r->state.results.opponent_distance = 2.0f;
        }
    }
    RobImpl a_;
    RobImpl b_;
};

// ---- between the fighters ----

struct SweepCase {
    const char* name;
    P3 a_prev, a_now, b_prev, b_now;
    float radius;
    bool contact;
};

TEST_F(RobColiTest, SweptSphereTest)
{
    const SweepCase cases[] = {
        {"overlap now", {0, 0, 0}, {0, 0, 0}, {0.3f, 0, 0}, {0.3f, 0, 0}, 0.2f, true},
        {"apart in both frames, still", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0.2f, false},
        {"passed through between the frames", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 0.1f, true},
        {"both passed each other", {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 0.1f, true},
        {"approaching, not met yet", {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0.2f, false},
        {"passing beside, out of reach", {0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {-1, 0, 1}, 0.2f, false},
        {"moving together, apart", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0.2f, false},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        a_.begin_coli_frame();
        b_.begin_coli_frame();
        park(a_, -20.0f);
        park(b_, 20.0f);
        put(a_.state.shape.push_spheres[0], c.a_prev, c.a_now, c.radius);
        put(b_.state.shape.push_spheres[0], c.b_prev, c.b_now, c.radius);
        rob_coli_contact(&a_, &b_);
        EXPECT_EQ(a_.state.shape.push_contact_count, c.contact ? 1 : 0);
        EXPECT_EQ(b_.state.shape.push_contact_count, c.contact ? 1 : 0);
        EXPECT_EQ(a_.state.shape.push_contact_mask, c.contact ? 1u : 0u);
        EXPECT_EQ(a_.state.shape.push_spheres[0].contact_mask, c.contact ? 1u : 0u);
        EXPECT_EQ(a_.state.shape.push_measure, a_.state.shape.push_spheres[0].contact_measure);
    }
}

// The contact of two push spheres is the swept sphere test's answer, also for spheres that lie
// just beyond each other's reach on one axis, cross it between the frames, move fast or sit far
// from the origin: a seeded sweep of pairs around the contact distance.
TEST_F(RobColiTest, ContactIsTheSphereTestsAnswerAroundTheReach)
{
    uint32_t seed = 12345u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    int contacts = 0;
    const float scales[] = {1.0f, 40.0f, 3000.0f};
    for (int n = 0; n < 3000; ++n) {
        const float radius = 0.01f + next() * 0.3f;
        const float base = scales[n % 3];
        P3 a_prev, a_now, b_prev, b_now;
        for (int c = 0; c < 3; ++c) {
            a_now[c] = (next() - 0.5f) * base;
            a_prev[c] = a_now[c] + (next() - 0.5f) * (n % 4 == 0 ? 4.0f : 0.2f);
        }
        // b near the reach of a along one axis (just inside, on it, just beyond), now or before.
        const int axis = n % 3;
        const float reach = 2.0f * radius * (0.98f + next() * 0.05f);
        for (int c = 0; c < 3; ++c) {
            const float off = c == axis ? reach : (next() - 0.5f) * radius * (n % 5 == 0 ? 4.0f : 0.5f);
            b_now[c] = a_now[c] + off;
            b_prev[c] = (n % 2 ? a_prev[c] : b_now[c]) + (c == axis ? reach * (n % 7 == 0 ? -1.0f : 1.0f) : 0.0f);
        }
        Sphere x{{a_prev[0], a_prev[1], a_prev[2]}, {a_now[0], a_now[1], a_now[2]}, radius, 0.0f};
        Sphere y{{b_prev[0], b_prev[1], b_prev[2]}, {b_now[0], b_now[1], b_now[2]}, radius, 0.0f};
        const bool expected = Sphere::hit_test(x, y);
        contacts += expected;
        a_.begin_coli_frame();
        b_.begin_coli_frame();
        park(a_, -20000.0f);
        park(b_, 20000.0f);
        put(a_.state.shape.push_spheres[0], a_prev, a_now, radius);
        put(b_.state.shape.push_spheres[0], b_prev, b_now, radius);
        rob_coli_contact(&a_, &b_);
        ASSERT_EQ(a_.state.shape.push_contact_count, expected ? 1 : 0) << "pair " << n;
        if (expected) {
            ASSERT_EQ(a_.state.shape.push_measure, x.depth) << "pair " << n;
        }
    }
    // Both answers come up often.
    EXPECT_GT(contacts, 300);
    EXPECT_LT(contacts, 2700);
}

TEST_F(RobColiTest, HitSpheresTouchOnlyWhenOneAttacks)
{
    park(a_, -20.0f);
    park(b_, 20.0f);
    put(a_.state.shape.hit_spheres[8], {0, 0, 0}, {0, 0, 0}, 0.2f);
    put(b_.state.shape.hit_spheres[3], {0.3f, 0, 0}, {0.3f, 0, 0}, 0.2f);
    rob_coli_contact(&a_, &b_);
    EXPECT_EQ(a_.state.shape.hit_spheres[8].contact_mask, 0u);
    // The fighters' midpoint stands in for a contact point when no attack touched.
    for (RobImpl* r : {&a_, &b_}) {
        EXPECT_EQ(r->state.shape.contact_sphere, 0);
        EXPECT_FLOAT_EQ(r->state.shape.contact_point[0], 0.0f);
        EXPECT_FLOAT_EQ(r->state.shape.contact_point[1], 1.0f);
    }

    set_mflag(a_.state, 14, true);
    a_.state.shape.attack_sphere_mask = 1u << 8;
    rob_coli_contact(&a_, &b_);
    EXPECT_EQ(a_.state.shape.hit_spheres[8].contact_mask, 1u << 3);
    EXPECT_EQ(a_.state.shape.attack_contact_mask, 1u << 8);
    EXPECT_EQ(b_.state.shape.attacked_mask, 1u << 3);
    EXPECT_EQ(a_.state.shape.contact_sphere, 8);
    EXPECT_FLOAT_EQ(a_.state.shape.contact_point[0], 0.0f);
    EXPECT_EQ(b_.state.shape.contact_sphere, 0);  // b did not attack
}

// Both bodies of spheres in layouts from still and close to crossing each other between the
// frames, far apart and spread over the stage, both fighters attacking with every sphere: each
// pair the sphere test finds touching is marked on both sides, hit and push spheres alike, and
// no other pair is.
TEST_F(RobColiTest, ContactMarksExactlyThePairsTheSphereTestFinds)
{
    uint32_t seed = 2024;
    const auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / 16777216.0f;
    };
    struct Layout {
        const char* name;
        float gap;     // between the bodies' centres along x, this frame
        float spread;  // of each body's spheres about its centre
        float step;    // of each sphere since the last frame, at most
        float cross;   // the bodies' own movement along x since the last frame
        bool odd;      // some previous centres NaN or infinite
    };
    const Layout layouts[] = {
        {"close and still", 0.5f, 0.4f, 0.0f, 0.0f, false},
        {"close and moving", 0.5f, 0.4f, 0.25f, 0.0f, false},
        {"crossing between the frames", -1.5f, 0.3f, 0.05f, 1.5f, false},
        {"far apart", 4.0f, 0.4f, 0.2f, 0.0f, false},
        {"spread over the stage", 1.0f, 4.0f, 1.0f, 0.0f, false},
        {"NaN and infinite previous centres", 0.5f, 0.4f, 0.25f, 0.0f, true},
    };
    int touching = 0;
    int missing = 0;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (int round = 0; round < 20; ++round) {
            a_.begin_coli_frame();
            b_.begin_coli_frame();
            for (RobImpl* r : {&a_, &b_}) {
                const float side = r == &a_ ? -0.5f : 0.5f;
                RobShapeBlock& k = r->state.shape;
                for (RobColiSphere* set : {k.hit_spheres, k.push_spheres}) {
                    for (int32_t i = 0; i < kRobColiParts; ++i) {
                        const P3 now{side * l.gap + random(-l.spread, l.spread), 1.0f + random(-l.spread, l.spread),
                                     random(-l.spread, l.spread)};
                        const P3 prev{now[0] + side * 2.0f * l.cross + random(-l.step, l.step),
                                      now[1] + random(-l.step, l.step), now[2] + random(-l.step, l.step)};
                        put(set[i], prev, now, random(0.05f, 0.3f));
                    }
                }
                if (l.odd) {
                    const int32_t n = round % kRobColiParts;
                    k.hit_spheres[n].prev_centre[round % 3] = r == &a_ ? NAN : INFINITY;
                    k.push_spheres[(n + 7) % kRobColiParts].prev_centre[0] = r == &a_ ? -INFINITY : NAN;
                }
                set_mflag(r->state, 14, true);
                k.attack_sphere_mask = (1u << kRobColiParts) - 1;
            }
            rob_coli_contact(&a_, &b_);
            const RobShapeBlock& ak = a_.state.shape;
            const RobShapeBlock& bk = b_.state.shape;
            for (int32_t i = 0; i < kRobColiParts; ++i) {
                for (int32_t j = 0; j < kRobColiParts; ++j) {
                    const auto meet = [](const RobColiSphere& s, const RobColiSphere& t) {
                        Sphere x{{s.prev_centre[0], s.prev_centre[1], s.prev_centre[2]},
                                 {s.centre[0], s.centre[1], s.centre[2]}, s.radius, 0.0f};
                        Sphere y{{t.prev_centre[0], t.prev_centre[1], t.prev_centre[2]},
                                 {t.centre[0], t.centre[1], t.centre[2]}, t.radius, 0.0f};
                        return Sphere::hit_test(x, y);
                    };
                    const bool hit = meet(ak.hit_spheres[i], bk.hit_spheres[j]);
                    const bool push = meet(ak.push_spheres[i], bk.push_spheres[j]);
                    touching += int(hit) + int(push);
                    missing += int(!hit) + int(!push);
                    EXPECT_EQ(bit_of(ak.hit_spheres[i].contact_mask, j), hit) << "hit " << i << " " << j;
                    EXPECT_EQ(bit_of(bk.hit_spheres[j].contact_mask, i), hit) << "hit " << i << " " << j;
                    EXPECT_EQ(bit_of(ak.push_spheres[i].contact_mask, j), push) << "push " << i << " " << j;
                    EXPECT_EQ(bit_of(bk.push_spheres[j].contact_mask, i), push) << "push " << i << " " << j;
                }
            }
        }
    }
    EXPECT_GT(touching, 1000);
    EXPECT_GT(missing, 1000);
}

struct PushCase {
    const char* name;
    bool a11, b11;
    float share_a, share_b;  // of the full push
};

TEST_F(RobColiTest, PushMovesTheFighterWithoutFlag11)
{
    const PushCase cases[] = {
        {"neither", false, false, 0.5f, 0.5f},
        {"a has flag 11", true, false, 0.0f, 1.0f},
        {"b has flag 11", false, true, 1.0f, 0.0f},
        {"both", true, true, 0.5f, 0.5f},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (RobImpl* r : {&a_, &b_}) {
            r->begin_coli_frame();
            r->state.shape.push_contact_count = 1;
            r->state.shape.push_measure = 0.1f;
            r->state.shape.push_immediate = 1;
        }
        set_mflag(a_.state, 11, c.a11);
        set_mflag(b_.state, 11, c.b11);
        rob_coli_push(&a_, &b_);
        // a stands on the -x side: pushed towards -x, b towards +x; strength 0.19 at this distance.
        EXPECT_NEAR(a_.state.shape.push_disp[0], -0.1f * 0.19f * c.share_a, 1e-7f);
        EXPECT_NEAR(b_.state.shape.push_disp[0], 0.1f * 0.19f * c.share_b, 1e-7f);
        EXPECT_EQ(a_.state.shape.push_disp[2], 0.0f);
        EXPECT_FLOAT_EQ(a_.state.shape.push_dir[0], -1.0f);
        EXPECT_FLOAT_EQ(b_.state.shape.push_dir[0], -1.0f);
    }
}

TEST_F(RobColiTest, NoPushOnOneSpot)
{
    stand(b_, -0.5f, 1.0f, 0.0f, 0);
    for (RobImpl* r : {&a_, &b_}) {
        r->begin_coli_frame();
        r->state.shape.push_contact_count = 3;
        r->state.shape.push_measure = 0.2f;
        r->state.shape.push_immediate = 1;
    }
    rob_coli_push(&a_, &b_);
    for (RobImpl* r : {&a_, &b_}) {
        EXPECT_EQ(r->state.shape.push_disp[0], 0.0f);
        EXPECT_EQ(r->state.shape.push_disp[2], 0.0f);
    }
}

TEST_F(RobColiTest, NullBoneMatrixPlacesSpheresByTheRoot)
{
    // No skeleton: every sphere follows the root matrix with its own offset.
    stand(a_, 1.0f, 2.0f, 3.0f, 0);
    a_.update_coli_spheres();
    const RobColiShape* hit = get_shape_table_a(&a_);
    ASSERT_NE(hit, nullptr);
    const RobColiSphere& waist = a_.state.shape.hit_spheres[CB_KOSI];
    EXPECT_FLOAT_EQ(waist.centre[0], 1.0f + hit->rows[CB_KOSI].offset[0]);
    EXPECT_FLOAT_EQ(waist.centre[1], 2.0f);
    EXPECT_FLOAT_EQ(waist.centre[2], 3.0f);
    EXPECT_EQ(waist.radius, hit->rows[CB_KOSI].radius);
    // The first placement after a reset starts the spheres still, not swept in from the origin.
    EXPECT_EQ(std::memcmp(waist.prev_centre, waist.centre, sizeof(waist.centre)), 0);
}

TEST_F(RobColiTest, CollisionPointsOfTheHitSpheres)
{
    stand(a_, 1.0f, 2.0f, 3.0f, 0);
    a_.update_coli_spheres();
    float out[3] = {7, 7, 7};
    EXPECT_EQ(a_.get_coli_point(CB_KAO, out), a_.state.shape.hit_spheres[CB_KAO].radius);
    EXPECT_EQ(std::memcmp(out, a_.state.shape.hit_spheres[CB_KAO].centre, sizeof(out)), 0);
    // A held object's sphere answers through its slot; no other index does.
    a_.state.shape.hit_spheres[kRobColiHeldB].radius = 0.3f;
    EXPECT_EQ(a_.get_coli_point(kRobColiHeldB, out), 0.3f);
    const float kept[3] = {7, 7, 7};
    std::memcpy(out, kept, sizeof(out));
    EXPECT_EQ(a_.get_coli_point(28, out), 0.0f);
    EXPECT_EQ(a_.get_coli_point(-1, out), 0.0f);
    EXPECT_EQ(std::memcmp(out, kept, sizeof(out)), 0);
}

// ---- the frame on the test stage ----

class RobColiStageTest : public RobColiTest {
protected:
    RobColiStageField field_{rob_coli_stage_image()};
};

TEST_F(RobColiStageTest, BodyPushOffLeavesTheWalls)
{
    for (bool body_push : {true, false}) {
        SCOPED_TRACE(body_push ? "body push on" : "body push off");
        // Both fighters overlap each other and lean into the north wall.
        stand(a_, -0.1f, 1.0f, 3.85f, 0);
        stand(b_, 0.1f, 1.0f, 3.85f, 0);
        for (RobImpl* r : {&a_, &b_}) r->state.shape.wall_class_mask = 0xa0200;
        rob_coli_frame(&a_, &b_, body_push);
        EXPECT_LT(a_.state.place.base_position[2], 3.85f);  // the wall pushed both back
        EXPECT_LT(b_.state.place.base_position[2], 3.85f);
        if (body_push) {
            EXPECT_LT(a_.state.place.base_position[0], -0.1f);
            EXPECT_GT(b_.state.place.base_position[0], 0.1f);
        } else {
            EXPECT_EQ(a_.state.place.base_position[0], -0.1f);
            EXPECT_EQ(b_.state.place.base_position[0], 0.1f);
        }
    }
}

TEST_F(RobColiStageTest, ControlKind2SkipsTheWalls)
{
    stand(a_, -0.1f, 1.0f, 3.85f, 0);
    stand(b_, 0.1f, 1.0f, 3.85f, 0);
    a_.control_kind = 2;
    for (RobImpl* r : {&a_, &b_}) {
        r->state.shape.wall_class_mask = 0xa0200;
        r->state.results.opponent_distance = 0.2f;  // too far for b to hand its wall push over
    }
    rob_coli_frame(&a_, &b_, true);
    EXPECT_EQ(a_.state.place.base_position[2], 3.85f);
    EXPECT_LT(a_.state.place.base_position[0], -0.1f);  // still pushed by b
    EXPECT_LT(b_.state.place.base_position[2], 3.85f);
}

struct Class16Case {
    const char* name;
    uint8_t flags0;
    uint8_t edge_land;
    bool pushed;
};

TEST_F(RobColiStageTest, Class16WallsHoldOnlyTheDownOrAtAnEdge)
{
    const Class16Case cases[] = {
        {"standing", 0, 0, false},
        {"down", kRobDown, 0, true},
        {"landed at the edge", 0, 1, true},
    };
    for (const Class16Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand(a_, 3.0f, 1.0f, 0.0f, 0x4000);
        a_.begin_coli_frame();
        park(a_, -20.0f);
        put(a_.state.shape.wall_spheres[0], {3.85f, 1, 0}, {3.85f, 1, 0}, 0.2f);
        a_.state.flags0 = c.flags0;
        a_.state.results.edge_land = c.edge_land;
        a_.state.shape.wall_class_mask = 0x10000;
        a_.wall_pass(0);
        EXPECT_EQ(a_.state.shape.wall16_mask, 1u);
        if (c.pushed)
            EXPECT_NEAR(a_.state.shape.wall_push[0][0], -0.05f, 1e-5f);
        else
            EXPECT_EQ(a_.state.shape.wall_push[0][0], 0.0f);
    }
}

TEST_F(RobColiStageTest, WallPushCarriesFortyPercent)
{
    // A sphere 0.1 into the north wall in two frames: 60 % now, the other 40 % on top of the next
    // frame's push.
    stand(a_, 0.0f, 1.0f, 3.0f, 0);
    for (float expected : {0.06f, 0.084f}) {
        a_.begin_coli_frame();
        park(a_, -20.0f);
        put(a_.state.shape.wall_spheres[1], {0, 1, 3.9f}, {0, 1, 3.9f}, 0.2f);
        a_.state.shape.wall_class_mask = 0xa0200;
        a_.wall_pass(0);
        EXPECT_NEAR(a_.state.shape.wall_push[0][2], -expected, 1e-5f);
    }
    EXPECT_NEAR(a_.state.shape.wall_carry[0][2], -0.056f, 1e-5f);
    // A class mask of bit 16 without bit 9 takes a fence's push whole, with nothing carried.
    stand(a_, 3.0f, 1.0f, 0.0f, 0x4000);
    std::memset(a_.state.shape.wall_carry, 0, sizeof(a_.state.shape.wall_carry));
    a_.begin_coli_frame();
    park(a_, -20.0f);
    put(a_.state.shape.wall_spheres[0], {3.9f, 1, 0}, {3.9f, 1, 0}, 0.2f);
    a_.state.flags0 = kRobDown;
    a_.state.shape.wall_class_mask = 0x10000;
    a_.wall_pass(0);
    EXPECT_NEAR(a_.state.shape.wall_push[0][0], -0.1f, 1e-5f);
    EXPECT_EQ(a_.state.shape.wall_carry[0][0], 0.0f);
}

TEST_F(RobColiStageTest, CornerPushesOffBothWalls)
{
    stand(a_, -3.6f, 1.0f, 3.6f, 0);
    a_.begin_coli_frame();
    park(a_, -20.0f);
    put(a_.state.shape.wall_spheres[0], {-3.9f, 1, 3.5f}, {-3.9f, 1, 3.5f}, 0.2f);  // into the west wall
    put(a_.state.shape.wall_spheres[1], {-3.5f, 1, 3.9f}, {-3.5f, 1, 3.9f}, 0.2f);  // into the north wall
    a_.state.shape.wall_class_mask = 0xa0200;
    a_.wall_pass(0);
    EXPECT_NEAR(a_.state.shape.wall_push[0][0], 0.06f, 1e-5f);
    EXPECT_NEAR(a_.state.shape.wall_push[0][2], -0.06f, 1e-5f);
    EXPECT_EQ(a_.state.shape.wall_mask, 3u);
    EXPECT_EQ(a_.state.shape.wall_count, 2);
}

struct SqueezeCase {
    const char* name;
    float distance;
    bool moved;
};

TEST_F(RobColiStageTest, SqueezedBetweenOppositeWalls)
{
    const SqueezeCase cases[] = {{"1.4 apart", 1.4f, false}, {"2.0 apart", 2.0f, false}, {"1.0 apart", 1.0f, true}};
    for (const SqueezeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (RobImpl* r : {&a_, &b_}) r->begin_coli_frame();
        a_.state.results.opponent_distance = c.distance;
        const float push_dir[3] = {-1.0f, 0.0f, 0.0f};
        std::memcpy(a_.state.shape.push_dir, push_dir, sizeof(push_dir));
        a_.state.shape.wall_push_in[0][0] = 0.1f;
        b_.state.shape.wall_push_in[0][0] = -0.1f;
        rob_coli_exchange_wall(&a_, &b_, 0);
        const float* da = a_.state.shape.total_disp;
        const float* db = b_.state.shape.total_disp;
        if (!c.moved) {
            EXPECT_EQ(da[0], 0.0f);
            EXPECT_EQ(db[0], 0.0f);
            continue;
        }
        // Both slide off the same way, along a diagonal, each by the length of its own push.
        EXPECT_NEAR(da[0], db[0], 1e-6f);
        EXPECT_NEAR(da[2], db[2], 1e-6f);
        EXPECT_NEAR(std::fabs(da[0]), std::fabs(da[2]), 1e-6f);
        EXPECT_NEAR(std::hypot(da[0], da[2]), 0.1f, 1e-6f);
    }
}

TEST_F(RobColiStageTest, WallProbe)
{
    // Facing north from the middle: the north wall ahead, the south wall behind.
    stand(a_, 0.0f, 0.0f, 0.0f, 0);
    a_.probe_walls();
    const RobWallInfo* w = a_.state.shape.wall_info;
    EXPECT_FLOAT_EQ(w[0].wall_distance, 4.0f);
    EXPECT_EQ(w[0].facing_angle, 0);
    EXPECT_EQ(w[0].wall_height, 3.0f);
    // The wall behind is a half turn away: acos gives 32768, which wraps to -32768.
    EXPECT_FLOAT_EQ(w[2].wall_distance, 4.0f);
    EXPECT_EQ(w[2].facing_angle, -32768);
    EXPECT_EQ(w[2].wall_angle, -32768);
    EXPECT_FLOAT_EQ(a_.state.shape.wall_range[0], 4.0f);
    // Facing east at the open edge: only the class-16 fence ahead, no wall.
    stand(a_, 3.0f, 0.0f, 0.0f, 0x4000);
    a_.probe_walls();
    EXPECT_EQ(w[0].wall_distance, 1000.0f);
    EXPECT_EQ(w[0].facing_angle, 5215);
    EXPECT_EQ(w[0].wall_height, -1.0f);
    EXPECT_EQ(w[0].wall_angle, 0);
    EXPECT_EQ(a_.state.shape.wall_range[0], 1000.0f);
    // The low wall shows its height when probed.
    stand(a_, 3.0f, 0.0f, -2.0f, 0x4000);
    a_.probe_walls();
    EXPECT_FLOAT_EQ(w[0].wall_height, 0.4f);
}

struct DropCase {
    const char* name;
    P3 at;
    int32_t sphere;
    bool over;
    bool drop;
};

TEST_F(RobColiStageTest, DropBelowOnlyBelowMinus100)
{
    const DropCase cases[] = {
        {"waist over the deep pit", {4.5f, 1, 0}, 0, true, true},
        {"waist over the shallow pit", {4.5f, 1, -2}, 0, true, false},
        {"shin over the deep pit", {4.5f, 1, 0}, 16, true, false},
        {"waist over the floor", {3.0f, 1, 0}, 0, false, false},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        stand(a_, c.at[0] - 0.5f, 1.0f, c.at[2], 0x4000);
        park(a_, -20.0f);
        put(a_.state.shape.wall_spheres[c.sphere], c.at, c.at, 0.2f);
        a_.state.shape.sphere_top = 1.2f;
        a_.floor_pass();
        EXPECT_EQ(bit_of(a_.state.shape.edge_over_mask, c.sphere), c.over);
        EXPECT_EQ(a_.state.shape.drop_below, c.drop ? 1 : 0);
        EXPECT_EQ(bit_of(a_.state.shape.floor_mask, c.sphere), !c.over);
    }
}

TEST_F(RobColiStageTest, FallBelowMinus2GoesOut)
{
    for (float y : {-1.5f, -2.5f}) {
        SCOPED_TRACE(y);
        stand(a_, 5.0f, y, 0.0f, 0x4000);
        a_.state.flags0 = kRobAirborne;
        a_.state.results.ring_out = 1;
        a_.state.shape.drop_below = 1;
        a_.state.shape.edge_over_mask = 1;
        a_.state.shape.edge_over_count = 1;
        a_.ring_event_step();
        EXPECT_EQ((a_.state.flags0 & kRobDown) != 0, y < -2.0f);
    }
}

TEST_F(RobColiStageTest, SlamCountedOnABreakableWall)
{
    // A wall record holds two counts after a reset: the slam that counts the third breaks it, and
    // later slams find it broken.
    field_coli_reset_walls();
    for (int slam = 1; slam <= 2; ++slam) {
        SCOPED_TRACE(slam);
        stand(a_, 3.8f, 1.0f, 2.0f, 0x4000);
        RobShapeBlock& k = a_.state.shape;
        k.wall_polygon = kStageBreak;
        const float point[3] = {4.0f, 1.0f, 2.0f};
        std::memcpy(k.wall_point, point, sizeof(point));
        k.wall_push_length = 0.1f;
        k.wall_release = 1;
        k.wall_break_request = 1;
        a_.state.flags1 |= 0x08;
        a_.wall_hit(false, false);
        const RobWallHitEvent& ev = a_.state.results.rsr.event24;
        EXPECT_EQ(a_.state.results.rsr.flags_b & 0x02, 0x02);
        EXPECT_EQ(ev.wall_polygon, kStageBreak);
        EXPECT_EQ(ev.break_counted, 1);
        EXPECT_EQ(ev.wall_broke, slam == 1 ? 1 : 0);
        EXPECT_EQ(ev.wall_kind, 0);
        EXPECT_EQ(ev.wall_attr, 3);
        EXPECT_EQ(ev.opponent_index, 1);
        EXPECT_EQ(k.wall_break_request, 0);
        EXPECT_EQ(a_.state.flags1 & 0x08, 0);
    }
    // A wall that is not breakable counts nothing.
    stand(a_, 0.0f, 1.0f, 3.8f, 0);
    a_.state.shape.wall_polygon = kStageNorth;
    a_.state.shape.wall_release = 1;
    a_.state.shape.wall_break_request = 1;
    a_.state.flags1 |= 0x08;
    a_.wall_hit(false, false);
    EXPECT_EQ(a_.state.results.rsr.event24.wall_broke, 0);
    EXPECT_EQ(a_.state.results.rsr.event24.wall_kind, 10);
    EXPECT_EQ(a_.state.results.rsr.event24.wall_attr, -1);
}

struct ThrownSlamCase {
    const char* name;
    bool flag10;
    int16_t hit_count;  // after the slam
    int16_t damage;
};

TEST_F(RobColiStageTest, ThrownSlamDamageScalesAfterItsOwnHit)
{
    // A hit count of 2 before the slam: with motion flag 10 the slam counts itself first (3: 70 %).
    const ThrownSlamCase cases[] = {{"knocked down", true, 3, 14}, {"on its feet", false, 2, 20}};
    for (const ThrownSlamCase& c : cases) {
        SCOPED_TRACE(c.name);
        stand(a_, 0.0f, 1.0f, 3.8f, 0);
        RobState& s = a_.state;
        s.shape.wall_polygon = kStageNorth;
        s.shape.wall_release = 1;
        s.flags1 |= 0x08;
        set_mflag(s, 20, true);
        set_mflag(s, 10, c.flag10);
        s.mhd.move_frames[2] = 30.0f;
        s.mot.motion_frame = 5.0f;
        s.head.coli.wall_slam_damage = 20;
        s.action.hit_count = 2;
        a_.wall_hit(false, false);
        EXPECT_EQ(s.action.hit_count, c.hit_count);
        EXPECT_EQ(s.action.combo_count, 1);
        EXPECT_EQ(s.results.rsr.event24.slam_damage, c.damage);
        EXPECT_EQ(s.results.rsr.event24.combo_count, 1);
        EXPECT_EQ(s.results.rsr.event24.wall_broke, 0);
    }
}

TEST_F(RobColiTest, ClosedStageNeverLosesAFighter)
{
    struct StageCase {
        const char* name;
        datagen::Bytes image;
        int32_t expected;
    };
    const StageCase cases[] = {
        {"walled all round", datagen::sample_field_coli(), 0},
        {"open to the east", rob_coli_stage_image(), 1},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RobColiStageField field(c.image);
        stand(a_, 3.0f, 0.0f, 0.0f, 0x4000);
        a_.state.shape.edge_over_mask = 1;
        a_.state.shape.edge_over_count = 1;
        EXPECT_EQ(a_.decide_edge_event(), c.expected);
        EXPECT_EQ(a_.state.shape.stage_closed, c.expected == 0 ? 1 : 0);
    }
}

struct EdgeFaceCase {
    const char* name;
    float x, z;
    int16_t facing;
    int16_t faced;     // the facing after the reaction
    float drift[3];
};

TEST_F(RobColiTest, FallReactionFacesAlongTheDominantAxis)
{
    const EdgeFaceCase cases[] = {
        {"east edge, facing north", 5.0f, 0.5f, 0, 0x4000, {0.03f, 0, 0}},
        {"east edge, facing west: turned by a half turn", 5.0f, 0.5f, -0x4000, -0x4000, {0.03f, 0, 0}},
        {"south edge, facing south", 0.5f, -5.0f, int16_t(0x8000), -32768, {0, 0, -0.03f}},
        {"south edge, facing north: turned by a half turn", 0.5f, -5.0f, 0x1000, 0, {0, 0, -0.03f}},
    };
    for (const EdgeFaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        stand(a_, c.x, 0.0f, c.z, c.facing);
        a_.state.results.edge_request_flag = 1;
        a_.start_edge_reaction(get_edge_list_a() + 4, 1, 0);
        EXPECT_EQ(a_.state.place.facing, c.faced);
        const RobActionSlot& slot = a_.state.action.slots[4];
        EXPECT_EQ(slot.kind, 12);
        EXPECT_EQ(slot.request.flags, 1u);
        EXPECT_EQ(a_.state.results.edge_request_flag, 0);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a_.state.results.edge_drift[i], c.drift[i]);
    }
}

struct EdgeDecisionCase {
    const char* name;
    std::vector<int32_t> motion_flags;
    uint8_t flags0;
    float frame;
    int32_t expected;
    uint8_t flags0_after;
};

TEST_F(RobColiStageTest, EdgeDecisions)
{
    // The waist over the open edge, on its feet unless told; push window up to frame 10.
    const EdgeDecisionCase cases[] = {
        {"walking over the edge falls", {}, 0, 5.0f, 1, 0},
        {"thrown over it with flag 94 teeters", {20, 94}, 0, 5.0f, 3, 0},
        {"hit in the push window falls", {10}, 0, 5.0f, 1, 0},
        {"hit, in the air past the window, nothing below: lands at the edge", {10, 6}, kRobAirborne, 20.0f, 5,
         kRobAirborne},
        {"against a wall in the air: edge reaction", {}, kRobAirborne | 0x08, 5.0f, 2, kRobAirborne | 0x08},
        {"against a wall on its feet: the contact ends", {}, 0x08, 5.0f, 0, 0},
    };
    for (const EdgeDecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        stand(a_, 3.9f, 1.0f, 0.0f, 0x4000);
        RobState& s = a_.state;
        for (int32_t f : c.motion_flags) set_mflag(s, f, true);
        s.flags0 = c.flags0;
        s.mot.motion_frame = c.frame;
        s.head.push_end = 10.0f;
        s.shape.sphere_bottom = 0.5f;
        s.shape.edge_over_mask = 1;
        s.shape.edge_over_count = 1;
        EXPECT_EQ(a_.decide_edge_event(), c.expected);
        EXPECT_EQ(s.flags0, c.flags0_after);
    }
}

// ---- relative information ----

TEST_F(RobColiTest, DistanceAndAngleThresholds)
{
    stand(a_, 0.0f, 0.0f, 0.0f, 0);
    stand(b_, 1.0f, 0.0f, 0.0f, 0);
    a_.update_relation();
    EXPECT_FLOAT_EQ(a_.state.results.opponent_distance, 1.0f);
    EXPECT_EQ(a_.state.results.opponent_angle, 0x4000);
    // Closer than 0.55: the direction stays, the near direction follows.
    stand(b_, 0.0f, 0.0f, 0.3f, 0);
    a_.update_relation();
    EXPECT_FLOAT_EQ(a_.state.results.opponent_distance, 0.3f);
    EXPECT_EQ(a_.state.results.opponent_angle, 0x4000);
    EXPECT_EQ(a_.state.results.opponent_angle_near, 0);
    // Closer than 0.05: the distance stays too.
    stand(b_, 0.0f, 0.0f, -0.04f, 0);
    a_.update_relation();
    EXPECT_FLOAT_EQ(a_.state.results.opponent_distance, 0.3f);
    EXPECT_EQ(a_.state.results.opponent_angle, 0x4000);
    // Straight behind: atan2 gives a half turn, which wraps to -32768.
    EXPECT_EQ(a_.state.results.opponent_angle_near, -32768);
}

struct SectorCase {
    int32_t delta;
    uint8_t sector;
};

TEST_F(RobColiTest, SectorsInFrontAndBehind)
{
    const SectorCase cases[] = {
        {0, 0x04},       {0x2400, 0x04},  {-0x2400, 0x04}, {0x2401, 0x20},  {-0x2401, 0x10},
        {0x5bff, 0x20},  {-0x5bff, 0x10}, {0x5c00, 0x08},  {-0x5c00, 0x08}, {-0x8000, 0x08},
    };
    stand(b_, 0.0f, 0.0f, 2.0f, int16_t(0x8000));  // opponent straight north: direction 0
    for (const SectorCase& c : cases) {
        SCOPED_TRACE(c.delta);
        stand(a_, 0.0f, 0.0f, 0.0f, int16_t(-c.delta));
        a_.update_relation();
        ASSERT_EQ(a_.state.results.opponent_angle, 0);
        EXPECT_EQ(a_.state.results.rel_sector & 0x3c, c.sector);
    }
    // The opponent faces this fighter: bit 6.
    EXPECT_EQ(a_.state.results.rel_flags[0] & 0x40, 0x40);
}

struct OpponentStateCase {
    const char* name;
    uint8_t flags0;
    uint8_t state_bits;
    uint8_t bits;  // rel_flags bits 3 to 5
};

TEST_F(RobColiTest, OpponentStateBitsAndSituation)
{
    const OpponentStateCase cases[] = {
        {"staggered", 0, 0, 0x38},
        {"down", kRobDown, 0, 0},
        {"knocked out", 0, kRobKnockedOut, 0},
    };
    stand(a_, 0.0f, 0.0f, 0.0f, 0);
    for (const OpponentStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        stand(b_, 0.0f, 0.0f, 1.0f, int16_t(0x8000));
        set_mflag(b_.state, 63, true);
        b_.state.flags0 = c.flags0;
        b_.state.results.state_bits = c.state_bits;
        a_.update_relation();
        EXPECT_EQ(a_.state.results.rel_flags[0] & 0x38, c.bits);
    }
    // Face to face within reach: a plain throw option; none while either has an edge event.
    stand(b_, 0.0f, 0.0f, 1.0f, int16_t(0x8000));
    a_.update_relation();
    b_.update_relation();
    a_.update_situation();
    EXPECT_EQ(a_.state.results.situation_bits, 0x11u);
    EXPECT_EQ(a_.state.results.situation_bits_work, 0x11u);
    for (uint8_t RobResults::*event : {&RobResults::ring_out, &RobResults::edge_stagger, &RobResults::edge_land}) {
        for (RobImpl* r : {&a_, &b_}) {
            r->state.results.*event = 1;
            a_.update_situation();
            EXPECT_EQ(a_.state.results.situation_bits, 0u);
            r->state.results.*event = 0;
        }
    }
}

TEST_F(RobColiTest, AirFramesWithoutGravity)
{
    stand(a_, 0.0f, 1.0f, 0.0f, 0);
    a_.state.flags0 |= kRobAirborne;
    a_.state.head.gravity_scale = 0.0f;
    a_.state.place.velocity[1] = -0.1f;
    a_.update_air_frames();
    EXPECT_EQ(a_.state.action.air_frames_left, 10.0f);  // 1.0 down at 0.1 a frame
    a_.state.place.velocity[1] = 0.05f;
    a_.update_air_frames();
    EXPECT_EQ(a_.state.action.air_frames_left, 9999.0f);
    // With gravity: rising at 0.1 from 1.0 above the floor.
    a_.state.head.gravity_scale = 1.0f;
    a_.state.place.velocity[1] = 0.1f;
    a_.update_air_frames();
    const float g = 0.0029944447f;
    const float q = g / 2 - 0.1f;
    EXPECT_EQ(a_.state.action.air_frames_left, std::trunc((std::sqrt(2 * g + q * q) - q) / g + 0.5f));
    // On the ground in a motion without a landing entry and without flags 6 and 20: 0.
    a_.state.flags0 = 0;
    a_.update_air_frames();
    EXPECT_EQ(a_.state.action.air_frames_left, 0.0f);
}

// ---- shape tables ----

TEST(RobColiShape, EveryTableKeepsItsRules)
{
    for (int32_t chara = 0; chara < kRobCharaCount; ++chara) {
        SCOPED_TRACE(chara);
        const RobCharaData* row = get_chara_data_row(chara);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(check_coli_shapes(row->shape_table_a), 1);
        EXPECT_EQ(check_coli_shapes(row->shape_table_b), chara == 19 ? 1 : 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Warning CB_KOSI X:"), 0u);
        EXPECT_EQ(out.find("Error"), std::string::npos);
        EXPECT_EQ(out.find(" OK!") != std::string::npos, chara != 19);
        for (int32_t i = 0; i < kRobColiParts; ++i) {
            const RobColiShapeRow& h = row->shape_table_a->rows[i];
            const RobColiShapeRow& p = row->shape_table_b->rows[i];
            EXPECT_EQ(h.bone, get_coli_part_bone(i));
            EXPECT_GE(h.radius, 0.07f);
            EXPECT_LE(h.radius, 0.36f);
            EXPECT_GE(p.radius, 0.05f);
            EXPECT_LE(p.radius, 0.30f);
        }
    }
}

TEST(RobColiShape, CheckReportsBrokenRules)
{
    RobColiShape t = *get_coli_shape_b(0);
    t.rows[CB_KOSI].offset[2] = 0.5f;
    t.rows[CB_TE_L].radius = 0.2f;
    t.rows[CB_MUNE1].offset[2] = 0.0f;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(check_coli_shapes(&t), 3);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Error CB_KOSI Z:0.500000 != 0.0f\n"
              "Error CB_MUNE2 Z:-0.070000 * -1 != CB_MUNE1 Z:0.000000\n"
              "Error CB_TE_R Rad:0.080000 != CB_TE_L Rad:0.200000\n");
}

TEST(RobColiShape, ChainOpeningChecksEachFighter)
{
    RobImpl a;
    RobImpl b;
    a.set_chara(0, 0);
    b.set_chara(19, 0);
    TaskRobCollision task;
    task.robs = {&a, &b};
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(task.init());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string a_name = get_chara_upper_name(0);
    const std::string b_name = get_chara_upper_name(19);
    EXPECT_EQ(out, a_name + " HIT COLLI CHECK\nWarning CB_KOSI X:-0.070000 != 0.0f\n" + a_name +
                       " PUSH COLLI CHECK\n OK!\n" + b_name + " HIT COLLI CHECK\nWarning CB_KOSI X:-0.030000 != 0.0f\n" +
                       b_name + " PUSH COLLI CHECK\nWarning CB_KOSI X:-0.030000 != 0.0f\n");
}

}  // namespace

namespace {

// The two speed values: the motion record's height and base ratios, divided by the motion
// player's scale value only in its scaled mode.
TEST(RobSpeedValues, DividedByTheScaleValueInTheScaledModeOnly)
{
    RobImpl rob;
    rob.state.mot.height_ratio = 1.2f;
    rob.state.mot.base_ratio = 0.9f;
    Motion* motion = rob.motion;
    ASSERT_NE(motion, nullptr);
    rob.motion = nullptr;
    EXPECT_FLOAT_EQ(rob.get_speed_value_a(), 1.2f);  // no motion player
    rob.motion = motion;
    EXPECT_FLOAT_EQ(rob.get_speed_value_b(), 0.9f);
    motion->set_scaled_mode(1, 1.5f);
    EXPECT_FLOAT_EQ(rob.get_speed_value_a(), 0.8f);
    EXPECT_FLOAT_EQ(rob.get_speed_value_b(), 0.6f);
    motion->set_scaled_mode(2, 1.5f);  // only 1 is the scaled mode
    EXPECT_FLOAT_EQ(rob.get_speed_value_a(), 1.2f);
}

}  // namespace
