// Writers of player card images (1952 bytes: reader header, data header, payload with the
// primary record, its CRC-16 and the backup copy), as a reader hands them to the card device.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

constexpr size_t kCardImageSize = 1952;
constexpr size_t kCardRecordSize = 880;
// Offsets of the parts within an image.
constexpr size_t kCardDataHeaderOffset = 80;
constexpr size_t kCardRecordOffset = 184;
constexpr size_t kCardBackupOffset = 184 + 888;

struct CardImageDesc {
    int32_t status = 13;  // registered card
    uint32_t serial = 20001;
    uint16_t word_a = 0;
    uint16_t word_b = 0;
    uint16_t word_c = 0;
    uint16_t product_code = 0x5541;
    uint16_t maker_code = 0x9571;
    std::string card_number = "0000000000000000001";
    uint16_t lock = 0;
    uint16_t write_counter = 1;
    // Record fields: name (52), affiliation (163), place id (194), play count (36), character
    // (222), rank (338), flags A/B/C (12-14), magic (876).
    std::string name = "PLAYER";
    std::string affiliation = "CLUB";
    std::string place_id = "FFFF";
    uint16_t play_count = 1;
    uint8_t chara = 0;
    uint8_t rank = 0;
    uint8_t flags_a = 0;
    uint8_t flags_b = 0;
    uint8_t flags_c = 0;
    // Further record bytes written over the fields above: {offset within the record, bytes}.
    std::vector<std::pair<size_t, Bytes>> record_patches;
    // Whether the primary and backup records carry a correct CRC.
    bool primary_crc_ok = true;
    bool backup_crc_ok = true;
};

// The CRC-16 (polynomial 0x1021, initial 0) of bytes 2 to n-1 of a buffer.
uint16_t card_record_crc(const uint8_t* bytes, size_t n);
// An 880-byte record of the desc, its CRC in its first word.
Bytes card_record_bytes(const CardImageDesc& desc);
// A whole card image.
Bytes card_image(const CardImageDesc& desc);
// Little-endian helpers for patches.
Bytes le16(uint16_t value);
Bytes le32(uint32_t value);

}  // namespace datagen
