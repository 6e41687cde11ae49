// The hit effect: flash, spark scenes and the spark pool.
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect_scene.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/hook.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/random_stream.h"

namespace {

// Shows a hit as a coloured light, an authored scene and small sparks. Hooked events and spawn
// records give a position, colour and direction; the flash and trails are kept in the task, the
// sparks in a ring-shaped pool at file level. ctrl advances all three by one frame, disp writes
// the light, and hit_spark_draw is a separate call that draws the pool. pre_init allocates the
// pool and scenes, init attaches the hooks once the scenes are loaded, and dest undoes both;
// without a pool the spark functions do nothing.
constexpr float kFlashColors[9][4] = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.5f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.5f, 1.0f}, {1.5f, 1.5f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.5f, 1.0f}, {1.5f, 0.0f, 1.0f, 1.0f}, {1.6f, 0.6f, 0.0f, 1.0f},
};

// Three floats of position, three of angle, four of colour and one of size; the offsets 3, 6 and
// 10 in hit_spark_draw depend on this layout.
constexpr int32_t kVertexFloats = 11;
constexpr float kSparkStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kHitSparkTexture = 28634;
constexpr int32_t kHitSparkShader = 43;

// The spark pool and its vertex buffer, owned by the running hit effect.
HitSpark* sparks = nullptr;
float* spark_vertices = nullptr;
// The next slot to write. It wraps at the end of the pool, so a burst into a full pool replaces
// the sparks written longest ago.
int32_t spark_index = 0;
// How many sparks of the pool are live: most frames have none, and then the motion step and
// the draw have no spark to visit.
int32_t spark_live = 0;

Light* flash_light() { return get_light(get_light_set(0), 7); }

// Turns a yaw in degrees into the angle whose cosine drives x and whose sine drives z: yaw 0 gives
// 90 degrees and so +z, yaw 90 gives 0 and so +x.
float spark_angle(float yaw) { return (90.0f - yaw) * kEffectDegToRad; }

// Hooks 21 and 22 carry the fighter core's hit event (the short replay replays the same record);
// the effect reads its kind, contact point and sphere, the attacker's slot and the turn.
void on_attack_hit(void* object, void* argument)
{
    if (!argument) return;
    const HitEvent& e = *static_cast<const HitEvent*>(argument);
    EffectAttackHitRecord r{};
    r.hit_kind = e.kind;
    std::memcpy(r.position, e.contact_point, sizeof r.position);
    r.point = e.contact_sphere;
    r.slot = int8_t(e.player);
    // A hit carries no tilt into the scene; its yaw alone turns it.
    r.pitch = 0.0f;
    r.yaw = e.turn_degrees;
    static_cast<TaskEffectHit*>(object)->attack_hit(r);
}

void on_motion_command(void* object, void* argument)
{
    if (argument)
        static_cast<TaskEffectHit*>(object)->motion_command(*static_cast<const EffectMotionCommandRecord*>(argument));
}

// Nulls what it frees, so pre_init can call it before allocating and dest can call it again later.
void free_pool()
{
    if (sparks) module_heap_free(0, sparks);
    if (spark_vertices) module_heap_free(0, spark_vertices);
    sparks = nullptr;
    spark_vertices = nullptr;
    spark_index = 0;
    spark_live = 0;
}

}  // namespace

// On false the two outputs are left unwritten, so callers must test the result first. Kinds above
// 21 give a white flash without a scene.
bool hit_kind_effect(int32_t kind, int32_t* spark_kind, int32_t* flash_color)
{
    // Kind 0, the kinds 15 to 21 and a negative kind show nothing.
    int32_t s = 0, c = 0;
    switch (kind) {
    case 1: s = 1, c = 1; break;
    case 2: case 3: case 4: s = 2, c = 5; break;
    case 5: s = 1, c = 8; break;
    case 6: case 7: s = 2, c = 8; break;
    case 8: case 9: s = 1, c = 8; break;
    case 10: s = 1, c = 1; break;
    case 11: s = 1, c = 6; break;
    case 12: case 13: case 14: s = 2, c = 4; break;
    default:
        if (kind <= 21) return false;
        s = 0, c = 1;
        break;
    }
    *spark_kind = s;
    *flash_color = c;
    return true;
}

void hit_flash_diffuse(int32_t color, int32_t timer, float out[4])
{
    // Keeps the row index within 1 to 8. An expired timer gives zero in all four channels, alpha
    // included, which is how disp puts the light out.
    if (timer == 0 || color <= 0 || color >= 9) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    const float* row = kFlashColors[color];
    // Starts at twice the row's colour and falls in a straight line: row 5 gives 3.0, 3.0, 0.0 at
    // timer 20 and 1.5, 1.5, 0.0 at timer 10. Alpha is not scaled.
    const float k = float(timer) / float(kHitFlashFrames) * 2.0f;
    out[0] = row[0] * k;
    out[1] = row[1] * k;
    out[2] = row[2] * k;
    out[3] = row[3];
}

void hit_spark_scene_matrix(float* out, const float* position, float pitch, float yaw)
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.translate(position[0], position[1], position[2]);
    m.rotate_y(yaw * kEffectDegToRad);
    m.rotate_x(-pitch * kEffectDegToRad);
    std::memcpy(out, m.m, sizeof(m.m));
}

uint8_t hit_spark_scene_side(float yaw, float heading)
{
    // In these units 180 degrees is 32768, so the 16-bit difference wraps at a full turn by
    // itself. Yaw 10 and heading 350 become 1820 and -1821; their difference of 3641 has bit 15
    // clear and gives 0. With the two swapped it is -3641 and gives 1.
    const int16_t a = int16_t(prj::truncate_to_int32(yaw * 32768.0f / 180.0f));
    const int16_t b = int16_t(prj::truncate_to_int32(heading * 32768.0f / 180.0f));
    return (uint16_t(a - b) & 0x8000) ? 1 : 0;
}

void hit_spark_emit(int32_t n, float ox, float oy, float oz, float dx, float dy, float dz, float g)
{
    if (!sparks) return;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Callers without a direction pass zeros; the length test then skips the division and the
    // angle alone steers the burst.
    if (length > 0.0f) dx /= length, dy /= length, dz /= length;
    const float bx = (std::cos(g) + dx) * 2.5f;
    const float bz = (std::sin(g) + dz) * 2.5f;
    float by = dy;
    // A burst starting below height 1 is thrown upwards more: at 0.2 this adds 0.4, which the
    // scale of 2.5 below turns into 1.0 of upward speed.
    if (oy < 1.0f) by += (1.0f - oy) * 0.5f;
    by *= 2.5f;
    for (int32_t i = 0; i < n; ++i) {
        HitSpark& s = sparks[spark_index];
        spark_index = (spark_index + 1) % kHitSparkCount;
        // Reusing a slot that is still live must not raise the count, or spark_live would drift
        // above the real number and the early exits would stop working.
        if (!s.live) ++spark_live;
        s = HitSpark{};
        s.live = 1;
        // Two angles give a unit vector with y as its pole. Each spark makes six random draws in a
        // fixed order, so adding or moving one changes every later value taken from that sequence.
        const float theta = random_float(0) * 2.0f * kPi;
        const float phi = random_float(0) * kPi;
        const float ux = std::sin(phi) * std::sin(theta), uy = std::cos(phi), uz = std::sin(phi) * std::cos(theta);
        // One draw scales both the offset and the extra speed along the same vector, so sparks
        // that start further out also fly outwards faster and the burst opens up.
        const float r = random_float(0);
        s.position[0] = ox + ux * (r * 0.5f);
        s.position[1] = oy + uy * (r * 0.5f);
        s.position[2] = oz + uz * (r * 0.5f);
        s.velocity[0] = bx + ux * (r * 0.8f);
        s.velocity[1] = by + uy * (r * 0.8f);
        s.velocity[2] = bz + uz * (r * 0.8f);
        s.angle[0] = random_float(0) * kPi;
        s.spin[0] = random_float(0) * 30.0f + 1.0f;
        s.color[0] = s.color[1] = s.color[2] = 0.4f;
        s.color[3] = 1.0f;
        s.life = random_float(0) * 0.6f + 0.4f;
    }
}

void hit_spark_draw()
{
    if (!sparks || !spark_vertices || spark_live == 0) return;
    int32_t n = 0;
    for (int32_t i = 0; i < kHitSparkCount; ++i) {
        const HitSpark& s = sparks[i];
        if (!s.live) continue;
        // Indexed by n and not by i, so live sparks are packed without gaps and one draw call
        // covers the first n vertices.
        float* v = spark_vertices + n * kVertexFloats;
        v[0] = s.position[0], v[1] = s.position[1], v[2] = s.position[2];
        v[3] = s.angle[0], v[4] = 0.0f, v[5] = 0.0f;
        v[6] = s.color[0], v[7] = s.color[1], v[8] = s.color[2], v[9] = s.color[3];
        // The size follows the remaining life: 6.0 at one second, 1.5 at zero, so a spark shrinks
        // as it dies.
        v[10] = s.life * 4.5f + 1.5f;
        ++n;
    }
    if (n == 0) return;
    camera_apply();
    // Everything set from here on is restored by glPopAttrib at the end, so later passes do not
    // inherit the blending, depth or point state.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const TEXTURE* texture = get_texture(kHitSparkTexture);
    if (texture) {
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    }
    glEnable(GL_BLEND);
    // Additive blending gives the same sum in any order, so the sparks need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(false);
    bind_shader(kHitSparkShader);
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
    // Lets the vertex program set each point's size, held to between 1 and 63 by the two limits
    // below.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glPointParameterf(GL_POINT_SIZE_MIN, 1.0f);
    glPointParameterf(GL_POINT_SIZE_MAX, 63.0f);

    // Vertex array state belongs to the client side, which glPushAttrib does not save, so it needs
    // its own push and pop.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const int32_t stride = kVertexFloats * int32_t(sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, int32_t(GL_FLOAT), false, stride, spark_vertices);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, int32_t(GL_FLOAT), false, stride, spark_vertices + 3);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, int32_t(GL_FLOAT), false, stride, spark_vertices + 6);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 1, int32_t(GL_FLOAT), false, stride, spark_vertices + 10);
    ktgl_program_flush();
    glDrawArrays(GL_POINTS, 0, n);
    glPopClientAttrib();
    ktgl_program_post_draw();
    unbind_shader();
    glPopAttrib();
}

const HitSpark* hit_spark_pool() { return sparks; }

// Counts the pool afresh instead of returning spark_live, and gives 0 without a pool.
int32_t hit_spark_live_count()
{
    int32_t n = 0;
    for (int32_t i = 0; sparks && i < kHitSparkCount; ++i) n += sparks[i].live ? 1 : 0;
    return n;
}

TaskEffectHit::TaskEffectHit()
    : flash_timer(0), flash_color(0), flash_position{}, handles{-1, -1}, next_scene(0), trails{}
{
}

// Requests the scenes early so that init can wait for them, and drops a pool left from an earlier
// run before allocating a new one.
void TaskEffectHit::pre_init(int32_t)
{
    for (int32_t& h : handles) h = effect_scene_create(kHitSparkSceneUid, true, false);
    free_pool();
    sparks = static_cast<HitSpark*>(module_heap_alloc(0, sizeof(HitSpark) * kHitSparkCount, "a_malloc", 16));
    spark_vertices =
        static_cast<float*>(module_heap_alloc(0, sizeof(float) * kVertexFloats * kHitSparkCount, "efx_hit", 16));
    // Clearing the live flag is enough, because hit_spark_emit resets a whole slot before using
    // it.
    if (sparks)
        for (int32_t i = 0; i < kHitSparkCount; ++i) sparks[i].live = 0;
    spark_index = 0;
    spark_live = 0;
}

bool TaskEffectHit::init()
{
    // Holds init back until the valid scenes are loaded. An invalid handle does not block it;
    // play_spark_scene skips that handle later.
    for (int32_t h : handles)
        if (a3d::handle_is_valid(h) && !a3d::handle_is_loaded(h)) return false;
    flash_timer = 0;
    flash_color = 0;
    next_scene = 0;
    for (HitTrail& t : trails) t.frames = 0;
    hook_add(21, on_attack_hit, this, 0);
    hook_add(22, on_attack_hit, this, 0);
    hook_add(20, on_motion_command, this, 0);
    return true;
}

bool TaskEffectHit::ctrl()
{
    // The colour outlives the timer by one frame. When the timer reaches 0 the colour is still
    // set, so disp writes a black light once; the next ctrl clears the colour and disp then leaves
    // the light alone.
    if (flash_timer >= 1)
        --flash_timer;
    else
        flash_color = 0;

    RobManagement* manager = get_rob_management();
    for (int32_t slot = 0; slot < 2; ++slot) {
        HitTrail& t = trails[slot];
        RobImpl* rob = manager ? manager->get_rob(slot) : nullptr;
        if (!rob || t.frames <= 0) continue;
        // Counting down first gives bursts of 24, 20, 16, 12, 8 and 4 sparks for a trail of six
        // frames, 84 in all. The direction is the contact point's movement since the last step.
        --t.frames;
        float p[3];
        rob->get_coli_point(t.point, p);
        hit_spark_emit(t.frames * 4 + 4, p[0], p[1], p[2], p[0] - t.previous[0], p[1] - t.previous[1],
                       p[2] - t.previous[2], t.angle);
        std::memcpy(t.previous, p, sizeof(p));
    }

    for (int32_t i = 0; sparks && spark_live > 0 && i < kHitSparkCount; ++i) {
        HitSpark& s = sparks[i];
        if (!s.live) continue;
        // Gravity of 8 units per second squared acts before the move, and damping after it. An
        // upward speed of 2.5 becomes 2.367, lifts the spark by 0.039 and is kept as 2.319.
        const float vx = s.velocity[0], vy = s.velocity[1] - 8.0f * kSparkStep, vz = s.velocity[2];
        s.position[0] += vx * kSparkStep;
        s.position[1] += vy * kSparkStep;
        s.position[2] += vz * kSparkStep;
        s.velocity[0] = vx * 0.98f;
        s.velocity[1] = vy * 0.98f;
        s.velocity[2] = vz * 0.98f;
        s.angle[0] += s.spin[0] * kSparkStep;
        s.life -= kSparkStep;
        if (s.position[1] < -0.25f || s.life < 0.0f) {
            s.live = 0;
            --spark_live;
        }
    }
    return false;
}

void TaskEffectHit::disp()
{
    if (flash_color == 0) return;
    Light* light = flash_light();
    light_set_type(light, 2);
    float diffuse[4];
    hit_flash_diffuse(flash_color, flash_timer, diffuse);
    light_set_diffuse(light, diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    // At timer 0 the diffuse is already black, so position and attenuation no longer matter.
    if (flash_timer != 0) {
        light_set_position(light, flash_position[0], flash_position[1], flash_position[2]);
        light_set_attenuation(light, 1.0f, 0.7f, 0.7f);
    }
}

bool TaskEffectHit::dest()
{
    for (int32_t& h : handles) effect_scene_release(h);
    hook_remove(21, on_attack_hit, this);
    hook_remove(22, on_attack_hit, this);
    hook_remove(20, on_motion_command, this);
    // A flash may still be running here, so the light is blackened by hand; disp will not get
    // another frame to do it.
    Light* light = flash_light();
    light_set_type(light, 2);
    light_set_diffuse(light, 0.0f, 0.0f, 0.0f, 0.0f);
    free_pool();
    flash_timer = 0;
    flash_color = 0;
    return true;
}

void TaskEffectHit::clear()
{
    // One and not zero: the next ctrl then brings the timer to 0 with the colour still set, and
    // disp writes the black light. Zero would let ctrl clear the colour first and leave the light
    // lit.
    if (flash_timer > 0) flash_timer = 1;  // a running flash ends on the next frame
    next_scene = 0;
    for (int32_t h : handles) effect_scene_disable(h);
    for (int32_t i = 0; sparks && i < kHitSparkCount; ++i) sparks[i].live = 0;
    spark_index = 0;
    spark_live = 0;
}

void TaskEffectHit::replay_seek(int32_t) { clear(); }

void TaskEffectHit::set_enable(uint8_t enable)
{
    for (int32_t h : handles)
        if (a3d::handle_is_valid(h)) a3d::handle_set_visible(h, enable);
}

void TaskEffectHit::spawn(int32_t kind, const void* record)
{
    if (kind != 1 || !record) return;
    const auto& r = *static_cast<const EffectHitSpawnRecord*>(record);
    // Kind 2 is the one that plays a scene. An authored spawn gets the scene and 80 sparks but no
    // flash.
    play_spark_scene(2, r.position, r.pitch, r.yaw);
    hit_spark_emit(80, r.position[0], r.position[1], r.position[2], 0.0f, 0.0f, 0.0f, spark_angle(r.yaw));
}

// There is one flash, so a new hit replaces a running one and starts again at full length.
void TaskEffectHit::start_flash(const float* position, int32_t color)
{
    std::memcpy(flash_position, position, sizeof(flash_position));
    flash_color = color;
    flash_timer = kHitFlashFrames;
}

void TaskEffectHit::play_spark_scene(int32_t spark_kind, const float* position, float pitch, float yaw)
{
    if (spark_kind != 2) return;
    const int32_t handle = handles[next_scene];
    // The two handles take turns, so a second hit does not cut off the first scene; a third
    // restarts the older one. The turn passes on even if the handle proves invalid.
    next_scene = next_scene == 0 ? 1 : 0;
    if (!a3d::handle_is_valid(handle)) return;
    float m[16];
    hit_spark_scene_matrix(m, position, pitch, yaw);
    a3d::handle_set_matrix(handle, m);
    a3d::handle_set_reverse(handle, hit_spark_scene_side(yaw, camera_get_rotation_y()) != 0);
    effect_scene_play(handle, nullptr);
}

void TaskEffectHit::attack_hit(const EffectAttackHitRecord& r)
{
    int32_t spark_kind = 0, color = 0;
    if (!hit_kind_effect(r.hit_kind, &spark_kind, &color)) return;
    play_spark_scene(spark_kind, r.position, r.pitch, r.yaw);
    // Only the two fighter slots have a trail.
    RobManagement* manager = get_rob_management();
    RobImpl* rob = (manager && (r.slot == 0 || r.slot == 1)) ? manager->get_rob(r.slot) : nullptr;
    if (spark_kind == 2 && rob) {
        HitTrail& t = trails[r.slot];
        // Stores where the contact point is now, so that the first burst in ctrl has a movement to
        // measure. The sparks of an attack come from that trail, not from here.
        rob->get_coli_point(r.point, t.previous);
        t.point = r.point;
        t.angle = spark_angle(r.yaw);
        t.frames = 6;
    }
    start_flash(r.position, color);
}

// All four kinds flash and throw 80 sparks. Kind 1 alone also plays the scene, and kind 3 flashes
// yellow instead of white.
void TaskEffectHit::motion_command(const EffectMotionCommandRecord& r)
{
    static constexpr int32_t kColors[4] = {1, 1, 1, 5};
    static constexpr int32_t kSparks[4] = {0, 2, 1, 0};
    if (r.kind < 0 || r.kind > 3) return;
    start_flash(r.position, kColors[r.kind]);
    play_spark_scene(kSparks[r.kind], r.position, r.pitch, r.yaw);
    hit_spark_emit(80, r.position[0], r.position[1], r.position[2], 0.0f, 0.0f, 0.0f, spark_angle(r.yaw));
}
