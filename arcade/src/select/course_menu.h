// Team courses: the course table and the built-in opponents its members are made from, the
// course queries of the match flow, and the two menus the arcade menu chains to choose a course
// ("CARD SELECTOR" both): the course settings and the course list with its clear notice.
#pragma once

#include <cstdint>

#include "arcade/src/select/builtin_opponent_rows.h"
#include "arcade/src/select/menu_family.h"
#include "cs/window_information.h"

struct KotEnemy;
struct ProfileRecord;

constexpr int32_t kCourseCount = 20;

struct TeamCourse {
    uint8_t kind;
    uint8_t member_count;
    uint16_t members[10];  // opponent-table rows in fight order
    int32_t name_id;
};
const TeamCourse& course_row(int32_t course);

struct BuiltinOpponent {
    uint8_t chara;
    uint8_t byte_a;
    uint8_t byte_b;
    uint16_t number;
    uint16_t equipment[48];
    int8_t levels[7];
    int16_t high[5];
    int16_t low[5];
    uint8_t parameters[12];
};
// A row of the built-in opponent table; a row outside 0 to 150 reads as row 0.
const BuiltinOpponent& builtin_opponent(int32_t row);

// The course state.
struct CourseState {
    int32_t current_course = 0;
    uint8_t course_first_clear = 0;
    int32_t course_menu_state = 0;  // 0 started, 1 left from the pause menu, 2 every member beaten
};
CourseState* get_course_state();

// The match flow's queries of the current course (a course of 20 or more reads as course 0).
int32_t team_course_member_count();
int32_t team_course_value(int32_t member);
int32_t team_course_kind();
bool is_last_team_member(int32_t member);
bool team_course_finish(int32_t member);
void set_team_menu_entry_state(int32_t state);
void make_builtin_opponent(KotEnemy* enemy, int32_t row);
void make_kot_profile(ProfileRecord* profile, int32_t row);

// "COMPLETE" or "COMPLETE ALL": the notice of a course cleared for the first time.
class TaskClearInfo : public TaskWindowInformation {
public:
    bool init() override;
    void disp() override;

    int32_t mode = 0;        // 0 one course, 1 every course
    int32_t frame_row = 0;   // 48 "cong_win" for mode 1, else 0
    int32_t notice_priority = 18;
    const char* course_name = nullptr;
};

class TaskMenuSetting : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    PlayModeRequest request;
    int32_t level = 0;
    int32_t value[5] = {};
    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    CsCursor arrows;

private:
    void close_all();
};

class TaskMenuTeam : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow head_window;
    CsWindow list_window;
    uint8_t ending = 0;
    CsCursor arrows;
    TaskClearInfo clear_window;
    uint8_t notice_pending = 0;
    uint64_t first_visible = 0;
    PlayModeRequest request;
    int32_t level = 0;

private:
    void close_all();
    void set_arrows();
};

TaskMenuSetting* get_course_setting_menu();
TaskMenuTeam* get_course_team_menu();
Task* open_course_setting_menu();
Task* open_course_team_menu(const PlayModeRequest& request, int32_t level);
// 0 while the menu is registered; else 2 when it was decided, 1 otherwise.
int32_t course_setting_result();
int32_t course_team_result();
PlayModeRequest get_course_setting_request(int32_t* level);
bool is_course_setting_menu(const Task* task);
bool is_course_team_menu(const Task* task);
void reset_course_menus();
