// The task system: every per-frame piece of work of the game is a named task, stepped by
// one task manager through its init, ctrl and dest phases and drawn by the display passes.
#pragma once

#include <cstddef>
#include <cstdint>

class TaskInterface {
public:
    virtual ~TaskInterface() = default;
    // Each phase returns true when it is finished.
    virtual bool init() { return true; }
    virtual bool ctrl() { return false; }
    virtual bool dest() { return true; }
    virtual void disp() {}
    virtual void disp2() {}
};

enum TaskPhase : int32_t { TASK_PHASE_NONE = 0, TASK_PHASE_INIT = 1, TASK_PHASE_CTRL = 2, TASK_PHASE_DEST = 3, TASK_PHASE_FINISHED = 4 };
enum TaskMode : int32_t { TASK_MODE_NONE = 0, TASK_MODE_ACTIVE = 1, TASK_MODE_PAUSED = 2, TASK_MODE_STOPPED = 3 };
enum TaskRequest : int32_t {
    TASK_REQUEST_NONE = 0,
    TASK_REQUEST_START = 1,
    TASK_REQUEST_KILL = 2,
    TASK_REQUEST_PAUSE = 3,
    TASK_REQUEST_STOP = 4,
    TASK_REQUEST_RESUME = 5,
};

constexpr size_t kTaskNameSize = 32;

class Task : public TaskInterface {
public:
    Task();
    ~Task() override = default;

    // Tasks made on the heap come zero-filled from the SDK allocator. A refused allocation
    // gives null, and then no task is constructed: the new-expression yields null.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    void apply_request();
    void step();

    int32_t priority;
    Task* parent;
    int32_t phase;
    int32_t mode;
    int32_t request;
    int32_t next_phase;
    int32_t next_mode;
    uint8_t restart;
    uint8_t multi_step;
    char name[kTaskNameSize];
    uint32_t ctrl_time;
    uint32_t disp_time;
};

// The manager (reference-counted; the start-up and teardown lists hold one reference).
void task_manager_create();
void task_manager_release();
void task_manager_clear();
void task_system_init();

bool start_task_ex(Task* task, Task* parent, const char* name, int32_t priority);
bool start_task(Task* task, const char* name);
bool start_task_pri(Task* task, const char* name, int32_t priority);
bool start_child_task(Task* task, Task* parent, const char* name);

bool kill_task(Task* task);
bool restart_task(Task* task);
bool pause_task(Task* task);
bool stop_task(Task* task);
bool resume_task(Task* task);
void kill_all_tasks();
bool request_task(Task* task, int32_t kind);
bool can_request_task(Task* task, int32_t kind);

bool is_task_registered(const Task* task);
bool is_task_alive(const Task* task);
bool is_task_running(const Task* task);
bool is_task_ending(const Task* task);
bool any_task_ending();
bool is_task_paused(const Task* task);
bool is_task_stopped(const Task* task);
bool is_task_priority(const Task* task, int32_t priority);
int32_t get_task_priority(const Task* task);
void set_task_priority(Task* task, int32_t priority);
const char* get_task_name(const Task* task);
void set_task_name(Task* task, const char* name);
Task* get_task_parent(const Task* task);
uint8_t get_task_multi_step(const Task* task);
void set_task_multi_step(Task* task, uint8_t multi_step);
uint32_t get_task_ctrl_time(const Task* task);
void set_task_ctrl_time(Task* task, uint32_t time);
void add_task_ctrl_time(Task* task, uint32_t time);
uint32_t get_task_disp_time(const Task* task);
void set_task_disp_time(Task* task, uint32_t time);
Task* get_task_at(size_t n);
// The task whose step is running; null outside a step.
Task* get_current_task();
size_t get_task_count();

// The passes run by the game's frame functions.
void ctrl_task();
void ctrl_task_step(uint32_t n, bool more);
void disp_task();
void disp2_task();
void task_disp(Task* task);
void task_disp2(Task* task);

void dump_task_list();
void debug_dump_task_info();
