// Layout queries: the screen placement of the named layers of a 2D layout scene at a frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fw/prj/vecmath/matrix4f.h"

// The layout of one video layer at the queried frame.
struct LayerStatus {
    prj::vecmath::Matrix4f matrix;
    float position[3];  // the anchor point on screen, in the scene's screen mode
    float anchor[3];
    float width;
    float height;
    uint8_t red, green, blue;
    float opacity;  // 0 to 1, times the opacities of the compositions above
    int32_t screen_mode;
};

using AetLayoutMap = std::map<std::string, LayerStatus>;

// Evaluates the scene (or the named layer) at the start marker or frame into the map.
void aet_get_layout(AetLayoutMap* layout, int32_t scene_id, const char* layer_name, uint32_t flags,
                    int32_t position_mode, const char* start_marker, float start_frame);
struct AetObjParam;
// The same from a copy of a full request (its scene id a database scene id).
void aet_get_layout_by_param(AetLayoutMap* layout, const AetObjParam& request);
// The status recorded under the layer name, or null.
const LayerStatus* aet_layout_find(const AetLayoutMap& layout, const char* layer_name);
