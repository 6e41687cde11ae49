/*
 * Holds the working copies of the four backup records and moves them to and from the backup
 * blocks. At start-up the records are loaded, checked by version and size, converted or reset
 * where they do not fit, and saved back. Afterwards other code changes them in place through the
 * accessors, and save_backup_records copies them into the blocks. The rest steps the closing times
 * within their ranges and answers small queries on the settings bytes.
 */
#include "arcade/src/card/backup_records.h"

#include <cstring>

#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/card/system_layer.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fs.h"
#include "port/arcade_stubs.h"
#include "port/port_stubs.h"

namespace {

PrimaryData g_primary_data;
CloseData g_close_data;
CalibData g_calib_data;
MiscData g_misc_data;
ExtraStatistics g_extra_statistics;

// Land in MiscData bytes 8 to 13, so the network setting (byte 10) starts at 1.
constexpr uint8_t kMiscSettingsDefaults[6] = {3, 6, 1, 0, 1, 1};

}  // namespace

PrimaryData& primary_data() { return g_primary_data; }
CloseData& close_data() { return g_close_data; }
CalibData& calib_data() { return g_calib_data; }
MiscData& misc_data() { return g_misc_data; }

void reset_close_data(CloseData* data)
{
    data->mode = 0;
    data->offset_minutes = -15;
    data->reserved = 0;
    for (CloseTime& time : data->times) time = CloseTime{24, 0};
}

void reset_calib_data(CalibData* data)
{
    // Zeroed first, so bytes the system's defaults do not set are still defined.
    std::memset(data, 0, sizeof(*data));
    sys_calib_defaults(data->bytes);
}

void reset_misc_settings(uint8_t* settings)
{
    // The size comes from the member's type; sizeof(settings) would give the size of the pointer.
    std::memset(settings, 0, sizeof(MiscData::settings));
    std::memcpy(settings, kMiscSettingsDefaults, sizeof(kMiscSettingsDefaults));
}

void clear_misc_extension(uint8_t* extension) { std::memset(extension, 0, sizeof(MiscData::extension)); }

void reset_close_time(uint16_t* value)
{
    const CloseTime time{24, 0};
    std::memcpy(value, &time, sizeof(time));
}

void clear_backup_word64(uint64_t* value) { *value = 0; }

void reset_misc_statistics(MiscData* data)
{
    // Resets the global record's statistics through get_statistics, wherever data points; only
    // version and size go to data itself.
    reset_statistics();
    data->version = kMiscDataVersion;
    data->size = sizeof(MiscData);
}

void reset_misc_data(MiscData* data)
{
    reset_misc_settings(data->settings);
    clear_misc_extension(data->extension);
    reset_misc_statistics(data);
}

void reset_backup_records()
{
    g_primary_data = PrimaryData{kPrimaryDataVersion, -1, 0};
    reset_settings(get_operator_settings());
    reset_close_data(&g_close_data);
    reset_calib_data(&g_calib_data);
    reset_misc_data(&g_misc_data);
}

int32_t save_backup_records()
{
    (void)backup_save_close(&g_close_data, sizeof(g_close_data));
    (void)backup_save_calib(&g_calib_data, sizeof(g_calib_data));
    (void)backup_save_misc(&g_misc_data, sizeof(g_misc_data));
    // Only this last result is passed on. The working records stay usable when a save fails.
    return backup_save_primary(&g_primary_data, sizeof(g_primary_data));
}

namespace {

// The checks of the records just copied from their blocks.
void check_loaded_records()
{
    // The three loads come before the version checks, so that a full reset below is not
    // overwritten by old block contents.
    if (backup_load_close(&g_close_data, sizeof(g_close_data)) < 0) reset_close_data(&g_close_data);
    if (backup_load_calib(&g_calib_data, sizeof(g_calib_data)) < 0) reset_calib_data(&g_calib_data);
    if (backup_load_misc(&g_misc_data, sizeof(g_misc_data)) < 0) reset_misc_data(&g_misc_data);

    if (g_primary_data.version == kPrimaryDataOldVersion) {
        convert_settings(get_operator_settings());
        g_primary_data.version = kPrimaryDataVersion;
        prj::print("BACKUP data convert.\n");
    } else if (g_primary_data.version != kPrimaryDataVersion) {
        // An unknown version discards all four records, including the three just loaded. A zero
        // block from a missing file takes this way, since its version is 0. MiscData then carries
        // the current version and size and passes the next check.
        reset_backup_records();
    }

    if (g_misc_data.version == kMiscDataVersion) {
        if (g_misc_data.size != sizeof(MiscData)) {
            prj::print("backup [MiscData] size differ.\n");
            reset_misc_data(&g_misc_data);
        }
    } else if (g_misc_data.version > kMiscDataVersion) {
        prj::print("backup [MiscData] version down.\n");
        reset_misc_data(&g_misc_data);
    } else {
        prj::print("backup [MiscData] version up.\n");
        // Below the keep version everything goes to defaults; from it up to the current version,
        // settings and extension survive and only the statistics restart. Both ways store the
        // current version and size, so the next start finds a match.
        if (g_misc_data.version < kMiscDataKeepVersion) {
            reset_misc_data(&g_misc_data);
        } else {
            reset_misc_statistics(&g_misc_data);
        }
    }
}

}  // namespace

// The final save puts converted or reset records into the blocks, so images and working records
// agree whichever way the checks went. With no backup set the primary load gives -1, and the game
// runs on defaults.
void load_backup_records()
{
    fill_settings_table(get_operator_settings());
    bookkeep_restart_operating_clock();
    if (backup_load_primary(&g_primary_data, sizeof(g_primary_data)) < 0) {
        prj::print("backup: primary data probabry broken.\n");
        reset_backup_records();
    } else {
        check_loaded_records();
    }
    save_backup_records();
}

CloseData* get_close_data() { return &g_close_data; }
CalibData* get_calib_data() { return &g_calib_data; }
uint8_t* get_misc_settings() { return g_misc_data.settings; }
uint8_t* get_misc_extension() { return g_misc_data.extension; }
Statistics* get_statistics() { return &g_misc_data.statistics; }
CourseResults* get_course_results() { return &g_misc_data.statistics.courses; }
uint8_t misc_get_net_setting() { return g_misc_data.settings[2]; }

ExtraStatistics* get_extra_statistics()
{
    // Filled anew on each call into the same object, so a pointer kept from an earlier call sees
    // the new contents.
    sys_fill_extra_record(&g_extra_statistics);
    return &g_extra_statistics;
}

// Offsets within MiscData: the settings bytes start at 8.
uint8_t misc_get_byte12() { return g_misc_data.settings[12 - 8]; }
uint8_t misc_get_byte20() { return g_misc_data.settings[20 - 8]; }

uint8_t misc_get_byte13()
{
    switch (sys_get_start_up_mode()) {
    case 1: return 0;
    case 2: return 80;
    case 3: return 90;
    // Other modes read the stored byte, settings[5].
    default: return g_misc_data.settings[13 - 8];
    }
}

int32_t misc_get_fixed32() { return 32; }

void close_time_step_hour(CloseTime* time, int32_t step)
{
    const int32_t hour = int32_t(time->hour) + step;
    // Leaving the range jumps to the other end and drops the overshoot: 31 + 1 gives 18, 18 - 1
    // gives 31, and 30 + 5 also gives 18.
    time->hour = uint8_t(hour >= 32 ? 18 : hour < 18 ? 31 : hour);
}

void close_time_step_minute(CloseTime* time, int32_t step)
{
    const int32_t minute = int32_t(time->minute) + step;
    // The downward wrap counts from 60 whatever the old minute was: 0 - 5 gives 55, and 2 - 5
    // gives 55 too.
    time->minute = uint8_t(minute >= 60 ? 0 : minute < 0 ? 60 + step : minute);
}

void close_step_offset(CloseData* data, int32_t step)
{
    const int32_t offset = int32_t(data->offset_minutes) + step;
    // 0 + 1 wraps to -15 and -15 - 1 wraps to 0.
    data->offset_minutes = int8_t(offset > 0 ? -15 : offset < -15 ? 0 : offset);
}

int32_t close_time_hour(const CloseTime* time) { return time->hour; }
int32_t close_time_minute(const CloseTime* time) { return time->minute; }
// Hours run past 23, so {25, 30} gives 91800 and the default {24, 0} gives 86400.
int32_t close_time_seconds(const CloseTime* time) { return time->hour * 3600 + time->minute * 60; }
bool close_time_is_last_hour(const CloseTime* time) { return time->hour == 31; }
// The buffer needs at least six bytes.
void close_set_byte5(uint8_t* record) { record[5] = 1; }

// Each clear runs only if its hook answers non-zero. The directory is removed before the start-up
// mode hooks run; mode 3 returns its hook's result, mode 2 returns 2 whatever its hook does.
int32_t clear_databank()
{
    if (sys_databank_clear_hook_a()) sys_databank_clear_a();
    if (sys_databank_clear_hook_b()) sys_databank_clear_b();
    prj::fs_remove_dir(get_data_root_string() + "ram/databank/");
    const int32_t mode = sys_get_start_up_mode();
    if (mode == 2) sys_start_up_mode_hook_2();
    if (mode == 3) return sys_start_up_mode_hook_3();
    return mode;
}
