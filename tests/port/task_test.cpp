// The task system: phases, requests, priorities, multi-step tasks and the display lock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "port/frame_timer.h"
#include "port/task.h"

namespace {

// Drives the task manager with probe tasks that append each phase call to one shared string, so a
// test can compare the exact order of calls across several tasks. A test starts its tasks,
// advances them with ctrl_task or ctrl_task_step, and then reads the log or the state of a task.
// The fixture sets up the frame timer, creates the manager and empties the log before each test,
// and releases the manager after it. Since the log is shared, tests clear it again just before the
// pass they want to look at.
std::string g_log;

// A task whose phases finish when told and which logs every call as "<name>.<phase> ".
class ProbeTask : public Task {
public:
    explicit ProbeTask(const char* tag) : tag_(tag) {}
    // The comma operator logs first and then returns the flag, so a false flag holds the task in
    // its phase while the calls still show in the log.
    bool init() override { return log("init"), init_done; }
    bool ctrl() override
    {
        log("ctrl");
        // The hook runs inside the step, before the result is returned, so it can start tasks
        // while the manager is walking its list.
        if (on_ctrl) on_ctrl();
        return ctrl_done;
    }
    bool dest() override { return log("dest"), dest_done; }
    void disp() override
    {
        log("disp");
        if (on_disp) on_disp();
    }
    void disp2() override { log("disp2"); }

    bool init_done = true, ctrl_done = false, dest_done = true;
    std::function<void()> on_ctrl, on_disp;

private:
    void log(const char* what) { g_log += tag_ + "." + what + " "; }
    std::string tag_;
};

class Tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One control step per frame, whatever an earlier test left in the frame timer.
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        ::testing::internal::GetCapturedStdout();
        frame_timer_begin();
        task_manager_create();
        g_log.clear();
    }
    void TearDown() override { task_manager_release(); }
};

TEST_F(Tasks, TaskThatFinishesEveryPhaseAtOnce)
{
    ProbeTask t("t");
    t.ctrl_done = true;
    ASSERT_TRUE(start_task(&t, "ONESHOT"));
    EXPECT_STREQ(get_task_name(&t), "ONESHOT");
    EXPECT_EQ(t.phase, TASK_PHASE_INIT);
    ctrl_task();
    EXPECT_EQ(g_log, "t.init t.ctrl t.dest ");
    // A finished dest is only noted in this pass; the task stays in the list until the next pass
    // applies it.
    EXPECT_TRUE(is_task_registered(&t));
    ctrl_task();
    EXPECT_FALSE(is_task_registered(&t));
    EXPECT_EQ(get_task_count(), 0u);
}

TEST_F(Tasks, KillingAParentEndsItsChildrenFirst)
{
    ProbeTask parent("p"), child("c"), grandchild("g");
    start_task(&parent, "P");
    start_child_task(&child, &parent, "C");
    start_child_task(&grandchild, &child, "G");
    ctrl_task();
    g_log.clear();

    ASSERT_TRUE(pause_task(&parent));
    ctrl_task();
    // Only the parent was asked; the pause reaches child and grandchild through the parent links.
    EXPECT_TRUE(is_task_paused(&child));
    EXPECT_TRUE(is_task_paused(&grandchild));
    EXPECT_EQ(g_log, "");  // paused tasks do not step
    ASSERT_TRUE(resume_task(&parent));
    ctrl_task();
    g_log.clear();

    ASSERT_TRUE(kill_task(&parent));
    EXPECT_TRUE(is_task_ending(&grandchild));
    EXPECT_TRUE(is_task_ending(&child));
    EXPECT_TRUE(is_task_ending(&parent));
    ctrl_task();
    // Ending tasks run from the end of the list: grandchild, child, parent.
    EXPECT_EQ(g_log, "g.dest c.dest p.dest ");
}

TEST_F(Tasks, KillDuringInitWaitsForInitToFinish)
{
    ProbeTask t("t");
    t.init_done = false;
    start_task(&t, "T");
    ctrl_task();
    EXPECT_TRUE(kill_task(&t));
    EXPECT_EQ(t.phase, TASK_PHASE_INIT);
    t.init_done = true;
    g_log.clear();
    ctrl_task();
    // The waiting kill does not cut init short: init finishes, ctrl still runs once in the same
    // pass, and dest follows in the next one.
    EXPECT_EQ(g_log, "t.init t.ctrl ");
    g_log.clear();
    ctrl_task();
    EXPECT_EQ(g_log, "t.dest ");
}

TEST_F(Tasks, StartingAgain)
{
    ProbeTask t("t");
    ASSERT_TRUE(start_task(&t, "T"));
    ctrl_task();
    t.request = TASK_REQUEST_PAUSE;
    EXPECT_FALSE(start_task(&t, "OTHER"));  // running: refused, pending request cleared
    EXPECT_EQ(t.request, TASK_REQUEST_NONE);
    EXPECT_STREQ(get_task_name(&t), "T");

    // Right after its dest has finished it may be started again in place.
    kill_task(&t);
    ctrl_task();
    ASSERT_EQ(t.next_phase, TASK_PHASE_FINISHED);
    EXPECT_TRUE(start_task(&t, "AGAIN"));
    // The finished task had not left the list yet, so the start reuses its entry and the count
    // stays 1.
    EXPECT_EQ(get_task_count(), 1u);
    EXPECT_EQ(t.phase, TASK_PHASE_INIT);
}

TEST_F(Tasks, RestartRunsInitAgainAfterDest)
{
    ProbeTask t("t");
    start_task(&t, "T");
    ctrl_task();
    ASSERT_TRUE(restart_task(&t));
    g_log.clear();
    ctrl_task();
    EXPECT_EQ(g_log, "t.dest t.init t.ctrl ");
    EXPECT_EQ(t.restart, 0);
}

TEST_F(Tasks, RequestsRefusedByModeStayPending)
{
    ProbeTask t("t");
    start_task(&t, "T");
    ctrl_task();
    EXPECT_FALSE(resume_task(&t));  // active: nothing to resume
    EXPECT_TRUE(stop_task(&t));
    ctrl_task();
    EXPECT_TRUE(is_task_stopped(&t));
    EXPECT_TRUE(can_request_task(&t, TASK_REQUEST_PAUSE));
    EXPECT_FALSE(can_request_task(&t, TASK_REQUEST_STOP));
    EXPECT_FALSE(can_request_task(&t, 9));
}

TEST_F(Tasks, StepCountsDriveMultiStepTasks)
{
    ProbeTask sim("s"), menu("m");
    start_task(&sim, "SIM");
    start_task(&menu, "MENU");
    set_task_multi_step(&sim, 1);
    ctrl_task();
    g_log.clear();

    ctrl_task_step(0, false);  // a frame with no step: ordinary tasks still step once
    EXPECT_EQ(g_log, "m.ctrl ");
    g_log.clear();
    // Three calls make up one frame of three steps. The flag is true for i = 1 and 2 and false in
    // the last call; the multi-step task runs in all three, the ordinary one only in the last.
    for (uint32_t i = 1; i < 3; ++i) ctrl_task_step(3, true);
    ctrl_task_step(3, false);
    EXPECT_EQ(g_log, "s.ctrl s.ctrl s.ctrl m.ctrl ");
}

TEST_F(Tasks, TaskStartedDuringAStepRunsByPriority)
{
    ProbeTask starter("a"), later("h"), earlier("l");
    starter.on_ctrl = [&] {
        // ctrl runs in each pass, so this check keeps the two tasks from being started again.
        if (!is_task_registered(&later)) {
            start_task_pri(&later, "HIGHER", 3);
            start_task_pri(&earlier, "LOWER", 1);
        }
    };
    start_task(&starter, "A");
    ctrl_task();
    // The list is sorted by priority: "h" (3) lands behind the running task and is reached in the
    // same pass, while "l" (1) lands in front of it and waits for the next pass.
    EXPECT_EQ(g_log, "a.init a.ctrl h.init h.ctrl ");
    EXPECT_EQ(get_task_parent(&later), &starter);
    g_log.clear();
    ctrl_task();
    EXPECT_EQ(g_log, "l.init l.ctrl a.ctrl h.ctrl ");
    EXPECT_EQ(get_task_at(0), &earlier);
    EXPECT_EQ(get_task_at(2), &later);
    EXPECT_EQ(get_task_at(3), nullptr);
}

TEST_F(Tasks, DisplayPassLocksTheList)
{
    ProbeTask shown("d"), intruder("x"), stopped("s");
    // Both begin as true, so finding false below proves that the hook ran and that its calls were
    // refused.
    bool started = true, killed = true;
    shown.on_disp = [&] {
        started = start_task(&intruder, "X");
        killed = kill_task(&shown);
    };
    start_task(&shown, "D");
    start_task(&stopped, "S");
    disp_task();  // still in init: not drawn
    EXPECT_EQ(g_log, "");
    ctrl_task();
    stop_task(&stopped);
    ctrl_task();
    g_log.clear();
    disp_task();
    disp2_task();
    EXPECT_EQ(g_log, "d.disp d.disp2 ");
    EXPECT_FALSE(started);
    EXPECT_FALSE(killed);
    EXPECT_TRUE(start_task(&intruder, "X"));  // unlocked again after the pass
}

TEST_F(Tasks, NamesKeep31Characters)
{
    ProbeTask t("t");
    // The text has 40 characters; the 31 kept are three runs of ten digits and one more 0.
    set_task_name(&t, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(get_task_name(&t), "0123456789012345678901234567890");
    EXPECT_STREQ(ProbeTask("u").name, "unknown");
}

TEST_F(Tasks, KillAllUntilNothingEnds)
{
    ProbeTask a("a"), b("b");
    b.dest_done = false;
    start_task(&a, "A");
    start_task(&b, "B");
    ctrl_task();
    int passes = 0;
    do {
        kill_all_tasks();
        ctrl_task();
        // In pass 3 the flag is set after ctrl_task has run, so the dest of b first succeeds in
        // pass 4.
        if (++passes == 3) b.dest_done = true;
    } while (any_task_ending());
    // A finished dest becomes current at the next application of requests: one more pass.
    EXPECT_EQ(passes, 5);
    ctrl_task();
    EXPECT_EQ(get_task_count(), 0u);
}

}  // namespace
