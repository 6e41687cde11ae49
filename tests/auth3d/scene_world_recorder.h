// A SceneWorld that writes every call of the events and the scene display as one line, with
// scripted answers for the lookups.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d_event.h"
#include "arcade/src/rob/rob_impl.h"

// Turns the scene calls into text lines in calls, or answers them from the maps, sets and flags
// that a test fills in beforehand. Being constructed installs it as the scene world, so code under
// test reaches it without being handed a pointer. A test scripts the answers, runs the code, then
// compares the lines from take(). Most overrides go through add(), while the two with a list of
// variable length build their line piece by piece. Lookups of motions, objects, textures and sound
// leave no line.
class SceneWorldRecorder : public a3d::SceneWorld {
public:
    // One recorder is meant to live at a time: the destructor installs null and does not put back
    // a world that was set before.
    SceneWorldRecorder() { a3d::set_scene_world(this); }
    ~SceneWorldRecorder() override { a3d::set_scene_world(nullptr); }

    std::vector<std::string> calls;
    std::map<std::string, int32_t> motions;   // name -> id
    std::set<int32_t> loaded_motions;
    std::map<std::string, int32_t> objects;   // name -> id
    std::map<std::string, int32_t> textures;  // name -> id
    std::set<int32_t> present_textures;
    bool sound = true;
    bool layout_ready = true;

    // The swap leaves calls empty, so each take() returns just the lines added since the previous
    // one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    void rob_reset(int32_t slot) override { add("reset %d", slot); }
    void rob_start_position(int32_t slot, const RobStartPos& p) override
    {
        add("place %d kind %d flag %d option %d third %d at (%g,%g,%g) facing %d vitality %d", slot, p.kind, p.active,
            p.start_option, p.clear_drank, p.x, p.y, p.z, p.facing, p.vitality);
    }
    void rob_active(int32_t slot, bool on) override { add("active %d %d", slot, on ? 1 : 0); }
    void rob_frame(int32_t slot, float frame) override { add("frame %d %g", slot, frame); }
    void rob_motion(int32_t slot, int32_t id) override { add("motion %d %d", slot, id); }
    void rob_option(int32_t slot, uint8_t option) override { add("option %d %d", slot, option); }
    void rob_voice(int32_t slot, const char* name) override { add("voice %d %s", slot, name); }
    int32_t find_motion(const char* name) override
    {
        // A name without a script gives -1. find() is used because operator[] would add the name
        // with id 0.
        auto it = motions.find(name);
        return it == motions.end() ? -1 : it->second;
    }
    bool motion_loaded(int32_t id) override { return loaded_motions.count(id) != 0; }
    void effect_spawn(int32_t id, int32_t kind, const float* r, int32_t count) override
    {
        // The list can outgrow the buffer of add(), so each number is formatted alone and
        // appended. Id 3, kind 1 and values {0.5, 2} give "spawn 3 1 {0.5,2}".
        std::string line = "spawn " + std::to_string(id) + " " + std::to_string(kind) + " {";
        for (int32_t i = 0; i < count; ++i) line += format("%s%g", i ? "," : "", r[i]);
        calls.push_back(line + "}");
    }
    void effect_command(int32_t id, int32_t a, int32_t b) override { add("command %d %d %d", id, a, b); }
    void effect_frame_rate(FrameRateControl* rate) override
    {
        // The rate is told apart by its address, so an equal rate stored elsewhere is logged as
        // "other".
        add("effect rate %s", rate == a3d::get_frame_rate_time_stop() ? "stop" : rate == get_sys_frame_rate() ? "system" : "other");
    }
    bool sound_ready() override { return sound; }
    void play_cue(const char* name) override { add("cue %s", name); }
    void set_fade(float r, float g, float b, float a) override { add("fade (%g,%g,%g,%g)", r, g, b, a); }
    void clear_fade() override { add("clear fade"); }
    bool layout_set_ready(uint32_t set) override
    {
        // Unlike the other lookups this one is logged, so a test can see when and how often the
        // code polls.
        add("set ready? %u", set);
        return layout_ready;
    }
    void layout_restart(AetParamHandle& layout) override
    {
        // Passing a null pointer to %s is undefined, hence the substitute text.
        add("layout %d %s", layout.param.scene_id, layout.param.layer_name ? layout.param.layer_name : "(null)");
    }

    void entry(int32_t id) override { add("entry %d", id); }
    void entry_alpha(int32_t id, float a) override { add("entry %d alpha %g", id, a); }
    void entry_color(int32_t id, float r, float g, float b, float a) override
    {
        add("entry %d color (%g,%g,%g,%g)", id, r, g, b, a);
    }
    void entry_mode(int32_t id, int32_t mode) override { add("entry %d mode %d", id, mode); }
    void set_entry_flags(uint32_t flags) override { add("flags 0x%x", flags); }
    void set_texture_change(int32_t count, const int32_t (*pairs)[2]) override
    {
        std::string line = "textures " + std::to_string(count);
        // Pairs {5,9} and {6,10} give "textures 2 5>9 6>10".
        for (int32_t i = 0; i < count; ++i) line += format(" %d>%d", pairs[i][0], pairs[i][1]);
        calls.push_back(line);
    }
    void set_morph(int32_t id, float weight) override { add("morph %d %g", id, weight); }
    int32_t find_object(const char* name) override
    {
        auto it = objects.find(name);
        return it == objects.end() ? -1 : it->second;
    }
    int32_t find_texture(const char* name) override
    {
        auto it = textures.find(name);
        return it == textures.end() ? -1 : it->second;
    }
    bool texture_exists(int32_t id) override { return present_textures.count(id) != 0; }
    // Elements 3, 7 and 11 are printed as x, y and z: the last column of the first three rows.
    void draw_axes(const prj::vecmath::Matrix4f& m) override { add("axes at (%g,%g,%g)", m.m[3], m.m[7], m.m[11]); }
    void label(const prj::vecmath::Matrix4f& m, const char* text) override
    {
        add("label \"%s\" at (%g,%g,%g)", text, m.m[3], m.m[7], m.m[11]);
    }

private:
    static std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)))
    {
        // Text beyond 255 characters is cut. The return makes a std::string before the buffer goes
        // away.
        char buffer[256];
        va_list args;
        va_start(args, f);
        std::vsnprintf(buffer, sizeof buffer, f, args);
        va_end(args);
        return buffer;
    }
    // The attribute counts the hidden this as argument 1, so the format is 2 here but 1 in the
    // static format().
    void add(const char* f, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[256];
        va_list args;
        va_start(args, f);
        std::vsnprintf(buffer, sizeof buffer, f, args);
        va_end(args);
        calls.emplace_back(buffer);
    }
};
