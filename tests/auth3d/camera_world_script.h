// Scripted fighters, stage and round for the fight and replay cameras.
#pragma once

#include <cstring>

#include "arcade/src/auth3d/gamecam.h"

// Answers the cameras' queries from public fields, which a test can change between camera steps.
// Construction installs the object as the camera world, so later queries read the current field
// values. Two fields flow the other way: they record how the camera target was asked for.
class ScriptedCameraWorld : public CameraWorld {
public:
    ScriptedCameraWorld() { set_camera_world(this); }
    // Installs null rather than the world that was set before, so nested instances don't restore
    // one another.
    ~ScriptedCameraWorld() override { set_camera_world(nullptr); }

    float pos[2][3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    bool flag2[2] = {};
    bool bit4[2] = {};
    bool bit1[2] = {};
    int32_t special[2] = {};
    int32_t chara[2] = {0, 1};
    int16_t vitality_of[2] = {200, 200};
    int32_t event_slot = -1;
    uint16_t event_angle = 0;
    prj::vecmath::Matrix4f target = identity();
    int32_t target_calls = 0;
    bool first_frame_seen = false;
    float distance = 16.0f;
    float center[3] = {0.0f, 0.0f, 1.0f};
    float points[6] = {-2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
    int32_t stage = 0;
    bool wide = true;
    bool in_game = true;
    int32_t winner = 0;
    int32_t kind = 0;

    // Moves both fighters on the ground plane only; their heights in pos[][1] stay as they were.
    void place(float x0, float z0, float x1, float z1)
    {
        pos[0][0] = x0;
        pos[0][2] = z0;
        pos[1][0] = x1;
        pos[1][2] = z1;
    }

    // The mask keeps odd slots in bounds: 2 reads entry 0, and -1 reads entry 1.
    void root_pos(int32_t slot, float* out) override { std::memcpy(out, pos[slot & 1], 3 * sizeof(float)); }
    bool state_flag2(int32_t slot) override { return flag2[slot & 1]; }
    bool state_flag_bit4(int32_t slot) override { return bit4[slot & 1]; }
    bool state_bit1(int32_t slot) override { return bit1[slot & 1]; }
    int32_t special_motion(int32_t slot) override { return special[slot & 1]; }
    int32_t chara_id(int32_t slot) override { return chara[slot & 1]; }
    int16_t vitality(int32_t slot) override { return vitality_of[slot & 1]; }
    // A negative event_slot means no event, and the angle is then written as 0 whatever
    // event_angle holds.
    int32_t find_event(uint16_t* angle) override
    {
        *angle = event_slot >= 0 ? event_angle : 0;
        return event_slot;
    }
    void camera_target(int32_t, prj::vecmath::Matrix4f* out, bool first) override
    {
        *out = target;
        ++target_calls;
        // Latches: once a call has passed first as true, later calls can't clear it.
        first_frame_seen = first_frame_seen || first;
    }
    bool shadow_matrix(int32_t, prj::vecmath::Matrix4f* out) override
    {
        *out = target;
        return true;
    }
    float stage_distance() override { return distance; }
    void stage_center(float* out) override { std::memcpy(out, center, sizeof center); }
    // Copies all six floats, so out needs room for them.
    void stage_points(float* out) override { std::memcpy(out, points, sizeof points); }
    int32_t stage_number() override { return stage; }
    bool wide_screen() override { return wide; }
    // Winner and kind are written even when the result is false.
    bool round_result(int32_t* w, int32_t* k) override
    {
        *w = winner;
        *k = kind;
        return in_game;
    }

private:
    static prj::vecmath::Matrix4f identity()
    {
        prj::vecmath::Matrix4f m;
        m.set_identity();
        return m;
    }
};
