// 2D layout objects: initialisation from a request, the frame advance, the sound pass and the
// curves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/sound/sound.h"
#include "port/file.h"

// Evaluates layout curves and runs a 2D object: init turns a request into a frame range, a
// direction and settings, ctrl advances the frame, and ctrl_sound starts the audio of layers at
// that frame. These steps share frame, flags and the start_frame/end_frame pair, which init orders
// low to high, with AET_REVERSE giving the direction. The sound pass recurses between compositions
// and layers, converting time to each layer's own. init has to run before ctrl, because the step
// is derived from the scene pointer that the constructor leaves null.
bool float_is_zero(float x) { return std::fabs(x) <= 1e-6f; }

// Cubic Hermite interpolation over keys sorted by frame. The data holds n frames, then n value and
// tangent pairs. Outside the keyed range the first or last value holds; a missing or empty curve
// gives 0.
float aet_curve_eval(const AetFCurve* curve, float t)
{
    if (!curve || curve->count == 0) return 0.0f;
    const float* keys = rel_target<float>(curve->keys);
    if (!keys) return 0.0f;
    const uint32_t n = curve->count;
    // A single key is read as the bare value, with no frame or tangent.
    if (n == 1) return keys[0];
    const float* values = keys + n;  // {value, tangent} per key
    if (t <= keys[0]) return values[0];
    if (t >= keys[n - 1]) return values[2 * (n - 1)];
    // The search keeps keys[lo] <= t. Since t is below the last key here, lo ends at n - 2 at
    // most, so keys[i + 1] exists.
    uint32_t lo = 0;
    uint32_t hi = n;
    for (;;) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (mid == lo) break;
        if (keys[mid] <= t) lo = mid;
        else hi = mid;
    }
    const uint32_t i = lo;
    const float d = keys[i + 1] - keys[i];
    // Two keys on one frame (or out of order) leave no interval to interpolate over.
    if (!(d > 0.0f)) return values[2 * i];
    const float u = (t - keys[i]) / d;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float v0 = values[2 * i], m0 = values[2 * i + 1];
    const float v1 = values[2 * (i + 1)], m1 = values[2 * (i + 1) + 1];
    // Tangents are slopes per frame, hence the factor d. With keys at 0 and 10, values 0 and 1 and
    // zero tangents, t = 2.5 gives u = 0.25 and 0.1875 - 0.03125 = 0.15625.
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * v0 + (3.0f * u2 - 2.0f * u3) * v1 +
           d * ((u3 - 2.0f * u2 + u) * m0 + (u3 - u2) * m1);
}

AetObj::AetObj()
    : scene_id(0xFFFFFFFF),
      scene(nullptr),
      comp(nullptr),
      layer(nullptr),
      start_frame(0.0f),
      end_frame(0.0f),
      flags(0),
      sprite_layer(-1),
      sprite_layer_offset(0),
      priority(3),
      position_mode(9),
      position{},
      rotation{},
      scale{},
      anchor{},
      speed(0.0f),
      color{},
      frame(0.0f),
      screen_mode(9),
      snap(0),
      flip_x(0.0f),
      flip_y(0.0f),
      mask_pending(0),
      mask_alpha(0.0f),
      sound_port(2),
      sound_search(0)
{
}

AetObj::~AetObj() = default;

// Later sources of the range override earlier ones: scene, layer, markers, then non-negative
// request frames.
void AetObj::init(const AetObjParam& request, const AetScene* s, const AetComp* c, const AetLayer* l,
                  const AetMarker* start_marker, const AetMarker* end_marker, int32_t mode)
{
    start_frame = s->start_frame;
    // Scene and layer ends are exclusive, so the last played frame is one less; marker frames are
    // taken as they stand.
    end_frame = s->end_frame - 1.0f;
    if (l) {
        start_frame = l->start_frame;
        end_frame = l->end_frame - 1.0f;
    }
    if (start_marker) start_frame = start_marker->frame;
    if (end_marker) end_frame = end_marker->frame;
    // Clamps to the scene's range even when a single layer plays. std::max keeps the upper bound
    // from falling below the lower, which std::clamp requires.
    if (request.start_frame >= 0.0f) start_frame = std::clamp(request.start_frame, s->start_frame, std::max(s->start_frame, s->end_frame));
    if (request.end_frame >= 0.0f) end_frame = std::clamp(request.end_frame, s->start_frame, std::max(s->start_frame, s->end_frame));
    // Dropping the low bits starts with clean state and leaves the direction to the comparison
    // below: start 50 and end 10 become the range 10 to 50 with AET_REVERSE set, and frame begins
    // at 50.
    flags = request.flags & 0xFFFF0000u;
    if (start_frame > end_frame) {
        flags |= AET_REVERSE;
        std::swap(start_frame, end_frame);
    }
    frame = (flags & AET_REVERSE) ? end_frame : start_frame;
    flip_x = (flags & AET_FLIP_X) ? -1.0f : 1.0f;
    flip_y = (flags & AET_FLIP_Y) ? -1.0f : 1.0f;

    scene_id = uint32_t(request.scene_id);
    scene = s;
    comp = c;
    layer = l;
    sprite_layer = request.sprite_layer;
    sprite_layer_offset = request.sprite_layer_offset;
    priority = request.priority;
    position_mode = request.position_mode;
    std::memcpy(position, request.position, sizeof(position));
    std::memcpy(rotation, request.rotation, sizeof(rotation));
    std::memcpy(scale, request.scale, sizeof(scale));
    std::memcpy(anchor, request.anchor, sizeof(anchor));
    speed = request.speed;
    std::memcpy(color, request.color, sizeof(color));
    screen_mode = mode;
    snap = request.snap ? 1 : 0;
    mask_pending = 0;
    mask_alpha = 0.0f;

    sprite_by_name = request.sprite_by_name;
    sound_dir = request.sound_dir;
    sound_by_name = request.sound_by_name;
    sound_port = request.sound_port;
    sprite_by_id = request.sprite_by_id;
    sound_search = request.sound_search ? 1 : 0;
}

// The rate assumes 60 calls a second: a 30 fps scene at speed 1 moves 0.5 frame a call.
float AetObj::frame_step() const
{
    const float step = scene->fps * speed / 60.0f;
    return (flags & AET_REVERSE) ? -step : step;
}

// Uses the same bounds as ctrl but changes nothing and ignores AET_STOP, AET_LOOP and AET_HOLD.
bool AetObj::end_reachable() const
{
    // The advance adds the same step every time: a frame that one step does not move towards
    // the end stays where it is, or goes further away, for good. (NaN compares false.)
    const float next = frame + frame_step();
    if (flags & AET_REVERSE) return std::isfinite(start_frame) && (frame < start_frame || next < frame);
    return std::isfinite(end_frame) && (frame > end_frame || next > frame);
}

// True only when the frame has passed the end with neither loop nor hold set. The comparison is
// strict, so the end frame itself still plays.
bool AetObj::ctrl()
{
    if (flags & AET_STOP) return false;
    frame += frame_step();
    if (!(flags & AET_REVERSE)) {
        if (frame > end_frame) {
            if (flags & AET_LOOP) {
                // The overshoot is dropped: every loop restarts exactly on the first frame, where
                // audio with a local time of 0 can start again.
                frame = start_frame;
                return false;
            }
            if (flags & AET_HOLD) {
                frame = end_frame;
                // AET_STOP stays clear, so a later call steps on from the end and is clamped here
                // again. set_frame does not clear AET_END.
                flags |= AET_END;
                return false;
            }
            return true;
        }
    } else if (frame < start_frame) {
        if (flags & AET_LOOP) {
            frame = end_frame;
            return false;
        }
        if (flags & AET_HOLD) {
            frame = start_frame;
            flags |= AET_END;
            return false;
        }
        return true;
    }
    return false;
}

void AetObj::ctrl_sound()
{
    if (layer) ctrl_sound_layer(layer, frame);
    else ctrl_sound_comp(comp, frame);
}

// t is in this composition's own time; layers are visited from last to first.
void AetObj::ctrl_sound_comp(const AetComp* c, float t)
{
    if (!c) return;
    const AetLayer* layers = rel_target<AetLayer>(c->layers);
    for (uint32_t i = c->layer_count; i-- > 0;) ctrl_sound_layer(&layers[i], t);
}

namespace {

// Removes the first occurrence of `part`; false when there is none.
bool cut_first(std::string& text, const char* part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos) return false;
    text.erase(at, std::strlen(part));
    return true;
}

const char* const kAetVoiceFolders[] = {"rom/tv/sound/voice/", "rom/sound/voice/", "rom/terminal/sound/voice/"};

}  // namespace

void AetObj::ctrl_sound_layer(const AetLayer* l, float t)
{
    if (!(l->start_frame <= t && t < l->end_frame) || !(l->flags & AET_LAYER_AUDIO)) return;
    // A layer starting at 30 with scale 2 and offset 0 has local time 4 at t = 32; a nested
    // composition gets that value as its t.
    const float local = (t - l->start_frame) * l->time_scale + l->offset_frame;
    if (l->item_type == AET_ITEM_COMP) {
        ctrl_sound_comp(rel_target<AetComp>(l->item), local);
        return;
    }
    // Audio starts only where local time is exactly 0, so the frames that follow do not start it
    // again.
    if (l->item_type != AET_ITEM_AUDIO || local != 0.0f) return;
    std::string name = aet_name(l->name);
    // The replacement happens before the extension tests, so the new name needs its own .aif or
    // .mp3 to be played.
    if (auto it = sound_by_name.find(name); it != sound_by_name.end()) name = it->second;
    if (cut_first(name, ".aif")) play_sound_port(sound_port, name.c_str());
    if (!cut_first(name, ".mp3")) return;
    std::string path;
    if (!sound_dir.empty()) {
        // No separator is added, so sound_dir has to end with its own slash.
        path = sound_dir + name + ".adx";
    } else if (sound_search) {
        int found = 0;
        for (const char* folder : kAetVoiceFolders) {
            const std::string candidate = folder + name + ".adx";
            if (file_exists(candidate.c_str())) {
                path = candidate;
                ++found;
            }
        }
        // A name found in several folders is ambiguous and plays nothing, as does one found in
        // none.
        if (found != 1) path.clear();
    }
    if (!path.empty() && file_exists(path.c_str())) play_sound_stream(1, path.c_str(), false);
}

void AetObj::set_play(bool on)
{
    if (on) flags &= ~AET_STOP;
    else flags |= AET_STOP;
}

// Hiding leaves AET_STOP alone, so a hidden object still advances and can end.
void AetObj::set_visible(bool on)
{
    if (on) flags &= ~AET_HIDE;
    else flags |= AET_HIDE;
}

void AetObj::set_position(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void AetObj::set_scale(float x, float y, float z)
{
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
}

void AetObj::set_rotation(float x, float y, float z)
{
    rotation[0] = x;
    rotation[1] = y;
    rotation[2] = z;
}

void AetObj::set_alpha(float alpha) { color[3] = alpha; }

void AetObj::set_color(float red, float green, float blue, float alpha)
{
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    color[3] = alpha;
}

// The value is not clamped; the next ctrl call that advances applies the range to it.
void AetObj::set_frame(float value) { frame = value; }
void AetObj::set_speed(float value) { speed = value; }
void AetObj::set_priority(int32_t value) { priority = value; }
