/*
 * Assembles player card images in memory from a description. `card_record_bytes` fills one record,
 * applies the patches and seals it with its checksum; `card_image` writes the headers around two
 * copies of that record and can spoil the checksum of either copy. The little-endian helpers
 * `le16` and `le32` make bytes for patches.
 */
#include "tools/datagen/card_writers.h"

#include <cstring>

namespace datagen {

namespace {

void put_card_u16(Bytes& out, size_t offset, uint16_t value)
{
    out[offset] = static_cast<uint8_t>(value);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void put_card_u32(Bytes& out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Clears the field, then copies at most size - 1 bytes, so the text always ends in a zero: in a
// field of 5, "FFFF" fits and "ABCDEF" becomes "ABCD". `size` must be at least 1.
void put_card_text(Bytes& out, size_t offset, size_t size, const std::string& text)
{
    std::memset(out.data() + offset, 0, size);
    std::memcpy(out.data() + offset, text.data(), text.size() < size ? text.size() : size - 1);
}

}  // namespace

// Starts at byte 2 because the first two hold the checksum itself. Bits go in from the highest
// down; a single byte 0x01 after those two gives 0x1021.
uint16_t card_record_crc(const uint8_t* bytes, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 2; i < n; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// 0x0102 gives {0x02, 0x01}.
Bytes le16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }
Bytes le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

Bytes card_record_bytes(const CardImageDesc& desc)
{
    Bytes record(kCardRecordSize, 0);
    // Every date field of a fresh card holds the default date.
    for (size_t offset : {4, 8, 44, 48, 284, 296, 344, 348, 804, 808, 812, 816, 820, 856})
        put_card_u32(record, offset, 0x14420000u);
    // Ten slots 8 bytes apart, at offsets 448 to 520.
    for (size_t slot = 0; slot < 10; ++slot) put_card_u32(record, 448 + 8 * slot, 0x14420000u);
    record[12] = desc.flags_a;
    record[13] = desc.flags_b;
    record[14] = desc.flags_c;
    put_card_u16(record, 36, desc.play_count);
    put_card_text(record, 52, 31, desc.name);
    put_card_text(record, 163, 31, desc.affiliation);
    put_card_text(record, 194, 5, desc.place_id);
    record[222] = desc.chara;
    record[338] = desc.rank;
    record[234] = 1;
    record[796] = 1;
    put_card_u32(record, 876, 0x12345678u);
    // Patches apply in order, so a later one wins where they overlap. One that would run past the
    // record's end is skipped whole.
    for (const auto& patch : desc.record_patches)
        if (patch.first + patch.second.size() <= record.size())
            std::memcpy(record.data() + patch.first, patch.second.data(), patch.second.size());
    // Must come last, so that the checksum covers the patches; a patch to bytes 0 and 1 is
    // overwritten here.
    put_card_u16(record, 0, card_record_crc(record.data(), record.size()));
    return record;
}

Bytes card_image(const CardImageDesc& desc)
{
    Bytes image(kCardImageSize, 0);
    put_card_u32(image, 8, static_cast<uint32_t>(desc.status));
    put_card_u16(image, 16, desc.word_a);
    put_card_u16(image, 18, desc.word_b);
    put_card_u16(image, 20, desc.word_c);
    put_card_u16(image, 24, desc.product_code);
    put_card_u16(image, 26, desc.maker_code);
    put_card_u32(image, 44, desc.serial);
    put_card_text(image, 56, 24, desc.card_number);
    put_card_u16(image, kCardDataHeaderOffset + 18, 0x0302);
    put_card_u32(image, kCardDataHeaderOffset + 24, 1768);
    put_card_u16(image, kCardDataHeaderOffset + 52, desc.lock);
    put_card_u16(image, kCardDataHeaderOffset + 54, desc.write_counter);

    Bytes record = card_record_bytes(desc);
    // The backup is copied while the record is still intact, so spoiling the primary below cannot
    // reach it. It starts at 1072 and its 880 bytes end exactly at the image's 1952.
    std::memcpy(image.data() + kCardBackupOffset, record.data(), record.size());
    // Inverting the low checksum byte guarantees a mismatch and leaves the record's fields
    // readable.
    if (!desc.backup_crc_ok) image[kCardBackupOffset] ^= 0xFF;
    if (!desc.primary_crc_ok) record[0] ^= 0xFF;
    std::memcpy(image.data() + kCardRecordOffset, record.data(), record.size());
    return image;
}

}  // namespace datagen
