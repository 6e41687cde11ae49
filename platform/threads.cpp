// Threads, critical sections, sleeps, the performance counter and the system's time.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/kp_object.h"

namespace {

// The calling thread's id, asked of the system once per thread (every critical section asks
// for it); a forked child asks again.
thread_local DWORD t_thread_id = 0;
void forget_thread_id() { t_thread_id = 0; }
// Defined for its initialiser, which registers forget_thread_id as the child handler of fork.
// Without it the child would go on using the id cached in the parent, and critical sections would
// record the wrong owner.
[[maybe_unused]] const int g_forget_on_fork = pthread_atfork(nullptr, nullptr, forget_thread_id);

DWORD os_thread_id()
{
    if (t_thread_id == 0) t_thread_id = static_cast<DWORD>(syscall(SYS_gettid));
    return t_thread_id;
}

// The CPUs the kernel lets the calling thread run on, one bit each: CPUs 0 and 2 give 5. CPUs from
// 64 up have no bit. The result is never 0, so callers can treat 0 as an error or as an empty
// mask.
DWORD_PTR process_mask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= DWORD_PTR(1) << cpu;
    }
    return mask ? mask : 1;
}

// A thread as its handle sees it. The inherited mutex_ guards the state, and changed_ announces
// the start, the end of a suspension and the end of the thread. `consume` is not overridden, so an
// ended thread stays signalled for every later wait.
struct KpThread : KpWaitable {
    bool ready() const override { return ended; }
    // Runs on the thread itself: publishes the id and waits out the suspension.
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set before the suspension is waited out: CreateThread waits for `started`, and would
        // hang on a thread created suspended if the order were reversed.
        started = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return suspend_count == 0; });
    }
    void leave(DWORD code)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The code is stored under the same lock as `ended`, so whoever sees the thread ended
            // also reads its final exit code.
            exit_code = code;
            ended = true;
        }
        notify_all();
    }
    void wait_started()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return started; });
    }
    // Returns the count before the call: 1 for a thread created suspended and now released, 0 for
    // one that was not suspended.
    DWORD resume()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const DWORD previous = suspend_count;
        if (suspend_count) --suspend_count;
        if (suspend_count == 0) changed_.notify_all();
        return previous;
    }
    template <class F>
    auto locked(F f)
    {
        // mutex_ is not recursive, so f must not call another method that locks it. The plain
        // `auto` return type hands back a copy, which stays valid after the lock is gone.
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }

    // 0 until the thread itself fills it in, in thread_main or current_thread.
    DWORD id = 0;
    pthread_t pthread{};
    bool started = false;
    bool ended = false;
    DWORD suspend_count = 0;
    DWORD exit_code = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    DWORD_PTR affinity = 0;
    // Only stored and read back by SetThreadContext and GetThreadContext; no hardware register is
    // touched.
    CONTEXT debug{};
    std::string name;
    // What CreateThread was given (null for a thread the stand-in did not start).
    LPTHREAD_START_ROUTINE routine = nullptr;
    void* parameter = nullptr;
};

std::mutex g_threads_lock;
// Every thread object by OS id, for naming and for the pseudo handle.
std::map<DWORD, std::weak_ptr<KpThread>>& threads_by_id()
{
    // Weak references, so the map keeps no thread object alive and a lookup must cope with lock()
    // returning null. The map itself is never deleted, as threads may still use it during exit.
    static auto* map = new std::map<DWORD, std::weak_ptr<KpThread>>();
    return *map;
}

void register_thread(const std::shared_ptr<KpThread>& thread)
{
    std::lock_guard<std::mutex> lock(g_threads_lock);
    // Assignment, not insertion: the system reuses thread ids, and a new thread must replace the
    // stale entry of an old one.
    threads_by_id()[thread->id] = thread;
}

// The calling thread's object; a thread the stand-in did not create gets one on first use,
// marked ended (exit code 0) when the thread goes away.
struct CurrentThread {
    std::shared_ptr<KpThread> object;
    ~CurrentThread()
    {
        // Runs when the thread goes away. A thread that returned through thread_main is already
        // marked ended and keeps its real exit code.
        if (object && !object->locked([&] { return object->ended; })) object->leave(0);
    }
};
thread_local CurrentThread t_current;

std::shared_ptr<KpThread> current_thread()
{
    if (!t_current.object) {
        auto thread = std::make_shared<KpThread>();
        thread->id = os_thread_id();
        thread->pthread = pthread_self();
        // No thread_main runs for this thread, so the fields it would set are filled in here.
        thread->started = true;
        thread->affinity = process_mask();
        t_current.object = thread;
        register_thread(thread);
    }
    return t_current.object;
}

// Carries the arguments across pthread_create. The new thread owns and deletes it; if no thread
// was started, the creator does.
struct StartBlock {
    std::shared_ptr<KpThread> thread;
    LPTHREAD_START_ROUTINE routine;
    void* parameter;
};

void* thread_main(void* argument)
{
    StartBlock* start = static_cast<StartBlock*>(argument);
    // This reference keeps the object alive while the thread runs, even if the creator closes the
    // handle at once.
    std::shared_ptr<KpThread> thread = start->thread;
    LPTHREAD_START_ROUTINE routine = start->routine;
    void* parameter = start->parameter;
    delete start;
    t_current.object = thread;
    // The id must be set and registered before enter() reports the start, because CreateThread
    // reads it as soon as wait_started returns.
    thread->locked([&] {
        thread->id = os_thread_id();
        thread->pthread = pthread_self();
        return 0;
    });
    register_thread(thread);
    thread->enter();
    thread->leave(routine(parameter));
    return nullptr;
}

// ---- critical sections over a futex word ----
struct Section {
    // The value 2 tells LeaveCriticalSection that a wake call is needed; with 1 it can skip the
    // system call.
    std::atomic<uint32_t> word;  // 0 free, 1 held, 2 held with waiters
    // Touched only by the thread that holds the section, so it needs no atomic.
    uint32_t recursion;
    std::atomic<uint64_t> owner;
    uint32_t spin_count;
};
// A Section is laid over the caller's CRITICAL_SECTION storage, so it must fit inside.
static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION));

Section* section_of(CRITICAL_SECTION* section) { return reinterpret_cast<Section*>(section->opaque); }

void futex(std::atomic<uint32_t>* word, int op, uint32_t value)
{
    // Private to the process, without a timeout. The result is ignored because a waiter looks at
    // the word again after any return.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

bool section_try(Section* s, uint64_t me)
{
    // A relaxed read is enough: only the calling thread ever stores its own id here, so a match
    // cannot come from another thread.
    if (s->owner.load(std::memory_order_relaxed) == me) {
        ++s->recursion;
        return true;
    }
    uint32_t expected = 0;
    // Acquire pairs with the release in LeaveCriticalSection, so the new holder sees what the last
    // one wrote.
    if (!s->word.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return false;
    s->owner.store(me, std::memory_order_relaxed);
    s->recursion = 1;
    return true;
}

}  // namespace

std::shared_ptr<KpObject> kp_current_thread_object() { return current_thread(); }

KP_API DWORD GetCurrentThreadId() { return os_thread_id(); }
KP_API DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

KP_API HANDLE CreateThread(void*, SIZE_T stack_size, LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags,
                           DWORD* thread_id)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<KpThread>();
    thread->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
    thread->affinity = process_mask();
    thread->routine = routine;
    thread->parameter = parameter;
    // The handle is made first: if the table is full, no thread has been started that would have
    // to be stopped.
    HANDLE handle = kp_handle_create(thread);
    if (!handle) return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nothing joins the thread. Waits and the exit code go through the KpThread object instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stack_size) {
        const SIZE_T minimum = 64 * 1024;
        // At least 64 KiB, otherwise whole pages: 70000 becomes 73728. A size of 0 keeps the
        // system's default.
        pthread_attr_setstacksize(&attr, stack_size < minimum ? minimum : (stack_size + 4095) & ~SIZE_T(4095));
    }
    auto* start = new StartBlock{thread, routine, parameter};
    pthread_t pt;
    const int error = pthread_create(&pt, &attr, thread_main, start);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        delete start;
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // After this the id is set, also for a suspended thread, which reports its start before it
    // sleeps.
    thread->wait_started();
    if (thread_id) *thread_id = thread->id;
    return handle;
}

KP_API void kp_threads_after_fork()
{
    // Only the forking thread exists in the child. Another thread may have held this lock at the
    // fork and can never release it, so it is constructed anew. This comes first because
    // current_thread below may register and so take the lock.
    new (&g_threads_lock) std::mutex;
    kp_handles_after_fork();
    const std::shared_ptr<KpThread> self = current_thread();
    std::vector<std::shared_ptr<KpThread>> again;
    for (auto& [id, weak] : threads_by_id()) {
        std::shared_ptr<KpThread> thread = weak.lock();
        if (!thread || thread == self) continue;
        thread->after_fork();  // not in the table when no handle is left of it
        // `ended` is read without the lock, as no other thread runs yet. Threads without a routine
        // cannot be started again and are left out.
        if (!thread->ended && thread->routine) again.push_back(thread);
    }
    // Cleared before the restarts, since the new threads have other ids and add themselves to the
    // map.
    threads_by_id().clear();
    register_thread(self);
    for (const std::shared_ptr<KpThread>& thread : again) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attr, 1 << 20);
        // The routine runs again from its beginning with its original parameter, not from where it
        // was at the fork. The same KpThread object is reused, so existing handles name the new
        // thread.
        auto* start = new StartBlock{thread, thread->routine, thread->parameter};
        pthread_t pt;
        if (pthread_create(&pt, &attr, thread_main, start) != 0) delete start;
        pthread_attr_destroy(&attr);
    }
}

KP_API DWORD ResumeThread(HANDLE handle)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    // 0xFFFFFFFF marks a failure, because 0 is a valid previous count.
    return thread ? thread->resume() : 0xFFFFFFFFu;
}

KP_API DWORD GetThreadId(HANDLE handle)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    return thread ? thread->id : 0;
}

KP_API BOOL GetExitCodeThread(HANDLE handle, DWORD* exit_code)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    if (!thread || !exit_code) return 0;
    *exit_code = thread->locked([&] { return thread->exit_code; });
    return 1;
}

KP_API BOOL SetThreadPriority(HANDLE handle, int priority)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    if (!thread) return 0;
    // The priority is checked and remembered for GetThreadPriority; the scheduler is not told.
    const bool known = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (!known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    thread->locked([&] { return thread->priority = priority; });
    return 1;
}

KP_API int GetThreadPriority(HANDLE handle)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    return thread ? thread->locked([&] { return thread->priority; }) : THREAD_PRIORITY_ERROR_RETURN;
}

KP_API DWORD_PTR SetThreadAffinityMask(HANDLE handle, DWORD_PTR mask)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    if (!thread) return 0;
    const DWORD_PTR allowed = process_mask();
    // The mask must be a non-empty subset of the allowed CPUs: with 0xF allowed, 0x3 passes and
    // 0x10 fails.
    if (mask == 0 || (mask & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return thread->locked([&] {
        // leave() sets `ended` under this same lock before the thread exits. While the lock is
        // held and `ended` is false, the pthread id of the detached thread is therefore still
        // valid.
        if (!thread->ended) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = 0; cpu < 64; ++cpu) {
                if (mask & (DWORD_PTR(1) << cpu)) CPU_SET(cpu, &set);
            }
            pthread_setaffinity_np(thread->pthread, sizeof set, &set);
        }
        // Both places that create a KpThread fill in the affinity from process_mask, so the
        // previous mask is not 0 and cannot be mistaken for a failure.
        const DWORD_PTR previous = thread->affinity;
        thread->affinity = mask;
        return previous;
    });
}

KP_API BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* process_mask_out, DWORD_PTR* system_mask)
{
    if (process != GetCurrentProcess() || !process_mask_out || !system_mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *process_mask_out = *system_mask = process_mask();
    return 1;
}

KP_API void GetCurrentThreadStackLimits(ULONG_PTR* low_limit, ULONG_PTR* high_limit)
{
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    // pthread_attr_getstack gives the lowest address, so adding the size yields the upper limit.
    // If the query fails, both limits are 0.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
    }
    *low_limit = reinterpret_cast<ULONG_PTR>(low);
    *high_limit = reinterpret_cast<ULONG_PTR>(low) + size;
}

KP_API void GetSystemInfo(SYSTEM_INFO* info)
{
    // Fields not set below read as zero.
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = 9;  // x64
    // Page size and granularity must agree with kPage and kGranularity in memory.cpp, which
    // VirtualAlloc rounds by.
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<void*>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<void*>(0x7FFFFFFEFFFFull);
    info->dwActiveProcessorMask = process_mask();
    info->dwNumberOfProcessors = static_cast<DWORD>(__builtin_popcountll(process_mask()));
    info->dwProcessorType = 8664;
    info->dwAllocationGranularity = 65536;
}

KP_API void RaiseException(DWORD code, DWORD, DWORD argument_count, const ULONG_PTR* arguments)
{
    // Handles only the exception by which a program names a thread: arguments[1] is the name's
    // address and arguments[2] the thread id, with 0xFFFFFFFF for the caller. Any other code
    // returns without effect.
    if (code != MS_VC_EXCEPTION || argument_count < 3 || !arguments || arguments[0] != 0x1000) return;
    const char* name = reinterpret_cast<const char*>(arguments[1]);
    const DWORD id = arguments[2] == 0xFFFFFFFFu ? GetCurrentThreadId() : static_cast<DWORD>(arguments[2]);
    std::shared_ptr<KpThread> thread;
    {
        std::lock_guard<std::mutex> lock(g_threads_lock);
        auto it = threads_by_id().find(id);
        if (it != threads_by_id().end()) thread = it->second.lock();
    }
    // The calling thread may have no object yet. current_thread registers one under
    // g_threads_lock, so this must stay outside the block above, which holds that lock.
    if (id == GetCurrentThreadId() && !thread) thread = current_thread();
    if (!thread || !name) return;
    thread->locked([&] { return thread->name = name; });
    // What a debugger on this platform shows: the kernel keeps at most 15 characters.
    if (id == GetCurrentThreadId()) {
        char short_name[16] = {};
        // Copies at most 15 characters into a zeroed buffer, so the name always ends in a zero:
        // "RenderWorkerThread1" becomes "RenderWorkerThr". The KpThread keeps the full name.
        std::strncpy(short_name, name, sizeof short_name - 1);
        pthread_setname_np(pthread_self(), short_name);
    }
}

KP_API uint64_t kp_thread_name(DWORD thread_id, char* dest, uint64_t capacity)
{
    std::shared_ptr<KpThread> thread;
    {
        std::lock_guard<std::mutex> lock(g_threads_lock);
        auto it = threads_by_id().find(thread_id);
        if (it != threads_by_id().end()) thread = it->second.lock();
    }
    if (!thread) return 0;
    // A copy taken under the lock, so a rename during the memcpy cannot disturb it.
    const std::string name = thread->locked([&] { return thread->name; });
    if (dest && capacity) {
        // Cut to fit with its zero: a name of 10 bytes and a capacity of 5 give 4 bytes and the
        // zero. The return value is still 10, which tells the caller how much room is needed.
        const size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
        std::memcpy(dest, name.data(), n);
        dest[n] = 0;
    }
    return name.size();
}

KP_API BOOL GetThreadContext(HANDLE handle, CONTEXT* context)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    if (!thread || !context) return 0;
    // The stored context replaces the whole structure, so the caller's flags are saved here and
    // put back. Without the debug register flags the structure is left as it was, and the call
    // still succeeds.
    const DWORD flags = context->ContextFlags;
    if ((flags & CONTEXT_DEBUG_REGISTERS) == CONTEXT_DEBUG_REGISTERS) {
        *context = thread->locked([&] { return thread->debug; });
        context->ContextFlags = flags;
    }
    return 1;
}

KP_API BOOL SetThreadContext(HANDLE handle, const CONTEXT* context)
{
    std::shared_ptr<KpThread> thread = kp_handle_as<KpThread>(handle);
    if (!thread || !context) return 0;
    // Compares with the full constant, so all of its bits must be set, not just one.
    if ((context->ContextFlags & CONTEXT_DEBUG_REGISTERS) == CONTEXT_DEBUG_REGISTERS) {
        thread->locked([&] { return thread->debug = *context; });
    }
    return 1;
}

// ---- critical sections ----

KP_API void InitializeCriticalSection(CRITICAL_SECTION* section) { InitializeCriticalSectionAndSpinCount(section, 0); }

KP_API BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spin_count)
{
    std::memset(section, 0, sizeof *section);
    // Starts free, with owner 0, which no thread has as its id.
    Section* s = new (section->opaque) Section{};
    // Keeps the low 24 bits as the count: 0x80000400 gives 1024 rounds.
    s->spin_count = spin_count & 0x00FFFFFF;
    return 1;
}

KP_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    return section_try(section_of(section), GetCurrentThreadId()) ? 1 : 0;
}

KP_API void EnterCriticalSection(CRITICAL_SECTION* section)
{
    Section* s = section_of(section);
    const uint64_t me = GetCurrentThreadId();
    if (section_try(s, me)) return;
    for (uint32_t spin = 0; spin < s->spin_count; ++spin) {
        __builtin_ia32_pause();
        // Looks with a plain load first, and tries the costlier exchange only when the word seems
        // free.
        if (s->word.load(std::memory_order_relaxed) == 0 && section_try(s, me)) return;
    }
    // Mark the word contended and sleep until the owner's leave wakes one waiter.
    uint32_t seen = s->word.exchange(2, std::memory_order_acquire);
    // An old value of 0 means the section was free and is now ours. The word then stays at 2 even
    // if nobody waits, which costs at most one needless wake; writing 1 could leave another
    // sleeper forgotten. FUTEX_WAIT sleeps only while the word is still 2, so a leave just before
    // it is not missed.
    while (seen != 0) {
        futex(&s->word, FUTEX_WAIT, 2);
        seen = s->word.exchange(2, std::memory_order_acquire);
    }
    s->owner.store(me, std::memory_order_relaxed);
    s->recursion = 1;
}

KP_API void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    Section* s = section_of(section);
    // A call from a thread that does not hold the section changes nothing.
    if (s->owner.load(std::memory_order_relaxed) != GetCurrentThreadId() || s->recursion == 0) return;
    // Nested entries only count down; the outermost leave releases.
    if (--s->recursion) return;
    // The owner is cleared while the word is still held. Done after the release, it could wipe out
    // the id that the next holder has just stored.
    s->owner.store(0, std::memory_order_relaxed);
    // One waiter is woken, and it sets the word to 2 again as it takes the section, so its own
    // leave wakes the next.
    if (s->word.exchange(0, std::memory_order_release) == 2) futex(&s->word, FUTEX_WAKE, 1);
}

// A section holds no kernel resource, so there is nothing to give back.
KP_API void DeleteCriticalSection(CRITICAL_SECTION* section) { std::memset(section, 0, sizeof *section); }

// ---- sleeps and clocks ----

KP_API void Sleep(DWORD milliseconds) { SleepEx(milliseconds, 0); }

KP_API DWORD SleepEx(DWORD milliseconds, BOOL)
{
    if (milliseconds == 0) {
        sched_yield();
        return 0;
    }
    if (milliseconds == INFINITE) {
        // pause returns after each handled signal, hence the loop.
        for (;;) pause();
    }
    // 2500 ms become 2 s and 500000000 ns; the nanosecond part must stay below one second.
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the remaining time back into `left`, so a signal does not lengthen or
    // shorten the sleep as a whole.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

KP_API BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts nanoseconds of a clock that does not jump when the system's time is set.
    // QueryPerformanceFrequency must report the same unit, or computed durations would be wrong.
    counter->QuadPart = static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return 1;
}

KP_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = 1000000000LL;
    return 1;
}
