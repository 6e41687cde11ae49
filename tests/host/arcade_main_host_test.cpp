// The game's frames as the host drives them: the module loaded from its file, started on the
// host's SDK pair, run for a second of frames with scripted pads, stopped and unloaded.
#include <gtest/gtest.h>

#include <string>

#include "host/pad_script.h"
#include "tests/support/host_run.h"

namespace {

class ArcadeMainHost : public HostRun {};

TEST_F(ArcadeMainHost, GameRunsItsFramesAndStopsWithoutLeaks)
{
    std::string error;
    PadScript pads;
    ASSERT_TRUE(pads.load_text("0 0 0x100\n10 0 0\n20 1 0x1000\n30 1 0\n", &error)) << error;

    ASSERT_EQ(session.start("/nonexistent-root", 0), 0);
    FrameRecord& frame = session.frame_record();
    int frames = 0;
    for (; frames < 60; ++frames) {
        pads.apply(static_cast<uint64_t>(frames), frame.pad);
        if (session.frame() != 0) break;
    }
    EXPECT_EQ(frame.result, 0);
    const std::string& out = finish();

    // Nothing but Escape ends the game.
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(out.find("Check FBO:Failure."), std::string::npos) << out;
    EXPECT_EQ(out.find("** OpenGL ERROR:"), std::string::npos) << out;
}

}  // namespace
