// The f-curve channels of a motion: the key data of one motion, read in place from its loaded
// motion file, bound to per-channel decoder records and evaluated at a (fractional) frame.
//
// Key data: unsigned 16-bit header (bits 0-13 channel count N, bit 14 position set, bit 15 8-bit
// key frames), unsigned 16-bit frame count F, ceil(N / 8) kind words of eight 2-bit kinds, 2
// bytes of padding when that count is odd, then each channel's data, 4-byte aligned.
#pragma once

#include <cstdint>

enum FcurveKind : int32_t {
    FC_STATIC_0 = 0,        // no data; the value is 0
    FC_STATIC_DATA = 1,     // one float
    FC_SPLINE_SLOPE_0 = 2,  // keys, then one value per key (slopes 0)
    FC_SPLINE_DATA = 3,     // keys, then a {value, slope per frame} pair per key
};

// The decoder record of one channel.
struct FcurveKey {
    int32_t kind;
    int32_t key_count;
    int32_t cursor;      // where the 8-bit key search starts; 0 after binding
    const void* frames;  // the first key frame (8-bit or 16-bit elements)
    const float* values;
};

// Why key data was refused: what, and its offset from the start of the key data (what is null
// for data that does not fit its bytes).
struct KeyDataFault {
    const char* what = nullptr;
    uint64_t at = 0;
};

class FcurveSet {
public:
    uint16_t channel_count = 0;
    uint16_t frame_count = 0;
    uint16_t byte_frames = 0;  // 0x8000 with 8-bit key frames
    // The owner's channel records; binding fills at most `record_capacity` of them.
    FcurveKey* records = nullptr;
    uint32_t record_capacity = 0;

    // Binds the key data (null: frame count 0) and returns its position-set bit. Channels
    // beyond the owner's records are not bound.
    uint8_t set_data(const void* data);
    // Writes channels 0 to min(max, channel count) - 1 at the frame; writes nothing at or after
    // the frame count.
    void evaluate(float frame, float* out, uint64_t max);
    void evaluate_word_frames_checked(float frame, float* out, uint64_t max);
    void evaluate_byte_frames_checked(float frame, float* out, uint64_t max);
    // Step 4 of the binding again, for records whose kinds are set; `data` lies after the
    // header, the kind words and their padding.
    void bind_word_keys(const void* data);
    void bind_byte_keys(const void* data);
    // Each channel's last value as a raw 32-bit word (the last key's value, the constant, or 0).
    void get_last_values(uint32_t* out) const;
    // out[c] = the first float of the values of channel c, for c from first to last (0 for
    // kind 0).
    void get_first_values(float* out, uint8_t first, uint8_t last) const;
    void dump() const;

    // The bytes that well-formed key data at `data` takes, or 0 when it does not fit in
    // `size` bytes or holds a value that is not finite or key frames out of order (said in
    // `fault`, where given); `data` must be 4-byte aligned.
    static uint64_t check_data(const uint8_t* data, uint64_t size, KeyDataFault* fault = nullptr);

private:
    void bind_keys(const uint8_t* at, bool byte_keys);
    float evaluate_word_frames(FcurveKey& key, float frame) const;
    float evaluate_byte_frames(FcurveKey& key, float frame) const;
};
