// Test fixture of the render passes: the GL layer's draw fixture with its programs, the
// texture manager, and the render-pass record made and filled as the game initialisation does
// (pass textures, shadow and filter programs). Helpers read the GPU markers of the fixture's
// context as a tree.
#pragma once

#include <string>
#include <vector>

#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/render/texture.h"
#include "platform/kovra_d3d11.h"
#include "port/gl/gl_program.h"
#include "port/module_heap.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace render_test {

// One GPU event with the events begun inside it.
struct Event {
    std::string name;
    std::vector<Event> children;
    bool ended = false;
};

class RenderPassFixture : public gl_test::DrawFixture {
protected:
    static void SetUpTestSuite()
    {
        owns_heap_ = !module_heap_exists();
        if (owns_heap_) module_heap_create();
    }
    static void TearDownTestSuite()
    {
        if (owns_heap_) module_heap_destroy();
    }
    void SetUp() override
    {
        DrawFixture::SetUp();
        ktgl_init_programs();
        create_texture_manager();
        init_texture_manager();
        light_set_construct();
        create_object_manager();
        init_object_manager();
        reset_object_lists();
        create_render_pass();
        rndpass_create(0, 0);
        rp_ = get_render_pass();
        ASSERT_NE(rp_, nullptr);
        kp_d3d11_clear_record(context_);
    }
    void TearDown() override
    {
        imgf_clear_requests();
        destroy_render_pass();
        release_object_buffer();
        destroy_object_manager();
        destroy_texture_manager();
        light_set_construct();
        DrawFixture::TearDown();
    }

    // The markers recorded since the last clear, as a tree of top-level events.
    std::vector<Event> events() const
    {
        std::vector<KP_D3D11_MARKER> m(4096);
        m.resize(kp_d3d11_markers(context_, m.data(), UINT(m.size())));
        size_t i = 0;
        return parse(m, i);
    }
    // The events from marker i up to the end that closes their parent (or the last marker).
    static std::vector<Event> parse(const std::vector<KP_D3D11_MARKER>& m, size_t& i)
    {
        std::vector<Event> out;
        while (i < m.size()) {
            if (m[i].kind != 1) return out;  // the parent's end: the caller takes it
            Event e;
            e.name = std::string(m[i].name, m[i].name + std::char_traits<char16_t>::length(m[i].name));
            ++i;
            e.children = parse(m, i);
            if (i < m.size()) {
                e.ended = true;
                ++i;
            }
            out.push_back(std::move(e));
        }
        return out;
    }
    static const Event* find(const std::vector<Event>& list, const std::string& name)
    {
        for (const Event& e : list)
            if (e.name == name) return &e;
        return nullptr;
    }
    static std::vector<std::string> names(const std::vector<Event>& list)
    {
        std::vector<std::string> out;
        for (const Event& e : list) out.push_back(e.name);
        return out;
    }
    static bool all_ended(const std::vector<Event>& list)
    {
        for (const Event& e : list)
            if (!e.ended || !all_ended(e.children)) return false;
        return true;
    }
    // The SDK texture behind a GL texture name.
    uint32_t sdk_handle(uint32_t name) const { return name ? gl_->textures.entries[name - 1].handle : 0; }
    const float* vertex_env(uint32_t i) const { return gl_->programs.params[i]; }
    const float* fragment_env(uint32_t i) const { return gl_->programs.params[36 + i]; }
    const float* fragment_local(uint32_t i) const { return gl_->programs.params[64 + i]; }

    RenderPass* rp_ = nullptr;
    static inline bool owns_heap_ = false;
};

}  // namespace render_test
