/*
 * Each read builds a pad's new state from the host's buttons, sticks and triggers, then derives
 * edges and key repeat from it and the state kept from the read before. The records therefore
 * carry state between frames, and a second read within one frame finds no new presses. Rumble
 * requests sit in the same records and last only until the next read, so they have to be made
 * again after it.
 */
#include "port/pad.h"

#include <cmath>
#include <cstring>

#include "port/host_record.h"
#include "port/module_entry.h"

namespace {

// Host button bit for each of the pad bits 0 to 15.
constexpr uint8_t kHostBitOfPadBit[16] = {3, 1, 0, 2, 4, 5, 6, 7, 9, 8, 11, 10, 12, 15, 13, 14};

// A pad that reports nothing held, read when no frame is being processed.
const HostPad kReleasedPad{};

// Full deflection gives 32768 either way, one more than a 16-bit value holds, hence the 32-bit
// result.
int32_t stick_value(float host_value)
{
    // Round to nearest with ties to even, as the default rounding mode does.
    return static_cast<int32_t>(std::lrint(32768.0f * host_value));
}

// The comparison is strict: 18000 sets nothing, 18001 does. A diagonal sets two bits.
uint32_t stick_bits(int32_t x, int32_t y, uint32_t up, uint32_t right, uint32_t down, uint32_t left)
{
    uint32_t bits = 0;
    if (y < -kPadStickThreshold) bits |= up;
    if (x > kPadStickThreshold) bits |= right;
    if (y > kPadStickThreshold) bits |= down;
    if (x < -kPadStickThreshold) bits |= left;
    return bits;
}

// Any new press inside the mask restarts the delay, also for buttons already held, and only the
// new press is reported in that frame.
void update_repeat(PadRecord& pad, const PadRepeatSetting& setting)
{
    const uint32_t mask = setting.mask;
    if ((pad.current & mask) == 0 || (pad.pressed & mask) != 0) {
        pad.repeat_counter = 0;
        pad.repeat = pad.pressed & mask;
        return;
    }
    // At the top of the counter step back by one interval so that the pattern goes on.
    if (pad.repeat_counter == 0xFFFF) pad.repeat_counter = static_cast<uint16_t>(0xFFFF - setting.interval);
    ++pad.repeat_counter;
    // With a delay of 24 and an interval of 3, a held button repeats 27, 30 and 33 frames after
    // its press. The interval must not be 0, as it divides here.
    if (pad.repeat_counter > setting.first_delay &&
        (pad.repeat_counter - setting.first_delay) % setting.interval == 0) {
        pad.repeat = pad.current & mask;
    }
}

void read_host_pad(PadRecord& pad, const PadRepeatSetting& setting, const HostPad& host)
{
    pad.connected = 1;
    pad.read_word = 0;
    // A rumble request lasts until the next read.
    std::memset(pad.rumble, 0, sizeof(pad.rumble));

    uint32_t bits = 0;
    for (uint32_t bit = 0; bit < 16; ++bit) {
        if ((host.buttons >> kHostBitOfPadBit[bit]) & 1u) bits |= 1u << bit;
    }
    pad.stick1_x = stick_value(host.stick1_x);
    // The host's y is negated because the module counts y as positive downwards.
    pad.stick1_y = stick_value(-host.stick1_y);
    pad.stick2_x = stick_value(host.stick2_x);
    pad.stick2_y = stick_value(-host.stick2_y);
    pad.trigger1 = static_cast<int32_t>(host.trigger1) << 7;
    pad.trigger2 = static_cast<int32_t>(host.trigger2) << 7;
    bits |= stick_bits(pad.stick1_x, pad.stick1_y, PAD_STICK1_UP, PAD_STICK1_RIGHT, PAD_STICK1_DOWN,
                       PAD_STICK1_LEFT);
    bits |= stick_bits(pad.stick2_x, pad.stick2_y, PAD_STICK2_UP, PAD_STICK2_RIGHT, PAD_STICK2_DOWN,
                       PAD_STICK2_LEFT);

    pad.current = bits;
    // Edges need the old previous value, so it is replaced only afterwards: previous 0x1 and
    // current 0x3 give pressed 0x2 and released 0.
    pad.pressed = pad.current & ~pad.previous;
    pad.released = pad.previous & ~pad.current;
    pad.previous = pad.current;
    // Cleared first because update_repeat leaves the field alone on held frames between two
    // repeats.
    pad.repeat = 0;
    update_repeat(pad, setting);
}

}  // namespace

PadAdapter::PadAdapter() { pad_adapter_init(this); }

// This also forgets the previous bits, so a button held across the call counts as pressed at the
// next read.
void pad_adapter_init(PadAdapter* adapter)
{
    std::memset(adapter->pad, 0, sizeof(adapter->pad));
    adapter->repeat.mask = kPadRepeatMask;
    adapter->repeat.first_delay = kPadRepeatFirstDelay;
    adapter->repeat.interval = kPadRepeatInterval;
    adapter->modifier = 0;
}

void pad_read_frame_record_one(PadAdapter* adapter, int32_t index)
{
    if (index < 0 || index > 1) return;
    // Outside a frame there is no host pad: the pad reads as released.
    const HostPad& host = current_frame_record ? current_frame_record->pad[index] : kReleasedPad;
    read_host_pad(adapter->pad[index], adapter->repeat, host);
}

bool pad_read_frame_record(PadAdapter* adapter)
{
    adapter->modifier = 0;
    pad_read_frame_record_one(adapter, 0);
    pad_read_frame_record_one(adapter, 1);
    return true;
}

void pad_clear_rumble(PadAdapter* adapter, int32_t index)
{
    if (index < 0 || index > 1) return;
    std::memset(adapter->pad[index].rumble, 0, sizeof(adapter->pad[index].rumble));
}

void pad_set_rumble(PadAdapter* adapter, int32_t pad, float strength, int32_t duration, int32_t priority,
                    int32_t motor)
{
    if (pad < 0 || pad > 1 || motor < 0 || motor > 1) return;
    PadRumbleMotor& target = adapter->pad[pad].rumble[motor];
    // An equal priority replaces the earlier request, a lower one is dropped.
    if (priority < target.priority) return;
    if (strength < 0.0f) strength = 0.0f;
    if (strength > 1.0f) strength = 1.0f;
    target.strength = strength;
    target.duration = duration;
    target.priority = priority;
}

bool pad_plain_device_init(PadPlainDevice*) { return true; }
bool pad_plain_device_poll(PadPlainDevice*) { return true; }
bool pad_plain_device_end(PadPlainDevice*) { return true; }
bool pad_pointer_device_init(PadPointerDevice*, int32_t, int32_t) { return true; }
bool pad_pointer_device_poll(PadPointerDevice*) { return true; }
bool pad_pointer_device_end(PadPointerDevice*) { return true; }
