// A console screen run through the task manager: the module started in-process on a root with
// the sample 2D layout database and its set 1 (the console scenes, or a set without them), the
// UI string table loaded, the layout manager open with set 1, the pads of both players written
// into a frame record, every sprite the layout objects put and every console print kept, and
// the menu sounds the frame queued taken off the sound layer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "arcade/src/aet/spr_args.h"
#include "cs/menu/cs_menu.h"
#include "host/host_media.h"
#include "port/host_record.h"
#include "tests/motion/motion_root.h"

// Host button bits of the console pads.
constexpr uint32_t kHostDecide = 1u << 0;
constexpr uint32_t kHostCancel = 1u << 1;
constexpr uint32_t kHostUp = 1u << 12;
constexpr uint32_t kHostDown = 1u << 13;
constexpr uint32_t kHostLeft = 1u << 14;
constexpr uint32_t kHostRight = 1u << 15;

class ConsoleScreen {
public:
    // The module starts with the host option word given.
    explicit ConsoleScreen(bool with_scenes = true, uint64_t options = 0);
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // Starts the module and brings the layout set, the strings and the pads up.
    bool start();
    // One frame: the pads of both players, the task manager's control and display passes.
    void frame(uint32_t pad0 = 0, uint32_t pad1 = 0);
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    // The root the module was started on.
    const BootRoot& root() const { return root_.root(); }
    // What the last frame printed, drew and sounded.
    std::vector<CsPrintRecord> prints;
    std::deque<SprArgs> sprites;
    std::vector<std::string> sounds;
    // Prints of the last frame whose text is `text`.
    std::vector<CsPrintRecord> printed(const std::string& text) const;
    // How many times the last frame queued the cue.
    int sounded(const std::string& cue) const;

    FrameRecord record{};
    // Files put into the root after the console's own (same path: replaces it), before start.
    std::vector<std::pair<std::string, datagen::Bytes>> extra_files;
    // Called after the pads were read, before the task passes (null: none).
    std::function<void()> after_pads;

private:
    HostMedia media_;
    MotionRoot root_;
    bool with_scenes_;
    uint64_t options_;
};
