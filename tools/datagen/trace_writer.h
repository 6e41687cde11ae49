// Writer of replay traces, byte by byte: the 3808-byte header block, two 1696-byte fighter
// blocks, then per round a 352-byte round record and both fighters' input streams padded to
// 32 bytes. The writer fills the counts, sizes, total frames, file length and CRC-32 itself;
// knobs damage them for tests of a reader's checks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct TraceRoundIn {
    uint8_t number = 1;
    uint8_t sudden_death = 0;
    uint8_t wins[2] = {0, 0};
    uint32_t seed = 0;
    uint8_t winner = 2;
    uint32_t replay_length = 0;
    // Each fighter's stream words (the writer does not add the end word).
    std::vector<uint16_t> words[2] = {{0x0001, 0xFFFF}, {0x0002, 0xFFFF}};
    uint32_t frames = 1;                   // frames recorded (offset 24)
    std::optional<uint32_t> stream_size[2];  // the stored size, when not the words' bytes rounded up to 32
};

struct TraceFileIn {
    uint32_t version = 0x11071515u;
    uint8_t chara[2] = {0, 1};
    uint8_t costume[2] = {0, 0};
    int32_t auth_frames = 0;  // header offset 236
    uint8_t winner = 0;
    uint8_t player_side = 2;
    uint32_t match_flags = 0;
    std::vector<TraceRoundIn> rounds;
    std::optional<uint8_t> round_count;    // header offset 25, when not the number of rounds
    std::optional<uint32_t> chara_size;    // header offset 4, when not 1688
    std::optional<int32_t> total_frames;   // header offset 232, when not the sum of the frames
};

Bytes trace_image(const TraceFileIn& file);

// Little-endian field access of an image.
uint32_t trace_get32(const Bytes& image, size_t offset);
void trace_put32(Bytes& image, size_t offset, uint32_t value);
// Writes the CRC-32 of the bytes from offset 7200 to the end at offset 300 and the image's
// length at offset 304: a changed image is sealed again.
void trace_reseal(Bytes& image, bool length_too = true);

}  // namespace datagen
