// F-curve channels: binding key data of both frame widths and evaluating each kind against
// hand-computed values, the padding rules, and the decoder's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/motion/fcurve.h"
#include "tools/datagen/motion_writers.h"

namespace {

using datagen::Bytes;
using datagen::FcurveChannelIn;
using datagen::key_data_image;

constexpr float kUntouched = -777.0f;

// Key data bound to its own records, kept 4-byte aligned as a loaded file keeps it.
struct Bound {
    explicit Bound(const Bytes& bytes, uint32_t capacity = 64) : words((bytes.size() + 3) / 4), keys(capacity)
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        set.records = keys.data();
        set.record_capacity = capacity;
        position_bit = set.set_data(words.data());
    }
    float at(float frame, size_t channel = 0)
    {
        std::vector<float> out(set.channel_count + 1, kUntouched);
        set.evaluate(frame, out.data(), set.channel_count);
        return out[channel];
    }
    std::vector<uint32_t> words;
    std::vector<FcurveKey> keys;
    FcurveSet set;
    uint8_t position_bit = 0;
};

FcurveChannelIn spline(int32_t kind, std::vector<datagen::FcurveKeyIn> keys) { return {kind, 0.0f, std::move(keys)}; }
FcurveChannelIn constant(float value) { return {1, value, {}}; }

struct Case {
    const char* name;
    int32_t kind;
    bool byte_frames;
    float frame;
    float expected;
};

// Keys at 0 and 10 with values 0 and 1; the slope form has slopes 0.2 and 0 (per frame).
TEST(Fcurve, EachKindAndWidthGivesTheHandValues)
{
    const Case cases[] = {
        {"slope-0 word, halfway", 2, false, 5.0f, 0.5f},
        {"slope-0 word, quarter", 2, false, 2.5f, 0.15625f},
        {"slope-0 word, on the first key", 2, false, 0.0f, 0.0f},
        {"slope-0 word, on the last key", 2, false, 10.0f, 1.0f},
        {"slope-0 word, after the last key", 2, false, 15.0f, 1.0f},
        {"slope-0 byte, halfway", 2, true, 5.0f, 0.5f},
        {"slope-0 byte, quarter", 2, true, 2.5f, 0.15625f},
        {"slope-0 byte, after the last key", 2, true, 15.0f, 1.0f},
        // y = 0 + (0 - 1)(2s - 3)s^2 + (x - 0)(s - 1)((s - 1) 0.2 + s 0) at s = 0.5: 0.5 + 0.25
        {"slope word, halfway", 3, false, 5.0f, 0.75f},
        {"slope byte, halfway", 3, true, 5.0f, 0.75f},
        {"slope word, on a key", 3, false, 10.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bound b(key_data_image(20, {spline(c.kind, {{0, 0.0f, 0.2f}, {10, 1.0f, 0.0f}})}, c.byte_frames));
        EXPECT_FLOAT_EQ(b.at(c.frame), c.expected);
    }
}

TEST(Fcurve, StaticChannelsAndTheHeaderBits)
{
    Bound b(key_data_image(12, {{0, 0, {}}, constant(2.5f), constant(-1.0f)}, false, true));
    EXPECT_EQ(b.position_bit, 1);
    EXPECT_EQ(b.set.frame_count, 12);
    EXPECT_EQ(b.set.channel_count, 3);
    EXPECT_EQ(b.at(3.0f, 0), 0.0f);
    EXPECT_EQ(b.at(3.0f, 1), 2.5f);
    EXPECT_EQ(b.at(3.0f, 2), -1.0f);
}

TEST(Fcurve, FramesBetweenAndBeforeKeysInBothWidths)
{
    for (bool byte_frames : {false, true}) {
        SCOPED_TRACE(byte_frames ? "byte frames" : "word frames");
        Bound b(key_data_image(20, {spline(2, {{3, 4.0f}, {5, 6.0f}, {6, 8.0f}})}, byte_frames));
        EXPECT_EQ(b.at(1.0f), 4.0f);  // before the first key
        if (byte_frames) {
            // The 8-bit search takes the key of the whole frame, and moves past it.
            EXPECT_EQ(b.at(5.5f), 6.0f);
            EXPECT_EQ(b.keys[0].cursor, 2);
        } else {
            EXPECT_FLOAT_EQ(b.at(5.5f), 7.0f);
        }
    }
}

TEST(Fcurve, WordFramesWithinTheEpsilonOfAKeyTakeItsValue)
{
    Bound b(key_data_image(10, {spline(2, {{0, 0.0f}, {5, 1.0f}})}, false));
    EXPECT_EQ(b.at(4.9999995f), 1.0f);
}

TEST(Fcurve, AtOrAfterTheFrameCountNothingIsWritten)
{
    Bound b(key_data_image(10, {constant(1.0f)}, false));
    EXPECT_EQ(b.at(10.0f), kUntouched);
    EXPECT_EQ(b.at(std::nanf("")), kUntouched);
    b.set.set_data(nullptr);
    EXPECT_EQ(b.set.frame_count, 0);
    EXPECT_EQ(b.at(0.0f), kUntouched);
}

// The kind words are padded to a 4-byte boundary and each spline's frames likewise: a
// constant after each shape must be read from the right place.
TEST(Fcurve, PaddingOfKindWordsAndKeyFrames)
{
    for (size_t n : {8u, 9u, 17u}) {
        SCOPED_TRACE(n);
        std::vector<FcurveChannelIn> channels;
        for (size_t c = 0; c < n; ++c) channels.push_back(constant(float(c)));
        const Bytes bytes = key_data_image(5, channels, false);
        const size_t words = (n + 7) / 8;
        EXPECT_EQ(bytes.size(), 4 + 2 * words + (words % 2) * 2 + 4 * n);
        Bound b(bytes);
        for (size_t c = 0; c < n; ++c) EXPECT_EQ(b.at(0.0f, c), float(c));
    }
    for (bool byte_frames : {false, true}) {
        for (uint16_t keys : {1, 2, 3}) {
            SCOPED_TRACE(std::string(byte_frames ? "byte" : "word") + " frames, keys " + std::to_string(keys));
            std::vector<datagen::FcurveKeyIn> k;
            for (uint16_t i = 0; i < keys; ++i) k.push_back({uint16_t(i * 2), float(i)});
            Bound b(key_data_image(10, {spline(2, k), constant(42.0f)}, byte_frames));
            EXPECT_EQ(b.at(0.0f, 1), 42.0f);
            const uint64_t frames_bytes = byte_frames ? (1 + keys + 3) / 4 * 4 : 2 + 2 * keys + (keys % 2 == 0 ? 2 : 0);
            EXPECT_EQ(FcurveSet::check_data(reinterpret_cast<const uint8_t*>(b.words.data()), b.words.size() * 4),
                      4 + 4 + frames_bytes + 4 * keys + 4);
        }
    }
}

// A spline without keys has no values: it reads as 0 and the channel after it is in place.
TEST(Fcurve, SplineWithoutKeysReadsNothing)
{
    for (bool byte_frames : {false, true}) {
        Bound b(key_data_image(10, {spline(3, {}), constant(9.0f)}, byte_frames));
        EXPECT_EQ(b.at(2.0f, 0), 0.0f);
        EXPECT_EQ(b.at(2.0f, 1), 9.0f);
    }
}

TEST(Fcurve, BindsNoMoreChannelsThanItsRecords)
{
    Bound b(key_data_image(10, {constant(1.0f), constant(2.0f), constant(3.0f)}, false), 2);
    EXPECT_EQ(b.set.channel_count, 2);
    std::vector<float> out(4, kUntouched);
    b.set.evaluate(0.0f, out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 2.0f, kUntouched, kUntouched}));
}

// The 8-bit search moves forward from its cursor; a frame before the key behind the cursor
// searches from key 0 again.
TEST(Fcurve, ByteSearchRestartsForAnEarlierFrame)
{
    Bound b(key_data_image(30, {spline(2, {{0, 0.0f}, {10, 1.0f}, {20, 2.0f}})}, true));
    EXPECT_EQ(b.at(10.0f), 1.0f);
    EXPECT_EQ(b.keys[0].cursor, 2);
    EXPECT_FLOAT_EQ(b.at(5.0f), 0.5f);
    EXPECT_FLOAT_EQ(b.at(15.0f), 1.5f);
}

TEST(Fcurve, CheckDataRefusesTruncatedKeyData)
{
    const Bytes bytes = key_data_image(10, {spline(3, {{0, 0.0f}, {4, 1.0f}}), constant(1.0f)}, false);
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(words.data());
    EXPECT_EQ(FcurveSet::check_data(data, bytes.size()), bytes.size());
    for (uint64_t size : {bytes.size() - 1, uint64_t(6), uint64_t(3), uint64_t(0)}) {
        EXPECT_EQ(FcurveSet::check_data(data, size), 0u) << size;
    }
}

// Key data is played as it lies: a value that is not a number, or keys out of order, would
// play a pose the motion does not hold. Each is refused, said, and placed at the byte that
// holds it; a key at the last frame, two at one frame, or keys past the motion's frame count
// (of either width) are whole.
TEST(Fcurve, CheckDataRefusesValuesAndFramesNoMotionHolds)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        std::vector<FcurveChannelIn> channels;
        bool byte_frames;
        const char* fault;  // null: whole
        uint64_t at;        // of the fault, from the key data's start
    };
    // 16-bit frames: header 4, one kind word and its padding 4, then the channel.
    const std::vector<Case> cases = {
        {"a constant not a number", {constant(1.0f), constant(nan)}, false, "a key value that is not finite", 12},
        {"an infinite value", {spline(2, {{0, 0.0f}, {5, inf}})}, false, "a key value that is not finite", 8 + 8 + 4},
        {"a slope not a number", {spline(3, {{0, 0.0f, nan}})}, false, "a key value that is not finite", 8 + 4 + 4},
        {"frames out of order", {spline(2, {{0, 0.0f}, {6, 1.0f}, {5, 2.0f}})}, false, "key frames out of order", 8 + 2 + 4},
        {"8-bit frames out of order", {spline(2, {{4, 0.0f}, {3, 1.0f}})}, true, "key frames out of order", 8 + 1 + 1},
        {"a frame past the end", {spline(2, {{0, 0.0f}, {11, 1.0f}})}, false, nullptr, 0},
        {"8-bit frames past the end", {spline(2, {{11, 1.0f}, {255, 2.0f}})}, true, nullptr, 0},
        {"keys at one frame and at the end", {spline(3, {{0, 0.0f}, {4, 1.0f}, {4, 2.0f}, {10, 3.0f}})}, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = key_data_image(10, c.channels, c.byte_frames);
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        KeyDataFault fault;
        const uint64_t taken = FcurveSet::check_data(reinterpret_cast<const uint8_t*>(words.data()), bytes.size(), &fault);
        if (!c.fault) {
            EXPECT_EQ(taken, bytes.size());
            EXPECT_EQ(fault.what, nullptr);
            continue;
        }
        EXPECT_EQ(taken, 0u);
        ASSERT_NE(fault.what, nullptr);
        EXPECT_STREQ(fault.what, c.fault);
        EXPECT_EQ(fault.at, c.at);
    }
}

// A key past the motion's frame count is a key the curve runs towards: below the frame count
// the channel interpolates to it, in both widths, and at the frame count nothing is written.
TEST(Fcurve, AKeyPastTheFrameCountShapesTheCurveBeforeIt)
{
    for (bool byte_frames : {false, true}) {
        SCOPED_TRACE(byte_frames ? "8-bit frames" : "16-bit frames");
        Bound b(key_data_image(10, {spline(2, {{0, 0.0f}, {20, 1.0f}})}, byte_frames));
        EXPECT_FLOAT_EQ(b.at(5.0f), 0.15625f);  // s = 0.25
        EXPECT_FLOAT_EQ(b.at(9.5f), 0.475f * 0.475f * (3.0f - 2.0f * 0.475f));
        EXPECT_EQ(b.at(10.0f), kUntouched);
    }
}

TEST(Fcurve, LastAndFirstValues)
{
    Bound b(key_data_image(10, {{0, 0, {}}, constant(2.0f), spline(3, {{0, 5.0f, 1.0f}, {4, 6.0f, 0.0f}})}, false));
    std::vector<uint32_t> last(3);
    b.set.get_last_values(last.data());
    float values[3];
    std::memcpy(values, last.data(), sizeof(values));
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 6.0f);
    float first[3] = {kUntouched, kUntouched, kUntouched};
    b.set.get_first_values(first, 1, 9);
    EXPECT_EQ(first[0], kUntouched);
    EXPECT_EQ(first[1], 2.0f);
    EXPECT_EQ(first[2], 5.0f);
}

}  // namespace
