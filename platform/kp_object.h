// Objects behind the stand-in's handles (inside libkovra-platform.so only). Every kind of
// kernel object derives from KpObject; a handle keeps a reference, so an object lives while
// a handle or a running operation holds it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kovra_platform.h"

struct KpObject {
    virtual ~KpObject() = default;
    // Waitable objects: WAIT_OBJECT_0 once signalled, WAIT_TIMEOUT after the time.
    virtual DWORD wait(DWORD milliseconds);
    // Byte streams: FALSE with the last error set when the object carries no bytes.
    virtual BOOL write(const void* data, DWORD size, DWORD* written);
    virtual BOOL read(void* data, DWORD size, DWORD* read);
    virtual BOOL flush();
    // In a forked copy (kp_threads_after_fork): locks that a thread of the original held or
    // waited on are made afresh.
    virtual void after_fork() {}
};

// A waitable object whose state lives under one mutex: `ready` says whether a wait may end
// now, `consume` takes the signal (an auto-reset event clears, a semaphore counts down).
struct KpWaitable : KpObject {
    DWORD wait(DWORD milliseconds) override;
    void notify_all();
    void after_fork() override;

protected:
    virtual bool ready() const = 0;
    virtual void consume() {}
    std::mutex mutex_;
    std::condition_variable changed_;
};

// A stream over a POSIX descriptor; the descriptor is closed with the object when owned.
// A standard handle's stream (`standard`) waits for a reader that does not read only until a
// stop is asked (kp_std_stop_waiting): from then on, what it cannot write at once is dropped
// and counted.
struct KpDescriptor : KpObject {
    KpDescriptor(int fd, bool owned, bool standard = false) : fd(fd), owned(owned), standard(standard) {}
    ~KpDescriptor() override;
    BOOL write(const void* data, DWORD size, DWORD* written) override;
    BOOL read(void* data, DWORD size, DWORD* read) override;
    BOOL flush() override { return 1; }
    int fd;
    bool owned;
    bool standard;
    // The errno of the first write that failed, 0 while none did (kp_std_write_error).
    std::atomic<int> write_error{0};
    // The bytes, and the line ends among them, dropped after a stop (kp_std_dropped).
    std::atomic<uint64_t> dropped_bytes{0}, dropped_lines{0};
};

// Enters an object into the table; null (with ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HANDLE kp_handle_create(std::shared_ptr<KpObject> object);
// The object a handle names (the two pseudo handles are resolved by their callers); null with
// ERROR_INVALID_HANDLE when it names none.
std::shared_ptr<KpObject> kp_handle_object(HANDLE handle);

// Every object of the table after_fork, the table's lock made afresh first.
void kp_handles_after_fork();

// The calling thread's object (made on first use for threads the stand-in did not create).
std::shared_ptr<KpObject> kp_current_thread_object();

template <class T>
std::shared_ptr<T> kp_handle_as(HANDLE handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(kp_handle_object(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
