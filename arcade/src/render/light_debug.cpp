// The developer tools of the lights: moving a light with the mouse, its screen marker, and its
// debug shapes. Nothing in the game calls them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/debug_draw.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/debug_print.h"
#include "port/gl/ktgl.h"
#include "port/input.h"

namespace {

// Player 1's mouse motion (analog 10 and 11) and the two buttons that move a light.
constexpr int32_t kAxisX = 10;
constexpr int32_t kAxisY = 11;
constexpr int32_t kMoveButton = ACTION_MOUSE_LEFT;
constexpr int32_t kDepthButton = ACTION_MOUSE_RIGHT;
// Below depth 400 the step grows in proportion to depth: at depth 100 one count of mouse motion
// moves the light 0.25, and from 400 on it moves it 1.
constexpr float kDepthScale = 0.0025f;
constexpr int32_t kConeShape = 5;

}  // namespace

// Turns the mouse motion into an offset along the camera's axes, rotates that into world space
// with the inverse view matrix and adds it to the position. Without a light, an input state or a
// held button nothing is written.
void light_debug_move(Light* light)
{
    const InputState* pad = get_input(0);
    if (!light || !pad) return;
    const bool move = input_held(pad, kMoveButton);
    const bool depth = input_held(pad, kDepthButton);
    if (!move && !depth) return;
    prj::vecmath::Matrix4f view, inverse;
    camera_get_view_matrix(&view);
    camera_get_inverse_view_matrix(&inverse);
    const float* p = light->position;
    const float* v = view.data();
    // The light's depth in front of the camera sets how far one step goes.
    const float z = v[8] * p[0] + v[9] * p[1] + v[10] * p[2] + v[11];
    const float k = std::min(1.0f, std::fabs(z) * kDepthScale);
    const float ax = float(input_analog(pad, kAxisX)) * k;
    const float ay = float(input_analog(pad, kAxisY)) * k;
    float d[3] = {0.0f, 0.0f, 0.0f};  // camera directions
    if (move) {
        d[0] += ax;
        // Vertical motion is negated here but not for depth, so with both buttons held it feeds
        // both axes.
        d[1] -= ay;
    }
    if (depth) d[2] += ay;
    const float* r = inverse.data();
    float position[4];
    // All four values are copied so that w, which tells directional from positional lights,
    // survives light_set_position4.
    std::memcpy(position, light->position, sizeof(position));
    // The translation column (index 3 of each row) is left out because d is a direction, not a
    // point.
    for (int32_t i = 0; i < 3; ++i) position[i] += r[i * 4 + 0] * d[0] + r[i * 4 + 1] * d[1] + r[i * 4 + 2] * d[2];
    light_set_position4(light, position);
}

void light_debug_marker(const Light* light)
{
    if (!light) return;
    const prj::vecmath::Vector3<float> at(light->position[0], light->position[1], light->position[2]);
    float s[2];
    dprint_project(s, &at, 1);
    spr_put_rect_fill(s[0] - 3.0f, s[1] - 3.0f, s[0] + 3.0f, s[1] + 3.0f, 15, 29, 0xFFFFFF00u, 0);
}

void light_debug_draw(const Light* light)
{
    if (!light) return;
    // Capped at 1 because brighter diffuse values would overflow their 8-bit channel in the packed
    // cone colour below.
    const float color[4] = {std::min(light->diffuse[0], 1.0f), std::min(light->diffuse[1], 1.0f),
                            std::min(light->diffuse[2], 1.0f), 1.0f};
    dbg_set_color(color);
    const float* p = light->position;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    dbg_draw_sphere_at(p, 0.1f);
    dbg_draw_line(p, origin, 0.01f);
    dbg_draw_bone(p, origin, 0.02f);
    const float angle = light_get_cone_angle(light);
    // At 90 degrees the tangent below has no usable value, and light_get_cone_angle caps wider
    // spots to exactly 90, so those get no cone.
    if (light_get_type(light) != 3 || !(angle < 90.0f)) return;
    const float distance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The radius the cone reaches over the light's distance to the origin: at distance 10 and 45
    // degrees it is 10.
    const float radius = distance * std::tan(angle * 3.14159265f / 180.0f);
    EtcObject cone;
    init_etc_object(&cone, kConeShape);
    const auto channel = [](float v) { return uint32_t(prj::truncate_to_int64(v * 255.0f)); };
    cone.color = 0xFF000000u | channel(color[0]) << 16 | channel(color[1]) << 8 | channel(color[2]);
    // The shape's parameters are raw bytes: the radius first, the length 4 bytes later.
    std::memcpy(cone.params, &radius, sizeof(radius));
    std::memcpy(cone.params + 4, &distance, sizeof(distance));
    glPushMatrix();
    glTranslatef(p[0], p[1], p[2]);
    entry_object_debug_shape(&cone);
    glPopMatrix();
}
