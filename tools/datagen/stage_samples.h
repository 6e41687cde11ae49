// The stages of the sample root: for each of the 41 stages of the stage table its object set,
// field collision, lighting texts, cue sheet, music and scene categories, all synthetic. The
// object-set and authored-scene databases name what this table holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// The kind of ground a stage's collision file gives: a square floor walled in on four sides,
// a floor whose edge is open (a fighter pushed over it is out of the ring), or a floor in
// shallow water (a lower floor all round it).
enum class StageFloor { Walls, OpenEdge, Water };

struct SampleStage {
    std::string code;                   // "STG..."; its scene categories are code and "EFF" + code
    uint32_t objset;                    // the stage's object set
    std::vector<uint32_t> objects;      // the object numbers the stage draws
    std::string collision;              // its field collision file, under the data path
    std::vector<std::string> music;     // its streams, under the media path
    std::string sound_sheet;            // its cue sheet "rom/adx2_/<name>.acb"
    std::vector<std::string> cues;      // the cues of that sheet
    std::vector<int32_t> scenes;        // the uids of its introduction scenes
    float ring_size;                    // the side of the ring
    StageFloor floor;
};

// Stages 0 to 40 in the stage table's order.
const std::vector<SampleStage>& sample_stages();

// The code of a stage's lighting files: its code without "STG", in lower case ("tst"); the VX
// stages' are "du1" to "du5".
std::string stage_light_code(const std::string& code);

// The collision file of a floor kind around a ring of the given side.
Bytes stage_field_coli(StageFloor floor, float ring_size);

struct SampleStageFile {
    std::string path;  // under the root: "kovra_data/rom/..." or "kovra_media/..."
    std::string what;
    std::function<Bytes()> write;
};
// The files of every stage, each file once however many stages share it.
std::vector<SampleStageFile> sample_stage_files();

}  // namespace datagen
