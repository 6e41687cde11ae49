// The sprite lists and the font maps of the text tests: made for the test when nothing else
// made them, emptied before and after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "platform/kovra_platform.h"

// What the module printed since the last call.
inline std::string printed()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    return s;
}

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        owns_sprites_ = get_spr_mgr() == nullptr;
        if (owns_sprites_) spr_mgr_create();
        owns_fonts_ = get_font_map_mgr() == nullptr;
        if (owns_fonts_) {
            font_map_create();
            print_gc_default_font_create();
        }
        spr_clear_all();
        spr_set_draw_layer(0);
    }
    void TearDown() override
    {
        spr_clear_all();
        if (owns_fonts_) {
            print_gc_default_font_destroy();
            font_map_destroy();
        }
        if (owns_sprites_) spr_mgr_destroy();
    }
    bool owns_sprites_ = false, owns_fonts_ = false;
};
