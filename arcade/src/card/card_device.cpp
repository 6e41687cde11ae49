/*
 * Keeps the card slots in one static device object and gives game code checked pointers into their
 * images. Slot functions go through slot_of, so a bad index or a device not yet constructed yields
 * null, false or a default value instead of memory. The request functions only note what was asked
 * for; no reader is driven and a slot's status is not changed by them. Around that storage sit
 * helpers that work on images and records directly: CRC sealing and checking, classifiers that
 * write a status into the reader header, verification between blocks, reversed bit-set copies and
 * write stamps. A record must be sealed after its last edit, or the check reports it bad.
 */
#include "arcade/src/card/card_device.h"

#include "arcade/src/match/player_record.h"

#include <cstring>
#include <ctime>

#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/system_layer.h"
#include "port/arcade_stubs.h"
#include "port/static_objects.h"

namespace {

StaticObject<CardDevice> g_card_device;
int64_t (*g_card_clock)() = nullptr;

// A kind of 0 ends the scan in card_device_open, so no real entry may use it. payload_size leaves
// out the 104-byte data header, and check answers true for a bad payload, as card_check_image
// does.
struct CardKindEntry {
    uint16_t kind;
    uint32_t payload_size;
    bool (*check)(bool, CardPayload*);
};

// The card kinds this game reads, ended by an empty entry.
constexpr CardKindEntry kCardKinds[] = {
    {kCardKind, kCardPayloadSize, card_check_image},
    {0, 0, nullptr},
};

// Does not ask whether the slot is open: accessors also reach a slot whose card_device_open failed
// or was not called.
CardSlot* slot_of(int32_t slot)
{
    if (!card_slot_valid(slot) || !g_card_device.built()) return nullptr;
    return &g_card_device->slots[slot];
}

// Starts at byte 2 because bytes 0 and 1 hold the stored CRC itself. The CRC's high byte, mixed
// with the data byte, picks the table entry; a single data byte 0x01 gives table[1], which is
// 0x1021.
uint16_t crc_with_table(const uint16_t* table, const uint8_t* buffer, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 2; i < n; ++i) crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ buffer[i]) & 0xFF]);
    return crc;
}

// Built on the first call and kept apart from the device's own crc_table, so CRCs can be computed
// before the device exists or a slot is opened.
const uint16_t* crc_table()
{
    static const struct Table {
        uint16_t entries[256];
        Table() { card_crc_table_build(entries); }
    } table;
    return table.entries;
}

// A record of all zeros counts as good: the CRC starts at 0, stays 0 over zero bytes and equals
// the stored 0. The records of a freshly opened slot therefore pass.
bool record_bad(const CardRecord* record)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    return card_crc16(bytes, sizeof(CardRecord)) != record->crc;
}

// The field is right-aligned and the spare leading bytes are zero. With 186 field bytes and n =
// 188, field[0] lands in buffer[187], field[185] in buffer[2], and buffer[0] and buffer[1] stay 0.
bool copy_reversed_out(uint8_t* buffer, const uint8_t* field, size_t field_size, size_t n)
{
    if (!buffer || !field || n < field_size) return false;
    std::memset(buffer, 0, n);
    for (size_t i = 0; i < field_size; ++i) buffer[n - 1 - i] = field[i];
    return true;
}

// Exact inverse of copy_reversed_out for the same n; the leading n - field_size buffer bytes are
// ignored. A different n would read the field from the wrong place.
bool copy_reversed_in(uint8_t* field, const uint8_t* buffer, size_t field_size, size_t n)
{
    if (!buffer || !field || n < field_size) return false;
    for (size_t i = 0; i < field_size; ++i) field[i] = buffer[n - 1 - i];
    return true;
}

// A character that is not a digit counts as 0 but keeps its decimal place, so "1A3" reads as 103.
// The caller must keep from + count inside the text.
int32_t serial_digits(const char* text, int32_t from, int32_t count)
{
    int32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char c = text[from + i];
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
}

}  // namespace

void static_objects_card_device() { g_card_device.construct(); }

CardDevice* get_card_device() { return g_card_device.built() ? g_card_device.ptr() : nullptr; }

bool card_slot_valid(int32_t slot) { return slot >= 0 && slot < kCardSlotCount; }

bool card_device_open(int32_t slot)
{
    CardSlot* s = slot_of(slot);
    if (!s) return false;
    // Opening again wipes all five blocks, the status and any noted request. Pointers handed out
    // earlier still point into the slot but now see zeros.
    std::memset(static_cast<void*>(s), 0, sizeof(*s));
    card_crc_table_build(g_card_device->crc_table);
    uint32_t largest = 0;
    const CardKindEntry* entry = nullptr;
    // Finds the largest payload over all kinds and the entry of the game's own kind in one pass.
    // With the single entry both are 1768, so both data sizes become 1768 + 104 = 1872.
    for (const CardKindEntry* k = kCardKinds; k->kind != 0; ++k) {
        if (k->payload_size > largest) largest = k->payload_size;
        if (k->kind == kCardKind) entry = k;
    }
    if (largest == 0 || !entry || entry->payload_size == 0) return false;
    s->largest_payload_size = largest;
    s->payload_size = entry->payload_size;
    s->largest_data_size = largest + sizeof(CardDataHeader);
    s->data_size = entry->payload_size + sizeof(CardDataHeader);
    // Set last, so a slot that failed the size checks above stays cleared and reports itself as
    // not open.
    s->open = 1;
    return true;
}

bool card_device_is_open(int32_t slot)
{
    const CardSlot* s = slot_of(slot);
    return s && s->open;
}

int32_t card_device_status(int32_t slot)
{
    const CardSlot* s = slot_of(slot);
    return s ? s->status : 2;
}

// Anything but busy counts as idle, including reader errors and the 2 given for an invalid slot,
// so true does not mean the slot is usable.
bool card_device_idle(int32_t slot) { return card_device_status(slot) != 1; }

// Code 0 is also what a cleared slot holds, so a read request cannot be told from no request.
bool card_request_read(int32_t slot)
{
    CardSlot* s = slot_of(slot);
    if (!s) return false;
    s->request_code = 0;
    return true;
}

bool card_request_write(int32_t slot)
{
    CardSlot* s = slot_of(slot);
    if (!s) return false;
    s->request_code = 2;
    return true;
}

// The index is stored unchecked; whoever uses it must bound it.
bool card_request_image(int32_t slot, int32_t index)
{
    CardSlot* s = slot_of(slot);
    if (!s) return false;
    s->request_argument = index;
    return true;
}

// This is the slot's own count, separate from the count in each image block, which the swap and
// verify functions use.
int32_t card_image_count(int32_t slot)
{
    const CardSlot* s = slot_of(slot);
    return s ? s->image_count : 0;
}

void card_device_poll(int32_t) {}

uint64_t card_payload_size(int32_t slot)
{
    const CardSlot* s = slot_of(slot);
    return s ? s->payload_size : 0;
}

uint64_t card_data_size(int32_t slot)
{
    const CardSlot* s = slot_of(slot);
    return s ? s->data_size : 0;
}

CardImageBlock* card_get_block(int32_t slot, int32_t block)
{
    CardSlot* s = slot_of(slot);
    if (!s || block < 0 || block >= kCardBlockCount) return nullptr;
    return &s->blocks[block];
}

// Only the lowest index bit counts: 2 selects image 0 and 3 selects image 1. The block's count is
// not consulted, so an image beyond it is returned as well.
CardImage* card_get_image(int32_t slot, int32_t block, int32_t index)
{
    CardImageBlock* b = card_get_block(slot, block);
    return b ? &b->images[index & 1] : nullptr;
}

CardReaderHeader* card_get_reader_header(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? &image->reader : nullptr;
}

// The view overlays the live header from product_code on, so writes through it change the image.
// The serial at header byte 44 is byte 20 of the view; the header's static_asserts hold the two
// layouts together.
CardReaderIdPart* card_get_reader_id_part(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? reinterpret_cast<CardReaderIdPart*>(reinterpret_cast<uint8_t*>(&image->reader) + 24) : nullptr;
}

CardKindPart* card_get_kind_part(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? reinterpret_cast<CardKindPart*>(reinterpret_cast<uint8_t*>(&image->header) + 16) : nullptr;
}

// Byte 48 lies four bytes before the lock word, which is why the view begins with four reserved
// bytes.
CardLockPart* card_get_lock_part(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? reinterpret_cast<CardLockPart*>(reinterpret_cast<uint8_t*>(&image->header) + 48) : nullptr;
}

uint8_t* card_get_image_head(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? image->reader.reserved_0 : nullptr;
}

void copy_text_field(char* field, const char* text, size_t size) { copy_record_text(field, text, size); }

CardDataHeader* card_get_data_header(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? &image->header : nullptr;
}

CardPayload* card_get_payload(int32_t slot, int32_t block, int32_t index)
{
    CardImage* image = card_get_image(slot, block, index);
    return image ? &image->payload : nullptr;
}

// The 0 for an unreachable image is none of the listed statuses, but a cleared image answers 0
// too.
int32_t card_image_status(int32_t slot, int32_t index)
{
    const CardImage* image = card_get_image(slot, kCardBlockRead, index);
    return image ? image->reader.status : 0;
}

uint32_t card_reader_value(int32_t slot, int32_t index)
{
    const CardImage* image = card_get_image(slot, kCardBlockRead, index);
    return image ? image->reader.reader_value : 0;
}

uint32_t card_serial_number(int32_t slot, int32_t index)
{
    const CardImage* image = card_get_image(slot, kCardBlockRead, index);
    return image ? image->reader.serial : 0;
}

// Contents move while addresses stay, so a pointer taken to image 0 before the swap sees the other
// card afterwards.
void card_block_swap(CardImageBlock* block)
{
    if (!block || block->count != 2) return;
    CardImage temp;
    std::memcpy(&temp, &block->images[0], sizeof(CardImage));
    std::memcpy(&block->images[0], &block->images[1], sizeof(CardImage));
    std::memcpy(&block->images[1], &temp, sizeof(CardImage));
}

// Blocks 3 and 4 exist but are not swapped; asking for them does nothing.
void card_swap_block(int32_t slot, int32_t which)
{
    if (which >= 0 && which <= 2) card_block_swap(card_get_block(slot, which));
}

// Swapping both keeps an image index meaning the same card in the working copy and in the images
// as read. Each block goes by its own count, so this holds only if both contain two images.
void card_swap_working_blocks(int32_t slot)
{
    card_swap_block(slot, kCardBlockWork);
    card_swap_block(slot, kCardBlockRead);
}

void card_swap_read_block(int32_t slot) { card_swap_block(slot, kCardBlockRead); }
void card_swap_verify_block(int32_t slot) { card_swap_block(slot, kCardBlockVerify); }

void card_crc_table_build(uint16_t* table)
{
    if (!table) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 8;
        // Only bit 15 is tested; bits shifted above it are harmless and the cast below drops them.
        // For i = 1, seven shifts turn 0x0100 into 0x8000, and the eighth gives 0x10000 ^ 0x1021,
        // stored as 0x1021.
        for (int32_t bit = 0; bit < 8; ++bit) value = (value & 0x8000u) ? (value << 1) ^ 0x1021u : value << 1;
        table[i] = static_cast<uint16_t>(value);
    }
}

uint16_t card_crc16(const uint8_t* buffer, size_t n)
{
    if (!buffer || n < 3) return 0;
    return crc_with_table(crc_table(), buffer, n);
}

// Call it after the last change to the record. It covers one record only, so the primary and the
// backup of a payload are sealed separately.
void card_record_seal(CardRecord* record)
{
    if (record) record->crc = card_crc16(reinterpret_cast<const uint8_t*>(record), sizeof(CardRecord));
}

bool card_check_image(bool with_backup, CardPayload* payload)
{
    if (!payload) return true;
    if (!with_backup) return record_bad(&payload->record);
    if (!record_bad(&payload->record)) return false;
    if (record_bad(&payload->backup)) return true;
    // The copy brings the backup's CRC along, so the repaired primary passes without being sealed
    // again.
    std::memcpy(&payload->record, &payload->backup, sizeof(CardRecord));
    return false;
}

// Like the other classifiers, it overwrites the status when it applies and otherwise leaves it
// alone. If several apply to one image, the last one called decides. A count of 499 is not full,
// 500 is.
bool card_classify_play_count(CardImage* image)
{
    if (!image || image->payload.record.play_count < kCardPlayCountFull) return false;
    image->reader.status = kCardStatusFull;
    return true;
}

bool card_classify_flag13(CardImage* image)
{
    if (!image || !(image->payload.record.flags_b & 0x08)) return false;
    image->reader.status = kCardStatusFlag13;
    return true;
}

bool card_classify_moved(CardImage* image)
{
    if (!image || !(image->payload.record.flags_a & 0x01)) return false;
    image->reader.status = kCardStatusMoved;
    return true;
}

bool card_classify_flag14(CardImage* image)
{
    if (!image || !(image->payload.record.flags_c & 0x04)) return false;
    image->reader.status = kCardStatusFlag14;
    return true;
}

// False means accepted, with the status untouched. The low four bits of the product code are
// ignored. With matching codes, serial 30001 gets the serial status, 50000 is accepted, and 30000
// or 45000 falls through to foreign, as does any card with other codes.
bool card_classify_header(CardImage* image)
{
    if (!image) return false;
    const CardReaderHeader& reader = image->reader;
    if ((reader.product_code & 0xFFF0) == 0x5540 && reader.maker_code == 0x9571) {
        if (reader.serial >= 30001 && reader.serial <= 39999) {
            image->reader.status = kCardStatusSerial;
            return true;
        }
        if (reader.serial >= 50000) return false;
    }
    image->reader.status = kCardStatusForeign;
    return true;
}

bool card_pending_mismatch(int32_t slot)
{
    const CardImageBlock* block = card_get_block(slot, kCardBlockRead);
    // The count bounds the loop over an array of two images, so it must be checked before
    // indexing.
    if (!block || block->count < 0 || block->count > 2) return false;
    for (int32_t i = 0; i < block->count; ++i) {
        const CardReaderHeader& reader = block->images[i].reader;
        if ((reader.status == kCardStatusRegistered || reader.status == kCardStatusFull) && reader.word_a != reader.word_b)
            return true;
    }
    return false;
}

// Stops at the first failure: image 0 gives 1 or 2, image 1 gives 6 or 7. Pairing by serial number
// lets the cards come back in the other order, and two empty blocks match.
int32_t icrw_verify(int32_t slot)
{
    const CardImageBlock* read = card_get_block(slot, kCardBlockRead);
    const CardImageBlock* back = card_get_block(slot, kCardBlockVerify);
    if (!read || !back || read->count != back->count || read->count < 0 || read->count > 2) return -1;
    for (int32_t i = 0; i < read->count; ++i) {
        const CardImage& image = read->images[i];
        const CardImage* partner = nullptr;
        for (int32_t j = 0; j < back->count && !partner; ++j)
            if (back->images[j].reader.serial == image.reader.serial) partner = &back->images[j];
        if (!partner) return i * 5 + 1;
        const uint32_t a = static_cast<uint32_t>(image.header.lock) | static_cast<uint32_t>(image.header.write_counter) << 16;
        const uint32_t b =
            static_cast<uint32_t>(partner->header.lock) | static_cast<uint32_t>(partner->header.write_counter) << 16;
        // Bit 0, the session-held flag, may differ; the nonce and the write counter may not. Locks
        // 7 and 6 with equal counters match, while 9 and 7 differ in higher bits and fail.
        if ((a ^ b) & ~1u) return i * 5 + 2;
    }
    return 0;
}

// The record is tested first because the address of a field inside a null record would not itself
// be null, so the helper could not catch it. The buffer needs at least 186 bytes; the flag sets
// below need 19.
bool card_items_to_bits(uint8_t* buffer, const CardRecord* record, size_t n)
{
    return record && copy_reversed_out(buffer, record->item_bits, sizeof(record->item_bits), n);
}

bool card_bits_to_items(CardRecord* record, const uint8_t* buffer, size_t n)
{
    return record && copy_reversed_in(record->item_bits, buffer, sizeof(record->item_bits), n);
}

bool card_flags_a_to_bits(uint8_t* buffer, const CardRecord* record, size_t n)
{
    return record && copy_reversed_out(buffer, record->flag_set_a, sizeof(record->flag_set_a), n);
}

bool card_bits_to_flags_a(CardRecord* record, const uint8_t* buffer, size_t n)
{
    return record && copy_reversed_in(record->flag_set_a, buffer, sizeof(record->flag_set_a), n);
}

bool card_flags_b_to_bits(uint8_t* buffer, const CardRecord* record, size_t n)
{
    return record && copy_reversed_out(buffer, record->flag_set_b, sizeof(record->flag_set_b), n);
}

bool card_bits_to_flags_b(CardRecord* record, const uint8_t* buffer, size_t n)
{
    return record && copy_reversed_in(record->flag_set_b, buffer, sizeof(record->flag_set_b), n);
}

void card_make_stamp(CardStamp* out, int32_t side, int32_t kind)
{
    if (!out) return;
    char serial[17] = {};
    sys_get_serial_text(serial);
    const uint32_t number = static_cast<uint32_t>(serial_digits(serial, 8, 4) * 100 + serial_digits(serial, 5, 2));
    // Bits 0-19 hold the number, at most 999999 and so within 20 bits; bits 20-23 and 25-29 hold
    // the two letters counted from A, and bit 30 the side. Serial digits 1234 and 56 give 123456.
    // Only the side's lowest bit survives, so 2 is stored as 0.
    out->place = (number & 0xFFFFFu) | ((static_cast<uint32_t>(serial[3] - 'A') & 0xFu) << 20) |
                 ((static_cast<uint32_t>(serial[7] - 'A') & 0x1Fu) << 25) | ((static_cast<uint32_t>(side) & 1u) << 30);

    std::tm now;
    uint32_t clock_flag = 0;
    // A nonzero result selects the card layer's own clock instead, and the stamp records that in
    // bit 0.
    if (get_network_time(&now) != 0) {
        to_local_time(card_clock_now(), &now);
        clock_flag = 1;
    }
    // The shift keeps six bits of the year, which makes it years since 2000 modulo 64: tm_year 124
    // gives 152, stored as 24. Month, day, hour and minute follow in falling order, so dates
    // compare as plain integers down to the minute until the year wraps. Seconds are dropped.
    out->date = (static_cast<uint32_t>(now.tm_year + 28) << 26) |
                ((static_cast<uint32_t>(now.tm_mon + 1) % 13u) << 22) | ((static_cast<uint32_t>(now.tm_mday) % 32u) << 17) |
                ((static_cast<uint32_t>(now.tm_hour) % 24u) << 12) | ((static_cast<uint32_t>(now.tm_min) % 60u) << 6) |
                ((static_cast<uint32_t>(kind) & 0xFu) << 1) | clock_flag;
}

void card_push_stamp(CardDataHeader* header, const CardStamp& stamp, bool session)
{
    if (!header) return;
    // The oldest entry moves first; the other order would copy one stamp into all places. The
    // previous history[2] is lost.
    header->history[2] = header->history[1];
    header->history[1] = header->history[0];
    header->history[0] = stamp;
    if (session) header->session_stamp = stamp;
}

int64_t card_clock_now() { return g_card_clock ? g_card_clock() : static_cast<int64_t>(std::time(nullptr)); }

// Passing null brings back the system time. The clock affects stamps only when network time is not
// available.
void card_set_clock(int64_t (*clock)()) { g_card_clock = clock; }

// The flag chooses between image 0 and image 1 of the working block, not between a payload's
// record and its backup; false gives the second image's main record.
uint8_t* card_get_record(int32_t side, bool primary)
{
    CardPayload* payload = card_get_payload(side, kCardBlockWork, primary ? 0 : 1);
    return payload ? reinterpret_cast<uint8_t*>(&payload->record) : nullptr;
}
