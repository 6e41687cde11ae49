// F-curve channels: binding key data in place and evaluating it.
#include "arcade/src/motion/fcurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"

namespace {

// Key frames are whole numbers and the word search compares them with a fractional frame. Up to
// key frame 16, a frame one float step below the key falls inside this tolerance; above that,
// float steps are wider than the tolerance, so only an exact match counts as being on the key.
constexpr float kFrameEpsilon = 0.000001f;

// Goes through memcpy, so the address needs no 2-byte alignment. The value is taken in the
// machine's own byte order.
uint16_t read_u16(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// The channel's kind from the kind words.
int32_t kind_of(const uint8_t* kind_words, uint32_t channel)
{
    // Each 16-bit word holds eight kinds, the lowest bits first: channel 10 sits in word 1 at bits
    // 4 and 5.
    return (read_u16(kind_words + 2 * (channel / 8)) >> (2 * (channel % 8))) & 3;
}

// Bytes of the kind words and their padding.
uint64_t kind_words_size(uint32_t channels)
{
    // The result is always a multiple of 4, which keeps the channel data after it aligned: 8
    // channels take one word plus 2 bytes of padding, 9 channels take two words and no padding, 4
    // bytes either way.
    const uint64_t words = (channels + 7) / 8;
    return 2 * words + (words % 2 == 1 ? 2 : 0);
}

// Bytes of the key count, the key frames and their padding of a spline channel.
uint64_t key_block_size(uint32_t keys, bool byte_keys)
{
    // The count takes one element of the same width as the frames. Five byte keys need 1 + 5
    // bytes, rounded up to 8; five word keys need 2 + 10 = 12, already a multiple of 4. The floats
    // that follow are read through a float pointer, so this rounding must hold.
    if (byte_keys) return (1 + uint64_t(keys) + 3) / 4 * 4;
    return 2 + 2 * uint64_t(keys) + (keys % 2 == 0 ? 2 : 0);
}

// The key count is widened before it is multiplied, and a spline with slopes takes two floats for
// each key.
uint64_t value_size(int32_t kind, uint32_t keys) { return (kind == FC_SPLINE_DATA ? 8 : 4) * uint64_t(keys); }

float key_value(const FcurveKey& key, int32_t index)
{
    // With slopes, values and slopes alternate, so the value of key 3 is at float 6 and its slope
    // at float 7.
    return key.kind == FC_SPLINE_DATA ? key.values[2 * index] : key.values[index];
}


// The Hermite curve between keys k - 1 and k.
float interpolate(const FcurveKey& key, int32_t k, float f0, float f1, float x)
{
    // The callers pass k of at least 1 and a pair whose frames differ, which keeps the division
    // below away from zero. Halfway between values 0 and 10 without slopes, s is 0.5 and the sum
    // is -10 * -2 * 0.25 = 5.
    const float y0 = key_value(key, k - 1);
    const float y1 = key_value(key, k);
    const float s = (x - f0) / (f1 - f0);
    float value = y0 + (y0 - y1) * (2.0f * s - 3.0f) * (s * s);
    if (key.kind == FC_SPLINE_DATA) {
        // Slopes are per frame, so their term is scaled by the frames passed since f0 and not by
        // s. It is zero at both keys, so slopes never change the value on a key.
        const float m0 = key.values[2 * (k - 1) + 1];
        const float m1 = key.values[2 * k + 1];
        value = value + (x - f0) * (s - 1.0f) * ((s - 1.0f) * m0 + s * m1);
    }
    return value;
}

}  // namespace

// Walks the channels in the order and with the sizes that bind_keys uses, so the two must change
// together. Binding has no size to check against and relies on this walk having accepted the data.
uint64_t FcurveSet::check_data(const uint8_t* data, uint64_t size, KeyDataFault* fault)
{
    KeyDataFault none;
    KeyDataFault& why = fault ? *fault : none;
    // Clears whatever the caller's fault held before. A refusal for lack of bytes then leaves what
    // at null, which tells it apart from a refusal for bad values or frame order.
    why = KeyDataFault{};
    if (size < 4) return 0;
    const uint16_t header = read_u16(data);
    const uint32_t channels = header & 0x3FFF;
    const bool byte_keys = (header & 0x8000) != 0;
    uint64_t at = 4 + kind_words_size(channels);
    // From here on, at never exceeds size, so the unsigned size - at in the checks below cannot
    // wrap around.
    if (at > size) return 0;
    // Values are played as they are: one that is not a number spreads into every matrix the
    // channel reaches.
    auto finite_values = [&](uint64_t from, uint64_t count) {
        for (uint64_t v = 0; v < count; ++v) {
            float value;
            std::memcpy(&value, data + from + 4 * v, 4);
            if (!std::isfinite(value)) {
                why = KeyDataFault{"a key value that is not finite", from + 4 * v};
                return false;
            }
        }
        return true;
    };
    for (uint32_t c = 0; c < channels; ++c) {
        const int32_t kind = kind_of(data + 4, c);
        if (kind == FC_STATIC_DATA) {
            if (size - at < 4) return 0;
            if (!finite_values(at, 1)) return 0;
            at += 4;
        } else if (kind != FC_STATIC_0) {
            // The count itself must fit before it is read; only then can the size of the whole
            // channel be worked out.
            if (size - at < (byte_keys ? 1 : 2)) return 0;
            const uint32_t keys = byte_keys ? data[at] : read_u16(data + at);
            const uint64_t frames_bytes = key_block_size(keys, byte_keys);
            const uint64_t bytes = frames_bytes + value_size(kind, keys);
            if (size - at < bytes) return 0;
            // Key frames are whole frames in ascending order. A key past the motion's frame count
            // is allowed: evaluation runs below the frame count and interpolates towards it.
            const uint64_t width = byte_keys ? 1 : 2;
            auto frame = [&](uint32_t k) { return byte_keys ? data[at + 1 + k] : read_u16(data + at + 2 + 2 * k); };
            for (uint32_t k = 1; k < keys; ++k) {
                if (frame(k) < frame(k - 1)) {
                    // The reported offset is that of the later frame of the pair: with word keys,
                    // k = 2 gives at + 6, past the count and two frames.
                    why = KeyDataFault{"key frames out of order", at + width + width * uint64_t(k)};
                    return 0;
                }
            }
            if (!finite_values(at + frames_bytes, value_size(kind, keys) / 4)) return 0;
            at += bytes;
        }
    }
    return at;
}

// Needs channel_count and the kinds of the records to be set already. The records end up pointing
// into the key data, so that data must stay in place as long as they are used. A constant-zero
// channel takes no bytes and its pointers are left alone.
void FcurveSet::bind_keys(const uint8_t* at, bool byte_keys)
{
    for (uint32_t c = 0; c < channel_count; ++c) {
        FcurveKey& key = records[c];
        if (key.kind == FC_STATIC_DATA) {
            key.values = reinterpret_cast<const float*>(at);
            at += 4;
        } else if (key.kind == FC_SPLINE_SLOPE_0 || key.kind == FC_SPLINE_DATA) {
            const uint32_t keys = byte_keys ? at[0] : read_u16(at);
            key.frames = at + (byte_keys ? 1 : 2);
            key.cursor = 0;
            key.key_count = int32_t(keys);
            at += key_block_size(keys, byte_keys);
            key.values = reinterpret_cast<const float*>(at);
            at += value_size(key.kind, keys);
        }
    }
}

// Kinds are set first because bind_keys steps through the data by them. Null data leaves the
// records and the channel count as they were.
uint8_t FcurveSet::set_data(const void* data)
{
    frame_count = 0;
    if (!data) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint16_t header = read_u16(bytes);
    frame_count = read_u16(bytes + 2);
    const uint32_t channels = header & 0x3FFF;
    channel_count = uint16_t(std::min<uint32_t>(channels, records ? record_capacity : 0));
    byte_frames = header & 0x8000;
    for (uint32_t c = 0; c < channel_count; ++c) records[c].kind = kind_of(bytes + 4, c);
    // The offset uses the count in the data and not the bound count. With 20 channels and room for
    // 4, the kind words still take 8 bytes; the bound count would give 4 and shift every pointer.
    bind_keys(bytes + 4 + kind_words_size(channels), byte_frames != 0);
    return (header >> 14) & 1;
}

void FcurveSet::bind_word_keys(const void* data) { bind_keys(static_cast<const uint8_t*>(data), false); }

void FcurveSet::bind_byte_keys(const void* data) { bind_keys(static_cast<const uint8_t*>(data), true); }

float FcurveSet::evaluate_word_frames(FcurveKey& key, float x) const
{
    if (key.kind == FC_STATIC_0) return 0.0f;
    if (key.kind == FC_STATIC_DATA) return key.values[0];
    const int32_t count = key.key_count;
    // A spline without keys has no value to read.
    if (count <= 0) return 0.0f;
    const auto* frames = static_cast<const uint16_t*>(key.frames);
    const auto t = static_cast<uint16_t>(prj::truncate_to_int32(x));
    // The search runs on the truncated frame, and the loop after it steps past keys the fraction
    // has passed. At 10.5 with keys 10 and 20 the search finds key 10, the loop moves on to 20,
    // and the two are interpolated.
    int32_t k = int32_t(std::lower_bound(frames, frames + count, t) - frames);
    while (k < count && static_cast<float>(frames[k]) < x) ++k;
    if (k == count) return key_value(key, count - 1);
    const float f1 = frames[k];
    // Before the first key there is no pair to interpolate, so its value is held, just as the last
    // value is held after the last key.
    if (std::fabs(f1 - x) <= kFrameEpsilon || k == 0) return key_value(key, k);
    return interpolate(key, k, frames[k - 1], f1, x);
}

float FcurveSet::evaluate_byte_frames(FcurveKey& key, float x) const
{
    if (key.kind == FC_STATIC_0) return 0.0f;
    if (key.kind == FC_STATIC_DATA) return key.values[0];
    const int32_t count = key.key_count;
    if (count <= 0) return 0.0f;
    const auto* frames = static_cast<const uint8_t*>(key.frames);
    const auto b = static_cast<uint8_t>(prj::truncate_to_int32(x));
    // The cursor follows growing frames; a frame before the key behind it searches from the
    // first key again.
    if (key.cursor < 0 || key.cursor > count || (key.cursor > 0 && b < frames[key.cursor - 1])) key.cursor = 0;
    int32_t k = key.cursor;
    while (k < count && frames[k] < b) ++k;
    if (k == count) return key_value(key, count - 1);
    if (frames[k] == b) {
        // Only an exact hit moves the cursor, to the key after it. Asking for the same whole frame
        // again interpolates from that key with s = 0, which gives its value.
        key.cursor = k + 1;
        return key_value(key, k);
    }
    if (k == 0) return key_value(key, 0);
    return interpolate(key, k, frames[k - 1], frames[k], x);
}

void FcurveSet::evaluate_word_frames_checked(float frame, float* out, uint64_t max)
{
    // Written as a negated comparison so that a frame that is not a number is turned away too. The
    // output then keeps its earlier contents.
    if (!(frame < static_cast<float>(frame_count))) return;
    const uint64_t n = std::min<uint64_t>(max, channel_count);
    for (uint64_t c = 0; c < n; ++c) out[c] = evaluate_word_frames(records[c], frame);
}

void FcurveSet::evaluate_byte_frames_checked(float frame, float* out, uint64_t max)
{
    if (!(frame < static_cast<float>(frame_count))) return;
    const uint64_t n = std::min<uint64_t>(max, channel_count);
    for (uint64_t c = 0; c < n; ++c) out[c] = evaluate_byte_frames(records[c], frame);
}

void FcurveSet::evaluate(float frame, float* out, uint64_t max)
{
    // The flag also tells the width of the elements behind the frames pointers, so it must match
    // the way the records were bound.
    if (byte_frames != 0) {
        evaluate_byte_frames_checked(frame, out, max);
    } else {
        evaluate_word_frames_checked(frame, out, max);
    }
}

// Takes no limit, so out needs room for channel_count words. The last key counts even when it lies
// past the frame count.
void FcurveSet::get_last_values(uint32_t* out) const
{
    for (uint32_t c = 0; c < channel_count; ++c) {
        const FcurveKey& key = records[c];
        float value = 0.0f;
        if (key.kind == FC_STATIC_DATA) {
            value = key.values[0];
        } else if (key.kind != FC_STATIC_0 && key.key_count > 0) {
            value = key_value(key, key.key_count - 1);
        }
        std::memcpy(&out[c], &value, 4);
    }
}

void FcurveSet::get_first_values(float* out, uint8_t first, uint8_t last) const
{
    // The counter is wider than last, so the loop also ends when last is 255. Values land at the
    // channel's own index: first = 3 starts at out[3].
    for (uint32_t c = first; c <= last && c < channel_count; ++c) {
        const FcurveKey& key = records[c];
        const bool has_value = key.kind == FC_STATIC_DATA || (key.kind != FC_STATIC_0 && key.key_count > 0);
        out[c] = has_value ? key.values[0] : 0.0f;
    }
}

void FcurveSet::dump() const
{
    for (uint32_t c = 0; c < channel_count; ++c) {
        const FcurveKey& key = records[c];
        switch (key.kind) {
        case FC_STATIC_0:
            prj::print(" %d : FC_STATIC_0", int(c));
            break;
        case FC_STATIC_DATA:
            prj::print(" %d : FC_STATIC_DATA %f", int(c), double(key.values[0]));
            break;
        case FC_SPLINE_SLOPE_0:
            prj::print(" %d : FC_SPLINE_SLOPE_0 ", int(c));
            for (int32_t k = 0; k < key.key_count && k < 8; ++k) prj::print("%f ", double(key.values[k]));
            break;
        // Pairs are cut off at 4 keys where single values stop at 8, so a line shows at most 8
        // floats either way.
        default:
            prj::print(" %d : FC_SPLINE_DATA ", int(c));
            for (int32_t k = 0; k < key.key_count && k < 4; ++k)
                prj::print("%f %f ", double(key.values[2 * k]), double(key.values[2 * k + 1]));
            break;
        }
        prj::print("\n");
    }
    prj::print("\n");
}
