// The backup blocks read from "ram/BackupRam*" of the current directory, and the records loaded,
// checked, converted or reset from them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/card/system_layer.h"
#include "tools/datagen/backup_writers.h"

namespace {

namespace fs = std::filesystem;
using datagen::Bytes;

// Checks how four backup blocks travel from files to images in memory and on to the records the
// program uses. The fixture moves into a scratch directory, because the blocks are opened by
// relative path, and makes a new backup set for each test. A test usually writes block files,
// calls start() to read and load them, then compares the captured log and the records. Later tests
// exercise saving without a load, and the small helpers on their own. The text here is the log
// when all four blocks read without error, in reading order.
constexpr char kReadLines[] =
    "sys_kt backup [PrimaryData] read... success.\n"
    "sys_kt backup [CloseData] read... success.\n"
    "sys_kt backup [CalibData] read... success.\n"
    "sys_kt backup [MiscData] read... success.\n";

// A file whose every read fails (EIO): the memory of the process that reads it, from address 0,
// which is never mapped.
constexpr char kUnreadableFile[] = "/proc/self/mem";

// Byte 0 is the lowest, so 34 12 00 00 gives 0x1234. The last byte is widened to unsigned before
// the shift, since 0x80 or more shifted by 24 does not fit a signed int.
uint32_t u32_at(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A scratch current directory with a fresh backup set.
class BackupBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory must be noted before the change below, as TearDown returns to it.
        saved_ = fs::current_path();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() /
               ("kovra-backup-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was aborted may have left a directory of the same name, and its files would
        // be read as this test's blocks.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        // Dropping the set first keeps images and pending saves of an earlier test out of the one
        // created next.
        destroy_backup_ram();
        create_backup_ram();
        ASSERT_NE(get_backup_ram(), nullptr);
    }
    void TearDown() override
    {
        destroy_backup_ram();
        // The process leaves the scratch directory before it is deleted, so it never stands in a
        // directory that is gone.
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    // Reads the blocks and loads the records; the log.
    std::string start()
    {
        ::testing::internal::CaptureStdout();
        // The order matters: the first call fills the images from the files, the second takes the
        // records from those images.
        setup_backup_ram();
        load_backup_records();
        return ::testing::internal::GetCapturedStdout();
    }

    // An empty block writes no file, which leaves its name free for a test to put something else
    // there. CalibData is passed empty every time.
    void write_blocks(const Bytes& primary, const Bytes& close, const Bytes& misc)
    {
        // A failed ASSERT here leaves just this helper; the test that called it goes on.
        ASSERT_TRUE(datagen::write_backup_blocks(dir_.string(), primary, close, {}, misc));
    }

    fs::path saved_;
    fs::path dir_;
};

// The default closing data is mode 0, an offset of -15 minutes and 24:00 in every entry. The -15
// also tells defaults from a block of plain zeros, whose offset is 0.
void expect_default_close(const CloseData& close)
{
    EXPECT_EQ(close.mode, 0);
    EXPECT_EQ(close.offset_minutes, -15);
    for (const CloseTime& t : close.times) {
        EXPECT_EQ(t.hour, 24);
        EXPECT_EQ(t.minute, 0);
    }
}

// A reset fills in the current header, eight leading settings bytes, an empty extension and
// cleared statistics. It is checked by sample, not byte by byte.
void expect_misc_reset(const MiscData& misc)
{
    EXPECT_EQ(misc.version, 0x10051120u);
    EXPECT_EQ(misc.size, 41820u);
    const uint8_t settings[8] = {3, 6, 1, 0, 1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(misc.settings, settings, sizeof(settings)), 0);
    EXPECT_EQ(u32_at(misc.extension), 0u);
    EXPECT_EQ(misc.statistics.player_end_count, 0u);
}

TEST_F(BackupBlocks, NoFilesReadAsZerosAndEveryRecordTakesItsDefaults)
{
    // The scratch directory is empty here, yet the log must be the same as for four good files: a
    // missing file is no error.
    const std::string out = start();
    EXPECT_EQ(out, kReadLines);
    // An image of zeros carries version 0, which is not a known one, so the defaults are taken.
    EXPECT_EQ(primary_data().version, 0x06101212u);
    EXPECT_EQ(primary_data().reserved, -1);
    EXPECT_EQ(primary_data().settings, datagen::backup_default_settings_word());
    expect_default_close(close_data());
    // CalibData has no other default than zeros, so it is compared as a whole.
    const CalibData zero_calib = {};
    EXPECT_EQ(std::memcmp(&calib_data(), &zero_calib, sizeof(zero_calib)), 0);
    expect_misc_reset(misc_data());
    const Statistics& s = misc_data().statistics;
    // Rows carry their own index after a reset, so row 23 must name character 23.
    EXPECT_EQ(s.characters[23].chara, 23);
    // The largest value stands for no time yet, because a lower time is better; scores start from
    // 0 for the opposite reason.
    EXPECT_EQ(s.characters[5].best_time, 0xFFFFFFFFu);
    EXPECT_STREQ(s.characters[5].best_score_name, "NO NAME");
    // 5999 seconds is 99 minutes 59 seconds, a high start that a shorter game can replace.
    EXPECT_EQ(s.vs_length.shortest, 5999u);
    EXPECT_EQ(s.vs_stages[31].stage, 31u);
    EXPECT_EQ(s.best_times[9].chara, 9);
    EXPECT_EQ(s.best_times[9].value, 0xFFFFFFFFu);
    EXPECT_EQ(s.best_scores[9].value, 0u);
    // The load saved the records into the blocks' images.
    EXPECT_EQ(std::memcmp(get_backup_ram()->misc.data(), &misc_data(), sizeof(MiscData)), 0);
    // State 1 means the image was changed by a save and not yet written. Here the defaults
    // replaced zeros.
    EXPECT_EQ(get_backup_ram()->primary.state(), 1);
}

TEST_F(BackupBlocks, AShortFileReadsAsSuccessWithZerosBehind)
{
    // Just ten bytes are given for a block of 32, and the other blocks have no file.
    write_blocks(Bytes(10, 0xAB), {}, {});
    ::testing::internal::CaptureStdout();
    setup_backup_ram();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kReadLines);
    const uint8_t* image = get_backup_ram()->primary.data();
    ASSERT_EQ(get_backup_ram()->primary.size(), 32u);
    // Bytes 0 to 9 come from the file, and 10 to 31 must be zero.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(image[i], i < 10 ? 0xAB : 0) << i;
    // A load asking for more than the image copies only the image.
    uint8_t record[40];
    // The filler shows how far the copy reaches: byte 31 is overwritten with 0, byte 32 still
    // holds 0x5C.
    std::memset(record, 0x5C, sizeof(record));
    // Asking for 40 bytes of a 32-byte block still returns 0, whereas a save that is too large is
    // refused.
    EXPECT_EQ(backup_load_primary(record, sizeof(record)), 0);
    EXPECT_EQ(record[9], 0xAB);
    EXPECT_EQ(record[31], 0);
    EXPECT_EQ(record[32], 0x5C);
}

// Each MiscData header case with a valid PrimaryData and CloseData, which keep their files' values.
TEST_F(BackupBlocks, MiscDataVersionsAndSizes)
{
    struct Case {
        uint32_t version;
        uint32_t size;
        const char* message;
        bool settings_kept;    // settings bytes and extension block
        bool statistics_kept;  // the statistics block
    };
    // The current header keeps everything. 0x05102817 keeps the settings and the extension but
    // loses the statistics, while one version lower loses all three with the same message. A
    // higher version, or a size that is off by one, loses all three as well.
    const Case cases[] = {
        {0x10051120, 41820, "", true, true},
        {0x05102817, 41820, "backup [MiscData] version up.\n", true, false},
        {0x05102816, 41820, "backup [MiscData] version up.\n", false, false},
        {0x10051121, 41820, "backup [MiscData] version down.\n", false, false},
        {0x10051120, 41819, "backup [MiscData] size differ.\n", false, false},
    };
    // Each pair is a setting's index and its value, laid over the default word. The result differs
    // from the defaults, so a PrimaryData reset by mistake would show.
    const uint64_t settings = datagen::backup_settings_word({{19, 2}, {5, 0}}, datagen::backup_default_settings_word());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes misc = datagen::backup_misc_image(c.version, c.size, 0x1234, 77);
        // Version and size take the first eight bytes, so byte 8 is settings[0]. The 9 differs
        // from the default 3, which lets the check below tell kept from reset.
        misc[8] = 9;
        write_blocks(datagen::backup_primary_image(0x06101212, settings, 5), datagen::backup_close_image(1, -3, 20, 30),
                     misc);
        // Each case needs a new set, so that the images come from the files just written and not
        // from the case before.
        destroy_backup_ram();
        create_backup_ram();
        // The message follows the four read lines. The first case has an empty one, so its log
        // must end there.
        EXPECT_EQ(start(), std::string(kReadLines) + c.message);
        EXPECT_EQ(primary_data().settings, settings);
        EXPECT_EQ(primary_data().reserved, 5);
        EXPECT_EQ(close_data().offset_minutes, -3);
        EXPECT_EQ(close_data().times[7].hour, 20);
        const MiscData& m = misc_data();
        // The header ends up current in all five cases, also where older contents were kept.
        EXPECT_EQ(m.version, 0x10051120u);
        EXPECT_EQ(m.size, 41820u);
        EXPECT_EQ(m.settings[0], c.settings_kept ? 9 : 3);
        EXPECT_EQ(u32_at(get_misc_extension()), c.settings_kept ? 0x1234u : 0u);
        EXPECT_EQ(m.statistics.player_end_count, c.statistics_kept ? 77u : 0u);
        if (!c.statistics_kept) {
            // A count of 0 alone could come from plain zeros; this value shows that the reset
            // filled the best tables too.
            EXPECT_EQ(m.statistics.best_times[0].value, 0xFFFFFFFFu);
        }
    }
}

TEST_F(BackupBlocks, TheEarlierPrimaryFormatIsConverted)
{
    // The pairs give values to settings that the conversion resets (15 to 18 and 21) and to ones
    // it leaves alone (0 and 6).
    const uint64_t settings = datagen::backup_settings_word({{6, 2}, {0, 0}, {15, 4}, {16, 3}, {17, 3}, {18, 0}, {21, 2}});
    write_blocks(datagen::backup_primary_image(0x06031522, settings), datagen::backup_close_image(1, -3, 20, 30),
                 datagen::backup_misc_image(0x10051120, 41820));
    // The conversion logs one line of its own, and the MiscData header is current, so no version
    // message follows.
    EXPECT_EQ(start(), std::string(kReadLines) + "BACKUP data convert.\n");
    EXPECT_EQ(primary_data().version, 0x06101212u);
    WrapInterface** table = get_operator_settings();
    // Settings 19 and 20 are not among the pairs above, yet both must read 2 once converted.
    EXPECT_EQ(table[19]->get(), 2);
    EXPECT_EQ(table[20]->get(), 2);
    for (int32_t i : {15, 16, 17, 18, 21}) EXPECT_TRUE(setting_is_default(&table[i])) << i;
    EXPECT_EQ(table[0]->get(), 0);  // the other settings keep their bits
    EXPECT_EQ(table[6]->get(), 2);
    // Converting PrimaryData must not reset its neighbours, so the offset from the file is still
    // there.
    EXPECT_EQ(close_data().offset_minutes, -3);
}

TEST_F(BackupBlocks, AnUnknownPrimaryVersionOrAPrimaryReadErrorResetsAllFour)
{
    // The first pass has a readable file whose version is one above the known 0x06101212; the
    // second has a file that cannot be read. Both must end in the same records.
    for (bool read_error : {false, true}) {
        SCOPED_TRACE(read_error);
        // The second pass starts without the files of the first.
        fs::remove_all(dir_ / "ram");
        write_blocks(datagen::backup_primary_image(0x06101213, 0), datagen::backup_close_image(1, -3, 20, 30),
                     datagen::backup_misc_image(0x10051120, 41820, 0x1234, 77));
        if (read_error) {
            fs::remove(dir_ / "ram/BackupRamPrimaryData");
            // The link opens normally and then fails on reading, which takes the error path; a
            // name that cannot be opened would count as a fresh block.
            fs::create_symlink(kUnreadableFile, dir_ / "ram/BackupRamPrimaryData");
        }
        destroy_backup_ram();
        create_backup_ram();
        const std::string out = start();
        if (read_error) {
            EXPECT_NE(out.find("sys_kt backup [PrimaryData] read... failed.(-1)\n"
                               "ram/BackupRamPrimaryData: it cannot be read: input/output error\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("backup: primary data probabry broken.\n"), std::string::npos) << out;
        } else {
            // An unknown version is reset without a message, so the log is just the read lines.
            EXPECT_EQ(out, kReadLines);
        }
        EXPECT_EQ(primary_data().version, 0x06101212u);
        EXPECT_EQ(primary_data().settings, datagen::backup_default_settings_word());
        // The files held an offset of -3, a count of 77 and an extension of 0x1234. Finding
        // defaults instead shows that a bad PrimaryData discards the other blocks even when those
        // are readable.
        expect_default_close(close_data());
        EXPECT_EQ(misc_data().statistics.player_end_count, 0u);
        EXPECT_EQ(u32_at(get_misc_extension()), 0u);
    }
}

TEST_F(BackupBlocks, AHardReadErrorOnCloseDataTakesItsDefaultsAlone)
{
    const uint64_t settings = datagen::backup_settings_word({{19, 2}}, datagen::backup_default_settings_word());
    // The empty CloseData writes no file; otherwise creating the link under that name would fail.
    write_blocks(datagen::backup_primary_image(0x06101212, settings), {},
                 datagen::backup_misc_image(0x10051120, 41820, 0x1234, 77));
    fs::create_symlink(kUnreadableFile, dir_ / "ram/BackupRamCloseData");
    const std::string out = start();
    EXPECT_NE(out.find("sys_kt backup [CloseData] read... failed.(-1)\n"), std::string::npos) << out;
    expect_default_close(close_data());
    // Unlike an error on PrimaryData, this one stays with its own block: setting 19 and the count
    // of 77 survive.
    EXPECT_EQ(primary_data().settings, settings);
    EXPECT_EQ(misc_data().statistics.player_end_count, 77u);
}

// What stands at a block's name but is no file, or cannot be opened, is a block that cannot be
// opened: read as a fresh one ("success.", zeros), with one line naming the file and the cause.
// A FIFO is not waited on.
TEST_F(BackupBlocks, WhatIsNoFileReadsAsAFreshBlockWithItsCause)
{
    const uint64_t settings = datagen::backup_settings_word({{19, 2}}, datagen::backup_default_settings_word());
    write_blocks(datagen::backup_primary_image(0x06101212, settings), datagen::backup_close_image(1, -3, 20, 30),
                 datagen::backup_misc_image(0x10051120, 41820, 0x1234, 77));
    fs::remove(dir_ / "ram/BackupRamCloseData");
    // A plain open of a FIFO for reading waits for a writer, and none comes here, so a reader that
    // waits would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "ram/BackupRamCloseData").c_str(), 0600), 0);
    fs::create_directories(dir_ / "ram/BackupRamCalibData");
    fs::remove(dir_ / "ram/BackupRamMiscData");
    // This device delivers zeros without end, so contents alone would not tell it from a fresh
    // block; the cause line does.
    fs::create_symlink("/dev/zero", dir_ / "ram/BackupRamMiscData");
    const std::string out = start();
    // Each cause follows the read line of its own block, and PrimaryData, a normal file, has none.
    EXPECT_NE(out.find("sys_kt backup [PrimaryData] read... success.\n"
                       "sys_kt backup [CloseData] read... success.\n"
                       "ram/BackupRamCloseData: it cannot be opened: it is a FIFO, not a file\n"
                       "sys_kt backup [CalibData] read... success.\n"
                       "ram/BackupRamCalibData: it cannot be opened: it is a directory\n"
                       "sys_kt backup [MiscData] read... success.\n"
                       "ram/BackupRamMiscData: it cannot be opened: it is a device, not a file\n"),
              std::string::npos)
        << out;
    // These blocks must not take the read error path, which would give CloseData its default
    // offset of -15 instead of the 0 checked next.
    EXPECT_EQ(out.find("failed."), std::string::npos) << out;
    EXPECT_EQ(close_data().offset_minutes, 0);  // zeros, as when the file is missing
    EXPECT_EQ(primary_data().settings, settings);
    // The zeros read for MiscData have no valid header, so its statistics are reset.
    EXPECT_EQ(misc_data().statistics.player_end_count, 0u);
}

TEST_F(BackupBlocks, SavesChangeTheImageAndWritesCommitOnce)
{
    ::testing::internal::CaptureStdout();
    // The records are not loaded here, because a load saves defaults into the images and they
    // would no longer start as clean zeros.
    setup_backup_ram();
    ::testing::internal::GetCapturedStdout();
    BackupRamFile& primary = get_backup_ram()->primary;

    // Too large: the message, -1 and nothing changed.
    const Bytes big(33, 0x11);
    ::testing::internal::CaptureStdout();
    // The block holds 32 bytes, so 33 is the smallest size that must be refused.
    EXPECT_EQ(backup_save_primary(big.data(), 33), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error:BackupRamBase::save: data size too large(33 > 32) for [PrimaryData]\n");
    EXPECT_EQ(primary.data()[0], 0);
    EXPECT_EQ(backup_pending_primary(), 0u);

    // The same bytes: still clean, but pending until the next write, which logs nothing.
    const Bytes same(16, 0);
    // State follows the contents and pending follows the calls: zeros over zeros change nothing,
    // but the save still counts as one pending.
    EXPECT_EQ(backup_save_primary(same.data(), 16), 0);
    EXPECT_EQ(primary.state(), 0);
    EXPECT_EQ(backup_pending_primary(), 1u);
    ::testing::internal::CaptureStdout();
    backup_write_all();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(backup_pending_primary(), 0u);

    // Changed bytes: dirty; two writes log once, and no file is written.
    const Bytes changed(16, 0x22);
    EXPECT_EQ(backup_save_primary(changed.data(), 16), 0);
    EXPECT_EQ(primary.state(), 1);
    ::testing::internal::CaptureStdout();
    // The first write sets the state back to 0, so the second finds nothing to commit and adds no
    // line.
    backup_write_all();
    backup_write_all();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sys_kt backup [PrimaryData] write... success.\n");
    EXPECT_EQ(primary.state(), 0);
    // A write reports success but commits in memory alone, so no directory appears on disk.
    EXPECT_FALSE(fs::exists(dir_ / "ram"));
}

// The routines without callers: the MiscData header queries, the closing-time steps and reads,
// the default fillers, the extra statistics record through the system layer's fill.
TEST(BackupRecordParts, HeaderQueriesTimeValuesFillersAndTheExtraRecord)
{
    MiscData& m = misc_data();
    // The record is shared by the whole process and this test has no fixture, so it is copied here
    // and put back further down.
    const MiscData saved = m;
    reset_misc_data(&m);
    // The queries count from the start of the record, where the settings begin at byte 8. Byte 12
    // is therefore settings[4], byte 20 settings[12] and byte 13 settings[5].
    m.settings[12 - 8] = 7;
    m.settings[20 - 8] = 8;
    m.settings[13 - 8] = 9;
    EXPECT_EQ(misc_get_byte12(), 7);
    EXPECT_EQ(misc_get_byte20(), 8);
    EXPECT_EQ(misc_get_byte13(), 9);  // start-up mode 0 (satellite) keeps it
    EXPECT_EQ(misc_get_fixed32(), 32);
    EXPECT_EQ(misc_get_net_setting(), 1);

    uint8_t settings[64];
    // With this filler, a byte the reset skipped would stay 0xAA, so the zero at index 63 must
    // have been written.
    std::memset(settings, 0xAA, sizeof(settings));
    reset_misc_settings(settings);
    const uint8_t head[8] = {3, 6, 1, 0, 1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(settings, head, 8), 0);
    EXPECT_EQ(settings[63], 0);
    m.extension[20124] = 5;
    clear_misc_extension(m.extension);
    EXPECT_EQ(m.extension[20124], 0);
    // A wrong header is planted as well, since resetting the statistics must also restore the
    // version and the size.
    m.version = 1;
    m.size = 2;
    m.statistics.player_end_count = 4;
    reset_misc_statistics(&m);
    EXPECT_EQ(m.version, kMiscDataVersion);
    EXPECT_EQ(m.size, 41820u);
    EXPECT_EQ(m.statistics.player_end_count, 0u);
    uint16_t time_word = 0;
    reset_close_time(&time_word);
    // Hour 24 is 0x18 in the low byte, and minute 0 is the high byte.
    EXPECT_EQ(time_word, 0x0018);
    uint64_t word = ~uint64_t{0};
    clear_backup_word64(&word);
    EXPECT_EQ(word, 0u);
    m = saved;

    // Hours run from 18 to 31 and wrap at both ends. A step past the end lands on the other end
    // without a remainder: 20 plus 20 gives 18.
    const struct {
        uint8_t hour;
        int32_t step;
        uint8_t result;
    } hours[] = {{30, 1, 31}, {31, 1, 18}, {18, -1, 31}, {24, -3, 21}, {20, 20, 18}};
    for (const auto& c : hours) {
        CloseTime t{c.hour, 0};
        close_time_step_hour(&t, c.step);
        EXPECT_EQ(t.hour, c.result) << int(c.hour) << " " << c.step;
    }
    // Minutes run from 0 to 59. Going below zero gives 60 plus the step, whatever the start: 3
    // with step -5 becomes 55, not 58.
    const struct {
        uint8_t minute;
        int32_t step;
        uint8_t result;
    } minutes[] = {{58, 1, 59}, {59, 1, 0}, {0, -1, 59}, {3, -5, 55}, {30, -10, 20}};
    for (const auto& c : minutes) {
        CloseTime t{24, c.minute};
        close_time_step_minute(&t, c.step);
        EXPECT_EQ(t.minute, c.result) << int(c.minute) << " " << c.step;
    }
    // Offsets run from -15 to 0, so one step up from 0 gives -15 and one step down from -15 gives
    // 0.
    const struct {
        int8_t offset;
        int32_t step;
        int8_t result;
    } offsets[] = {{-1, 1, 0}, {0, 1, -15}, {-15, -1, 0}, {-10, -3, -13}};
    for (const auto& c : offsets) {
        CloseData d{};
        d.offset_minutes = c.offset;
        close_step_offset(&d, c.step);
        EXPECT_EQ(d.offset_minutes, c.result) << int(c.offset) << " " << c.step;
    }
    const CloseTime t{25, 30};
    EXPECT_EQ(close_time_hour(&t), 25);
    EXPECT_EQ(close_time_minute(&t), 30);
    // Hours above 24 are not folded into the next day: 25:30 is 91800 seconds.
    EXPECT_EQ(close_time_seconds(&t), 25 * 3600 + 30 * 60);
    EXPECT_FALSE(close_time_is_last_hour(&t));
    const CloseTime last{31, 0};
    EXPECT_TRUE(close_time_is_last_hour(&last));
    CloseData d;
    reset_close_data(&d);
    // The setter works on raw bytes, so the record is passed as a byte pointer. The hour beside it
    // must stay 24.
    close_set_byte5(reinterpret_cast<uint8_t*>(&d));
    EXPECT_EQ(d.times[0].hour, 24);
    EXPECT_EQ(d.times[0].minute, 1);  // byte 5 is the first time's minute

    ExtraStatistics* extra = get_extra_statistics();
    ASSERT_NE(extra, nullptr);
    // The 42 is a marker that would vanish if the fill cleared or replaced the record. It is set
    // back to 0 at the end because the record is shared.
    extra->bytes[3] = 42;
    EXPECT_EQ(sys_fill_extra_record(extra), 0);
    EXPECT_EQ(get_extra_statistics(), extra);
    EXPECT_EQ(extra->bytes[3], 42);  // the fill leaves the record as it is
    extra->bytes[3] = 0;
}

}  // namespace
