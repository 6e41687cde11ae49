// The timed events of an authored scene (effects, smooth cuts, screen fades, time stops, fighter
// motions, voices and cues, 2D layouts) and what the events and the scene display call outside
// the player.
#pragma once

#include <cstdint>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/auth3d/auth3d_scene.h"

struct RobStartPos;

namespace a3d {

// Every call the events and the scene display make into the fighters, the motion database, the
// effects, the sound, the screen filters, the 2D layouts and the display lists. The defaults
// call the game; tests put a recorder in its place.
class SceneWorld {
public:
    virtual ~SceneWorld() = default;

    // Fighters, by slot 0 or 1.
    virtual void rob_reset(int32_t slot);
    virtual void rob_start_position(int32_t slot, const RobStartPos& pos);
    virtual void rob_active(int32_t slot, bool on);
    virtual void rob_frame(int32_t slot, float frame);
    virtual void rob_motion(int32_t slot, int32_t motion_id);
    virtual void rob_option(int32_t slot, uint8_t option);
    virtual void rob_voice(int32_t slot, const char* name);
    // The motion database: -1 for an unknown name.
    virtual int32_t find_motion(const char* name);
    virtual bool motion_loaded(int32_t motion_id);

    // Effects and sound; a record is `count` floats.
    virtual void effect_spawn(int32_t id, int32_t kind, const float* record, int32_t count);
    virtual void effect_command(int32_t id, int32_t a, int32_t b);
    virtual void effect_frame_rate(FrameRateControl* rate);
    virtual bool sound_ready();
    virtual void play_cue(const char* name);

    // The screen fade colour of the post-process.
    virtual void set_fade(float r, float g, float b, float a);
    virtual void clear_fade();

    // 2D layouts.
    virtual bool layout_set_ready(uint32_t set_id);
    virtual void layout_restart(AetParamHandle& layout);

    // Display lists and their entry settings.
    virtual void entry(int32_t object_id);
    virtual void entry_alpha(int32_t object_id, float alpha);
    virtual void entry_color(int32_t object_id, float r, float g, float b, float a);
    virtual void entry_mode(int32_t object_id, int32_t mode);
    virtual void set_entry_flags(uint32_t flags);
    // Pairs {texture id, replacement}; count 0 resets them all.
    virtual void set_texture_change(int32_t count, const int32_t (*pairs)[2]);
    virtual void set_morph(int32_t object_id, float weight);
    virtual int32_t find_object(const char* name);
    virtual int32_t find_texture(const char* name);
    virtual bool texture_exists(int32_t texture_id);
    // Debug display: the axes of a matrix and a label at its translation.
    virtual void draw_axes(const prj::vecmath::Matrix4f& matrix);
    virtual void label(const prj::vecmath::Matrix4f& anchor, const char* text);
};

SceneWorld* scene_world();
// Null puts the game back.
void set_scene_world(SceneWorld* world);

// The index list is valid: at least 0 and below the size.
template <class T>
bool valid_index(int64_t index, const std::vector<T>& list)
{
    return index >= 0 && uint64_t(index) < list.size();
}

// The fighter slot a chara is bound to, or -1 when it is not 0 or 1.
int32_t chara_slot(const Chara& chara);
// A point's or chara's evaluated translation (x negated on the reverse side) through the scene matrix.
void scene_position(const Scene& scene, const ModelTransform& transform, float* out);

class EventFX : public Event {
public:
    void resolve_relation(Scene* scene) override;
    void entry(Scene* scene, EventActionFlag flags) override;
    void ctrl(Scene* scene, EventActionFlag flags) override;
};

class EventFXSmoothCut : public Event {
public:
    void resolve_relation(Scene* scene) override;
    void entry(Scene* scene, EventActionFlag flags) override;

    bool targets_camera = false;
};

class EventFilterFade : public Event {
public:
    void entry(Scene*, EventActionFlag) override {}
    void exit(Scene* scene, EventActionFlag flags) override;
    void disp(Scene* scene, const prj::vecmath::Matrix4f* matrix) override;

    int32_t mode = -1;  // 0 fade in, 1 fade out
    float color[3] = {};
};

class EventFilterTimeStop : public Event {
public:
    void entry(Scene* scene, EventActionFlag flags) override;
    void exit(Scene* scene, EventActionFlag flags) override;
};

class EventMot : public Event {
public:
    void resolve_relation(Scene* scene) override;
    void entry(Scene* scene, EventActionFlag flags) override;
    void ctrl(Scene* scene, EventActionFlag flags) override;
};

class EventSnd : public Event {
public:
    void entry(Scene* scene, EventActionFlag flags) override;
};

class EventA2d : public Event {
public:
    void entry(Scene* scene, EventActionFlag flags) override;

    AetParamHandle layout;
};

Event* create_filter_event(CanonicalProperties& p, KeyBuilder key);
Event* create_fx_event(CanonicalProperties& p, KeyBuilder key);

}  // namespace a3d
