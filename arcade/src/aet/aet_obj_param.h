// The request that creates a 2D layout object, and the creation call.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Object flags taken over from a request (bits 16 to 31).
constexpr uint32_t AET_LOOP = 0x10000;
constexpr uint32_t AET_HOLD = 0x20000;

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
