// The sprite layer in a module run: the database read by the boot loaders, a resident set
// loaded by the data boot, and the lists emptied every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/aet/sprite_db.h"
#include "tests/support/boot_root.h"
#include "tools/datagen/sample_root.h"
#include "tools/datagen/sprite_writers.h"

namespace {

TEST(SpriteBoot, TheBootReadsTheDatabaseAndLoadsAResidentSet)
{
    BootModule module;
    module.root().put("rom/2d/spr_db.bin", datagen::sample_spr_db());
    // Every sprite set of the sample root: a set the boot asks for that is missing ends the run.
    const std::string sets = std::string(datagen::kDataPathPrefix) + "rom/2d/spr_";
    for (const datagen::SampleFile& f : datagen::sample_root_files())
        if (f.path.rfind(sets, 0) == 0) module.root().put(f.path.substr(datagen::kDataPathPrefix.size()), f.write());
    module.root().put("rom/2d/spr_sample.farc", datagen::sample_spr_set_farc());
    ASSERT_EQ(module.start(), 0);
    ASSERT_NE(get_spr_db(), nullptr);
    EXPECT_EQ(get_spr_db()->get_set(0).file_name, "spr_sample.bin");
    EXPECT_EQ(get_spr_db()->get_sprite(101).key, 1);

    FrameRecord frame{};
    for (int i = 0; i < 600 && !get_spr_mgr()->is_set_ready(0); ++i) ASSERT_EQ(module.frame(&frame), 0);
    ASSERT_TRUE(get_spr_mgr()->is_set_ready(0));
    EXPECT_EQ(spr_get_set_sprite_count(0), 3);

    // A record put outside a frame's display pass is thrown away by the next frame's clear.
    SprArgs args;
    args.id = 100;
    ASSERT_NE(spr_put(args), nullptr);
    EXPECT_EQ(get_spr_mgr()->list(0, 7).size(), 1u);
    ASSERT_EQ(module.frame(&frame), 0);
    EXPECT_TRUE(get_spr_mgr()->list(0, 7).empty());
    module.stop();
    EXPECT_EQ(get_spr_mgr(), nullptr) << "the teardown list freed the manager";
}

}  // namespace
