// Every request a run makes of the sample root, logged and checked: the module is run through the
// host on each start path it reaches, with an observer on the SDK's file log (every file the
// module opens), the module's own lines for the requests it makes and refuses (object sets,
// layout sets, scenes and layers, authored-scene categories and scenes, files of the game file
// layer) and the host sound engine's calls (cues and streams). A request the root cannot answer
// fails the run, named in the log.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <mutex>
#include <filesystem>
#include <regex>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_media.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "tests/host/console_presses.h"
#include "sl/qel_sl_file.h"
#include "tests/support/build_paths.h"
#include "tests/support/host_log_check.h"
#include "tests/support/sample_root_copy.h"
#include "tools/datagen/sample_root.h"

namespace {

struct TempRoot {
    TempRoot()
    {
        char pattern[] = "/tmp/kovra_reqlog_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// One request of the run: its kind ("file", "objset", "layout", "scene", "cue"), what was asked
// and whether the root answered it.
struct Request {
    std::string kind;
    std::string what;
    bool answered = true;
};

// The files the module opened, as the SDK's file log reports them (from its file threads too).
struct FileLog {
    qel::sl::file_log_observer_t observer{};
    std::mutex lock;
    std::vector<std::string> opened;
};

void on_file_log(qel::sl::file_log_observer_t* self, const qel::sl::handle_t&, const char* const& name,
                 const uint32_t&, const char* const& path)
{
    auto* log = reinterpret_cast<FileLog*>(self->words[0]);
    if (!name || std::string(name).rfind("open", 0) != 0) return;
    std::lock_guard<std::mutex> hold(log->lock);
    log->opened.push_back(path ? path : "");
}

const qel::sl::file_log_observer_t::ops_t kFileLogOps{on_file_log};

// The module's lines for a request, each with its kind and whether it was answered; the first
// pattern that matches a line names the request by its first group, or the whole line.
struct LinePattern {
    const char* kind;
    bool answered;
    std::regex pattern;
};

const std::vector<LinePattern>& line_patterns()
{
    static const std::vector<LinePattern> patterns = {
        {"objset", true, std::regex(R"(^--- req  objset \[(.*)\]$)")},
        {"objset", false, std::regex(R"(^can't find objset \[(-?\d+)\] in objdb)")},
        {"objset", false, std::regex(R"(^Illegal object data version)")},
        {"objset", false, std::regex(R"(^rob_item : Equip ERROR !! \[can't find objset\].*)")},
        {"file", false, std::regex(R"(can't open file\((.*)\))")},
        {"file", false, std::regex(R"(^File::load\(\): not found\((.*)\))")},
        {"file", false, std::regex(R"(file not found in farc\. \((.*)\))")},
        {"file", false, std::regex(R"(\(\) file not found <(.*)>)")},
        {"file", false, std::regex(R"(mot_db\.bin not found)")},
        {"layout", false, std::regex(R"(^can not find (?:set|scene) form request id)")},
        {"layout", false, std::regex(R"(^can not find root comp)")},
        {"layout", false, std::regex(R"(^can not find \[.*\] (?:layer|marker))")},
        {"scene", false, std::regex(R"(category \[(.*)\] not found in auth_3d_db)")},
        {"scene", false, std::regex(R"(: (-?\d+) not found in auth_3d_db)")},
        {"scene", false, std::regex(R"(^Error: .*: (tex|obj) \[(.*)\] not found in db)")},
        {"scene", false, std::regex(R"(^Error: motion name not found in DB\[(.*)\])")},
        {"cue", false, std::regex(R"(^Error: \[(.*)\] not found\.)")},
    };
    return patterns;
}

struct RunLog {
    int32_t start = -2;
    int32_t stop = -2;
    uint64_t leaks = ~0ull;
    bool title_accepted = false;
    std::string text;  // the module's log
    std::vector<Request> requests;

    std::vector<Request> refused() const
    {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (!r.answered) out.push_back(r);
        return out;
    }
    bool has(const std::string& kind, const std::string& part) const
    {
        for (const Request& r : requests)
            if (r.kind == kind && r.answered && r.what.find(part) != std::string::npos) return true;
        return false;
    }
    std::string listing() const
    {
        std::string out;
        for (const Request& r : requests)
            out += std::string(r.answered ? "  " : "! ") + r.kind + " " + r.what + "\n";
        return out;
    }
};

void add_request(std::vector<Request>* requests, const Request& r)
{
    for (const Request& seen : *requests)
        if (seen.kind == r.kind && seen.what == r.what && seen.answered == r.answered) return;
    requests->push_back(r);
}

// Runs the module on the root with the option word and the pad script for `frames` frames.
RunLog run_logged(const std::string& root, uint64_t options, const std::string& script, int frames)
{
    RunLog r;
    HostSession session;
    std::string error;
    PadScript pads;
    if (!session.load(test_run_module_path(), &error) || !pads.load_text(script, &error)) {
        r.text = error;
        return r;
    }
    FileLog files;
    files.observer.ops = &kFileLogOps;
    files.observer.words[0] = reinterpret_cast<uint64_t>(&files);
    qel::sl::file_log_set_observer(&files.observer);
    ::testing::internal::CaptureStdout();
    r.start = session.start(root, options);
    FrameRecord& frame = session.frame_record();
    for (int f = 0; r.start == 0 && f < frames; ++f) {
        pads.apply(static_cast<uint64_t>(f), frame.pad);
        frame.flags = 0;
        if (session.frame() == -1) break;
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((frame.flags & title) == title) r.title_accepted = true;
    }
    r.stop = session.stop();
    std::vector<std::string> calls;
    if (const auto* media = static_cast<const HostMedia*>(session.host_record().media)) calls = media->calls();
    session.unload();
    r.text = ::testing::internal::GetCapturedStdout();
    qel::sl::file_log_set_observer(nullptr);
    r.leaks = session.end_sdk();

    for (const std::string& path : files.opened) {
        // Paths under the root are shown from the root on.
        const size_t at = path.find(root);
        add_request(&r.requests, {"file", at == std::string::npos ? path : path.substr(at + root.size()), true});
    }
    std::istringstream lines(r.text);
    std::string line;
    while (std::getline(lines, line)) {
        for (const LinePattern& p : line_patterns()) {
            std::smatch m;
            if (!std::regex_search(line, m, p.pattern)) continue;
            add_request(&r.requests, {p.kind, m.size() > 1 ? m[1].str() : line, p.answered});
            break;
        }
    }
    for (const std::string& call : calls) {
        static const std::string kStart = "sound_player_start ";
        static const std::string kUnknown = "sound_player_start unknown cue ";
        std::string what;
        bool answered = true;
        if (call.rfind(kUnknown, 0) == 0) {
            what = call.substr(kUnknown.size());
            answered = false;
        } else if (call.rfind(kStart, 0) == 0 && call != kStart + "nothing to play") {
            what = call.substr(kStart.size());
        } else {
            continue;
        }
        const size_t at = what.find(root);
        add_request(&r.requests, {"cue", at == std::string::npos ? what : what.substr(at + root.size()), answered});
    }
    return r;
}

struct StartPath {
    const char* name;
    uint64_t options;
    int frames;
    bool title;  // the run takes a start press on the title
    // Requests the path must have made and the root answered: what the path reached.
    std::vector<std::pair<std::string, std::string>> reached;
};

// The console start (option word byte 5 = 2: life 199, one round to win, rounds of 1 s) plays
// a versus match: the select screens with their sets and music, the versus loading screen with both characters' art and its music, the
// fighters' bodies and the test stage, their scenes, the HUD, plates and captions. The arcade
// start goes from the title to the main menu, whose layout set and music it loads, and on into
// the arcade settings and an arcade match.
const StartPath kStartPaths[] = {
    {"console start",
     0x0200010100C7ull,
     2400,
     false,
     {{"objset", "GUL_BODY"},
      {"objset", "BNR_BODY"},
      {"objset", "STG"},
      {"file", "rom/auth_3d/GUL.farc"},
      {"file", "rom/2d/aet_game_hud.bin"},
      {"file", "rom/2d/aet_game_caption.bin"},
      {"file", "rom/2d/aet_wait.bin"},
      {"file", "rom/2d/aet_load_gul.bin"},
      {"file", "rom/2d/aet_load_bnr.bin"},
      {"cue", "kovra_jng_ld1.adx"},
      {"cue", "kovra_bgm_sel.adx"},
      {"file", "rom/2d/aet_sel_cmn.bin"},
      {"file", "rom/2d/aet_sel_chara.bin"},
      {"file", "rom/bone_data.bin"},
      {"file", "rom/2d/spr_33.farc"},
      {"file", "rom/2d/spr_611.farc"},
      {"file", "rom/resident.farc"}}},
    {"title to menu",
     0,
     2000,
     true,
     {{"file", "rom/2d/aet_title.bin"},
      {"file", "rom/2d/aet_menu.bin"},
      {"file", "rom/2d/spr_351.farc"},
      {"cue", "xq5b_tkv.adx"}}},
};

void PrintTo(const StartPath& path, std::ostream* out) { *out << path.name; }

class RequestLogHost : public ::testing::TestWithParam<StartPath> {};

TEST_P(RequestLogHost, EveryRequestOfTheRunIsAnsweredByTheSampleRoot)
{
    const StartPath& path = GetParam();
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;

    const RunLog r = run_logged(root.dir, path.options, start_presses(20, path.frames, path.title), path.frames);
    ASSERT_EQ(r.start, 0) << r.text;
    EXPECT_EQ(r.title_accepted, path.title) << r.text;
    const std::vector<Request> refused = r.refused();
    EXPECT_TRUE(refused.empty()) << path.name << ": " << refused.size() << " requests refused:\n" << r.listing();
    // The data archive and the boot's files were read through the file log.
    EXPECT_TRUE(r.has("file", "kovra_data.par")) << r.listing();
    EXPECT_TRUE(r.has("objset", "CMN_OBJSET")) << r.listing();
    for (const auto& [kind, what] : path.reached) EXPECT_TRUE(r.has(kind, what)) << kind << " " << what << "\n" << r.listing();
    // The first character's body object file is served from the resident archive's memory.
    EXPECT_FALSE(r.has("file", "tor_body_obj.bin")) << r.listing();
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.text;
}

INSTANTIATE_TEST_SUITE_P(StartPaths, RequestLogHost, ::testing::ValuesIn(kStartPaths),
                         [](const ::testing::TestParamInfo<StartPath>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// A file taken out of the root shows in the log as a request the root could not answer, named.
TEST(RequestLogHostRemoved, AFileMissingFromTheRootIsARefusedRequest)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    const std::string removed = "kovra_data/rom/2d/aet_menu.bin";
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error,
                                    [&](const std::string& path, datagen::Bytes&) { return path != removed; }))
        << error;
    const StartPath& path = kStartPaths[1];
    const RunLog r = run_logged(root.dir, path.options, start_presses(20, path.frames, true), path.frames);
    ASSERT_EQ(r.start, 0) << r.text;
    const std::vector<Request> refused = r.refused();
    ASSERT_FALSE(refused.empty()) << r.listing();
    EXPECT_EQ(refused[0].kind, "file") << r.listing();
    EXPECT_NE(refused[0].what.find("aet_menu.bin"), std::string::npos) << r.listing();
}

// The arcade start on the pads of `make run`: the title, then the notice "WARNING", which waits
// for a decide press; start presses alone never leave it. Decided, it plays the decide sound and
// the menu follows. The UI string table is there, so no file is reported missing.
TEST(ConsoleWindowHost, TheWarningWaitsForDecideAndTheMenuFollows)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;

    const RunLog waiting = run_logged(root.dir, 0, start_presses(20, 1200, false, false), 1200);
    ASSERT_EQ(waiting.start, 0) << waiting.text;
    EXPECT_TRUE(waiting.title_accepted) << waiting.text;
    EXPECT_FALSE(waiting.has("cue", "button05_04")) << waiting.listing();
    EXPECT_FALSE(waiting.has("file", "rom/2d/aet_menu.bin")) << waiting.listing();

    std::ifstream file(std::string(test_source_dir()) + "/host/run_pads.txt");
    const std::string run_pads((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(run_pads.empty());
    const RunLog decided = run_logged(root.dir, 0, run_pads, 900);  // the frames of `make run`
    ASSERT_EQ(decided.start, 0) << decided.text;
    EXPECT_TRUE(decided.title_accepted) << decided.text;
    EXPECT_EQ(decided.text.find("not found"), std::string::npos) << decided.text;
    EXPECT_EQ(unexpected_log_lines(decided.text), "");
    EXPECT_TRUE(decided.has("cue", "button05_04")) << decided.listing();
    EXPECT_TRUE(decided.has("file", "rom/2d/aet_menu.bin")) << decided.listing();
    EXPECT_TRUE(decided.refused().empty()) << decided.listing();
    EXPECT_EQ(decided.stop, 0);
    EXPECT_EQ(decided.leaks, 0u) << decided.text;
}

// The console start with the stage select switched on (option word byte 4): both pads decide
// their characters, then the second player, who chooses the stage, steps left and decides. The
// run loads the stage it chose with its collision, sound row and music, and judges rounds on it.
TEST(StageSelectHost, TheSecondPlayerChoosesTheStageAndTheMatchIsJudgedOnIt)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    const int frames = 3000;
    std::string script = start_presses(120, frames);
    // The stage select opens after the characters are decided (frame 541).
    for (int f = 630; f < 900; f += 120)
        script += std::to_string(f) + " 1 0x4000\n" + std::to_string(f + 1) + " 1 0\n" + std::to_string(f + 10) +
                  " 1 0x1\n" + std::to_string(f + 11) + " 1 0\n";
    const RunLog r = run_logged(root.dir, 0x0201010100C7ull, script, frames);
    ASSERT_EQ(r.start, 0) << r.text;
    EXPECT_TRUE(r.has("objset", "GUL_BODY")) << r.listing();
    EXPECT_TRUE(r.has("objset", "BNR_BODY")) << r.listing();
    EXPECT_TRUE(r.has("objset", "STGDJO")) << r.listing();
    EXPECT_NE(r.text.find("judge: round 1"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("not found."), std::string::npos) << r.text;
    EXPECT_TRUE(r.refused().empty()) << r.listing();
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.text;
}

// The home console while the host does not let the game start: every press on the title is
// refused, and the title plays its demo movie once 1500 frames have passed.
TEST(HomeConsoleDemoHost, RefusedStartsThenTheDemo)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(copy_sample_root(root.dir, &error)) << error;
    HostSession session;
    PadScript pads;
    ASSERT_TRUE(session.load(test_run_module_path(), &error)) << error;
    ASSERT_TRUE(pads.load_text(start_presses(120, 2400), &error)) << error;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(session.start(root.dir, 0x0100010100C7ull), 0);
    FrameRecord& frame = session.frame_record();
    const auto* media = static_cast<const HostMedia*>(session.host_record().media);
    int first_refused = -1, demo = -1;
    for (int f = 0; f < 2400 && demo < 0; ++f) {
        pads.apply(static_cast<uint64_t>(f), frame.pad);
        frame.flags = 0;  // start not allowed
        ASSERT_EQ(session.frame(), 0);
        if ((frame.flags & FRAME_FLAG_START_REFUSED) && first_refused < 0) first_refused = f;
        EXPECT_EQ(frame.flags & FRAME_FLAG_START_ACCEPTED, 0u) << f;
        for (const std::string& call : media->calls())
            if (call.find("movie_set_file") == 0 && call.find("xq5adv.sfd") != std::string::npos) demo = f;
    }
    session.stop();
    session.unload();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(session.end_sdk(), 0u);
    ASSERT_GT(first_refused, 0) << log;
    EXPECT_GT(demo, first_refused + 1000) << log;
}

}  // namespace
