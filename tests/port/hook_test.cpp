// The hook registry: call order, the append flag, the pool limit and the switches.
#include <gtest/gtest.h>

#include <string>

#include "port/hook.h"

namespace {

// Listeners that append one letter to a shared string show which of them the hook registry called
// and in what order. Each test registers such listeners on numbered events, fires an event with
// hook_call and compares the string. The registry and the string are global, so the fixture
// initialises the one and clears the other before each test and terminates the registry
// afterwards.
std::string g_calls;
void record(void* object, void*) { g_calls += *static_cast<const char*>(object); }

// The address of each char tells its listener apart from others with the same callback; its value
// is the letter that gets logged.
char A = 'A', B = 'B', C = 'C', D = 'D', E = 'E';

// Changes event 5 from inside its own call, after logging its own letter.
void add_e_and_remove_c(void* object, void* arg)
{
    record(object, arg);
    hook_add(5, record, &E, 0);
    hook_remove(5, record, &C);
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        hook_init();
        g_calls.clear();
    }
    void TearDown() override { hook_term(); }
};

TEST_F(Hooks, OldestFirstWithAppendedListenersBeforeThem)
{
    ASSERT_TRUE(hook_add(5, record, &A, 0));
    ASSERT_TRUE(hook_add(5, record, &B, 0));
    ASSERT_TRUE(hook_add(5, record, &C, 0));
    // D is added last, but its flag of 1 puts it ahead of A, B and C.
    ASSERT_TRUE(hook_add(5, record, &D, 1));
    hook_call(5, nullptr);
    EXPECT_EQ(g_calls, "DABC");
}

TEST_F(Hooks, AppendOnEmptyEventIsCalledAndFound)
{
    ASSERT_TRUE(hook_add(9, record, &A, 1));
    hook_call(9, nullptr);
    EXPECT_EQ(g_calls, "A");
    EXPECT_TRUE(hook_remove(9, record, &A));
    EXPECT_FALSE(hook_remove(9, record, &A));
}

TEST_F(Hooks, DuplicatesAreRefused)
{
    EXPECT_TRUE(hook_add(1, record, &A, 0));
    // The flag is not part of an entry's identity, so the same callback and object are refused
    // again; another object or another event is accepted.
    EXPECT_FALSE(hook_add(1, record, &A, 1));
    EXPECT_TRUE(hook_add(1, record, &B, 0));
    EXPECT_TRUE(hook_add(2, record, &A, 0));
}

TEST_F(Hooks, ChangesDuringACall)
{
    hook_add(5, record, &A, 0);
    hook_add(5, add_e_and_remove_c, &B, 0);
    hook_add(5, record, &C, 0);
    hook_call(5, nullptr);
    EXPECT_EQ(g_calls, "AB");  // E added during the call is not called, C removed is skipped
    g_calls.clear();
    // B has to go first, or the second call would log it again and repeat its changes.
    hook_remove(5, add_e_and_remove_c, &B);
    hook_call(5, nullptr);
    EXPECT_EQ(g_calls, "AE");
}

TEST_F(Hooks, PoolOf128Entries)
{
    static char objects[129];
    // The limit is shared by all events: i % 60 spreads the entries over events 0 to 59, two or
    // three on each.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(hook_add(i % 60, record, &objects[i], 0)) << i;
    EXPECT_FALSE(hook_add(0, record, &objects[128], 0));
    // Object 7 sits on event 7 (7 % 60), and the entry it frees then serves event 0.
    ASSERT_TRUE(hook_remove(7, record, &objects[7]));
    EXPECT_TRUE(hook_add(0, record, &objects[128], 0));
}

TEST_F(Hooks, SwitchesOfEventsEntriesAndRegistry)
{
    hook_add(3, record, &A, 0);
    hook_add(3, record, &B, 0);

    EXPECT_TRUE(hook_disable_id(3));
    EXPECT_FALSE(hook_disable_id(3));
    hook_call(3, nullptr);
    EXPECT_EQ(g_calls, "");
    EXPECT_TRUE(hook_add(3, record, &C, 0));  // still works on a disabled event
    EXPECT_TRUE(hook_remove(3, record, &C));
    EXPECT_TRUE(hook_enable_id(3));

    EXPECT_TRUE(hook_disable(3, record, &A));
    EXPECT_FALSE(hook_disable(3, record, &A));
    EXPECT_FALSE(hook_is_enabled(3, record, &A));
    hook_call(3, nullptr);
    EXPECT_EQ(g_calls, "B");
    EXPECT_TRUE(hook_enable(3, record, &A));

    g_calls.clear();
    EXPECT_TRUE(hook_disable_all());
    hook_call(3, nullptr);
    EXPECT_EQ(g_calls, "");
    EXPECT_TRUE(hook_is_enabled(3, record, &A));  // entries stay enabled
    EXPECT_TRUE(hook_enable_all());
    EXPECT_FALSE(hook_enable_all());

    // TearDown terminates once more after this, which merely answers false.
    EXPECT_TRUE(hook_term());
    EXPECT_FALSE(hook_term());
    EXPECT_FALSE(hook_add(3, record, &D, 0));
    hook_call(3, nullptr);
    EXPECT_EQ(g_calls, "");
    EXPECT_FALSE(hook_enable_all());
}

}  // namespace
