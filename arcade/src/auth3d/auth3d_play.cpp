// One control step of an authored scene: frame, evaluation, the writes into the game
// (post-process, lights, bound fighters, camera), the event timeline and the notifications.
#include <cmath>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/prj_vecmath.h"

namespace a3d {

// Moves a loaded scene to its next frame and writes the result into the game. Scene::ctrl picks
// the frame, evaluates the curves, then applies lights, fighters, events, post-process and camera
// in that order, with a second pass when the scene loops. Light and CameraAuxiliary pair an apply
// with a restore, which needs the id and flags that apply used and so clears them last. Fighter
// angles are 16-bit, 65536 units to a turn, so that adding them wraps by itself.
int16_t radian_to_angle(float radians)
{
    // Reduced to one turn first, so that no value overflows the integer conversion. Not the 32-bit
    // truncation of the float: a scene's angle past 2^31 units (about 2e5 radians) still wraps to
    // its place in the turn here, where that truncation would make it angle 0.
    const double units = double(radians) * 32768.0 / 3.14159265358979323846;
    if (!std::isfinite(units)) return 0;
    const double turn = std::fmod(units, 65536.0);
    // The remainder is below 65536 in size, so it fits int32_t, and uint16_t then folds it into
    // one turn: pi gives 32768, stored as -32768, and -pi / 2 gives -16384.
    return int16_t(uint16_t(int32_t(turn)));
}

int16_t chara_rob_angle(const prj::vecmath::Matrix4f& matrix, float rot_y, bool reverse)
{
    // Elements 2 and 10 are the x and z of the matrix's local z axis, so this is the direction
    // that axis takes in the ground plane; pitch and translation of the scene do not enter.
    const float heading = std::atan2(matrix.m[2], matrix.m[10]);
    const int16_t base = radian_to_angle(heading);
    const int16_t turn = radian_to_angle(reverse ? -rot_y : rot_y);
    // Added unsigned so that the sum wraps instead of overflowing: 16384 + 24576 = 40960, which is
    // stored as -24576.
    return int16_t(uint16_t(uint16_t(base) + uint16_t(turn)));
}

// Does not descend into children. Scene::ctrl reaches objects through object_list, so an object
// missing from that list keeps its old values.
void Object::evaluate(float frame)
{
    transform.evaluate(frame);
    pat.evaluate(frame);
    morph.evaluate(frame);
    for (Texture& t : tex_pat) t.pat.evaluate(frame);
}

void Light::evaluate(float frame)
{
    position.evaluate(frame);
    spot_direction.evaluate(frame);
    // A colour without its flag bit is neither evaluated here nor written by apply(), which leaves
    // that colour of the game's light alone.
    if (flags & 1) ambient.evaluate(frame);
    if (flags & 2) diffuse.evaluate(frame);
    if (flags & 4) specular.evaluate(frame);
}

namespace {

::Light* game_light(int32_t id)
{
    if (id < 0 || id > 7) return nullptr;
    return get_light(get_light_set(0), id);
}

using LightGet = void (*)(const ::Light*, float*);
using LightSet = void (*)(::Light*, const float*);
// Indexed by flag bit: entry 0 goes with bit 1, entry 1 with bit 2 and entry 2 with bit 4. Both
// tables and the colors array in apply() must keep this order.
constexpr LightGet kLightGet[3] = {light_get_ambient, light_get_diffuse, light_get_specular};
constexpr LightSet kLightSet[3] = {light_set_ambient_rgba, light_set_diffuse_rgba, light_set_specular_rgba};

}  // namespace

void Light::apply()
{
    ::Light* light = game_light(id);
    const FcurveColor* colors[3] = {&ambient, &diffuse, &specular};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t bit = 1u << i;
        if (!(flags & bit)) continue;
        // Saved only on the first write of each colour. Saving again on a later step would store
        // the scene's own colour, and restore() would then put that back.
        if (!(saved & bit)) {
            if (light) kLightGet[i](light, saved_color[i]);
            saved |= bit;
        }
        if (light) kLightSet[i](light, colors[i]->color);
    }
}

void Light::restore()
{
    if (::Light* light = game_light(id)) {
        for (uint32_t i = 0; i < 3; ++i)
            if (saved & (1u << i)) kLightSet[i](light, saved_color[i]);
    }
    // Cleared only after the colours are back, because game_light() needs the id. With id -1 and
    // no saved bits, a second restore() writes nothing.
    id = -1;
    flags = 0;
    saved = 0;
    type = "(init)";
    position.reset();
    spot_direction.reset();
}

void CameraAuxiliary::apply() const
{
    PostProcess* pp = get_post_process();
    if (!pp) return;
    if (flags & 1) pp->set_exposure_rate(exposure);
    if (flags & 2) pp->set_gamma_rate(gamma);
    if (flags & 4) pp->set_saturate(saturation);
}

void CameraAuxiliary::restore()
{
    if (PostProcess* pp = get_post_process()) {
        // Goes back to the neutral rate 1.0, not to a value read earlier, and only for the
        // settings that this scene's flags cover.
        if (flags & 1) pp->set_exposure_rate(1.0f);
        if (flags & 2) pp->set_gamma_rate(1.0f);
        if (flags & 4) pp->set_saturate(1.0f);
    }
    reset();
}

void Chara::apply(const Scene& scene) const
{
    // Only fighters 0 and 1 can be driven; the default -1 means that no fighter is bound.
    if (bound_rob != 0 && bound_rob != 1) return;
    RobManagement* rm = get_rob_management();
    if (!rm) return;
    // The mirror is applied in scene space, before the scene matrix, so the scene's placement
    // itself is not mirrored.
    const prj::vecmath::Point3<float> local(scene.reverse ? -transform.trans_value[0] : transform.trans_value[0],
                                            transform.trans_value[1], transform.trans_value[2]);
    prj::vecmath::Point3<float> world;
    scene.matrix.transform_point(local, world);
    rm->set_rob_root_offset(bound_rob, world.x, world.y, world.z);
    const int16_t angle = chara_rob_angle(scene.matrix, transform.rot_value[1], scene.reverse);
    rm->set_rob_angle(bound_rob, &angle);
}

void Chara::set_rob_option(uint8_t option) const
{
    if (bound_rob != 0 && bound_rob != 1) return;
    if (RobManagement* rm = get_rob_management()) rm->set_rob_option(bound_rob, option);
}

void CameraRoot::get_pose(float frame, const Scene& scene, CameraPose* pose)
{
    transform.evaluate(frame);
    // The parent is identity, so the pose comes out in scene space; apply_camera() mirrors it and
    // adds the scene matrix afterwards.
    transform.set_matrix(identity_matrix());
    const prj::vecmath::Matrix4f& r = transform.matrix;
    float eye[3], target[3];
    view_point.transform.trans.evaluate(frame, eye);
    interest.trans.evaluate(frame, target);
    prj::vecmath::Point3<float> p(eye[0], eye[1], eye[2]);
    prj::vecmath::Point3<float> out;
    r.transform_point(p, out);
    pose->view_point[0] = out.x;
    pose->view_point[1] = out.y;
    pose->view_point[2] = out.z;
    p.set(target[0], target[1], target[2]);
    r.transform_point(p, out);
    pose->interest[0] = out.x;
    pose->interest[1] = out.y;
    pose->interest[2] = out.z;
    // Only the x curve of the eye is tested; a short segment there marks the camera as changed.
    if (view_point.transform.trans.x.in_short_segment(frame)) camera_request_update();
    pose->fov = view_point.get_fov(frame) * scene.fov_scale;
    pose->roll = view_point.roll.evaluate(frame);
}

void Scene::apply_camera()
{
    if (!camera_enable || camera_roots.empty()) return;
    CameraPose pose;
    camera_roots.front().get_pose(frame, *this, &pose);
    // Has to come before the scene matrix: mirrored afterwards, the eye would flip about the
    // world's x = 0 instead of the scene's.
    if (reverse) camera_pose_mirror_x(&pose);
    prj::vecmath::Point3<float> p(pose.view_point[0], pose.view_point[1], pose.view_point[2]);
    prj::vecmath::Point3<float> out;
    matrix.transform_point(p, out);
    pose.view_point[0] = out.x;
    pose.view_point[1] = out.y;
    pose.view_point[2] = out.z;
    p.set(pose.interest[0], pose.interest[1], pose.interest[2]);
    matrix.transform_point(p, out);
    pose.interest[0] = out.x;
    pose.interest[1] = out.y;
    pose.interest[2] = out.z;
    camera_set_pose(pose);
}

void Scene::fire_events(EventActionFlag flags)
{
    const bool log = get_debug_print() != 0;
    // Catches up on each entry due by now, in time order. When one step jumps over a whole event,
    // its entry and exit both run in this call.
    while (event_cursor < event_times.size() && event_times[event_cursor].time <= frame) {
        const EventTime& t = event_times[event_cursor];
        Event* e = events[size_t(t.event_index)].get();
        if (log) {
            prj::print(t.kind == 0 ? "event: %f: start\n" : "event: %f: end\n", double(frame));
            prj::print("  [%s]: [%s][%s]\n", event_type_name(e->type), e->param1.c_str(), e->ref.c_str());
        }
        if (t.kind == 0) {
            e->entry(this, flags);
            e->active = true;
        } else if (e->active) {
            e->active = false;
            e->exit(this, flags);
        }
        ++event_cursor;
    }
}

void Scene::ctrl()
{
    load_exec();
    if (load_state != 2 || !enable) return;
    EventActionFlag flags = 0;
    bool first_pass = true;
    const bool ended_before = ended;
    for (;;) {
        // Read anew in each pass, unlike ended_before, so that a loop in the same step does not
        // report the start twice.
        const bool started_before = started;
        if (frame_requested) {
            frame_requested = false;
            if (frame > request_frame) {
                // Going back replays the timeline from its first entry, so events that begin
                // before the new frame are entered again.
                event_cursor = 0;
                flags |= ACTION_JUMP_BACK;
            } else {
                flags |= ACTION_JUMP;
            }
            started = true;
            ended = false;
            frame = request_frame;
        } else if (!paused) {
            flags |= ACTION_ADVANCE;
            frame += get_frame_rate();
        }

        for (Point& p : points) p.evaluate(frame);
        for (Curve& c : curves) c.evaluate(frame);
        for (Chara& c : charas) c.evaluate(frame);
        for (Object* o : object_list) o->evaluate(frame);
        // Values are written even while paused, so a held scene keeps its hold on the lights,
        // fighters and camera.
        for (Light& l : lights) {
            l.evaluate(frame);
            l.apply();
        }
        for (const Chara& c : charas) c.apply(*this);

        fire_events(flags);
        for (auto& e : events)
            if (e->active) e->ctrl(this, flags);

        camera_auxiliary.evaluate(frame);
        camera_auxiliary.apply();
        apply_camera();

        if (started && !started_before) notify(&EventListener::on_start);
        if (!first_pass) {
            notify(&EventListener::on_wrapped);
            break;
        }
        if (repeat && frame >= loop_end) {
            notify(&EventListener::on_loop);
            // Keeps the overshoot: with a loop from 10 to 100, frame 100.5 continues at 10.5. The
            // second pass then applies that frame before the step ends.
            request_frame = frame - loop_end + loop_begin;
            frame_requested = true;
            first_pass = false;
            continue;
        }
        break;
    }
    ended = frame >= play_control.size;
    if (ended && !ended_before) {
        // Holds the last pose until a new frame is requested or the pause is lifted; ended_before
        // keeps on_end from repeating meanwhile.
        paused = true;
        if (disable_at_end) enable = false;
        notify(&EventListener::on_end);
    }
}

}  // namespace a3d
