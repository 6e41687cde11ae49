// Two fighters driven into each other and into the walls of the small collision stage, frame
// after frame, in two runs from the same start: the collision and relative information come out
// the same to the bit, and one changed step makes the runs differ from that step on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_coli.h"
#include "tests/support/rob_coli_stage.h"
#include "tests/support/rob_script.h"

namespace {

constexpr int kFrames = 160;

class Bytes {
public:
    template <class T>
    void put(const T& value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }
    template <class T, size_t N>
    void put(const T (&values)[N])
    {
        for (const T& v : values) put(v);
    }
    void sphere(const RobColiSphere& s)
    {
        put(s.prev_centre);
        put(s.centre);
        put(s.radius);
        put(s.contact_measure);
        put(s.contact_mask);
    }
    std::vector<uint8_t> out;
};

// What the collision and the relative information wrote into a fighter, field by field.
void collect(const RobImpl& r, Bytes& b)
{
    const RobState& s = r.state;
    const RobShapeBlock& k = s.shape;
    b.put(s.flags0);
    b.put(s.place.position);
    b.put(s.place.base_position);
    b.put(s.place.floor_height);
    b.put(s.place.landing_height);
    b.put(k.push_contact_count);
    b.put(k.push_contact_mask);
    for (int32_t v : {k.wall_count, k.wall14_count, k.wall16_count, k.floor_count, k.floor8_count, k.edge_touch_count,
                      k.edge_over_count, k.ground_touch_count, k.wall_polygon, k.contact_sphere})
        b.put(v);
    for (uint32_t v : {k.wall_class_mask, k.wall_mask, k.wall14_mask, k.wall16_mask, k.floor_mask, k.floor8_mask,
                       k.edge_touch_mask, k.edge_over_mask, k.attacked_mask})
        b.put(v);
    for (const RobColiSphere& sp : k.hit_spheres) b.sphere(sp);
    for (const RobColiSphere& sp : k.push_spheres) b.sphere(sp);
    for (const RobColiSphere& sp : k.wall_spheres) b.sphere(sp);
    for (const auto& m : k.hit_matrices) b.put(m.m);
    b.put(k.push_measure);
    b.put(k.push_disp);
    b.put(k.total_disp);
    b.put(k.wall_push);
    b.put(k.wall_carry);
    b.put(k.wall_push_in);
    b.put(k.wall_push_length);
    b.put(k.push_dir);
    b.put(k.contact_point);
    for (const RobWallInfo& w : k.wall_info) {
        b.put(w.wall_distance);
        b.put(w.facing_angle);
        b.put(w.wall_height);
        b.put(w.wall_angle);
    }
    b.put(k.wall_range);
    b.put(s.results.opponent_distance);
    b.put(s.results.opponent_angle);
    b.put(s.results.rel_flags[0]);
    b.put(s.results.rel_sector);
    b.put(s.action.air_frames_left);
}

void put_root(RobImpl& r)
{
    RobPlacement& p = r.state.place;
    const float a = rad_from_angle(p.facing);
    p.root_matrix = prj::vecmath::Matrix4f(std::cos(a), 0, std::sin(a), p.position[0], 0, 1, 0, p.position[1],
                                           -std::sin(a), 0, std::cos(a), p.position[2], 0, 0, 0, 1);
}

// Two fighters on their feet at height 1, facing as given, each the other's opponent.
void pair_up(RobImpl& a, RobImpl& b, const float (&at)[2][2], const int16_t (&facing)[2])
{
    a.set_chara(0, 0);
    b.set_chara(1, 0);
    b.player_index = 1;
    place_fighter(a, at[0][0], at[0][1], facing[0]);
    place_fighter(b, at[1][0], at[1][1], facing[1]);
    link_opponents(&a, &b);
    for (RobImpl* r : {&a, &b}) {
        r->control_kind = 0;
        r->state.place.position[1] = r->state.place.base_position[1] = 1.0f;
        r->state.place.effective_facing = r->state.place.facing;
        put_root(*r);
    }
}

// Each frame's bytes of both fighters; `changed` alters the step of one frame.
std::vector<std::vector<uint8_t>> run(int changed)
{
    RobColiStageField field(rob_coli_stage_image());
    RobImpl a;
    RobImpl b;
    pair_up(a, b, {{-0.7f, 2.2f}, {0.7f, 2.6f}}, {0x2000, int16_t(0xE000)});
    std::vector<std::vector<uint8_t>> frames;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Both walk into the north wall and into each other; from frame 80 a turns to the west wall.
        float va[3] = {0.012f, 0.0f, 0.031f};
        const float vb[3] = {-0.017f, 0.0f, 0.027f};
        if (frame >= 80) va[0] = -0.04f;
        if (frame == changed) va[2] += 0.01f;
        for (int c = 0; c < 3; ++c) {
            a.state.place.position[c] += va[c];
            b.state.place.position[c] += vb[c];
        }
        for (RobImpl* r : {&a, &b}) {
            for (int c = 0; c < 3; ++c) r->state.place.base_position[c] = r->state.place.position[c];
            r->state.mot.motion_frame = float(frame + 1);
            put_root(*r);
        }
        rob_coli_frame(&a, &b, true);
        a.update_info();
        b.update_info();
        Bytes bytes;
        collect(a, bytes);
        collect(b, bytes);
        frames.push_back(std::move(bytes.out));
    }
    return frames;
}

TEST(RobColiDeterminism, WallPushesAndContactsRepeatToTheBit)
{
    const auto first = run(-1);
    const auto second = run(-1);
    ASSERT_EQ(first.size(), size_t(kFrames));
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
    const auto changed = run(50);
    for (size_t i = 0; i < 50; ++i) ASSERT_EQ(first[i], changed[i]) << "frame " << i;
    size_t differ = 0;
    for (size_t i = 50; i < first.size(); ++i) differ += first[i] != changed[i];
    EXPECT_GT(differ, 0u);
}

// The run does reach the walls and the other fighter: the test above compares real pushes.
TEST(RobColiDeterminism, TheRunPushesAndMeetsWalls)
{
    RobColiStageField field(rob_coli_stage_image());
    RobImpl a;
    RobImpl b;
    pair_up(a, b, {{-0.3f, 3.5f}, {0.3f, 3.5f}}, {0, 0});
    a.state.mot.motion_frame = b.state.mot.motion_frame = 3.0f;
    bool walls = false;
    bool pushed = false;
    for (int frame = 0; frame < 30; ++frame) {
        for (RobImpl* r : {&a, &b}) {
            r->state.place.position[2] += 0.03f;
            r->state.place.base_position[2] = r->state.place.position[2];
            r->state.place.position[0] *= 0.8f;
            r->state.place.base_position[0] = r->state.place.position[0];
            put_root(*r);
        }
        rob_coli_frame(&a, &b, true);
        a.update_info();
        b.update_info();
        walls = walls || a.state.shape.wall_mask != 0;
        pushed = pushed || a.state.shape.push_contact_count != 0;
    }
    EXPECT_TRUE(walls);
    EXPECT_TRUE(pushed);
    EXPECT_LT(a.state.place.base_position[2], kStageHalf);
}

}  // namespace
