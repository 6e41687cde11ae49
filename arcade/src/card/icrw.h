// The card task of a player side, "ICRW_1P" (side 0) or "ICRW_2P" (side 1): it owns the side's
// slot of the card device, watches the card signal, decides every frame whether the card may be
// used, drives the side's lamp and runs one card request at a time.
#pragma once

#include <cstdint>

#include "port/task.h"

struct CardImage;
struct CardImageBlock;
struct CardDataHeader;
struct CardPayload;
struct CardRecord;

// Card availability: 0 usable, 1 still checking, 2 reader error, 3 refused by the operator.
enum CardAvailability : int32_t {
    kCardUsable = 0,
    kCardChecking = 1,
    kCardReaderError = 2,
    kCardRefused = 3,
};

// Request codes.
enum IcrwRequest : int32_t {
    kIcrwNone = 0,
    kIcrwDetect = 1,
    kIcrwRead = 2,
    kIcrwSession = 3,
    kIcrwMoveOpen = 4,
    kIcrwPlay = 6,
    kIcrwConfirm = 7,
    kIcrwCopy = 8,
    kIcrwSelect = 9,
    kIcrwReadBack = 10,
    kIcrwReread = 11,
    kIcrwEdit = 12,
    kIcrwMove = 13,
};

class TaskIcrw : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // Posts a request by the posting rule: over a pending one it fails that one and drops itself.
    void post(int32_t request);
    // One step of the pending request.
    void icrw_step_request();

    int32_t side = 0;
    int32_t request = 0;
    int32_t step = 0;
    int32_t counter = 0;
    // 0 checking, 1 ready, 2 reader unavailable, 3 slot not opened, 4 reader error.
    int32_t reader_state = 0;
    // 0 none or pending, 1 success, 2 failure.
    int32_t result = 0;
    int32_t failure_detail = 0;
    int32_t new_result = 0;
    // 1 one registered card, 2 one blank card, 3 an old card with a blank one, 4 none recognised.
    int32_t card_layout = 0;
    int32_t read_error = 0;
    uint8_t inserted_now = 0;
    uint8_t inserted_for_10 = 0;
    uint8_t present = 0;
    uint8_t lamp = 0;
    int32_t present_frames = 0;
    uint8_t detail = 0;
    int32_t availability = kCardChecking;
    uint8_t session_kind = 0;
    uint8_t new_card_chara = 0;
    // Card byte 787 kept while a session is open; 255 when nothing is parked.
    uint8_t parked = 255;
    uint8_t play_end_copy = 0;
    uint8_t play_end = 0;
    uint8_t play_mode = 0;
    uint8_t network_check = 0;
    const uint8_t* copy_source = nullptr;
    uint8_t edit_kind = 0;
    int32_t edit_value = 0;
    uint8_t edit_flag = 0;
    int32_t card_loaded = 0;
    int32_t availability_copy = kCardChecking;
    uint8_t detail_copy = 0;
    uint8_t spare_flag = 1;

private:
    void finish(bool success);
    // The write sequence's steps 1 to 4 for the image `index`; `images` is 2 for the requests
    // that write two images in turn.
    void write_steps(int32_t images);
    void undo(int32_t index);
};

// The side's card task; null for a side other than 0 or 1.
TaskIcrw* get_icrw_task(int32_t side);
// Stores the side in the task and starts it by name.
void start_icrw_task(TaskIcrw* task, int32_t side);

// Request starters (each takes the side; 0).
int32_t icrw_request_detect(int32_t side);
int32_t icrw_request_read(int32_t side);
int32_t icrw_request_reread(int32_t side);
int32_t icrw_request_read_back(int32_t side);
int32_t icrw_request_select(int32_t side);
int32_t icrw_request_session_open(int32_t side);
int32_t icrw_request_new_card(int32_t side, uint8_t chara);
int32_t icrw_request_session_resume(int32_t side);
int32_t icrw_request_move_open(int32_t side);
int32_t icrw_request_move(int32_t side);
int32_t icrw_request_play(int32_t side, bool end);
int32_t icrw_request_play_b(int32_t side, bool end);
int32_t icrw_request_confirm(int32_t side, uint8_t network_check);
int32_t icrw_request_copy(int32_t side, const uint8_t* source);
// Edit sub-kinds 0 daily check, 1 close (flag), 2 reset, 3 state (value), 4 default items,
// 5 clear, 6 mark, 7 stamp.
int32_t icrw_request_edit(int32_t side, uint8_t kind, int32_t value = 0, uint8_t flag = 0);
void icrw_fail_request(int32_t side);
// Drops the pending request of the side's task while the task runs: nothing is left to step.
void icrw_reset_request(int32_t side);
// The side's card data record in the card device's working block (the primary copy when
// primary, else the second); null without one.
uint8_t* card_get_record(int32_t side, bool primary);

// Per-side accessors: a side outside 0 to 1 answers as a task that is not alive.
int32_t icrw_get_state(int32_t side);
bool icrw_is_busy(int32_t side);
bool icrw_is_card_present(int32_t side);
bool icrw_card_just_ready(int32_t side);
bool icrw_get_lamp(int32_t side);
void icrw_set_lamp(int32_t side);
void icrw_clear_lamp(int32_t side);
bool icrw_is_guest(int32_t side);
int32_t icrw_get_card_loaded(int32_t side);
void icrw_set_card_loaded(int32_t side, int32_t loaded);
int32_t icrw_get_result(int32_t side);
int32_t icrw_get_failure_detail(int32_t side);
int32_t icrw_get_new_result(int32_t side);
void icrw_clear_new_result(int32_t side);
int32_t icrw_get_read_error(int32_t side);
int32_t icrw_get_card_layout(int32_t side);
int32_t icrw_get_availability(int32_t side);
uint8_t icrw_get_detail(int32_t side);
uint8_t icrw_get_spare_flag(int32_t side);
void icrw_set_spare_flag(int32_t side, uint8_t value);
// Adds 1 to the working card's play count while below 500; the working card record.
CardRecord* icrw_play_count_add(int32_t side);
bool icrw_play_count_open(int32_t side);
bool icrw_serial_matches(int32_t side);
// "03.02" into a buffer of at least 6 bytes.
void icrw_card_version_text(char* out);
uint32_t icrw_data_size();
// The working card's state value is negative: refused for every write.
bool icrw_card_refused(int32_t side);

// The card writes' preparations and the evaluation of a card that was read (card_writes.cpp).
// Each preparation works on block-1 image 0 of the side's slot and answers false when the write
// must not go on.
bool icrw_prepare_session(int32_t side, int32_t kind, uint8_t* parked);
void icrw_undo_session(int32_t side, int32_t kind);
void icrw_make_new_card(int32_t side, uint8_t chara);
bool icrw_prepare_edit(int32_t side, int32_t kind, int32_t value, uint8_t flag);
void icrw_daily_check(CardRecord* record);
bool icrw_reset_card(int32_t side);
void icrw_give_default_items(int32_t side);
// Sets the card layout and read error from block 0's images; repairs an abandoned session.
void icrw_evaluate_card(int32_t side, int32_t* layout, int32_t* read_error);
// A lock: write counter + 1, lock bit, a new 15-bit nonce; a nonce alone keeps both.
void icrw_lock(CardDataHeader* header);
void icrw_new_nonce(CardDataHeader* header);
void icrw_stamp(int32_t side, CardDataHeader* header, int32_t kind, bool session);
