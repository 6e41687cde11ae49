// The card task's request machine, its card writes with their stamps and undo, the evaluation of
// a card that was read, the card signal, the information display's messages and rank gauge, and
// ItemMain's side records.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/card_device.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/match/dan.h"
#include "port/input.h"
#include "tests/support/parked_card_requests.h"
#include "tools/datagen/card_writers.h"

namespace {

// Drives the task of side 0 by hand, one step call at a time: a test posts a request, runs the
// request machine until the request is back at kIcrwNone, then reads the result, the message shown
// and the images the request changed. The fixture opens the device, puts a default image in the
// work block and holds the clock at g_now, so stamps and ages come out exact. Requests act on the
// work block, while evaluation takes its image count and statuses from the read block and repairs
// the work record. The ItemMain tests at the end check records in memory, and the export test
// joins them to the work cards of both sides.
int64_t g_now = 0;
// Installed with card_set_clock, so a test moves time by assigning g_now and time stands still
// between assignments.
int64_t fixed_clock() { return g_now; }

// Takes the month from 1 and the full year: 2012, 3 becomes tm_year 112, tm_mon 2. The result
// depends on TZ, so it is meaningful only after SetUp has chosen UTC.
int64_t local(int year, int month, int day, int hour, int minute)
{
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime work out daylight saving itself instead of trusting a zeroed
    // field.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class Icrw : public ::testing::Test {
protected:
    // The order matters: the zone comes before the first local() call, and the device is open
    // before put() copies into its work block.
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        had_zone_ = zone != nullptr;
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        if (zone) saved_zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
        g_now = local(2012, 3, 4, 12, 0);
        card_set_clock(fixed_clock);
        ASSERT_TRUE(card_device_open(0));
        task = get_icrw_task(0);
        ASSERT_NE(task, nullptr);
        task->side = 0;
        // The request fields are set by hand, so a test starts with nothing pending whatever an
        // earlier one left behind. A leftover request would make the first post of the test fail.
        task->request = task->step = task->counter = 0;
        task->result = task->failure_detail = 0;
        task->reader_state = 1;
        task->lamp = 1;
        task->card_loaded = 1;
        task->parked = 255;
        info = get_icrw_info_task(0);
        ASSERT_NE(info, nullptr);
        info->init();
        put(kCardBlockWork, 0, datagen::CardImageDesc{});
    }
    // An unset TZ and an empty one differ, so the variable is removed again when it did not exist
    // before. tzset comes last because it reads the restored environment.
    void TearDown() override
    {
        card_set_clock(nullptr);
        if (had_zone_) setenv("TZ", saved_zone_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    // Overwrites one whole image in place: header, payload and reader words. References obtained
    // from work() stay valid and see the new contents. The block must belong to an opened device,
    // and the block's count is left to the caller.
    static void put(int32_t block, int32_t index, const datagen::CardImageDesc& desc)
    {
        const datagen::Bytes bytes = datagen::card_image(desc);
        std::memcpy(card_get_image(0, block, index), bytes.data(), bytes.size());
    }
    // Returns the live image and not a copy, so a reference held across a request shows what the
    // request wrote.
    static CardImage& work(int32_t index = 0) { return *card_get_image(0, kCardBlockWork, index); }
    // Runs the pending request to its end (every device status 0 completes at once).
    int32_t run()
    {
        // The limit of 20 steps turns a request that never finishes into a failed expectation
        // instead of a hang. The tests read 1 as success and 2 as failure.
        for (int i = 0; i < 20 && task->request != kIcrwNone; ++i) task->icrw_step_request();
        return task->result;
    }

    TaskIcrw* task = nullptr;
    TaskIcrwInfo* info = nullptr;

private:
    bool had_zone_ = false;
    std::string saved_zone_;
};

// The second post removes both requests: the pending read ends with result 2 and detail 1, and the
// edit is not queued. Only a third post, made with nothing pending, is accepted, and it sets the
// result back to 0 before running.
TEST_F(Icrw, PostingOverAPendingRequestFailsItAndDropsTheNew)
{
    icrw_request_read(0);
    EXPECT_EQ(task->request, kIcrwRead);
    EXPECT_EQ(task->new_result, 1);
    icrw_request_edit(0, 7);
    EXPECT_EQ(task->request, kIcrwNone);
    EXPECT_EQ(task->result, 2);
    EXPECT_EQ(task->failure_detail, 1);
    icrw_request_edit(0, 7);
    EXPECT_EQ(task->request, kIcrwEdit);
    EXPECT_EQ(task->result, 0);
    EXPECT_EQ(run(), 1);
}

TEST_F(Icrw, PlayStartLocksStampsAndReportsSaved)
{
    const uint16_t counter = work().header.write_counter;
    icrw_request_play(0, false);
    // A single step, so that the prepared state can be seen before the write completes: the lock
    // bit, the two flags in 0xA0, the stamp and message 3. The flags are gone again once the
    // request has ended.
    task->icrw_step_request();
    EXPECT_EQ(info->message_current, 3);
    EXPECT_EQ(work().header.lock & 1u, 1u);
    EXPECT_EQ(work().payload.record.flags_b & 0xA0, 0xA0);
    // The four bits above bit 0 read 4, which matches the day of the frozen 4 March and not its
    // month, 3.
    EXPECT_EQ((work().header.history[0].date >> 1) & 0xFu, 4u);
    EXPECT_EQ(work().header.session_stamp.date, work().header.history[0].date);
    EXPECT_EQ(run(), 1);
    // The whole request counts as one write, however many steps it took.
    EXPECT_EQ(work().header.write_counter, counter + 1);
    EXPECT_EQ(work().payload.record.flags_b & 0xA0, 0);
    EXPECT_EQ(info->message_current, 4);
    EXPECT_EQ(task->lamp, 1);

    // With true the same request closes the session: the lock bit is cleared, the lamp goes out
    // and the card no longer counts as loaded.
    icrw_request_play(0, true);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(work().header.lock & 1u, 0u);
    EXPECT_EQ(task->lamp, 0);
    EXPECT_EQ(task->card_loaded, 0);
}

TEST_F(Icrw, ARefusedCardFailsEveryWrite)
{
    // A state_value of -1 marks the record as refused. The play request then ends with result 2
    // and message 5, and also drops the lamp and the loaded flag.
    work().payload.record.state_value = -1;
    icrw_request_play(0, false);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(info->message_current, 5);
    EXPECT_EQ(task->lamp, 0);
    EXPECT_EQ(task->card_loaded, 0);
    for (int32_t request : {kIcrwSession, kIcrwEdit}) {
        // Posted directly, without the request functions that also take arguments, since the
        // refusal has to come before any argument matters.
        task->post(request);
        EXPECT_EQ(run(), 2) << request;
    }
}

TEST_F(Icrw, AnErrorStatusUndoesThePreparation)
{
    // Each write: the device answers an error once the image (0, or 1 of a move) is selected.
    const auto fail_at_select = [&](int32_t image = 0) {
        for (int i = 0; i < 20 && task->request != kIcrwNone; ++i) {
            // Step 4 with the counter at the wanted image is the moment of selection. The status
            // is set before the step call, so the preparation has already changed the image and
            // there is something to undo.
            if (task->step == 4 && task->counter == image) get_card_device()->slots[0].status = 3;
            task->icrw_step_request();
        }
        // Back to 0, or the following request would meet the same error.
        get_card_device()->slots[0].status = 0;
        return task->result;
    };
    CardRecord& r = work().payload.record;
    // Kept from before the request, because opening a session raises the play count while
    // preparing and the undo has to bring it back to this value.
    const uint16_t plays = r.play_count;
    icrw_request_session_open(0);
    EXPECT_EQ(fail_at_select(), 2);
    EXPECT_EQ(r.play_count, plays);
    EXPECT_EQ(work().header.lock & 1u, 0u);
    EXPECT_EQ(r.flags_b & 0xA0, 0);

    icrw_request_play(0, false);
    EXPECT_EQ(fail_at_select(), 2);
    EXPECT_EQ(work().header.lock & 1u, 0u);
    EXPECT_EQ(r.flags_b & 0xA0, 0);
    EXPECT_EQ(info->message_current, 5);

    datagen::CardImageDesc old_card, blank;
    blank.status = 5;
    put(kCardBlockWork, 0, old_card);
    put(kCardBlockWork, 1, blank);
    // A move works on two images, the old card at index 0 and the blank one at index 1, so the
    // block has to report both.
    card_get_block(0, kCardBlockWork)->count = 2;
    icrw_request_move(0);
    EXPECT_EQ(fail_at_select(), 2);
    EXPECT_EQ(work(0).payload.record.flags_a & 1u, 0u);

    // Both images are written afresh before each attempt, so no attempt starts from what the one
    // before it left.
    put(kCardBlockWork, 0, old_card);
    put(kCardBlockWork, 1, blank);
    icrw_request_move_open(0);
    EXPECT_EQ(fail_at_select(), 2);
    EXPECT_EQ(work(0).payload.record.flags_a & 1u, 0u);

    // The second image of a move failing: the blank card's own preparation is undone, the old
    // card stays marked as moved.
    for (const int32_t request : {kIcrwMoveOpen, kIcrwMove}) {
        put(kCardBlockWork, 0, old_card);
        put(kCardBlockWork, 1, blank);
        if (request == kIcrwMove) icrw_request_move(0);
        else icrw_request_move_open(0);
        EXPECT_EQ(fail_at_select(1), 2) << request;
        // Index 1 is still the blank card here, since the two images trade places only when the
        // move succeeds, as the last part of this test shows.
        const CardRecord& moved = work(1).payload.record;
        EXPECT_EQ(work(0).payload.record.flags_a & 1u, 1u) << request;
        EXPECT_EQ(moved.play_count, 0) << request;
        EXPECT_EQ(work(1).header.lock & 1u, 0u) << request;
        EXPECT_EQ(moved.flags_b & 0xA0, 0) << request;
    }

    put(kCardBlockWork, 0, old_card);
    put(kCardBlockWork, 1, blank);
    icrw_request_move_open(0);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(work(1).payload.record.flags_a & 1u, 1u);  // the old card, swapped behind
    // The new card now sits at index 0 with a first play counted: the same raise that the failed
    // attempts above had to take back to 0.
    EXPECT_EQ(work(0).payload.record.play_count, 1);
    EXPECT_EQ(work(0).payload.record.flags_b & 0x20, 0);
}

TEST_F(Icrw, ANewCardIsBlankWithItsPlayCountFromTheReader)
{
    // The new play count is the reader's word plus one, 41 giving 42, so it carries on from the
    // reader and does not start at zero.
    work().reader.word_c = 41;
    icrw_request_new_card(0, 0);
    EXPECT_EQ(run(), 1);
    const CardRecord& r = work().payload.record;
    EXPECT_STREQ(r.name, "ＮＯ-ＮＡＭＥ");
    EXPECT_STREQ(r.affiliation, "所属なし");
    EXPECT_STREQ(r.place_id, "FFFF");
    EXPECT_EQ(work().header.write_counter, 1);
    EXPECT_EQ(r.play_count, 42);
    EXPECT_EQ(r.value_787, 255);
    EXPECT_EQ(r.flags_b & 0x60, 0x40);  // the session bit is cleared again at the end
    EXPECT_EQ(r.flags_c & 0x20, 0x20);
    EXPECT_EQ(r.date_e, kDefaultPackedDate);
    EXPECT_EQ(r.magic, kCardMagic);
}

// The second argument picks the edit and the later ones carry its values. Each edit is a complete
// request with its own write, and they run one after another on the same card, so each starts from
// what the last one left.
TEST_F(Icrw, EditsOfTheCard)
{
    CardRecord& r = work().payload.record;
    icrw_request_edit(0, 3, 77);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(r.state_value, 77);
    icrw_request_edit(0, 6);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(r.flags_c & 0x02, 0x02);
    // Set beforehand so that edit 5 has something to clear; a fresh card could pass without the
    // edit doing anything.
    r.flags_c |= 0x14;
    icrw_request_edit(0, 5);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(r.flags_c & 0x14, 0);
    icrw_request_edit(0, 2);
    EXPECT_EQ(run(), 1);
    // Edit 2 leaves the count at 0, which makes the 1 after edit 1 visible as that edit's own
    // effect.
    EXPECT_EQ(r.play_count, 0);
    EXPECT_EQ(r.flags_c & 0x24, 0x24);
    icrw_request_edit(0, 1, 0, 1);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(r.play_count, 1);
}

// The error depends on the number of images and on what they hold. A lone image of status 7 gives
// 5; with a blank one of status 5 behind it the pair is accepted as layout 3; a nonzero word_a in
// that blank image gives 8; three images give 13 and layout 4.
TEST_F(Icrw, EvaluationOfTheImagesRead)
{
    CardImageBlock* read = card_get_block(0, kCardBlockRead);
    int32_t layout = 0, error = 0;
    datagen::CardImageDesc full, blank;
    full.status = 7;
    blank.status = 5;
    read->count = 1;
    put(kCardBlockRead, 0, full);
    icrw_evaluate_card(0, &layout, &error);
    EXPECT_EQ(error, 5);
    read->count = 2;
    put(kCardBlockRead, 1, blank);
    icrw_evaluate_card(0, &layout, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(layout, 3);
    read->images[1].reader.word_a = 1;
    icrw_evaluate_card(0, &layout, &error);
    EXPECT_EQ(error, 8);
    read->count = 3;
    icrw_evaluate_card(0, &layout, &error);
    EXPECT_EQ(error, 13);
    EXPECT_EQ(layout, 4);

    // A session opened 2 minutes ago on the same day is in use; 3 minutes ago it is not.
    read->count = 1;
    put(kCardBlockRead, 0, datagen::CardImageDesc{});
    CardImage& image = read->images[0];
    image.header.lock = 1;
    for (int32_t minutes : {2, 3}) {
        // The clock goes back only while the stamp is made, then returns to noon. The stamp
        // therefore reads 11:58 or 11:57, and the age seen by the evaluation is exactly 2 or 3
        // minutes.
        g_now = local(2012, 3, 4, 12, 0) - 60 * minutes;
        card_make_stamp(&image.header.session_stamp, 0, 0);
        g_now = local(2012, 3, 4, 12, 0);
        icrw_evaluate_card(0, &layout, &error);
        EXPECT_EQ(error, minutes == 2 ? 9 : 0) << minutes;
    }
    EXPECT_EQ(layout, 1);
}

TEST_F(Icrw, EvaluationRepairsAnAbandonedSessionOnce)
{
    CardImageBlock* read = card_get_block(0, kCardBlockRead);
    read->count = 1;
    put(kCardBlockRead, 0, datagen::CardImageDesc{});
    // The read block supplies the image count and status, but the repair is applied to the work
    // record, so that is where the session is set up and checked.
    CardRecord& r = work().payload.record;
    r.rank = 30;
    r.rank_points = 5;
    r.counters[5] = 10;
    // The mark of a session that was opened and not finished. It is set once, outside the loop,
    // unlike the lock and the 0x80 flag.
    r.flags_b |= 0x20;
    // The expected rank comes from running the penalty on a copy, so the test does not depend on
    // the numbers in the rank tables. Points go through an int16_t because the penalty works on
    // signed values while the record stores them unsigned.
    CardRecord expected = r;
    int16_t points = 5, limit = 0;
    dan_apply_penalty(&expected.rank, &points, &limit, &expected.rank_flags, &expected.rank_steps);
    int32_t layout = 0, error = 0;
    const uint8_t bonuses[] = {0, 5, 10, 10};
    for (int32_t read_count = 0; read_count < 4; ++read_count) {
        // Set again before each pass, so the bonus keeps growing by 5 up to its limit of 10, while
        // the loss counter stays at 11 and the rank takes a single penalty.
        work().header.lock |= 1;
        r.flags_c |= 0x80;
        // Checked before the evaluation, so entry n is the bonus left by n earlier passes: 0, 5,
        // 10 and 10 again at the limit.
        EXPECT_EQ(r.bonus, bonuses[read_count]);
        icrw_evaluate_card(0, &layout, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(r.counters[5], 11u);
        EXPECT_EQ(r.rank, expected.rank);
        EXPECT_EQ(r.rank_points, static_cast<uint16_t>(points));
    }
}

TEST_F(Icrw, TheDailyBonusResetAtSevenInTheMorning)
{
    CardRecord& r = work().payload.record;
    for (const auto& [hour, minute, reset] : {std::tuple{6, 59, false}, std::tuple{7, 0, true}}) {
        // The bonus dates from 08:00 the day before, after that day's seven o'clock. At 06:59 the
        // same bonus day is still running; at 07:00 the next begins and the bonus drops to 0. Date
        // and bonus are written again for each case because the check may change the record.
        pack_date(local(2012, 3, 3, 8, 0), &r.bonus_date);
        r.bonus = 10;
        g_now = local(2012, 3, 4, hour, minute);
        icrw_daily_check(&r);
        EXPECT_EQ(r.bonus, reset ? 0 : 10) << hour << ":" << minute;
    }
}

TEST_F(Icrw, TheCardSignal)
{
    WrapInterface** settings = get_operator_settings();
    ASSERT_NE(settings, nullptr);
    // The settings are shared by the whole program and the fixture does not save them, so the old
    // value is put back at the end.
    const uint8_t allowed = settings[2]->get();
    settings[2]->set(1);  // Wrap_allow_card_p1 ON
    InputState* input = get_input(0);
    // Holding this button stands for a card lying on the reader.
    input->held.set(ACTION_BUTTON_4);
    // The ready signal lasts for frame 10 alone, which is why each frame is checked. The loop runs
    // 100 frames past 600 to show that the presence counter stops there.
    for (int32_t frame = 1; frame <= 700; ++frame) {
        task->ctrl();
        EXPECT_EQ(icrw_card_just_ready(0), frame == 10) << frame;
        EXPECT_EQ(task->present_frames, frame < 600 ? frame : 600);
    }
    EXPECT_TRUE(icrw_is_card_present(0));
    EXPECT_EQ(task->availability, kCardUsable);
    input->held.reset(ACTION_BUTTON_4);
    task->ctrl();
    // One frame without the button clears the whole count, so a card put back has to wait out its
    // frames from the start.
    EXPECT_EQ(task->present_frames, 0);
    EXPECT_FALSE(icrw_is_card_present(0));
    settings[2]->set(0);
    task->ctrl();
    EXPECT_EQ(task->availability, kCardRefused);
    settings[2]->set(allowed);
}

// Sides run from 0 to 1, so -1 and 2 lie just outside at each end. Getters answer with fixed
// values or null, and the calls that change something do nothing.
TEST_F(Icrw, PerSideAccessorsOfAnotherSideAnswerAsADeadTask)
{
    for (int32_t side : {-1, 2}) {
        EXPECT_EQ(icrw_get_state(side), 5);
        EXPECT_FALSE(icrw_is_busy(side));
        EXPECT_EQ(icrw_get_card_loaded(side), 0);
        EXPECT_EQ(icrw_play_count_add(side), nullptr);
        icrw_set_lamp(side);
        icrw_info_request_message(side, 3);
        EXPECT_EQ(icrw_info_get_message(side), -1);
    }
    // Rows outside the message table are ignored, so no message becomes current.
    info->take_message(10);
    info->take_message(-1);
    EXPECT_EQ(info->message_current, -1);
    // Five characters and the terminator fill the buffer exactly.
    char version[6];
    icrw_card_version_text(version);
    EXPECT_STREQ(version, "03.02");
}

// The pending request is dropped only while the task runs; the request's result stays.
TEST_F(Icrw, ResettingTheRequestDropsItWhileTheTaskRuns)
{
    task->request = kIcrwRead;
    task->step = 2;
    task->result = 2;
    icrw_reset_request(0);  // no task manager: the task does not run
    EXPECT_EQ(task->request, kIcrwRead);
    task_manager_create();
    park_card_requests(1);
    // Written again after the requests are parked, so the 2 read below shows that dropping a
    // request leaves the result alone.
    task->result = 2;
    icrw_reset_request(0);
    EXPECT_EQ(task->request, kIcrwNone);
    EXPECT_EQ(task->step, 0);
    EXPECT_EQ(task->result, 2);
    EXPECT_TRUE(card_request_pending(1));  // the other side's task keeps its own
    icrw_reset_request(2);
    EXPECT_TRUE(card_request_pending(1));
    // The fixture resets only side 0, so the request of side 1 has to be cleared here or it would
    // stay pending for later tests.
    get_icrw_task(1)->request = kIcrwNone;
    task_manager_release();
}

TEST_F(Icrw, MessagePrioritiesAndPages)
{
    info->take_message(4);
    info->take_message(6);
    EXPECT_EQ(info->message_current, 4);  // priority 1 never replaces a shown 3
    // Starts over with no message shown; otherwise message 4 would still block the weaker message
    // 6.
    info->init();
    info->take_message(6);
    info->take_message(3);
    EXPECT_EQ(info->message_current, 3);  // 2 replaces 1
    // Each page shows for frames + 1 frames, the first as every later one: the frames each
    // (row, page) stays current, one message step a frame from the request on.
    struct Case {
        int32_t row;
        std::vector<std::pair<int32_t, int32_t>> pages;  // (page, frames) in the order shown
    };
    const Case cases[] = {
        {5, {{0, 121}, {1, 121}, {2, 121}}},           // three pages of 120, not repeating: then none
        {3, {{0, 61}, {1, 61}, {0, 61}, {1, 61}}},     // two pages of 60, repeating
    };
    for (const Case& c : cases) {
        info->init();
        info->take_message(c.row);
        std::vector<std::pair<int32_t, int32_t>> shown;
        // Three ways out: the message ends, one page more than expected appears, or 500 frames
        // pass. Row 3 repeats without end and leaves through the second once its fifth page
        // starts, after 4 * 61 = 244 frames.
        for (int f = 0; f < 500 && info->message_current >= 0 && shown.size() <= c.pages.size(); ++f) {
            info->step_message();
            if (info->message_current < 0) break;
            // A new entry starts only when the page number changes, so a one-page row that repeats
            // would look like a single long page. That case is checked apart, through the frame
            // counter.
            if (shown.empty() || shown.back().first != info->message_page) shown.push_back({info->message_page, 0});
            ++shown.back().second;
        }
        if (c.row == 5) {
            EXPECT_EQ(info->message_current, -1);
        } else {
            shown.resize(c.pages.size());  // the page still showing when the count stops
        }
        EXPECT_EQ(shown, c.pages) << "row " << c.row;
    }
    // A repeating one-page row shows its page again after 61 frames: the counter restarts.
    info->init();
    info->take_message(6);
    for (int i = 0; i < 61; ++i) info->step_message();
    EXPECT_EQ(info->message_frames, 61);
    // Step 62 is the first frame of the second showing, so the counter reads 1 and not 0.
    info->step_message();
    EXPECT_EQ(info->message_frames, 1);
    EXPECT_EQ(info->message_current, 6);
    EXPECT_EQ(info->message_page, 0);
}

// No ranked online match is running here, so the request to show the rank leaves both displays in
// state 0. The gauge formula needs no match and is checked at both ends of rank 30: 0 at the floor
// points, 100 at the promotion points.
TEST_F(Icrw, RankDisplaysOnlyInRankedOnlineMatches)
{
    icrw_info_show_dan();
    icrw_info_hide_unused();
    EXPECT_EQ(info->gauge_state, 0);
    EXPECT_EQ(info->dan_message_state, 0);
    EXPECT_FLOAT_EQ(icrw_info_gauge_percent(30, dan_floor_points(30)), 0.0f);
    EXPECT_FLOAT_EQ(icrw_info_gauge_percent(30, dan_promotion_points(30)), 100.0f);
    // An empty point range: full at or above its bound, else empty (no division).
    for (int32_t rank = 0; rank <= kDanMax; ++rank) {
        // Ranks with a real range are skipped. The others would divide by zero or by a negative
        // width.
        if (dan_promotion_points(rank) > dan_floor_points(rank)) continue;
        EXPECT_FLOAT_EQ(icrw_info_gauge_percent(rank, dan_promotion_points(rank)), 100.0f) << rank;
        EXPECT_FLOAT_EQ(icrw_info_gauge_percent(rank, dan_promotion_points(rank) - 1), 0.0f) << rank;
    }
}

TEST(ItemMainRecords, CharaItemBits)
{
    ItemMain items;
    // The text is read with its last character as item 0, so "1" sets item 0 and "10" sets item 1.
    // Each call replaces the whole set, which is why item 0 is gone after the second.
    items.set_chara_item_bits(3, "1");
    EXPECT_TRUE(items.get_chara_item_bits(3)->test(0));
    EXPECT_EQ(items.get_chara_item_bits(3)->count(), 1u);
    items.set_chara_item_bits(3, "10");
    EXPECT_TRUE(items.get_chara_item_bits(3)->test(1));
    EXPECT_FALSE(items.get_chara_item_bits(3)->test(0));
    items.set_chara_item_bits(4, std::string(2000, '1').c_str());
    items.set_chara_item_bits(4, std::string(2000, '0').c_str());
    EXPECT_TRUE(items.get_chara_item_bits(4)->none());
    ::testing::internal::CaptureStdout();
    // Each of these is rejected with one error line: a character other than 0 and 1, then an index
    // past the last character, then a negative one. The set of character 3 keeps item 1 from
    // before.
    items.set_chara_item_bits(3, "1x");
    items.set_chara_item_bits(21, "1");
    items.set_chara_item_bits(-1, "1");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error: ItemMain::set_chara_item_bits: invalid argument\n"
                  "Error: ItemMain::set_chara_item_bits: invalid argument\n"
                  "Error: ItemMain::set_chara_item_bits: invalid argument\n");
    EXPECT_TRUE(items.get_chara_item_bits(3)->test(1));
    EXPECT_EQ(items.get_chara_item_bits(21), nullptr);
}

// Two records of one card merged: the newer record's fields, each dated group from the later
// date (the newer on a tie), the older record's items outside the character's item set; two
// equal costumes without a network time keep their dates, with the error line.
TEST(ItemMainRecords, MergingTwoRecordsOfOneCard)
{
    ItemMain items;
    items.set_chara_item_bits(0, "10000000");  // character 0's set holds item 7
    PlayerRecord older, newer, merged;
    older.character = newer.character = 0;
    copy_record_text(older.name, "OLD", sizeof older.name);
    copy_record_text(newer.name, "NEW", sizeof newer.name);
    older.name_time = 200, newer.name_time = 100;  // the older name is later
    older.card_time_c = newer.card_time_c = 100;   // a tie: the newer texts
    copy_record_text(older.card_text_d, "OLD D", sizeof older.card_text_d);
    copy_record_text(newer.card_text_d, "NEW D", sizeof newer.card_text_d);
    older.card_value_pairs[0][0] = 1, older.card_time_d = 300;
    newer.card_value_pairs[0][0] = 2, newer.card_time_d = 400;
    // Colour, equipment and date of a costume slot move together. Slot 0 comes from the older
    // record (50 against 40), slot 1 from the newer one (20 against 10).
    older.colour_costume[0] = 2, older.equipment[0][0] = 77, older.card_times_e[0] = 50;
    newer.colour_costume[0] = 3, newer.equipment[0][0] = 88, newer.card_times_e[0] = 40;
    older.colour_costume[1] = 4, older.card_times_e[1] = 10;
    newer.colour_costume[1] = 6, newer.card_times_e[1] = 20;
    older.wins = 3, newer.wins = 12;
    older.owned_items[0] = (1u << 5) | (1u << 7);
    newer.owned_items[0] = 1u << 9;
    items.merge_player_records(older, newer, &merged);
    EXPECT_STREQ(merged.name, "OLD");
    EXPECT_EQ(merged.name_time, 200);
    EXPECT_STREQ(merged.card_text_d, "NEW D");
    EXPECT_EQ(merged.card_value_pairs[0][0], 2);
    EXPECT_EQ(merged.colour_costume[0], 2);
    EXPECT_EQ(merged.equipment[0][0], 77);
    EXPECT_EQ(merged.card_times_e[0], 50);
    EXPECT_EQ(merged.colour_costume[1], 6);
    EXPECT_EQ(merged.wins, 12u);
    // Item 5 comes over from the older record and item 9 from the newer. Item 7 is dropped: it
    // belongs to the character's set, and only the older record owns it.
    EXPECT_EQ(merged.owned_items[0], (1u << 5) | (1u << 9));

    // Slot 1 now also comes from the older record (30 against 20), so both slots would hold
    // costume 2. They are replaced by costumes 0 and 1, and the dates 50 and 30 of the chosen
    // slots remain.
    older.colour_costume[1] = 2, older.card_times_e[1] = 30;  // costumes 2 and 2
    ::testing::internal::CaptureStdout();
    items.merge_player_records(older, newer, &merged);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR : ItemMain : time stamp error !!\n");
    EXPECT_EQ(merged.colour_costume[0], 0);
    EXPECT_EQ(merged.colour_costume[1], 1);
    EXPECT_EQ(merged.card_times_e[0], 50);
    EXPECT_EQ(merged.card_times_e[1], 30);
}

TEST_F(Icrw, ExportWritesTheCardsOfCardedSidesOnly)
{
    ItemMain items;
    // The fixture opens the device of side 0 only, and side 1 needs a card of its own here.
    ASSERT_TRUE(card_device_open(1));
    const datagen::Bytes image = datagen::card_image(datagen::CardImageDesc{});
    std::memcpy(card_get_image(1, kCardBlockWork, 0), image.data(), image.size());
    icrw_set_card_loaded(0, 0);
    icrw_set_card_loaded(1, 1);
    // Comes after the loaded flags, which decide for each side whether its record is filled from
    // the card or gets the no-card name.
    items.reset_player_records();
    EXPECT_EQ(items.get_player_record(0)->has_card, 0);
    EXPECT_STREQ(items.get_player_record(0)->name, "ＮＯ-ＣＡＲＤ");
    EXPECT_EQ(items.get_player_record(1)->has_card, 1);
    EXPECT_EQ(items.get_player_record(1)->profile_opponent, 1);  // no game: not joined
    EXPECT_STREQ(items.get_player_record(1)->name, "PLAYER");
    copy_record_text(items.get_player_record(1)->name, "RENAMED", 31);
    copy_record_text(items.get_player_record(0)->name, "GUEST", 31);
    // A marker: if the export wrote to the card of side 0 as well, this 5 would not be expected to
    // survive.
    work().payload.record.zero_872 = 5;
    items.export_records_to_card();
    EXPECT_STREQ(card_get_payload(1, kCardBlockWork, 0)->record.name, "RENAMED");
    EXPECT_EQ(work().payload.record.zero_872, 5u);  // side 0 has no card: its card is untouched
    // Touches only sides without a card: GUEST falls back to the no-card name, while RENAMED
    // stays.
    items.reset_guest_records();
    EXPECT_STREQ(items.get_player_record(0)->name, "ＮＯ-ＣＡＲＤ");
    EXPECT_STREQ(items.get_player_record(1)->name, "RENAMED");
    // The fixture does not reset side 1, so its loaded flag is cleared by hand.
    icrw_set_card_loaded(1, 0);
}

}  // namespace
