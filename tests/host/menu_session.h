// A console session through the stand-in host, driven frame by frame from a test: the pads of
// both players, the sound calls and the files opened so far, and every press made, written in
// the pad-script form that kovra-host plays; with the helpers the menu sessions share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_media.h"
#include "host/host_session.h"
#include "host/module_symbol.h"
#include "sl/qel_sl_file.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace menu_session {

struct TempRoot {
    TempRoot()
    {
        char pattern[] = "/tmp/kovra_menu_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// The files the module opened, as the SDK's file log reports them (from its file threads too).
struct FileLog {
    qel::sl::file_log_observer_t observer{};
    std::mutex lock;
    std::vector<std::string> opened;
};

inline void on_file_log(qel::sl::file_log_observer_t* self, const qel::sl::handle_t&, const char* const& name,
                 const uint32_t&, const char* const& path)
{
    auto* log = reinterpret_cast<FileLog*>(self->words[0]);
    if (!name || std::string(name).rfind("open", 0) != 0) return;
    std::lock_guard<std::mutex> hold(log->lock);
    log->opened.push_back(path ? path : "");
}

const qel::sl::file_log_observer_t::ops_t kFileLogOps{on_file_log};

// The master volume kovra-host hands in by default.
constexpr uint8_t kHostVolume = 5;

constexpr uint32_t kDecide = 0x1, kCancel = 0x2, kStart = 0x100, kUp = 0x1000, kDown = 0x2000, kLeft = 0x4000,
                   kRight = 0x8000;

// A host session driven frame by frame: the pads of both players, the sound calls seen so far and
// the script of every press made, in the pad-script form of kovra-host.
class MenuSession {
public:
    explicit MenuSession(const std::string& root) : root_(root) {}

    // `before_start` runs once the module is loaded, before `module_start`.
    bool start(std::string* error, uint64_t options = 0, const std::function<void()>& before_start = {})
    {
        if (!session_.load(test_run_module_path(), error)) return false;
        if (before_start) before_start();
        files_.observer.ops = &kFileLogOps;
        files_.observer.words[0] = reinterpret_cast<uint64_t>(&files_);
        qel::sl::file_log_set_observer(&files_.observer);
        ::testing::internal::CaptureStdout();
        capturing_ = true;
        return session_.start(root_, options) == 0;
    }
    // One frame with the buttons held; false once the game has ended.
    bool step(uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        if (ended_) return false;
        note(0, pad0);
        note(1, pad1);
        FrameRecord& frame = session_.frame_record();
        frame.pad[0].buttons = pad0;
        frame.pad[1].buttons = pad1;
        // As kovra-host: the system lets the game start.
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.volume = kHostVolume;
        if (session_.frame() == -1) ended_ = true;
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((frame.flags & title) == title) title_accepted_ = true;
        if (frame.flags & FRAME_FLAG_RESULT_REPORT) results_.push_back({frame.report_chara, frame.report_stage});
        HostMedia& media = session_.media();
        for (const std::string& call : media.calls()) calls_.push_back(call);
        media.clear_calls();
        ++frame_;
        return !ended_;
    }
    // A press of one frame and a frame without it.
    void press(int player, uint32_t buttons)
    {
        step(player == 0 ? buttons : 0, player == 1 ? buttons : 0);
        step();
    }
    void wait(int frames)
    {
        for (int i = 0; i < frames; ++i) step();
    }
    // Runs frames (pressing `buttons` of player 0 every `period` frames) until the predicate
    // holds; false when it did not within the limit.
    bool until(const std::function<bool()>& done, int limit, uint32_t buttons = 0, int period = 20)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (ended_) return false;
            step(buttons && i % period == period - 1 ? buttons : 0);
        }
        return done();
    }
    // The sound calls since `from` (an index into the calls) name the cue or stream.
    bool sounded(const std::string& what, size_t from = 0) const
    {
        for (size_t i = from; i < calls_.size(); ++i)
            if (calls_[i].rfind("sound_player_start ", 0) == 0 && calls_[i].find(what) != std::string::npos) return true;
        return false;
    }
    size_t mark() const { return calls_.size(); }
    std::string opened_list()
    {
        std::lock_guard<std::mutex> hold(files_.lock);
        std::string out;
        for (const std::string& path : files_.opened) out += path + "\n";
        return out;
    }
    // The module opened a file whose path ends so.
    bool opened(const std::string& tail)
    {
        std::lock_guard<std::mutex> hold(files_.lock);
        for (const std::string& path : files_.opened)
            if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) return true;
        return false;
    }
    // The streams and cues started since `from`, a line each (for failure messages).
    std::string starts(size_t from) const
    {
        std::string out;
        for (size_t i = from; i < calls_.size(); ++i)
            if (calls_[i].rfind("sound_player_start ", 0) == 0) out += calls_[i] + "\n";
        return out;
    }
    bool title_accepted() const { return title_accepted_; }
    // The results the frames reported: character and stage of each.
    const std::vector<std::pair<int, int>>& results() const { return results_; }
    bool ended() const { return ended_; }
    int frame() const { return frame_; }
    // Stops the module; the log of the run.
    std::string finish()
    {
        session_.stop();
        session_.unload();
        std::string log;
        if (capturing_) log = ::testing::internal::GetCapturedStdout();
        capturing_ = false;
        qel::sl::file_log_set_observer(nullptr);
        leaks_ = session_.end_sdk();
        return log;
    }
    uint64_t leaks() const { return leaks_; }
    // The module's own copy of a function or object by its symbol (null when it has none).
    template <typename T = void>
    T* symbol(const char* name)
    {
        return reinterpret_cast<T*>(module_symbol(reinterpret_cast<const void*>(session_.start_function()), name));
    }
    const std::string& script() const { return script_; }
    // The button assignment the host hands in every frame, row 0 and row 1 alike.
    void assign_buttons(const uint8_t* codes)
    {
        for (int row = 0; row < 2; ++row) std::memcpy(session_.frame_record().button_assign[row], codes, 8);
    }

private:
    void note(int player, uint32_t buttons)
    {
        if (held_[player] == buttons) return;
        held_[player] = buttons;
        char line[64];
        std::snprintf(line, sizeof line, "%d %d 0x%X\n", frame_, player, buttons);
        script_ += line;
    }
    std::string root_;
    FileLog files_;
    HostSession session_;
    std::vector<std::string> calls_;
    std::vector<std::pair<int, int>> results_;
    std::string script_;
    uint32_t held_[2] = {};
    int frame_ = 0;
    bool ended_ = false;
    bool title_accepted_ = false;
    bool capturing_ = false;
    uint64_t leaks_ = ~0ull;
};

// The script lines of a pad file under host/ (comments dropped).
// A line of a pad script: from `frame` on, `player`'s pad holds `buttons`.
struct PadLine {
    int frame;
    int player;
    uint32_t buttons;
};

// The soft-reset chord: 0x200, 0x40 and 0x80 held; start pressed with them resets.
constexpr uint32_t kSoftResetChord = 0x2C0;

// The text of a pad script holding the lines.
inline std::string script_text(const std::vector<PadLine>& lines)
{
    std::ostringstream out;
    for (const PadLine& l : lines) out << l.frame << ' ' << l.player << " 0x" << std::hex << l.buttons << std::dec << '\n';
    return out.str();
}

// The lines in frame order (a stable sort keeps each player's own order).
inline std::vector<PadLine> sorted(std::vector<PadLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const PadLine& a, const PadLine& b) { return a.frame < b.frame; });
    return lines;
}

// Presses of pad 0 on option word 0 that take the title through the notice to the main menu
// (as host/options_pause_pads.txt does).
inline std::vector<PadLine> main_menu_presses()
{
    std::vector<PadLine> lines = {{0, 0, 0}, {0, 1, 0}};
    for (int f = 19; f <= 399; f += 20) {
        lines.push_back({f, 0, kStart});
        lines.push_back({f + 1, 0, 0});
    }
    lines.push_back({459, 0, kDecide});
    lines.push_back({460, 0, 0});
    return lines;
}

// `count` presses of `buttons` (with `held` held throughout) on pad 0, `gap` frames apart.
inline void taps(std::vector<PadLine>* lines, int frame, int count, uint32_t buttons, int gap, uint32_t held = 0)
{
    for (int i = 0; i < count; ++i) {
        lines->push_back({frame + i * gap, 0, buttons | held});
        lines->push_back({frame + i * gap + 1, 0, held});
    }
}

// Presses on the main menu's presses that take the arcade row, its team-battle row, the course
// settings and the course list down to the course (0 the first) and decide on it; the frame the
// course screen is left at.
inline int team_course_presses(std::vector<PadLine>* lines, int course)
{
    *lines = main_menu_presses();
    taps(lines, 540, 1, kDecide, 1);
    taps(lines, 600, 3, kDown, 6);
    taps(lines, 640, 1, kDecide, 1);
    taps(lines, 700, 1, kDecide, 1);
    taps(lines, 760, course, kDown, 6);
    taps(lines, 770 + 6 * course, 1, kDecide, 1);
    return 780 + 6 * course;
}

inline std::string script_file(const std::string& name)
{
    std::ifstream file(std::string(test_source_dir()) + "/host/" + name);
    std::string out, line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}

// Each test on a sample root of its own, with a session on it (started by the test).
class SampleRootSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(root.dir.empty());
        std::string error;
        ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    }
    TempRoot root;
    MenuSession s{root.dir};
};

// From the start to the main menu: start on the title, then decide until the menu's music plays.
inline bool to_main_menu(MenuSession& s)
{
    if (!s.until([&] { return s.title_accepted(); }, 3000, kStart)) return false;
    if (!s.until([&] { return s.sounded("xq5b_tkv.adx"); }, 3000, kDecide, 60)) return false;
    s.wait(40);  // the frames open
    return true;
}

// On the main menu's versus row: the versus menu with the second pad joined, one round of 30 s
// with the stage select; the select screens, where both decide where their cursors stand and the
// second player, who chooses the stage, steps left and decides. False when the select screens did
// not come.
inline bool versus_to_the_match(MenuSession& s)
{
    s.press(0, kDecide);
    s.wait(40);
    s.press(1, kDecide);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 5; ++i) s.press(0, kLeft);
        s.press(0, kDown);
    }
    s.press(0, kDown);
    s.press(0, kDown);
    s.press(0, kRight);
    const size_t before_game = s.mark();
    s.press(0, kDecide);
    if (!s.until([&] { return s.sounded("kovra_bgm_sel.adx", before_game); }, 2000)) return false;
    s.wait(120);
    s.step(kDecide, kDecide);
    s.step();
    s.wait(150);
    s.press(1, kLeft);
    s.wait(10);
    s.press(1, kDecide);
    return true;
}

// Back in the MENU mode after a versus game: the versus menu is open again, its cancel has a sound
// (the main menu's has none); then the main menu's exit row, yes. Whether the cancel sounded and
// the game ended.
inline bool versus_menu_then_quit(MenuSession& s)
{
    const size_t back = s.mark();
    if (!s.until([&] { return s.sounded("xq5b_tkv.adx", back); }, 2000)) return false;
    s.wait(60);
    const size_t cancelled = s.mark();
    s.press(0, kCancel);
    const bool cancel_sounded = s.sounded("button06_05", cancelled);
    s.wait(40);
    for (int i = 0; i < 8; ++i) s.press(0, kDown);
    s.press(0, kDecide);
    s.wait(40);
    s.press(0, kUp);
    s.press(0, kDecide);
    return s.until([&] { return s.ended(); }, 600) && cancel_sounded;
}

// kovra-host run with the arguments given: its exit status and everything it printed.
struct HostRun {
    int status = -1;
    std::string out;
};

inline HostRun run_host(const std::string& arguments)
{
    HostRun r;
    const std::string command = std::string(test_run_host_path()) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) r.out.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

}  // namespace menu_session
