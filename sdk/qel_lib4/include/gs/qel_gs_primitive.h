// The library's system shaders (fixed handles: vertex shaders 1-22, pixel shaders
// 0x10000-0x170000, the twelve system programs and three effect programs of the state
// record), the shared primitive buffers (sphere strips, quad, fan and rectangle index
// buffers) and the primitive draw of debug points and spheres.
#pragma once

#include <cstdint>

#include "gs/qel_gs_context.h"

namespace qel {

namespace gs {

// System vertex shader handles, in creation order.
enum system_vs : uint32_t {
    kSysVs2d = 1, kSysVs2d0, kSysVs2d2, kSysVs2dSpecular, kSysVs2dSpecular2, kSysVs2dNoColor,
    kSysVs2d0NoColor, kSysVsNvtx, kSysVsDvtx, kSysVsDvtx0, kSysVsDvtx2, kSysVsDsvtx, kSysVsDsvtx2,
    kSysVsVtx, kSysVsVtx0, kSysVsNvtx0, kSysVsNdvtx, kSysVsNdvtx0, kSysVsSimpleSkin, kSysVsSimpleStitch,
    kSysVsWivtx, kSysVsNvtx0PassThrough,
};
constexpr uint32_t kSystemVsCount = 22;
constexpr uint32_t kSystemPsCount = 23;
// The handle of system pixel shader i (0-22).
constexpr uint32_t system_ps(uint32_t index) { return (index + 1) << 16; }
constexpr uint32_t kSysPsDepthResolve = system_ps(11);
constexpr uint32_t kSysPsDepthToDepth = system_ps(12);
constexpr uint32_t kSysPsDepthToColor = system_ps(22);
constexpr uint32_t kSystemProgramCount = 12;

// The names of the system shaders, in creation order.
extern const char* const kSystemVsNames[kSystemVsCount];
extern const char* const kSystemPsNames[kSystemPsCount];

// A built-in container: its bytes, "SLLZ"-packed or plain.
struct system_blob_t {
    const char* name;
    const uint8_t* data;
    uint32_t size;
};
// The built-in containers: vertex shaders, pixel shaders and the effect programs (the
// twelve system programs, then the three further ones).
const system_blob_t* system_vs_blobs();
const system_blob_t* system_ps_blobs();
const system_blob_t* system_program_blobs();
constexpr uint32_t kSystemProgramBlobCount = kSystemProgramCount + 3;

// Creates the system shaders, the system programs from `first_program` to 11 and the three
// further programs. false when a shader did not get its handle (after the ASSERT).
bool system_shaders_create(uint32_t first_program);
void system_shaders_release();

// The shared sphere strips and index buffers of the state record.
bool primitive_buffers_create();
void primitive_buffers_release();
// Fills the 4-component sphere strip of `segments` segments (a multiple of 4); its vertex
// count. A null output only counts.
uint32_t sphere_strip(float (*output)[4], uint32_t segments);
// The same for the 3-component strip.
uint32_t sphere_strip3(float (*output)[3], uint32_t segments);

// Elements of the primitive draw.
struct primitive_point32_t { float data[8]; };
struct primitive_point48a_t { float data[12]; };
struct primitive_point48b_t { float data[12]; };
struct primitive_point80_t { float data[20]; };
struct primitive_point64_t { float data[16]; };
struct primitive_sphere4_t { float data[12]; };
struct primitive_sphere3_t { float data[4]; };

}  // namespace gs

}  // namespace qel
