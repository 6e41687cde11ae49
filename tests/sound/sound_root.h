// The module started in-process with the host's stand-in sound engine, its sound layer made
// ready, on a root with the files a test puts there. A frame of the sound layer is one
// `idle_sound`; cue-sheet reads finish through file control passes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/sound/sound.h"
#include "host/host_media.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/sound_writers.h"

class SoundRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.root().put_under_root("kovra_media/.keep", {});
        root_.set_media(&media_);
        ASSERT_TRUE(root_.start());
        init_sound();
        ASSERT_TRUE(sound_is_ready());
    }

    // Puts a cue sheet under the name the layer reads for `name` and loads it.
    void load_sheet(const std::string& name, const std::string& file, const std::vector<std::string>& cues)
    {
        root_.put(file, datagen::cue_sheet_image(cues));
        ASSERT_TRUE(load_sound_cuesheet(name.c_str()));
        settle_sheet(name);
    }
    static void settle_sheet(const std::string& name)
    {
        MotionRoot::settle([&] { return load_sound_cuesheet_wait(name.c_str()); });
    }
    // A stream file under the media path.
    void put_stream(const std::string& name) { root_.root().put_under_root("kovra_media/" + name, datagen::stream_file_image()); }

    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) idle_sound();
    }
    // The players that play `cue` (on any port).
    static int playing(const std::string& cue)
    {
        const SoundSystem* s = get_sound_system();
        return int(std::count_if(std::begin(s->players), std::end(s->players),
                                 [&](const SoundPlayerSlot& p) { return p.cue == cue; }));
    }
    int calls(const std::string& line) const
    {
        return int(std::count(media_.calls().begin(), media_.calls().end(), line));
    }

    HostMedia media_;  // outlives the module
    MotionRoot root_;
};
