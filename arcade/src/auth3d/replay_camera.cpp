// The replay camera of the short replay: the eye at one of nine grid points over the stage,
// across the line between the fighters, looking at them (or at the winner when they are apart)
// with a lag of a dozen frames and a hand-held sway.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "arcade/src/auth3d/gamecam.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/crt_rand.h"

namespace {

// The smallest fighter separation that the field of view is computed with.
constexpr float kMinSeparation = 2.0f;

// Every reset assigns into this one object, so a pointer from get_replay_camera stays valid across
// resets.
constinit ReplayCamera g_replay_camera;

float distance3(const float* a, const float* b)
{
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

// Random start phases of 0 to 0.99 radians make each replay sway differently; amplitudes and steps
// keep their values.
void CameraSway::reset()
{
    phase_a = float(crt_rand() % 100) * 0.01f;
    phase_b = float(crt_rand() % 100) * 0.01f;
    x = z = y = 0.0f;
}

// x and z trace a circle while y bobs at its own rate. With the default steps a circle takes about
// 140 frames (2 pi / 0.045) and a bob about 63.
void CameraSway::step()
{
    y = std::sin(phase_b) * amplitude_b;
    phase_b += step_b;
    x = std::sin(phase_a) * amplitude_a;
    z = std::cos(phase_a) * amplitude_a;
    phase_a += step_a;
}

void ReplayCamera::reset(bool keep_swapping)
{
    *this = ReplayCamera();
    continuous = keep_swapping;
    camera_reset();
    const float d = camera_world()->stage_distance();
    centre_radius = d * 0.25f;
    grid_spacing = d / 3.0f;
    const float s = grid_spacing;
    const float row[3] = {-s, 0.0f, s};
    // The nine points are all pairs of row values: with a stage distance of 12 the spacing is 4,
    // and i = 5 gives x = 0, z = 4.
    for (int i = 0; i < 9; ++i) {
        grid[i][0] = row[i / 3];
        grid[i][1] = row[i % 3];
    }
    sway.reset();
}

void ReplayCamera::look_target(const float* p0, const float* p1, float* out) const
{
    int32_t winner = 0, kind = -1;
    // With no game in progress there is no winner to look at: the midpoint then.
    if (distance3(p0, p1) <= 5.0f || !camera_world()->round_result(&winner, &kind)) {
        for (int i = 0; i < 3; ++i) out[i] = (p0[i] + p1[i]) * 0.5f;
        return;
    }
    bool first = winner == 0;
    // Result kind 3 swaps the sides, so winner 0 then looks at p1.
    if (kind == 3) first = !first;
    std::memcpy(out, first ? p0 : p1, 3 * sizeof(float));
}

void ReplayCamera::push(const float* p0, const float* p1)
{
    float(*e)[3] = history[history_index];
    std::memcpy(e[0], p0, sizeof e[0]);
    std::memcpy(e[1], p1, sizeof e[1]);
    for (int i = 0; i < 2; ++i) {
        if (continuous) e[i][1] += 0.25f;
        e[i][1] = std::max(e[i][1], 0.0f);
    }
    // The index now names the oldest entry, the next to be overwritten; index + 11 modulo 12 is
    // the newest.
    history_index = (history_index + 1) % 12;
}

void ReplayCamera::choose_point()
{
    const float(*newest)[3] = history[(history_index + 11) % 12];
    float c[3];
    look_target(newest[0], newest[1], c);
    // Unit normal, on the ground, to the line between the fighters. Fighters at x = -1 and x = 1
    // with equal z give (0, -1); fighters on the same spot would give a zero vector, hence the
    // fallback.
    prj::vecmath::Vector2<float> n(newest[1][2] - newest[0][2], newest[0][0] - newest[1][0]);
    if (n.x == 0.0f && n.y == 0.0f)
        n.set(0.0f, 1.0f);
    else
        n.normalize();

    CamPointRank ranks[9];
    for (int i = 0; i < 9; ++i) {
        const float gx = grid[i][0] - c[0], gz = grid[i][1] - c[2];
        // The cross product is the point's distance from the axis through the look target along n,
        // so the points most squarely side-on sort first.
        ranks[i] = {std::fabs(n.y * gx - n.x * gz), std::sqrt(gx * gx + gz * gz), grid[i]};
    }
    std::stable_sort(ranks, ranks + 9,
                     [](const CamPointRank& a, const CamPointRank& b) { return a.axis_distance < b.axis_distance; });

    // The sign tells which side of the fighters the old eye is on. Keeping that side stops them
    // from changing left and right on screen.
    const float s = (eye[0] - c[0]) * n.x + (eye[2] - c[2]) * n.y;
    const CamPointRank* chosen = nullptr;
    for (const CamPointRank& r : ranks) {
        if (r.look_distance < 5.0f) continue;
        prj::vecmath::Vector2<float> dir(r.point[0] - c[0], r.point[1] - c[2]);
        dir.normalize();
        const float dot = dir.x * n.x + dir.y * n.y;
        // At least 0.5 means within 60 degrees of the axis.
        if (std::fabs(dot) >= 0.5f && (dot < 0.0f) == (s < 0.0f)) {
            chosen = &r;
            break;
        }
    }
    // With no match, side and angle are dropped and the distance limit falls to 4; failing that,
    // the point nearest the axis is taken.
    if (!chosen) {
        for (const CamPointRank& r : ranks) {
            if (r.look_distance >= 4.0f) {
                chosen = &r;
                break;
            }
        }
    }
    if (!chosen) chosen = &ranks[0];
    eye[0] = chosen->point[0];
    eye[2] = chosen->point[1];
    near_centre = std::fabs(c[0]) < centre_radius && std::fabs(c[2]) < centre_radius;
}

void ReplayCamera::update(const float* p0, const float* p1)
{
    if (!initialised) {
        // Filling the whole ring first means the lagged read below never meets an unset entry.
        for (int i = 0; i < 12; ++i) push(p0, p1);
        initialised = 1;
    }
    push(p0, p1);

    if (frame_counter == 0 || reselect) {
        choose_point();
        // Continuous replays alternate low and high eyes; the first pick after a reset, where side
        // is 0, goes by near_centre.
        if (continuous && side != 0)
            side = side == 1 ? 2 : 1;
        else
            side = near_centre ? 1 : 2;
        eye[1] = side == 1 ? 0.5f : 1.5f;
        const float(*newest)[3] = history[(history_index + 11) % 12];
        look_target(newest[0], newest[1], look);
        // Zero marks a new view, so the field of view below jumps to its value instead of easing.
        fov = 0.0f;
        reselect = 0;
        frame_counter = 0;
        camera_request_update();
    }

    // After this frame's push, the oldest entry is 11 updates behind.
    const float(*oldest)[3] = history[history_index];
    float a[3] = {oldest[0][0], std::max(oldest[0][1], 0.5f), oldest[0][2]};
    float b[3] = {oldest[1][0], std::max(oldest[1][1], 0.5f), oldest[1][2]};
    float t[3];
    look_target(a, b, t);
    // Each frame closes 5% of the gap, half of it in about 14 frames; height closes only 2%, so
    // jumps move the view less.
    look[0] = 0.95f * look[0] + 0.05f * t[0];
    look[2] = 0.95f * look[2] + 0.05f * t[2];
    look[1] = 0.98f * look[1] + 0.02f * t[1];

    const float w = distance3(eye, look);
    // Takes effect on the next update; this frame still uses the present eye.
    if (w < 4.0f) reselect = 1;

    const float sep = std::max(kMinSeparation, distance3(oldest[0], oldest[1]));
    // Separation 4 seen from 10 away gives 30 when continuous, 25 otherwise.
    const float aimed = std::clamp(continuous ? sep / w * 75.0f : (sep + 1.0f) / w * 50.0f, 10.0f, 40.0f);
    if (fov == 0.0f) {
        fov_target = aimed;
        fov_hold = 29;
        fov = aimed;
    } else {
        if (fov_hold > 0) {
            // The target stays fixed during the hold, then changes only for a difference of 6 or
            // more, so small movements cause no zooming.
            --fov_hold;
        } else if (std::fabs(fov_target - aimed) >= 6.0f) {
            fov_target = aimed;
            fov_hold = 30;
        }
        // The step of 0.6 is smaller than the dead band of 1, so it cannot overshoot and
        // oscillate.
        if (std::fabs(fov_target - fov) >= 1.0f) fov += fov_target > fov ? 0.6f : -0.6f;
    }

    ++frame_counter;
    // Wrapping to 0 makes the next update choose a new point, so a continuous view lasts at most
    // 120 updates.
    if (frame_counter > 119 && continuous) frame_counter = 0;

    camera_set_view_point(eye);
    // The sway goes on a copy; added to look itself it would feed into the smoothing.
    float interest[3] = {look[0], look[1], look[2]};
    if (!continuous) {
        interest[0] += sway.x;
        interest[1] += sway.y;
        interest[2] += sway.z;
    }
    camera_set_interest(interest);
    camera_set_fov(fov);
    camera_set_roll(0.0f);
    sway.step();
}

ReplayCamera* get_replay_camera() { return &g_replay_camera; }

// This leaves the grid all zero; replay_camera_reset must run before updates to spread the points
// over the stage.
void static_objects_fight_camera() { g_replay_camera = ReplayCamera(); }

void replay_camera_reset(bool continuous) { g_replay_camera.reset(continuous); }

void replay_camera_update(const float* p0, const float* p1, bool continuous)
{
    // Set before the update because push already reads it; it overrides the value given at reset.
    g_replay_camera.continuous = continuous;
    g_replay_camera.update(p0, p1);
}
