/*
 * Keeps a list of registered tasks and moves each through init, ctrl and dest, with one shared
 * manager behind the free functions. Starting a task or requesting a change writes into the task's
 * request field, and apply_request turns that into a phase and mode. Once a frame ctrl_task
 * applies the requests, runs the dest steps, drops finished tasks and then runs the init and ctrl
 * steps; the display passes draw what is active or paused. The manager must be created first,
 * because without it starts and requests return false and the passes do nothing.
 */
#include "port/task.h"

#include <cstring>
#include <new>
#include <vector>

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_tick_duration.h"
#include "port/frame_timer.h"
#include "sl/qel_sl_memory.h"

namespace {

// The list does not own its tasks: an object must stay valid for as long as it is registered,
// since the passes call through these pointers.
struct TaskManager {
    int references = 0;
    std::vector<Task*> list;  // in order of first registration
    Task* current = nullptr;
    // Set for the length of disp_task. Meanwhile starts and posted requests are refused, and
    // apply_request leaves a pending request alone.
    bool locked = false;
};

TaskManager* g_manager = nullptr;

// Valid priorities are 0 to 4. A task outside that range can be registered, but the passes never
// reach it.
constexpr int32_t kPriorityCount = 5;

// Keeps at most 31 characters and zeroes the rest of the field, so the result is always
// terminated. A null name gives an empty one.
void copy_name(char* dest, const char* name)
{
    size_t n = 0;
    if (name) {
        while (n < kTaskNameSize - 1 && name[n] != '\0') {
            dest[n] = name[n];
            ++n;
        }
    }
    std::memset(dest + n, 0, kTaskNameSize - n);
}

bool locked() { return g_manager && g_manager->locked; }

// The time of a step or display call, measured with the framework's duration record.
uint32_t measured_time(prj::TickDuration& timer)
{
    int64_t elapsed = 0;
    timer.take_scaled_negated(elapsed);
    return static_cast<uint32_t>(elapsed);
}

// Runs one step of a task as the current task and adds its time.
void run_step(Task* task)
{
    prj::TickDuration timer{};
    timer.reset();
    g_manager->current = task;
    task->step();
    g_manager->current = nullptr;
    // Added rather than assigned, because a multi-step task runs several times in a frame;
    // ctrl_task sets the sum back to zero. The task is still written to here, so a step must not
    // free its own object.
    task->ctrl_time += measured_time(timer);
}

bool displayable(const Task* task)
{
    // A paused task is still drawn and a stopped one is not. A task whose init has not finished,
    // or that is ending, is left out.
    return (task->mode == TASK_MODE_ACTIVE || task->mode == TASK_MODE_PAUSED) && task->phase != TASK_PHASE_INIT &&
           task->phase != TASK_PHASE_DEST;
}

}  // namespace

// ---- Task ------------------------------------------------------------------------------

void* Task::operator new(size_t size) noexcept { return qel::sl::mem_calloc(size, 16); }

void Task::operator delete(void* block) { qel::sl::mem_free(block); }

Task::Task()
    : priority(2),
      parent(nullptr),
      phase(0),
      mode(0),
      request(0),
      next_phase(0),
      next_mode(0),
      restart(0),
      multi_step(0),
      name{},
      ctrl_time(0),
      disp_time(0)
{
    copy_name(name, "unknown");
}

void Task::apply_request()
{
    // A request that arrives during init or dest, or that does not fit the mode, is not lost: it
    // stays in the field for a later call. A stop posted during init, for example, takes effect at
    // the first call after the phase has become ctrl.
    if (phase != TASK_PHASE_INIT && phase != TASK_PHASE_DEST && !locked()) {
        switch (request) {
        case TASK_REQUEST_START:
            next_phase = TASK_PHASE_INIT;
            next_mode = TASK_MODE_ACTIVE;
            request = TASK_REQUEST_NONE;
            break;
        case TASK_REQUEST_KILL:
            if (mode != TASK_MODE_NONE) {
                next_phase = TASK_PHASE_DEST;
                // A paused or stopped task must become active again to end, because step does
                // nothing in any other mode.
                next_mode = TASK_MODE_ACTIVE;
                request = TASK_REQUEST_NONE;
            }
            break;
        case TASK_REQUEST_PAUSE:
            if (mode == TASK_MODE_ACTIVE || mode == TASK_MODE_STOPPED) {
                next_mode = TASK_MODE_PAUSED;
                request = TASK_REQUEST_NONE;
            }
            break;
        case TASK_REQUEST_STOP:
            if (mode == TASK_MODE_ACTIVE || mode == TASK_MODE_PAUSED) {
                next_mode = TASK_MODE_STOPPED;
                request = TASK_REQUEST_NONE;
            }
            break;
        case TASK_REQUEST_RESUME:
            if (mode == TASK_MODE_PAUSED || mode == TASK_MODE_STOPPED) {
                next_mode = TASK_MODE_ACTIVE;
                request = TASK_REQUEST_NONE;
            }
            break;
        default: break;
        }
    }
    // The commit happens even when no request was taken; this is how a finished dest reaches the
    // finished phase and mode none.
    phase = next_phase;
    mode = next_mode;
}

// The phases fall through, so one call can do several. If init and ctrl both return true at once,
// the kill request sets the dest phase immediately and dest runs in this same call.
void Task::step()
{
    if (mode != TASK_MODE_ACTIVE) return;
    if (phase == TASK_PHASE_INIT && init()) {
        next_phase = TASK_PHASE_CTRL;
        phase = TASK_PHASE_CTRL;
    }
    if (phase == TASK_PHASE_CTRL && ctrl()) request_task(this, TASK_REQUEST_KILL);
    if (phase == TASK_PHASE_DEST && dest()) {
        if (restart) {
            // The phase has to leave dest first, or apply_request would ignore the start. The task
            // keeps its place in the list, its name, parent and priority.
            phase = mode = next_phase = next_mode = 0;
            request = TASK_REQUEST_START;
            apply_request();
            restart = 0;
        } else {
            // Only the next values change here. Phase and mode stay at dest and active until the
            // next apply_request, so the task remains registered for now.
            next_phase = TASK_PHASE_FINISHED;
            next_mode = TASK_MODE_NONE;
            request = TASK_REQUEST_NONE;
        }
    }
}

// ---- the manager -----------------------------------------------------------------------

void task_manager_create()
{
    if (!g_manager) g_manager = new (std::nothrow) TaskManager();
    if (g_manager) ++g_manager->references;
}

void task_manager_release()
{
    if (!g_manager) return;
    // Only the last reference deletes the manager; the tasks themselves are not touched.
    if (--g_manager->references > 0) return;
    delete g_manager;
    g_manager = nullptr;
}

void task_manager_clear()
{
    // Forgets the tasks without running their dest steps.
    if (g_manager) g_manager->list.clear();
}

void task_system_init() {}

// Compares addresses and never reads the task, so the state queries call it before they look at
// any field.
bool is_task_registered(const Task* task)
{
    if (!g_manager || !task) return false;
    for (const Task* t : g_manager->list)
        if (t == task) return true;
    return false;
}

bool start_task_ex(Task* task, Task* parent, const char* name, int32_t priority)
{
    if (!task || !g_manager) return false;
    task->request = TASK_REQUEST_NONE;
    const bool registered = is_task_registered(task);
    // A registered task may start again only once its dest has returned true; it then reuses its
    // old list entry.
    if (registered && !(task->phase == TASK_PHASE_DEST && task->next_phase == TASK_PHASE_FINISHED)) return false;
    if (locked()) return false;
    task->priority = priority;
    task->parent = parent;
    task->phase = task->mode = task->next_phase = task->next_mode = 0;
    copy_name(task->name, name);
    task->request = TASK_REQUEST_START;
    task->apply_request();
    if (!registered) g_manager->list.push_back(task);
    return true;
}

// The parent is the task whose step is running, so a task started from a step is killed along with
// its starter. Outside a step the parent is null.
bool start_task(Task* task, const char* name) { return start_task_ex(task, get_current_task(), name, 2); }

bool start_task_pri(Task* task, const char* name, int32_t priority)
{
    return start_task_ex(task, get_current_task(), name, priority);
}

bool start_child_task(Task* task, Task* parent, const char* name) { return start_task_ex(task, parent, name, 2); }

// Tests the same modes as apply_request, but changes nothing.
bool can_request_task(Task* task, int32_t kind)
{
    if (locked() || !task) return false;
    switch (kind) {
    case TASK_REQUEST_START: return true;
    case TASK_REQUEST_KILL: return task->mode != TASK_MODE_NONE;
    case TASK_REQUEST_PAUSE: return task->mode == TASK_MODE_ACTIVE || task->mode == TASK_MODE_STOPPED;
    case TASK_REQUEST_STOP: return task->mode == TASK_MODE_ACTIVE || task->mode == TASK_MODE_PAUSED;
    case TASK_REQUEST_RESUME: return task->mode == TASK_MODE_PAUSED || task->mode == TASK_MODE_STOPPED;
    default: return false;
    }
}

bool request_task(Task* task, int32_t kind)
{
    if (!task || !g_manager) return false;
    if (kind >= TASK_REQUEST_KILL && kind <= TASK_REQUEST_RESUME) {
        // Children first, each with its own children before it. Indexes, not iterators:
        // a child's request may start or kill further tasks.
        for (size_t i = 0; i < g_manager->list.size(); ++i) {
            Task* child = g_manager->list[i];
            // The second test keeps a task that is its own parent from recursing forever.
            if (child->parent == task && child != task) request_task(child, kind);
        }
    }
    task->request = kind;
    // Only a kill is applied at once; the other kinds wait for the next ctrl_task.
    if (kind == TASK_REQUEST_KILL) task->apply_request();
    return true;
}

namespace {

bool post(Task* task, int32_t kind)
{
    if (!is_task_registered(task) || !can_request_task(task, kind)) return false;
    return request_task(task, kind);
}

}  // namespace

bool kill_task(Task* task) { return post(task, TASK_REQUEST_KILL); }

bool restart_task(Task* task)
{
    if (!post(task, TASK_REQUEST_KILL)) return false;
    // Setting the flag after the kill is early enough: the kill only changes the phase, and step
    // reads the flag once dest is done.
    task->restart = 1;
    return true;
}

bool pause_task(Task* task) { return post(task, TASK_REQUEST_PAUSE); }
bool stop_task(Task* task) { return post(task, TASK_REQUEST_STOP); }
bool resume_task(Task* task) { return post(task, TASK_REQUEST_RESUME); }

void kill_all_tasks()
{
    if (!g_manager || g_manager->locked) return;
    for (size_t i = 0; i < g_manager->list.size(); ++i) {
        Task* t = g_manager->list[i];
        // A child can be asked twice, through its parent and by this loop. The second kill finds
        // it in dest and does not begin the ending again.
        if (t->mode != TASK_MODE_NONE) request_task(t, TASK_REQUEST_KILL);
    }
}

bool is_task_alive(const Task* task)
{
    // The same test by which ctrl_task keeps a task in its list.
    return is_task_registered(task) && (task->phase == TASK_PHASE_NONE || task->mode != TASK_MODE_NONE);
}

bool is_task_running(const Task* task)
{
    return is_task_registered(task) && task->mode == TASK_MODE_ACTIVE && task->phase == TASK_PHASE_CTRL;
}

// Stays true after dest has finished, until the next ctrl_task commits the finished phase.
bool is_task_ending(const Task* task) { return is_task_registered(task) && task->phase == TASK_PHASE_DEST; }

bool any_task_ending()
{
    if (!g_manager) return false;
    for (const Task* t : g_manager->list)
        if (t->phase == TASK_PHASE_DEST) return true;
    return false;
}

bool is_task_paused(const Task* task)
{
    // After pause_task this turns true only when the next ctrl_task has applied the request.
    return is_task_registered(task) && (task->phase == TASK_PHASE_NONE || task->mode == TASK_MODE_PAUSED);
}

bool is_task_stopped(const Task* task)
{
    return is_task_registered(task) && (task->phase == TASK_PHASE_NONE || task->mode == TASK_MODE_STOPPED);
}

bool is_task_priority(const Task* task, int32_t priority) { return task->priority == priority; }
int32_t get_task_priority(const Task* task) { return task->priority; }
// Takes effect within a running pass: a task that raises itself from 1 to 3 during its step is met
// again at level 3.
void set_task_priority(Task* task, int32_t priority) { task->priority = priority; }
const char* get_task_name(const Task* task) { return task->name; }
void set_task_name(Task* task, const char* name) { copy_name(task->name, name); }
Task* get_task_parent(const Task* task) { return task->parent; }
uint8_t get_task_multi_step(const Task* task) { return task->multi_step; }
void set_task_multi_step(Task* task, uint8_t multi_step) { task->multi_step = multi_step; }
uint32_t get_task_ctrl_time(const Task* task) { return task->ctrl_time; }
void set_task_ctrl_time(Task* task, uint32_t time) { task->ctrl_time = time; }
void add_task_ctrl_time(Task* task, uint32_t time) { task->ctrl_time += time; }
uint32_t get_task_disp_time(const Task* task) { return task->disp_time; }
void set_task_disp_time(Task* task, uint32_t time) { task->disp_time = time; }

// Counts in step order. With priorities 2, 0, 2 in the list, index 0 gives the second entry, 1 the
// first and 2 the third; a larger index gives null.
Task* get_task_at(size_t n)
{
    if (!g_manager) return nullptr;
    for (int32_t pri = 0; pri < kPriorityCount; ++pri) {
        for (Task* t : g_manager->list) {
            if (t->priority != pri) continue;
            if (n == 0) return t;
            --n;
        }
    }
    return nullptr;
}

Task* get_current_task() { return g_manager ? g_manager->current : nullptr; }
size_t get_task_count() { return g_manager ? g_manager->list.size() : 0; }

// ---- passes ----------------------------------------------------------------------------

void ctrl_task()
{
    if (!g_manager) return;
    std::vector<Task*>& list = g_manager->list;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->apply_request();
        list[i]->ctrl_time = 0;
    }

    // Ending tasks, highest priority first, each level from the end of the list.
    for (int32_t pri = kPriorityCount - 1; pri >= 0; --pri) {
        for (size_t i = list.size(); i-- > 0;) {
            if (i >= list.size()) continue;  // a dest step may have emptied the list
            Task* t = list[i];
            if (t->priority == pri && t->phase == TASK_PHASE_DEST) run_step(t);
        }
    }

    // Remove what is no longer alive; the objects belong to their owners.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Task* t = list[i];
        // Closes the gaps and keeps the order: A, finished B, C becomes A, C. A task whose dest
        // ended just above is still active here and leaves in the next frame, so its owner must
        // keep it until then.
        if (t->phase == TASK_PHASE_NONE || t->mode != TASK_MODE_NONE) list[kept++] = t;
    }
    list.resize(kept);

    const uint32_t n = get_frame_steps();
    // With 3 frame steps, two calls have more set and the last has not: multi-step tasks run three
    // times, the others once. With 0, the others still run once and multi-step tasks do not run.
    for (uint32_t i = 1; i < n; ++i) ctrl_task_step(n, true);
    ctrl_task_step(n, false);
}

void ctrl_task_step(uint32_t n, bool more)
{
    if (!g_manager) return;
    std::vector<Task*>& list = g_manager->list;
    for (int32_t pri = 0; pri < kPriorityCount; ++pri) {
        // The walk reaches the end of the list as it grows: a task started in this step
        // with a priority not yet passed runs in the same step.
        for (size_t i = 0; i < list.size(); ++i) {
            Task* t = list[i];
            // Ending tasks are left to ctrl_task, so an unfinished dest continues once per frame,
            // however many steps the frame has.
            if (t->priority != pri || t->phase == TASK_PHASE_DEST) continue;
            const bool runs = t->multi_step ? n > 0 : !more;
            if (runs) run_step(t);
        }
    }
}

void disp_task()
{
    if (!g_manager) return;
    g_manager->locked = true;
    std::vector<Task*>& list = g_manager->list;
    for (int32_t pri = 0; pri < kPriorityCount; ++pri) {
        for (size_t i = 0; i < list.size(); ++i) {
            Task* t = list[i];
            if (t->priority != pri) continue;
            prj::TickDuration timer{};
            timer.reset();
            if (displayable(t)) t->disp();
            // Written for hidden tasks too, so an old display time does not linger.
            t->disp_time = measured_time(timer);
        }
    }
    g_manager->locked = false;
}

// Neither locks nor measures, so tasks may be started or killed from disp2.
void disp2_task()
{
    if (!g_manager) return;
    std::vector<Task*>& list = g_manager->list;
    for (int32_t pri = 0; pri < kPriorityCount; ++pri) {
        for (size_t i = 0; i < list.size(); ++i) {
            Task* t = list[i];
            if (t->priority == pri && displayable(t)) t->disp2();
        }
    }
}

// Draws one task outside the pass, registered or not, without the lock or the timing.
void task_disp(Task* task)
{
    if (task && displayable(task)) task->disp();
}

void task_disp2(Task* task)
{
    if (task && displayable(task)) task->disp2();
}

void dump_task_list()
{
    if (!g_manager) return;
    // Goes by registration order, not by priority.
    for (const Task* t : g_manager->list) prj::print("%p: %s\n", static_cast<const void*>(t), t->name);
}

void debug_dump_task_info()
{
    prj::print("%s:\n", "debug_dump_task_info");
    if (!g_manager) return;
    int index = 0;
    for (const Task* t : g_manager->list)
        prj::print("% 3d: 0x%08x\n", index++, static_cast<unsigned>(reinterpret_cast<uintptr_t>(t)));
}
