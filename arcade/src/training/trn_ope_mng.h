// The manager of the tutorial: for the current lesson it shows the how-to pages, sets the dummy
// up, says ready and go, shows the goals with their counts and lets a judge watch the fight
// until the goals are met; then the success message and the after-lesson menu, which retries,
// goes on to the next lesson, opens the lesson select or ends the tutorial.
#pragma once

#include <cstdint>
#include <memory>

#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_mng.h"
#include "cs/menu/cs_window.h"

class RobDetail;
class RobManagement;
class TrnOpeMng;
struct TrnOpeLesson;

// The judge base: counts goals into the manager.
class TrnOpeCheckBase {
public:
    TrnOpeCheckBase(TrnOpeMng* manager, int32_t kind);
    virtual void count_goal(bool goal_b);
    virtual void reset_goals();
    virtual ~TrnOpeCheckBase() = default;
    virtual void check() = 0;
    virtual void reset() {}

    TrnOpeMng* manager = nullptr;
    int32_t player_side = 0;
    int32_t partner_side = 1;
    RobDetail* player_detail = nullptr;
    RobDetail* partner_detail = nullptr;
    int32_t kind = 0;
};

// The judge of the lessons: reads both sides' play records and the attack-hit (21) and
// received-combo-cleared (31) events while it exists.
class OpeJudge : public TrnOpeCheckBase {
public:
    static constexpr int32_t kWatchOver = 9999;

    OpeJudge(TrnOpeMng* manager, int32_t kind);
    ~OpeJudge() override;
    OpeJudge(const OpeJudge&) = delete;
    OpeJudge& operator=(const OpeJudge&) = delete;

    void count_goal(bool goal_b) override;
    void reset_goals() override;
    void check() override;
    void reset() override;

    static void on_attack_hit(void* object, void* record);
    static void on_combo_cleared(void* object, void* record);

    int32_t step = 0;
    int32_t hits = 0;
    int32_t special_hits = 0;
    int32_t flag_hits = 0;
    uint8_t flag_latched = 0;
    int32_t last_combo_hits = 0;
    int32_t last_combo_damage = 0;
    int32_t combos = 0;

private:
    void clear_counts();
    void judge_kind();
    void judge_kind_15(const uint16_t* d);
    void judge_kind_17(const uint16_t* d);
    bool player_ctrl_busy() const;
};

class TrnOpeMng : public TrnCommonMng {
public:
    TrnOpeMng();
    ~TrnOpeMng() override;

    void init() override;
    bool ctrl() override;
    void dest() override;
    void disp() override;
    void reset_position() override;

    // For the tutorial pause.
    void suspend();
    void resume();
    void retry_lesson();
    void change_lesson(int32_t lesson, bool strict = false);

    void set_lesson(int32_t index);
    void apply_lesson_dummy();
    void apply_player_mode();

    int32_t player_side = 2;
    int32_t partner_side = 2;
    int32_t chara = 21;
    RobManagement* rob_management = nullptr;
    RobDetail* player_detail = nullptr;
    RobDetail* partner_detail = nullptr;
    std::unique_ptr<TrnAet> message_layer;
    std::unique_ptr<TrnAet> ready_layer;
    CsWindow goal_window;
    int32_t state = 0;
    uint8_t shown = 0;
    int32_t timer = 0;
    int32_t idle_count = 0;
    int32_t lesson = 0;
    const TrnOpeLesson* lesson_row = nullptr;
    std::unique_ptr<OpeJudge> judge;
    int32_t goal_a_required = 0;
    int32_t goal_a_done = 0;
    int32_t goal_b_required = 0;
    int32_t goal_b_done = 0;
    int32_t succeeded = 0;

private:
    void reset_fields();
    void hold_dummies();
    void displays_off();
    void start_lesson();
    void lesson_step();
    void draw_goals();
};

// The tutorial's manager while one runs; null otherwise.
TrnOpeMng* get_trn_ope_mng();
// In the tutorial, the dummy's character for the current lesson into the game sequence.
void apply_tutorial_character();
