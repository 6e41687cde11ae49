// The GL layer's built-in programs in a run through the host: the application's start
// creates the default vertex and fragment programs and the highlight shader in the host's
// graphics record, and the module's stop gives all three back.
#include <gtest/gtest.h>

#include <string>

#include "gs/qel_gs.h"
#include "gs/qel_gs_state.h"
#include "port/gl/ktgl.h"
#include "tests/support/host_run.h"
#include "host/module_symbol.h"

namespace {

class GlProgramsHost : public HostRun {};

using GetContext = KtglContext* (*)();

// The record of a vertex (table 2) or pixel (table 3) shader handle in the host's record.
void* shader_slot(uint32_t table, uint32_t handle)
{
    const qel::gs::handle_table_t& t = qel::gs::current_state()->handle_tables[table];
    const uint32_t slot = (table == 2 ? handle : handle >> 16) - 1;
    return slot < t.capacity ? t.slots[slot] : nullptr;
}

TEST_F(GlProgramsHost, StartCreatesAndStopReleasesTheBuiltInPrograms)
{
    auto get_context = reinterpret_cast<GetContext>(
        module_symbol(reinterpret_cast<const void*>(session.start_function()), "_Z16ktgl_get_contextv"));
    ASSERT_NE(get_context, nullptr);

    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    KtglContext* c = get_context();
    ASSERT_NE(c, nullptr);
    ASSERT_GE(c->programs.program_count, 2u);
    const uint32_t vertex = uint32_t(c->programs.programs[0].handle & 0xFFFF);
    const uint32_t fragment = uint32_t(c->programs.programs[1].handle & 0xFFFF0000);
    const uint32_t highlight = c->programs.highlight_ps;
    ASSERT_NE(vertex, 0u);
    ASSERT_NE(fragment, 0u);
    ASSERT_NE(highlight, 0u);
    EXPECT_NE(shader_slot(2, vertex), nullptr);
    EXPECT_NE(shader_slot(3, fragment), nullptr);
    EXPECT_NE(shader_slot(3, highlight), nullptr);
    session.frame();

    EXPECT_EQ(session.stop(), 0);
    EXPECT_EQ(shader_slot(2, vertex), nullptr);
    EXPECT_EQ(shader_slot(3, fragment), nullptr);
    EXPECT_EQ(shader_slot(3, highlight), nullptr);
}

}  // namespace
