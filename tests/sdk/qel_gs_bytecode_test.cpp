// The packed form of vertex byte code and the vertex semantic names of the stage objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs_shader.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes words_to_bytes(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

Bytes pack(const Bytes& code)
{
    const uint32_t n = qel::gs::bytecode_pack(nullptr, code.data(), uint32_t(code.size()));
    Bytes out(n + 1, 0xCC);
    EXPECT_EQ(qel::gs::bytecode_pack(out.data(), code.data(), uint32_t(code.size())), n);
    EXPECT_EQ(out[n], 0xCC);  // nothing beyond the length
    out.resize(n);
    return out;
}

Bytes unpack(const Bytes& packed, uint32_t capacity)
{
    std::vector<uint32_t> room(capacity / 4 + 2, 0xDDDDDDDDu);
    const uint32_t n = qel::gs::bytecode_unpack(room.data(), capacity, packed.data(), uint32_t(packed.size()));
    EXPECT_EQ(qel::gs::bytecode_unpack(nullptr, capacity, packed.data(), uint32_t(packed.size())), n);
    const auto* b = reinterpret_cast<const uint8_t*>(room.data());
    for (uint32_t i = n; i < capacity + 4; ++i) EXPECT_EQ(b[i], i < capacity ? b[i] : 0xDD) << i;
    return Bytes(b, b + n);
}

TEST(GsBytecode, PackingExamples)
{
    struct Case {
        Bytes code;
        Bytes packed;
    } cases[] = {
        {words_to_bytes({0, 0, 0, 5, 300, 70000, 0x12345678}),
         {0x03, 0x85, 0x61, 0x2C, 0x41, 0x11, 0x70, 0xF2, 0x34, 0x56, 0x78}},
        {words_to_bytes({0xFFFFFFFF}), {0xC1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {words_to_bytes({0x00300000, 0x00400000}), {0xE0, 0x30, 0x00, 0x00, 0xE0, 0x40, 0x00, 0x00}},
        // Six bytes: one code, the two tail bytes, three zeros, the trailer byte and "ED".
        {Bytes{5, 0, 0, 0, 0xAB, 0xCD}, {0x85, 0xAB, 0xCD, 0, 0, 0, 0x32, 0x45, 0x44}},
        // Codes that end in the trailer's marker get a trailer of their own.
        {words_to_bytes({0x00014544}), {0x41, 0x45, 0x44, 0x00, 0x10, 0x45, 0x44}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.code), c.packed);
        EXPECT_EQ(unpack(c.packed, uint32_t(c.code.size())), c.code);
    }
    std::vector<uint32_t> zeros(100, 0);
    const Bytes z(reinterpret_cast<const uint8_t*>(zeros.data()), reinterpret_cast<const uint8_t*>(zeros.data()) + 400);
    EXPECT_EQ(pack(z), (Bytes{0x3F, 0x25}));
}

TEST(GsBytecode, RunsOfLargeWordsStopAtSmallWordsAndAfter31)
{
    std::vector<uint32_t> words(32, 0xF0000000u);
    words.push_back(0x20000);
    words.push_back(7);
    const Bytes code(reinterpret_cast<const uint8_t*>(words.data()), reinterpret_cast<const uint8_t*>(words.data()) + 4 * words.size());
    const Bytes p = pack(code);
    ASSERT_GE(p.size(), 1u + 31 * 4 + 1);
    EXPECT_EQ(p[0], 0xC0 | 31);
    EXPECT_EQ(p[1 + 31 * 4], 0xC2);  // the 32nd large word and 0x20000 start a new run
    EXPECT_EQ(p.back(), 0x87);
    EXPECT_EQ(unpack(p, uint32_t(code.size())), code);
}

TEST(GsBytecode, AnyCodePacksAndUnpacksToItself)
{
    uint32_t x = 12345;
    for (uint32_t size = 0; size < 300; size += 7) {
        Bytes code(size);
        for (uint8_t& b : code) {
            x = x * 1103515245u + 12345u;
            b = (x >> 24) % 5 == 0 ? uint8_t(x >> 16) : (x >> 28) ? 0 : 0x45;  // zeros, markers and noise
        }
        EXPECT_EQ(unpack(pack(code), size), code) << size;
    }
}

TEST(GsBytecode, DamagedStreamsAndSmallRoomAreRefused)
{
    const Bytes code = words_to_bytes({0, 0, 0, 5, 300, 70000, 0x12345678, 0xFFFFFFFF});
    const Bytes p = pack(code);
    for (size_t cut = 1; cut < p.size(); ++cut) {
        const Bytes shorter(p.begin(), p.end() - long(cut));
        const uint32_t n = qel::gs::bytecode_unpack(nullptr, 64, shorter.data(), uint32_t(shorter.size()));
        // A stream cut inside a code is refused; one cut between codes is shorter code.
        EXPECT_LT(n, code.size()) << cut;
    }
    EXPECT_EQ(qel::gs::bytecode_unpack(nullptr, 64, p.data(), 3), 0u);  // "61" of 300 lacks its byte
    EXPECT_EQ(qel::gs::bytecode_unpack(nullptr, uint32_t(code.size()) - 1, p.data(), uint32_t(p.size())), 0u);
    // Trailers that do not fit: a tail of 5, padding that is not the codes' own, bytes that are not zero.
    for (const Bytes& bad : {Bytes{0x85, 0x05, 0x45, 0x44}, Bytes{0x85, 0xAB, 0, 0, 0x21, 0x45, 0x44},
                             Bytes{0x85, 0xAB, 0xCD, 0, 1, 0, 0x32, 0x45, 0x44}, Bytes{0x45, 0x44}})
        EXPECT_EQ(qel::gs::bytecode_unpack(nullptr, 64, bad.data(), uint32_t(bad.size())), 0u);
    // Nothing packs to nothing and unpacks to nothing, with or without buffers.
    uint32_t word = 0;
    EXPECT_EQ(qel::gs::bytecode_pack(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(qel::gs::bytecode_unpack(&word, 4, nullptr, 0), 0u);
    std::vector<uint32_t> room(2);
    const Bytes run{0x00, 0x3F};  // 63 zero words into 8 bytes of room
    EXPECT_EQ(qel::gs::bytecode_unpack(room.data(), 8, run.data(), 2), 0u);
}

TEST(GsBytecode, SemanticSplitAndTheTenNames)
{
    char out[64];
    EXPECT_EQ(qel::gs::semantic_split(out, "TEXCOORD12"), 12u);
    EXPECT_STREQ(out, "TEXCOORD");
    EXPECT_EQ(qel::gs::semantic_split(out, "position"), 0u);
    EXPECT_STREQ(out, "POSITION");
    const std::string longer(100, 'a');
    std::memset(out, 0x7F, sizeof out);
    EXPECT_EQ(qel::gs::semantic_split(out, (longer + "7").c_str()), 0u);  // cut at 63 letters
    EXPECT_EQ(std::strlen(out), 63u);
    EXPECT_EQ(qel::gs::semantic_find("TEXCOORD"), 4u);
    EXPECT_EQ(qel::gs::semantic_find("texcoord"), 0u);
    EXPECT_EQ(qel::gs::semantic_find(nullptr), 0u);
    uint32_t index = 0;
    EXPECT_EQ(qel::gs::semantic_parse("texcoord3", &index), 4u);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(qel::gs::semantic_parse("POSITIONT", nullptr), 10u);
    EXPECT_STREQ(qel::gs::vertex_semantic_name(7), "BLENDINDICES");
    EXPECT_EQ(qel::gs::vertex_semantic_name(0), nullptr);
    EXPECT_EQ(qel::gs::vertex_semantic_name(11), nullptr);
}

}  // namespace
