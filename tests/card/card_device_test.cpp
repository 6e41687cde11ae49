// The in-memory card device: slots, the record check and repair, the classifiers, the bit-set
// copies, the write stamps and the verification after a write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/card/card_device.h"
#include "tools/datagen/card_writers.h"

namespace {

// Drives the in-memory card device through slot 0: a test writes a generated image with put(), or
// sets fields directly, calls a device function and checks the result together with the bytes it
// left. The status in the reader header is an output of the classifiers and an input of the
// pending check. The record check and the classifiers return true for a finding, not for success.
class CardDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(card_device_open(0)); }

    static void put(CardImage* image, const datagen::CardImageDesc& desc)
    {
        const datagen::Bytes bytes = datagen::card_image(desc);
        std::memcpy(image, bytes.data(), sizeof(CardImage));
    }
};

TEST_F(CardDeviceTest, SlotsOutsideZeroToTwoAreRefused)
{
    // Both neighbours of the valid range and a far value. A refused slot reports status 2, where
    // the open slot below reports 0.
    for (int32_t slot : {-1, 3, 1000}) {
        EXPECT_FALSE(card_slot_valid(slot));
        EXPECT_FALSE(card_device_open(slot));
        EXPECT_FALSE(card_device_is_open(slot));
        EXPECT_EQ(card_device_status(slot), 2);
        EXPECT_FALSE(card_request_read(slot));
        EXPECT_FALSE(card_request_write(slot));
        EXPECT_FALSE(card_request_image(slot, 0));
        EXPECT_EQ(card_get_block(slot, 0), nullptr);
        EXPECT_EQ(card_get_payload(slot, 1, 0), nullptr);
        EXPECT_EQ(card_image_count(slot), 0);
        EXPECT_EQ(icrw_verify(slot), -1);
    }
    EXPECT_TRUE(card_device_is_open(0));
    EXPECT_EQ(card_device_status(0), 0);
    EXPECT_TRUE(card_device_idle(0));
    EXPECT_EQ(card_payload_size(0), 1768u);
    EXPECT_EQ(card_data_size(0), 1872u);
    // Image index 3 gives the second image instead of null, while the unknown block 5 gives null.
    EXPECT_EQ(card_get_image(0, 1, 3), card_get_image(0, 1, 1));
    EXPECT_EQ(card_get_block(0, 5), nullptr);
}

TEST_F(CardDeviceTest, CrcCheckAndRepair)
{
    const uint8_t text[] = "..123456789";
    // The sum starts at the third byte, past the two that hold the CRC itself, so the dots do not
    // count and the result is that of 123456789.
    EXPECT_EQ(card_crc16(text, 11), 0x31C3);  // the XMODEM check value
    // Nothing is left after the two skipped bytes, and lengths 0 and 1 must not wrap when 2 is
    // taken off.
    for (size_t n : {0, 1, 2}) EXPECT_EQ(card_crc16(text, n), 0);

    // An all-zero payload counts as intact: this CRC starts from 0, so over zero bytes it is 0 and
    // matches the stored 0.
    CardPayload zero = {};
    EXPECT_FALSE(card_check_image(false, &zero));
    EXPECT_FALSE(card_check_image(true, &zero));

    datagen::CardImageDesc desc;
    desc.name = "REPAIRED";
    desc.primary_crc_ok = false;
    CardImage* image = card_get_image(0, 0, 0);
    put(image, desc);
    EXPECT_TRUE(card_check_image(false, &image->payload));
    // With true, the backup replaces the damaged record and the result is false, since no damage
    // is left to report.
    EXPECT_FALSE(card_check_image(true, &image->payload));
    EXPECT_EQ(std::memcmp(&image->payload.record, &image->payload.backup, sizeof(CardRecord)), 0);
    EXPECT_FALSE(card_check_image(false, &image->payload));

    // primary_crc_ok is still false, so both copies are bad: there is no source for a repair, and
    // the payload has to stay byte for byte as it was.
    desc.backup_crc_ok = false;
    put(image, desc);
    CardPayload before;
    std::memcpy(&before, &image->payload, sizeof(before));
    EXPECT_TRUE(card_check_image(true, &image->payload));
    EXPECT_EQ(std::memcmp(&before, &image->payload, sizeof(before)), 0);
}

TEST_F(CardDeviceTest, HeaderClassifierBySerial)
{
    // applies is the expected return value. Status 10 takes maker 0x9571 and a serial from 30001
    // to 39999; the other rows that apply give 1. At 50000 the preset 99 stays, which shows that
    // the status was not written.
    struct Case {
        uint32_t serial;
        uint16_t maker;
        bool applies;
        int32_t status;
    } cases[] = {
        {30001, 0x9571, true, 10}, {39999, 0x9571, true, 10}, {30000, 0x9571, true, 1}, {40000, 0x9571, true, 1},
        {49999, 0x9571, true, 1},  {50000, 0x9571, false, 99}, {30001, 0x1234, true, 1},
    };
    CardImage* image = card_get_image(0, 0, 0);
    for (const Case& c : cases) {
        datagen::CardImageDesc desc;
        desc.status = 99;
        desc.serial = c.serial;
        desc.maker_code = c.maker;
        put(image, desc);
        EXPECT_EQ(card_classify_header(image), c.applies) << c.serial;
        EXPECT_EQ(image->reader.status, c.status) << c.serial;
    }
}

TEST_F(CardDeviceTest, RecordClassifiers)
{
    CardImage* image = card_get_image(0, 0, 0);
    datagen::CardImageDesc desc;
    desc.play_count = 499;
    put(image, desc);
    EXPECT_FALSE(card_classify_play_count(image));
    EXPECT_FALSE(card_classify_flag13(image));
    EXPECT_FALSE(card_classify_moved(image));
    EXPECT_FALSE(card_classify_flag14(image));
    desc.play_count = 500;
    desc.flags_a = 0x01;
    desc.flags_b = 0x08;
    desc.flags_c = 0x04;
    put(image, desc);
    // A hit overwrites reader.status, so each status is checked right after its own call. A play
    // count of 499 misses and 500 hits.
    EXPECT_TRUE(card_classify_play_count(image));
    EXPECT_EQ(image->reader.status, 7);
    EXPECT_TRUE(card_classify_flag13(image));
    EXPECT_EQ(image->reader.status, 8);
    EXPECT_TRUE(card_classify_moved(image));
    EXPECT_EQ(image->reader.status, 6);
    EXPECT_TRUE(card_classify_flag14(image));
    EXPECT_EQ(image->reader.status, 9);
}

TEST_F(CardDeviceTest, BitCopiesAreReversedAndRefuseShortBuffers)
{
    CardRecord record = {};
    for (int32_t i = 0; i < 186; ++i) record.item_bits[i] = static_cast<uint8_t>(i + 1);
    record.flag_set_b[0] = 0x11;
    record.flag_set_b[18] = 0x99;
    uint8_t buffer[200];
    std::memset(buffer, 0xEE, sizeof(buffer));
    ASSERT_TRUE(card_items_to_bits(buffer, &record, sizeof(buffer)));
    // The bytes are written in reverse order against the end of the buffer: item byte 0 lands at
    // 199 and byte 185 at 200 - 186 = 14. The space in front is zeroed.
    EXPECT_EQ(buffer[199], 1);
    EXPECT_EQ(buffer[200 - 186], 186);
    EXPECT_EQ(buffer[0], 0);
    CardRecord back = {};
    ASSERT_TRUE(card_bits_to_items(&back, buffer, sizeof(buffer)));
    EXPECT_EQ(std::memcmp(back.item_bits, record.item_bits, 186), 0);

    ASSERT_TRUE(card_flags_b_to_bits(buffer, &record, 19));
    EXPECT_EQ(buffer[18], 0x11);
    EXPECT_EQ(buffer[0], 0x99);

    // The item set needs 186 bytes and a flag set 19. One byte less is refused before the buffer
    // is written, so the 0xEE filling stays.
    std::memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_FALSE(card_items_to_bits(buffer, &record, 185));
    EXPECT_FALSE(card_flags_a_to_bits(buffer, &record, 18));
    EXPECT_FALSE(card_bits_to_flags_a(&back, buffer, 18));
    EXPECT_FALSE(card_items_to_bits(nullptr, &record, 186));
    EXPECT_FALSE(card_bits_to_items(nullptr, buffer, 186));
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(CardDeviceTest, StampMarksTheLocalClockAndKind)
{
    CardStamp stamp = {};
    card_make_stamp(&stamp, 1, 5);
    EXPECT_EQ(stamp.date & 1u, 1u);  // the network time is never available here
    // The kind sits in the four bits above the clock bit: kind 5 on the local clock gives 5 * 2 +
    // 1 = 11 in the low five bits.
    EXPECT_EQ((stamp.date >> 1) & 0xFu, 5u);
    EXPECT_EQ((stamp.place >> 30) & 1u, 1u);
    EXPECT_EQ(stamp.place >> 31, 0u);

    CardDataHeader header = {};
    const CardStamp a{1, 2}, b{3, 4}, c{5, 6};
    card_push_stamp(&header, a, false);
    card_push_stamp(&header, b, true);
    card_push_stamp(&header, c, false);
    // Newest first: c, pushed last, is at index 0 and a has moved to 2. c was pushed with false,
    // so the session stamp stays at b.
    EXPECT_EQ(header.history[0].place, 5u);
    EXPECT_EQ(header.history[1].place, 3u);
    EXPECT_EQ(header.history[2].place, 1u);
    EXPECT_EQ(header.session_stamp.place, 3u);
}

TEST_F(CardDeviceTest, VerificationPairsImagesBySerial)
{
    CardImageBlock* read = card_get_block(0, 0);
    CardImageBlock* back = card_get_block(0, 2);
    // Stores the two cards in opposite order in the two blocks, so that matching by position would
    // fail. It rewrites both counts and all four images, which undoes what an earlier case
    // changed.
    const auto fill = [&](uint16_t lock1_back) {
        datagen::CardImageDesc desc;
        read->count = back->count = 2;
        desc.serial = 111;
        desc.lock = 0x0042;
        put(&read->images[0], desc);
        put(&back->images[1], desc);
        desc.serial = 222;
        desc.lock = 0x0080;
        put(&read->images[1], desc);
        desc.lock = lock1_back;
        put(&back->images[0], desc);
    };
    fill(0x0080);
    EXPECT_EQ(icrw_verify(0), 0);
    fill(0x0081);  // the lock bit alone does not count
    EXPECT_EQ(icrw_verify(0), 0);
    fill(0x0082);
    EXPECT_EQ(icrw_verify(0), 7);
    fill(0x0080);
    // This is the partner of the read image with serial 111, which now finds none.
    back->images[1].reader.serial = 333;
    EXPECT_EQ(icrw_verify(0), 1);
    // The foreign serial is still there, but unequal counts take precedence over it.
    back->count = 1;
    EXPECT_EQ(icrw_verify(0), -1);
    read->count = back->count = 3;  // reader data: never read past two images
    EXPECT_EQ(icrw_verify(0), -1);
    read->count = back->count = 0;
    EXPECT_EQ(icrw_verify(0), 0);
}

TEST_F(CardDeviceTest, PendingMismatchReadsAtMostTwoImages)
{
    CardImageBlock* read = card_get_block(0, 0);
    datagen::CardImageDesc desc;
    desc.word_a = 1;
    desc.word_b = 2;
    read->count = 1;
    put(&read->images[0], desc);
    // Words 1 and 2 differ, which makes the mismatch. At status 5 they still differ, yet it is not
    // reported; in the last case the words are equal.
    EXPECT_TRUE(card_pending_mismatch(0));
    read->count = 3;
    EXPECT_FALSE(card_pending_mismatch(0));
    read->count = 1;
    read->images[0].reader.status = 5;
    EXPECT_FALSE(card_pending_mismatch(0));
    read->images[0].reader.status = 7;
    read->images[0].reader.word_b = 1;
    EXPECT_FALSE(card_pending_mismatch(0));
}

TEST_F(CardDeviceTest, SwapsExchangeOnlyTwoImageBlocks)
{
    CardImageBlock* work = card_get_block(0, 1);
    work->count = 2;
    work->images[0].reader.serial = 1;
    work->images[1].reader.serial = 2;
    card_swap_block(0, 1);
    EXPECT_EQ(work->images[0].reader.serial, 2u);
    // With one image there is no partner to exchange with, so serial 2 stays in front.
    work->count = 1;
    card_swap_block(0, 1);
    EXPECT_EQ(work->images[0].reader.serial, 2u);
}

// The header parts the accessors hand out are views of the image's own bytes (a packed image
// written by the card writer), and the text field copy bounds and zero-fills.
TEST_F(CardDeviceTest, HeaderPartsViewTheImageBytes)
{
    for (int32_t block : {0, 1, 2}) {
        CardImage* image = card_get_image(0, block, 1);
        ASSERT_NE(image, nullptr);
        datagen::CardImageDesc desc;
        desc.serial = 31234u + uint32_t(block);
        put(image, desc);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(image);
        bytes[0] = 0x5A;
        CardReaderIdPart* id = card_get_reader_id_part(0, block, 1);
        ASSERT_EQ(reinterpret_cast<uint8_t*>(id), bytes + 24);
        EXPECT_EQ(id->serial, 31234u + uint32_t(block));
        EXPECT_EQ(id->product_code, image->reader.product_code);
        EXPECT_EQ(id->maker_code, 0x9571);
        CardKindPart* kind = card_get_kind_part(0, block, 1);
        // The reader header takes the first 80 bytes; kind and lock lie 16 and 48 bytes into the
        // data header behind it.
        ASSERT_EQ(reinterpret_cast<uint8_t*>(kind), bytes + 80 + 16);
        EXPECT_EQ(kind->kind, 0x0302);
        EXPECT_EQ(kind->payload_size, 1768u);
        CardLockPart* lock = card_get_lock_part(0, block, 1);
        ASSERT_EQ(reinterpret_cast<uint8_t*>(lock), bytes + 80 + 48);
        // Written through the part and read through the image: a part that was a copy would fail
        // here.
        lock->lock = 0x1235;
        lock->write_counter = 9;
        EXPECT_EQ(image->header.lock, 0x1235);
        EXPECT_EQ(image->header.write_counter, 9);
        EXPECT_EQ(card_get_image_head(0, block, 1), bytes);
        EXPECT_EQ(card_get_image_head(0, block, 1)[0], 0x5A);
    }
    EXPECT_EQ(card_get_lock_part(3, 0, 0), nullptr);
    EXPECT_EQ(card_get_kind_part(0, 5, 0), nullptr);
    EXPECT_EQ(card_get_reader_id_part(-1, 0, 0), nullptr);
    EXPECT_EQ(card_get_image_head(0, 7, 0), nullptr);

    char field[5];
    std::memset(field, 'x', sizeof(field));
    copy_text_field(field, "abcdefg", sizeof(field));
    // The explicit length makes the comparison include bytes after the first zero. Five bytes hold
    // four letters and the terminator; the shorter text below must also wipe the old c and d.
    EXPECT_EQ(std::string(field, sizeof(field)), std::string("abcd\0", 5));
    copy_text_field(field, "ab", sizeof(field));
    EXPECT_EQ(std::string(field, sizeof(field)), std::string("ab\0\0\0", 5));
}

}  // namespace
