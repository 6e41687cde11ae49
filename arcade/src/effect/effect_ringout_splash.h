// The ring-out splash: on the stages whose ring stands in water, a splash scene where a fighter
// knocked out of the ring breaks the water surface. Included by effect_task.h.
#pragma once

#include <cstdint>

struct RingoutSplashRow {
    int32_t stage;
    int32_t scene_a;  // kind-0 trackers
    int32_t scene_b;  // kind-1 trackers
    float ring_size;
    const char* sound;
    float height_offset;
};

struct RingoutSplashTracker {
    int32_t fighter;
    int32_t triggered;
    int32_t kind;
    int32_t bone;
    int32_t scene;
    float previous[3];
    float ring_size;
    const char* sound;  // empty for kind 1
    float height_offset;
};

constexpr int32_t kRingoutSplashTrackers = 6;

class TaskEffectRingoutSplash : public TaskEffect {
public:
    TaskEffectRingoutSplash() = default;
    ~TaskEffectRingoutSplash() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void pre_init(int32_t stage) override;
    void clear() override;
    void round_reset() override;

    int32_t count = 0;
    RingoutSplashTracker* trackers = nullptr;

private:
    void release_trackers();
};

// The row of a stage; null when it has none.
const RingoutSplashRow* ringout_splash_row(int32_t stage);
void ringout_splash_update(TaskEffectRingoutSplash* task);
void ringout_splash_rearm(TaskEffectRingoutSplash* task);
// Plays a tracker's scene at a point with a uniform scale, and its sound.
void ringout_splash_play(RingoutSplashTracker* tracker, const float* position, float scale);
void ringout_splash_set_offset(RingoutSplashTracker* tracker, float value);
// True when x and z, widened by the margin, stay within half the ring size.
bool ringout_splash_in_ring(const RingoutSplashTracker* tracker, const float* position, float margin);
