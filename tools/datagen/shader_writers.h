// Writes shader byte code in the form the platform stand-in reads (a "DXBC" header, a chunk
// table, the program chunk and the signature chunks), and the graphics library's shader
// containers around it: the stage containers "GSVS", "GSPS", "GSGS", "GSHS", "GSDS" and the
// effect container "GSFX". Every size, offset and checksum is filled from the parts given,
// so that tests and fuzz seeds start from valid bytes and damage them on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// One parameter of a signature chunk.
struct ShaderParam {
    std::string name;
    uint32_t index = 0;
    uint32_t reg = 0;
    uint8_t mask = 0xF;
    uint8_t rw_mask = 0xF;
    uint32_t system_value = 0;  // 0 none, 1 position, 6 vertex id ...
    uint32_t component_type = 3;  // float
};

// Program types of the version word.
enum ShaderStage : uint32_t { STAGE_PIXEL = 0, STAGE_VERTEX = 1, STAGE_GEOMETRY = 2, STAGE_HULL = 3, STAGE_DOMAIN = 4, STAGE_COMPUTE = 5 };

struct ShaderCodeDesc {
    uint32_t stage = STAGE_VERTEX;
    std::vector<ShaderParam> inputs;
    std::vector<ShaderParam> outputs;
    uint32_t control_points = 3;        // hull shaders
    uint32_t group[3] = {8, 8, 1};      // compute shaders
    uint32_t body_words = 24;           // further words of the program chunk
    uint32_t seed = 1;                  // varies those words (and so the code's checksum)
    bool signatures = true;             // false: no "ISGN"/"OSGN" chunks at all
};

// The byte code; every offset and size consistent.
Bytes shader_bytecode(const ShaderCodeDesc& desc);

// A signature element word of a vertex container: semantic id, component type (bits 6-7 of
// byte 1), input register, component mask (low four bits of byte 3) and read mask (high four).
uint32_t signature_element(uint8_t semantic, uint8_t reg, uint8_t mask = 0xF, uint8_t read = 0xF, uint8_t type = 3);

struct StageContainerDesc {
    std::string magic = "GSVS";  // the layout follows: "GSVS" has the signature and format blocks
    uint32_t version = 0x00050001;
    uint64_t flags = 0;          // bits 32-35 are replaced by the sampler count unless keep_sampler_count
    bool keep_sampler_count = false;
    uint8_t id[16] = {};
    std::vector<uint32_t> samplers;  // at most 15
    uint32_t signature[32] = {};
    std::string vertex_format;       // at most 127 characters written
    Bytes code;
};

// The header (0x80 bytes, 0x180 for vertex containers) followed by the byte code, with the
// zlib CRC-32 of the code and, for vertex containers, of the signature block.
Bytes stage_container(const StageContainerDesc& desc);

// The 32-byte name key of an effect: the 16-bit sum of the lower-cased name bytes, then the
// lower-cased name in 30 bytes, zero-padded (plain ASCII names).
Bytes name_key(const std::string& name);

struct EffectContainerDesc {
    std::string name = "default";
    uint32_t version = 0x00050001;
    Bytes vs, ps, gs;       // whole stage containers; empty: the stage is absent
    Bytes hs, ds;           // a tessellation block is written when either is given
};

// The 0x50-byte header and the sub-containers, each on a 16-byte boundary.
Bytes effect_container(const EffectContainerDesc& desc);

// Offsets of the fields that tests damage.
constexpr size_t kFxEntryVs = 0x30, kFxEntryPs = 0x38, kFxEntryGs = 0x40, kFxEntryTess = 0x48;

}  // namespace test_support
