// The platform stand-in's kernel services: virtual memory, critical sections, threads,
// events, semaphores, handles, the C runtime's aligned allocation and its checked time break-down.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/kovra_platform.h"

namespace {

TEST(KovraPlatformMemory, ReserveCommitDecommitRelease)
{
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, 1 << 20, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    // Reservations start on 64 KiB boundaries, Windows' allocation granularity, which is coarser
    // than the 4 KiB page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
    // The 100 bytes are rounded up to the whole page, which is why the byte at offset 4095 of that
    // page can be read two lines down.
    ASSERT_EQ(VirtualAlloc(base + 8192, 100, MEM_COMMIT, PAGE_READWRITE), base + 8192);
    base[8192] = 7;
    EXPECT_EQ(base[8192 + 4095], 0);  // committed pages read as zero
    EXPECT_TRUE(VirtualFree(base + 8192, 4096, MEM_DECOMMIT));
    // The page must be committed again before it is touched; a decommitted page has nothing behind
    // it to read. The 7 written earlier must not come back with it.
    ASSERT_NE(VirtualAlloc(base + 8192, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(base[8192], 0);  // decommitted contents are gone
    // Running past the end (whatever lies behind it may be another reservation).
    EXPECT_EQ(VirtualAlloc(base + (1 << 20) - 4096, 8192, MEM_COMMIT, PAGE_READWRITE), nullptr);
    // Outside every reservation: one made and released again (a fixed distance from `base`
    // may fall in another reservation of the process).
    auto* gone = static_cast<uint8_t*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(VirtualFree(gone, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(gone, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_FALSE(VirtualFree(base + 4096, 0, MEM_RELEASE));  // not a reservation's base
    EXPECT_FALSE(VirtualFree(base, 4096, MEM_RELEASE));      // release takes size 0
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    // The first release ended the reservation, so the same base is no longer known.
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
    // 5000 bytes round up to two pages, 8192 bytes, so index 8191 is the last valid one.
    auto* both = static_cast<uint8_t*>(VirtualAlloc(nullptr, 5000, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    ASSERT_NE(both, nullptr);
    both[8191] = 1;  // the whole last page is usable
    EXPECT_TRUE(VirtualFree(both, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
}

// Large ranges may be backed by huge pages: a base on a 2 MiB boundary, and decommitting a
// block inside one huge page still zeroes exactly that block.
TEST(KovraPlatformMemory, LargeRangesDecommitExactlyTheirBlocks)
{
    constexpr size_t kSize = 8 << 20;
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % (2 << 20), 0u);
    // Filling with 0xFF puts memory behind every page and leaves no zero byte, so each zero
    // counted later must come from the decommit.
    std::memset(base, 0xFF, kSize);
    // The block runs from 2 MiB + 256 KiB to 2 MiB + 512 KiB, so it neither starts nor ends on a 2
    // MiB boundary.
    constexpr size_t kBlock = (2 << 20) + 0x40000;  // inside the second 2 MiB
    EXPECT_TRUE(VirtualFree(base + kBlock, 0x40000, MEM_DECOMMIT));
    ASSERT_EQ(VirtualAlloc(base + kBlock, 0x40000, MEM_COMMIT, PAGE_READWRITE), base + kBlock);
    // The total shows how much was zeroed, the four edge checks show where: one byte too many or
    // too few on either side fails.
    size_t zeros = 0;
    for (size_t i = 0; i < kSize; ++i) zeros += base[i] == 0;
    EXPECT_EQ(zeros, 0x40000u);
    EXPECT_EQ(base[kBlock - 1], 0xFF);
    EXPECT_EQ(base[kBlock], 0);
    EXPECT_EQ(base[kBlock + 0x40000 - 1], 0);
    EXPECT_EQ(base[kBlock + 0x40000], 0xFF);
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(KovraPlatformMemory, AlignedBlocksKeepSizeAndAlignment)
{
    void* a = _aligned_malloc(100, 64);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    // The size asked for is reported, not one rounded up for the alignment, and a shrink updates
    // it.
    EXPECT_EQ(_aligned_msize(a, 64, 0), 100u);
    std::memset(a, 0x5A, 100);
    EXPECT_EQ(_aligned_realloc(a, 60, 64), a);  // shrinking stays in place
    EXPECT_EQ(_aligned_msize(a, 64, 0), 60u);
    // Growing may move the block, so `a` must not be used or freed afterwards. The 60 bytes it
    // still had are carried over, and index 59 is the last of them; what follows is not defined.
    void* b = _aligned_realloc(a, 5000, 64);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b)[59], 0x5A);
    // An alignment must be a power of two, and 3 is not.
    EXPECT_EQ(_aligned_malloc(10, 3), nullptr);
    _aligned_free(b);
    _aligned_free(nullptr);
}

TEST(KovraPlatformSync, CriticalSectionIsRecursiveAndExclusive)
{
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 4096);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    bool other_got_it = true;
    // Tried from another thread because the owner would simply enter again. The join comes before
    // the flag is read, so the plain bool is not raced on.
    std::thread([&] { other_got_it = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other_got_it);
    // Two entries need two leaves; with one fewer, the threads below would wait forever.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Deliberately not atomic: the section alone protects it. Four threads of 5000 rounds must
    // give 20000, and a lost update would show as less.
    uint64_t count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                EnterCriticalSection(&section);
                // Entering twice checks that the inner leave does not yet let another thread in.
                EnterCriticalSection(&section);
                ++count;
                LeaveCriticalSection(&section);
                LeaveCriticalSection(&section);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(count, 20000u);
    DeleteCriticalSection(&section);
}

// A take removes what it copied and nothing else: every line a thread writes while another
// takes arrives once, in order, also when a take is smaller than what is there. (Fewer bytes are
// written than the copy keeps, so none is dropped for its size.)
TEST(KovraPlatformSync, DebugOutputTakenWhileAThreadWritesLosesNothing)
{
    constexpr int kLines = 4000;
    // Drops what earlier tests logged, so that it neither uses up room nor appears in what is
    // taken.
    kp_debug_output_clear();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) OutputDebugStringA(("take " + std::to_string(i) + "\n").c_str());
        done = true;
    });
    std::string taken;
    char buffer[97];
    for (bool last = false; !last;) {
        // The flag is read before draining, not after. The writer sets it after its last line, so
        // a drain that starts with it true sees everything; read afterwards, it could end the loop
        // with lines still waiting.
        last = done;
        for (uint64_t n; (n = kp_debug_output_take(buffer, sizeof buffer)) > 0;) taken.append(buffer, n);
    }
    writer.join();
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += "take " + std::to_string(i) + "\n";
    std::string ours;  // other threads of the program may log too
    for (size_t at = 0; at < taken.size();) {
        // A rest without a line end is taken as a line of its own, so the loop always moves on and
        // ends.
        const size_t end = taken.find('\n', at);
        const std::string line = taken.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (line.rfind("take ", 0) == 0) ours += line;
        at = end == std::string::npos ? taken.size() : end + 1;
    }
    EXPECT_EQ(ours, expected);
}

// The exit code depends on the parameter: from 0 the counter becomes 1 and the code 101, which
// shows that the thread ran once and got the right pointer.
DWORD add_one(void* parameter)
{
    auto* value = static_cast<std::atomic<int>*>(parameter);
    return static_cast<DWORD>(++*value + 100);
}

TEST(KovraPlatformThread, SuspendedThreadRunsAfterResumeAndSignalsItsEnd)
{
    std::atomic<int> value{0};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 65536, add_one, &value, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(thread), id);
    // The short wait gives a thread that wrongly started time to show itself; the counter is
    // checked right after.
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_EQ(value.load(), 0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // A thread that has not yet begun reports the same code as one that is running.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    // A refused priority must leave the earlier one in force, as the next line checks.
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    // The call returns the previous mask, and a new thread starts with the mask of the process.
    // Zero is the failure value, given below for a mask without processors.
    EXPECT_EQ(SetThreadAffinityMask(thread, process), process);
    EXPECT_EQ(SetThreadAffinityMask(thread, 0), 0u);
    // The result is the suspend count before the call: 1 means this resume took it to zero and let
    // the thread run.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 101u);
    EXPECT_TRUE(CloseHandle(thread));
    // The handle is now stale, and each function reports that in its own way: false, WAIT_FAILED,
    // all bits set, or THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_EQ(ResumeThread(thread), 0xFFFFFFFFu);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(KovraPlatformThread, NamingExceptionNamesTheThread)
{
    // Linux keeps at most 15 characters of a thread's name, so getting the full length back shows
    // that the text does not come from there.
    const char* name = "a name longer than fifteen";
    // The layout debuggers expect from this exception: the fixed type 0x1000, the name, the
    // thread's id with all bits set meaning the calling thread, and flags of zero.
    const ULONG_PTR info[4] = {0x1000, reinterpret_cast<ULONG_PTR>(name), 0xFFFFFFFFu, 0};
    RaiseException(MS_VC_EXCEPTION, 0, 4, info);
    char text[64] = {};
    EXPECT_EQ(kp_thread_name(GetCurrentThreadId(), text, sizeof text), std::strlen(name));
    EXPECT_STREQ(text, name);
    RaiseException(0xE0000001u, 0, 0, nullptr);  // no handler: ignored
    // GetCurrentThread gives a pseudo handle that means "the caller" wherever it is used;
    // duplicating it yields a real handle to this thread, which has to be closed.
    HANDLE self = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);  // still running
    CloseHandle(self);
}

TEST(KovraPlatformSync, EventsAndSemaphores)
{
    // The second argument selects manual reset and the third the initial state: this event starts
    // set and resets itself, while the one below starts unset and stays set until reset.
    HANDLE automatic = CreateEventA(nullptr, 0, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // the wait reset it
    HANDLE manual = CreateEventA(nullptr, 1, 0, nullptr);
    std::thread setter([&] {
        Sleep(10);
        SetEvent(manual);
    });
    EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    // Joined before the handles are closed, so the setter cannot still be inside SetEvent on a
    // closed event.
    setter.join();
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Starts at 1 with a maximum of 2. The first release makes it 2, and the refused one must
    // leave it there, so exactly two waits succeed and the third times out.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));  // beyond the maximum
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 5), WAIT_TIMEOUT);
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_FALSE(SetEvent(semaphore));  // not an event
    for (HANDLE h : {automatic, manual, semaphore}) CloseHandle(h);
}

TEST(KovraPlatformHandles, StandardHandlesAndPipesCarryBytes)
{
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(GetStdHandle(12345), INVALID_HANDLE_VALUE);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    DWORD n = 0;
    // Three bytes fit in the pipe's buffer, so one thread can write first and read afterwards
    // without blocking.
    EXPECT_TRUE(WriteFile(write_end, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(FlushFileBuffers(write_end));
    char text[8] = {};
    // Asks for eight bytes and must return with the three that are there; the write end is still
    // open, so waiting for the rest would never end.
    EXPECT_TRUE(ReadFile(read_end, text, sizeof text, &n, nullptr));
    EXPECT_EQ(std::string(text, n), "abc");
    HANDLE event = CreateEventA(nullptr, 0, 0, nullptr);
    EXPECT_FALSE(WriteFile(event, "x", 1, &n, nullptr));
    // The count still held 3 from the read, so zero shows that a failed write resets it.
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(nullptr, "x", 1, &n, nullptr));
    for (HANDLE h : {read_end, write_end, event}) CloseHandle(h);
    LARGE_INTEGER f;
    LARGE_INTEGER a;
    LARGE_INTEGER b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    Sleep(2);
    QueryPerformanceCounter(&b);
    // A 500th of the frequency is 2 ms in ticks, the time slept. There is no upper limit, because
    // a busy machine may sleep longer.
    EXPECT_GE(b.QuadPart - a.QuadPart, f.QuadPart / 500);
}

// The checked break-down takes 0 .. 3000-12-31 23:59:59; outside it, or without seconds, the
// record's fields all become -1; without a record nothing is written.
TEST(KovraPlatformTime, CheckedBreakDownKeepsTheRuntimeRange)
{
    struct Case {
        bool with_seconds;
        time_t seconds;
        errno_t result;
        int year, yday, hour;
    };
    // Years count from 1900 and days of the year from 0. 1153207693 is 13347 whole days and 26893
    // seconds: day 198 of 2006, in hour 7. The year 3000 is no leap year, so its last day is 364,
    // and one second later the call is refused.
    const Case cases[] = {
        {true, 0, 0, 70, 0, 0},
        {true, 1153207693, 0, 106, 198, 7},
        {true, 32535215999LL, 0, 1100, 364, 23},
        {true, 32535216000LL, EINVAL, -1, -1, -1},
        {true, -1, EINVAL, -1, -1, -1},
        {false, 0, EINVAL, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // Starts as all zeros, so a -1 can only have been written by the call.
        std::tm record{};
        EXPECT_EQ(gmtime_s(&record, c.with_seconds ? &c.seconds : nullptr), c.result) << c.seconds;
        EXPECT_EQ(record.tm_year, c.year) << c.seconds;
        EXPECT_EQ(record.tm_yday, c.yday) << c.seconds;
        EXPECT_EQ(record.tm_hour, c.hour) << c.seconds;
        std::tm local{};
        EXPECT_EQ(localtime_s(&local, c.with_seconds ? &c.seconds : nullptr), c.result) << c.seconds;
        // Local fields depend on the machine's time zone, so on success only the result is
        // compared; on failure the -1 is the same everywhere.
        if (c.result != 0) {
            EXPECT_EQ(local.tm_mday, -1) << c.seconds;
        }
    }
    const time_t zero = 0;
    // The seconds are valid here, so EINVAL can only be due to the absent record.
    EXPECT_EQ(gmtime_s(nullptr, &zero), EINVAL);
    EXPECT_EQ(localtime_s(nullptr, &zero), EINVAL);
}

}  // namespace
