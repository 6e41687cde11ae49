// The player card as the game sees it: the byte layout of a card image (reader header, data
// header, payload with its primary and backup `CardRecord`), the write stamps, and the in-memory
// card device with three slots. Nothing fills a slot from a reader here: a slot is cleared when
// it is opened, its status stays 0 (done), and the game itself fills and reads the working copy.
// Every layout is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/card/card_time.h"

constexpr uint16_t kCardKind = 0x0302;
constexpr uint32_t kCardPayloadSize = 1768;
constexpr uint32_t kCardDataSize = 1872;
constexpr uint32_t kCardMagic = 0x12345678u;
constexpr int32_t kCardSlotCount = 3;
constexpr int32_t kCardBlockCount = 5;
// Block 0: the images as read; block 1: the working copy; block 2: read back after a write.
constexpr int32_t kCardBlockRead = 0;
constexpr int32_t kCardBlockWork = 1;
constexpr int32_t kCardBlockVerify = 2;
// Items 0 to 1487 are kept on a card.
constexpr int32_t kCardItemCount = 1488;
constexpr int32_t kCardPlayCountFull = 500;

// Image statuses.
enum CardImageStatus : int32_t {
    kCardStatusForeign = 1,
    kCardStatusBlank = 5,
    kCardStatusMoved = 6,
    kCardStatusFull = 7,
    kCardStatusFlag13 = 8,
    kCardStatusFlag14 = 9,
    kCardStatusSerial = 10,
    kCardStatusRegistered = 13,
};

// The stamp of a write: where (board serial and side) and when (a packed date whose low six bits
// are flags: bit 0 the local clock was used, bits 1-4 the write kind).
struct CardStamp {
    uint32_t place;
    uint32_t date;
};
static_assert(sizeof(CardStamp) == 8);
static_assert(offsetof(CardStamp, place) == 0);
static_assert(offsetof(CardStamp, date) == 4);

struct CardReaderHeader {
    uint8_t reserved_0[8];
    int32_t status;
    uint32_t reader_value;
    uint16_t word_a;
    uint16_t word_b;
    uint16_t word_c;  // a new card's play count starts at this value + 1
    uint16_t reserved_22;
    uint16_t product_code;
    uint16_t maker_code;
    uint8_t reserved_28[16];
    uint32_t serial;
    uint8_t reserved_48[8];
    char card_number[24];
};
static_assert(sizeof(CardReaderHeader) == 80);
static_assert(offsetof(CardReaderHeader, status) == 8);
static_assert(offsetof(CardReaderHeader, reader_value) == 12);
static_assert(offsetof(CardReaderHeader, word_a) == 16);
static_assert(offsetof(CardReaderHeader, word_b) == 18);
static_assert(offsetof(CardReaderHeader, word_c) == 20);
static_assert(offsetof(CardReaderHeader, product_code) == 24);
static_assert(offsetof(CardReaderHeader, maker_code) == 26);
static_assert(offsetof(CardReaderHeader, serial) == 44);
static_assert(offsetof(CardReaderHeader, card_number) == 56);

struct CardDataHeader {
    uint8_t reserved_0[16];
    uint16_t reserved_16;
    uint16_t kind;
    uint32_t reserved_20;
    uint32_t payload_size;
    uint8_t reserved_28[24];
    uint16_t lock;  // bit 0 session held, bits 1-15 nonce
    uint16_t write_counter;
    CardStamp session_stamp;
    CardStamp history[3];  // newest first
    uint8_t reserved_88[16];
};
static_assert(sizeof(CardDataHeader) == 104);
static_assert(offsetof(CardDataHeader, kind) == 18);
static_assert(offsetof(CardDataHeader, payload_size) == 24);
static_assert(offsetof(CardDataHeader, lock) == 52);
static_assert(offsetof(CardDataHeader, write_counter) == 54);
static_assert(offsetof(CardDataHeader, session_stamp) == 56);
static_assert(offsetof(CardDataHeader, history) == 64);
static_assert(offsetof(CardDataHeader, reserved_88) == 88);

// Views of parts of the two headers, as the accessors hand them out: the reader header from its
// byte 24 (the card's identity), the data header from its byte 16 (kind and size) and from its
// byte 48 (lock word, write counter and stamps).
struct CardReaderIdPart {
    uint16_t product_code;
    uint16_t maker_code;
    uint8_t reserved_4[16];
    uint32_t serial;
    uint8_t reserved_24[8];
    char card_number[24];
};
static_assert(sizeof(CardReaderIdPart) == sizeof(CardReaderHeader) - 24);
static_assert(offsetof(CardReaderIdPart, maker_code) == 26 - 24);
static_assert(offsetof(CardReaderIdPart, serial) == 44 - 24);
static_assert(offsetof(CardReaderIdPart, card_number) == 56 - 24);

struct CardKindPart {
    uint16_t reserved_0;
    uint16_t kind;
    uint32_t reserved_4;
    uint32_t payload_size;
    uint8_t reserved_12[20];
};
static_assert(sizeof(CardKindPart) == 48 - 16);
static_assert(offsetof(CardKindPart, kind) == 18 - 16);
static_assert(offsetof(CardKindPart, payload_size) == 24 - 16);

struct CardLockPart {
    uint8_t reserved_0[4];
    uint16_t lock;
    uint16_t write_counter;
    CardStamp session_stamp;
    CardStamp history[3];
    uint8_t reserved_40[16];
};
static_assert(sizeof(CardLockPart) == sizeof(CardDataHeader) - 48);
static_assert(offsetof(CardLockPart, lock) == 52 - 48);
static_assert(offsetof(CardLockPart, write_counter) == 54 - 48);
static_assert(offsetof(CardLockPart, session_stamp) == 56 - 48);
static_assert(offsetof(CardLockPart, history) == 64 - 48);

struct CardDatedSlot {
    PackedDate date;
    uint16_t id;
    uint8_t value;
    uint8_t reserved;
};
static_assert(sizeof(CardDatedSlot) == 8);

// The stored player record, 880 bytes; bytes 0-1 the CRC-16 of bytes 2 to 879.
struct CardRecord {
    uint16_t crc;
    uint16_t reserved_2;
    PackedDate date_a;
    PackedDate date_b;
    uint8_t flags_a;  // bit 0 moved, 4 and 5 record flags, 7 id text present
    uint8_t flags_b;  // bit 0 star, 1-3 record flags, 5 session open, 6 place id written, 7 play pending
    uint8_t flags_c;  // bits 1, 2 edits, 4 default items given, 5 new card, 6 record flag, 7 bonus pending
    uint8_t reserved_15;
    char id_text[11];
    uint8_t reserved_27;
    int32_t state_value;  // negative: refused for every write
    uint32_t value_32;
    uint16_t play_count;
    uint16_t reserved_38;
    uint16_t value_40;
    uint16_t copy_counter;
    PackedDate date_c;
    PackedDate date_d;
    char name[31];
    char text_83[40];
    char text_123[40];
    char affiliation[31];
    char place_id[5];
    uint8_t reserved_199;
    uint32_t value_200;
    uint16_t values_204[8];
    uint8_t value_220;
    uint8_t reserved_221;
    uint8_t chara;
    uint8_t bytes_223[8];
    uint8_t value_231;
    uint8_t value_232;
    uint8_t value_233;
    uint8_t value_234;
    uint8_t reserved_235;
    char text_236[46];
    uint8_t reserved_282[2];
    PackedDate slot_date;
    uint8_t slots_a[5];
    uint8_t slots_b[3];
    PackedDate date_e;
    uint32_t counters[7];  // the one at 320 counts abandoned sessions
    uint16_t value_328;
    uint16_t value_330;  // low 10 bits used
    uint16_t rank_points;
    uint16_t rank_limit;
    uint16_t value_336;
    uint8_t rank;
    uint8_t rank_flags;
    uint8_t rank_steps;
    uint8_t value_341;
    uint8_t value_342;
    uint8_t value_343;  // stored inverted
    PackedDate date_f;
    PackedDate date_g;
    uint16_t item_set_a[24];
    uint16_t item_set_b[24];
    CardDatedSlot dated_slots[10];
    uint8_t item_bits[186];
    uint8_t bytes_714[2];
    uint32_t value_716;
    uint8_t bytes_720[4];
    uint32_t values_724[4];
    uint16_t value_740;  // bits 0-9 a value, bits 10 and 11 flags
    uint16_t reserved_742;
    uint32_t nibbles_744;
    uint8_t flag_set_a[19];
    uint8_t flag_set_b[19];
    uint8_t value_786;
    uint8_t value_787;
    uint32_t pupil_788;
    uint32_t pupil_792;
    uint8_t pupil_796;
    uint8_t bonus;
    uint16_t pupil_798;
    uint32_t pupil_800;
    PackedDate pupil_date_804;
    PackedDate pupil_date_808;
    PackedDate bonus_date;
    PackedDate date_h;
    PackedDate date_i;
    uint8_t pairs_824[6];
    char text_830[5];
    uint8_t reserved_835;
    uint16_t values_836[4];
    uint16_t values_844[4];
    uint8_t value_852;
    uint8_t value_853;
    uint8_t value_854;
    uint8_t value_855;
    PackedDate date_j;
    uint32_t value_860;
    uint16_t value_864;
    uint16_t packed_866;  // bits 0-4, 5-9, 10-13, 14
    uint8_t value_868;
    uint8_t bytes_869[3];
    uint32_t zero_872;
    uint32_t magic;
};
static_assert(sizeof(CardRecord) == 880);
static_assert(offsetof(CardRecord, date_a) == 4);
static_assert(offsetof(CardRecord, date_b) == 8);
static_assert(offsetof(CardRecord, flags_a) == 12);
static_assert(offsetof(CardRecord, flags_b) == 13);
static_assert(offsetof(CardRecord, flags_c) == 14);
static_assert(offsetof(CardRecord, id_text) == 16);
static_assert(offsetof(CardRecord, state_value) == 28);
static_assert(offsetof(CardRecord, value_32) == 32);
static_assert(offsetof(CardRecord, play_count) == 36);
static_assert(offsetof(CardRecord, value_40) == 40);
static_assert(offsetof(CardRecord, copy_counter) == 42);
static_assert(offsetof(CardRecord, date_c) == 44);
static_assert(offsetof(CardRecord, date_d) == 48);
static_assert(offsetof(CardRecord, name) == 52);
static_assert(offsetof(CardRecord, text_83) == 83);
static_assert(offsetof(CardRecord, text_123) == 123);
static_assert(offsetof(CardRecord, affiliation) == 163);
static_assert(offsetof(CardRecord, place_id) == 194);
static_assert(offsetof(CardRecord, value_200) == 200);
static_assert(offsetof(CardRecord, values_204) == 204);
static_assert(offsetof(CardRecord, value_220) == 220);
static_assert(offsetof(CardRecord, chara) == 222);
static_assert(offsetof(CardRecord, bytes_223) == 223);
static_assert(offsetof(CardRecord, value_231) == 231);
static_assert(offsetof(CardRecord, value_234) == 234);
static_assert(offsetof(CardRecord, text_236) == 236);
static_assert(offsetof(CardRecord, slot_date) == 284);
static_assert(offsetof(CardRecord, slots_a) == 288);
static_assert(offsetof(CardRecord, slots_b) == 293);
static_assert(offsetof(CardRecord, date_e) == 296);
static_assert(offsetof(CardRecord, counters) == 300);
static_assert(offsetof(CardRecord, value_328) == 328);
static_assert(offsetof(CardRecord, value_330) == 330);
static_assert(offsetof(CardRecord, rank_points) == 332);
static_assert(offsetof(CardRecord, rank_limit) == 334);
static_assert(offsetof(CardRecord, value_336) == 336);
static_assert(offsetof(CardRecord, rank) == 338);
static_assert(offsetof(CardRecord, rank_flags) == 339);
static_assert(offsetof(CardRecord, rank_steps) == 340);
static_assert(offsetof(CardRecord, value_341) == 341);
static_assert(offsetof(CardRecord, value_343) == 343);
static_assert(offsetof(CardRecord, date_f) == 344);
static_assert(offsetof(CardRecord, date_g) == 348);
static_assert(offsetof(CardRecord, item_set_a) == 352);
static_assert(offsetof(CardRecord, item_set_b) == 400);
static_assert(offsetof(CardRecord, dated_slots) == 448);
static_assert(offsetof(CardRecord, item_bits) == 528);
static_assert(offsetof(CardRecord, bytes_714) == 714);
static_assert(offsetof(CardRecord, value_716) == 716);
static_assert(offsetof(CardRecord, bytes_720) == 720);
static_assert(offsetof(CardRecord, values_724) == 724);
static_assert(offsetof(CardRecord, value_740) == 740);
static_assert(offsetof(CardRecord, nibbles_744) == 744);
static_assert(offsetof(CardRecord, flag_set_a) == 748);
static_assert(offsetof(CardRecord, flag_set_b) == 767);
static_assert(offsetof(CardRecord, value_786) == 786);
static_assert(offsetof(CardRecord, value_787) == 787);
static_assert(offsetof(CardRecord, pupil_788) == 788);
static_assert(offsetof(CardRecord, pupil_792) == 792);
static_assert(offsetof(CardRecord, pupil_796) == 796);
static_assert(offsetof(CardRecord, bonus) == 797);
static_assert(offsetof(CardRecord, pupil_798) == 798);
static_assert(offsetof(CardRecord, pupil_800) == 800);
static_assert(offsetof(CardRecord, pupil_date_804) == 804);
static_assert(offsetof(CardRecord, pupil_date_808) == 808);
static_assert(offsetof(CardRecord, bonus_date) == 812);
static_assert(offsetof(CardRecord, date_h) == 816);
static_assert(offsetof(CardRecord, date_i) == 820);
static_assert(offsetof(CardRecord, pairs_824) == 824);
static_assert(offsetof(CardRecord, text_830) == 830);
static_assert(offsetof(CardRecord, values_836) == 836);
static_assert(offsetof(CardRecord, values_844) == 844);
static_assert(offsetof(CardRecord, value_852) == 852);
static_assert(offsetof(CardRecord, date_j) == 856);
static_assert(offsetof(CardRecord, value_860) == 860);
static_assert(offsetof(CardRecord, value_864) == 864);
static_assert(offsetof(CardRecord, packed_866) == 866);
static_assert(offsetof(CardRecord, value_868) == 868);
static_assert(offsetof(CardRecord, bytes_869) == 869);
static_assert(offsetof(CardRecord, zero_872) == 872);
static_assert(offsetof(CardRecord, magic) == 876);

struct CardPayload {
    CardRecord record;
    uint8_t spare[8];
    CardRecord backup;
};
static_assert(sizeof(CardPayload) == kCardPayloadSize);
static_assert(offsetof(CardPayload, spare) == 880);
static_assert(offsetof(CardPayload, backup) == 888);

struct CardImage {
    CardReaderHeader reader;
    CardDataHeader header;
    CardPayload payload;
};
static_assert(sizeof(CardImage) == 1952);
static_assert(offsetof(CardImage, header) == 80);
static_assert(offsetof(CardImage, payload) == 184);
static_assert(sizeof(CardDataHeader) + sizeof(CardPayload) == kCardDataSize);

struct CardImageBlock {
    int32_t count;  // 0, 1 or 2 (reader data: checked before use)
    uint8_t reserved_4[4];
    CardImage images[2];
};
static_assert(sizeof(CardImageBlock) == 3912);
static_assert(offsetof(CardImageBlock, images) == 8);

struct CardSlot {
    uint8_t open;
    int32_t status;  // 0 done, 1 busy, other: a reader error
    uint64_t largest_payload_size;
    uint64_t payload_size;
    uint64_t largest_data_size;
    uint64_t data_size;
    CardImageBlock blocks[kCardBlockCount];
    int32_t image_count;
    int32_t request_argument;
    int32_t request_code;  // 0 read, 2 write
};

struct CardDevice {
    CardSlot slots[kCardSlotCount];
    uint16_t crc_table[256];
};

// The device built at load; null before.
CardDevice* get_card_device();

// Slot functions: a slot outside 0 to 2 does nothing and answers false, null, 0 or (status) 2.
bool card_slot_valid(int32_t slot);
bool card_device_open(int32_t slot);
bool card_device_is_open(int32_t slot);
int32_t card_device_status(int32_t slot);
bool card_device_idle(int32_t slot);
bool card_request_read(int32_t slot);
bool card_request_write(int32_t slot);
bool card_request_image(int32_t slot, int32_t index);
int32_t card_image_count(int32_t slot);
// The per-frame device service; does nothing.
void card_device_poll(int32_t slot);
uint64_t card_payload_size(int32_t slot);
uint64_t card_data_size(int32_t slot);

// Accessors of a block's images (block 0 to 4; odd image indices select image 1).
CardImageBlock* card_get_block(int32_t slot, int32_t block);
CardImage* card_get_image(int32_t slot, int32_t block, int32_t index);
CardReaderHeader* card_get_reader_header(int32_t slot, int32_t block, int32_t index);
CardDataHeader* card_get_data_header(int32_t slot, int32_t block, int32_t index);
CardPayload* card_get_payload(int32_t slot, int32_t block, int32_t index);
// The header parts from reader header byte 24, data header byte 16 and data header byte 48, and
// the first 8 bytes of an image.
CardReaderIdPart* card_get_reader_id_part(int32_t slot, int32_t block, int32_t index);
CardKindPart* card_get_kind_part(int32_t slot, int32_t block, int32_t index);
CardLockPart* card_get_lock_part(int32_t slot, int32_t block, int32_t index);
uint8_t* card_get_image_head(int32_t slot, int32_t block, int32_t index);
// A text into a fixed field: the field zero-filled, at most its size minus one bytes copied.
void copy_text_field(char* field, const char* text, size_t size);
// Block 0 (the card as read): the image status, reader value and serial number.
int32_t card_image_status(int32_t slot, int32_t index);
uint32_t card_reader_value(int32_t slot, int32_t index);
uint32_t card_serial_number(int32_t slot, int32_t index);

// Exchanges a block's two images when it holds two.
void card_block_swap(CardImageBlock* block);
void card_swap_block(int32_t slot, int32_t which);
void card_swap_working_blocks(int32_t slot);
void card_swap_read_block(int32_t slot);
void card_swap_verify_block(int32_t slot);

// CRC-16 (polynomial 0x1021, initial 0) of bytes 2 to n-1; 0 when n is below 3.
uint16_t card_crc16(const uint8_t* buffer, size_t n);
void card_crc_table_build(uint16_t* table);
// True when the record is bad. With the backup: a bad primary with a good backup is repaired in
// place from the backup (then false); both bad: true, unchanged.
bool card_check_image(bool with_backup, CardPayload* payload);
// Stores the CRC of the record's bytes 2 to 879 in its first word.
void card_record_seal(CardRecord* record);

// Classifiers of one image: each sets its status and answers true when it applies.
bool card_classify_play_count(CardImage* image);
bool card_classify_flag13(CardImage* image);
bool card_classify_moved(CardImage* image);
bool card_classify_flag14(CardImage* image);
bool card_classify_header(CardImage* image);

// True when one of block 0's images (at most two) of status 13 or 7 has differing reader words A
// and B; false for an image count above 2.
bool card_pending_mismatch(int32_t slot);
// The verification after a write: block 0's images paired with block 2's by serial number.
// 0 all match; -1 counts differ or exceed 2; i * 5 + 1 no partner; i * 5 + 2 lock word or counter
// differ.
int32_t icrw_verify(int32_t slot);

// Bit-set copies of the item ownership bits (record bytes 528-713) and the two flag sets (748
// and 767), to and from the end of an n-byte buffer in reverse byte order; false, copying
// nothing, for a null pointer or a short buffer.
bool card_items_to_bits(uint8_t* buffer, const CardRecord* record, size_t n);
bool card_bits_to_items(CardRecord* record, const uint8_t* buffer, size_t n);
bool card_flags_a_to_bits(uint8_t* buffer, const CardRecord* record, size_t n);
bool card_bits_to_flags_a(CardRecord* record, const uint8_t* buffer, size_t n);
bool card_flags_b_to_bits(uint8_t* buffer, const CardRecord* record, size_t n);
bool card_bits_to_flags_b(CardRecord* record, const uint8_t* buffer, size_t n);

// A stamp of now for a side and write kind (0 to 15).
void card_make_stamp(CardStamp* out, int32_t side, int32_t kind);
// Shifts the header's history (3 takes 2, 2 takes 1, 1 the stamp), and with `session` also
// stores the stamp as the session stamp.
void card_push_stamp(CardDataHeader* header, const CardStamp& stamp, bool session);

// The card layer's clock: the local clock unless a test set another.
int64_t card_clock_now();
void card_set_clock(int64_t (*clock)());
