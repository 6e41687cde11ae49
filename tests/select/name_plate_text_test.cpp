// The name plate texts: the three fillers over records written in place, their null-record
// messages, and the blanking of a loaded trace's plate texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/match/player_record.h"
#include "arcade/src/match/trace_data.h"
#include "arcade/src/select/name_plate_text.h"

namespace {

// Copies the characters without a terminator, so a text ends only where the bytes after it in the
// buffer are already zero.
void put_text(uint8_t* base, size_t offset, const std::string& text) { std::memcpy(base + offset, text.data(), text.size()); }

std::vector<std::string> lines(const NamePlateText& p) { return {p.line0, p.line1, p.line2, p.line3}; }

TEST(NamePlateText, ThePlayerRecordGivesNameTeamAndCardTexts)
{
    PlayerRecord record;
    auto* base = reinterpret_cast<uint8_t*>(&record);
    // The 31 bytes cover offsets 89 to 119 and leave no zero inside the field, so the filler has
    // to stop by length.
    std::memset(base + 89, 'N', 31);  // a name that fills its field: cut at its end
    // The explicit length of 6 keeps the embedded zero and the X behind it; the expected "TEAM"
    // shows that reading stops at the zero.
    put_text(base + 1004, 0, std::string("TEAM\0X", 6));
    put_text(base + 129, 0, "UPPER");
    put_text(base + 169, 0, "LOWER");
    NamePlateText plate;
    plate.set_from_player_info(&record);
    EXPECT_EQ(lines(plate), (std::vector<std::string>{std::string(31, 'N'), "TEAM", "UPPER", "LOWER"}));
    // A null record keeps the lines and prints its line once.
    ::testing::internal::CaptureStdout();
    plate.set_from_player_info(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: Invalid PlayerInformation!!\n");
    EXPECT_EQ(plate.line1, "TEAM");
}

TEST(NamePlateText, TheKotHeaderTakesItsFirstLineFromTheAlternateName)
{
    // Zero filling supplies the terminator for each text written below.
    std::vector<uint8_t> header(400, 0);
    put_text(header.data(), 24, "NAME");
    put_text(header.data(), 344, "ALT");
    put_text(header.data(), 280, "TEAM");
    put_text(header.data(), 55, "UP");
    put_text(header.data(), 95, "LOW");
    NamePlateText plain;
    plain.set_from_kot_ai(header.data(), false);
    NamePlateText alternate;
    // The flag changes only the first line, taken from offset 344 instead of 24; the other three
    // lines match the plain plate.
    alternate.set_from_kot_ai(header.data(), true);
    EXPECT_EQ(lines(plain), (std::vector<std::string>{"NAME", "TEAM", "UP", "LOW"}));
    EXPECT_EQ(lines(alternate), (std::vector<std::string>{"ALT", "TEAM", "UP", "LOW"}));
    // Only the first and fourth texts are written, so the two middle lines must come out empty.
    std::vector<uint8_t> result(300, 0);
    put_text(result.data(), 12, "R0");
    put_text(result.data(), 223, "R3");
    NamePlateText played;
    played.set_from_play_result(result.data());
    EXPECT_EQ(lines(played), (std::vector<std::string>{"R0", "", "", "R3"}));
    ::testing::internal::CaptureStdout();
    played.set_from_kot_ai(nullptr, true);
    played.set_from_play_result(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR: Invalid KotAiDataHeader !\nERROR: Invalid PlayResult !\n");
    EXPECT_EQ(played.line0, "R0");
}

TEST(NamePlateText, BlankingATraceZeroesTheFourPlateTextsOfTheSide)
{
    TraceData trace;
    trace.charas.resize(2);
    // A nonzero fill makes each blanked byte stand out, including one blanked outside the expected
    // ranges.
    for (TraceCharaData& c : trace.charas) std::memset(static_cast<void*>(&c), 'x', sizeof c);
    NamePlateText::blank_trace_plates(&trace, 1);
    NamePlateText::blank_trace_plates(&trace, 2);   // no block: nothing
    NamePlateText::blank_trace_plates(&trace, -1);
    const auto* side1 = reinterpret_cast<const uint8_t*>(&trace.charas[1]);
    const auto* side0 = reinterpret_cast<const uint8_t*>(&trace.charas[0]);
    for (size_t i = 0; i < sizeof(TraceCharaData); ++i) {
        // Three ranges hold the four texts: two of 31 bytes, and 345 to 424, whose 80 bytes span
        // two texts back to back.
        const bool blank = (i >= 305 && i < 336) || (i >= 1220 && i < 1251) || (i >= 345 && i < 425);
        EXPECT_EQ(side1[i], blank ? 0 : 'x') << i;
        EXPECT_EQ(side0[i], 'x') << i;
        // EXPECT does not end the loop, so this stops at the first wrong byte instead of reporting
        // each one after it.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
