// The records that cross the boundary between the host and the module.
#pragma once

#include <cstddef>
#include <cstdint>

class MediaInterface;

namespace qel {
class cgs_device_context;
}

// Start record handed to module_start (host format, 64 bytes).
struct HostRecord {
    uint64_t reserved;            // 0x00 not read
    const void* system_block;     // 0x08 SDK system block (qel::sl::library_record_t)
    const void* graphics_block;   // 0x10 SDK graphics block; may be null
    const void* collision_block;  // 0x18 SDK collision block
    MediaInterface* media;        // 0x20 the host's media interface
    const char* root_path;        // 0x28 NUL-terminated root path
    void* callback_slot;          // 0x30 host variable that receives the frame callback
    uint64_t options;             // 0x38 option word
};
static_assert(sizeof(HostRecord) == 64);
static_assert(offsetof(HostRecord, reserved) == 0x00);
static_assert(offsetof(HostRecord, system_block) == 0x08);
static_assert(offsetof(HostRecord, graphics_block) == 0x10);
static_assert(offsetof(HostRecord, collision_block) == 0x18);
static_assert(offsetof(HostRecord, media) == 0x20);
static_assert(offsetof(HostRecord, root_path) == 0x28);
static_assert(offsetof(HostRecord, callback_slot) == 0x30);
static_assert(offsetof(HostRecord, options) == 0x38);

// One player's pad as the host reports it (384 bytes; the module reads the named fields).
struct HostPad {
    uint32_t buttons;         // 0x00
    uint8_t unused_04[12];
    float stick1_x;           // 0x10
    float stick1_y;           // 0x14
    float stick2_x;           // 0x18
    float stick2_y;           // 0x1C
    uint8_t unused_20[0xC4 - 0x20];
    uint8_t trigger1;         // 0xC4
    uint8_t trigger2;         // 0xC5
    uint8_t unused_c6[384 - 0xC6];
};
static_assert(sizeof(HostPad) == 384);
static_assert(offsetof(HostPad, buttons) == 0x00);
static_assert(offsetof(HostPad, stick1_x) == 0x10);
static_assert(offsetof(HostPad, stick1_y) == 0x14);
static_assert(offsetof(HostPad, stick2_x) == 0x18);
static_assert(offsetof(HostPad, stick2_y) == 0x1C);
static_assert(offsetof(HostPad, trigger1) == 0xC4);
static_assert(offsetof(HostPad, trigger2) == 0xC5);

// Output bits of FrameRecord::flags (the module only sets them; the host clears them).
enum FrameFlag : uint32_t {
    FRAME_FLAG_SUSPENDED = 1u << 0,       // in
    FRAME_FLAG_START_ALLOWED = 1u << 1,   // in
    FRAME_FLAG_START_ACCEPTED = 1u << 2,  // out
    FRAME_FLAG_START_REFUSED = 1u << 3,   // out: home console, start while bit 1 clear
    FRAME_FLAG_START_TITLE = 1u << 4,     // out: with bit 2, the start came from the title
    FRAME_FLAG_RESULT_REPORT = 1u << 5,   // out: report_chara and report_stage hold a result
    FRAME_FLAG_CHARA_CHOSEN = 1u << 8,    // out: report_chara holds side 1's character
    // out: a fatal data error. A data file the game needs is missing or cannot be read;
    // data_error_path names it as the game asked for it and data_error_reason says why. Set in
    // every frame from the one in which it happened; the module runs no more game work, and
    // the host is expected to end the run (module_stop still stops cleanly).
    FRAME_FLAG_DATA_ERROR = 1u << 9,
    FRAME_FLAG_MEMORY_OVERLAY = 1u << 31, // in
};

// Sizes of the data error texts of the frame record.
constexpr size_t kDataErrorPathSize = 384;
constexpr size_t kDataErrorReasonSize = 128;

// Per-frame record handed to the frame callback (host format, at least 0x635 bytes).
struct FrameRecord {
    uint64_t reserved;                        // 0x000
    qel::cgs_device_context* device_context;  // 0x008 in
    uint32_t flags;                           // 0x010 in and out
    int32_t result;                           // 0x014 out
    uint32_t display_target;                  // 0x018 out
    uint32_t unused_01c;                      // 0x01C
    HostPad pad[2];                           // 0x020, 0x1A0 in
    char data_error_path[kDataErrorPathSize];      // 0x320 out: with FRAME_FLAG_DATA_ERROR, NUL-terminated
    char data_error_reason[kDataErrorReasonSize];  // 0x4A0 out: with FRAME_FLAG_DATA_ERROR, NUL-terminated
    uint8_t unused_520[256];                  // 0x520
    uint8_t report_chara;                     // 0x620 out
    uint8_t unused_621;                       // 0x621
    uint8_t report_stage;                     // 0x622 out
    uint8_t volume;                           // 0x623 in: 0 to 20
    uint8_t button_assign[2][8];              // 0x624 in
    uint8_t confirm_swap;                     // 0x634 in
};
static_assert(sizeof(FrameRecord) >= 0x635);
static_assert(offsetof(FrameRecord, reserved) == 0x000);
static_assert(offsetof(FrameRecord, device_context) == 0x008);
static_assert(offsetof(FrameRecord, flags) == 0x010);
static_assert(offsetof(FrameRecord, result) == 0x014);
static_assert(offsetof(FrameRecord, display_target) == 0x018);
static_assert(offsetof(FrameRecord, pad) == 0x020);
static_assert(offsetof(FrameRecord, pad) + sizeof(HostPad) == 0x1A0);
static_assert(offsetof(FrameRecord, data_error_path) == 0x320);
static_assert(offsetof(FrameRecord, data_error_reason) == 0x4A0);
static_assert(offsetof(FrameRecord, unused_520) == 0x520);
static_assert(offsetof(FrameRecord, report_chara) == 0x620);
static_assert(offsetof(FrameRecord, report_stage) == 0x622);
static_assert(offsetof(FrameRecord, volume) == 0x623);
static_assert(offsetof(FrameRecord, button_assign) == 0x624);
static_assert(offsetof(FrameRecord, confirm_swap) == 0x634);

// The code the host passes with every frame call.
constexpr uint64_t kFrameCallbackCode = 1600;

// Frame callback handed back through HostRecord::callback_slot.
using ModuleFrameCallback = int32_t (*)(uint64_t code, FrameRecord* record);

// The two exported entry points.
extern "C" {
using ModuleStartFn = int32_t (*)(uint64_t reserved, HostRecord* record);
using ModuleStopFn = int32_t (*)();
}

// Sizes of the SDK blocks the host hands over.
constexpr uint64_t kSystemBlockSize = 24;
constexpr uint64_t kGraphicsBlockSize = 96;
constexpr uint64_t kCollisionBlockSize = 16;
