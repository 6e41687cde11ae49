// Writers of the 2D layout database ("aet_db.bin") and of 2D layout set files: scenes with
// their compositions, layers, markers, videos, curves and cameras, every offset counted from the
// file's first byte. The set writer reports where it put each record, so that tests can damage
// one field of a well-formed file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// A curve: one value, or keys {frame, value, tangent} (two or more); none is the curve 0.
struct AetCurveIn {
    std::vector<float> frames;
    std::vector<float> values;
    std::vector<float> tangents;
};
AetCurveIn aet_value(float v);
AetCurveIn aet_keys(const std::vector<std::array<float, 3>>& keys);

struct AetMarkerIn {
    float frame = 0.0f;
    std::string name;
};

struct AetLayerVideoIn {
    uint8_t transfer_mode = 0;
    uint8_t track_matte = 0;
    AetCurveIn anchor_x, anchor_y, position_x, position_y, rotation;
    AetCurveIn scale_x = aet_value(1.0f);
    AetCurveIn scale_y = aet_value(1.0f);
    AetCurveIn opacity = aet_value(1.0f);
    bool has_3d = false;
    AetCurveIn anchor_z, position_z, orientation_x, orientation_y, orientation_z, rotation_x, rotation_y;
    AetCurveIn scale_z = aet_value(1.0f);
};

struct AetLayerIn {
    std::string name;
    float start = 0.0f;
    float end = 60.0f;
    float offset = 0.0f;
    float time_scale = 1.0f;
    uint16_t flags = 0x1;   // video on
    uint8_t item_type = 0;  // 1 video, 2 audio, 3 composition
    int32_t item = -1;      // index of the composition or video in the scene
    std::optional<std::pair<int32_t, int32_t>> parent;  // {composition, layer} of the scene
    std::vector<AetMarkerIn> markers;
    std::optional<AetLayerVideoIn> video = AetLayerVideoIn{};
    bool audio_block = false;
};

struct AetCompIn {
    std::vector<AetLayerIn> layers;
};

struct AetVideoIn {
    uint8_t red = 255, green = 255, blue = 255;
    uint16_t width = 0, height = 0;
    float source_rate = 1.0f;
    std::vector<uint32_t> sprite_ids;
};

struct AetSceneIn {
    std::string name = "scene";
    float start = 0.0f;
    float end = 60.0f;
    float fps = 60.0f;
    uint32_t width = 1280;
    uint32_t height = 768;
    std::optional<std::array<AetCurveIn, 3>> camera;
    std::vector<AetCompIn> comps;  // the last is the root composition
    std::vector<AetVideoIn> videos;
};

// Where the set writer put the records, by file offset.
struct AetSetPlaces {
    std::vector<uint32_t> scenes;
    std::vector<std::vector<uint32_t>> comps;                 // [scene][composition]
    std::vector<std::vector<std::vector<uint32_t>>> layers;   // [scene][composition][layer]
    std::vector<std::vector<uint32_t>> videos;                // [scene][video]
    std::vector<std::vector<std::vector<uint32_t>>> layer_videos;  // AetLayerVideo blocks, 0 none
};

Bytes aet_set_image(const std::vector<AetSceneIn>& scenes, AetSetPlaces* places = nullptr);

struct AetDbSetIn {
    uint32_t id = 0;
    std::string name;
    std::string file_name;  // relative to "./rom/2d/"
    uint32_t index = 0;
    uint32_t sprite_set_id = 0;
};
struct AetDbSceneIn {
    uint32_t id = 0;
    std::string name;
    uint32_t key = 0;  // set index << 16 | scene index
};
Bytes aet_db_image(const std::vector<AetDbSetIn>& sets, const std::vector<AetDbSceneIn>& scenes);

// A layer of a sample scene: one 32 x 32 solid video with its markers spread over 60 frames, or,
// with children, a composition of those video layers placed at their points.
struct SampleAetChild {
    std::string name;
    float x = 0.0f, y = 0.0f;
};
struct SampleAetLayer {
    std::string name;
    std::vector<std::string> markers;
    std::vector<SampleAetChild> children = {};
    float length = 60.0f;  // frames the layer plays (its markers stay spread over the first 60)
};
struct SampleAetScene {
    uint32_t id;
    std::string name;
    std::vector<SampleAetLayer> layers;
};

// The sample root's database: the layout sets a run loads (logo, title, menu, the match's
// plates, HUD and captions) and the scenes it plays from them.
Bytes sample_aet_db();

// The set files of the sample database, by path under the data path ("rom/2d/...").
struct SampleAetSetFile {
    std::string path;
    std::string what;
    std::function<Bytes()> write;
};
std::vector<SampleAetSetFile> sample_aet_set_files();

}  // namespace datagen
