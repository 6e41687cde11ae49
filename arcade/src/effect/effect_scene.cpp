// What the effect tasks do with their authored-scene handles.
#include "arcade/src/effect/effect_scene.h"

#include "arcade/src/auth3d/auth3d.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"

// Carries an authored-scene handle through its life for effect code: creation with a load request,
// playback from the first frame, disabling and release. Callers store the returned handle even
// when creation failed, because play and disable check its validity themselves.
int32_t effect_scene_create(int32_t uid, bool disable, bool report)
{
    const int32_t handle = a3d::Handle::create(uid);
    if (a3d::handle_is_valid(handle)) {
        if (disable) a3d::handle_set_enable(handle, false);
        a3d::Auth3dManager::uid_load_req(handle);
    } else if (report) {
        prj::print("Error: a3d::Handle::create failed.\n");
    }
    return handle;
}

void effect_scene_play(int32_t handle, const float* matrix, bool repeat, bool disable_at_end)
{
    if (!a3d::handle_is_valid(handle)) return;
    if (matrix) a3d::handle_set_matrix(handle, matrix);
    a3d::handle_set_enable(handle, true);
    a3d::handle_set_paused(handle, false);
    a3d::handle_set_repeat(handle, repeat);
    a3d::handle_set_disable_at_end(handle, disable_at_end);
    // Rewinding matters when a handle is played again, since it would otherwise resume at the
    // frame it had reached.
    a3d::handle_set_frame(handle, 0.0f);
}

void effect_scene_disable(int32_t handle)
{
    if (a3d::handle_is_valid(handle)) a3d::handle_set_enable(handle, false);
}

void effect_scene_release(int32_t& handle)
{
    // Together with the reset to -1 this makes a second release through the same variable do
    // nothing. Other copies of the handle keep their old value.
    if (handle != -1) a3d::Handle::release(handle);
    handle = -1;
}

void effect_matrix_at(float* out, float x, float y, float z, float radians)
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.translate(x, y, z);
    if (radians != 0.0f) m.rotate_y(radians);
    for (int32_t i = 0; i < 16; ++i) out[i] = m.m[i];
}
