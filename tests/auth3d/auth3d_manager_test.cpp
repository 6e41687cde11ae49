// The manager: category and uid references, loads in flight, shared scene texts, the order of
// the live handles and the task's restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/auth3d/a3d_root.h"
#include "tools/datagen/props_text.h"

namespace {

// Sets up two archives for checking how loads are shared and counted. A category counts the
// requests made for it, and a uid counts the handles that use it while holding a single reference
// to its category. Loads finish in settle(), so the state between a request and settle() is a load
// in flight. The scene sizes 10, 20 and 30 differ, so a last frame tells which text was read.
class A3dManager : public A3dTest {
protected:
    void SetUp() override
    {
        A3dTest::SetUp();
        put_category("CAT_A", {{"SCENE_A", "play_control.size=10\n"}, {"SCENE_A2", "play_control.size=20\n"}});
        put_category("CAT_B", {{"SCENE_B", "play_control.size=30\n"}});
    }
    static a3d::CategoryData* category(const char* name) { return a3d::find_category(name); }
};

TEST_F(A3dManager, CategoriesCountTheirReferences)
{
    a3d::category_load_req("CAT_A");
    a3d::category_load_req("CAT_A");
    // State 1 is a load under way and 0 is nothing loaded. The second request adds a reference to
    // the same load.
    EXPECT_EQ(category("CAT_A")->load_state, 1);
    EXPECT_FALSE(a3d::category_load_is_done("CAT_A"));
    settle();
    EXPECT_TRUE(a3d::category_load_is_done("CAT_A"));
    EXPECT_EQ(category("CAT_A")->farc.get_count(), 2);

    // Two requests need two frees: the first leaves the archive in memory, the second drops the
    // data.
    a3d::category_free("CAT_A");
    EXPECT_TRUE(a3d::category_load_is_done("CAT_A"));
    a3d::category_free("CAT_A");
    EXPECT_EQ(category("CAT_A")->load_state, 0);
    EXPECT_EQ(category("CAT_A")->data, nullptr);
    EXPECT_EQ(output(), "");
    a3d::category_free("CAT_A");
    EXPECT_EQ(output(), "Error: Doubly free\n");
    // The extra free is reported and the count stays at 0. At -1, the next request would bring it
    // to 0 and the category would look unused.
    EXPECT_EQ(category("CAT_A")->ref_count, 0);
}

TEST_F(A3dManager, FreeingALoadInFlightCancelsIt)
{
    a3d::category_load_req("CAT_B");
    // Takes away the last reference before the archive has arrived.
    a3d::category_free("CAT_B");
    EXPECT_EQ(category("CAT_B")->load_state, 0);
    settle();
    EXPECT_EQ(category("CAT_B")->load_state, 0);  // the cancelled load delivers nothing
    // A cancelled category must be able to load again from the start.
    a3d::category_load_req("CAT_B");
    EXPECT_EQ(category("CAT_B")->load_state, 1);
    settle();
    EXPECT_TRUE(a3d::category_load_is_done("CAT_B"));
    a3d::category_free("CAT_B");
}

TEST_F(A3dManager, UnknownAndNullNames)
{
    a3d::category_load_req("NOPE");
    // An unknown category counts as done, so a wait on a mistyped name ends; the log line is the
    // sign of the mistake.
    EXPECT_TRUE(a3d::category_load_is_done("NOPE"));
    a3d::category_free("NOPE");
    EXPECT_EQ(output(), "a3d::Auth3dManager::category_load_req: category [NOPE] not found in auth_3d_db.\n"
                        "a3d::Auth3dManager::category_load_is_done: category [NOPE] not found in auth_3d_db.\n"
                        "a3d::Auth3dManager::category_free: category [NOPE] not found in auth_3d_db.\n");
    // Case counts.
    EXPECT_EQ(a3d::find_category("cat_a"), nullptr);
    // Null is accepted without a message, unlike an unknown name.
    a3d::category_load_req(nullptr);
    a3d::category_free(nullptr);
    EXPECT_TRUE(a3d::category_load_is_done(nullptr));
    EXPECT_EQ(output(), "");
}

TEST_F(A3dManager, AnArchiveThatFailsIsTheFatalDataErrorNamingIt)
{
    // "CAT_MISSING" is in the database but has no archive: its scenes would play empty.
    int32_t h = load_handle("SCENE_GONE");
    // A failed load also counts as done, so the scene waiting on it goes on and becomes loaded
    // with no content; its last frame is 0.
    EXPECT_TRUE(a3d::category_load_is_done("CAT_MISSING"));
    EXPECT_EQ(BootModule::take_data_error(), "rom/auth_3d/CAT_MISSING.farc");
    ASSERT_TRUE(a3d::handle_is_loaded(h));
    EXPECT_EQ(a3d::handle_get_last_frame(h), 0.0f);
    // Other loads go on.
    a3d::category_load_req("CAT_B");
    settle();
    EXPECT_TRUE(a3d::category_load_is_done("CAT_B"));
    a3d::category_free("CAT_B");
    a3d::Handle::release(h);
    // The reference was counted although the load failed, so the release has to return it like any
    // other.
    EXPECT_EQ(category("CAT_MISSING")->ref_count, 0);
}

TEST_F(A3dManager, AUidOutsideEveryCategoryNeverLoadsAndTouchesNone)
{
    int32_t h = load_handle("SCENE_LOST", 6);
    EXPECT_FALSE(a3d::handle_is_loaded(h));
    // With no category to load from, the request must not add a reference to some other category
    // by mistake.
    for (const auto& c : manager()->categories) EXPECT_EQ(c.ref_count, 0) << c.name;
    a3d::Handle::release(h);
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_LOST"))->ref_count, 0);
    // Release must not give back a category reference that was never taken; doing so would log a
    // double free.
    EXPECT_EQ(output().find("Doubly"), std::string::npos);
}

TEST_F(A3dManager, HandlesOfOneUidShareItsText)
{
    int32_t a = load_handle("SCENE_A");
    int32_t b = load_handle("SCENE_A");
    a3d::UidData* u = a3d::Auth3dManager::get_uid_data(uid("SCENE_A"));
    // Two handles give two references on the uid but one on the category, because the uid takes
    // its category reference once.
    EXPECT_EQ(u->ref_count, 2);
    EXPECT_EQ(category("CAT_A")->ref_count, 1);
    a3d::Handle::release(a);
    // The text stays parsed while b uses it. The second release drops the text and, with it, the
    // category.
    EXPECT_TRUE(u->parsed);
    EXPECT_EQ(a3d::handle_get_last_frame(b), 10.0f);
    a3d::Handle::release(b);
    EXPECT_FALSE(u->parsed);
    EXPECT_EQ(u->load_state, 0);
    EXPECT_EQ(category("CAT_A")->load_state, 0);
}

TEST_F(A3dManager, ASecondRequestOfOneHandleIsIgnored)
{
    int32_t h = load_handle("SCENE_A");
    a3d::Scene* s = a3d::handle_scene(h);
    // If this request counted again, the one release below would leave a reference behind and
    // CAT_A would stay loaded.
    a3d::Auth3dManager::uid_load_req(h);
    EXPECT_EQ(s->load_state, 2);
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_A"))->ref_count, 1);
    a3d::Handle::release(h);
    EXPECT_EQ(category("CAT_A")->ref_count, 0);
}

TEST_F(A3dManager, ReleasingWhileWaitingDropsBothReferences)
{
    int32_t h = a3d::Handle::create(uid("SCENE_B"));
    a3d::Auth3dManager::uid_load_req(h);
    EXPECT_EQ(category("CAT_B")->load_state, 1);
    // Released before settle(), so both the uid and its category are still waiting and both counts
    // must be undone.
    a3d::Handle::release(h);
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_B"))->ref_count, 0);
    EXPECT_EQ(category("CAT_B")->ref_count, 0);
    EXPECT_EQ(category("CAT_B")->load_state, 0);
    // One free too many on a known uid is reported as a double free and leaves its count alone.
    a3d::Auth3dManager::uid_free(uid("SCENE_B"));
    EXPECT_EQ(output(), "Error: Doubly free\n");
    a3d::Auth3dManager::uid_free(-1);
    // This name resolves to -1, so it is as silent as the line above; 77 is a real number with no
    // entry and is the one reported.
    a3d::Auth3dManager::uid_free(uid("SCENE_OFF"));
    a3d::Auth3dManager::uid_free(77);
    EXPECT_EQ(output(), "Error:a3d::Auth3dManager::uid_free: 77 not found in auth_3d_db\n");
}

// Records the order in which scenes start.
class StartOrder : public a3d::EventListener {
public:
    // Stores the value and not the pointer, so the list can be compared after the handles are
    // released.
    void on_start(const int32_t* handle) override { handles.push_back(*handle); }
    std::vector<int32_t> handles;
};

TEST_F(A3dManager, UpdatesRunInHandleOrderAndSurviveARelease)
{
    int32_t a = load_handle("SCENE_A"), b = load_handle("SCENE_A2"), c = load_handle("SCENE_B");
    StartOrder order;
    // Enabled in the order c, a, b so that the expected a, c can only come from the manager's own
    // ordering.
    for (int32_t h : {c, a, b}) {
        a3d::handle_add_listener(h, &order);
        a3d::handle_set_enable(h, true);
    }
    // Takes out the middle entry; the update has to pass from a to c without a gap or a bad
    // handle.
    a3d::Handle::release(b);
    manager()->ctrl();
    EXPECT_EQ(order.handles, (std::vector<int32_t>{a, c}));
    // The scenes know the listener by its address, so they are released while order still exists.
    a3d::Handle::release(a);
    a3d::Handle::release(c);
}

TEST_F(A3dManager, TaskInitForgetsEveryHandle)
{
    int32_t h = load_handle("SCENE_A");
    ASSERT_TRUE(a3d::handle_is_valid(h));
    output();
    a3d::set_manager_flag(3);
    // Init also clears the manager flag set just above, and the handle is left invalid without a
    // release.
    EXPECT_TRUE(a3d::get_auth3d_task()->init());
    EXPECT_FALSE(a3d::handle_is_valid(h));
    EXPECT_TRUE(manager()->active_handles.empty());
    EXPECT_EQ(a3d::get_manager_flag(), 0);
    // The reference stays with the uid: init releases nothing.
    EXPECT_EQ(a3d::Auth3dManager::get_uid_data(uid("SCENE_A"))->ref_count, 1);
    a3d::dump_handles();
    // With every slot free, the dump prints its header and the table length and no entries.
    EXPECT_EQ(output(), "# dump internal a3d::Handle buffer.\nbuf.length: 96\n");
}

TEST_F(A3dManager, StaleHandlesInTheListAreReportedEachStep)
{
    int32_t h = load_handle("SCENE_A");
    output();
    // 0x12345 is 74565, whose slot 0x2345 lies far outside the table. Control and display must
    // each report it and carry on, without reading that slot.
    manager()->active_handles.push_back(0x12345);
    manager()->ctrl();
    manager()->disp();
    EXPECT_EQ(output(), "a3d::Auth3dManager::ctrl: bad handle(74565)\na3d::Auth3dManager::disp: bad handle(74565)\n");
    // Removed by hand because no release would take it out; the dump that follows then shows the
    // live scene in slot 0.
    manager()->active_handles.pop_back();
    a3d::dump_handles();
    EXPECT_NE(output().find("buf.0:    0 SCENE_A\n"), std::string::npos);
    a3d::Handle::release(h);
}

}  // namespace
