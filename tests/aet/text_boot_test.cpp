// Text in a module run: the data boot reads the font map and the font image face, and the
// debug text screen is drawn into sprite layer 4 in the debug pause mode.
#include <gtest/gtest.h>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/aet/font_image.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "port/frame_timer.h"
#include "tests/support/boot_root.h"
#include "tools/datagen/font_writers.h"

namespace {

TEST(TextBoot, TheBootReadsBothFilesAndThePauseShowsTheDebugText)
{
    BootModule module;
    module.root().put("rom/fontmap.bin", datagen::sample_fontmap());
    module.root().put("rom/font_image/font_kanteiryu.bin", datagen::sample_font_face());
    ASSERT_EQ(module.start(), 0);
    FrameRecord frame{};
    for (int i = 0; i < 600 && !get_font_map_mgr()->loaded; ++i) ASSERT_EQ(module.frame(&frame), 0);
    ASSERT_TRUE(get_font_map_mgr()->loaded);
    const app::FontDesc* font1 = font_map_get_font_data(1)->desc;
    EXPECT_EQ(font1->chara.size(), 65536u) << "the file's table replaced the default one";
    EXPECT_EQ(font1->getCharaData('A').row, 2);
    EXPECT_EQ(font_map_get_font_data(2)->desc->proportional, 1);
    EXPECT_FALSE(font_image_is_loading());

    // The debug text of a frame is drawn only in the pause mode, and cleared either way.
    set_pause_mode(1);
    dbg_text_locate(0, 0);
    dbg_text_printf("PAUSE");
    spr_clear_all();
    dbg_text_draw();
    EXPECT_FALSE(get_spr_mgr()->list(4, 7).empty());
    EXPECT_EQ(dbg_text_screen().chars[0], 0);
    set_pause_mode(0);
    spr_clear_all();
    module.stop();
    EXPECT_EQ(get_font_map_mgr(), nullptr);
}

}  // namespace
