// SDK notifications: one-shot delivery by handle, notification lists fired in attach order,
// closes from inside a callback and from another thread, and misuse reported.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_notify.h"
#include "sl/qel_sl_thread.h"
#include "tests/support/sdk_test_pair.h"

using qel::sl::handle_t;
using qel::sl::notify_list_t;

namespace {

class QelSlNotify : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0); }
    void TearDown() override
    {
        EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_NOTIFY), 0u);
        qel::sl::handle_table_finalize();
    }
    static uint32_t live() { return qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_NOTIFY); }

    SdkTestPair pair_;
};

// What the callbacks saw, in order.
struct Call {
    handle_t handle;
    uint32_t argument;
    uint64_t value;
    uint64_t user;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;

void record(handle_t handle, uint32_t argument, uint64_t value, uint64_t user)
{
    calls.push_back({handle, argument, value, user});
}

handle_t make(qel::sl::notify_callback_t callback, uint64_t user)
{
    handle_t h = 0;
    EXPECT_EQ(qel::sl::notify_create(&h, callback, user, nullptr), &h);
    EXPECT_NE(h, 0u);
    return h;
}

TEST_F(QelSlNotify, SendDeliversOnceAndIgnoresDeadHandles)
{
    calls.clear();
    const handle_t h = make(record, 77);
    qel::sl::notify_send(h, 5, 0x1234);
    qel::sl::notify_send(h, 6, 0x5678);  // fired already: nothing runs
    EXPECT_EQ(calls, (std::vector<Call>{{h, 5, 0x1234, 77}}));

    // Handle 0, a closed handle and a handle of another type do nothing.
    handle_t other = 0;
    alignas(16) int object = 0;
    qel::sl::handle_create(&other, &object, qel::sl::HANDLE_TYPE_EVENT);
    qel::sl::notify_close(h);
    EXPECT_EQ(live(), 0u);
    for (handle_t dead : {handle_t{0}, h, other}) {
        qel::sl::notify_send(dead, 1, 1);
        qel::sl::notify_close(dead);
    }
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(qel::sl::handle_release(other), 0);
}

// An allocator that has nothing to give.
class EmptyAllocator : public qel::isl_allocator {
public:
    void* allocate(uint32_t, uint32_t) override { return nullptr; }
    void* reallocate(void*, uint32_t, uint32_t) override { return nullptr; }
    void free(void*) override {}
};

TEST_F(QelSlNotify, AllocationFailureGivesHandleZeroAndIsReported)
{
    EmptyAllocator empty;
    handle_t h = 99;
    qel::sl::notify_create(&h, record, 0, &empty);
    EXPECT_EQ(h, 0u);
    EXPECT_NE(pair_.debugger().find("sdk/qel_lib4/source/sl/qel_csl_notify(109)"), std::string::npos);
}

// ---- lists ----

notify_list_t* attach_target = nullptr;
handle_t late = 0;

// Records, and the first time also attaches a further notification to the list being fired.
void record_and_attach(handle_t handle, uint32_t argument, uint64_t value, uint64_t user)
{
    record(handle, argument, value, user);
    if (attach_target && !late) {
        late = make(record, 4);
        qel::sl::notify_attach(attach_target, late);
    }
}

TEST_F(QelSlNotify, ListFiresInAttachOrderWithItsValueAndCatchesLateAttachments)
{
    calls.clear();
    late = 0;
    notify_list_t list;
    qel::sl::notify_list_init(&list, 0xABC);
    attach_target = &list;
    const handle_t a = make(record, 1), b = make(record_and_attach, 2), c = make(record, 3);
    qel::sl::notify_attach(&list, a);
    qel::sl::notify_attach(&list, b);
    // The object form attaches the same way.
    qel::sl::notify_list_attach(&list, static_cast<qel::csl_notify*>(qel::sl::handle_get(c, qel::sl::HANDLE_TYPE_NOTIFY)));
    EXPECT_EQ(list.items.count(), 3u);

    qel::sl::notify_list_send(&list, 9);
    attach_target = nullptr;
    EXPECT_EQ(calls, (std::vector<Call>{{a, 9, 0xABC, 1}, {b, 9, 0xABC, 2}, {c, 9, 0xABC, 3}, {late, 9, 0xABC, 4}}));
    EXPECT_TRUE(list.items.empty());
    for (handle_t h : {a, b, c, late}) {
        EXPECT_EQ(static_cast<qel::csl_notify*>(qel::sl::handle_get(h, qel::sl::HANDLE_TYPE_NOTIFY))->list, nullptr);
        qel::sl::notify_close(h);
    }
    qel::sl::notify_list_destroy(&list);
}

TEST_F(QelSlNotify, DetachingLeavesTheOthersAndMisuseIsReported)
{
    calls.clear();
    notify_list_t list, other;
    qel::sl::notify_list_init(&list, 1);
    qel::sl::notify_list_init(&other, 2);
    const handle_t a = make(record, 1), b = make(record, 2), c = make(record, 3), d = make(record, 4);
    for (handle_t h : {a, b, c}) qel::sl::notify_attach(&list, h);
    qel::sl::notify_attach(&other, d);

    // A second list for a notification that names one already: reported, and it stays put.
    qel::sl::notify_attach(&other, a);
    EXPECT_NE(pair_.debugger().find("qel_csl_notify(172)"), std::string::npos);
    // Detaching from a list it does not name: reported, and it stays put.
    qel::sl::notify_list_detach(&other, b);
    EXPECT_NE(pair_.debugger().find("qel_csl_notify(189)"), std::string::npos);
    EXPECT_EQ(list.items.count(), 3u);
    EXPECT_EQ(other.items.count(), 1u);

    // Closing an attached notification that never fired takes it out; so does a detach.
    qel::sl::notify_close(a);
    qel::sl::notify_list_detach(&list, b);
    EXPECT_EQ(list.items.count(), 1u);
    EXPECT_EQ(list.items.first, qel::sl::handle_get(c, qel::sl::HANDLE_TYPE_NOTIFY));

    // Destroying a list detaches what is left; those stay alive and can still be sent to.
    qel::sl::notify_list_destroy(&list);
    qel::sl::notify_list_destroy(&other);
    EXPECT_EQ(live(), 3u);
    qel::sl::notify_send(c, 7, 8);
    qel::sl::notify_send(d, 7, 8);
    EXPECT_EQ(calls, (std::vector<Call>{{c, 7, 8, 3}, {d, 7, 8, 4}}));
    for (handle_t h : {b, c, d}) qel::sl::notify_close(h);
}

// ---- closes during a delivery ----

struct SelfClose {
    bool send_again;        // sends to itself before closing
    bool live_after_close;  // its handle was still live right after the close
    int runs;
};

void close_self(handle_t handle, uint32_t, uint64_t, uint64_t user)
{
    auto* s = reinterpret_cast<SelfClose*>(user);
    ++s->runs;
    if (s->send_again) qel::sl::notify_send(handle, 2, 0);
    qel::sl::notify_close(handle);
    s->live_after_close = qel::sl::handle_get(handle, qel::sl::HANDLE_TYPE_NOTIFY) != nullptr;
}

TEST_F(QelSlNotify, CloseFromInsideItsOwnCallbackFreesItAfterTheCallback)
{
    // Sending to itself while its delivery runs does nothing, so the close that follows is
    // still deferred to the end of the first delivery.
    for (bool send_again : {false, true}) {
        SCOPED_TRACE(send_again);
        SelfClose s{send_again, false, 0};
        notify_list_t list;
        qel::sl::notify_list_init(&list, 0);
        const handle_t h = make(close_self, reinterpret_cast<uint64_t>(&s));
        qel::sl::notify_attach(&list, h);
        qel::sl::notify_list_send(&list, 1);
        EXPECT_EQ(s.runs, 1);
        EXPECT_TRUE(s.live_after_close);
        EXPECT_EQ(live(), 0u);
        qel::sl::notify_list_destroy(&list);
    }
}

// The callback holds its delivery open until the closing thread has called notify_close and
// then watches that the close does not return meanwhile.
struct HeldDelivery {
    std::atomic<bool> entered{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> closed{false};
    bool closed_during_callback = false;
    handle_t handle = 0;
};

void hold(handle_t, uint32_t, uint64_t, uint64_t user)
{
    auto* h = reinterpret_cast<HeldDelivery*>(user);
    h->entered = true;
    while (!h->closing) qel::sl::thread_yield();
    for (int i = 0; i < 2000; ++i) {
        if (h->closed) h->closed_during_callback = true;
        qel::sl::thread_yield();
    }
}

int close_from_thread(void* argument)
{
    auto* h = static_cast<HeldDelivery*>(argument);
    while (!h->entered) qel::sl::thread_yield();
    h->closing = true;
    qel::sl::notify_close(h->handle);
    h->closed = true;
    return 0;
}

TEST_F(QelSlNotify, CloseFromAnotherThreadWaitsForTheCallback)
{
    HeldDelivery held;
    held.handle = make(hold, reinterpret_cast<uint64_t>(&held));
    handle_t thread = 0;
    qel::sl::thread_create(&thread, close_from_thread, &held, "notify closer", 0, 0, 0);
    ASSERT_NE(thread, 0u);
    qel::sl::notify_send(held.handle, 1, 0);
    EXPECT_EQ(qel::sl::thread_join(thread), 0);
    EXPECT_FALSE(held.closed_during_callback);
    EXPECT_TRUE(held.closed);
    EXPECT_EQ(live(), 0u);
}

}  // namespace
