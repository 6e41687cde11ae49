// "LICENCE CHALLENGE RESULT" with its class-up and difficulty information windows.
#pragma once

#include <cstdint>
#include <memory>

#include "cs/menu/cs_menu.h"
#include "cs/menu/cs_window.h"
#include "port/task.h"

namespace lc {

// The two windows' common menu: pad 0 only, decide closes both windows.
class CResultWindow : public TaskCsMenu {
public:
    explicit CResultWindow(uint32_t frame) : frame_(frame) {}
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    bool on_cursor_v(int32_t) override { return true; }
    bool on_cursor_h(int32_t) override { return true; }
    void on_cancel(int32_t) override {}
    void on_decide(int32_t pad) override;

    CsWindow first;
    CsWindow second;
    uint8_t closing = 0;

private:
    uint32_t frame_;
};

class CTaskClassUpWindow : public CResultWindow {
public:
    CTaskClassUpWindow() : CResultWindow(52) {}
    bool init() override;
    void disp() override;
};

class CTaskDifficultyInfoWindow : public CResultWindow {
public:
    CTaskDifficultyInfoWindow() : CResultWindow(53) {}
    void disp() override;
};

class CLicenceChallengeResultTask : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    int32_t state = 0;
    CTaskClassUpWindow class_up;
    CTaskDifficultyInfoWindow info;
    int32_t cleared_before = 0;
    int32_t cleared_diff = 0;
    int32_t count_before = 0;
    uint8_t ready = 0;
    // The stage's cleared state after the run and the cleared count it gives.
    int32_t cleared_now = 0;
    int32_t new_count = 0;
};

// The module's result task (null outside its create and destroy).
CLicenceChallengeResultTask* get_result_task();

}  // namespace lc
