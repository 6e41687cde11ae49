// The request that creates a 2D layout object, and the creation call.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Object flags. The low 16 bits are the object's state; a request's flags give bits 16 to 31.
constexpr uint32_t AET_END = 0x1;      // held on the last frame of its range
constexpr uint32_t AET_REVERSE = 0x2;  // plays from the end of its range to its start
constexpr uint32_t AET_STOP = 0x4;     // the frame does not advance
constexpr uint32_t AET_HIDE = 0x8;     // nothing is drawn
constexpr uint32_t AET_LOOP = 0x10000;
constexpr uint32_t AET_HOLD = 0x20000;
constexpr uint32_t AET_FLIP_X = 0x40000;
constexpr uint32_t AET_FLIP_Y = 0x80000;
constexpr uint32_t AET_CENTER = 0x100000;  // the scene centre is the anchor
constexpr uint32_t AET_OUTLINE = 0x200000;

struct AetObjParam {
    int32_t scene_id = -1;             // database scene id
    const char* layer_name = nullptr;  // a layer played alone; null plays the root composition
    const char* start_marker = nullptr;
    const char* end_marker = nullptr;
    float start_frame = -1.0f;  // negative: not given
    float end_frame = -1.0f;
    uint32_t flags = 0;
    int32_t sprite_layer = -1;  // -1 uses the sprite manager's current layer
    int32_t sprite_layer_offset = 0;
    int32_t priority = 7;
    int32_t position_mode = 9;  // screen mode of `position`
    bool snap = true;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float anchor[3] = {0.0f, 0.0f, 0.0f};
    float speed = 1.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::map<std::string, int32_t> sprite_by_name;
    std::string sound_dir;
    std::map<std::string, std::string> sound_by_name;
    int32_t sound_port = 1;
    std::map<uint32_t, uint32_t> sprite_by_id;
    bool sound_search = false;
};

// The new object's id, 0 on failure.
uint32_t aet_create_object(const AetObjParam& request);

// A request and the object made from it (-1: none); used by the 2D events of authored scenes.
struct AetParamHandle {
    AetObjParam param;
    uint32_t id = 0xFFFFFFFF;

    AetParamHandle() = default;
    AetParamHandle(const AetParamHandle&) = delete;
    // Frees the held object and takes over the other's request.
    AetParamHandle& operator=(const AetParamHandle& other);
    // Creates the object of the request and makes it play; no object for a negative scene id.
    void create();
    void release();
};

// A layout set tied to the sprite set its layers draw from.
struct AetSetHandle {
    uint32_t set_id = 0xFFFFFFFF;
    uint32_t sprite_set_id = 0xFFFFFFFF;
    bool loaded = false;

    void set(uint32_t id);
    // One more reference of both sets.
    void load();
    void unload();
    void reset();
    bool is_loading() const;
};

// Owns one object (0: none): replacing or releasing the handle frees it.
struct AetHandle {
    uint32_t id = 0;

    void create(int32_t scene_id, const char* layer_name, int32_t priority, uint32_t flags, const char* start_marker,
                const char* end_marker);
    void create_from_param(const AetObjParam& request);
    void release();
    // True when there is no object or it has ended (freed and forgotten when asked).
    bool wait_end(bool free_when_ended);
    bool is_valid() const { return id != 0; }
    uint32_t get_id() const { return id; }
    // Takes the id only when the handle holds none.
    void adopt(uint32_t other);
    float get_frame() const;
    void set_visible(bool on) const;
    void set_play(bool on) const;
    void set_frame(float frame) const;
    void set_alpha(float alpha) const;
    void set_position(float x, float y, float z) const;
};
