// Flexible vertex formats: format strings, strides, element words and printing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gs/qel_gs_vertex.h"
#include "sdk_log_capture.h"

namespace {

using qel::gs::kMaxElements;

// An element word from its parts.
uint32_t el(uint32_t semantic, uint32_t field, uint32_t offset, uint32_t slot = 0, uint32_t instance = 0)
{
    // The semantic id sits in bits 0-6, the field code from bit 7, the stream slot in bits 19-22,
    // the instancing flag in bit 23 and the offset, counted in 4-byte units, from bit 24. So
    // el(33, 0x3A1, 12) is 0x0301D0A1. An offset that is not a multiple of 4 cannot be expressed.
    return semantic | field << 7 | slot << 19 | instance << 23 | (offset / 4) << 24;
}

// A refused format and one with no elements, such as "GSP0VTX0", both come back as an empty
// vector, so callers that care must check fvf_create as well.
std::vector<uint32_t> elements_of(const char* format)
{
    uint32_t e[kMaxElements];
    const uint32_t n = qel::gs::fvf_string_to_elements(e, format);
    return std::vector<uint32_t>(e, e + n);
}

TEST(GsFvf, StringsGiveTheirStridesAndElements)
{
    sdk_test::LogCapture log;
    // Position defaults to three floats and a texture set to two, so "GSVTX" is 12 + 8 = 20 bytes.
    // A digit after "GS" moves the semantic indices: with 1, position goes from 1 to 2 and normal
    // from 13 to 14, but the texture sets move by eight, from 33 to 41. In "_024" the 0 skips set
    // 0 without counting towards the two sets of "VTX2", so ids 34 and 35 follow.
    struct Case {
        const char* format;
        uint32_t stride;
        std::vector<uint32_t> elements;
    } cases[] = {
        {"GSVTX0", 12, {el(1, 0x5A2, 0)}},
        {"GSP0VTX0", 0, {}},
        {"GSVTX", 20, {el(1, 0x5A2, 0), el(33, 0x3A1, 12)}},
        {"GSP2hVTX0", 4, {el(1, 0x194, 0)}},
        {"GSNDVTX2", 44, {el(1, 0x5A2, 0), el(13, 0x5A2, 12), el(25, 0x1D6, 24), el(33, 0x3A1, 28), el(34, 0x3A1, 36)}},
        {"GS1NVTX1", 32, {el(2, 0x5A2, 0), el(14, 0x5A2, 12), el(41, 0x3A1, 24)}},
        {"GSVTX2_024", 36, {el(1, 0x5A2, 0), el(34, 0x3A1, 12), el(35, 0x7A3, 20)}},
        {"GSP3VTX2_24h", 28, {el(1, 0x5A2, 0), el(33, 0x3A1, 12), el(34, 0x395, 20)}},
        {"GSW4nIVTX0", 20, {el(1, 0x5A2, 0), el(5, 0x1D6, 12), el(9, 0x1C7, 16)}},
        {"GSP4hW2hNsTuBhDfShVTX1_1", 8 + 4 + 4 + 4 + 8 + 16 + 8 + 4,
         {el(1, 0x395, 0), el(5, 0x194, 8), el(13, 0x1D6, 12), el(17, 0x1C7, 16), el(21, 0x395, 20), el(25, 0x7A3, 28),
          el(26, 0x395, 44), el(33, 0x1A0, 52)}},
    };
    for (const Case& c : cases) {
        uint64_t words[16];
        // Starts non-zero to prove that fvf_create writes the mask even when no stream is
        // instanced.
        uint32_t mask = 7;
        EXPECT_EQ(qel::gs::fvf_create(c.format, words, &mask), 1u) << c.format;
        EXPECT_EQ(mask, 0u);
        EXPECT_EQ(qel::gs::fvf_get_stride(words[0]), c.stride) << c.format;
        EXPECT_EQ(elements_of(c.format), c.elements) << c.format;
    }
    EXPECT_EQ(log.text(), "");
    // The layer's colour-and-position word.
    EXPECT_EQ(qel::gs::fvf_get_stride(0xE00003), 16u);
}

TEST(GsFvf, StreamsTakeTheirSlotsAndInstancing)
{
    // One underscore before a stream makes it instanced, two make it per-vertex. Offsets start
    // again at 0 in the new slot, so element 2 differs between the two strings only in bit 23.
    const std::vector<uint32_t> instanced = elements_of("GSNVTX0_GSP4VTX0");
    ASSERT_EQ(instanced.size(), 3u);
    EXPECT_EQ(instanced[2], el(1, 0x7A3, 0, 1, 1));
    const std::vector<uint32_t> per_vertex = elements_of("GSNVTX0__GSP4VTX0");
    ASSERT_EQ(per_vertex.size(), 3u);
    EXPECT_EQ(per_vertex[2], el(1, 0x7A3, 0, 1, 0));
    uint64_t words[16];
    uint32_t mask = 0;
    // Streams joined without any underscore are instanced too: stream 1 has no separator, stream 2
    // has two underscores and stream 3 has one, which sets mask bits 1 and 3.
    EXPECT_EQ(qel::gs::fvf_create("GSVTX0GSVTX0__GSVTX0_GSVTX0", words, &mask), 4u);
    EXPECT_EQ(mask, 0b1010u);
}

TEST(GsFvf, FormatErrorsAndInvalidWordsGiveNothing)
{
    sdk_test::LogCapture log;
    uint64_t words[16];
    uint32_t mask = 0;
    // A descriptor missing, no "VTX", a ninth texture slot, a seventeenth stream.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += "GSVTX0__";
    for (const std::string& bad : {std::string("GSVTX2_04"), std::string("GSN"), std::string("GSVTX1_000000000"),
                                   std::string("GSVTX2_2x"), seventeen}) {
        // Cleared for each string, so that a message left by an earlier one cannot satisfy the
        // searches below.
        log.clear();
        EXPECT_EQ(qel::gs::fvf_create(bad.c_str(), words, &mask), 0u) << bad;
        EXPECT_NE(log.text().find("[!qel_lib         !]qel::gs::fvf_create format error\n"), std::string::npos) << bad;
        EXPECT_NE(log.text().find("qel_gs_fvf"), std::string::npos);
    }
    // Sixteen streams fit.
    std::string sixteen;
    // Every piece ends in "__", so this also shows that a trailing separator does not open a
    // seventeenth stream.
    for (int i = 0; i < 16; ++i) sixteen += "GSVTX0__";
    EXPECT_EQ(qel::gs::fvf_create(sixteen.c_str(), words, &mask), 16u);

    uint32_t e[kMaxElements];
    // Each word breaks a single rule on top of a plain three-float position, except 5, whose
    // position count itself is out of range. Bits 28-31 count the texture sets, so 9 exceeds the
    // limit of eight. In the last word bit 27 turns on the per-set descriptors from bit 32 up, and
    // 0x5 is not an accepted one.
    for (uint64_t word : {uint64_t(3 | 8), uint64_t(5), uint64_t(3 | 5 << 4), uint64_t(3 | 3 << 4 | 1 << 7),
                          uint64_t(3 | 1 << 4 | 2 << 7), uint64_t(3 | 1 << 21 | 2 << 22), uint64_t(3) | uint64_t(9) << 28,
                          uint64_t(3) | 1u << 27 | uint64_t(1) << 28 | uint64_t(0x5) << 32}) {
        log.clear();
        EXPECT_EQ(qel::gs::fvf_get_stride(word), 0u) << std::hex << word;
        EXPECT_EQ(qel::gs::fvf_to_elements(e, word), 0u) << std::hex << word;
        EXPECT_NE(log.text().find("(DEBUG_BREAK)"), std::string::npos);
    }
    // More than 32 elements in all are refused, not cut.
    log.clear();
    // Each stream has position, seven more attributes and eight texture sets, 16 elements in all.
    // Two streams would fill the 32 entries exactly; the third brings the total to 48.
    EXPECT_EQ(qel::gs::fvf_string_to_elements(e, "GSW4INTBDSVTX8__GSW4INTBDSVTX8__GSW4INTBDSVTX8"), 0u);
    EXPECT_NE(log.text().find("qel_gs_fvf(969): (ASSERT)"), std::string::npos);
    // A refusal must leave no partial list behind: the whole array reads as zero.
    for (uint32_t w : e) EXPECT_EQ(w, 0u);
}

// The words are compared rather than the texts, since one layout can be spelled in more than one
// way.
TEST(GsFvf, PrintingThenParsingGivesTheWord)
{
    for (const char* format : {"GSVTX0", "GSP0VTX0", "GSVTX", "GSP2hVTX0", "GS2P4hW4hINhTuBsDfShVTX8", "GSW3IVTX3_032h4n",
                               "GSVTX2_024", "GS3P1NsVTX3_2h4u1", "GSDVTX8"}) {
        uint64_t words[16];
        ASSERT_EQ(qel::gs::fvf_create(format, words, nullptr), 1u) << format;
        char text[64];
        qel::gs::fvf_to_string(text, words[0]);
        uint64_t again[16];
        ASSERT_EQ(qel::gs::fvf_create(text, again, nullptr), 1u) << text;
        EXPECT_EQ(again[0], words[0]) << format << " -> " << text;
    }
    // Bit 27 with every set two floats comes back without it: the same layout.
    const uint64_t word = 3 | 1u << 27 | uint64_t(2) << 28;
    char text[64];
    EXPECT_STREQ(qel::gs::fvf_to_string(text, word), "GSVTX2_22");
    uint64_t again[16];
    ASSERT_EQ(qel::gs::fvf_create(text, again, nullptr), 1u);
    EXPECT_EQ(again[0], uint64_t(3) | uint64_t(2) << 28);
    EXPECT_EQ(qel::gs::fvf_get_stride(again[0]), qel::gs::fvf_get_stride(word));
}

TEST(GsSemantic, NamesAndReflectionLookups)
{
    // Ids run from 0 to 64 in blocks: position from 1, normal from 13, colour from 25 and texture
    // coordinates from 33, so "texcoord" 3 is 33 + 3 = 36. Names match in any case.
    EXPECT_STREQ(qel::gs::semantic_name(0), "UNUSED");
    EXPECT_STREQ(qel::gs::semantic_name(4), "POSITION3");
    EXPECT_STREQ(qel::gs::semantic_name(24), "BINORMAL3");
    EXPECT_STREQ(qel::gs::semantic_name(64), "TEXCOORD31");
    EXPECT_STREQ(qel::gs::semantic_name(65), "UNKNOWN");
    sdk_test::LogCapture log;
    struct Case {
        const char* name;
        uint32_t index, id;
    } cases[] = {{"texcoord", 3, 36}, {"SV_Position", 0, 1}, {"SV_VertexID", 0, 0}, {"Normal", 2, 15},
                 {"COLOR", 7, 32},   {"TEXCOORD", 31, 64}, {"BLENDINDICES", 0, 9}};
    for (const Case& c : cases) EXPECT_EQ(qel::gs::find_semantic(c.name, c.index), c.id) << c.name << c.index;
    EXPECT_EQ(log.text(), "");
    // COLOR has eight ids, 25 to 32, and index 8 would run into TEXCOORD0 at 33. The result is 0,
    // as for SV_VertexID, and only the log line tells an unknown usage from an ignored one.
    EXPECT_EQ(qel::gs::find_semantic("COLOR", 8), 0u);
    EXPECT_EQ(log.text(), "unknown usage 'COLOR8'\n");
}

}  // namespace

namespace {

// For single-stream formats only: a second stream would fail the count check.
uint64_t word_of(const char* format)
{
    uint64_t words[16];
    EXPECT_EQ(qel::gs::fvf_create(format, words, nullptr), 1u) << format;
    return words[0];
}

TEST(GsFvf, ConversionFillsMissingComponentsWithDefaults)
{
    // Position only to position and packed diffuse: the colour is white.
    const float positions[2][3] = {{1, 2, 3}, {4, 5, 6}};
    uint8_t out[2][16];
    EXPECT_EQ(qel::gs::fvf_convert(out, word_of("GSDVTX0"), positions, word_of("GSVTX0"), 2), 2u);
    float p[3];
    std::memcpy(p, out[1], 12);
    EXPECT_EQ(p[2], 6.0f);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(out[0][i], 255u);

    // Halves, biased normals and normalised bytes there and back.
    struct In {
        // The members must stay in the order and sizes of "GSNVTX", 12 + 12 + 8 bytes without
        // padding, because the converter reads the struct as raw vertex data.
        float pos[3];
        float normal[3];
        float uv[2];
    } in = {{0.5f, -2.0f, 1024.0f}, {0.0f, -1.0f, 1.0f}, {0.25f, 0.75f}};
    uint8_t packed[8 + 4 + 4];
    const uint64_t small = word_of("GSP4hNsVTX1_4n");
    EXPECT_EQ(qel::gs::fvf_get_stride(small), 16u);
    ASSERT_EQ(qel::gs::fvf_convert(packed, small, &in, word_of("GSNVTX"), 1), 1u);
    // A biased byte is value * 127 + 127, so -1, 0 and +1 become 0, 127 and 254 and convert back
    // exactly.
    EXPECT_EQ(packed[8], 127u);   // 0 biased
    EXPECT_EQ(packed[9], 0u);     // -1
    EXPECT_EQ(packed[10], 254u);  // +1
    EXPECT_EQ(packed[12], 64u);   // 0.25 of 255
    EXPECT_EQ(packed[14], 0u);    // lanes the source lacks: 0
    In back{};
    ASSERT_EQ(qel::gs::fvf_convert(&back, word_of("GSNVTX"), packed, small, 1), 1u);
    EXPECT_EQ(back.pos[0], 0.5f);
    EXPECT_EQ(back.pos[2], 1024.0f);
    EXPECT_EQ(back.normal[1], -1.0f);
    // 0.75 * 255 is 191.25 and is stored as 191, which reads back as about 0.749, hence the
    // tolerance. The positions above are exact because halves can represent them.
    EXPECT_NEAR(back.uv[1], 0.75f, 0.003f);

    // Tangent handedness from normal, tangent and binormal.
    const float ntb[9] = {0, 0, 1, 1, 0, 0, 0, -1, 0};
    uint16_t t[4];
    // Normal (0,0,1) x tangent (1,0,0) is (0,1,0), while the binormal is (0,-1,0). The sign of
    // their dot product goes into the fourth tangent lane.
    ASSERT_EQ(qel::gs::fvf_convert(t, word_of("GSP0ThVTX0"), ntb, word_of("GSP0NTBVTX0"), 1), 1u);
    EXPECT_EQ(t[0], 0x3C00u);  // 1.0
    EXPECT_EQ(t[3], 0xBC00u);  // -1.0: the binormal points against normal x tangent
    sdk_test::LogCapture log;
    EXPECT_EQ(qel::gs::fvf_convert(t, 5, ntb, word_of("GSVTX0"), 1), 0u);
    EXPECT_NE(log.text().find("(DEBUG_BREAK)"), std::string::npos);
}

TEST(GsFvf, DumpPrintsEveryComponent)
{
    sdk_test::LogCapture log;
    struct V {
        float pos[3];
        uint8_t index[4];
        uint8_t colour[4];
        float uv[2];
    } v[1] = {{{1, 2, 3}, {1, 2, 3, 4}, {10, 20, 30, 40}, {0.5f, 0.25f}}};
    // The expected text fixes the details too: "\r\n" line ends, three decimals for floats, and "
    // , " between indices but a bare comma between colour bytes.
    qel::gs::fvf_dump(v, word_of("GSIDVTX1"), 1);
    EXPECT_EQ(log.text(),
              "vertex #0\r\n\tpos_3f\t1.000, 2.000, 3.000\r\n\tindex\t1 , 2 , 3 , 4\r\n"
              "\tco0_un\t10,20,30,40\r\n\tuv0_f\t0.500, 0.250\r\n");
}

}  // namespace
