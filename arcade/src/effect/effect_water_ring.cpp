// The water ring effect.
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/render_pass.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"

void water_ring_draw(void*, const void*)
{
    const ObjectGeometry* g = get_current_geometry();
    if (!g) return;
    set_geometry_state(g);
    draw_mesh_elements(g->primitive, g->index_count, g->index_start, g->index_end, g->index_format, g->index_offset);
    end_geometry_state(g);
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
