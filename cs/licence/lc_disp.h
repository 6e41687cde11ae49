// "LICENCE CHALLENGE 2D": the step's condition before the fight, its progress in each round and
// the success or failure message after the match; it owns the match's versus analysis.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cs/licence/lc_judge.h"
#include "cs/menu/cs_menu.h"
#include "cs/menu/cs_window.h"
#include "port/task.h"

namespace lc::a2d {

// The head and progress texts of a condition kind (a kind outside 0 to 25 reads row 0).
struct ConditionText {
    int32_t head;
    bool target_in_head;
    int32_t label;
    bool target_in_label;
};
ConditionText condition_text(int32_t kind);
// The string with the value when it holds exactly one integer conversion, else the string as
// text; empty for no string.
std::string format_with_value(const char* text, int32_t value, bool with_value);

class CTaskHeadWindow : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t) override {}
    void on_decide(int32_t) override {}

    CsWindow head;
    CsWindow body;
    float text_offset = 0.0f;
    std::shared_ptr<std::string> text;
};

class CTaskProgressWindow : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t) override {}
    void on_decide(int32_t) override {}

    CsWindow window;
    std::string label;
    std::string progress;
    uint8_t closing = 0;
    int32_t value = -1;
};

class CStartTask : public Task {
public:
    bool init() override;
    bool ctrl() override { return false; }
    bool dest() override;
    void disp() override {}

    CTaskHeadWindow head;
};

class CGameTask : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    int32_t phase = 0;
    int32_t count = 0;
    int32_t target = 0;
    CTaskProgressWindow window;
    std::string label;
    std::string progress;
};

class CEndTask : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    uint8_t started = 0;
    uint8_t success = 0;
    uint32_t object = 0;
};

class CDispTask : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // A state request; false (no change) while there is nothing to show.
    bool request(int32_t next);

    CStartTask start;
    CGameTask game;
    CEndTask end;
    int32_t state = 1;
    std::unique_ptr<va::CVersusAnalysisInfoIF> analysis;
    int32_t count = 0;
    int32_t target = 0;
    uint8_t verdict = 0;
};

// The module's display (null outside its create and destroy).
CDispTask* get_disp_task();

}  // namespace lc::a2d
