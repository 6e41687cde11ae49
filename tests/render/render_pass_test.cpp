// The render pass driver and the scene passes: the record after creation, the switches and their
// ranges, the pre-process callbacks, the texture groups, and what a frame of passes does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arcade/src/render/light.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/stage/stage_systems.h"
#include "arcade/src/stage/stage_task.h"
#include "platform/kovra_platform.h"
#include "tests/render/render_pass_fixture.h"
#include "tools/datagen/light_writers.h"

namespace {

using render_test::Event;

// Runs single passes or a whole frame on the fixture's context and checks the traces they leave:
// the recorded events, state read back through getters and GL, texture bytes, and two logs filled
// by callbacks. Tests put in place the switches, callbacks or queued draws they need, then run the
// pass, because a disabled pass runs nothing. The two logs are statics that outlive a test, so
// each test that reads one empties it first. Queued draws carry pointers into a static array,
// which lets the passes read them after the queueing helper has returned.
class RenderPassTest : public render_test::RenderPassFixture {};

std::vector<int>& callback_log()
{
    static std::vector<int> v;
    return v;
}
// The data pointer is read when the pass runs, not at registration, so the int it points to must
// still be alive then.
void record_callback(void* data) { callback_log().push_back(*static_cast<int*>(data)); }

// A draw queued into a display list: the list it stands for, the pass that drew it, the
// reflection clip plane's w and shader parameter 25 at that moment.
struct ListDraw {
    int32_t list;
    int32_t pass;
    float clip_w;
    int32_t reflection_phase;
};
std::vector<ListDraw>& list_draws()
{
    static std::vector<ListDraw> v;
    return v;
}
// One slot per list number, each holding its own index, so numbers 0 to 22 fit. Static storage
// keeps the addresses valid until a pass draws the queue, and for a second pass over the same
// queue.
int32_t g_list_ids[23];
void record_list_draw(void* data)
{
    float clip[4] = {};
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 22, clip);
    list_draws().push_back({*static_cast<int32_t*>(data), rndpass_get_current_pass(), clip[3], get_shader_param(25)});
}
void queue_lists(std::initializer_list<int32_t> lists)
{
    for (int32_t l : lists) {
        g_list_ids[l] = l;
        entry_object_func(record_list_draw, &g_list_ids[l], l);
    }
}
// Keeps the order of drawing, so comparing the result checks the sequence as well as the set of
// lists.
std::vector<int32_t> lists_of_pass(int32_t pass)
{
    std::vector<int32_t> out;
    for (const ListDraw& d : list_draws())
        if (d.pass == pass) out.push_back(d.list);
    return out;
}

TEST_F(RenderPassTest, CreationSetsTheDefaultsAndMakesTheTextures)
{
    for (int32_t n = 0; n < kRenderPassCount; ++n)
        EXPECT_EQ(get_render_pass_enable(n), (n == 1 || n == 2 || n == 3 || n == 4 || n == 6) ? 0 : 1) << n;
    EXPECT_EQ(rp_->reflection_mode, 1);
    EXPECT_EQ(rp_->reflection_blur_count, 1);
    EXPECT_EQ(rp_->shadow, get_shadow());
    ASSERT_NE(rp_->shadow, nullptr);
    const int32_t sizes[kPassTextureCount][2] = {{512, 256}, {512, 256}, {256, 256}, {256, 256}, {256, 256},
                                                 {256, 256}, {256, 256}, {256, 256}, {256, 256}, {256, 256}};
    for (int32_t i = 0; i < kPassTextureCount; ++i) {
        EXPECT_EQ(rp_->textures[i].get_width(), sizes[i][0]) << i;
        EXPECT_EQ(rp_->textures[i].get_height(), sizes[i][1]) << i;
        // Only the first three textures, indices 0 to 2, carry a depth texture.
        EXPECT_EQ(rp_->textures[i].depth_texture != nullptr, i <= 2) << i;
    }
    EXPECT_EQ(rp_->textures[3].color_texture->internal_format, GL_RGBA16F);
    EXPECT_EQ(imgf_get_program_refs(), 1);
}

TEST_F(RenderPassTest, SettingsKeepTheirRanges)
{
    // The mask is limited to 0..7 as a number, not cut to its low bits: 9 gives 7, where 9 & 7
    // would give 1.
    rndpass_set_show_vector_mask(9);
    int32_t mask = -1;
    rndpass_get_show_vector_mask(&mask);
    EXPECT_EQ(mask, 7);
    rndpass_set_show_vector_mask(-3);
    rndpass_get_show_vector_mask(&mask);
    EXPECT_EQ(mask, 0);

    // Neither value is kept as given: the first, -1, comes back as 0.05 and the second, 1, as 0.
    rndpass_set_show_vector_params(-1.0f, 1.0f);
    float a = 0, b = 0;
    rndpass_get_show_vector_params(&a, &b);
    EXPECT_EQ(a, 0.05f);
    EXPECT_EQ(b, 0.0f);

    // Pass numbers outside 0..13, indices outside 0..2 and groups outside 0..8 are ignored.
    set_render_pass_enable(14, 1);
    set_render_pass_enable(-1, 1);
    EXPECT_EQ(get_render_pass_enable(14), 0);
    rndpass_set_reflection_texture_index(3);
    EXPECT_EQ(rndpass_get_reflection_texture_index(), 0);
    EXPECT_EQ(rndpass_get_texture(9), nullptr);
    EXPECT_EQ(rndpass_get_texture(-1), nullptr);
    EXPECT_EQ(rndpass_get_texture_at(0, 3), nullptr);
    // Starting from 1 shows that a pass number out of range still writes a zero to the output,
    // rather than leaving it alone.
    uint32_t cpu = 1, gpu = 1;
    rndpass_get_pass_time(20, &cpu, &gpu);
    EXPECT_EQ(cpu, 0u);
}

TEST_F(RenderPassTest, TextureGroupsSelectByTheirIndex)
{
    EXPECT_EQ(rndpass_get_texture(0), &rp_->textures[2]);
    // Group 0 has two textures for three indices: index 0 selects textures[2], while 1 and 2 both
    // select textures[0].
    for (int32_t i : {1, 2}) {
        rndpass_set_reflection_texture_index(i);
        EXPECT_EQ(rndpass_get_texture(0), &rp_->textures[0]) << i;
    }
    rndpass_set_refraction_texture_index(2);
    EXPECT_EQ(rndpass_get_texture(1), &rp_->textures[1]);
    // Groups 2 to 8 sit one slot further on in the array: group 2 is textures[3] and group 8 is
    // textures[9].
    for (int32_t g = 2; g < kPassTextureGroupCount; ++g) EXPECT_EQ(rndpass_get_texture(g), &rp_->textures[g + 1]);
    EXPECT_EQ(rndpass_get_texture_at(0, 0), &rp_->textures[2]);
    EXPECT_EQ(rndpass_get_texture_at(8, 0), &rp_->textures[9]);
}

TEST_F(RenderPassTest, UnregisteringRemovesTheFirstCallbackOfTheKind)
{
    int k0 = 0, k1 = 1, k0b = 10;
    rendpass_register_callback(0, record_callback, &k0);
    rendpass_register_callback(1, record_callback, &k1);
    rendpass_register_callback(0, record_callback, &k0b);
    rendpass_register_callback(2, nullptr, nullptr);  // a null function is skipped
    // Two callbacks of kind 0 are registered, with values 0 and 10. This removes the earlier one,
    // so the log below reads 1, 10 in order of registration. Kind 7 has no callback, and removing
    // it changes nothing.
    rendpass_unregister_callback(0);
    rendpass_unregister_callback(7);
    // Pass 4 is off by default and would run no callbacks without this.
    set_render_pass_enable(4, 1);
    callback_log().clear();
    rndpass_render_pass(4);
    EXPECT_EQ(callback_log(), (std::vector<int>{1, 10}));
    // A disabled pass runs nothing and its time slots read 0.
    set_render_pass_enable(4, 0);
    callback_log().clear();
    rndpass_render_pass(4);
    EXPECT_TRUE(callback_log().empty());
    uint32_t cpu = 1, gpu = 1;
    rndpass_get_pass_time(4, &cpu, &gpu);
    EXPECT_EQ(cpu, 0u);
    EXPECT_EQ(gpu, 0u);
}

TEST_F(RenderPassTest, AFrameRunsThePassesInOrderAndEndsEveryEvent)
{
    // Set to 0 so that the 1 read after the frame can only come from the frame itself.
    rndpass_set_clear_before_post(0);
    rendpass_render_all_pass();
    const std::vector<Event> top = events();
    EXPECT_EQ(names(top), (std::vector<std::string>{"pass_shadow", "pass_clear", "pass_all_3d", "pass_show_vector",
                                                    "pass_post_process", "pass_sprite_adj_back", "pass_sprite",
                                                    "pass_sprite_adj", "pass_debug_print"}));
    EXPECT_TRUE(all_ended(top));
    const Event* scene = find(top, "pass_all_3d");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(names(scene->children),
              (std::vector<std::string>{"disp_object:z sort", "disp_object:z sort", "disp_object:z sort",
                                        "disp_object:opaque Z prepass", "disp_object:OPAQUE", "disp_object:PUNCH",
                                        "disp_object:alpha Z prepass", "disp_object:ALPHA"}));
    // The clear pass puts the switch back every frame.
    EXPECT_EQ(rndpass_get_clear_before_post(), 1);
    // The current pass number is not reset after the frame; it stays at the last pass, 13.
    EXPECT_EQ(rndpass_get_current_pass(), 13);
}

// Light 0 of no length gives the shadow the zero vector every frame, and the normalize's
// assertion once for that position: again only after the light has had a length.
TEST_F(RenderPassTest, AShadowLightOfNoLengthIsReportedOnce)
{
    const std::string line = "** ASSERT:fw/prj/vecmath/prj_vecmath:2115: `0' failed.";
    // Places light 0, runs the shadow pass three times and returns how often the assertion line
    // was printed. The output is cleared after the light is set, so only the passes' own messages
    // count. A result of 1 therefore means the first of three frames reported and the other two
    // kept quiet.
    const auto frames = [&](float x, float y, float z) {
        light_set_position(get_light(get_light_set(0), 0), x, y, z);
        kp_debug_output_clear();
        for (int i = 0; i < 3; ++i) rndpass_render_pass(0);
        std::string out(kp_debug_output_size(), '\0');
        // The extra byte leaves room for the terminator, and the resize trims the string to the
        // length the copy returns.
        out.resize(kp_debug_output_copy(out.data(), out.size() + 1));
        size_t count = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
        return count;
    };
    // Points into the shadow record, so it shows the latest direction without being fetched again.
    // It is read only before the passes are destroyed and created anew further down.
    const float* dir = rp_->shadow->light_dir;
    // 1e-40 is not zero, but its square is too small for a float and becomes 0, so this position
    // has no length either.
    for (const float y : {-0.0f, 1e-40f}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(frames(0.0f, y, 0.0f), 1u);
        EXPECT_EQ(dir[0], 0.0f);
        EXPECT_EQ(dir[1], 0.0f);
        EXPECT_EQ(dir[2], 0.0f);
        EXPECT_EQ(frames(0.0f, y, 0.0f), 0u) << "the same light, still of no length";
        // A light with a length prints nothing and arms the report again, which the next value of
        // y relies on to get its 1.
        EXPECT_EQ(frames(0.0f, 1.0f, 0.0f), 0u);
        // The direction points from the light towards the origin: a light at y = 1 gives -1.
        EXPECT_FLOAT_EQ(dir[1], -1.0f);
    }

    // The same light of no length is reported again after a module start's set-up of the passes
    // (a second module_start in the process), and after a lighting file sets light 0 anew (a
    // stage loaded again after a soft reset).
    const auto again = [&](const char* what, const std::function<void()>& anew) {
        SCOPED_TRACE(what);
        EXPECT_EQ(frames(0.0f, -0.0f, 0.0f), 1u);
        EXPECT_EQ(frames(0.0f, -0.0f, 0.0f), 0u);
        anew();
        EXPECT_EQ(frames(0.0f, -0.0f, 0.0f), 1u);
        EXPECT_EQ(frames(0.0f, 1.0f, 0.0f), 0u);
    };
    again("a module start", [&] {
        destroy_render_pass();
        create_render_pass();
        rndpass_create(0, 0);
        // The old record went with destroy_render_pass, so the fixture's pointer has to be fetched
        // again.
        rp_ = get_render_pass();
    });
    ASSERT_NE(rp_, nullptr);
    again("a lighting file", [&] {
        datagen::IblFileIn in;
        const int32_t sizes[6] = {2, 1, 2, 2, 2, 2};
        for (int i = 0; i < 6; ++i) in.images[i].size = sizes[i];
        in.lit_dir[0][1] = -0.0f;
        const datagen::Bytes bytes = datagen::ibl_file(in);
        ASSERT_EQ(LightTableProc::set_ibl_file(bytes.data(), bytes.size(), "./rom/ibl/ban.ibl"), 0);
    });
}

TEST_F(RenderPassTest, AnEmptyReflectionPassClearsItsTextureToTransparentBlack)
{
    RenderTexture* rt = rndpass_get_texture(0);
    ASSERT_NE(rt, nullptr);
    // Fills the texture with a visible colour first, so that zeros afterwards prove the pass
    // cleared it. The green of 0.5 is stored as 128, which confirms the fill arrived.
    ASSERT_EQ(rt->begin_render(0), 0);
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderTexture::end_render();
    ASSERT_EQ(level_bytes(sdk_handle(rt->get_texture_name()))[1], 128);
    // A colour unlike both the fill and transparent black, to show that the pass restores it after
    // its own clear.
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    set_render_pass_enable(2, 1);
    kp_d3d11_clear_record(context_);
    rndpass_render_pass(2);
    EXPECT_EQ(find(events(), "pass_reflect"), nullptr) << "no event without reflection objects";
    const std::vector<uint8_t> bytes = level_bytes(sdk_handle(rt->get_texture_name()));
    ASSERT_EQ(bytes.size(), size_t(256 * 256 * 4));
    // 997 is odd, so the samples move through all four channels instead of staying on one.
    for (size_t i = 0; i < bytes.size(); i += 997) EXPECT_EQ(bytes[i], 0) << i;
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.2f) << "the clear colour is kept";
}

TEST_F(RenderPassTest, TheSceneDrawBindsThePassTexturesByTheSwitches)
{
    set_render_pass_enable(2, 1);
    set_render_pass_enable(3, 1);
    rndpass_set_use_reflection_texture(1);
    rndpass_set_use_refraction_texture(1);
    rndpass_draw_objects(false);
    EXPECT_EQ(get_shader_param(43), 1);
    EXPECT_EQ(get_shader_param(44), 1);
    EXPECT_EQ(get_shader_param(45), 1);

    // The environment map's draw leaves the parameters as they are.
    set_shader_param(43, 7);
    rndpass_draw_objects(true);
    EXPECT_EQ(get_shader_param(43), 7);

    // The refraction switch is still on; turning pass 3 off is enough to bring parameters 44 and
    // 45 to 0.
    set_render_pass_enable(3, 0);
    rndpass_draw_objects(false);
    EXPECT_EQ(get_shader_param(44), 0);
    EXPECT_EQ(get_shader_param(45), 0);
}

TEST_F(RenderPassTest, TheScenePassDrawsOpaqueFloorPunchThenTranslucent)
{
    list_draws().clear();
    // Queued in a different order from the expected one, so the result shows the pass's order and
    // not the queue's. Lists 6 and 7 are queued too, but pass 7 does not draw them here.
    queue_lists({1, 2, 3, 0, 10, 11, 12, 6, 7});
    kp_d3d11_clear_record(context_);
    rndpass_render_pass(7);
    // The depth pre-passes are off by default; the floor reflection follows the opaque list in mode 1.
    EXPECT_EQ(lists_of_pass(7), (std::vector<int32_t>{0, 10, 12, 11, 3, 2, 1}));
    const std::vector<Event> top = events();
    const Event* scene = find(top, "pass_all_3d");
    ASSERT_NE(scene, nullptr);
    for (const char* group : {"disp_object:OPAQUE", "disp_object:PUNCH", "disp_object:ALPHA"})
        EXPECT_NE(find(scene->children, group), nullptr) << group;
    EXPECT_TRUE(all_ended(top));

    // Mode 2 moves the floor reflection into the reflection texture.
    list_draws().clear();
    // The lists are not queued again: drawing leaves them in place, so both passes below work on
    // the same queue. Lists 10, 12 and 11 move to pass 2 in the same order, and pass 7 keeps the
    // rest.
    rndpass_set_reflection_mode(2);
    set_render_pass_enable(2, 1);
    rndpass_render_pass(2);
    rndpass_render_pass(7);
    EXPECT_EQ(lists_of_pass(2), (std::vector<int32_t>{10, 12, 11}));
    EXPECT_EQ(lists_of_pass(7), (std::vector<int32_t>{0, 3, 2, 1}));
}

TEST_F(RenderPassTest, TheReflectionClipPlaneFollowsTheStage)
{
    create_task_stage();
    set_render_pass_enable(2, 1);
    for (int32_t stage : {10, 3}) {
        get_task_stage()->stage_number = stage;
        list_draws().clear();
        queue_lists({13});
        rndpass_render_pass(2);
        ASSERT_EQ(list_draws().size(), 1u) << stage;
        // Stage 10 has its own plane value, -0.8; stage 3 gets 1000.
        EXPECT_FLOAT_EQ(list_draws()[0].clip_w, stage == 10 ? -0.8f : 1000.0f);
        EXPECT_EQ(list_draws()[0].reflection_phase, 1);
        EXPECT_EQ(get_shader_param(25), 0) << "the phase ends with the pass";
        // Without this, list 13 would hold two draws on the second round and the size check of 1
        // would fail.
        reset_object_lists();
    }
    destroy_task_stage();
}

}  // namespace
