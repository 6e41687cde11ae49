/*
 * Runs one card request at a time for each of two player sides, as a state machine advanced once
 * per frame. A request function posts a code and its parameters into the side's task; ctrl() then
 * decides whether the card may be used and, if so or while the reader is still being checked,
 * takes one step of the request and polls the device. Write requests prepare the working image in
 * step 0, write it in steps 1 to 4 and end through step 10 or 20. The request call itself returns
 * no verdict: callers watch icrw_is_busy() and then read icrw_get_result().
 */
#include "arcade/src/card/icrw.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/card_device.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/operator_settings.h"
#include "port/arcade_stubs.h"
#include "port/input.h"
#include "port/static_objects.h"

namespace {

// Raw storage until static_objects_card_tasks() constructs both entries, which is why the lookup
// tests built() before handing out a pointer.
StaticObject<TaskIcrw> g_icrw_tasks[2];

// Settings table indices of Wrap_allow_card_p1 and Wrap_allow_card_p2.
constexpr int32_t kAllowCardSetting[2] = {2, 3};
constexpr int32_t kCardSignal = ACTION_BUTTON_4;

// The side's task when it is built; null for any other side.
TaskIcrw* icrw_task(int32_t side)
{
    if (side < 0 || side > 1 || !g_icrw_tasks[side].built()) return nullptr;
    return g_icrw_tasks[side].ptr();
}

// The side's task while it is alive.
TaskIcrw* live_task(int32_t side)
{
    // A built task may not be running. Questions about current state go through this check, while
    // plain field access uses icrw_task().
    TaskIcrw* task = icrw_task(side);
    return task && is_task_alive(task) ? task : nullptr;
}

CardImage* working_image(int32_t side, int32_t index) { return card_get_image(side, kCardBlockWork, index); }
CardRecord* working_record(int32_t side)
{
    // Image 0 of the working block is the card in use. Image 1 matters only to the requests that
    // handle two cards.
    CardImage* image = working_image(side, 0);
    return image ? &image->payload.record : nullptr;
}

// The operator's card permission of a side; other sides count as allowed.
bool card_allowed_by_operator(int32_t side)
{
    if (side < 0 || side > 1) return true;
    WrapInterface** settings = get_operator_settings();
    // Missing settings count as permission. Side 1 reads entry 3, for example, and a 0 there
    // refuses the card.
    return !settings || get_setting_value(settings + kAllowCardSetting[side]) != 0;
}

}  // namespace

void static_objects_card_tasks()
{
    // Both sides must be constructed before any request, since every lookup answers null until
    // then.
    g_icrw_tasks[0].construct();
    g_icrw_tasks[1].construct();
    static_objects_card_info_tasks();
}

TaskIcrw* get_icrw_task(int32_t side) { return icrw_task(side); }

void start_icrw_task(TaskIcrw* task, int32_t side)
{
    if (!task) return;
    // The side is stored before the start because init() uses it to find its info task and its
    // card slot.
    task->side = side;
    start_task(task, side == 0 ? "ICRW_1P" : "ICRW_2P");
}

bool TaskIcrw::init()
{
    // The info task lives exactly as long as this one wants it: started here, killed in dest().
    start_icrw_info_task(get_icrw_info_task(side), side);
    step = counter = reader_state = result = failure_detail = new_result = 0;
    card_layout = read_error = 0;
    inserted_now = inserted_for_10 = present = lamp = 0;
    present_frames = 0;
    detail = 0;
    availability = availability_copy = kCardChecking;
    // The parameters of earlier requests are left as they are. Each request function stores its
    // own before step 0 reads them.
    request = kIcrwNone;
    card_loaded = 0;
    detail_copy = 0;
    spare_flag = 1;
    parked = 255;
    // A reader in error keeps the slot closed.
    if (card_reader_stub(side) != 0) reader_state = 2;
    else if (card_device_open(side)) {
        // The detection is queued directly instead of through post(), so new_result stays 0 and
        // callers see no request of their own.
        request = kIcrwDetect;
        counter = 0;
    } else reader_state = 3;
    return true;
}

bool TaskIcrw::ctrl()
{
    const InputState* input = get_input(side);
    // inserted_now is the press edge and lasts one frame; present follows the held signal.
    inserted_now = input_pressed(input, kCardSignal) ? 1 : 0;
    if (input_held(input, kCardSignal)) {
        present = 1;
        // The count stops at 600, so a card left in the slot can never bring it round to 10 a
        // second time.
        if (present_frames < 600) ++present_frames;
    } else {
        present = 0;
        present_frames = 0;
    }
    // True for a single frame, the tenth in a row with the signal held. A signal lost on frame 9
    // starts the count again from 0.
    inserted_for_10 = present_frames == 10 ? 1 : 0;

    // The lamps of both sides are option bits of input 0, bit 2 for side 0 and bit 3 for side 1,
    // refreshed every frame from the flag.
    input_set_option_bit(get_input(0), side == 0 ? 2 : 3, lamp != 0);

    // 2 stands for every state in which the card cannot be used; only the usable branch below
    // lowers it to 0.
    detail = 2;
    int32_t now;
    // The reader's state is judged before the operator's permission, so a reader error hides a
    // refusal.
    if (reader_state == 0) now = kCardChecking;
    else if (reader_state >= 2 && reader_state <= 4) now = kCardReaderError;
    else if (card_allowed_by_operator(side)) {
        detail = 0;
        const int32_t message = icrw_info_get_message(side);
        // Rows 6 to 9 repeat until something removes them, so they are cleared here as soon as the
        // card is usable again.
        if (message >= 6 && message <= 9) icrw_info_clear_message(side);
        now = kCardUsable;
    } else now = kCardRefused;
    availability = now;
    availability_copy = now;
    detail_copy = detail;

    // Checking is let through because the detection itself runs in that state. When the card is
    // refused or the reader is in error, a pending request keeps its step and waits.
    if (availability == kCardUsable || availability == kCardChecking) {
        // The request steps before the poll, so a device job it starts gets its first poll in the
        // same frame.
        icrw_step_request();
        card_device_poll(side);
    }
    return false;
}

bool TaskIcrw::dest()
{
    kill_task(get_icrw_info_task(side));
    return true;
}

void TaskIcrw::disp() {}

void TaskIcrw::post(int32_t code)
{
    // Posting over a pending request cancels both: the old one ends as a failure and the new code
    // is not stored. A play request posted during a read leaves request 0 and result 2, and the
    // next post is accepted again.
    if (request != kIcrwNone) {
        request = step = 0;
        counter = 0;
        result = 2;
        failure_detail = 1;
        return;
    }
    request = code;
    step = 0;
    counter = 0;
    // The old outcome is wiped here, so result 0 together with a pending request means there is no
    // verdict yet.
    result = failure_detail = 0;
    new_result = 1;
}

void TaskIcrw::finish(bool success)
{
    // The result is set and the request cleared in one go, so a caller that sees the side idle
    // also sees the verdict. failure_detail needs no reset on success because post() already
    // cleared it.
    result = success ? 1 : 2;
    if (!success) failure_detail = 1;
    counter = 0;
    request = step = 0;
}

void TaskIcrw::undo(int32_t index)
{
    // Takes back in memory what step 0 changed before a write that then failed. It selects the
    // changes by request, so it must run before finish() clears that field.
    CardImage* image = working_image(side, index);
    if (!image) return;
    CardRecord& record = image->payload.record;
    switch (request) {
    case kIcrwSession: icrw_undo_session(side, session_kind); break;
    case kIcrwPlay:
        // Only the start of a play set the lock and the flags; the end had already removed the
        // lock, so nothing is taken back.
        if (!play_end) {
            image->header.lock &= ~1u;
            record.flags_b &= ~0xA0;
        }
        break;
    case kIcrwEdit:
        if (edit_kind == 0) {
            image->header.lock &= ~1u;
            record.flags_c &= ~0x80;
        }
        break;
    case kIcrwMoveOpen:
    case kIcrwMove:
        // The two images were changed differently: image 0 only got its 0x01 mark, while image 1
        // became the new card.
        if (index == 0) {
            record.flags_a &= ~0x01;
        } else {
            // The opening move set the count to 1 and the plain move to 0; the test keeps the
            // second case from going below zero.
            if (record.play_count) --record.play_count;
            image->header.lock &= ~1u;
            if (request == kIcrwMoveOpen) record.flags_b &= ~0xA0;
            else record.flags_c &= ~0x80;
        }
        break;
    default: break;
    }
}

void TaskIcrw::write_steps(int32_t images)
{
    // With two images, counter says which one is being written; otherwise it is image 0.
    const int32_t index = images == 2 ? counter : 0;
    // Each call takes one step: 1 asks for the write, 2 waits for it and verifies, 3 asks for the
    // image, 4 waits for that and reports. Two images run 1-2-3-4 with counter 0, then 1-2-3-4
    // with counter 1, and then reach 10. The caller tests for 10 and 20 right after the call, so
    // the end is handled in the same frame.
    switch (step) {
    case 1: step = card_request_write(side) ? 2 : 20; break;
    case 2: {
        const int32_t status = card_device_status(side);
        // Status 1 means the device is still working, so the step is kept and asked again next
        // frame.
        if (status == 1) break;
        step = status == 0 && icrw_verify(side) == 0 ? 3 : 20;
        break;
    }
    case 3: step = card_request_image(side, index) ? 4 : 20; break;
    case 4: {
        const int32_t status = card_device_status(side);
        if (status == 1) break;
        if (status == 0) {
            card_net_report_written(card_serial_number(side, index));
            if (images == 2 && counter == 0) {
                counter = 1;
                step = 1;
            } else step = 10;
            break;
        }
        // A copy is never taken back, and neither is a failure with status 5; both go straight to
        // step 20.
        if (request != kIcrwCopy && status != 5) {
            undo(index);
            const CardImage* image = working_image(side, index);
            card_net_report_failed(card_serial_number(side, index), reinterpret_cast<const uint8_t*>(&image->header));
        }
        step = 20;
        break;
    }
    default: step = 20; break;
    }
}

void TaskIcrw::icrw_step_request()
{
    if (request == kIcrwNone) return;
    CardImage* image = working_image(side, 0);
    CardRecord* record = image ? &image->payload.record : nullptr;
    // Looked up once per step from image 0. Without a working image this is false, so the requests
    // that touch the image have tests of their own.
    bool refused = icrw_card_refused(side);
    switch (request) {
    case kIcrwDetect:
        if (step == 0) {
            if (card_device_is_open(side)) step = 1;
            else if (++counter > 60) step = 10;
            return;
        }
        if (step == 1) {
            step = card_slot_valid(side) ? 2 : 10;
            return;
        }
        if (step == 2) {
            const int32_t status = card_device_status(side);
            if (status == 1) return;
            // The reader becomes ready or faulty here, and ctrl() turns that into the availability
            // on the next frame.
            reader_state = status == 0 ? 1 : 4;
            finish(status == 0);
            return;
        }
        reader_state = 3;
        finish(false);
        return;

    case kIcrwRead:
    case kIcrwReread:
    case kIcrwReadBack:
        if (step == 0) step = 1;
        else if (step == 1) {
            // A read back starts no new device read; it only needs a valid slot and then uses the
            // status already there.
            if (request == kIcrwReadBack) step = card_slot_valid(side) ? 2 : 20;
            else step = card_request_read(side) ? 2 : 20;
        } else if (step == 2) {
            const int32_t status = card_device_status(side);
            if (status == 1) return;
            // The card must still be in the slot when the read ends; if it was pulled, the request
            // fails even with status 0. The evaluation runs before finish(), so layout and read
            // error are in place once the result shows success.
            if (status == 0 && present) {
                icrw_evaluate_card(side, &card_layout, &read_error);
                finish(true);
                return;
            }
            step = 20;
        }
        if (step == 20 || step == 10) finish(false);
        return;

    case kIcrwSelect:
        if (step == 0) step = 1;
        else if (step == 1) step = card_request_image(side, 0) ? 2 : 20;
        else if (step == 2) {
            const int32_t status = card_device_status(side);
            if (status == 1) return;
            finish(status == 0);
            return;
        }
        if (step == 20) finish(false);
        return;

    case kIcrwConfirm: {
        // At most two images are confirmed, and counter is the index of the current one.
        const int32_t images = card_image_count(side) > 2 ? 2 : card_image_count(side);
        if (step == 0) {
            CardImage* current = working_image(side, counter);
            // With the check wanted and the system ready, the network is asked. If the system is
            // not ready, an image with a nonzero state value fails and one with 0 passes without a
            // check.
            if (network_check && card_system_ready() == 1) step = card_net_check_start() ? 1 : 20;
            else if (network_check && current && current->payload.record.state_value != 0) step = 20;
            else step = 2;
        } else if (step == 1) {
            const int32_t answer = card_net_check_poll();
            // 0 means no answer yet, 1 is a yes and anything else fails the request.
            if (answer == 0) return;
            step = answer == 1 ? 2 : 20;
        } else if (step == 2) {
            step = card_request_image(side, counter) ? 3 : 20;
        } else if (step == 3) {
            const int32_t status = card_device_status(side);
            if (status == 1) return;
            if (status != 0) step = 20;
            else {
                card_net_report_written(card_serial_number(side, counter));
                ++counter;
                // The next image goes back to step 0, so it gets its own network check before it
                // is requested.
                if (counter < images) step = 0;
                else {
                    finish(true);
                    return;
                }
            }
        }
        if (step == 20) finish(false);
        return;
    }

    case kIcrwSession:
        if (step == 0) {
            // Kind 2 belongs to the opening move and is rejected here. A failed preparation ends
            // the request in the same frame without any write.
            if (refused || session_kind == 2 || !icrw_prepare_session(side, session_kind, &parked)) step = 20;
            else step = 1;
        } else if (step >= 1 && step <= 4) write_steps(1);
        if (step == 10) {
            if (record) {
                // Runs after the write has ended, so it alters only the working record in memory.
                // The parked byte returns to its place there, except for kind 3, which leaves it
                // alone.
                record->flags_b &= ~0x20;
                if (session_kind != 3) {
                    record->value_787 = parked;
                    parked = 255;
                }
            }
            finish(true);
        } else if (step == 20) finish(false);
        return;

    case kIcrwPlay:
        if (step == 0) {
            // Row 3 repeats while the write runs; rows 4 and 5 have a higher priority and replace
            // it at the end.
            icrw_info_request_message(side, 3);
            if (refused || !image) step = 20;
            else {
                if (play_end) {
                    // The end of a play writes the card unlocked, the start writes it locked with
                    // the 0xA0 flags set.
                    image->header.lock &= ~1u;
                    icrw_stamp(side, &image->header, 3, false);
                } else {
                    icrw_lock(&image->header);
                    icrw_stamp(side, &image->header, 4, true);
                    record->flags_b |= 0xA0;
                }
                step = 1;
                write_steps(1);  // the write is posted in the same frame
            }
        } else if (step >= 1 && step <= 4) write_steps(1);
        if (step == 10) {
            icrw_info_request_message(side, 4);
            if (play_end) {
                // After the final write the card no longer counts as loaded, so the side answers
                // as a guest from here on.
                lamp = 0;
                card_loaded = 0;
            } else if (record) {
                // The flags were needed on the written card only; the working copy drops them once
                // the write has succeeded.
                record->flags_b &= ~0xA0;
            }
            finish(true);
        } else if (step == 20) {
            // Failing at the start costs the side its card just as failing at the end does: the
            // lamp goes out and the side becomes a guest.
            icrw_info_request_message(side, 5);
            lamp = 0;
            card_loaded = 0;
            finish(false);
        }
        return;

    case kIcrwCopy:
        if (step == 0) {
            if (!copy_source || !image) step = 20;
            else {
                // The first 12 bytes of the source are skipped. The copy comes before the
                // counters, nonce and stamp because it overwrites the header they are set in.
                std::memcpy(&image->header, copy_source + 12, kCardDataSize);
                ++record->copy_counter;
                ++image->header.write_counter;
                icrw_new_nonce(&image->header);
                icrw_stamp(side, &image->header, 6, false);
                counter = 0;
                step = 1;
            }
        } else if (step >= 1 && step <= 4) write_steps(1);
        if (step == 10) finish(true);
        else if (step == 20) finish(false);
        return;

    case kIcrwMoveOpen:
    case kIcrwMove:
        if (step == 0) {
            const CardImageBlock* block = card_get_block(side, kCardBlockWork);
            CardImage* blank = working_image(side, 1);
            // Needs exactly two images, a registered or full card in image 0 and a blank one in
            // image 1.
            if (refused || !block || block->count != 2 || !blank ||
                (image->reader.status != kCardStatusRegistered && image->reader.status != kCardStatusFull) ||
                blank->reader.status != kCardStatusBlank) {
                step = 20;
            } else {
                std::memcpy(&blank->header, &image->header, kCardDataSize);
                CardRecord& moved = blank->payload.record;
                ++blank->header.write_counter;
                if (request == kIcrwMoveOpen) {
                    blank->header.lock |= 1u;
                    moved.play_count = 1;
                    icrw_new_nonce(&blank->header);
                    icrw_stamp(side, &blank->header, 2, true);
                    moved.flags_b |= 0x20;
                    // The byte is kept in the task while the new card is written with 255 in its
                    // place.
                    parked = moved.value_787;
                    moved.value_787 = 255;
                } else {
                    blank->header.lock &= ~1u;
                    moved.play_count = 0;
                    moved.flags_c &= ~0x80;
                    icrw_new_nonce(&blank->header);
                    icrw_stamp(side, &blank->header, 4, false);
                }
                // Marks the old card as moved. It is image 0, so it is written first and the new
                // card second.
                record->flags_a |= 0x01;
                counter = 0;
                step = 1;
            }
        } else if (step >= 1 && step <= 4) write_steps(2);
        if (step == 10) {
            // The swap makes the new card image 0. The record is fetched again after it, since the
            // pointer taken above was for the old card.
            card_swap_working_blocks(side);
            if (request == kIcrwMoveOpen) {
                if (CardRecord* first = working_record(side)) {
                    first->flags_b &= ~0x20;
                    first->value_787 = parked;
                    parked = 255;
                }
            }
            finish(true);
        } else if (step == 20) finish(false);
        return;

    case kIcrwEdit:
        if (step == 0) step = refused || !icrw_prepare_edit(side, edit_kind, edit_value, edit_flag) ? 20 : 1;
        else if (step >= 1 && step <= 4) write_steps(1);
        if (step == 10) finish(true);
        else if (step == 20) finish(false);
        return;

    // A code without a case fails at once; otherwise the side would stay busy for good.
    default: finish(false); return;
    }
}

namespace {

int32_t post_request(int32_t side, int32_t code)
{
    if (TaskIcrw* task = icrw_task(side)) task->post(code);
    return 0;
}

}  // namespace

int32_t icrw_request_detect(int32_t side) { return post_request(side, kIcrwDetect); }
int32_t icrw_request_read(int32_t side) { return post_request(side, kIcrwRead); }
int32_t icrw_request_reread(int32_t side) { return post_request(side, kIcrwReread); }
int32_t icrw_request_read_back(int32_t side) { return post_request(side, kIcrwReadBack); }
int32_t icrw_request_select(int32_t side) { return post_request(side, kIcrwSelect); }

namespace {

int32_t post_session(int32_t side, int32_t code, uint8_t kind, uint8_t chara)
{
    TaskIcrw* task = icrw_task(side);
    if (!task) return 0;
    // Read before post(), which clears the request when it drops the new one. Parameters are
    // stored only if the request was accepted.
    const bool pending = task->request != kIcrwNone;
    task->post(code);
    if (!pending) {
        task->session_kind = kind;
        task->new_card_chara = chara;
        task->parked = 255;
    }
    return 0;
}

}  // namespace

int32_t icrw_request_session_open(int32_t side) { return post_session(side, kIcrwSession, 0, 0); }
int32_t icrw_request_new_card(int32_t side, uint8_t chara) { return post_session(side, kIcrwSession, 1, chara); }
int32_t icrw_request_session_resume(int32_t side) { return post_session(side, kIcrwSession, 3, 0); }
int32_t icrw_request_move_open(int32_t side) { return post_session(side, kIcrwMoveOpen, 2, 0); }
int32_t icrw_request_move(int32_t side) { return post_request(side, kIcrwMove); }

int32_t icrw_request_play(int32_t side, bool end)
{
    TaskIcrw* task = icrw_task(side);
    if (!task) return 0;
    const bool pending = task->request != kIcrwNone;
    task->post(kIcrwPlay);
    if (!pending) {
        task->play_end = task->play_end_copy = end ? 1 : 0;
        task->play_mode = 0;
    }
    return 0;
}

int32_t icrw_request_play_b(int32_t side, bool end)
{
    icrw_request_play(side, end);
    // icrw_request_play() sets the mode to 0, so it is raised afterwards, and only if the play
    // request is really pending.
    if (TaskIcrw* task = icrw_task(side); task && task->request == kIcrwPlay) task->play_mode = 1;
    return 0;
}

int32_t icrw_request_confirm(int32_t side, uint8_t network_check)
{
    TaskIcrw* task = icrw_task(side);
    if (!task) return 0;
    const bool pending = task->request != kIcrwNone;
    task->post(kIcrwConfirm);
    if (!pending) task->network_check = network_check;
    return 0;
}

int32_t icrw_request_copy(int32_t side, const uint8_t* source)
{
    TaskIcrw* task = icrw_task(side);
    if (!task) return 0;
    const bool pending = task->request != kIcrwNone;
    task->post(kIcrwCopy);
    // Only the pointer is kept, so the source must stay valid until step 0 has copied it.
    if (!pending) task->copy_source = source;
    return 0;
}

int32_t icrw_request_edit(int32_t side, uint8_t kind, int32_t value, uint8_t flag)
{
    TaskIcrw* task = icrw_task(side);
    if (!task) return 0;
    const bool pending = task->request != kIcrwNone;
    task->post(kIcrwEdit);
    if (!pending) {
        task->edit_kind = kind;
        task->edit_value = value;
        task->edit_flag = flag;
    }
    return 0;
}

void icrw_fail_request(int32_t side)
{
    if (TaskIcrw* task = icrw_task(side)) {
        // Sets the verdict without ending a pending request, which goes on and may still write its
        // own result.
        task->result = 2;
        task->failure_detail = 1;
    }
}

void icrw_reset_request(int32_t side)
{
    // The result fields keep their values; a task that is not alive is left alone.
    if (TaskIcrw* task = live_task(side)) task->request = task->step = task->counter = 0;
}

int32_t icrw_get_state(int32_t side)
{
    const TaskIcrw* task = live_task(side);
    // 5 lies outside the task's own states 0 to 4 and means that no live task exists.
    return task ? task->reader_state : 5;
}

bool icrw_is_busy(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task && task->request != kIcrwNone;
}

bool icrw_is_card_present(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task && task->present;
}

bool icrw_card_just_ready(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    // True for one frame per insertion, and only if the card is usable in that very frame.
    return task && task->inserted_for_10 && task->detail_copy != 2;
}

bool icrw_get_lamp(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task && task->lamp;
}

void icrw_set_lamp(int32_t side)
{
    if (TaskIcrw* task = icrw_task(side)) task->lamp = 1;
}

void icrw_clear_lamp(int32_t side)
{
    if (TaskIcrw* task = icrw_task(side)) task->lamp = 0;
}

bool icrw_is_guest(int32_t side) { return icrw_get_card_loaded(side) == 0; }

int32_t icrw_get_card_loaded(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->card_loaded : 0;
}

void icrw_set_card_loaded(int32_t side, int32_t loaded)
{
    if (TaskIcrw* task = icrw_task(side)) task->card_loaded = loaded;
}

int32_t icrw_get_result(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->result : 0;
}

int32_t icrw_get_failure_detail(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->failure_detail : 0;
}

int32_t icrw_get_new_result(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    // Rises when a request is accepted, not when it ends, and stays up until the caller clears it.
    return task ? task->new_result : 0;
}

void icrw_clear_new_result(int32_t side)
{
    if (TaskIcrw* task = icrw_task(side)) task->new_result = 0;
}

int32_t icrw_get_read_error(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->read_error : 0;
}

int32_t icrw_get_card_layout(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->card_layout : 0;
}

int32_t icrw_get_availability(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->availability_copy : kCardChecking;
}

uint8_t icrw_get_detail(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->detail_copy : 2;
}

uint8_t icrw_get_spare_flag(int32_t side)
{
    const TaskIcrw* task = icrw_task(side);
    return task ? task->spare_flag : 0;
}

void icrw_set_spare_flag(int32_t side, uint8_t value)
{
    if (TaskIcrw* task = icrw_task(side)) task->spare_flag = value;
}

CardRecord* icrw_play_count_add(int32_t side)
{
    CardRecord* record = icrw_task(side) ? working_record(side) : nullptr;
    // A full card is returned unchanged, so a non-null answer does not prove that the count rose.
    if (record && record->play_count < kCardPlayCountFull) ++record->play_count;
    return record;
}

bool icrw_play_count_open(int32_t side)
{
    const CardRecord* record = icrw_task(side) ? working_record(side) : nullptr;
    return record && record->play_count < kCardPlayCountFull;
}

bool icrw_serial_matches(int32_t side)
{
    uint32_t serial = 0;
    // Copied bytewise because the serial sits at a byte offset inside the block, where an aligned
    // read is not guaranteed.
    std::memcpy(&serial, reinterpret_cast<const uint8_t*>(&misc_data()) + kMiscCardSerialOffset, sizeof(serial));
    return icrw_task(side) && card_serial_number(side, 0) == serial;
}

void icrw_card_version_text(char* out)
{
    // Five characters and the terminating zero fill the 6 bytes exactly.
    if (out) std::snprintf(out, 6, "%02x.%02x", 3, 2);
}

uint32_t icrw_data_size() { return kCardDataSize; }

bool icrw_card_refused(int32_t side)
{
    const CardRecord* record = working_record(side);
    // A missing record counts as not refused.
    return record && record->state_value < 0;
}
