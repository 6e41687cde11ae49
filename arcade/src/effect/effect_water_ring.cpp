// The water ring effect.
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"

// Queues one object whenever disp runs while enabled, and draws its mesh through a routine of its
// own. disp passes water_ring_draw along with the object; the routine takes the current geometry
// from get_draw_args, sets its state, puts the indices and resets the state afterwards.
void water_ring_draw(void*, const void*)
{
    const SubmeshDrawArgs* args = get_draw_args();
    if (!args) return;
    set_geometry_state(args);
    const SubmeshRecord* s = args->submesh;
    // With an index buffer the source is a byte offset into it; without one, indices holds the
    // distance from its own address to the index data.
    const void* source = args->index_buffer
                             ? reinterpret_cast<const void*>(uintptr_t(s->index_offset))
                             : reinterpret_cast<const uint8_t*>(&s->indices) + s->indices;
    put_indices(int32_t(s->primitive), int32_t(s->index_count), s->min_index, s->max_index, int32_t(s->index_format),
                source);
    reset_geometry_state(args);
}

void TaskEffectWaterRing::pre_init(int32_t n) { stage = n; }

bool TaskEffectWaterRing::init()
{
    set_frame_rate(nullptr);
    rendpass_set_flag(0);
    prj::print("TaskEffectWaterRing::init()\n");
    return true;
}

bool TaskEffectWaterRing::dest()
{
    prj::print("TaskEffectWaterRing::dest()\n");
    return true;
}

void TaskEffectWaterRing::disp()
{
    if (enable) entry_object_id_ex(kWaterRingObject, water_ring_draw, this);
}

void TaskEffectWaterRing::set_enable(uint8_t b) { enable = b; }

void TaskEffectWaterRing::set_frame_rate(FrameRateControl* r) { rate = r ? r : get_sys_frame_rate(); }
