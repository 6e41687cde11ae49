// The conversions between a side's working card and its player and pupil records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/card_device.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/player_record.h"
#include "tools/datagen/card_writers.h"

namespace {

// Checks what the conversions carry between a card and its player or pupil record, and what they
// must leave alone. SetUp puts the same default image in the work and read blocks of slot 0; tests
// then edit the card through card(), which refers to the device's own memory, convert it and look
// at both ends. Card dates are local time, so TZ is UTC during a test and restored afterwards.
class CardConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        had_zone_ = zone != nullptr;
        if (zone) saved_zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(card_device_open(0));
        card_get_block(0, kCardBlockWork)->count = 1;
        const datagen::Bytes image = datagen::card_image(datagen::CardImageDesc{});
        std::memcpy(card_get_image(0, kCardBlockWork, 0), image.data(), image.size());
        std::memcpy(card_get_image(0, kCardBlockRead, 0), image.data(), image.size());
    }
    void TearDown() override
    {
        if (had_zone_) setenv("TZ", saved_zone_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static CardRecord& card() { return card_get_payload(0, kCardBlockWork, 0)->record; }

private:
    bool had_zone_ = false;
    std::string saved_zone_;
};

// Items are packed 64 to a word, lowest bit first: item 1487 is bit 15 of word 23 (23 * 64 =
// 1472).
bool owns(const PlayerRecord& record, int32_t item) { return (record.owned_items[item / 64] >> (item % 64)) & 1u; }

TEST_F(CardConvert, EdgeValues)
{
    PlayerRecord record;
    record.owned_items[1500 / 64] |= uint64_t{1} << (1500 % 64);
    record.owned_items[1487 / 64] |= uint64_t{1} << (1487 % 64);
    player_record_to_card(0, &record);
    // The card has 186 item bytes, so its last item is 185 * 8 + 7 = 1487, the top bit of the last
    // byte. Item 1500 has no place there and is dropped.
    EXPECT_EQ(card().item_bits[185], 0x80);
    PlayerRecord back;
    // Stale ownership past the card's range, bits 1984 to 2047: the read has to clear it, not
    // merge into it.
    back.owned_items[1999 / 64] = ~uint64_t{0};
    card_to_player_record(0, &back);
    EXPECT_TRUE(owns(back, 1487));
    EXPECT_FALSE(owns(back, 1500));
    EXPECT_FALSE(owns(back, 1999));

    card().value_330 = 0xFFFF;
    card().value_343 = 0;
    card_to_player_record(0, &back);
    EXPECT_EQ(back.result_history, 1023u);
    // value_343 is stored inverted: 0 on the card is flag 1 in the record, and goes back as 0.
    EXPECT_EQ(back.card_flag_d, 1);
    player_record_to_card(0, &back);
    EXPECT_EQ(card().value_330, 1023);
    EXPECT_EQ(card().value_343, 0);
    EXPECT_EQ(card().zero_872, 0u);
    EXPECT_EQ(card().magic, kCardMagic);
}

TEST_F(CardConvert, ReadOnlyExtrasComeFromTheCardAsRead)
{
    CardReaderHeader* reader = card_get_reader_header(0, kCardBlockRead, 0);
    std::memset(reader->card_number, 'N', sizeof(reader->card_number));  // no terminator
    std::memset(card().id_text, 'I', sizeof(card().id_text));
    std::memset(card().name, 'A', sizeof(card().name));
    card().flags_a = 0x80;
    PlayerRecord record;
    card_to_player_record(0, &record);
    // The number comes from the reader header of the read block, the id text from the work card.
    // Neither has a terminator, so the copy must stop at the field size and add one.
    EXPECT_EQ(std::string(record.card_text_a), std::string(20, 'N'));
    EXPECT_EQ(std::string(record.card_text_b), std::string(10, 'I'));
    EXPECT_EQ(std::string(record.name), std::string(30, 'A'));
    EXPECT_EQ(record.card_flag_a, 1);
    EXPECT_EQ(record.card_value_a, 0x0302);

    copy_record_text(record.card_text_b, "CHANGED", sizeof(record.card_text_b));
    player_record_to_card(0, &record);
    EXPECT_EQ(card().id_text[0], 'I');
}

// A card with a distinct valid value in every field the conversion owns survives card -> record
// -> card, written onto an empty card, except the word at 872 (0), the high bits of 330 and the
// bytes the player record does not own (they stay 0 on the empty card).
TEST_F(CardConvert, MappedFieldsSurviveARoundTrip)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&card());
    // Starts at 2 to skip the CRC. The factor 7 is odd, so any 256 consecutive offsets give
    // different bytes, and a field copied from a wrong place nearby is noticed.
    for (size_t i = 2; i < sizeof(CardRecord); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    PackedDate* dates[] = {&card().date_a, &card().date_b, &card().date_c, &card().date_d, &card().slot_date,
                           &card().date_e, &card().date_f, &card().date_g, &card().date_h, &card().date_i,
                           &card().date_j};
    uint32_t n = 0;
    // Arbitrary bits could be clamped on the way, so the dates are built valid and distinct: n = 0
    // gives 2003-01-02 00:05:00, n = 10 gives 2013-11-12 10:15:10. The comma runs ++n after the
    // assignment.
    for (PackedDate* date : dates) *date = (3u + n) << 26 | (1u + n) << 22 | (2u + n) << 17 | n << 12 | (5u + n) << 6 | n, ++n;
    for (CardDatedSlot& slot : card().dated_slots) slot.date = (3u + n) << 26 | 2u << 22 | (1u + n) << 17, ++n;
    const auto text = [](char* field, size_t size, const char* value) {
        // The final comparison includes the bytes after the terminator, so the fill pattern is
        // cleared there first.
        std::memset(field, 0, size);
        std::memcpy(field, value, std::strlen(value));
    };
    text(card().name, 31, "NAME");
    text(card().text_83, 40, "TEXT 83");
    text(card().text_123, 40, "TEXT 123");
    text(card().affiliation, 31, "AFFILIATION");
    text(card().place_id, 5, "12AB");
    text(card().text_236, 46, "TEXT 236");
    text(card().text_830, 5, "T830");
    card().rank = 12;  // below 20 the points are kept as they are, the limit is 0
    card().rank_limit = 0;
    card().value_343 = 1;
    card().value_330 = 0x7FFF;

    CardRecord before;
    std::memcpy(&before, &card(), sizeof(before));
    PlayerRecord record;
    card_to_player_record(0, &record);
    CardRecord after = {};
    player_record_to_card_record(&after, &record);

    // The bytes the player record does not own: CRC, reserved bytes, id text (read only), play
    // count, copy counter, the dated slots' spare bytes, the pupil block 788-815 and the magic;
    // unnamed flag bits.
    CardRecord expected;
    std::memcpy(&expected, &before, sizeof(expected));
    const std::pair<size_t, size_t> not_owned[] = {{0, 4},     {15, 1},   {16, 12},  {36, 4},  {42, 2},
                                                   {199, 1},   {221, 1},  {235, 1},  {282, 2}, {742, 2},
                                                   {788, 28},  {835, 1},  {872, 8}};
    uint8_t* e = reinterpret_cast<uint8_t*>(&expected);
    for (const auto& range : not_owned) std::memset(e + range.first, 0, range.second);
    for (CardDatedSlot& slot : expected.dated_slots) slot.reserved = 0;
    // The masks keep the bits that make the round trip. Bit 0x80 of flags_a is read into
    // card_flag_a but not written back, so 0x30 leaves it out.
    expected.flags_a &= 0x30;
    expected.flags_b &= 0x0F;
    expected.flags_c &= 0x60;
    expected.value_330 &= 0x3FF;
    expected.value_740 &= 0x0FFF;
    expected.packed_866 &= 0x7FFF;
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&after);
    for (size_t i = 0; i < sizeof(CardRecord); ++i) EXPECT_EQ(a[i], e[i]) << "card byte " << i;
}

TEST_F(CardConvert, PupilProgressIsWrittenOnlyInStateZero)
{
    card().pupil_788 = 11;
    card().pupil_796 = 7;
    card().pupil_800 = 300;
    card().bonus = 5;
    PupilRecord pupil;
    card_to_pupil_record(0, &pupil);
    EXPECT_EQ(pupil.from_card, 1);
    EXPECT_EQ(pupil.count_a, 11);
    EXPECT_EQ(pupil.level, 7);
    EXPECT_EQ(pupil.points, 300);
    EXPECT_EQ(pupil.bonus, 5);

    // With state -1 the counters on the card stay at 11 and 300, while the bonus and its date are
    // still written.
    pupil.state = -1;
    pupil.count_a = 99;
    pupil.points = 999;
    pupil.bonus = 10;
    pupil.date_bonus = 1262304000;  // 2010-01-01 00:00:00 UTC
    pupil_record_to_card(0, &pupil);
    EXPECT_EQ(card().pupil_788, 11u);
    EXPECT_EQ(card().pupil_800, 300u);
    EXPECT_EQ(card().bonus, 10);
    // Years count from 2000: 10 from bit 26, month 1 from bit 22, day 1 from bit 17; midnight
    // leaves the time bits 0. This holds because the zone is UTC.
    EXPECT_EQ(card().bonus_date, 10u << 26 | 1u << 22 | 1u << 17);

    pupil.state = 0;
    pupil_record_to_card(0, &pupil);
    EXPECT_EQ(card().pupil_788, 99u);
    EXPECT_EQ(card().pupil_800, 999u);
}

}  // namespace
