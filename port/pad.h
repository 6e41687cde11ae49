// The pad adapter: turns the host's two pad records into the module's pad records once per
// frame (pad bits in the game's layout, stick and trigger values, edges and key repeat) and
// keeps the rumble requests of each pad.
#pragma once

#include <cstdint>

// Pad bits of the module's layout.
enum PadBit : uint32_t {
    PAD_BUTTON_0 = 1u << 0,   // host bit 3
    PAD_BUTTON_1 = 1u << 1,   // host bit 1
    PAD_BUTTON_2 = 1u << 2,   // host bit 0
    PAD_BUTTON_3 = 1u << 3,   // host bit 2
    PAD_START = 1u << 9,      // host bit 8
    PAD_DPAD_UP = 1u << 12,
    PAD_DPAD_RIGHT = 1u << 13,
    PAD_DPAD_DOWN = 1u << 14,
    PAD_DPAD_LEFT = 1u << 15,
    PAD_STICK1_UP = 1u << 16,
    PAD_STICK1_RIGHT = 1u << 17,
    PAD_STICK1_DOWN = 1u << 18,
    PAD_STICK1_LEFT = 1u << 19,
    PAD_STICK2_UP = 1u << 20,
    PAD_STICK2_RIGHT = 1u << 21,
    PAD_STICK2_DOWN = 1u << 22,
    PAD_STICK2_LEFT = 1u << 23,
};

// Directions from the direction buttons or the first stick.
constexpr uint32_t PAD_UP = PAD_DPAD_UP | PAD_STICK1_UP;           // 0x11000
constexpr uint32_t PAD_RIGHT = PAD_DPAD_RIGHT | PAD_STICK1_RIGHT;  // 0x22000
constexpr uint32_t PAD_DOWN = PAD_DPAD_DOWN | PAD_STICK1_DOWN;     // 0x44000
constexpr uint32_t PAD_LEFT = PAD_DPAD_LEFT | PAD_STICK1_LEFT;     // 0x88000

// A stick beyond this value (either way) sets its direction bit.
constexpr int32_t kPadStickThreshold = 18000;

struct PadRumbleMotor {
    float strength;  // 0 to 1
    int32_t duration;
    int32_t priority;
};

struct PadRecord {
    uint8_t connected;       // set by every read
    uint32_t spare;          // cleared at initialisation
    uint32_t current;        // pad bits of this frame
    uint32_t previous;       // pad bits of the previous read
    uint32_t pressed;        // went down this frame
    uint32_t released;       // went up this frame
    uint32_t repeat;         // key-repeat output of this frame
    uint16_t repeat_counter;
    int32_t stick1_x;        // -32768 to 32768, y positive downwards
    int32_t stick1_y;
    int32_t stick2_x;
    int32_t stick2_y;
    int32_t trigger1;        // 0 to 32640
    int32_t trigger2;
    uint32_t read_word;      // cleared by every read
    PadRumbleMotor rumble[2];
};

struct PadRepeatSetting {
    uint32_t mask;        // pad bits that repeat
    uint8_t first_delay;  // frames after the press before the first repeat
    uint8_t interval;     // frames between later repeats
};

// The two pad records with their shared repeat setting.
struct PadAdapter {
    PadAdapter();

    PadRecord pad[2];
    PadRepeatSetting repeat;
    uint32_t modifier;  // cleared by every read
};

constexpr uint32_t kPadRepeatMask = 0x000FF0C9;
constexpr uint8_t kPadRepeatFirstDelay = 24;
constexpr uint8_t kPadRepeatInterval = 3;

void pad_adapter_init(PadAdapter* adapter);
// Reads both pads from the frame being processed; always true.
bool pad_read_frame_record(PadAdapter* adapter);
void pad_read_frame_record_one(PadAdapter* adapter, int32_t index);
void pad_clear_rumble(PadAdapter* adapter, int32_t index);
void pad_set_rumble(PadAdapter* adapter, int32_t pad, float strength, int32_t duration, int32_t priority,
                    int32_t motor);

// The further device records of the adapter; the module has no such devices.
struct PadPlainDevice {
    uint8_t data[16];
};
struct PadPointerDevice {
    uint8_t flag;
    int64_t value;
    int64_t handle;
};
bool pad_plain_device_init(PadPlainDevice* device);
bool pad_plain_device_poll(PadPlainDevice* device);
bool pad_plain_device_end(PadPlainDevice* device);
bool pad_pointer_device_init(PadPointerDevice* device, int32_t width, int32_t height);
bool pad_pointer_device_poll(PadPointerDevice* device);
bool pad_pointer_device_end(PadPointerDevice* device);
