// The platform stand-in: the operating-system services the SDK and the host expect,
// written over POSIX. Shared by the host and the module, so that handles and devices made
// by one are usable by the other.
#pragma once

#include <cstdint>
#include <ctime>

#if defined(KOVRA_PLATFORM_BUILD)
#define KP_API extern "C" __attribute__((visibility("default")))
#else
#define KP_API extern "C"
#endif

// Windows-style scalar names used by the stand-in's declarations.
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using HRESULT = int32_t;
using SIZE_T = uint64_t;
using ULONG_PTR = uint64_t;
using DWORD_PTR = uint64_t;
using HANDLE = void*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Debugger services. A break stops only when a debugger is attached.
KP_API BOOL IsDebuggerPresent();
KP_API void DebugBreak();
KP_API void OutputDebugStringA(const char* text);

// What OutputDebugStringA wrote, for tests: the stand-in keeps the last 64 KiB.
KP_API uint64_t kp_debug_output_size();
KP_API uint64_t kp_debug_output_copy(char* dest, uint64_t capacity);
KP_API void kp_debug_output_clear();
// Copies as kp_debug_output_copy does and removes what it copied, in one step: what another
// thread writes meanwhile stays for the next take.
KP_API uint64_t kp_debug_output_take(char* dest, uint64_t capacity);

// ---- handles ------------------------------------------------------------------------------
// Handles are small numbers (multiples of 4) naming objects of the stand-in's table. Two
// pseudo handles stand for the calling process and thread.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;

KP_API DWORD GetLastError();
KP_API void SetLastError(DWORD code);

KP_API BOOL CloseHandle(HANDLE handle);
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 2;
KP_API BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                            DWORD access, BOOL inherit, DWORD options);

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_IO_COMPLETION = 0xC0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// Waits for a thread to end, an event to be set or a semaphore to have a count.
KP_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
KP_API DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);

// ---- virtual memory -------------------------------------------------------------------------
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_DECOMMIT = 0x4000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD MEM_TOP_DOWN = 0x100000;
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

// Reserves address space (MEM_RESERVE) and/or commits pages of it (MEM_COMMIT); committed
// pages read as zero at first. Regions are 64 KiB aligned, pages 4 KiB.
KP_API void* VirtualAlloc(void* address, SIZE_T size, DWORD type, DWORD protect);
// MEM_DECOMMIT gives pages back but keeps the range reserved; MEM_RELEASE (size 0, the base
// of a reservation) gives the whole reservation back.
KP_API BOOL VirtualFree(void* address, SIZE_T size, DWORD type);

// The process heap.
constexpr DWORD HEAP_ZERO_MEMORY = 0x08;
KP_API HANDLE GetProcessHeap();
KP_API void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
KP_API BOOL HeapFree(HANDLE heap, DWORD flags, void* block);

// The C runtime's aligned allocation: a block remembers its size and alignment.
KP_API void* _aligned_malloc(SIZE_T size, SIZE_T alignment);
KP_API void* _aligned_realloc(void* block, SIZE_T size, SIZE_T alignment);
KP_API void _aligned_free(void* block);
KP_API SIZE_T _aligned_msize(void* block, SIZE_T alignment, SIZE_T offset);

// ---- critical sections -------------------------------------------------------------------------
// A recursive lock of 40 bytes that lives inside the caller's records: the owning thread may
// enter again; it is free when it has left as often as it entered. Before blocking, a
// contended enter spins up to the spin count.
struct CRITICAL_SECTION {
    alignas(8) uint8_t opaque[40];
};
static_assert(sizeof(CRITICAL_SECTION) == 40);

KP_API void InitializeCriticalSection(CRITICAL_SECTION* section);
KP_API BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spin_count);
KP_API void EnterCriticalSection(CRITICAL_SECTION* section);
KP_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
KP_API void LeaveCriticalSection(CRITICAL_SECTION* section);
KP_API void DeleteCriticalSection(CRITICAL_SECTION* section);

// ---- processes and threads ----------------------------------------------------------------------
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

KP_API HANDLE GetCurrentProcess();
KP_API HANDLE GetCurrentThread();
KP_API DWORD GetCurrentProcessId();
KP_API DWORD GetCurrentThreadId();

// A thread created with CREATE_SUSPENDED waits before its routine until ResumeThread. The
// routine's result is the exit code; the handle is signalled when the thread has ended.
KP_API HANDLE CreateThread(void* security, SIZE_T stack_size, LPTHREAD_START_ROUTINE routine, void* parameter,
                           DWORD flags, DWORD* thread_id);
// The previous suspend count, or 0xFFFFFFFF for a handle that names no thread.
KP_API DWORD ResumeThread(HANDLE thread);
KP_API DWORD GetThreadId(HANDLE thread);
KP_API BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
// Priorities are kept per thread and reported back; the scheduler is not asked.
KP_API BOOL SetThreadPriority(HANDLE thread, int priority);
KP_API int GetThreadPriority(HANDLE thread);
// The mask must be a non-empty subset of the process mask; returns the previous mask, 0 on failure.
KP_API DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
KP_API BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* process_mask, DWORD_PTR* system_mask);
// Bounds of the calling thread's stack: lowest usable address and the base above it.
KP_API void GetCurrentThreadStackLimits(ULONG_PTR* low_limit, ULONG_PTR* high_limit);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
KP_API void GetSystemInfo(SYSTEM_INFO* info);

// Raising the thread-naming code 0x406D1388 with the record {0x1000, name, thread id or
// 0xFFFFFFFF for the caller, 0} names the thread; execution always continues. Other codes
// have no handler in the stand-in and are ignored.
constexpr DWORD MS_VC_EXCEPTION = 0x406D1388;
KP_API void RaiseException(DWORD code, DWORD flags, DWORD argument_count, const ULONG_PTR* arguments);
// The name a thread was given that way (for tests): its length, 0 when none.
KP_API uint64_t kp_thread_name(DWORD thread_id, char* dest, uint64_t capacity);
// For a copy of the process made by fork (for tests), which has the calling thread only: every
// other thread the stand-in started runs again from its start routine, on the same thread
// object, and every waitable object gets a fresh lock. Sound only for a copy made while those
// threads wait at the top of their loops, as the SDK's threads do between two frames.
KP_API void kp_threads_after_fork();

// Thread contexts: only the debug registers exist here. The stand-in keeps the values per
// thread and reports them back; the processor's debug registers are not programmed, so a
// hardware watchpoint set this way never fires.
constexpr DWORD CONTEXT_AMD64 = 0x00100000;
constexpr DWORD CONTEXT_DEBUG_REGISTERS = CONTEXT_AMD64 | 0x10;
struct CONTEXT {
    DWORD ContextFlags;
    uint64_t Dr0;
    uint64_t Dr1;
    uint64_t Dr2;
    uint64_t Dr3;
    uint64_t Dr6;
    uint64_t Dr7;
};
KP_API BOOL GetThreadContext(HANDLE thread, CONTEXT* context);
KP_API BOOL SetThreadContext(HANDLE thread, const CONTEXT* context);

// ---- events and semaphores --------------------------------------------------------------------
KP_API HANDLE CreateEventA(void* security, BOOL manual_reset, BOOL initial_state, const char* name);
KP_API BOOL SetEvent(HANDLE event);
KP_API BOOL ResetEvent(HANDLE event);
KP_API HANDLE CreateSemaphoreA(void* security, LONG initial_count, LONG maximum_count, const char* name);
KP_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count);

// ---- time ---------------------------------------------------------------------------------
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};
// A monotonic counter in nanoseconds: the frequency is 1000000000.
KP_API BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
KP_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

KP_API void Sleep(DWORD milliseconds);
// No asynchronous procedure calls are queued in the stand-in, so an alertable sleep
// always runs its full time and returns 0.
KP_API DWORD SleepEx(DWORD milliseconds, BOOL alertable);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
KP_API void GetLocalTime(SYSTEMTIME* time);
KP_API void GetSystemTime(SYSTEMTIME* time);
// File times count 100-nanosecond units since 1601-01-01.
KP_API BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
KP_API BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);

// The C runtime's checked break-down of 64-bit seconds (UTC and the local zone): 0, or EINVAL
// without an output record (nothing written), without seconds or for seconds outside
// 0 .. 32535215999 (3000-12-31 23:59:59), where every field of the record becomes -1.
using errno_t = int;
KP_API errno_t gmtime_s(std::tm* out, const time_t* seconds);
KP_API errno_t localtime_s(std::tm* out, const time_t* seconds);

// ---- standard handles and byte streams ----------------------------------------------------------
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
// The same handle for every call with the same id; it writes to the process's descriptor.
KP_API HANDLE GetStdHandle(DWORD id);
// The errno of the first write through that standard handle that failed, 0 while none did:
// what the C runtime's error flag of a stream tells, for the bytes written through the handle.
KP_API int kp_std_write_error(DWORD id);
// From this call on, a write through a standard handle that would wait (a pipe whose reader does
// not read) waits no longer: what it could not write is dropped, counted (kp_std_dropped) and
// not reported as written; it is no failed write. Until then such a write waits as long as it
// must. Safe in a signal handler: the host calls it when it is asked to stop, so that its run
// ends with its summary whatever its output does.
KP_API void kp_std_stop_waiting();
// The bytes dropped so far through that standard handle after kp_std_stop_waiting, and in *lines
// (when given) the line ends among them.
KP_API uint64_t kp_std_dropped(DWORD id, uint64_t* lines);

struct OVERLAPPED;
// Writes to or reads from any handle that carries bytes (files, standard handles, pipes).
KP_API BOOL WriteFile(HANDLE handle, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped);
KP_API BOOL ReadFile(HANDLE handle, void* data, DWORD size, DWORD* read, OVERLAPPED* overlapped);
// Flushes what a byte stream buffers; TRUE for streams that buffer nothing.
KP_API BOOL FlushFileBuffers(HANDLE handle);
// An anonymous pipe: bytes written to the write end are read from the read end.
KP_API BOOL CreatePipe(HANDLE* read_end, HANDLE* write_end, void* security, DWORD size);
