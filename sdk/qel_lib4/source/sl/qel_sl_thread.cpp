// SDK threads: the sid registry of the shared state, thread creation and the start routine
// every SDK thread runs, sleeps, spin waits, the read-rate wait and the watchpoints.
#include <xmmintrin.h>

#include <atomic>
#include <cstring>

#include "qel_sl_thread_internal.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_time.h"

namespace qel {
namespace sl {

// The thread-local words of the module: the log output mask and the sid.
thread_local uint32_t t_output_mask = 0;
// Caches slot + 1 of the calling thread in the registry; 0 means that no sid is cached, so slot 0
// has sid 1.
thread_local uint32_t t_sid = 0;

namespace {

constexpr const char* kThreadPath = "sdk/qel_lib4/source/sl/qel_sl_thread";

uint64_t os_thread_id() { return GetCurrentThreadId(); }

// The sid of a registered OS thread id, or 0. Caller holds the registry lock.
uint32_t find_sid(shared_state* state, uint64_t id)
{
    for (uint32_t word = 0; word < 64; ++word) {
        uint64_t used = state->thread_slots_used[word];
        while (used) {
            const uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(used));
            const uint32_t slot = word * 64 + bit;
            if (state->thread_ids[slot] == id) return slot + 1;
            // Clears the lowest set bit, so only used slots are visited. Bit 5 of word 1, for
            // example, is slot 69 and sid 70.
            used &= used - 1;
        }
    }
    return 0;
}

}  // namespace

// The cached sid answers without a lock; only a thread without one goes through the registry.
uint32_t thread_sid_current() { return t_sid ? t_sid : thread_sid_current_impl(); }

// Registrations nest: each call adds one to the thread's count and needs its own
// thread_sid_unregister. The result is 1 when the thread was already known and 0 when it takes a
// new slot.
HRESULT thread_sid_register()
{
    shared_state* state = current_state();
    if (t_sid != 0) {
        // The slot belongs to the calling thread, so its count changes without the lock.
        ++state->thread_counts[t_sid - 1];
        return 1;
    }
    const uint64_t id = os_thread_id();
    spinlock_t& lock = state->thread_registry_lock.lock;
    lock.lock();
    if (state->thread_count >= kThreadSlots) {
        lock.unlock();
        check_failed(check_kind::NRETAIL_ASSERT, kThreadPath, 33);
        return 0;
    }
    // The shared state may already know this OS thread while t_sid is still 0. Its slot is then
    // reused, so one thread never holds two sids.
    if (const uint32_t sid = find_sid(state, id)) {
        t_sid = sid;
        ++state->thread_counts[sid - 1];
        lock.unlock();
        return 1;
    }
    ++state->thread_count;
    // last_sid is one more than the last slot given out, so the search starts right behind that
    // slot and a freed sid is not handed out again at once. With last_sid 5 it begins at slot 5.
    // The count test above guarantees a free slot, so the search ends.
    uint32_t slot = state->last_sid >= kThreadSlots ? 0 : state->last_sid;
    while (state->thread_slots_used[slot / 64] & (uint64_t(1) << (slot % 64))) slot = (slot + 1) % kThreadSlots;
    state->thread_slots_used[slot / 64] |= uint64_t(1) << (slot % 64);
    state->thread_ids[slot] = id;
    state->thread_counts[slot] = 1;
    t_sid = slot + 1;
    state->last_sid = slot + 1;
    lock.unlock();
    return 0;
}

uint32_t thread_sid_current_impl()
{
    shared_state* state = current_state();
    if (state->init_thread_sid == 0) check_failed(check_kind::NRETAIL_ASSERT, kThreadPath, 98);
    const uint64_t id = os_thread_id();
    spinlock_t& lock = state->thread_registry_lock.lock;
    lock.lock();
    const uint32_t sid = find_sid(state, id);
    lock.unlock();
    if (sid) {
        t_sid = sid;
        return sid;
    }
    // The lock was released before this call because registration takes the same lock.
    thread_sid_register();
    print(QEL_SL_TAG "%s() thread_sid_register auto called. thread_id = 0x%llx \n", "qel::sl::thread_sid_current_impl",
          static_cast<unsigned long long>(id));
    return t_sid;
}

HRESULT thread_sid_unregister()
{
    // A thread with no cached sid has nothing to give back.
    if (t_sid == 0) return E_FAIL;
    shared_state* state = current_state();
    const uint32_t slot = t_sid - 1;
    // Returns 1 while outer registrations remain; only the last one goes on to free the slot.
    if (state->thread_counts[slot] > 0 && --state->thread_counts[slot] > 0) return 1;
    spinlock_t& lock = state->thread_registry_lock.lock;
    lock.lock();
    // Bit, id and thread count change together under the lock, so find_sid in another thread never
    // sees a half-freed slot. With t_sid back at 0, the next request for a sid looks it up anew.
    state->thread_slots_used[slot / 64] &= ~(uint64_t(1) << (slot % 64));
    state->thread_ids[slot] = 0;
    t_sid = 0;
    --state->thread_count;
    lock.unlock();
    return 0;
}

// ---- threads ----

void set_float_control()
{
    // Round to nearest, flush-to-zero (bit 15), denormals-are-zero (bit 6).
    _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x8040u);
}

namespace {

// Runs on the new thread and wraps the caller's procedure: setup comes first, and its teardown
// follows in reverse order. param must outlive the routine, since its name is still printed after
// the procedure returns.
DWORD thread_start_routine(void* parameter)
{
    auto* param = static_cast<thread_param_t*>(parameter);
    if (!current_debug()->no_thread_names) {
        // Passes the name to an attached debugger.
        const ULONG_PTR info[4] = {0x1000, reinterpret_cast<ULONG_PTR>(param->name), param->os_thread_id, 0};
        RaiseException(MS_VC_EXCEPTION, 0, 4, info);
    }
    // The floating-point control register is per thread, so each new thread has to set its own.
    set_float_control();
    thread_sid_register();
    HANDLE self = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Other threads
    // set watchpoints through this handle, so it has to be a real one.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0, DUPLICATE_SAME_ACCESS);
    watchpoint_register_thread(self);
    print(QEL_SL_TAG "sl::thread '%s'(%016llx:%016llx) start \n", param->name,
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(param)),
          static_cast<unsigned long long>(param->os_thread_id));
    const int result = param->procedure(param->argument);
    print(QEL_SL_TAG "sl::thread '%s'(%016llx:%016llx) terminate = %d\n", param->name,
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(param)),
          static_cast<unsigned long long>(param->os_thread_id), result);
    // Taken off the watchpoint list before the handle is closed, so the list never holds a closed
    // handle.
    watchpoint_unregister_thread(self);
    CloseHandle(self);
    thread_sid_unregister();
    return static_cast<DWORD>(result);
}

}  // namespace

thread_param_t* thread_param_create(thread_proc_t procedure, void* argument, const char* name)
{
    auto* param = static_cast<thread_param_t*>(mem_calloc(sizeof(thread_param_t), 64));
    if (!param) {
        print(QEL_SL_TAG "%s() out of memory.\n", "qel::sl::thread_create");
        return nullptr;
    }
    param->tag = kThreadTag;
    param->procedure = procedure;
    param->argument = argument;
    // The memory comes zeroed and the copy stops one byte short, so a long name is cut but still
    // terminated.
    std::strncpy(param->name, name ? name : "qel::thread(nullptr)", sizeof param->name - 1);
    return param;
}

bool thread_start(thread_param_t* param, uint64_t affinity, int priority, uint32_t stack_size)
{
    DWORD id = 0;
    // Created suspended because the routine reads param->os_thread_id at once; the id, affinity
    // and priority are in place before ResumeThread.
    param->os_handle = CreateThread(nullptr, stack_size, thread_start_routine, param, CREATE_SUSPENDED, &id);
    if (!param->os_handle) {
        print(QEL_SL_TAG "%s() CreateThread failed.\n", "qel::sl::thread_create");
        return false;
    }
    param->os_thread_id = id;
    const uint64_t process = current_state()->process_affinity;
    // Processors outside the process's own mask are removed, and if none remain the whole process
    // mask is used. With process 0x0F, a request of 0x3C gives 0x0C and a request of 0xF0 gives
    // 0x0F.
    const uint64_t mask = (process & affinity) ? (process & affinity) : process;
    SetThreadAffinityMask(param->os_handle, mask);
    SetThreadPriority(param->os_handle, priority);
    ResumeThread(param->os_handle);
    return true;
}

int thread_wait_and_free(thread_param_t* param)
{
    // The thread uses param until its very end, so freeing it has to wait for the thread to
    // finish.
    WaitForSingleObject(param->os_handle, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(param->os_handle, &code);
    CloseHandle(param->os_handle);
    mem_free(param);
    return static_cast<int>(code);
}

handle_t* thread_create(handle_t* out, thread_proc_t procedure, void* argument, const char* name, uint64_t affinity,
                        int priority, uint32_t stack_size)
{
    *out = 0;
    thread_param_t* param = thread_param_create(procedure, argument, name);
    if (!param) return out;
    // The handle exists before the thread starts, so a failure here can simply free param with no
    // thread running.
    handle_create(out, param, HANDLE_TYPE_THREAD);
    if (*out == 0) {
        print(QEL_SL_TAG "%s() sl::handle_create failed.\n", "qel::sl::thread_create");
        mem_free(param);
        return out;
    }
    if (!thread_start(param, affinity, priority, stack_size)) {
        // The handle goes first, so it can no longer lead to param once that is freed.
        handle_release(*out);
        *out = 0;
        mem_free(param);
    }
    return out;
}

int thread_join(handle_t handle)
{
    // Stays the result when the handle does not resolve to a thread, so 0 does not prove that a
    // procedure ran.
    int code = 0;
    if (auto* param = static_cast<thread_param_t*>(handle_get(handle, HANDLE_TYPE_THREAD))) {
        code = thread_wait_and_free(param);
    }
    handle_release(handle);
    return code;
}

uint64_t thread_get_id(handle_t handle)
{
    auto* param = static_cast<thread_param_t*>(handle_get(handle, HANDLE_TYPE_THREAD));
    // All bits set marks a handle that does not resolve to a thread.
    return param ? param->os_thread_id : ~uint64_t(0);
}

int thread_get_priority(handle_t handle)
{
    auto* param = static_cast<thread_param_t*>(handle_get(handle, HANDLE_TYPE_THREAD));
    return param ? GetThreadPriority(param->os_handle) : -1;
}

bool thread_set_priority(handle_t handle, int priority)
{
    auto* param = static_cast<thread_param_t*>(handle_get(handle, HANDLE_TYPE_THREAD));
    return param && SetThreadPriority(param->os_handle, priority) != 0;
}

// ---- sleeps and waits ----

void thread_sleep(uint32_t milliseconds) { SleepEx(milliseconds, 1); }
// The 1 makes the sleep alertable, as in the other sleeps here: routines queued to this thread may
// run during it and end it early.
void thread_yield() { SleepEx(0, 1); }

void thread_sleep_us(uint32_t microseconds)
{
    // Without a time base (the clock was never started on this pair) the elapsed time cannot
    // be measured: sleep the whole milliseconds once instead of waiting forever.
    if (performance_frequency() == 0) {
        // Rounds up, so that the sleep is not shorter than asked: 1500 microseconds become 2
        // milliseconds.
        SleepEx((microseconds + 999) / 1000, 1);
        return;
    }
    // Elapsed time is measured again after each short sleep, so one that ends early does not
    // shorten the whole wait. The total may run over by the length of the last sleep.
    const uint64_t start = performance_counter();
    while (performance_counter_to_time(performance_counter() - start) < microseconds) SleepEx(1, 1);
}

namespace {

// The calling thread's stack, looked up once per thread: the relative-pointer check asks for
// every link the heap writes and every offset a data file relocates.
struct stack_range_t {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    bool known = false;
};
// Each thread has its own record, so filling it needs no lock.
thread_local stack_range_t t_stack;

// The calling thread's record, filled at its first use (one thread-local lookup per call).
const stack_range_t& stack_range()
{
    stack_range_t& range = t_stack;
    if (!range.known) {
        // The reserved limits do not move during the thread's life, so one lookup is enough.
        GetCurrentThreadStackLimits(&range.low, &range.high);
        range.known = true;
    }
    return range;
}

bool in_stack(const stack_range_t& range, const void* address)
{
    const auto value = reinterpret_cast<ULONG_PTR>(address);
    // The range is half open: low belongs to the stack, high is the first address above it.
    return value >= range.low && value < range.high;
}

}  // namespace

bool is_stack_address(const void* address) { return in_stack(stack_range(), address); }

bool stack_sides_differ(const void* a, const void* b)
{
    const stack_range_t& range = stack_range();
    // True when exactly one of the two addresses lies on the calling thread's stack; two stack or
    // two non-stack addresses give false.
    return in_stack(range, a) != in_stack(range, b);
}

namespace {

// Shared loop of the waits below. It returns the very value that met the condition, so callers
// need not read the word again. There is no timeout: some other thread has to change the word.
template <class Done>
uint32_t spin_wait(const volatile uint32_t* word, Done done)
{
    // The word is written by other threads: it is read as a sequentially consistent atomic, so
    // that the load that ends the wait is also ordered with every access after it.
    uint32_t seen = __atomic_load_n(word, __ATOMIC_SEQ_CST);
    spin_backoff backoff;
    while (!done(seen)) {
        // Pauses between reads, and not at all when the first read already satisfies the
        // condition.
        backoff.pause();
        seen = __atomic_load_n(word, __ATOMIC_SEQ_CST);
    }
    return seen;
}

}  // namespace

uint32_t spin_wait_equal(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen == value; });
}
uint32_t spin_wait_greater_equal(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen >= value; });
}
// The returned value can lie well beyond the limit, since the word may have advanced several steps
// between two reads.
uint32_t spin_wait_greater(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen > value; });
}
uint32_t spin_wait_less_equal(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen <= value; });
}
uint32_t spin_wait_less(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen < value; });
}
uint32_t spin_wait_not_equal(const volatile uint32_t* word, uint32_t value)
{
    return spin_wait(word, [value](uint32_t seen) { return seen != value; });
}

// ---- read rate ----

void read_rate_set(uint32_t bytes_per_second) { current_debug()->read_rate = bytes_per_second; }

// Taken before a read and handed to read_rate_wait afterwards as its start.
uint64_t read_rate_now() { return performance_counter(); }

void read_rate_wait(uint64_t start, uint32_t byte_count)
{
    const uint32_t rate = current_debug()->read_rate;
    // Rate 0 means no limit, and leaving here also keeps the division below from dividing by zero.
    if (rate == 0) return;
    // Microseconds the read should take at this rate, with the product formed in 64 bits. For
    // 1000000 bytes at 10000000 per second 100000 are due; if 30000 have passed, the thread sleeps
    // the other 70000.
    const uint32_t due = static_cast<uint32_t>(uint64_t(byte_count) * 1000000u / rate);
    const uint32_t passed = performance_counter_to_time(performance_counter() - start);
    if (passed < due) thread_sleep_us(due - passed);
}

// ---- hardware data watchpoints ----

namespace {

void apply_watchpoints(const watchpoints_t& w, HANDLE thread)
{
    CONTEXT context{};
    // Limits the exchange to the debug registers, so the rest of the thread's state is neither
    // read nor written back.
    context.ContextFlags = CONTEXT_DEBUG_REGISTERS;
    // A thread whose context cannot be read is skipped, and the others still get their
    // watchpoints.
    if (!GetThreadContext(thread, &context)) return;
    context.Dr0 = w.address[0];
    context.Dr1 = w.address[1];
    context.Dr2 = w.address[2];
    context.Dr3 = w.address[3];
    context.Dr7 = w.control;
    SetThreadContext(thread, &context);
}

// The caller holds the watchpoint lock, which keeps the thread list steady during the walk.
void apply_all(watchpoints_t& w)
{
    for (uint32_t i = 0; i < w.thread_count; ++i) apply_watchpoints(w, w.threads[i]);
}

}  // namespace

void watchpoint_set(const void* address, uint32_t size, bool write_only)
{
    // Length code of the debug control register; it does not rise with the size, as 8 bytes is 2
    // and 4 bytes is 3. Other sizes leave the current watchpoint untouched.
    uint64_t length;
    switch (size) {
    case 1: length = 0; break;
    case 2: length = 1; break;
    case 4: length = 3; break;
    case 8: length = 2; break;
    default: return;
    }
    watchpoints_t& w = current_debug()->watchpoints;
    w.lock.lock();
    w.address[0] = reinterpret_cast<uint64_t>(address);
    // Replaces only the enable bit and the four type and length bits of the first register; the
    // bits of the other three stay. A write-only watch on 4 bytes sets 1 | 0x10000 | 0xC0000 =
    // 0xD0001.
    w.control = (w.control & ~uint64_t(0xF0001)) | 1 | (uint64_t(write_only ? 1 : 3) << 16) | (length << 18);
    apply_all(w);
    w.lock.unlock();
}

void watchpoint_clear()
{
    watchpoints_t& w = current_debug()->watchpoints;
    w.lock.lock();
    // Threads are touched only if the first watchpoint is on. Its type and length bits may stay,
    // since watchpoint_set rewrites them.
    if (w.control & 1) {
        w.control &= ~uint64_t(1);
        w.address[0] = 0;
        apply_all(w);
    }
    w.lock.unlock();
}

void watchpoint_register_thread(HANDLE thread)
{
    watchpoints_t& w = current_debug()->watchpoints;
    w.lock.lock();
    // When the list is full the thread is not added, and later watchpoint changes do not reach it.
    if (w.thread_count < kThreadSlots + 1) {
        w.threads[w.thread_count++] = thread;
        // 0x55 covers the local enable bits of all four registers, so a thread that starts late
        // still gets the watchpoints already set.
        if (w.control & 0x55) apply_watchpoints(w, thread);
    }
    w.lock.unlock();
}

void watchpoint_unregister_thread(HANDLE thread)
{
    watchpoints_t& w = current_debug()->watchpoints;
    w.lock.lock();
    for (uint32_t i = 0; i < w.thread_count; ++i) {
        if (w.threads[i] != thread) continue;
        // Closes the gap so the first thread_count entries stay valid for apply_all. For the last
        // entry the length is 0 and nothing moves.
        std::memmove(&w.threads[i], &w.threads[i + 1], (w.thread_count - i - 1) * sizeof(HANDLE));
        w.threads[--w.thread_count] = nullptr;
        break;
    }
    w.lock.unlock();
}

}  // namespace sl
}  // namespace qel
