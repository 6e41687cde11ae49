// SDK locks, sids, threads, sleeps, spin waits, the read-rate wait and the watchpoints.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdk/qel_lib4/source/sl/qel_sl_thread_internal.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using namespace qel::sl;

// Checks the SDK's locks, thread registry, threads, waits and watchpoints by running them and then
// reading the raw lock words, the shared state and the captured console text. Nearly every test
// builds an SdkTestPair first, and the code under test then works on its state and debug blocks. A
// thread's sid ties the parts together: it names the owner in a recursive lock's word and picks
// slot sid - 1 in the registry. Worker threads give their sid back before they end, so a
// thread_count of 1 afterwards means that just the test's own thread is left.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QelSlLock, RecursiveSpinLockCountsDepthUnderTheSid)
{
    SdkTestPair pair;
    const uint32_t sid = thread_sid_current();
    ASSERT_NE(sid, 0u);
    qel::recursive_spinlock_t lock;
    lock.lock();
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    // The owner's sid sits in the upper 16 bits and the depth in the lower ones, so sid 1 with
    // three holds reads 0x00010003. A successful try_lock by the owner is a hold like any other
    // and needs its own unlock. The last unlock clears the sid together with the depth.
    EXPECT_EQ(lock.word, (sid << 16) | 3);
    lock.unlock();
    lock.unlock();
    EXPECT_EQ(lock.word, (sid << 16) | 1);
    lock.unlock();
    EXPECT_EQ(lock.word, 0u);
    EXPECT_EQ(pair.console(), "");
}

TEST(QelSlLock, TryLocksRefuseWhatIsHeld)
{
    SdkTestPair pair;
    qel::rwspinlock_t rw;
    // The word is set by hand to stand for five readers: a writer is refused, while one more
    // reader makes it 6. The top bit marks a writer and shuts readers out.
    rw.word = 5;
    EXPECT_FALSE(rw.try_lock());
    EXPECT_TRUE(rw.try_lock_read());
    EXPECT_EQ(rw.word, 6u);
    rw.word = 0x80000000u;
    EXPECT_FALSE(rw.try_lock_read());
    rw.word = 0;
    EXPECT_TRUE(rw.try_lock());
    EXPECT_EQ(rw.word, 0x80000000u);
    rw.unlock();

    // Readers are a bare count with no sid, so the lock can't tell that the caller is itself the
    // reader, and even this thread can't turn its read hold into a write hold. A writer is stored
    // as sid and depth, which is what lets it re-enter.
    qel::recursive_rwspinlock_t rrw;
    rrw.lock_read();
    rrw.lock_read();
    EXPECT_EQ(rrw.word, 2u);
    EXPECT_FALSE(rrw.try_lock());  // readers hold it
    rrw.unlock_read();
    rrw.unlock_read();
    rrw.lock();
    EXPECT_TRUE(rrw.try_lock());  // the writer re-enters
    EXPECT_FALSE(rrw.try_lock_read());
    EXPECT_EQ(rrw.word, (thread_sid_current() << 16) | 2);
    rrw.unlock();
    rrw.unlock();
    EXPECT_EQ(rrw.word, 0u);

    qel::recursive_spinlock_t other;
    other.word = (4000u << 16) | 1;  // owned by another sid
    EXPECT_FALSE(other.try_lock());
    // Zeroed by hand because an unlock from this thread, which isn't the owner, would be reported
    // as misuse.
    other.word = 0;
}

TEST(QelSlLock, MisuseIsReportedAndTheOperationGoesOn)
{
    SdkTestPair pair;
    qel::recursive_spinlock_t foreign;
    foreign.word = (4000u << 16) | 1;
    // The unlock by a thread that isn't the owner logs an assert but still clears the word, so the
    // lock ends up free.
    foreign.unlock();
    EXPECT_EQ(foreign.word, 0u);
    qel::recursive_rwspinlock_t rrw;
    rrw.lock();
    rrw.unlock_read();  // a writer is present
    // Cleared so that the destructor, which reports a lock that is still held, adds nothing to the
    // text expected below.
    rrw.word = 0;
    {
        // The inner blocks end each lock's life while it is held, so that its destructor reports
        // before the console is read.
        qel::spinlock_t held;
        held.lock();
    }
    {
        qel::recursive_rwspinlock_t held;
        held.lock_read();
    }
    EXPECT_EQ(pair.console(),
              "sdk/qel_lib4/source/sl/qel_sl_spinlock(122): (NRETAIL_ASSERT)\n"
              "sdk/qel_lib4/source/sl/qel_sl_rwspinlock(202): (NRETAIL_ASSERT)\n"
              "qel::spinlock_t::~spinlock_t() locked\n"
              "sdk/qel_lib4/include/sl/implement/qel_sl_implement_spinlock(18): (NRETAIL_BREAK)\n"
              "qel::recursive_rwspinlock_t::~recursive_rwspinlock_t() locked\n"
              "sdk/qel_lib4/include/sl/implement/qel_sl_implement_rwspinlock(40): (NRETAIL_BREAK)\n");
    // Two asserts and two breaks make four; the two "locked" lines belong to the breaks and aren't
    // counted apart.
    EXPECT_EQ(SdkTestPair::calls, 4);
}

TEST(QelSlLock, LocksSerialiseThreads)
{
    SdkTestPair pair;
    qel::spinlock_t plain;
    qel::recursive_spinlock_t recursive;
    qel::rwspinlock_t rw;
    // Plain integers on purpose: without exclusion, concurrent increments could be lost and a
    // total would fall short of 4 * 5000 = 20000.
    uint64_t counts[3] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                plain.lock();
                ++counts[0];
                plain.unlock();
                recursive.lock();
                // Locked twice so that the first unlock has to leave the lock held; releasing it
                // there would let another thread in too early.
                recursive.lock();
                ++counts[1];
                recursive.unlock();
                recursive.unlock();
                rw.lock();
                ++counts[2];
                rw.unlock();
            }
            // The recursive lock registered this worker on its first use, so the worker gives that
            // sid back itself.
            thread_sid_unregister();
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counts[0], 20000u);
    EXPECT_EQ(counts[1], 20000u);
    EXPECT_EQ(counts[2], 20000u);
    EXPECT_EQ(pair.state->thread_count, 1u);  // the workers' sids are free again
}

TEST(QelSlSid, RegistryCountsAndReusesSlots)
{
    SdkTestPair pair;
    const uint32_t sid = thread_sid_current();
    // Sids start at 1, with 0 for no sid, hence the slot at sid - 1.
    EXPECT_EQ(pair.state->thread_ids[sid - 1], GetCurrentThreadId());
    EXPECT_EQ(pair.state->thread_counts[sid - 1], 1u);
    EXPECT_EQ(thread_sid_register(), 1);
    EXPECT_EQ(pair.state->thread_counts[sid - 1], 2u);
    // Drops the count from 2 to 1, and the sid stays with the thread until the last registration
    // goes.
    EXPECT_EQ(thread_sid_unregister(), 1);

    // A thread that takes a recursive lock unregistered gets a sid, and says so.
    uint32_t worker_sid = 0;
    uint64_t worker_id = 0;
    std::thread([&] {
        qel::recursive_spinlock_t lock;
        lock.lock();
        // Read while the lock is held, since unlock sets the word to zero.
        worker_sid = lock.word >> 16;
        worker_id = GetCurrentThreadId();
        lock.unlock();
        // The automatic registration counts once, so the first call brings the count to 0 and the
        // second finds nothing to release.
        EXPECT_EQ(thread_sid_unregister(), 0);
        EXPECT_EQ(thread_sid_unregister(), E_FAIL);
    }).join();
    EXPECT_EQ(worker_sid, sid + 1);  // the search starts after the sid given last
    char line[160];
    std::snprintf(line, sizeof line,
                  "[!qel_lib         !]qel::sl::thread_sid_current_impl() thread_sid_register auto called. "
                  "thread_id = 0x%llx \n",
                  static_cast<unsigned long long>(worker_id));
    // The whole console is compared, so this also shows that the refused second unregister prints
    // nothing.
    EXPECT_EQ(pair.console(), line);
    EXPECT_EQ(pair.state->thread_count, 1u);
    // Releasing a sid doesn't move last_sid back, so a freed slot isn't the first one tried next
    // time.
    EXPECT_EQ(pair.state->last_sid, sid + 1);
}

TEST(QelSlSid, AnUninitialisedPairIsTheCheck)
{
    SdkTestPair pair(false);
    const uint32_t sid = thread_sid_current();
    EXPECT_EQ(sid, 1u);
    const std::string out = pair.console();
    // rfind with position 0 tests for a prefix: the assert has to come before the notice of the
    // automatic registration.
    EXPECT_EQ(out.rfind("sdk/qel_lib4/source/sl/qel_sl_thread(98): (NRETAIL_ASSERT)\n", 0), 0u) << out;
    EXPECT_TRUE(contains(out, "thread_sid_register auto called")) << out;
    thread_sid_unregister();
}

int record_name_and_return(void* argument)
{
    auto* name = static_cast<std::string*>(argument);
    char text[64] = {};
    kp_thread_name(GetCurrentThreadId(), text, sizeof text);
    *name = text;
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    // Windows has no call that just reads a thread's affinity, but setting it returns the previous
    // mask. Setting the process mask is harmless if the thread already runs on it.
    const DWORD_PTR previous = SetThreadAffinityMask(GetCurrentThread(), process);
    name->append("|" + std::to_string(previous));
    return 42;
}

TEST(QelSlThread, StartedThreadRunsNamedOnTheProcessMask)
{
    SdkTestPair pair;
    std::string seen;
    thread_param_t* param = thread_param_create(record_name_and_return, &seen,
                                                "a-thread-name-of-forty-characters-long!!");
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->tag, 0x44525448u);
    EXPECT_STREQ(param->name, "a-thread-name-of-forty-char");  // 27 characters kept
    // A request outside the process mask falls back to the process mask.
    const uint64_t process = pair.state->process_affinity;
    // ~process shares no bit with the process mask, so no requested processor is usable and the
    // fallback has to apply.
    ASSERT_TRUE(thread_start(param, ~process, THREAD_PRIORITY_ABOVE_NORMAL, 0x40000));
    EXPECT_EQ(GetThreadPriority(param->os_handle), THREAD_PRIORITY_ABOVE_NORMAL);
    // Copied now because thread_wait_and_free releases param.
    const uint64_t id = param->os_thread_id;
    EXPECT_EQ(thread_wait_and_free(param), 42);
    EXPECT_EQ(seen, "a-thread-name-of-forty-char|" + std::to_string(process));
    const std::string out = pair.console();
    EXPECT_TRUE(contains(out, "[!qel_lib         !]sl::thread 'a-thread-name-of-forty-char'(")) << out;
    EXPECT_TRUE(contains(out, ") start \n")) << out;
    char tail[64];
    std::snprintf(tail, sizeof tail, ":%016llx) terminate = 42\n", static_cast<unsigned long long>(id));
    EXPECT_TRUE(contains(out, tail)) << out;
    EXPECT_EQ(pair.state->thread_count, 1u);  // the thread's sid went with it
}

TEST(QelSlThread, WithoutAHandleTableCreationFailsCleanly)
{
    SdkTestPair pair;
    mem_stats_t before;
    mem_get_stats(&before);
    handle_t handle = 123;
    // The return value is the address passed in even on failure, so a caller has to look at the
    // handle, which goes from 123 to 0.
    EXPECT_EQ(thread_create(&handle, record_name_and_return, nullptr, nullptr, 0, 0, 0), &handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(pair.console(),
              "[!qel_lib         !]qel::sl::handle_create() handle buffer empty\n"
              "[!qel_lib         !]qel::sl::thread_create() sl::handle_create failed.\n");
    mem_stats_t after;
    mem_get_stats(&after);
    // An equal count means that whatever the failed creation allocated was given back.
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(thread_join(0x00100001), 0);
    EXPECT_EQ(thread_get_priority(0x00500001), -1);
    EXPECT_EQ(thread_get_id(0x00100001), ~uint64_t(0));
    EXPECT_FALSE(thread_set_priority(0x00100001, 0));
    thread_param_t* unnamed = thread_param_create(record_name_and_return, nullptr, nullptr);
    EXPECT_STREQ(unnamed->name, "qel::thread(nullptr)");
    // This thread was never started, so there is nothing to wait for and the block is freed
    // directly.
    mem_free(unnamed);
}

TEST(QelSlThread, SpinWaitsAndSleeps)
{
    SdkTestPair pair;
    uint32_t word = 7;
    EXPECT_EQ(spin_wait_greater_equal(&word, 7), 7u);
    EXPECT_EQ(spin_wait_equal(&word, 7), 7u);
    EXPECT_EQ(spin_wait_not_equal(&word, 3), 7u);
    EXPECT_EQ(spin_wait_less_equal(&word, 7), 7u);
    word = 0xFFFFFFFFu;  // unsigned: not less than 1 until another thread changes it
    std::thread later([&] {
        Sleep(20);
        __atomic_store_n(&word, 0u, __ATOMIC_SEQ_CST);
    });
    // Read as signed, 0xFFFFFFFF would be -1 and end the wait at once; the result 0 shows that it
    // lasted until the store.
    EXPECT_EQ(spin_wait_less(&word, 1), 0u);
    later.join();

    const uint64_t t0 = performance_counter();
    thread_sleep_us(3000);
    EXPECT_GE(performance_counter_to_time(performance_counter() - t0), 3000u);
    int local = 0;
    EXPECT_TRUE(is_stack_address(&local));
    EXPECT_FALSE(is_stack_address(pair.state));
    int other = 0;
    // True just when one address is on the stack and the other isn't, in either order; two of the
    // same kind give false.
    EXPECT_FALSE(stack_sides_differ(&local, &other));
    EXPECT_FALSE(stack_sides_differ(pair.state, pair.debug));
    EXPECT_TRUE(stack_sides_differ(&local, pair.state));
    EXPECT_TRUE(stack_sides_differ(pair.state, &local));
}

TEST(QelSlThread, ReadRateWaitPacesToTheRate)
{
    SdkTestPair pair;
    read_rate_set(1048576);
    EXPECT_EQ(pair.debug->read_rate, 1048576u);
    // 262144 bytes at 1 MiB/s are due 250000 us after the start; start 240 ms in the past.
    const uint64_t start = read_rate_now() - 240000000ull;
    read_rate_wait(start, 262144);
    EXPECT_GE(performance_counter_to_time(performance_counter() - start), 250000u);
    read_rate_set(0);
    const uint64_t t0 = performance_counter();
    // Rate 0 turns pacing off. At the earlier rate, 1 << 30 bytes would be due after 1024 seconds.
    read_rate_wait(t0, 1u << 30);
    EXPECT_LT(performance_counter_to_time(performance_counter() - t0), 5000u);
}

TEST(QelSlWatchpoint, ControlWordsAndRegisteredThreads)
{
    SdkTestPair pair;
    watchpoints_t& w = pair.debug->watchpoints;
    HANDLE self = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it; the duplicate is
    // a real handle to this thread.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0,
                                DUPLICATE_SAME_ACCESS));
    watchpoint_register_thread(self);
    EXPECT_EQ(w.thread_count, 1u);
    uint64_t target = 0;
    w.control = 0x300;  // other control bits are kept
    watchpoint_set(&target, 4, true);
    EXPECT_EQ(w.address[0], reinterpret_cast<uint64_t>(&target));
    // In the x86 debug control register, bit 0 enables slot 0, bits 16-17 hold the access kind (1
    // write, 3 read or write) and bits 18-19 the length (3 for four bytes, 2 for eight). This call
    // gives 0xD0301.
    EXPECT_EQ(w.control, 0x300u | 1 | (1u << 16) | (3u << 18));
    CONTEXT context{};
    context.ContextFlags = CONTEXT_DEBUG_REGISTERS;
    ASSERT_TRUE(GetThreadContext(self, &context));
    EXPECT_EQ(context.Dr0, reinterpret_cast<uint64_t>(&target));
    EXPECT_EQ(context.Dr7, w.control);
    watchpoint_set(&target, 8, false);
    // The old fields have to be cleared first: ORing length 2 into 3 would leave 3, which is four
    // bytes. The result is 0xB0301.
    EXPECT_EQ(w.control, 0x300u | 1 | (3u << 16) | (2u << 18));
    watchpoint_clear();
    EXPECT_EQ(w.address[0], 0u);
    EXPECT_EQ(w.control & 1, 0u);
    ASSERT_TRUE(GetThreadContext(self, &context));
    EXPECT_EQ(context.Dr0, 0u);
    // Unregistered before the handle is closed, so that the list never holds a closed handle.
    watchpoint_unregister_thread(self);
    EXPECT_EQ(w.thread_count, 0u);
    CloseHandle(self);
}

}  // namespace
