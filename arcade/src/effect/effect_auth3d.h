// The stage scene effect: the authored background scenes of a stage, looped for the whole fight;
// stage 8 sways and closes its fog in over time, stage 40 plays its end scene around the end of
// a match. Included by effect_task.h.
#pragma once

#include <cstdint>

class FrameRateControl;

constexpr int32_t kStageSceneMax = 16;

class TaskEffectAuth3D : public TaskEffect {
public:
    TaskEffectAuth3D() = default;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void replay_seek(int32_t frame) override;
    void set_enable(uint8_t enable) override;
    void set_frame_rate(FrameRateControl* rate) override;

    // Hook events 25 (end-scene request; looping with a record), 2 (match start) and 3 (entry).
    void on_end_scene(bool looping);
    void on_match_start();
    void on_entry();

    int32_t count = 0;
    int32_t capacity = kStageSceneMax;
    int32_t handles[kStageSceneMax] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t end_scene_stage = 0;
    uint8_t sway_stage = 0;
    int32_t end_scene_request = 0;  // 0 none, 1 once, 2 looping, 3 off
    float sway_timer = -1.0f;       // frames; -1 stopped
    float fog_timer = 0.0f;         // frames since init
};

// The scene uids of a stage (count written), null when it has none.
const int32_t* stage_scene_uids(int32_t stage, int32_t* count);
// The fog end distance of stage 8 after `frames` frames.
float stage_scene_fog_end(float frames);
// The sway of stage 8 at whole frame e.
void stage_scene_sway_matrix(float* out, int32_t e);
// The frame a scene is set to by a replay seek.
float stage_scene_seek_frame(int32_t uid, float frame, float loop_begin, float loop_end, float last_frame);
