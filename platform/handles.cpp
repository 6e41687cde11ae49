// The handle table, the generic handle calls, standard handles, pipes, events and semaphores.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>
#include <vector>

#include "platform/fs_internal.h"
#include "platform/kp_object.h"

namespace {

// Handle values are (slot + 1) * 4, as small as the kernel's.
constexpr size_t kMaxHandles = 1 << 20;

// Guards the slots of the table. Objects are used outside it: callers take a shared_ptr under the
// lock and then wait, read or write without it, so a blocking call on one handle does not hold up
// the others.
std::mutex g_table_lock;
std::vector<std::shared_ptr<KpObject>>& table()
{
    // Allocated once and never deleted, so code running during process exit can still use handles.
    static std::vector<std::shared_ptr<KpObject>>* slots = new std::vector<std::shared_ptr<KpObject>>();
    return *slots;
}
// One per thread, so a failure in one thread does not overwrite the code another is about to read.
thread_local DWORD t_last_error = 0;

// Set once a stop is asked (kp_std_stop_waiting), from a signal handler: lock-free.
std::atomic<int> g_std_stop_asked{0};
// An atomic built on a lock could deadlock if the signal interrupted the thread holding that lock.
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set in a signal handler");
// The standard handles' writes, one at a time: each waits until its descriptor takes bytes and
// then writes no more than it takes at once, so that no write is held inside the system (where a
// stop could not end it) by another writer's bytes, stdout and stderr being one pipe too.
std::mutex g_std_write_lock;

// Waits until a write to the descriptor would not wait, a tenth of a second at a time so that a
// stop meanwhile is seen; false when a stop was asked and it still would. An error the write will
// report (a closed reader, a closed descriptor) does not wait.
bool std_writable(int fd)
{
    for (;;) {
        // Read before polling, so once a stop is seen the descriptor still gets one last poll with
        // no wait; bytes it can take at that moment are written, not dropped.
        const bool stopping = g_std_stop_asked.load() != 0;
        pollfd ready{fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, stopping ? 0 : 100);
        // A positive result includes error and hang-up conditions, which the following write
        // reports. EINTR goes round again and rereads the flag.
        if (polled > 0 || (polled < 0 && errno != EINTR)) return true;
        if (polled == 0 && stopping) return false;
    }
}

bool slot_of(HANDLE handle, size_t* slot)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Valid values are multiples of 4 from 4 up: 4 is slot 0 and 12 is slot 2. The pseudo handles
    // -1 and -2 fail the low-bits test, so they never reach the table.
    if (value == 0 || (value & 3) != 0 || value / 4 > kMaxHandles) return false;
    *slot = value / 4 - 1;
    return true;
}

bool is_pseudo(HANDLE handle) { return handle == GetCurrentProcess() || handle == GetCurrentThread(); }

// An event. With `manual` it stays signalled until reset; otherwise the first wait to succeed
// clears it, and other woken waiters find it unsignalled and go on waiting.
struct KpEvent : KpWaitable {
    KpEvent(bool manual, bool signalled) : manual(manual), signalled(signalled) {}
    void set(bool on)
    {
        {
            // The inner block ends the lock before notify_all, which takes the same non-recursive
            // mutex itself; calling it with the lock held would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            signalled = on;
        }
        if (on) notify_all();
    }
    // Both ready and consume are called from KpWaitable::wait with mutex_ held, so they take no
    // lock of their own.
    bool ready() const override { return signalled; }
    void consume() override
    {
        if (!manual) signalled = false;
    }
    bool manual;
    bool signalled;
};

// A semaphore whose count stays between 0 and maximum: CreateSemaphoreA checks the start, release
// the upper end, and consume runs only after ready saw a count above 0.
struct KpSemaphore : KpWaitable {
    KpSemaphore(LONG count, LONG maximum) : count(count), maximum(maximum) {}
    bool ready() const override { return count > 0; }
    void consume() override { --count; }
    LONG count;
    LONG maximum;
    BOOL release(LONG n, LONG* previous)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Written as a subtraction so that a large n cannot overflow. With maximum 5 and count
            // 3, releasing 3 fails because 3 > 2, and both count and *previous stay as they were.
            if (n <= 0 || n > maximum - count) {
                SetLastError(n <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
                return 0;
            }
            if (previous) *previous = count;
            count += n;
        }
        // Wakes all waiters, since one release may let several through; those that find the count
        // back at 0 sleep again.
        notify_all();
        return 1;
    }
};

}  // namespace

// The default for kinds of object that cannot be waited on; the read, write and flush defaults
// below likewise fail with ERROR_INVALID_HANDLE.
DWORD KpObject::wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

BOOL KpObject::write(const void*, DWORD, DWORD* written)
{
    // Zeroed so that a caller looking only at the count does not see an old value.
    if (written) *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL KpObject::read(void*, DWORD, DWORD* read)
{
    if (read) *read = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL KpObject::flush()
{
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Testing and consuming happen under one hold of mutex_, so two waiters cannot take the same
// signal. The condition is tested before sleeping, so a timeout of 0 is a plain poll, and a
// timeout consumes nothing.
DWORD KpWaitable::wait(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready_now = [this] { return ready(); };
    // INFINITE is the largest DWORD; as a number of milliseconds it would end after about 49 days.
    if (milliseconds == INFINITE) {
        changed_.wait(lock, ready_now);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready_now)) {
        return WAIT_TIMEOUT;
    }
    consume();
    return WAIT_OBJECT_0;
}

void KpWaitable::after_fork()
{
    // Constructed anew in place rather than unlocked: the thread that held the mutex at the fork
    // does not exist in the child, so nobody there could release it.
    new (&mutex_) std::mutex;
    new (&changed_) std::condition_variable;
}

// For the child of a fork, while it still has a single thread; replacing these mutexes with other
// threads running would break their locking. The table is walked without its lock for the same
// reason.
void kp_handles_after_fork()
{
    new (&g_table_lock) std::mutex;
    new (&g_std_write_lock) std::mutex;
    for (const std::shared_ptr<KpObject>& object : table())
        if (object) object->after_fork();
}

void KpWaitable::notify_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

KpDescriptor::~KpDescriptor()
{
    // Standard streams are created with owned false, so dropping their object leaves descriptors
    // 0, 1 and 2 open.
    if (owned && fd >= 0) ::close(fd);
}

// Writes until all bytes are taken, an error occurs or a stop gives up on a standard stream.
// *written receives what was taken even on failure, so a partial write returns 0 with a count
// above 0. A size of 0 succeeds without a system call.
BOOL KpDescriptor::write(const void* data, DWORD size, DWORD* written)
{
    std::unique_lock<std::mutex> one_at_a_time;
    // Only standard streams take the lock, for the whole call, so two threads' messages do not
    // mix; other descriptors write in parallel.
    if (standard) one_at_a_time = std::unique_lock<std::mutex>(g_std_write_lock);
    DWORD done = 0;
    while (done < size) {
        size_t chunk = size - done;
        if (standard) {
            if (!std_writable(fd)) {
                // What is left is counted as dropped, in bytes and newlines, for kp_std_dropped.
                // If 4096 of 5000 bytes were written, 904 are added.
                const char* rest = static_cast<const char*>(data) + done;
                dropped_bytes.fetch_add(size - done);
                dropped_lines.fetch_add(uint64_t(std::count(rest, rest + (size - done), '\n')));
                break;
            }
            // A pipe that takes bytes takes PIPE_BUF of them without waiting.
            chunk = std::min<size_t>(chunk, PIPE_BUF);
        }
        // With a PIPE_BUF of 4096, a 10000-byte write to a standard stream goes out as 4096, 4096
        // and 1808 when each piece is taken whole, with a wait before each.
        ssize_t n = ::write(fd, static_cast<const char*>(data) + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A descriptor that takes no byte (a full disk, a closed pipe) fails the write.
            const int err = n < 0 ? errno : ENOSPC;
            int none = 0;
            // Stores the error only while the field is 0, so the first failure is kept and later
            // ones do not replace it.
            write_error.compare_exchange_strong(none, err);
            SetLastError(kp_fs_error(err));
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return done == size ? 1 : 0;
}

BOOL KpDescriptor::read(void* data, DWORD size, DWORD* read)
{
    ssize_t n;
    // Repeated only when a signal interrupts it; one successful read may return fewer bytes than
    // asked, and end of file is success with a count of 0.
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (read) *read = n > 0 ? static_cast<DWORD>(n) : 0;
    return n >= 0 ? 1 : 0;
}

// Takes the lowest free slot, so the value of a closed handle is soon given out again: after
// closing 8 with 4 still open, the next handle is 8.
HANDLE kp_handle_create(std::shared_ptr<KpObject> object)
{
    std::lock_guard<std::mutex> lock(g_table_lock);
    auto& slots = table();
    size_t slot = 0;
    while (slot < slots.size() && slots[slot]) ++slot;
    if (slot >= kMaxHandles) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The table grows only when every slot is taken; it never shrinks, and closing leaves an empty
    // slot behind.
    if (slot == slots.size()) slots.emplace_back();
    slots[slot] = std::move(object);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((slot + 1) * 4));
}

// Returns a shared reference, so the object outlives a CloseHandle from another thread while a
// call is using it. The current-thread pseudo handle is resolved before the table; the process one
// has no object and fails as invalid.
std::shared_ptr<KpObject> kp_handle_object(HANDLE handle)
{
    if (handle == GetCurrentThread()) return kp_current_thread_object();
    size_t slot;
    std::lock_guard<std::mutex> lock(g_table_lock);
    if (slot_of(handle, &slot) && slot < table().size() && table()[slot]) return table()[slot];
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

KP_API DWORD GetLastError() { return t_last_error; }
KP_API void SetLastError(DWORD code) { t_last_error = code; }

KP_API HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
KP_API HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

KP_API BOOL CloseHandle(HANDLE handle)
{
    // Declared before the lock guard, so it is destroyed after it. The last reference may run a
    // destructor that closes a descriptor or takes other locks, which must not happen under the
    // table lock.
    std::shared_ptr<KpObject> dropped;  // released outside the table lock
    std::lock_guard<std::mutex> lock(g_table_lock);
    size_t slot;
    if (!slot_of(handle, &slot) || slot >= table().size() || !table()[slot]) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    dropped = std::move(table()[slot]);
    return 1;
}

// Both handles refer to one object, so they share its state, such as a file's position or an
// event's signal, and it lives until both are closed. Duplicating the current-thread pseudo handle
// gives a real table handle to that thread's object.
KP_API BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target, DWORD,
                            BOOL, DWORD options)
{
    if (source_process != GetCurrentProcess() || target_process != GetCurrentProcess() || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<KpObject> object = kp_handle_object(source);
    if (!object) return 0;
    HANDLE copy = kp_handle_create(object);
    if (!copy) return 0;
    // Reached only once the copy exists, so a failed duplication leaves the source open. Pseudo
    // handles have no slot to close.
    if ((options & DUPLICATE_CLOSE_SOURCE) && !is_pseudo(source)) CloseHandle(source);
    *target = copy;
    return 1;
}

KP_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<KpObject> object = kp_handle_object(handle);
    return object ? object->wait(milliseconds) : WAIT_FAILED;
}

KP_API DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) { return WaitForSingleObject(handle, milliseconds); }

KP_API HANDLE GetStdHandle(DWORD id)
{
    // All three are created together on the first call, whichever id is asked for; initialization
    // of a local static is thread-safe, so later calls return the same handles.
    static HANDLE handles[3] = {kp_handle_create(std::make_shared<KpDescriptor>(0, false, true)),
                                kp_handle_create(std::make_shared<KpDescriptor>(1, false, true)),
                                kp_handle_create(std::make_shared<KpDescriptor>(2, false, true))};
    if (id == STD_INPUT_HANDLE) return handles[0];
    if (id == STD_OUTPUT_HANDLE) return handles[1];
    if (id == STD_ERROR_HANDLE) return handles[2];
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
}

namespace {

std::shared_ptr<KpDescriptor> std_stream(DWORD id)
{
    return std::dynamic_pointer_cast<KpDescriptor>(kp_handle_object(GetStdHandle(id)));
}

}  // namespace

KP_API int kp_std_write_error(DWORD id)
{
    const std::shared_ptr<KpDescriptor> stream = std_stream(id);
    return stream ? stream->write_error.load() : 0;
}

// A single atomic store, so a signal handler may call it. The flag is never cleared: from then on
// a standard write goes through only if its descriptor is ready at once.
KP_API void kp_std_stop_waiting() { g_std_stop_asked.store(1); }

KP_API uint64_t kp_std_dropped(DWORD id, uint64_t* lines)
{
    const std::shared_ptr<KpDescriptor> stream = std_stream(id);
    if (lines) *lines = stream ? stream->dropped_lines.load() : 0;
    return stream ? stream->dropped_bytes.load() : 0;
}

KP_API BOOL WriteFile(HANDLE handle, const void* data, DWORD size, DWORD* written, OVERLAPPED*)
{
    std::shared_ptr<KpObject> object = kp_handle_object(handle);
    if (!object) {
        // There is no object to set the count, so it is cleared here.
        if (written) *written = 0;
        return 0;
    }
    return object->write(data, size, written);
}

KP_API BOOL ReadFile(HANDLE handle, void* data, DWORD size, DWORD* read, OVERLAPPED*)
{
    std::shared_ptr<KpObject> object = kp_handle_object(handle);
    if (!object) {
        if (read) *read = 0;
        return 0;
    }
    return object->read(data, size, read);
}

KP_API BOOL FlushFileBuffers(HANDLE handle)
{
    std::shared_ptr<KpObject> object = kp_handle_object(handle);
    return object ? object->flush() : 0;
}

KP_API BOOL CreatePipe(HANDLE* read_end, HANDLE* write_end, void*, DWORD)
{
    int fds[2];
    if (!read_end || !write_end || ::pipe2(fds, O_CLOEXEC) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *read_end = kp_handle_create(std::make_shared<KpDescriptor>(fds[0], true));
    *write_end = kp_handle_create(std::make_shared<KpDescriptor>(fds[1], true));
    return 1;
}

// Attributes and name are ignored, so two calls with the same name give two separate events.
KP_API HANDLE CreateEventA(void*, BOOL manual_reset, BOOL initial_state, const char*)
{
    return kp_handle_create(std::make_shared<KpEvent>(manual_reset != 0, initial_state != 0));
}

KP_API BOOL SetEvent(HANDLE event)
{
    std::shared_ptr<KpEvent> e = kp_handle_as<KpEvent>(event);
    if (!e) return 0;
    e->set(true);
    return 1;
}

KP_API BOOL ResetEvent(HANDLE event)
{
    std::shared_ptr<KpEvent> e = kp_handle_as<KpEvent>(event);
    if (!e) return 0;
    e->set(false);
    return 1;
}

KP_API HANDLE CreateSemaphoreA(void*, LONG initial_count, LONG maximum_count, const char*)
{
    // Establishes the range that KpSemaphore::release relies on: with 0 <= count <= maximum,
    // maximum - count cannot be negative or overflow.
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return kp_handle_create(std::make_shared<KpSemaphore>(initial_count, maximum_count));
}

KP_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count)
{
    std::shared_ptr<KpSemaphore> s = kp_handle_as<KpSemaphore>(semaphore);
    return s ? s->release(release_count, previous_count) : 0;
}
