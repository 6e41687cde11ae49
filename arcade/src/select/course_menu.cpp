// Team courses: tables, queries and the course menus.
#include "arcade/src/select/course_menu.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/card/profile_record.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/sound/sound.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"

namespace {

// Each row is the kind, the number of members, the members and the name's string id. The row index
// is also the index into the user's courses_cleared, so moving rows would move players' clear
// marks to other courses. The count must match the list, because team_course_value trusts it and
// would hand out the zeros behind a shorter one.
const TeamCourse kCourses[kCourseCount] = {
    {0, 7, {0, 1, 2, 3, 4, 5, 6}, 22827},
    {0, 8, {7, 8, 9, 10, 11, 12, 13, 14}, 22828},
    {0, 9, {15, 16, 17, 18, 19, 20, 21, 22, 23}, 22829},
    {0, 5, {24, 25, 26, 27, 28}, 22830},
    {0, 8, {29, 30, 31, 32, 33, 34, 35, 36}, 22831},
    {0, 8, {37, 38, 39, 40, 41, 42, 43, 44}, 22832},
    {0, 7, {45, 46, 47, 48, 49, 50, 51}, 22833},
    {0, 5, {52, 53, 54, 55, 56}, 22834},
    {0, 7, {57, 58, 59, 60, 61, 62, 63}, 22835},
    {0, 7, {64, 65, 66, 67, 68, 69, 70}, 22836},
    {0, 6, {71, 72, 73, 74, 75, 76}, 22837},
    {0, 6, {77, 78, 79, 80, 81, 82}, 22838},
    {0, 6, {83, 84, 85, 86, 87, 88}, 22839},
    {0, 10, {89, 90, 91, 92, 93, 94, 95, 96, 97, 98}, 22840},
    {0, 8, {99, 100, 101, 102, 103, 104, 105, 106}, 22841},
    {0, 7, {107, 108, 109, 110, 111, 112, 113}, 22842},
    {1, 7, {114, 115, 116, 117, 118, 119, 120}, 22843},
    {1, 8, {121, 122, 123, 124, 125, 126, 127, 128}, 22844},
    {1, 8, {129, 130, 131, 132, 138, 139, 140, 141}, 22845},
    {2, 7, {142, 143, 144, 145, 146, 147, 148}, 22846},
};

// The built-in opponents, filled once by formulas on the row number, after which rows 0 and 2 get
// fixed values. The formulas use no random numbers, so a row is the same in every run.
struct OpponentTable {
    BuiltinOpponent rows[kBuiltinOpponentCount];

    OpponentTable()
    {
        for (int32_t r = 0; r < kBuiltinOpponentCount; ++r) {
            BuiltinOpponent& o = rows[r];
            std::memset(&o, 0, sizeof o);
            o.chara = builtin_opponent_chara(r);
            // The two bytes run through their 12 combinations: row 7 gets 7 % 3 = 1 and (7 / 3) %
            // 4 = 2.
            o.byte_a = uint8_t(r % 3);
            o.byte_b = uint8_t((r / 3) % 4);
            o.number = builtin_opponent_file(r);
            // Two sets of 24 slots: hair 1 (slot 1), inner 3 (slot 9), outer 4 (slot 10) and
            // pants 2 (slot 19), the items every character's table starts with, and on every
            // other row of a set the accessory 5 (slot 0).
            std::memset(o.equipment, 0, sizeof o.equipment);
            for (int32_t set = 0; set < 2; ++set) {
                // The second set starts at slot 24 of the same array.
                uint16_t* slots = o.equipment + 24 * set;
                slots[1] = 1;
                slots[9] = 3;
                slots[10] = 4;
                slots[19] = 2;
                // The sets alternate: even rows have the accessory in the second set, odd rows in
                // the first.
                if ((r + set) % 2 == 1) slots[0] = 5;
            }
            o.levels[0] = int8_t(r % 5);
            // Levels 1 to 6 stay within 2 to 5; row 3 has 2 + (3 + 2) % 4 = 3 at index 2. Level 0,
            // set above, runs from 0 to 4.
            for (int32_t i = 1; i < 7; ++i) o.levels[i] = int8_t(2 + (r + i) % 4);
            for (int32_t i = 0; i < 5; ++i) {
                // Rows 2, 6, 10 and so on have no pairs. The others have 1 to 5, filled from the
                // front: row 8 has 1 + 8 % 5 = 4, and its last pair is the unused -1 and 0.
                const bool used = r % 4 != 2 && i < 1 + r % 5;
                // The result lies within 20200 to 20339, and the low half within 5000 to 10000, so
                // both fit 16 bits.
                o.high[i] = used ? int16_t(20200 + (r * 13 + i * 31) % 140) : -1;
                o.low[i] = used ? int16_t(5000 + (r % 6) * 1000) : 0;
            }
            // Kept within 0 to 100; row 1 has (11 + 17) % 101 = 28 at index 1.
            for (int32_t i = 0; i < 12; ++i) o.parameters[i] = uint8_t((r * 11 + i * 17) % 101);
        }
        // Row 0.
        BuiltinOpponent& first = rows[0];
        // Only the two bytes, the levels, the pairs and the parameters are replaced. Character,
        // file number and equipment stay as the loop set them.
        first.byte_a = 0;
        first.byte_b = 2;
        const int8_t levels[7] = {0, 4, 4, 4, 4, 4, 4};
        const int16_t high[5] = {20334, 20333, 20252, 20334, 20228};
        const uint8_t parameters[12] = {50, 0, 0, 70, 20, 20, 20, 20, 20, 0, 80, 100};
        std::memcpy(first.levels, levels, sizeof levels);
        for (int32_t i = 0; i < 5; ++i) {
            first.high[i] = high[i];
            first.low[i] = 10000;
        }
        std::memcpy(first.parameters, parameters, sizeof parameters);
        // Row 2 has no pairs.
        for (int32_t i = 0; i < 5; ++i) {
            rows[2].high[i] = -1;
            rows[2].low[i] = 0;
        }
    }
};

const OpponentTable& opponent_table()
{
    // Built on the first call and shared afterwards, so it does not depend on the order in which
    // static objects of the program are constructed.
    static const OpponentTable table;
    return table;
}

// The state shared between the course menu and the team queries: on_decide of TaskMenuTeam writes
// the course, and the member functions below read it.
CourseState g_course;
TaskMenuSetting* g_setting_menu = nullptr;
TaskMenuTeam* g_team_menu = nullptr;

// Each row is the string id of its label and the kind of its value. The texts of the values must
// follow the label directly in the string table, as disp computes their ids from it.
constexpr MenuValueRow kSettingRows[5] = {
    {419, MENU_VALUE_LEVEL}, {429, MENU_VALUE_ROUNDS}, {425, MENU_VALUE_TIME},
    {435, MENU_VALUE_LIFE},  {440, MENU_VALUE_LIFE},
};
// Parallel to kSettingRows, and not in ascending order: the second row uses 123 and the third 122.
constexpr int32_t kSettingHelp[5] = {121, 123, 122, 124, 125};
// Loading in init and storing in dest both start at this index, so a change has to apply to both.
constexpr int32_t kSettingFirst = 11;
constexpr int32_t kCoursesShown = 8;

// The mask keeps the low byte, and course_row turns what is out of range into course 0: -1 becomes
// 255 and so course 0.
const TeamCourse& current_course_row() { return course_row(g_course.current_course & 0xFF); }

// Copies the text cut to the field, with its terminating zero.
void copy_text(char* out, size_t size, const char* text)
{
    // The size must be at least 1, as the last byte is kept for the zero. A null text gives an
    // empty string.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = 0;
}

bool all_courses_cleared()
{
    const uint8_t* cleared = get_system_data()->users[0].courses_cleared;
    for (int32_t i = 0; i < kCourseCount; ++i)
        if (!cleared[i]) return false;
    return true;
}

}  // namespace

// An index outside the table gives course 0, so callers always get a valid row.
const TeamCourse& course_row(int32_t course) { return kCourses[course >= 0 && course < kCourseCount ? course : 0]; }

const BuiltinOpponent& builtin_opponent(int32_t row)
{
    return opponent_table().rows[row >= 0 && row < kBuiltinOpponentCount ? row : 0];
}

CourseState* get_course_state() { return &g_course; }

int32_t team_course_member_count() { return current_course_row().member_count; }

int32_t team_course_value(int32_t member)
{
    const TeamCourse& course = current_course_row();
    // Gives -1 for a member outside the course, which callers must tell apart from the valid value
    // 0.
    return member >= 0 && member < course.member_count ? course.members[member] : -1;
}

int32_t team_course_kind()
{
    const uint8_t kind = current_course_row().kind;
    // Kind 1 maps to 4 and kind 2 to 3, the reverse order; anything else is 0.
    return kind == 1 ? 4 : kind == 2 ? 3 : 0;
}

bool is_last_team_member(int32_t member) { return member == team_course_member_count() - 1; }

bool team_course_finish(int32_t member)
{
    // The member is a zero-based index, so the course is finished only when it has gone past the
    // last one: with 7 members, 6 gives false and 7 gives true.
    if (member <= team_course_member_count() - 1) return false;
    const int32_t course = g_course.current_course & 0xFF;
    uint8_t* cleared = get_system_data()->users[0].courses_cleared;
    // The same fallback as in course_row, so the mark goes to the course whose members were used.
    const int32_t at = course < kCourseCount ? course : 0;
    // Saved only when the mark is new; finishing a cleared course again returns true without
    // another save.
    if (cleared[at] == 0) {
        cleared[at] = 1;
        request_user_data_save();
    }
    return true;
}

void set_team_menu_entry_state(int32_t state) { g_course.course_menu_state = state; }

void make_builtin_opponent(KotEnemy* enemy, int32_t row)
{
    if (!enemy) return;
    // Cleared first, so that fields not written below do not keep values of an earlier opponent.
    kot_profile_clear(enemy);
    const BuiltinOpponent& o = builtin_opponent(row);
    enemy->chara = o.chara;
    enemy->costume1 = o.byte_a;
    enemy->costume2 = o.byte_b;
    enemy->fileid = o.number;
    for (int32_t i = 0; i < 7; ++i) enemy->ai.presets[i] = o.levels[i];
    for (int32_t i = 0; i < 5; ++i)
        enemy->ai.motion_params[i] = int32_t(uint32_t(uint16_t(o.high[i])) << 16 | uint16_t(o.low[i]));
    // The order of these pointers gives the 12 table parameters their meaning. For row 0 that is
    // attack 50, both guards 0, return_counter 70, five escapes of 20 and one of 0, rising 80 and
    // start_stance 100.
    int32_t* words[12] = {&enemy->ai.attack,     &enemy->ai.guard_stand, &enemy->ai.guard_crouch, &enemy->ai.return_counter,
                          &enemy->ai.escapes[0], &enemy->ai.escapes[1],  &enemy->ai.escapes[2],   &enemy->ai.escapes[3],
                          &enemy->ai.escapes[4], &enemy->ai.escapes[5],  &enemy->ai.rising,       &enemy->ai.start_stance};
    for (int32_t i = 0; i < 12; ++i) *words[i] = o.parameters[i];
}

void make_kot_profile(ProfileRecord* profile, int32_t row)
{
    if (!profile) return;
    reset_profile_record(profile);
    // The row is brought into range here already, because the string ids are computed from it as
    // well as the table row.
    const int32_t r = row >= 0 && row < kBuiltinOpponentCount ? row : 0;
    profile->kind = 3;
    // Each row owns three consecutive strings, so row 2 uses 22386 for the name, then 22387 and
    // 22388.
    copy_text(profile->display_name, sizeof profile->display_name, string_array_get(22380 + 3 * r));
    copy_text(profile->name, sizeof profile->name, profile->display_name);
    copy_text(profile->pr1, sizeof profile->pr1, string_array_get(22380 + 3 * r + 1));
    copy_text(profile->pr2, sizeof profile->pr2, string_array_get(22380 + 3 * r + 2));
    const BuiltinOpponent& o = builtin_opponent(r);
    profile->chara = o.chara;
    profile->costume[0] = o.byte_a;
    profile->costume[1] = o.byte_b;
    // The size is that of the profile's array, which must not exceed the two sets of 24 slots in
    // the table row.
    std::memcpy(profile->equip, o.equipment, sizeof profile->equip);
}

// ---- objects -------------------------------------------------------------------------------

void create_menu_setting_task()
{
    // A second call keeps the existing menu, so pointers handed out by the getter stay valid.
    if (!g_setting_menu) g_setting_menu = new TaskMenuSetting;
}

void destroy_menu_setting_task()
{
    delete g_setting_menu;
    // Back to null, so that the queries below see no menu and a new create can build one.
    g_setting_menu = nullptr;
}

void create_menu_team_task()
{
    if (!g_team_menu) g_team_menu = new TaskMenuTeam;
}

void destroy_menu_team_task()
{
    delete g_team_menu;
    g_team_menu = nullptr;
}

TaskMenuSetting* get_course_setting_menu() { return g_setting_menu; }
TaskMenuTeam* get_course_team_menu() { return g_team_menu; }

Task* open_course_setting_menu()
{
    // Null when the menu does not exist or could not be started, so the caller has nothing to wait
    // for.
    if (!g_setting_menu || !start_task(g_setting_menu, "CARD SELECTOR")) return nullptr;
    return g_setting_menu;
}

Task* open_course_team_menu(const PlayModeRequest& request, int32_t level)
{
    if (!g_team_menu) return nullptr;
    // Stored before the start and used only when the closed menu starts the play mode in ctrl.
    g_team_menu->request = request;
    g_team_menu->level = level;
    return start_task(g_team_menu, "CARD SELECTOR") ? g_team_menu : nullptr;
}

int32_t course_setting_result()
{
    // 0 means still running, but also that there is no menu. Once the task has ended, 2 stands for
    // a decision and 1 for leaving without one.
    if (!g_setting_menu || is_task_registered(g_setting_menu)) return 0;
    return g_setting_menu->decided ? 2 : 1;
}

int32_t course_team_result()
{
    if (!g_team_menu || is_task_registered(g_team_menu)) return 0;
    return g_team_menu->decided ? 2 : 1;
}

PlayModeRequest get_course_setting_request(int32_t* level)
{
    // Without the menu the caller gets a default request and its level is left untouched.
    if (!g_setting_menu) return PlayModeRequest{};
    if (level) *level = g_setting_menu->level;
    return g_setting_menu->request;
}

bool is_course_setting_menu(const Task* task) { return task && task == g_setting_menu; }
bool is_course_team_menu(const Task* task) { return task && task == g_team_menu; }

void reset_course_menus()
{
    if (g_setting_menu) {
        g_setting_menu->row = 0;
        g_setting_menu->decided = 0;
    }
    if (g_team_menu) {
        g_team_menu->row = 0;
        // The list position outlives a run of the menu, because TaskMenuTeam::init keeps it; this
        // is one of the places that set it back to the top.
        g_team_menu->first_visible = 0;
        g_team_menu->decided = 0;
    }
}

// ---- the course settings -------------------------------------------------------------------

bool TaskMenuSetting::init()
{
    menu_family_start(this);
    row = 0;
    last_row = 4;
    last_column = 4;
    wrap_rows = 0;
    // Loaded before the arrows are set up, since those depend on the current value of the row.
    menu_load_settings(value, kSettingRows, 5, kSettingFirst);
    arrows.init_lr();
    menu_value_row_changed(this, &arrows, value, kSettingRows);
    head_window.init();
    list_window.init();
    list_window.priority = 14;
    list_window.open(17);
    menu_open_head_over_list(&head_window, &list_window, 26);
    ending = 0;
    return true;
}

bool TaskMenuSetting::ctrl()
{
    // The closed state is taken before the base class handles input, so the call that decides does
    // not end the menu yet.
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    const bool result = closed;
    // Input is read only with the list fully open, which keeps a press during opening or closing
    // from counting.
    if (!ending && list_window.is_open()) {
        TaskCsMenu::ctrl();
        set_explain_id(kSettingHelp[row]);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuSetting::on_cursor_v(int32_t delta)
{
    menu_value_row_changed(this, &arrows, value, kSettingRows);
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMenuSetting::on_cursor_h(int32_t delta)
{
    menu_value_column_changed(this, &arrows, value, kSettingRows, delta);
    return TaskCsMenu::on_cursor_h(delta);
}

void TaskMenuSetting::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    // Released here so that the arrows go as soon as closing begins; dest releases them again for
    // a run that ends in another way.
    arrows.release();
    ending = 1;
}

void TaskMenuSetting::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
    // The arguments do not follow the row order: the two life rows 3 and 4 come first, then time
    // from row 2 and rounds from row 1. The rows hold choices, which menu_value_of turns into
    // actual values.
    request.set(int16_t(menu_value_of(MENU_VALUE_LIFE, value[3])), int16_t(menu_value_of(MENU_VALUE_LIFE, value[4])),
                uint8_t(menu_value_of(MENU_VALUE_TIME, value[2])), uint8_t(menu_value_of(MENU_VALUE_ROUNDS, value[1])));
    // The level is passed on as the plain choice of row 0, without a conversion.
    level = value[0];
}

void TaskMenuSetting::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
    row = 0;
    decided = 0;
}

bool TaskMenuSetting::dest()
{
    // A cancelled menu writes nothing, so the stored settings stay as they were before it opened.
    if (decided) menu_store_settings(value, 5, kSettingFirst);
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    arrows.release();
    return true;
}

void TaskMenuSetting::disp()
{
    menu_draw_small_title(&head_window, string_array_get(417));
    MenuRowLine rows[5];
    // The text of a value is found by its distance from the label: the row with label 429 and
    // value 2 shows string 432.
    for (int32_t i = 0; i < 5; ++i)
        rows[i] = {string_array_get(kSettingRows[i].label), string_array_get(kSettingRows[i].label + 1 + value[i]),
                   i == row, false};
    menu_draw_rows(&list_window, rows, 5, 1, &arrows);
}

// ---- the course list -----------------------------------------------------------------------

void TaskMenuTeam::set_arrows()
{
    arrows.set_arrow(-1, first_visible > 0);
    // Eight of the 20 courses are visible, so the lower arrow goes out at a first course of 12,
    // when 12 to 19 are shown.
    arrows.set_arrow(1, first_visible + kCoursesShown < uint64_t(kCourseCount));
}

bool TaskMenuTeam::init()
{
    // Saved around menu_family_start, so that the list opens again on the course played last.
    const int32_t kept_row = row;
    menu_family_start(this);
    row = kept_row;
    last_row = kCourseCount - 1;
    wrap_rows = 0;
    arrows.init();
    arrows.set_arrow(-1, false);
    arrows.set_arrow(1, true);
    head_window.init();
    list_window.init();
    head_window.priority = 16;
    list_window.priority = 14;
    notice_pending = 0;
    // Needs both the entry state 2 and the first-clear flag from on_decide. The flag is consumed
    // at once, so the notice appears a single time.
    if (g_course.course_menu_state == 2 && g_course.course_first_clear) {
        g_course.course_first_clear = 0;
        notice_pending = 1;
        clear_window.setup();
        const char* name;
        // The notice for the whole set takes the place of the single course's when this clear was
        // the last one open.
        if (all_courses_cleared()) {
            clear_window.mode = 1;
            clear_window.course_name = nullptr;
            clear_window.frame_row = 48;
            name = "COMPLETE ALL";
        } else {
            clear_window.mode = 0;
            clear_window.course_name = string_array_get(current_course_row().name_id);
            clear_window.frame_row = 0;
            name = "COMPLETE";
        }
        clear_window.pads = 0;
        clear_window.notice_priority = 18;
        start_task(&clear_window, name);
    }
    // With a notice pending the list stays shut, and ctrl opens it after the answer.
    if (!notice_pending) list_window.open(45);
    ending = 0;
    return true;
}

bool TaskMenuTeam::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (notice_pending) {
        if (clear_window.message_window.is_open()) set_control_id(21);
        // A negative answer means none has been given yet. Until then the list takes no input.
        if (clear_window.get_answer() >= 0) {
            notice_pending = 0;
            list_window.open(45);
        }
    } else {
        if (closed) {
            result = true;
            // The play mode starts only after the windows have closed, not in on_decide. The entry
            // state is then cleared, so an old 2 cannot bring up a notice later.
            if (decided) {
                start_play_mode(3, request, uint8_t(level), false);
                g_course.course_menu_state = 0;
            }
        }
        if (!ending && list_window.is_open()) {
            TaskCsMenu::ctrl();
            set_explain_id(128);
            set_control_id(3);
        }
    }
    menu_pads_both();
    return result;
}

bool TaskMenuTeam::on_cursor_v(int32_t delta)
{
    // The row has already moved when this runs, so the window of eight follows it by one: row 8
    // with first course 0 exceeds 7 and makes the first course 1, showing 1 to 8.
    if (delta < 0 && uint64_t(row) < first_visible) --first_visible;
    // Compared as signed numbers, because an unsigned difference would wrap to a huge value with
    // the row above the window.
    if (delta > 0 && int64_t(row) - int64_t(first_visible) > kCoursesShown - 1) ++first_visible;
    set_arrows();
    arrows.hit_arrow(delta);
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuTeam::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    arrows.release();
    ending = 1;
}

void TaskMenuTeam::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
    g_course.current_course = row;
    // Recorded before the course is played. Afterwards team_course_finish has set the mark, and a
    // first clear could no longer be told from a repeated one.
    g_course.course_first_clear = get_system_data()->users[0].courses_cleared[row] == 0 ? 1 : 0;
}

void TaskMenuTeam::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
    // Cancelling forgets the list position, while a decision keeps it for the next opening.
    row = 0;
    first_visible = 0;
    decided = 0;
}

bool TaskMenuTeam::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    arrows.release();
    return true;
}

void TaskMenuTeam::disp()
{
    if (!list_window.is_open()) return;
    menu_draw_small_title(&list_window, string_array_get(417));
    CsLayerPos left, right;
    if (!list_window.get_layer_pos(&left, "p_txt_01_lt", true, nullptr)) return;
    // Without the right edge the count is printed from the left position and the list still
    // appears.
    if (!list_window.get_layer_pos(&right, "p_txt_03_rt", false, nullptr)) right = left;
    CsDrawLayer2 layer;
    const uint8_t* cleared = get_system_data()->users[0].courses_cleared;
    for (int32_t i = 0; i < kCoursesShown; ++i) {
        const int32_t c = int32_t(first_visible) + i;
        if (c >= kCourseCount) break;
        const float y = left.y + 36.0f * float(i);
        // The selected row's colour wins over the cleared colour; such a course is still
        // recognisable by the mark drawn below.
        const uint32_t color = c == row ? kCsColorSelected : cleared[c] ? kMenuColorCleared : kCsColorNormal;
        CsTextPrinter printer(18, color, left.opacity);
        if (cleared[c]) {
            SprArgs mark;
            mark.id = 54287;
            mark.flags = 0x400000;
            mark.priority = 18;
            mark.position[0] = left.x - 39.0f;
            mark.position[1] = y + 16.0f;
            spr_put(mark);
        }
        printer.print_at(left.x, y, 0, string_array_get(kCourses[c].name_id));
        char count[64];
        menu_format_int(count, sizeof count, string_array_get(22847), kCourses[c].member_count);
        printer.print_at(right.x, y, 2, count);
        if (c == row) list_window.put_cursor(left.x, y);
    }
    CsLayerPos up, down;
    // Both arrow positions are required, as one update call places the pair.
    if (list_window.get_layer_pos(&up, "p_yaji_up_c", false, nullptr) &&
        list_window.get_layer_pos(&down, "p_yaji_down_c", false, nullptr))
        arrows.update(up.x, up.y, down.x, down.y, 18, "newcsr_ud_hit", true);
}

// ---- the clear notice ----------------------------------------------------------------------

bool TaskClearInfo::init()
{
    message_window.init();
    // Priority, frame row, mode and course name are set by TaskMenuTeam::init before this task
    // starts.
    message_window.priority = notice_priority;
    message_window.open(uint32_t(frame_row));
    guide_window.init();
    play_sound("kovra_dani_moji01");
    return true;
}

void TaskClearInfo::disp()
{
    if (!message_window.is_open()) return;
    CsDrawLayer2 layer;
    CsLayerPos pos;
    if (mode == 0) {
        if (!message_window.get_layer_pos(&pos, "p_txt_01_lt", true, nullptr)) return;
        char text[256];
        menu_format_text(text, sizeof text, string_array_get(457), course_name);
        // Two above the window's own priority, so that the text lies in front of it.
        CsTextPrinter printer(notice_priority + 2, kCsColorNormal, pos.opacity);
        printer.print_at(pos.x, pos.y + 16.0f, 0, text);
        return;
    }
    if (message_window.get_layer_pos(&pos, "p_cong_txt_ct", true, nullptr)) {
        CsTextPrinter printer(notice_priority + 2, kCsColorTitle, pos.opacity);
        printer.font.setFont(2);
        printer.font.line_spacing = 0.0f;
        printer.print_at(pos.x, pos.y, 4, "CONGRATULATIONS!");
    }
    // Looked up separately from the heading, so either text can appear without the other.
    if (message_window.get_layer_pos(&pos, "p_txt_center_ct", false, nullptr)) {
        CsTextPrinter printer(notice_priority + 2, kCsColorNormal, pos.opacity);
        printer.print_at(pos.x, pos.y, 4, string_array_get(458));
    }
}
