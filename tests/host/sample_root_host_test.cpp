// The module on the sample root, driven as the host drives it: a root freshly written by
// kovra-mkroot takes a run through the data boot to the title, and a root with a file removed
// or damaged gets the module's documented answer, never a crash or a wait without end.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <filesystem>
#include <algorithm>
#include <iterator>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <functional>
#include <thread>

#include "host/host_media.h"
#include "host/module_symbol.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "tests/host/menu_session.h"
#include "tools/datagen/objset_writers.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/ai_writers.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/item_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/rob_writers.h"
#include "tools/datagen/shared_names.h"
#include "tools/datagen/sample_root.h"
#include "tools/datagen/score_writers.h"
#include "tools/datagen/sprite_writers.h"
#include "tools/datagen/stage_samples.h"

namespace {

// The pads of `make run`: player 1 presses start at frame 120.
// Start is pressed every kPressPeriod frames, as `make run` does at its first two: the boot's
// reads take as long as the machine makes them, so the title may take a later press.
constexpr int kPressPeriod = 120;
constexpr int kFrames = 20 * kPressPeriod + 10;

struct TempRoot {
    TempRoot()
    {
        char pattern[] = "/tmp/kovra_root_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~TempRoot()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

// The sample root's files, each made once for the whole program: a test that writes a root of
// its own (most of them with one file damaged or left out) hands write_root these bytes, which
// packs them into the data archive again around its one change, rather than making every file
// anew (most of such a test's time). The rows of a damaged-root group, run in child processes,
// share the bytes their parent made before it started them.
const std::vector<datagen::SampleFile>& sample_files()
{
    static const std::vector<datagen::SampleFile> files = [] {
        std::vector<datagen::SampleFile> made;
        for (const datagen::SampleFile& f : datagen::sample_root_files()) {
            auto bytes = std::make_shared<const datagen::Bytes>(f.write());
            made.push_back({f.path, f.what, [bytes] { return *bytes; }});
        }
        return made;
    }();
    return files;
}

struct RunResult {
    int32_t start = -2;
    int frames = 0;          // frames run
    std::string data_error;  // the fatal data error reported: "path: reason"; empty for none
    int data_error_frame = -1;
    int request_frame = -1;  // the first frame on which the watched file was opened (-1: never)
    int title_frame = -1;   // the frame whose start press was accepted on the title
    int32_t data_path = 2;  // the archive registry's answer for a file of the data path
    int32_t stop = -2;
    uint64_t leaks = ~0ull;
    // The host's shared state after the run kept its reserved bytes 0x758 to 0x77F at 0.
    bool reserved_758_zero = false;
    std::string log;
    // The host's sound engine: every call of the run, and what it still held after the stop.
    std::vector<std::string> sound_calls;
    size_t live_players = ~size_t{0};
    size_t live_cuesheets = ~size_t{0};
    size_t live_blocks = ~size_t{0};
};

// Watches the SDK's file log (from the file threads too) for the first open of a path that ends
// in `watched`, and keeps the frame it came in.
struct OpenWatch {
    qel::sl::file_log_observer_t observer{};
    std::string watched;
    std::atomic<int> frame{0};
    std::atomic<int> first{-1};
};

void on_open_logged(qel::sl::file_log_observer_t* self, const qel::sl::handle_t&, const char* const& name,
                    const uint32_t&, const char* const& path)
{
    auto* watch = reinterpret_cast<OpenWatch*>(self->words[0]);
    if (!name || !path || std::string(name).rfind("open", 0) != 0 || watch->first.load() >= 0) return;
    const std::string p(path);
    if (p.size() >= watch->watched.size() && p.compare(p.size() - watch->watched.size(), std::string::npos,
                                                       watch->watched) == 0)
        watch->first.store(watch->frame.load());
}

const qel::sl::file_log_observer_t::ops_t kOpenWatchOps{on_open_logged};

// Runs the module on the root, pressing start every kPressPeriod frames, until a press is taken
// on the title or a fatal data error is reported, or for `frames` frames. With `watched`, the
// frame of that file's first open is kept; `after_title` runs once the title took its press.
RunResult run_on(const std::string& root, int frames = kFrames, const std::string& watched = "",
                 void (*after_title)(HostSession&) = nullptr)
{
    RunResult r;
    OpenWatch watch;
    watch.watched = watched;
    watch.observer.ops = &kOpenWatchOps;
    watch.observer.words[0] = reinterpret_cast<uint64_t>(&watch);
    if (!watched.empty()) qel::sl::file_log_set_observer(&watch.observer);
    HostSession session;
    std::string error;
    PadScript pads;
    std::string script;
    for (int f = kPressPeriod; f < kFrames; f += kPressPeriod)
        script += std::to_string(f) + " 0 0x100\n" + std::to_string(f + 1) + " 0 0\n";
    if (!session.load(test_module_path(), &error) || !pads.load_text(script, &error)) {
        r.log = error;
        return r;
    }
    ::testing::internal::CaptureStdout();
    r.start = session.start(root, 0);
    // The registry lives in the host's shared state: whether the module's data archive holds
    // the data path (1: a file missing from it is missing) or not (-1: the disk serves it).
    r.data_path = qel::sl::archive_find_path(nullptr, nullptr, (root + "/kovra_data/rom/no-such-file").c_str());
    FrameRecord& frame = session.frame_record();
    for (int f = 0; r.start == 0 && f < frames && r.title_frame < 0; ++f) {
        pads.apply(static_cast<uint64_t>(f), frame.pad);
        frame.flags = 0;
        r.frames = f + 1;
        watch.frame.store(f);
        if (session.frame() != 0) break;
        if (session.data_error()) {
            r.data_error = session.data_error_path() + ": " + session.data_error_reason();
            r.data_error_frame = f;
            break;
        }
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((frame.flags & title) == title) r.title_frame = f;
    }
    // A few frames more after something the test asks of the module on the title.
    if (after_title && r.title_frame >= 0) {
        after_title(session);
        for (int f = 0; f < 30 && !session.data_error(); ++f)
            if (session.frame() != 0) break;
        if (session.data_error()) r.data_error = session.data_error_path() + ": " + session.data_error_reason();
    }
    const auto* state = reinterpret_cast<const uint8_t*>(
        static_cast<const qel::sl::library_record_t*>(session.sdk_library_record())->shared_state);
    r.reserved_758_zero = std::all_of(state + 0x758, state + 0x780, [](uint8_t b) { return b == 0; });
    r.stop = session.stop();
    if (const auto* media = static_cast<const HostMedia*>(session.host_record().media)) {
        r.sound_calls = media->calls();
        r.live_players = media->live_players();
        r.live_cuesheets = media->live_cuesheets();
        r.live_blocks = media->live_blocks();
    }
    session.unload();
    r.log = ::testing::internal::GetCapturedStdout();
    if (!watched.empty()) qel::sl::file_log_set_observer(nullptr);
    r.request_frame = watch.first.load();
    r.leaks = session.end_sdk();
    return r;
}

TEST(SampleRootHost, FreshRootRunsThroughTheDataBootToTheTitle)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    const std::string command = std::string(test_mkroot_path()) + " '" + root.dir + "/root'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const RunResult r = run_on(root.dir + "/root");
    EXPECT_EQ(r.start, 0) << r.log;
    EXPECT_EQ(r.data_path, 1) << "the data archive was not opened";
    EXPECT_GT(r.title_frame, 0) << r.log;
    EXPECT_EQ(r.title_frame % kPressPeriod, 0) << r.log;
    // The score settings are of the data-link version: no version lines.
    EXPECT_EQ(r.log.find("game_score.txt"), std::string::npos) << r.log;
    EXPECT_TRUE(r.reserved_758_zero);  // the data boot's asynchronous reads counted nothing there
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

// The sound of the run: the boot registers the common cue sheets and sets the boot voice up
// paused, the start press on the title sounds its cue on port 0, and the stop leaves the host's
// engine with nothing.
TEST(SampleRootSound, SheetsRegisterTheVoiceWaitsAndTheTitleSoundsItsCue)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, sample_files(), &error)) << error;
    const RunResult r = run_on(root.dir);
    ASSERT_GT(r.title_frame, 0) << r.log;
    const auto& calls = r.sound_calls;
    auto count = [&](const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("sound_cuesheet_register "), 4);
    EXPECT_EQ(count("sound_cuesheet_register refused"), 0);
    const std::string voice = "sound_player_set_file " + root.dir + "/kovra_media/rom/sound/voice/orsen441.adx";
    const auto set = std::find(calls.begin(), calls.end(), voice);
    ASSERT_NE(set, calls.end());
    ASSERT_NE(set, calls.begin());
    EXPECT_EQ(*(set - 1), "sound_player_pause 1");
    EXPECT_EQ(count("sound_player_start sy_charin00st"), 1);
    EXPECT_EQ(count("sound_player_start unknown cue"), 0);
    EXPECT_EQ(r.live_players, 0u);
    EXPECT_EQ(r.live_cuesheets, 0u);
    EXPECT_EQ(r.live_blocks, 0u);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

// The name the game asks for: the path under the data or media path.
std::string asked_name(const std::string& path)
{
    const size_t slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The line a log repeats most, and how often: a loader that repeats itself every frame shows here.
std::pair<std::string, int> most_repeated_line(const std::string& log)
{
    std::map<std::string, int> lines;
    std::istringstream in(log);
    std::pair<std::string, int> most{"", 0};
    for (std::string line; std::getline(in, line);)
        if (++lines[line] > most.second) most = {line, lines[line]};
    return most;
}

// One file of the root removed or damaged, and what the module does about it.
struct Damage {
    const char* name;
    const char* path;  // under the root
    void (*edit)(datagen::Bytes& bytes);  // null: the file is left out
    int32_t data_path;                    // the registry's answer for the data path
    const char* message;                  // what the module logs about it ("" for nothing)
    bool reaches_title;                   // false: the data boot stays not ready
};

// Points the character-table offset of the archive's common motion table member past its end.
void break_cmn_mottbl(datagen::Bytes& b)
{
    const std::string name = "rob_cmn_mottbl.bin";
    const std::string all(b.begin(), b.end());
    const size_t at = all.find(name) + name.size() + 1;  // the big-endian member offset follows the name
    const uint32_t member = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    parc_fixture::put32(b, member + 8, 0x7FFFFFF0u);
}

// Turns the version of the item table's stored list members from "6.000" into "5.000".
void replace_item_table_version(datagen::Bytes& b)
{
    const std::string key = "version=6.000";
    for (size_t at = 0; at + key.size() <= b.size(); ++at)
        if (std::equal(key.begin(), key.end(), b.begin() + std::ptrdiff_t(at))) b[at + 8] = '5';
}

// Turns the score settings' version "6.000" into "5.000".
void replace_score_version(datagen::Bytes& b)
{
    const std::string key = "version=6.000";
    const std::string all(b.begin(), b.end());
    const size_t at = all.find(key);
    if (at != std::string::npos) b[at + 8] = '5';
}

// Points the costume rows of the archive's first character item table past the member's end.
void break_chritm_table(datagen::Bytes& b)
{
    const std::string name = "toritm_tbl.bin";
    const std::string all(b.begin(), b.end());
    const size_t at = all.find(name) + name.size() + 1;  // the big-endian member offset follows the name
    const uint32_t member = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    parc_fixture::put32(b, member + 16, 0x7FFFFFF0u);
}

// Without the data archive the data path lies on disk, where nothing is: the first file the
// boot needs is missing, the fatal data error. A data archive that is there but refused is
// reported at start with the reason, and its files are then missing the same way. A damaged
// motion database, motion file or motion-header file is refused with its message and the boot
// goes on without it; a missing or refused bone database is the fatal data error. The
// fighters' motion table goes absent without a word when it is missing, with its message when
// a member is broken. Every row that does not reach the title ends in the fatal data error
// naming its file.
const Damage kDamages[] = {
    {"DataArchiveMissing", "kovra_data.par", nullptr, -1, "missing from the data path and the media path", false},
    {"DataArchiveCutShort", "kovra_data.par", [](datagen::Bytes& b) { b.resize(1000); }, -1,
     "/kovra_data.par' was refused: its header runs past the end of the file.\n", false},
    {"DataArchiveNotParc", "kovra_data.par", [](datagen::Bytes& b) { b[0] = 'X'; }, -1,
     "/kovra_data.par' was refused: it is not a PARC archive.\n", false},
    {"DataArchiveHeaderPastTheFile", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 16, 0x01000000); }, -1,
     "/kovra_data.par' was refused: its header runs past the end of the file.\n", false},
    {"DataArchiveTablesMisplaced", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 20, parc_fixture::get32(b, 20) + 32); }, -1,
     "/kovra_data.par' was refused: its tables do not fit the archive.\n", false},
    {"DataArchiveCutToHalf", "kovra_data.par", [](datagen::Bytes& b) { b.resize(b.size() / 2); }, -1,
     "/kovra_data.par' was refused: its tables do not fit the archive.\n", false},
    {"MotionDatabaseDamaged", "kovra_data/rom/mot_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 4, uint32_t(b.size())); }, 1, "rom/mot_db.bin: broken data", false},
    {"MotionFileDamaged", "kovra_data/rom/mot_cmn.bin", [](datagen::Bytes& b) { b.resize(32); }, 1,
     "rom/mot_cmn.bin: broken data", false},
    {"MotionHeadersDamaged", "kovra_data/rom/rob/mothead_cmn.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 8, uint32_t(b.size())); }, 1, "mothead_cmn.bin: broken data", false},
    {"BoneDataMissing", "kovra_data/rom/bone_data.bin", nullptr, 1, "", false},
    {"BoneDataWrongVersion", "kovra_data/rom/bone_data.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 0, 0x22180405); }, 1, "Illegal bone data version !!\n", false},
    // A cue sheet the engine refuses is named and is the fatal data error, as a missing one is.
    {"CueSheetDamaged", "kovra_data/rom/adx2_/se_system.acb", [](datagen::Bytes& b) { b.resize(6); }, 1,
     "rom/adx2_/se_system.acb: broken data, cue sheet refused\n", false},
    {"CueSheetMissing", "kovra_data/rom/adx2_/se_cs.acb", nullptr, 1,
     "File::exec_open(): can't open file(rom/adx2_/se_cs.acb): missing from the data archive", false},
    // A missing boot voice is reported once; the boot goes on.
    {"BootVoiceMissing", "kovra_media/rom/sound/voice/orsen441.adx", nullptr, 1,
     "Error: [rom/sound/voice/orsen441.adx] not found.\n", true},
    {"FighterMotionTableMissing", "kovra_data/rom/rob/rob_mot_tbl.bin", nullptr, 1, "", false},
    {"FighterMotionTableDamaged", "kovra_data/rom/rob/rob_mot_tbl.bin", break_cmn_mottbl, 1,
     "rom/rob/rob_mot_tbl.bin:rob_cmn_mottbl.bin: broken data, character table", false},
    // A character item table that does not fit its member is refused; that character has no
    // items and the boot goes on. Without the archive the first member's read fails: the fatal
    // data error.
    {"CharaItemTableDamaged", "kovra_data/rom/chritm_tbl.farc", break_chritm_table, 1,
     "rom/chritm_tbl.farc:toritm_tbl.bin: broken data, costume rows", true},
    {"CharaItemTablesMissing", "kovra_data/rom/chritm_tbl.farc", nullptr, 1,
     "can't open file(rom/chritm_tbl.farc): missing from the data archive", false},
    // The stage's files are read only once a match loads its stage: the title is reached as ever.
    {"StageCollisionDamaged", "kovra_data/rom/STGTST_COLI.000.bin", [](datagen::Bytes& b) { b.resize(12); }, 1, "",
     true},
    {"StageCueSheetMissing", "kovra_data/rom/adx2_/se_stage_are.acb", nullptr, 1, "", true},
    // A control file is read only when its character is loaded for a match: the way to the
    // title does not touch it.
    {"ControlFileDamaged", "kovra_data/rom/rob/ctrl_TOR.bin", [](datagen::Bytes& b) { b.resize(8); }, 1, "", true},
    // Without the texture database lookups by name or id find nothing; the boot goes on. One
    // whose entry array runs past its end is refused whole; one cut inside its names keeps its
    // entries and says so.
    {"TextureDatabaseMissing", "kovra_data/rom/objset/tex_db.bin", nullptr, 1, "ERROR : can't load texdb\n", true},
    {"TextureDatabaseDamaged", "kovra_data/rom/objset/tex_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 0, 0x10000000u); }, 1, "ERROR : can't load texdb\n", true},
    {"TextureDatabaseCutToHalf", "kovra_data/rom/objset/tex_db.bin", [](datagen::Bytes& b) { b.resize(b.size() / 2); },
     1, "rom/objset/tex_db.bin: broken data, ", true},
    // Without the shader archive the table is built with empty programs, and the first bind
    // reports the archive missing: the fatal data error. An archive that lacks a preloaded
    // program fails at its first read, the same way.
    {"ShaderArchiveMissing", "kovra_data/w64/shader_qel_w64.farc", nullptr, 1,
     "File::load(): not found(w64/shader_qel_w64.farc).\n", false},
    {"ShaderArchiveCutShort", "kovra_data/w64/shader_qel_w64.farc", [](datagen::Bytes& b) { b.resize(4096); }, 1,
     "(blinn_per_vert.00000000000.vp) [w64/shader_qel_w64.farc]\n", false},
    // The object sets of the boot: a damaged or missing database leaves every set unknown, a
    // refused object file gives its set up; the boot goes on without them. An archive cut
    // short fails the read of its last member: the fatal data error.
    {"ObjsetDatabaseDamaged", "kovra_data/rom/objset/obj_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 8, uint32_t(b.size())); }, 1, "rom/objset/obj_db.bin: broken data", false},
    {"ObjsetDatabaseMissing", "kovra_data/rom/objset/obj_db.bin", nullptr, 1,
     "File::load(): not found(./rom/objset/obj_db.bin).\n", false},
    {"ObjsetFileDamaged", "kovra_data/rom/objset/cmn_obj.bin", [](datagen::Bytes& b) { b.resize(b.size() / 2); }, 1,
     "Illegal object data version !!\n", false},
    {"ObjsetArchiveCutShort", "kovra_data/rom/objset/effcmn.farc", [](datagen::Bytes& b) { b.resize(b.size() - 40); },
     1, "", false},
    // The 2D layout database is read at boot: a missing one is not asked of the file layer (which
    // would stop for every later read), a broken one is refused; either is named and ends the run.
    {"LayoutDatabaseMissing", "kovra_data/rom/2d/aet_db.bin", nullptr, 1, "File::load(): not found(rom/2d/aet_db.bin)",
     false},
    {"LayoutDatabaseDamaged", "kovra_data/rom/2d/aet_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 4, uint32_t(b.size())); }, 1,
     "rom/2d/aet_db.bin: broken data, set table", false},
    // A broken sprite database, or a sprite set whose file is refused, is named and ends the run.
    {"SpriteDatabaseDamaged", "kovra_data/rom/2d/spr_db.bin", [](datagen::Bytes& b) { b.resize(20); }, 1,
     "SprDb::load(): ./rom/2d/spr_db.bin is broken.\n", false},
    {"SpriteSetDamaged", "kovra_data/rom/2d/spr_sample.farc",
     [](datagen::Bytes& b) {
         datagen::Bytes set = datagen::spr_set_image(datagen::sample_spr_textures(), datagen::sample_spr_sprites());
         set[8] = 0;  // no texture
         b = datagen::spr_set_farc("spr_sample.bin", set);
     },
     1, "SPRSET::load(): spr_sample.bin: bad header.\n", false},
    // An authored-scene database with a bad header is named and ends the run, and so does one
    // whose reader refused an entry (after the reader's own line); so does a resident category's
    // archive that is missing or not an archive.
    {"Auth3dDatabaseDamaged", "kovra_data/rom/auth_3d/auth_3d_db.bin", [](datagen::Bytes& b) { b[15] = 'x'; }, 1,
     "Error: a3d::UidDBInfo::load: bad format [rom/auth_3d/auth_3d_db.bin]\n", false},
    {"Auth3dDatabaseEntryRefused", "kovra_data/rom/auth_3d/auth_3d_db.bin",
     [](datagen::Bytes& b) {
         const std::string from = "uid.0.category=EFFEFFCMN", to = "uid.0.category=EFFEFFXXX";
         const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
         if (at != b.end()) std::copy(to.begin(), to.end(), at);
     },
     1, "Error: a3d::UidDBInfo::load: Not found category [EFFEFFXXX] in DB_FILE\n", false},
    {"Auth3dCategoryMissing", "kovra_data/rom/auth_3d/STGCMN.farc", nullptr, 1, "", false},
    {"Auth3dCategoryDamaged", "kovra_data/rom/auth_3d/EFFEFFCMN.farc", [](datagen::Bytes& b) { b[0] = 'X'; }, 1,
     "rom/auth_3d/EFFEFFCMN.farc: broken data, not an archive that fits the file\n", false},
    // The font map is read at boot; without it, or with a header of another kind, the fonts keep
    // their built-in tables and the boot goes on.
    {"FontMapMissing", "kovra_data/rom/fontmap.bin", nullptr, 1, "File::load(): not found(rom/fontmap.bin).\n", true},
    {"FontMapDamaged", "kovra_data/rom/fontmap.bin", [](datagen::Bytes& b) { b[0] = 'X'; }, 1,
     "Error: rom/fontmap.bin header wrong.\n", true},
    // Without the font image face the glyph caches stay empty and the boot goes on.
    {"FontImageFaceMissing", "kovra_data/rom/font_image/font_kanteiryu.bin", nullptr, 1,
     "File::load(): not found(rom/font_image/font_kanteiryu.bin).\n", true},
    // The test stage's lighting is read at start-up: an image-based lighting file that is
    // missing, of another kind or shorter than its images is refused with its message and the
    // start goes on; the other files are applied all the same. Without the correction text the
    // load counts as failed and nothing more.
    {"IblFileMissing", "kovra_data/rom/ibl/tst.ibl", nullptr, 1, "Not XQ5_IBL file\n", true},
    {"IblFileDamaged", "kovra_data/rom/ibl/tst.ibl", [](datagen::Bytes& b) { b[2] = '6'; }, 1,
     "Not XQ5_IBL file\n", true},
    {"IblFileCutShort", "kovra_data/rom/ibl/tst.ibl", [](datagen::Bytes& b) { b.resize(b.size() - 9); }, 1,
     "LightTableProc::set_ibl_file: IBL file './rom/ibl/tst.ibl' is too short.\n", true},
    {"LightTextMissing", "kovra_data/rom/light_param/light_tst.txt", nullptr, 1, "", true},
    {"EnvmapCorrectionMissing", "kovra_data/rom/light_param/envmap_correct_tst.txt", nullptr, 1, "", true},
    // The game item table: without it, or broken, every list stays empty; a member of another
    // version is reported and read anyway.
    {"ItemTableMissing", "kovra_data/rom/gm_itm_tbl.farc", nullptr, 1, ">>>> not exist ./rom/gm_itm_tbl.farc\n", true},
    {"ItemTableDamaged", "kovra_data/rom/gm_itm_tbl.farc", [](datagen::Bytes& b) { b[0] = 'X'; }, 1,
     "rom/gm_itm_tbl.farc:gm_itm_capsule.bin: broken data, member not read\n", true},
    {"ItemTableOtherVersion", "kovra_data/rom/gm_itm_tbl.farc", replace_item_table_version, 1,
     "gm_itm_capsule.bin version error !! (db_link:file)=(6.000,5.000)\n", true},
    // The score settings: without them the file's line is printed and every query answers its
    // fallback; another version is reported in three lines and read anyway.
    {"ScoreSettingsMissing", "kovra_data/rom/game_score.txt", nullptr, 1,
     "File::load(): not found(rom/game_score.txt).\n", true},
    {"ScoreSettingsOtherVersion", "kovra_data/rom/game_score.txt", replace_score_version, 1,
     "#############################################\n./rom/game_score.txt version error !! "
     "(db_link:file)=(6.000, 5.000)\n#############################################\n",
     true},
    // The UI string table: without it, or with its member cut short, every text is absent.
    {"StringArchiveMissing", "kovra_data/rom/string_array.farc", nullptr, 1,
     "File::load(): not found(rom/string_array.farc).\n", true},
    // The resident archive: without it, or refused (a member past its end too), every file is
    // read from the data archive.
    {"ResidentArchiveMissing", "kovra_data/rom/resident.farc", nullptr, 1,
     "File::load(): not found(rom/resident.farc).\n", true},
    {"ResidentArchiveDamaged", "kovra_data/rom/resident.farc", [](datagen::Bytes& b) { b[0] = 'X'; }, 1,
     "rom/resident.farc: broken data, not an archive that fits the file\n", true},
    {"ResidentArchiveCutInAMember", "kovra_data/rom/resident.farc", [](datagen::Bytes& b) { b.resize(b.size() - 1); },
     1, "rom/resident.farc: broken data, not an archive that fits the file\n", true},
    // The licence challenge data are read when a challenge starts, not at boot: a missing or
    // damaged file leaves the boot untouched.
    {"LicenceChallengeMissing", "kovra_data/rom/licence_challenge.bin", nullptr, 1, "", true},
    {"LicenceChallengeCut", "kovra_data/rom/licence_challenge.bin", [](datagen::Bytes& b) { b.resize(b.size() / 2); },
     1, "", true},
    {"LicenceChallengeTablePastTheEnd", "kovra_data/rom/licence_challenge.bin",
     [](datagen::Bytes& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }, 1, "", true},
    {"StringMemberCutShort", "kovra_data/rom/string_array.farc",
     [](datagen::Bytes& b) { b = datagen::string_array_archive(5000); }, 1,
     "string_array_jp.bin: broken data, shorter than its offset list\n", true},
};

class SampleRootDamage : public ::testing::TestWithParam<Damage> {};

std::string base_name(const std::string& path);

TEST_P(SampleRootDamage, GetsTheDocumentedAnswerAndStopsCleanly)
{
    const Damage& d = GetParam();
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    bool found = false;
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, sample_files(), &error,
                                    [&](const std::string& path, datagen::Bytes& bytes) {
                                        if (path != d.path) return true;
                                        found = true;
                                        if (d.edit) d.edit(bytes);
                                        return d.edit != nullptr;
                                    }))
        << error;
    ASSERT_TRUE(found) << d.path << " is not a file of the sample root";

    const RunResult r = run_on(root.dir);
    EXPECT_EQ(r.start, 0) << r.log;
    EXPECT_EQ(r.data_path, d.data_path);
    if (*d.message) {
        EXPECT_NE(r.log.find(d.message), std::string::npos) << r.log;
    }
    if (d.reaches_title) {
        EXPECT_GT(r.title_frame, 0) << r.log;
        EXPECT_EQ(r.title_frame % kPressPeriod, 0) << r.log;
        EXPECT_EQ(r.data_error, "") << r.log;
    } else {
        // The fatal data error, naming the file (a refused data archive by its name and why;
        // without it, the first file of the data path, missing).
        EXPECT_EQ(r.title_frame, -1) << r.log;
        const std::string named = std::string(d.path) != datagen::kDataArchiveName ? asked_name(d.path)
                                  : d.edit ? "kovra_data.par: refused: "
                                           : "missing from the data path and the media path";
        EXPECT_NE(r.data_error.find(named), std::string::npos) << r.data_error << "\n" << r.log;
        // Once the file the fatal data error names is named, no other file is: the loads that
        // still run find the file layer stopped, whole files too. A line of a refusal from then
        // on names that file or the damaged one (a missing data archive leaves the boot's first
        // file missing).
        const std::string errored = r.data_error.substr(0, r.data_error.find(": "));
        const std::string names[] = {base_name(errored.substr(0, errored.find(':'))), base_name(d.path)};
        static const char* const kRefusals[] = {"broken data", "not found", "is missing", "can't load",
                                                "Not XQ5_IBL", "lie outside", "can't open", "damaged"};
        std::istringstream lines(r.log);
        bool named_once = false;
        for (std::string line; std::getline(lines, line);) {
            const bool refusal = std::any_of(std::begin(kRefusals), std::end(kRefusals),
                                             [&](const char* t) { return line.find(t) != std::string::npos; });
            const bool names_it = std::any_of(std::begin(names), std::end(names),
                                              [&](const std::string& n) { return line.find(n) != std::string::npos; });
            EXPECT_TRUE(!named_once || !refusal || names_it || line.rfind("Fatal data error: ", 0) == 0)
                << "another file named: " << line << "\n" << r.log;
            named_once = named_once || line.find(names[0]) != std::string::npos;
        }
    }
    const auto repeated = most_repeated_line(r.log);
    EXPECT_LT(repeated.second, 60) << "repeated line: " << repeated.first;
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleRootDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// The command-training files are read only in training: each row asks for character 0's file
// after the title (request_load_trncmd_file(0, 0)) and runs on. A missing file is the fatal
// data error naming it; a file cut short, with a record past its end, or of another layout is
// refused as a version error and the run goes on. Every row stops cleanly without leaks.
struct TrnCmdDamage {
    const char* name;
    void (*edit)(datagen::Bytes& bytes);  // null: the file is left out
    const char* message;                  // in the log, or in the fatal data error
};

const TrnCmdDamage kTrnCmdDamages[] = {
    {"Missing", nullptr, "rom/training/trn_cmd_TOR.bin"},
    {"CutShort", [](datagen::Bytes& b) { b.resize(40); }, "### trn cmd data version error ###\n"},
    {"RecordPastTheEnd",
     [](datagen::Bytes& b) {
         uint64_t table = 0;
         std::memcpy(&table, b.data() + 24, 8);
         const uint64_t past = b.size() + 64;
         std::memcpy(b.data() + table, &past, 8);
     },
     "### trn cmd data version error ###\n"},
    {"OtherLayout", [](datagen::Bytes& b) { b[14] = 32; }, "### trn cmd data version error ###\n"},
};

class TrnCmdFileDamage : public ::testing::TestWithParam<TrnCmdDamage> {};

TEST_P(TrnCmdFileDamage, IsReportedWhenTrainingAsksForItAndStopsCleanly)
{
    const TrnCmdDamage& d = GetParam();
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, sample_files(), &error,
                                    [&](const std::string& path, datagen::Bytes& bytes) {
                                        if (path != "kovra_data/rom/training/trn_cmd_TOR.bin") return true;
                                        if (d.edit) d.edit(bytes);
                                        return d.edit != nullptr;
                                    }))
        << error;
    const RunResult r = run_on(root.dir, kFrames, "", [](HostSession& session) {
        const void* entry = reinterpret_cast<const void*>(session.start_function());
        auto request = reinterpret_cast<void (*)(int32_t, int32_t)>(
            module_symbol(entry, "_Z24request_load_trncmd_fileii"));
        ASSERT_NE(request, nullptr);
        request(0, 0);
    });
    EXPECT_GT(r.title_frame, 0) << r.log;
    if (d.edit) {
        EXPECT_NE(r.log.find(d.message), std::string::npos) << r.log;
        EXPECT_EQ(r.data_error, "") << r.log;
    } else {
        EXPECT_NE(r.data_error.find(d.message), std::string::npos) << r.data_error << "\n" << r.log;
    }
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, TrnCmdFileDamage, ::testing::ValuesIn(kTrnCmdDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// What kovra-host printed on the root in 300 frames, and how it ended.
std::string host_run_300(const std::string& root, int* status)
{
    const std::string command = std::string(test_host_path()) + " --root '" + root + "' --frames 300 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

// kovra-host on a root without the bone database: the module reports the fatal data error,
// the host names the file in its last lines and ends with a non-zero status, well inside 300
// frames.
TEST(SampleRootHost, TheHostEndsARunWithoutTheBoneDatabaseNamingIt)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, sample_files(), &error,
                                    [](const std::string& path, datagen::Bytes&) {
                                        return path != "kovra_data/rom/bone_data.bin";
                                    }))
        << error;
    int status = 0;
    const std::string out = host_run_300(root.dir, &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_NE(WEXITSTATUS(status), 0) << out;
    // The last two lines: the host's report of the frame and its summary.
    const size_t summary = out.rfind("kovra-host: FAILED: ");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_NE(out.find("; fatal data error: rom/bone_data.bin (missing from the data archive", summary), std::string::npos)
        << out;
    const size_t report = out.rfind("kovra-host: frame ");
    ASSERT_NE(report, std::string::npos) << out;
    EXPECT_NE(out.find(": fatal data error: rom/bone_data.bin: ", report), std::string::npos) << out;
    EXPECT_NE(out.find("Fatal data error: rom/bone_data.bin: "), std::string::npos) << out;
    const long frames = std::strtol(out.c_str() + summary + std::strlen("kovra-host: FAILED: "), nullptr, 10);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 300) << out;
    EXPECT_NE(out.find("0 SDK blocks leaked"), std::string::npos) << out;
}

// A data archive that is there but refused (cut to half, a folder in its place) is the fatal
// data error naming the archive and why, in the module's line and the host's last two, rather
// than the first file of the data path the boot then misses; a folder kovra-host refuses before
// the start, naming what it is.
TEST(SampleRootHost, TheHostEndsARunOnARefusedDataArchiveNamingIt)
{
    const struct {
        const char* name;
        bool folder;  // a folder in the archive's place; else the archive cut to half
        const char* reason;
    } cases[] = {
        {"cut to half", false, "refused: its tables do not fit the archive"},
        {"a folder", true, "refused: it cannot be opened: it is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        ASSERT_FALSE(root.dir.empty());
        std::string error;
        ASSERT_TRUE(datagen::write_root(root.dir, sample_files(), &error,
                                        [&](const std::string& path, datagen::Bytes& b) {
                                            if (path == datagen::kDataArchiveName) b.resize(b.size() / 2);
                                            return !(c.folder && path == datagen::kDataArchiveName);
                                        }))
            << error;
        if (c.folder) {
            ASSERT_EQ(::mkdir((root.dir + "/kovra_data.par").c_str(), 0755), 0);
        }
        int status = 0;
        const std::string out = host_run_300(root.dir, &status);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        const std::string reason = c.reason;
        if (c.folder) {
            // kovra-host refuses an archive that is no regular file before the start, as it does
            // a FIFO whose open would wait for ever; the module handed it still names it.
            EXPECT_EQ(WEXITSTATUS(status), 2) << out;
            EXPECT_EQ(out, "kovra-host: the root '" + root.dir + "' cannot be read: its data archive '" + root.dir +
                               "/kovra_data.par' is a directory, not a file\n");
            EXPECT_EQ(run_on(root.dir).data_error, "kovra_data.par: " + reason);
            continue;
        }
        EXPECT_NE(WEXITSTATUS(status), 0) << out;
        EXPECT_NE(out.find("Fatal data error: kovra_data.par: " + reason + ". The game stops.\n"), std::string::npos)
            << out;
        const size_t summary = out.rfind("kovra-host: FAILED: ");
        ASSERT_NE(summary, std::string::npos) << out;
        EXPECT_NE(out.find("; fatal data error: kovra_data.par (" + reason + ");", summary), std::string::npos) << out;
        EXPECT_EQ(out.find("the data archive was refused)"), std::string::npos) << out;
    }
}

// ---- Every file of the sample root, damaged in each of five ways ----
//
// docs/data-files.md lists every file the game reads: needed (missing or refused, the run ends
// in the fatal data error naming it) or optional (missing or refused, the loader's own answer,
// one line naming the file, and the run otherwise as it was). Each row writes the sample root
// with one file harmed (the data archive rebuilt around it) and runs the module on the versus
// pads (host/versus_pads.txt: the title, the select screens, the loading of a match and its
// fight), or for the licence challenges' data on the licence pads (host/licence_pads.txt: a
// challenge's first two steps), until the file's read, as an undamaged run makes it, plus the
// frames the row allows.
// Every group of the list is a test of its own, so that ctest runs the groups side by side;
// each prints a line per row as it goes. A plain run takes a share of each group picked with a
// seed it prints (KOVRA_DAMAGE_SEED=S another share, =daily one that changes every day);
// KOVRA_DAMAGE_ROWS=all (or a count per group, of its harm rows and of its value rows each) its
// size, KOVRA_DAMAGE_JOBS the rows at once in a group, KOVRA_DAMAGE_ONLY=text keeps the rows
// naming the text ("a value set to" the value rows), KOVRA_DAMAGE_SPOTS=N the spots of each file
// and value kind (the path's own and N - 1 that the seed picks; 1 when unset). `make damage`
// runs them all.

// Beside the five harms to a file's structure, the value kinds change one value inside a valid
// structure, at a spot the path and the kind fix, or at more (KOVRA_DAMAGE_SPOTS; the row names
// its spot): in a text (a text file, or a text member of an uncompressed archive) a number set to
// nan, inf, -inf, 1e39, 3e9 or -3e9, or an integer to INT32_MAX or INT32_MIN; in a binary file
// (or member) a word that reads as a plausible float set to NaN, inf or 3e9, and a small count or
// cost set to INT32_MAX. A value row runs its route's frames whole: the value is to reach the
// game's arithmetic.
enum class Harm {
    Removed, CutToHalf, CutToZero, Inverted, AllOnes,
    NotANumber, Infinite, MinusInfinite, PastFloatRange, Plus3e9, Minus3e9, IntMax, IntMin
};
constexpr Harm kHarms[] = {Harm::Removed, Harm::CutToHalf, Harm::CutToZero, Harm::Inverted, Harm::AllOnes};
constexpr Harm kValueKinds[] = {Harm::NotANumber, Harm::Infinite, Harm::MinusInfinite, Harm::PastFloatRange,
                                Harm::Plus3e9,    Harm::Minus3e9, Harm::IntMax,        Harm::IntMin};
bool is_value_kind(Harm h) { return h >= Harm::NotANumber; }

const char* harm_name(Harm h)
{
    switch (h) {
    case Harm::Removed: return "removed";
    case Harm::CutToHalf: return "cut to half";
    case Harm::CutToZero: return "cut to 0 bytes";
    case Harm::Inverted: return "16 bytes inverted";
    case Harm::AllOnes: return "a size or count set to 0xFFFFFFFF";
    case Harm::NotANumber: return "a value set to NaN";
    case Harm::Infinite: return "a value set to inf";
    case Harm::MinusInfinite: return "a value set to -inf";
    case Harm::PastFloatRange: return "a value set to 1e39";
    case Harm::Plus3e9: return "a value set to 3e9";
    case Harm::Minus3e9: return "a value set to -3e9";
    case Harm::IntMax: return "a value set to INT32_MAX";
    case Harm::IntMin: return "a value set to INT32_MIN";
    }
    return "";
}

// The same number every run for a path: where the inverted bytes lie.
uint32_t path_hash(const std::string& path)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : path) h = (h ^ c) * 16777619u;
    return h;
}

bool looks_like_text(const datagen::Bytes& b)
{
    const size_t n = std::min<size_t>(b.size(), 64);
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != '\n' && b[i] != '\r' && b[i] != '\t' && (b[i] < 0x20 || b[i] > 0x7E)) return false;
    return true;
}

// Where the header word at offset 4 of a needed file's format is no size or count (an offset,
// a bound, bytes no reader reads), the format's first size or count field: its position and
// width in bytes (a 16-bit count is set to 0xFFFF). {0, 0}: the word at offset 4 is one.
struct CountField {
    size_t at = 0;
    size_t width = 0;
};

bool glob_match(const char* p, const char* s);

CountField first_count_field(const std::string& path, const datagen::Bytes& b)
{
    auto u32 = [&](size_t at) { return at + 4 <= b.size() ? size_t(parc_fixture::get32(b, at)) : b.size(); };
    auto is = [&](const char* pattern) { return glob_match(pattern, path.c_str()); };
    // The motion database's file id count; its word at 4 is the file list's offset.
    if (is("kovra_data/rom/mot_db.bin")) return {12, 4};
    // A motion file's words 4 to 11 are not read: the channel count that starts the first
    // motion's key data.
    if (is("kovra_data/rom/mot_*.bin")) return {u32(0), 2};
    // A motion-header file's word at 4 is the motion table's offset: the last motion id the
    // table covers, which sets the number of entries of its header index.
    if (is("kovra_data/rom/rob/mothead_*.bin")) return {u32(4) + 8, 4};
    // The object-set database's word at 4 is the largest set id: its set count.
    if (is("kovra_data/rom/objset/obj_db.bin")) return {0, 4};
    // The layout and sprite databases and the licence challenges start with their record count,
    // followed by the records' offset.
    if (is("kovra_data/rom/2d/aet_db.bin") || is("kovra_data/rom/2d/spr_db.bin") ||
        is("kovra_data/rom/licence_challenge.bin"))
        return {0, 4};
    // A layout set starts with its scene offsets: the first scene's composition count.
    if (is("kovra_data/rom/2d/aet_*.bin")) return {u32(0) + 32, 4};
    // A control script's word at 4 is its code's offset: its instruction count.
    if (is("kovra_data/rom/rob/ctrl_*.bin")) return {8, 4};
    // A stage collision file's polygon count.
    if (is("kovra_data/rom/STG*_COLI.000.bin")) return {36, 4};
    return {};
}

// Sets the file's first size or count field to 0xFFFFFFFF (the same in either byte order): a
// "FArC" archive's first member size (its header length when it has none), the "PARC"
// header's table size, a text's first number after "=", the format's own first count
// (first_count_field), otherwise the header word at offset 4 (or 0 in a file shorter than 8
// bytes).
void set_all_ones(const std::string& path, datagen::Bytes& b)
{
    auto all_ones_at = [&](size_t at, size_t width = 4) {
        if (at + width <= b.size()) std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + width), 0xFF);
    };
    if (path == datagen::kDataArchiveName) return all_ones_at(16);
    if (b.size() >= 12 && b[0] == 'F' && b[1] == 'A' && b[2] == 'r' && (b[3] == 'C' || b[3] == 'c')) {
        // An archive without members (its header ends at the first name): its header length.
        const uint64_t header_end = 8 + (uint64_t(b[4]) << 24 | uint64_t(b[5]) << 16 | uint64_t(b[6]) << 8 | b[7]);
        if (header_end <= 12 || b.size() <= 12) return all_ones_at(4);
        size_t at = 12;
        while (at < b.size() && b[at] != 0) ++at;
        return all_ones_at(at + 1 + 4);  // behind the name: offset, then size
    }
    if (looks_like_text(b)) {
        const std::string text(b.begin(), b.end());
        for (size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
            size_t end = eq + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end == eq + 1) continue;
            const std::string ones = "4294967295";
            b.erase(b.begin() + std::ptrdiff_t(eq + 1), b.begin() + std::ptrdiff_t(end));
            b.insert(b.begin() + std::ptrdiff_t(eq + 1), ones.begin(), ones.end());
            return;
        }
    }
    if (const CountField f = first_count_field(path, b); f.width != 0) return all_ones_at(f.at, f.width);
    all_ones_at(b.size() >= 8 ? 4 : 0);
}

// The inverted bytes' spot fixed by the path (kPathSpot), or the row's own.
constexpr size_t kPathSpot = ~size_t{0};

// ---- The value kinds ----

// The stored spans of an uncompressed archive's members ("FArc", or "FArC" members stored as they
// are), each with the place of its size field in the header; none for a file that is no archive.
struct MemberSpan {
    size_t offset = 0, size = 0, size_field = 0;
    bool plain = true;
    std::string name;
};
size_t be32_at(const datagen::Bytes& b, size_t i);
// Every member of a "FArc" or "FArC" archive that fits the file.
std::vector<MemberSpan> archive_members(const datagen::Bytes& b)
{
    std::vector<MemberSpan> members;
    if (b.size() < 12 || b[0] != 'F' || b[1] != 'A' || b[2] != 'r' || (b[3] != 'C' && b[3] != 'c')) return members;
    const bool sizes = b[3] == 'C';
    const size_t end = std::min<size_t>(b.size(), 8 + be32_at(b, 4));
    for (size_t at = 12; at < end;) {
        const size_t name = at;
        while (at < end && b[at] != 0) ++at;
        const size_t field = at + 1;
        if (field + (sizes ? 12 : 8) > end) break;
        const size_t offset = be32_at(b, field), size = be32_at(b, field + 4);
        if (offset <= b.size() && size <= b.size() - offset)
            members.push_back({offset, size, field + 4, !sizes || be32_at(b, field + 8) == 0,
                               std::string(b.begin() + std::ptrdiff_t(name), b.begin() + std::ptrdiff_t(at))});
        at = field + (sizes ? 12 : 8);
    }
    return members;
}

// The spans a value kind looks in: an archive's members stored as they are, else the whole file.
std::vector<MemberSpan> value_spans(const datagen::Bytes& b)
{
    std::vector<MemberSpan> spans;
    for (const MemberSpan& m : archive_members(b))
        if (m.plain) spans.push_back(m);
    if (!(b.size() >= 4 && b[0] == 'F' && b[1] == 'A' && b[2] == 'r')) spans.push_back({0, b.size(), 0, true, ""});
    return spans;
}

// A span that is text: its first 64 bytes printable; the text runs to its first byte that is
// not (an image-based lighting file's binary part follows its text).
size_t text_end(const datagen::Bytes& b, const MemberSpan& m)
{
    if (!looks_like_text(datagen::Bytes(b.begin() + std::ptrdiff_t(m.offset), b.begin() + std::ptrdiff_t(m.offset + m.size))))
        return m.offset;
    size_t end = m.offset;
    while (end < m.offset + m.size && (b[end] == '\n' || b[end] == '\r' || b[end] == '\t' || (b[end] >= 0x20 && b[end] <= 0x7E)))
        ++end;
    return end;
}

bool number_edge(uint8_t c)
{
    return c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == ':' || c == '(' || c == ')';
}

// The number that starts at `at` of a text ending at `end`: its length (0: none), and whether it
// is an integer.
size_t number_at(const datagen::Bytes& b, size_t at, size_t end, bool* integer)
{
    size_t i = at;
    if (i < end && (b[i] == '-' || b[i] == '+')) ++i;
    const size_t digits = i;
    while (i < end && b[i] >= '0' && b[i] <= '9') ++i;
    if (i == digits) return 0;
    *integer = true;
    if (i < end && b[i] == '.') {
        *integer = false;
        for (++i; i < end && b[i] >= '0' && b[i] <= '9';) ++i;
    }
    if (i < end && (b[i] == 'e' || b[i] == 'E')) {
        *integer = false;
        size_t j = i + 1;
        if (j < end && (b[j] == '-' || b[j] == '+')) ++j;
        const size_t exp = j;
        while (j < end && b[j] >= '0' && b[j] <= '9') ++j;
        if (j == exp) return 0;
        i = j;
    }
    return i == end || number_edge(b[i]) ? i - at : 0;
}

const char* value_text(Harm h)
{
    switch (h) {
    case Harm::NotANumber: return "nan";
    case Harm::Infinite: return "inf";
    case Harm::MinusInfinite: return "-inf";
    case Harm::PastFloatRange: return "1e39";
    case Harm::Plus3e9: return "3e9";
    case Harm::Minus3e9: return "-3e9";
    case Harm::IntMax: return "2147483647";
    case Harm::IntMin: return "-2147483648";
    default: return "";
    }
}

// The binary word a kind writes (0: the kind has none for binary files).
uint32_t value_word(Harm h)
{
    switch (h) {
    case Harm::NotANumber: return 0x7FC00000u;
    case Harm::Infinite: return 0x7F800000u;
    case Harm::Plus3e9: return 0x4F32D05Eu;  // 3e9f
    case Harm::IntMax: return 0x7FFFFFFFu;
    default: return 0;
    }
}

uint32_t le32_at(const datagen::Bytes& b, size_t i)
{
    return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
}

// The spots of a file or of a member's bytes, `tag` added to each.
struct ValueSpots {
    std::vector<size_t> integers, reals, floats, counts;
};
void collect_value_spots(const datagen::Bytes& b, size_t tag, ValueSpots& v)
{
    for (const MemberSpan& m : value_spans(b)) {
        const size_t end = text_end(b, m);
        if (end > m.offset) {
            for (size_t at = m.offset; at < end; ++at) {
                if (at > m.offset && !number_edge(b[at - 1])) continue;
                bool integer = false;
                const size_t n = number_at(b, at, end, &integer);
                if (n == 0) continue;
                (integer ? v.integers : v.reals).push_back(tag | at);
                at += n - 1;
            }
            continue;
        }
        for (size_t at = m.offset; at + 4 <= m.offset + m.size; at += 4) {
            const uint32_t w = le32_at(b, at);
            float f;
            std::memcpy(&f, &w, 4);
            if (w >= 1 && w <= 4096) v.counts.push_back(tag | at);
            else if (std::isfinite(f) && std::fabs(f) >= 1e-3f && std::fabs(f) <= 1e5f) v.floats.push_back(tag | at);
        }
    }
}

// A compressed member's spot: the member's index and the offset in its inflated bytes.
constexpr size_t kPackedMember = size_t{1} << 62;
size_t packed_member(size_t spot) { return (spot & ~kPackedMember) >> 32; }

datagen::Bytes gunzip(const uint8_t* data, size_t size)
{
    datagen::Bytes out;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    uint8_t chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// Where a value kind may change the file: the start of a number of a text (an integer for
// INT32_MAX and INT32_MIN, any number for the others), or in a binary span (a compressed
// member's inflated bytes) a 4-aligned word that reads as a float of magnitude 1e-3 to 1e5 (a
// count: an integer of 1 to 4096).
std::vector<size_t> value_spots(Harm h, const datagen::Bytes& b)
{
    ValueSpots v;
    collect_value_spots(b, 0, v);
    const std::vector<MemberSpan> members = archive_members(b);
    for (size_t i = 0; i < members.size(); ++i)
        if (!members[i].plain)
            collect_value_spots(gunzip(b.data() + members[i].offset, members[i].size), kPackedMember | i << 32, v);
    std::vector<size_t> spots;
    if (!v.integers.empty() || !v.reals.empty()) {
        const bool whole = h == Harm::IntMax || h == Harm::IntMin;
        spots = v.integers;
        if (!whole) spots.insert(spots.end(), v.reals.begin(), v.reals.end());
    } else if (value_word(h) != 0) {
        spots = h == Harm::IntMax ? v.counts : v.floats;
    }
    return spots;
}

// The spot a row changes: one of them, picked by the path and the kind. kPathSpot: none.
size_t value_spot(const std::string& path, Harm h, const datagen::Bytes& b)
{
    const std::vector<size_t> spots = value_spots(h, b);
    if (spots.empty()) return kPathSpot;
    return spots[path_hash(path + harm_name(h)) % spots.size()];
}

// The spots the rows of a file and kind change (KOVRA_DAMAGE_SPOTS=N of them): the path's own,
// then N - 1 others that the seed picks, every spot once at most.
std::vector<size_t> value_spots_taken(const std::string& path, Harm h, const datagen::Bytes& b, size_t n, uint64_t seed)
{
    std::vector<size_t> spots = value_spots(h, b);
    if (spots.empty() || n == 0) return {};
    const size_t own = path_hash(path + harm_name(h)) % spots.size();
    std::swap(spots[0], spots[own]);
    std::mt19937_64 pick(seed ^ path_hash(path + harm_name(h)));
    std::shuffle(spots.begin() + 1, spots.end(), pick);
    spots.resize(std::min(n, spots.size()));
    return spots;
}

// Writes the kind's value at its spot: a text's number replaced by the kind's (an archive member
// that holds it grows or shrinks, the offsets of the members behind it moving along), or a
// binary word.
void set_value(Harm h, datagen::Bytes& b, size_t spot)
{
    if (spot & kPackedMember) {
        // The archive written again, its members in their order, the one changed compressed anew.
        std::vector<test_support::FarcInput> inputs;
        const std::vector<MemberSpan> members = archive_members(b);
        for (size_t i = 0; i < members.size(); ++i) {
            const MemberSpan& m = members[i];
            test_support::FarcInput in{m.name, m.plain ? datagen::Bytes(b.begin() + std::ptrdiff_t(m.offset),
                                                                b.begin() + std::ptrdiff_t(m.offset + m.size))
                                               : gunzip(b.data() + m.offset, m.size),
                                       !m.plain};
            if (i == packed_member(spot)) set_value(h, in.data, spot & 0xFFFFFFFFu);
            inputs.push_back(std::move(in));
        }
        b = test_support::farc_image(inputs).bytes;
        return;
    }
    for (const MemberSpan& m : value_spans(b)) {
        if (spot < m.offset || spot >= m.offset + m.size) continue;
        const size_t end = text_end(b, m);
        if (spot >= end) {
            if (spot + 4 > b.size()) return;
            const uint32_t w = value_word(h);
            for (int i = 0; i < 4; ++i) b[spot + size_t(i)] = uint8_t(w >> (8 * i));
            return;
        }
        bool integer = false;
        const size_t n = number_at(b, spot, end, &integer);
        const std::string text = value_text(h);
        const std::ptrdiff_t grow = std::ptrdiff_t(text.size()) - std::ptrdiff_t(n);
        const std::vector<MemberSpan> members = archive_members(b);
        b.erase(b.begin() + std::ptrdiff_t(spot), b.begin() + std::ptrdiff_t(spot + n));
        b.insert(b.begin() + std::ptrdiff_t(spot), text.begin(), text.end());
        if (m.size_field == 0) return;
        test_support::put_be32(b, m.size_field, uint32_t(std::ptrdiff_t(m.size) + grow));
        for (const MemberSpan& other : members)
            if (other.offset > m.offset) test_support::put_be32(b, other.size_field - 4, uint32_t(std::ptrdiff_t(other.offset) + grow));
        return;
    }
}

// Harms the bytes; false when the file is to be left out.
bool harm_file(const std::string& path, Harm h, datagen::Bytes& b, size_t spot = kPathSpot)
{
    if (is_value_kind(h)) {
        set_value(h, b, spot);
        return true;
    }
    switch (h) {
    case Harm::Removed: return false;
    case Harm::CutToHalf: b.resize(b.size() / 2); break;
    case Harm::CutToZero: b.clear(); break;
    case Harm::Inverted: {
        const size_t span = std::min<size_t>(b.size(), 256);
        const size_t at = spot != kPathSpot ? spot : span > 16 ? path_hash(path) % (span - 15) : 0;
        for (size_t i = at; i < std::min(b.size(), at + 16); ++i) b[i] = uint8_t(~b[i]);
        break;
    }
    case Harm::AllOnes: set_all_ones(path, b); break;
    default: break;
    }
    return true;
}

// Each value kind writes its value at the spot its row names: in a text file, in a text member
// of an archive stored as it is (the archive's members still filling their sizes), in a binary
// file, and in a compressed member (the archive written again around it).
TEST(DamageValueKinds, EachKindWritesItsValueAtItsSpot)
{
    const auto bytes_of = [](const std::string& path) {
        for (const datagen::SampleFile& f : sample_files())
            if (f.path == path) return f.write();
        return datagen::Bytes{};
    };
    for (const char* path : {"kovra_data/rom/game_score.txt", "kovra_data/rom/auth_3d/BNR.farc",
                             "kovra_data/rom/mot_cmn.bin", "kovra_data/rom/2d/spr_613.farc"}) {
        const datagen::Bytes whole = bytes_of(path);
        ASSERT_FALSE(whole.empty()) << path;
        for (Harm h : kValueKinds) {
            const size_t spot = value_spot(path, h, whole);
            if (spot == kPathSpot) continue;
            datagen::Bytes b = whole;
            set_value(h, b, spot);
            datagen::Bytes at = b;
            size_t offset = spot;
            if (spot & kPackedMember) {
                const MemberSpan m = archive_members(b).at(packed_member(spot));
                at = gunzip(b.data() + m.offset, m.size);
                offset = spot & 0xFFFFFFFFu;
            }
            const std::string text = value_text(h);
            const bool wrote_text = offset + text.size() <= at.size() &&
                                    std::equal(text.begin(), text.end(), at.begin() + std::ptrdiff_t(offset));
            const bool wrote_word = offset + 4 <= at.size() && value_word(h) != 0 && le32_at(at, offset) == value_word(h);
            EXPECT_TRUE(wrote_text || wrote_word) << path << ", " << harm_name(h) << " at " << offset;
            // The other members hold their bytes as they were.
            const std::vector<MemberSpan> was = archive_members(whole), now = archive_members(b);
            ASSERT_EQ(now.size(), was.size()) << path << ", " << harm_name(h);
            for (size_t i = 0; i < now.size(); ++i) {
                const bool changed = (spot & kPackedMember) ? packed_member(spot) == i
                                                             : spot >= was[i].offset && spot < was[i].offset + was[i].size;
                if (changed) continue;
                EXPECT_TRUE(now[i].size == was[i].size &&
                            std::equal(b.begin() + std::ptrdiff_t(now[i].offset), b.begin() + std::ptrdiff_t(now[i].offset + now[i].size),
                                       whole.begin() + std::ptrdiff_t(was[i].offset)))
                    << path << ": " << now[i].name << " after " << harm_name(h);
            }
        }
    }
}

// KOVRA_DAMAGE_SPOTS=N: the rows of a file and kind change the path's own spot, then N - 1 others
// of its spots that the seed picks, each once; the same seed picks the same ones, and a count past
// the file's spots takes them all.
TEST(DamageValueKinds, MoreSpotsAreThePathsOwnThenOnesTheSeedPicks)
{
    for (const char* path : {"kovra_data/rom/game_score.txt", "kovra_data/rom/mot_cmn.bin"}) {
        const auto file = std::find_if(sample_files().begin(), sample_files().end(),
                                       [&](const datagen::SampleFile& f) { return f.path == path; });
        ASSERT_NE(file, sample_files().end()) << path;
        const datagen::Bytes whole = file->write();
        for (Harm h : {Harm::NotANumber, Harm::IntMax}) {
            std::vector<size_t> pool = value_spots(h, whole);
            ASSERT_GT(pool.size(), 6u) << path << ", " << harm_name(h);
            const size_t own = value_spot(path, h, whole);
            EXPECT_EQ(value_spots_taken(path, h, whole, 1, 11), std::vector<size_t>{own}) << path;
            const std::vector<size_t> five = value_spots_taken(path, h, whole, 5, 11);
            ASSERT_EQ(five.size(), 5u) << path;
            EXPECT_EQ(five[0], own) << path;
            EXPECT_EQ(std::set<size_t>(five.begin(), five.end()).size(), 5u) << path;
            for (size_t spot : five) EXPECT_NE(std::find(pool.begin(), pool.end(), spot), pool.end()) << path;
            EXPECT_EQ(value_spots_taken(path, h, whole, 5, 11), five) << path;
            const std::vector<size_t> other = value_spots_taken(path, h, whole, 5, 12);
            EXPECT_EQ(other[0], own) << path;
            EXPECT_NE(other, five) << path << ", " << harm_name(h) << ": another seed picks other spots";
            std::vector<size_t> all = value_spots_taken(path, h, whole, pool.size() + 3, 11);
            std::sort(all.begin(), all.end());
            std::sort(pool.begin(), pool.end());
            EXPECT_EQ(all, pool) << path;
        }
    }
}

// ---- The list of files and the undamaged run ----

struct ListedFile {
    std::string pattern;  // under the root; '*' stands for any characters but '/'
    std::string group;    // the test the file's rows run in
    bool needed = false;
    std::string answer;   // an optional file's answer
};

bool glob_match(const char* p, const char* s)
{
    if (*p == '\0') return *s == '\0';
    if (*p == '*') {
        for (const char* t = s;; ++t) {
            if (glob_match(p + 1, t)) return true;
            if (*t == '\0' || *t == '/') return false;
        }
    }
    return *p == *s && glob_match(p + 1, s + 1);
}

// The list, docs/data-files.md, as the lines of each section ("" before the first "## " heading).
std::map<std::string, std::vector<std::string>> data_files_sections(std::string* error)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::ifstream in(std::string(test_source_dir()) + "/docs/data-files.md");
    if (!in) {
        *error = "docs/data-files.md cannot be read";
        return sections;
    }
    std::string heading;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0)
            heading = line.substr(3);
        else
            sections[heading].push_back(line);
    }
    return sections;
}

// The cells of a table row "| a | b |", without their spaces; none for a line that is no row.
std::vector<std::string> table_cells(const std::string& line)
{
    std::vector<std::string> cells;
    if (line.rfind("| ", 0) != 0) return cells;
    for (size_t at = 1; at < line.size();) {
        const size_t bar = line.find('|', at);
        if (bar == std::string::npos) break;
        const std::string cell = line.substr(at, bar - at);
        const size_t a = cell.find_first_not_of(' ');
        cells.push_back(a == std::string::npos ? "" : cell.substr(a, cell.find_last_not_of(' ') - a + 1));
        at = bar + 1;
    }
    return cells;
}

// The code spans of a cell: "`a`, `b`" gives a and b.
std::vector<std::string> code_spans(const std::string& cell)
{
    std::vector<std::string> spans;
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
        const size_t b = cell.find('`', a + 1);
        if (b == std::string::npos) break;
        spans.push_back(cell.substr(a + 1, b - a - 1));
        a = b;
    }
    return spans;
}

// The list's files: the rows of its first table, | `file` | needed or optional | code | answer |,
// each with its group from the table of the section "The damaged-root test", | Group | `file`, ... |.
// Every row is in exactly one group, and a group names only rows of the list.
std::vector<ListedFile> listed_files(std::string* error)
{
    std::vector<ListedFile> list;
    const auto sections = data_files_sections(error);
    if (!error->empty()) return list;
    const auto lines_of = [&](const std::string& heading) {
        const auto s = sections.find(heading);
        return s == sections.end() ? std::vector<std::string>{} : s->second;
    };
    const auto fail = [&](const std::string& why) {
        if (error->empty()) *error = "docs/data-files.md: " + why;
    };
    for (const std::string& line : lines_of("")) {
        const std::vector<std::string> cells = table_cells(line);
        if (cells.empty() || cells[0].rfind('`', 0) != 0) continue;
        const std::vector<std::string> file = code_spans(cells[0]);
        if (cells.size() != 4 || file.size() != 1 || (cells[1] != "needed" && cells[1] != "optional")) {
            fail("a row that is not | `file` | needed or optional | code | answer |: " + line);
            return list;
        }
        list.push_back({file[0], "", cells[1] == "needed", cells[3]});
    }
    if (list.empty()) fail("no row of files before its first section");
    for (const std::string& line : lines_of("The damaged-root test")) {
        const std::vector<std::string> cells = table_cells(line);
        if (cells.size() != 2 || cells[1].find('`') == std::string::npos) continue;
        for (const std::string& pattern : code_spans(cells[1])) {
            const auto f = std::find_if(list.begin(), list.end(), [&](const ListedFile& l) { return l.pattern == pattern; });
            if (f == list.end())
                fail("the group " + cells[0] + " names `" + pattern + "`, which is no row of the list");
            else if (!f->group.empty())
                fail("`" + pattern + "` is in the groups " + f->group + " and " + cells[0]);
            else
                f->group = cells[0];
        }
    }
    for (const ListedFile& f : list)
        if (f.group.empty()) fail("`" + f.pattern + "` is in no group of \"The damaged-root test\"");
    return list;
}

// The damage the list says no reader can detect (the table of its section "Damage no reader can
// detect": | `file`, ... | harm, harm | why |): such a row of a needed file may run on without the
// fatal data error; it is reported as a gap, and a fatal error it does give must still name the file.
bool known_gap(const std::string& path, Harm harm)
{
    static const std::vector<std::pair<std::string, std::string>> gaps = [] {
        std::vector<std::pair<std::string, std::string>> out;
        std::string error;
        const auto sections = data_files_sections(&error);
        const auto section = sections.find("Damage no reader can detect");
        if (section == sections.end()) return out;
        for (const std::string& line : section->second) {
            const std::vector<std::string> cells = table_cells(line);
            if (cells.size() < 2) continue;
            for (const std::string& pattern : code_spans(cells[0])) out.push_back({pattern, cells[1]});
        }
        return out;
    }();
    for (const auto& [pattern, harms] : gaps)
        if (glob_match(pattern.c_str(), path.c_str()) && harms.find(harm_name(harm)) != std::string::npos) return true;
    return false;
}

const ListedFile* listing_of(const std::vector<ListedFile>& list, const std::string& path)
{
    for (const ListedFile& f : list)
        if (glob_match(f.pattern.c_str(), path.c_str())) return &f;
    return nullptr;
}

constexpr uint64_t kVersusOptions = 0x02001E0300C7ull;

// The pads a row runs on, with the module's option word, and how far the undamaged run on them
// is kept. The versus route reads every file of the boot and of a versus match; the licence
// challenges' data are read only when a challenge starts, on the licence route.
struct Route {
    const char* name;
    const char* pads;  // under the source tree
    uint64_t options;
    int reference_frames;
    // Taps of the select screen's cursor before the pads' decide on it: side 0's, "|", side 1's,
    // each U, D, L or R (null: the pads alone).
    const char* cursor_moves = nullptr;
    // The pads' presses of frames 400 to 1199 come this many frames later (see the stage routes).
    int decide_shift = 0;
    // The frame of the first cursor tap.
    int cursor_from = 430;
    // The team-battle course the route takes from the main menu (-1: none): its presses in place
    // of the pads, then decide every 60 frames.
    int team_course = -1;
    // The host lets the game start in every frame (the home console's title waits for it).
    bool start_allowed = false;
    // Pad lines played over the pads' own (a line on a frame the pads press replaces theirs).
    const char* presses = nullptr;
};
// The first match's fight has begun.
constexpr Route kVersusRoute{"versus", "host/versus_pads.txt", kVersusOptions, 1320};
// The challenge's first two steps are fought and judged.
constexpr Route kLicenceRoute{"licence", "host/licence_pads.txt", 0, 2400};
// Command training on its stage, to the run's end.
constexpr Route kCommandTrainingRoute{"command training", "host/cmd_training_pads.txt", 0, 1014};
// The AI files: the score attack's first opponent (route A) and free training's dummy, each read
// as the match or the training loads.
constexpr Route kScoreAttackRoute{"score attack", "host/menu_score_attack_pads.txt", 0, 1400};
constexpr Route kTrainingRoute{"training", "host/training_pads.txt", 0, 1300};

// Console starts on the versus pads whose select screen picks other fighters (side 0's cursor
// starts on character 18, side 1's on 17; the boss is offered when byte 7's high half is set),
// so that each character's versus loading art (rom/2d/aet_load_*.bin) is read on one of them;
// the score-attack run, whose one-player loading screen shows its first opponent's art
// (rom/2d/aet_gamload_nek.bin); and the ring-out match on the open-edge stage, whose stage
// introduction is a scene of rom/auth_3d/STGBAR.farc. Each to its first fight.
constexpr uint64_t kBossOptions = kVersusOptions | 0x1000000000000000ull;
constexpr Route kLoadingRoutes[] = {
    {"console start TOR QIL", "host/versus_pads.txt", kVersusOptions, 1320, "R|L"},
    {"console start LIK BRE", "host/versus_pads.txt", kVersusOptions, 1320, "RR|LL"},
    {"console start HOV ROK", "host/versus_pads.txt", kVersusOptions, 1320, "RRR|D"},
    {"console start SUV CIM", "host/versus_pads.txt", kVersusOptions, 1320, "D|DL"},
    {"console start RIS OGU", "host/versus_pads.txt", kVersusOptions, 1320, "DR|DLL"},
    {"console start NEK PEM", "host/versus_pads.txt", kVersusOptions, 1320, "DRR|DLLL"},
    {"console start VXL ZED", "host/versus_pads.txt", kBossOptions, 1320, "U|UL"},
    {"console start YNN FNC", "host/versus_pads.txt", kVersusOptions, 1320, "U|ULL"},
    {"console start WEK ILR", "host/versus_pads.txt", kVersusOptions, 1320, "UR|ULLL"},
};
constexpr Route kScoreAttackLoadingRoute{"score attack loading screen", "host/score_attack_run_pads.txt", 0, 1400};
constexpr Route kRingOutRoute{"ring out", "host/versus_ringout_pads.txt", 0x0200630100C7ull, 1320};
// The versus pads to the end of the first match, its rounds won by knock-out.
constexpr Route kVersusMatchRoute{"versus match", "host/versus_pads.txt", kVersusOptions, 5300};

const Route* reading_route(const std::string& path);

// The route that reads a file of the loading screens (null: the group's).
const Route* loading_route(const std::string& path)
{
    const std::string versus = "kovra_data/rom/2d/aet_load_";
    if (path.rfind("kovra_data/rom/2d/aet_gamload_", 0) == 0)
        return reading_route(path) ? reading_route(path) : &kScoreAttackLoadingRoute;
    if (path.rfind(versus, 0) != 0) return nullptr;
    std::string code = path.substr(versus.size(), 3);
    for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Route& r : kLoadingRoutes)
        if (std::string(r.name).find(" " + code) != std::string::npos) return &r;
    return nullptr;
}

// ---- The routes of the item tables and of the stage object sets ----
// The customize editor (host/customize_pads.txt): the item tables, read at boot on every route, are
// worn, listed and checked there, to the editor's second visit.
constexpr Route kCustomizeRoute{"customize", "host/customize_pads.txt", 0, 1600};
// Console starts whose stage select picks another stage: its random stage resolves by the frame of
// the decide, and the versus pads with the presses of frames 400 to 1199 shifted by 1 to 19 frames
// fight on each other stage of its pool (0 is the versus route's STGBAN). A stage's object set
// rides on the route named after it.
constexpr Route kStageRoutes[] = {
    {"stage stghai", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 1},
    {"stage stgtan", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 2},
    {"stage stggym", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 3},
    {"stage stgyuk", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 4},
    {"stage stgaur", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 5},
    {"stage stgumi", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 6},
    {"stage stgvx4", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 7},
    {"stage stgare", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 8},
    {"stage stgnyc", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 9},
    {"stage stgslk", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 10},
    {"stage stgsin", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 11},
    {"stage stgcas", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 12},
    {"stage stgriv", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 13},
    {"stage stgsmo", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 14},
    {"stage stggul", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 15},
    {"stage stgbar", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 16},
    {"stage stgdjo", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 17},
    {"stage stgjin", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 18},
    {"stage stgter", "host/versus_pads.txt", kVersusOptions, 1320, nullptr, 19},
};

// Routes of the modes that read files the routes above do not. The twenty team-battle courses
// (arcade, the team-battle row, its settings, the course; decide every 60 frames to the first
// fight) fight on STGVX1, each its first member with that member's AI text: the courses whose
// first member's text is a file of its own.
constexpr Route kTeamCourseRoutes[] = {
    {"team course 0", nullptr, 0, 1400, nullptr, 0, 430, 0},   {"team course 1", nullptr, 0, 1400, nullptr, 0, 430, 1},
    {"team course 2", nullptr, 0, 1400, nullptr, 0, 430, 2},   {"team course 3", nullptr, 0, 1400, nullptr, 0, 430, 3},
    {"team course 4", nullptr, 0, 1400, nullptr, 0, 430, 4},   {"team course 7", nullptr, 0, 1400, nullptr, 0, 430, 7},
    {"team course 8", nullptr, 0, 1400, nullptr, 0, 430, 8},   {"team course 9", nullptr, 0, 1400, nullptr, 0, 430, 9},
    {"team course 10", nullptr, 0, 1400, nullptr, 0, 430, 10}, {"team course 11", nullptr, 0, 1400, nullptr, 0, 430, 11},
    {"team course 12", nullptr, 0, 1400, nullptr, 0, 430, 12}, {"team course 14", nullptr, 0, 1400, nullptr, 0, 430, 14},
    {"team course 17", nullptr, 0, 1400, nullptr, 0, 430, 17},
};
// Free training with the player's cursor moved before its decide (from frame 650 of the training
// pads), the player's fighter's command-training file read as the training loads; then with the
// dummy's cursor moved before its decide (from frame 690), the dummy's AI text, named by the AI
// type table for its fighter, read the same.
constexpr Route kFreeTrainingRoutes[] = {
    {"training TOR", "host/training_pads.txt", 0, 1100, "R", 0, 650},
    {"training LIK", "host/training_pads.txt", 0, 1100, "RR", 0, 650},
    {"training HOV", "host/training_pads.txt", 0, 1100, "RRR", 0, 650},
    {"training BRE", "host/training_pads.txt", 0, 1100, "RRRR", 0, 650},
    {"training SUV", "host/training_pads.txt", 0, 1100, "D", 0, 650},
    {"training RIS", "host/training_pads.txt", 0, 1100, "DR", 0, 650},
    {"training NEK", "host/training_pads.txt", 0, 1100, "DRR", 0, 650},
    {"training PEM", "host/training_pads.txt", 0, 1100, "DRRR", 0, 650},
    {"training BNR", "host/training_pads.txt", 0, 1100, "L", 0, 650},
    {"training QIL", "host/training_pads.txt", 0, 1100, "LL", 0, 650},
    {"training ROK", "host/training_pads.txt", 0, 1100, "DL", 0, 650},
    {"training CIM", "host/training_pads.txt", 0, 1100, "DLL", 0, 650},
    {"training OGU", "host/training_pads.txt", 0, 1100, "DLLL", 0, 650},
    {"training YNN", "host/training_pads.txt", 0, 1100, "U", 0, 650},
    {"training WEK", "host/training_pads.txt", 0, 1100, "UR", 0, 650},
    {"training ILR", "host/training_pads.txt", 0, 1100, "URR", 0, 650},
    {"training ZED", "host/training_pads.txt", 0, 1100, "ULL", 0, 650},
    {"training FNC", "host/training_pads.txt", 0, 1100, "ULLL", 0, 650},
    {"training dummy 2670", "host/training_pads.txt", 0, 1100, "R", 0, 690},
    {"training dummy 2500", "host/training_pads.txt", 0, 1100, "RR", 0, 690},
    {"training dummy 2540", "host/training_pads.txt", 0, 1100, "RRR", 0, 690},
    {"training dummy 2530", "host/training_pads.txt", 0, 1100, "RRRR", 0, 690},
    {"training dummy 2660", "host/training_pads.txt", 0, 1100, "D", 0, 690},
    {"training dummy 2650", "host/training_pads.txt", 0, 1100, "DR", 0, 690},
    {"training dummy 2550", "host/training_pads.txt", 0, 1100, "DRR", 0, 690},
    {"training dummy 2570", "host/training_pads.txt", 0, 1100, "L", 0, 690},
    {"training dummy 2560", "host/training_pads.txt", 0, 1100, "LL", 0, 690},
    {"training dummy 2580", "host/training_pads.txt", 0, 1100, "DLL", 0, 690},
    {"training dummy 2510", "host/training_pads.txt", 0, 1100, "DLLL", 0, 690},
    {"training dummy 2740", "host/training_pads.txt", 0, 1100, "UR", 0, 690},
    {"training dummy 2610", "host/training_pads.txt", 0, 1100, "URR", 0, 690},
    {"training dummy 2640", "host/training_pads.txt", 0, 1100, "UL", 0, 690},
    {"training dummy 2630", "host/training_pads.txt", 0, 1100, "ULL", 0, 690},
    {"training dummy 2620", "host/training_pads.txt", 0, 1100, "ULLL", 0, 690},
};
// The tutorial (its dummy's AI text); the home console's start, whose first match's one-player
// loading screen is CIM's; the licence pads on to the challenge's result screen; the score-attack
// run on its route A to the first route's result screen, and on routes B and C (down before the
// route's decide) to their seventh opponent's loading screen.
constexpr Route kTutorialRoute{"tutorial", "host/tutorial_pads.txt", 0, 1100};
constexpr Route kHomeRoute{"home", "host/home_pads.txt", 0x010000000000ull, 800, nullptr, 0, 430, -1, true};
constexpr Route kLicenceResultRoute{"licence to its result", "host/licence_pads.txt", 0, 6200};
constexpr Route kScoreAttackRunRoutes[] = {
    {"score attack run A", "host/score_attack_run_pads.txt", 0, 7400},
    {"score attack run B", "host/score_attack_run_pads.txt", 0, 8500, nullptr, 0, 430, -1, false,
     "624 0 0x2000\n630 0 0x801\n631 0 0x800\n"},
    {"score attack run C", "host/score_attack_run_pads.txt", 0, 6500, nullptr, 0, 430, -1, false,
     "624 0 0x2000\n625 0 0x800\n630 0 0x2000\n631 0 0x800\n636 0 0x801\n637 0 0x800\n"},
};

// The route of the name, among every route above (null: none).
const Route* route_named(const std::string& name)
{
    static const std::vector<const Route*> all = [] {
        std::vector<const Route*> v{&kVersusRoute,      &kLicenceRoute,           &kCommandTrainingRoute, &kScoreAttackRoute,
                                    &kTrainingRoute,    &kScoreAttackLoadingRoute, &kRingOutRoute,        &kCustomizeRoute,
                                    &kTutorialRoute,    &kHomeRoute,               &kLicenceResultRoute};
        for (const Route& r : kLoadingRoutes) v.push_back(&r);
        for (const Route& r : kStageRoutes) v.push_back(&r);
        for (const Route& r : kTeamCourseRoutes) v.push_back(&r);
        for (const Route& r : kFreeTrainingRoutes) v.push_back(&r);
        for (const Route& r : kScoreAttackRunRoutes) v.push_back(&r);
        return v;
    }();
    for (const Route* r : all)
        if (name == r->name) return r;
    return nullptr;
}

// The files a route reads that their group's route does not (under kovra_data/rom/): the
// fighters' select and loading art of the console starts, the one-player loading screens and the
// result screens of the score-attack runs, the layouts and sprite sets of the modes' own screens,
// STGVX1's files on the first team-battle course, and the AI texts of the team courses' first
// members (a training dummy's text is read on the route "training dummy <number>", a fighter's
// command-training file on "training <code>").
const std::vector<std::pair<const char*, const char*>> kFilesOfRoutes = {
    {"console start TOR QIL", "2d/spr_69.farc 2d/spr_124.farc"},
    {"console start LIK BRE", "2d/spr_125.farc 2d/spr_129.farc"},
    {"console start HOV ROK", "2d/spr_122.farc 2d/spr_136.farc"},
    {"console start SUV CIM", "2d/spr_128.farc 2d/spr_135.farc"},
    {"console start RIS OGU", "2d/spr_123.farc 2d/spr_127.farc"},
    {"console start NEK PEM", "2d/spr_109.farc 2d/spr_126.farc"},
    {"console start VXL ZED", "2d/spr_78.farc 2d/spr_134.farc"},
    {"console start YNN FNC", "2d/spr_130.farc 2d/spr_133.farc"},
    {"console start WEK ILR", "2d/spr_131.farc 2d/spr_132.farc"},
    {"score attack loading screen", "2d/aet_gamload_nek.bin 2d/spr_320.farc"},
    {"score attack run A", "2d/aet_gamload_hov.bin 2d/aet_gamload_ogu.bin 2d/aet_gamload_qil.bin 2d/aet_gamload_lik.bin "
                           "2d/aet_gamload_pem.bin 2d/aet_gamload_ris.bin 2d/aet_result.bin 2d/spr_37.farc 2d/spr_332.farc "
                           "2d/spr_333.farc 2d/spr_334.farc 2d/spr_335.farc 2d/spr_336.farc 2d/spr_337.farc"},
    {"score attack run B", "2d/aet_gamload_bre.bin 2d/aet_gamload_ynn.bin 2d/aet_gamload_wek.bin 2d/aet_gamload_ilr.bin "
                           "2d/aet_gamload_fnc.bin 2d/aet_gamload_zed.bin 2d/spr_339.farc 2d/spr_340.farc 2d/spr_341.farc "
                           "2d/spr_342.farc 2d/spr_343.farc 2d/spr_344.farc"},
    {"score attack run C", "2d/aet_gamload_suv.bin 2d/aet_gamload_rok.bin 2d/aet_gamload_bnr.bin 2d/aet_gamload_gul.bin "
                           "2d/aet_gamload_tor.bin 2d/spr_306.farc 2d/spr_345.farc 2d/spr_346.farc 2d/spr_347.farc "
                           "2d/spr_427.farc"},
    {"home", "2d/aet_gamload_cim.bin 2d/spr_338.farc"},
    {"licence to its result", "2d/aet_lc_result.bin"},
    {"licence", "2d/aet_game_score.bin"},
    {"customize", "2d/aet_customize.bin 2d/spr_45.farc 2d/spr_619.farc"},
    {"command training", "2d/aet_menu.bin 2d/spr_616.farc 2d/spr_617.farc"},
    {"training", "2d/aet_sel_stage.bin 2d/spr_326.farc rob_ai/ai_data_2680.txt"},
    {"tutorial", "2d/aet_trn.bin 2d/spr_618.farc rob_ai/ai_data_2720.txt"},
    {"score attack", "rob_ai/ai_data_2730.txt"},
    {"team course 0", "STGVX1_COLI.000.bin auth_3d/STGVX1.farc auth_3d/EFFSTGVX1.farc adx2_/se_stage_vx1.acb "
                      "rob_ai/ai_data_2590.txt"},
    {"team course 1", "rob_ai/ai_data_2549.txt"},
    {"team course 2", "rob_ai/ai_data_2605.txt"},
    {"team course 3", "rob_ai/ai_data_2668.txt"},
    {"team course 4", "rob_ai/ai_data_2703.txt"},
    {"team course 7", "rob_ai/ai_data_2654.txt"},
    {"team course 8", "rob_ai/ai_data_2689.txt"},
    {"team course 9", "rob_ai/ai_data_2528.txt"},
    {"team course 10", "rob_ai/ai_data_2577.txt"},
    {"team course 11", "rob_ai/ai_data_2619.txt"},
    {"team course 12", "rob_ai/ai_data_2661.txt"},
    {"team course 14", "rob_ai/ai_data_2563.txt"},
    {"team course 17", "rob_ai/ai_data_2507.txt"},
};

// The route of kFilesOfRoutes, or of a training dummy's AI text or a fighter's command-training
// file, that reads the file (null: none).
const Route* reading_route(const std::string& path)
{
    const std::string rom = "kovra_data/rom/";
    if (path.rfind(rom, 0) != 0) return nullptr;
    const std::string file = path.substr(rom.size());
    for (const auto& [route, files] : kFilesOfRoutes) {
        const std::string list = std::string(" ") + files + " ";
        if (list.find(" " + file + " ") != std::string::npos) return route_named(route);
    }
    const std::string ai = "rob_ai/ai_data_", commands = "training/trn_cmd_";
    if (file.rfind(ai, 0) == 0) return route_named("training dummy " + file.substr(ai.size(), 4));
    if (file.rfind(commands, 0) == 0) return route_named("training " + file.substr(commands.size(), 3));
    return nullptr;
}

// The route a group's rows run on.
const Route* route_of_group(const std::string& group, const std::string& path)
{
    if (group == "Layouts" && loading_route(path)) return loading_route(path);
    if (group == "AiData") return &kScoreAttackRoute;
    if (group == "TrainingCommands") return &kCommandTrainingRoute;
    return group == "LicenceChallenge" ? &kLicenceRoute : group == "ItemTables" ? &kCustomizeRoute : &kVersusRoute;
}

// The stage a stage file belongs to, as "stgban" ("": none): an object set's name begins with
// it, a lighting file ("ban.ibl", "fog_ban.txt") ends in the stage's lighting code.
std::string stage_of_file(const std::string& group, const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    if (group == "StageObjectSets") return name.substr(0, name.find('_'));
    if (group != "Lighting") return "";
    name = name.substr(0, name.rfind('.'));
    const std::string code = name.substr(name.rfind('_') + 1);
    for (const datagen::SampleStage& s : datagen::sample_stages()) {
        if (datagen::stage_light_code(s.code) != code) continue;
        std::string stage = s.code;
        for (char& c : stage) c = char(std::tolower(static_cast<unsigned char>(c)));
        return stage;
    }
    return "";
}

// The route a file's rows run on: the route that reads it where its group's does not, a stage
// file's stage route (the licence challenge fights on STGTST, the customize editor shows STGTRM,
// the team-battle courses fight on STGVX1), else its group's.
const Route* route_of_file(const std::string& group, const std::string& path)
{
    if (const Route* reads = reading_route(path)) return reads;
    const std::string stage = stage_of_file(group, path);
    if (stage.empty()) return route_of_group(group, path);
    if (stage == "stgtst") return &kLicenceRoute;
    if (stage == "stgtrm") return &kCustomizeRoute;
    if (stage == "stgvx1") return &kTeamCourseRoutes[0];
    for (const Route& route : kStageRoutes)
        if (stage == route.name + 6) return &route;
    return route_of_group(group, path);
}
// Files that a further route reads as well: their rows run on it too (the customize editor's
// fighters stand on STGVX1's floor).
std::vector<const Route*> further_routes_of_file(const std::string& path)
{
    if (path == "kovra_data/rom/STGVX1_COLI.000.bin") return {&kCustomizeRoute};
    return {};
}
constexpr int kNeededFrames = 30;       // the fatal data error comes within these of the read
constexpr int kOptionalFrames = 60;     // an optional file's run is compared this far past the read
constexpr int kUnreadFrames = 150;      // a file the run does not read: the boot, the title and a little more

// What a run printed and asked of the sound engine, frame by frame, and how it ended.
struct Timeline {
    int32_t start = -2, stop = -2;
    uint64_t leaks = ~0ull;
    int frames = 0;
    int title_frame = -1;
    int error_frame = -1;
    int request_frame = -1;
    std::string error;
    std::vector<std::pair<int, std::string>> events;  // frame, "log: line" or "media: call"
    std::map<std::string, int> opens;                 // path opened, first frame
};

struct OpenLog {
    qel::sl::file_log_observer_t observer{};
    std::mutex lock;
    std::atomic<int> frame{0};
    std::map<std::string, int> opens;
};

void on_any_open(qel::sl::file_log_observer_t* self, const qel::sl::handle_t&, const char* const& name,
                 const uint32_t&, const char* const& path)
{
    auto* log = reinterpret_cast<OpenLog*>(self->words[0]);
    if (!name || !path || std::string(name).rfind("open", 0) != 0) return;
    std::lock_guard<std::mutex> hold(log->lock);
    log->opens.emplace(path, log->frame.load());
}

const qel::sl::file_log_observer_t::ops_t kOpenLogOps{on_any_open};

// Lines that differ between two runs of the same root: how long a read took, the file threads'
// handles.
bool timing_line(const std::string& line)
{
    return line.find("elapsed time") != std::string::npos || line.find("sl::thread '") != std::string::npos;
}

// The text with every occurrence of the root written as "<root>".
std::string without_root(std::string text, const std::string& root)
{
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
        text.replace(at, root.size(), "<root>");
    return text;
}

// The route's pads: its presses of frames 400 to 1199 shifted by its decide shift, and its
// cursor taps from frame 430 of the versus pads (the select screen's cursors move from then on;
// its decide comes at 450), one every 4 frames, held for 2.
bool load_route_pads(const Route& route, PadScript* pads, std::string* error)
{
    if (route.team_course >= 0) {
        std::vector<menu_session::PadLine> lines;
        for (int f = menu_session::team_course_presses(&lines, route.team_course) + 60; f < route.reference_frames; f += 60)
            menu_session::taps(&lines, f, 1, menu_session::kDecide, 1);
        return pads->load_text(menu_session::script_text(menu_session::sorted(lines)), error, route.name);
    }
    const std::string path = std::string(test_source_dir()) + "/" + route.pads;
    if (!route.cursor_moves && route.decide_shift == 0 && !route.presses) return pads->load_file(path, error);
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const int frame = std::atoi(line.c_str());
        if (route.decide_shift != 0 && !line.empty() && line[0] != '#' && frame >= 400 && frame < 1200)
            line = std::to_string(frame + route.decide_shift) + line.substr(line.find(' '));
        text += line + "\n";
    }
    int side = 0, frame = route.cursor_from;
    for (const char* m = route.cursor_moves; m && *m; ++m) {
        if (*m == '|') {
            side = 1;
            frame = route.cursor_from;
            continue;
        }
        const char* button = *m == 'U' ? "0x1000" : *m == 'D' ? "0x2000" : *m == 'L' ? "0x4000" : "0x8000";
        text += std::to_string(frame) + " " + std::to_string(side) + " " + button + "\n";
        text += std::to_string(frame + 2) + " " + std::to_string(side) + " 0x0\n";
        frame += 4;
    }
    if (route.presses) text += route.presses;
    return pads->load_text(text, error, path);
}

// Runs the module on the route's pads for `frames` frames or up to a fatal data error, in this
// (child) process: standard output goes to `log_path`, and the timeline is kept per frame.
Timeline run_route(const Route& route, const std::string& root, int frames, const std::string& log_path)
{
    Timeline t;
    OpenLog opens;
    opens.observer.ops = &kOpenLogOps;
    opens.observer.words[0] = reinterpret_cast<uint64_t>(&opens);
    qel::sl::file_log_set_observer(&opens.observer);
    std::fflush(stdout);
    const int saved = dup(1);
    const int fd = ::open(log_path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    dup2(fd, 1);
    ::close(fd);
    std::vector<off_t> marks;  // the log's length after each frame
    size_t calls_seen = 0;
    HostSession session;
    PadScript pads;
    std::string error;
    if (session.load(test_module_path(), &error) && load_route_pads(route, &pads, &error)) {
        t.start = session.start(root, route.options);
        FrameRecord& frame = session.frame_record();
        std::fflush(stdout);
        marks.push_back(lseek(1, 0, SEEK_CUR));
        for (int f = 0; t.start == 0 && f < frames; ++f) {
            pads.apply(static_cast<uint64_t>(f), frame.pad);
            frame.flags = route.start_allowed ? uint32_t(FRAME_FLAG_START_ALLOWED) : 0;
            t.frames = f + 1;
            opens.frame.store(f);
            const int32_t result = session.frame();
            std::fflush(stdout);
            marks.push_back(lseek(1, 0, SEEK_CUR));
            const auto& calls = session.media().calls();
            for (; calls_seen < calls.size(); ++calls_seen) t.events.push_back({f, "media: " + without_root(calls[calls_seen], root)});
            const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
            if (t.title_frame < 0 && (frame.flags & title) == title) t.title_frame = f;
            if (session.data_error()) {
                t.error = session.data_error_path() + ": " + session.data_error_reason();
                t.error_frame = f;
                break;
            }
            if (result != 0) break;
        }
        t.stop = session.stop();
        session.unload();
    }
    std::fflush(stdout);
    qel::sl::file_log_set_observer(nullptr);
    t.leaks = session.end_sdk();
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    {
        std::lock_guard<std::mutex> hold(opens.lock);
        t.opens = opens.opens;
    }
    // The log's lines by the frame that printed them (-1: the start; frames past the last: the stop).
    std::ifstream in(log_path);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (size_t m = 0; m <= marks.size(); ++m) {
        const size_t end = m < marks.size() ? std::min(all.size(), size_t(marks[m])) : all.size();
        const int f = int(m) - 1;
        while (at < end) {
            size_t nl = all.find('\n', at);
            if (nl == std::string::npos || nl >= end) nl = end;
            const std::string line = all.substr(at, nl - at);
            if (!line.empty()) t.events.push_back({m < marks.size() ? f : t.frames, "log: " + without_root(line, root)});
            at = nl + 1;
        }
    }
    std::stable_sort(t.events.begin(), t.events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!error.empty()) t.error = "the session: " + error;
    return t;
}

void write_timeline(const Timeline& t, const std::string& out)
{
    std::ofstream o(out);
    o << "start " << t.start << "\nstop " << t.stop << "\nleaks " << t.leaks << "\nframes " << t.frames
      << "\ntitle " << t.title_frame << "\nerror_frame " << t.error_frame << "\nrequest_frame "
      << t.request_frame << "\nerror " << t.error << "\n";
    for (const auto& [path, frame] : t.opens) o << "open " << frame << " " << path << "\n";
    for (const auto& [frame, text] : t.events) o << "event " << frame << " " << text << "\n";
}

bool read_timeline(const std::string& in_path, Timeline* t)
{
    std::ifstream in(in_path);
    if (!in) return false;
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const std::string key = line.substr(0, sp), value = line.substr(sp + 1);
        const long n = std::strtol(value.c_str(), nullptr, 10);
        any = true;
        if (key == "start") t->start = int32_t(n);
        else if (key == "stop") t->stop = int32_t(n);
        else if (key == "leaks") t->leaks = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "frames") t->frames = int(n);
        else if (key == "title") t->title_frame = int(n);
        else if (key == "error_frame") t->error_frame = int(n);
        else if (key == "request_frame") t->request_frame = int(n);
        else if (key == "error") t->error = value;
        else if (key == "open" || key == "event") {
            const size_t sp2 = value.find(' ');
            if (sp2 == std::string::npos) continue;
            if (key == "open") t->opens.emplace(value.substr(sp2 + 1), int(n));
            else t->events.push_back({int(n), value.substr(sp2 + 1)});
        }
    }
    return any;
}

// Runs `work` in a child process that writes its timeline to `out`; how the child ended when
// not normally, else "".
std::string in_child(const std::function<Timeline()>& work, const std::string& out, std::chrono::seconds limit)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        write_timeline(work(), out);
        std::fflush(nullptr);
        _exit(0);
    }
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - started > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "the run took longer than its limit";
        }
        usleep(10000);
    }
    if (WIFSIGNALED(status)) return "the run ended on signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "the run exited with " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer report: see the output)";
    return "";
}

// The undamaged run of a route, made once for every group: kept beside the module (keyed by its
// time and size) behind a lock, so that groups run side by side wait for the first one's.
bool reference_timeline(const Route& route, Timeline* t, std::string* error)
{
    struct stat module{};
    if (stat(test_module_path(), &module) != 0) {
        *error = "the module cannot be found";
        return false;
    }
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string key = std::to_string(uint64_t(module.st_mtime)) + "_" + std::to_string(uint64_t(module.st_size)) +
                            "_" + std::to_string(path_hash(test_module_path())) + "_" + route.name;
    const std::string path = dir + "/kovra_damage_reference_" + key;
    const int lock = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    bool ok = read_timeline(path, t);
    if (!ok) {
        TempRoot root;
        std::string written;
        if (root.dir.empty() || !datagen::write_root(root.dir, sample_files(), &written)) {
            *error = "the sample root cannot be written: " + written;
        } else {
            const std::string tmp = path + ".part";
            const std::string failure = in_child(
                [&] { return run_route(route, root.dir, route.reference_frames, root.dir + "/log"); }, tmp,
                std::chrono::seconds(600));
            if (!failure.empty()) *error = "the undamaged run: " + failure;
            else if (std::rename(tmp.c_str(), path.c_str()) == 0) ok = read_timeline(path, t);
        }
    }
    if (lock >= 0) {
        flock(lock, LOCK_UN);
        ::close(lock);
    }
    if (ok && (!t->error.empty() || t->frames != route.reference_frames)) {
        *error = "the undamaged run did not run its frames without an error: " + t->error;
        return false;
    }
    return ok;
}

// The first frame the undamaged run opened the file on, or handed it to the sound engine
// (-1: never).
int read_frame(const Timeline& ref, const std::string& path)
{
    if (path == datagen::kDataArchiveName) return 0;
    const std::string asked = asked_name(path);
    int first = -1;
    for (const auto& [opened, frame] : ref.opens)
        if (opened.size() >= asked.size() && opened.compare(opened.size() - asked.size(), std::string::npos, asked) == 0)
            if (first < 0 || frame < first) first = frame;
    const std::string streamed = "media: sound_player_set_file <root>/" + path;
    for (const auto& [frame, text] : ref.events)
        if (text == streamed && (first < 0 || frame < first)) first = frame;
    return first;
}

// The name a line about the file carries: its name without the folders.
std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct HarmRow {
    std::string path;
    Harm harm;
    size_t spot = kPathSpot;  // where 16 bytes are inverted, when not where the path fixes
    // Damage to a needed file that docs/data-files.md answers with the run going on (a member
    // or a scene the reader gives up alone, or damage no reader can detect): the line the run
    // prints about it ("" for none). Null: the file's listing decides.
    const char* runs_on = nullptr;
    const Route* route = &kVersusRoute;
    // A needed file that only a later file's load can check (names it gives that the later
    // file must hold, ids the fighter asks for): the frame by which the fatal data error
    // naming it comes, in place of the frames after its own read. -1: those frames.
    int refused_by = -1;
    // `runs_on` is the refusal of the file's check, seen only where the route reads the file.
    bool refusal = false;
    // A shape written over the file in place of the harm (`harm` is then unused), and its name.
    void (*reshape)(datagen::Bytes& bytes) = nullptr;
    const char* shape = nullptr;
    std::string label() const
    {
        if (reshape) return path + ", " + shape + (route != &kVersusRoute ? std::string(" (") + route->name + " route)" : "");
        std::string text = path + ", " + harm_name(harm);
        if (is_value_kind(harm) && (spot & kPackedMember))
            text += " at " + std::to_string(spot & 0xFFFFFFFFu) + " of member " + std::to_string(packed_member(spot));
        else if (is_value_kind(harm)) text += " at " + std::to_string(spot);
        else if (spot != kPathSpot) text += " at " + std::to_string(spot) + "-" + std::to_string(spot + 15);
        if (route != &kVersusRoute) text += std::string(" (") + route->name + " route)";
        return text;
    }
};

uint64_t env_number(const char* name, uint64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    if (std::string(v) == "all") return ~uint64_t{0};
    return std::strtoull(v, nullptr, 10);
}

// The texts an optional file's answer may print (the answer's quoted parts, "..." standing for
// any text): lines holding one are part of the answer, not of the run.
std::vector<std::string> answer_texts(const std::string& answer)
{
    std::vector<std::string> texts;
    for (size_t a = answer.find('"'); a != std::string::npos; a = answer.find('"', a + 1)) {
        const size_t b = answer.find('"', a + 1);
        if (b == std::string::npos) break;
        const std::string quoted = answer.substr(a + 1, b - a - 1);
        for (size_t at = 0; at <= quoted.size();) {
            size_t dots = quoted.find("...", at);
            if (dots == std::string::npos) dots = quoted.size();
            if (dots > at) texts.push_back(quoted.substr(at, dots - at));
            at = dots + 3;
        }
        a = b;
    }
    return texts;
}

// The events of a timeline up to a frame, without the lines that differ from run to run, the
// sound layer's stops and pauses of its voices (made every frame), and the lines of the file's
// answer.
std::vector<std::pair<int, std::string>> comparable(const Timeline& t, int last_frame, const std::string& named,
                                                    const std::vector<std::string>& answer)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& e : t.events) {
        if (e.first > last_frame || timing_line(e.second) || e.second == "media: sound_player_stop" ||
            e.second.rfind("media: sound_player_pause", 0) == 0)
            continue;
        if (!named.empty() && e.second.find(named) != std::string::npos) continue;
        if (std::any_of(answer.begin(), answer.end(), [&](const std::string& a) { return e.second.find(a) != std::string::npos; }))
            continue;
        out.push_back(e);
    }
    return out;
}

// A file that is missing (or refused early) is done with sooner than one that is read whole,
// and what follows it in the boot comes that much sooner (the item table's thirteen members take
// about 40 frames): the run is the same when the same things happen in the same order, each
// within these frames of the undamaged run's.
constexpr int kDriftFrames = 45;

void run_damage_rows(const std::string& group, const std::vector<HarmRow>& rows, size_t jobs);

// A needed file whose check refuses it with its own line and an answer the run goes on with:
// the line (null: the fatal data error, as for every needed file). A command-training file that
// is there but cut or damaged fails its check, "### trn cmd data version error ###", and the
// command list is empty; missing or unreadable, it is the fatal data error.
const char* refused_runs_on(const std::string& group, const std::string& path, Harm h)
{
    // Bytes inverted over a record's free values are damage its check cannot see: no line.
    if (group == "TrainingCommands" && h != Harm::Removed) return known_gap(path, h) ? "" : "### trn cmd data version error ###\n";
    return nullptr;
}

void run_damage_group(const std::string& group)
{
    std::string error;
    const std::vector<ListedFile> list = listed_files(&error);
    ASSERT_TRUE(error.empty()) << error;

    const uint64_t day = uint64_t(std::chrono::duration_cast<std::chrono::hours>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count() / 24);
    const char* seed_text = std::getenv("KOVRA_DAMAGE_SEED");
    const uint64_t seed = seed_text && std::string(seed_text) == "daily" ? day : env_number("KOVRA_DAMAGE_SEED", 11);
    const size_t spots = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_SPOTS", 1)));
    std::vector<std::string> paths{datagen::kDataArchiveName};
    for (const datagen::SampleFile& f : sample_files()) paths.push_back(f.path);
    std::vector<HarmRow> rows, value_rows;
    for (const std::string& p : paths) {
        const ListedFile* l = listing_of(list, p);
        ASSERT_NE(l, nullptr) << p << " is read by the game and not listed in docs/data-files.md";
        if (l->group != group) continue;
        for (Harm h : kHarms) {
            const char* refused = refused_runs_on(group, p, h);
            rows.push_back({p, h, kPathSpot, refused, route_of_file(group, p), -1, refused != nullptr});
        }
        for (const Route* r : further_routes_of_file(p))
            for (Harm h : kHarms) rows.push_back({p, h, kPathSpot, nullptr, r});
        // The data archive's values are its files'.
        if (p == datagen::kDataArchiveName) continue;
        const auto file = std::find_if(sample_files().begin(), sample_files().end(),
                                       [&](const datagen::SampleFile& f) { return f.path == p; });
        const datagen::Bytes bytes = file->write();
        for (Harm h : kValueKinds)
            for (size_t spot : value_spots_taken(p, h, bytes, spots, seed)) {
                value_rows.push_back({p, h, spot, nullptr, route_of_file(group, p)});
                for (const Route* r : further_routes_of_file(p)) value_rows.push_back({p, h, spot, nullptr, r});
            }
    }
    ASSERT_FALSE(rows.empty()) << "no file of the sample root is in the group " << group;
    const auto keep_only = [](std::vector<HarmRow>& some) {
        if (const char* only = std::getenv("KOVRA_DAMAGE_ONLY"); only && *only)
            some.erase(std::remove_if(some.begin(), some.end(),
                                      [&](const HarmRow& r) { return r.label().find(only) == std::string::npos; }),
                       some.end());
    };
    keep_only(rows);
    keep_only(value_rows);
    // The share is taken of the harm rows and of the value rows alike.
    const size_t all_rows = rows.size() + value_rows.size();
    std::mt19937_64 pick(seed ^ path_hash(group));
    for (std::vector<HarmRow>* some : {&rows, &value_rows}) {
        std::shuffle(some->begin(), some->end(), pick);
        some->resize(size_t(std::min<uint64_t>(env_number("KOVRA_DAMAGE_ROWS", 1), some->size())));
    }
    rows.insert(rows.end(), value_rows.begin(), value_rows.end());
    const size_t share = rows.size();
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 1)));
    std::printf("%s: %zu of %zu rows, seed %llu, %zu spots a file and value kind, %zu at once (KOVRA_DAMAGE_SEED=%llu "
                "repeats them; KOVRA_DAMAGE_ROWS=all runs every row)\n",
                group.c_str(), share, all_rows, static_cast<unsigned long long>(seed), spots, jobs,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    run_damage_rows(group, rows, jobs);
}

// Runs each row in a child process of its own, `jobs` at once, and checks what it did against
// its file's listing and the undamaged run; a line per row, then the rows, the time and the
// rows that failed.
void run_damage_rows(const std::string& group, const std::vector<HarmRow>& rows, size_t jobs)
{
    std::string error;
    const std::vector<ListedFile> list = listed_files(&error);
    ASSERT_TRUE(error.empty()) << error;
    // The undamaged run of each route the rows take.
    std::map<const Route*, Timeline> refs;
    for (const HarmRow& row : rows) {
        ASSERT_NE(listing_of(list, row.path), nullptr) << row.path << " is not listed";
        if (refs.count(row.route)) continue;
        ASSERT_TRUE(reference_timeline(*row.route, &refs[row.route], &error)) << error;
    }

    TempRoot work;
    ASSERT_FALSE(work.dir.empty());
    struct Running {
        pid_t pid;
        size_t row;
        int limit_frames;
        std::chrono::steady_clock::time_point started;
    };
    // The line a row that runs on prints: a check's refusal only where the route reads the file
    // (a file it never reads runs to the title as the undamaged run).
    auto runs_on_of = [&](const HarmRow& row) -> const char* {
        return row.refusal && read_frame(refs[row.route], row.path) < 0 ? nullptr : row.runs_on;
    };
    // Each row's frames: a file read in the undamaged run up to its read and the frames allowed
    // past it; a file it never reads up to the title and a few frames more.
    auto frames_of = [&](const HarmRow& row, const ListedFile& l) {
        const int read = read_frame(refs[row.route], row.path);
        const int all = row.route->reference_frames;
        // A row that runs on is seen through the undamaged run's frames: a scene played empty
        // is asked for well after its archive's read.
        if (runs_on_of(row)) return all;
        if (is_value_kind(row.harm)) return read < 0 ? kUnreadFrames : all;
        if (row.refused_by >= 0) return std::min(all, row.refused_by + 1);
        if (read < 0) return kUnreadFrames;
        return std::min(all, read + (l.needed ? kNeededFrames + 1 : kOptionalFrames));
    };
    std::vector<std::string> failures(rows.size());
    std::vector<Running> running;
    size_t next = 0, finished = 0;
    const auto group_started = std::chrono::steady_clock::now();
    auto check_row = [&](size_t i, const std::string& failure) {
        const HarmRow& row = rows[i];
        const ListedFile& l = *listing_of(list, row.path);
        const Timeline& ref = refs[row.route];
        const std::string out = work.dir + "/row" + std::to_string(i);
        Timeline t;
        const bool read = failure.empty() && read_timeline(out, &t);
        std::ifstream log_in(out + ".log");
        const std::string log((std::istreambuf_iterator<char>(log_in)), std::istreambuf_iterator<char>());
        const int read_at = read_frame(ref, row.path);
        const int last = frames_of(row, l) - 1;
        std::ostringstream why;
        if (!failure.empty()) why << failure << "; ";
        else if (!read) why << "the row wrote no outcome; ";
        if (read) {
            if (t.start != 0) why << "module_start returned " << t.start << "; ";
            if (t.stop != 0) why << "module_stop returned " << t.stop << "; ";
            if (t.leaks != 0) why << t.leaks << " SDK blocks leaked; ";
            const bool fatal = !t.error.empty();
            // The data archive: without it the first file of the data path is missing from
            // the disk; refused, the archive itself is named. Bytes inverted in its tables
            // rename an entry, which leaves the archive whole and that file missing from it.
            const std::string named = row.path != datagen::kDataArchiveName ? asked_name(row.path)
                                      : row.harm == Harm::Removed                ? "missing from the data path"
                                      : row.harm == Harm::Inverted               ? ""
                                                                                 : row.path;
            if (is_value_kind(row.harm)) {
                // A value is refused as the file's damage (a needed file's fatal data error naming
                // it) or loads as it stands, the run going on with what it now says.
                if (fatal && !l.needed) why << "an optional file: fatal data error " << t.error << "; ";
                else if (fatal && t.error.find(named) == std::string::npos)
                    why << "the fatal data error names another file: " << t.error << "; ";
            } else if (const char* runs_on = runs_on_of(row)) {
                if (fatal) why << "the fatal data error where the run goes on: " << t.error << "; ";
                else if (*runs_on && log.find(runs_on) == std::string::npos)
                    why << "no line \"" << runs_on << "\"; ";
            } else if (l.needed && read_at >= 0) {
                if (!fatal && row.spot == kPathSpot && !row.reshape && known_gap(row.path, row.harm))
                    std::printf("    known gap (docs/data-files.md): %s, %s runs on\n", row.path.c_str(), harm_name(row.harm));
                else if (!fatal) why << "a needed file read at frame " << read_at << ": no fatal data error by frame " << last << "; ";
                else if (t.error.find(named) == std::string::npos) why << "the fatal data error names another file: " << t.error << "; ";
                else if (t.error_frame > (row.refused_by >= 0 ? row.refused_by : read_at + kNeededFrames))
                    why << "the fatal data error came at frame " << t.error_frame << ", the file is read at " << read_at << "; ";
            } else if (fatal) {
                why << (l.needed ? "a needed file the run does not read" : "an optional file") << ": fatal data error " << t.error << "; ";
            } else {
                // The run otherwise the same as the undamaged one, and (where the file is read) a
                // line naming it.
                const std::string stem = base_name(row.path);
                const std::vector<std::string> answer = answer_texts(l.answer);
                // The damaged run may stop up to the drift earlier than the undamaged one's
                // events it is compared with.
                auto a = comparable(ref, last, stem, answer);
                const auto b = comparable(t, last, stem, answer);
                size_t k = 0;
                while (k < a.size() && k < b.size() && a[k].second == b[k].second &&
                       std::abs(a[k].first - b[k].first) <= kDriftFrames)
                    ++k;
                const bool tail = k == b.size() && std::all_of(a.begin() + std::ptrdiff_t(k), a.end(), [&](const auto& e) {
                                      return e.first > last - kDriftFrames;
                                  });
                const bool short_tail = k == a.size() && std::all_of(b.begin() + std::ptrdiff_t(k), b.end(), [&](const auto& e) {
                                            return e.first > last - kDriftFrames;
                                        });
                if (!tail && !short_tail) {
                    why << "the run differs from the undamaged one at ";
                    if (k < b.size()) why << "frame " << b[k].first << ": " << b[k].second;
                    else why << "the end";
                    if (k < a.size()) why << " (undamaged: frame " << a[k].first << ": " << a[k].second << ")";
                    why << "; ";
                }
                if (!l.needed && read_at >= 0 && row.harm == Harm::Removed) {
                    bool line = false;
                    // The file's name, or the answer's own words for it.
                    for (const auto& e : t.events) {
                        if (e.first > last || e.second.rfind("log: ", 0) != 0) continue;
                        line = line || e.second.find(stem) != std::string::npos ||
                               std::any_of(answer.begin(), answer.end(),
                                           [&](const std::string& a) { return e.second.find(a) != std::string::npos; });
                    }
                    if (!line) why << "no line names the file; ";
                }
            }
            // No line of the log comes back on more than a few frames beyond what the undamaged run
            // repeats (a loader that names its file once per member, as the item table's does, says
            // it in one frame). A changed value may change the game's course (art over at once makes
            // a loading screen shorter, so the run plays more matches and loads more fighters), so
            // for a value row the frames are counted within a few seconds of each other.
            std::map<std::string, std::set<int>> frames_of_line, ref_frames_of_line;
            for (const auto& e : ref.events) ref_frames_of_line[e.second].insert(e.first);
            for (const auto& e : t.events) frames_of_line[e.second].insert(e.first);
            const auto frames_within = [](const std::set<int>& on, int span) {
                int most = 0;
                for (auto first = on.begin(), last = on.begin(); last != on.end(); ++last) {
                    while (*last - *first > span) ++first;
                    most = std::max(most, int(std::distance(first, last)) + 1);
                }
                return most;
            };
            for (const auto& [line, on] : frames_of_line) {
                const int n = is_value_kind(row.harm) ? frames_within(on, 300) : int(on.size());
                if (line.rfind("log: ", 0) == 0 && n > std::max(int(ref_frames_of_line[line].size()), 4) &&
                    !timing_line(line)) {
                    why << "a line comes back on " << n << " frames: " << line << "; ";
                    break;
                }
            }
        }
        const std::string verdict = why.str();
        failures[i] = verdict;
        ++finished;
        std::printf("  [%s %zu/%zu] %s (%s, read at %d, run %d frames): %s\n", group.c_str(), finished, rows.size(),
                    row.label().c_str(), l.needed ? "needed" : "optional", read_at, t.frames,
                    !verdict.empty() ? ("FAILED: " + verdict).c_str()
                    : !t.error.empty() ? ("fatal data error at frame " + std::to_string(t.error_frame) + ": " + t.error).c_str()
                    : runs_on_of(row) || is_value_kind(row.harm) ? "ran on, as the list answers"
                                       : "ran on as the undamaged run");
        std::fflush(stdout);
        if (!verdict.empty()) ADD_FAILURE() << row.label() << ": " << verdict << "\n" << log;
    };
    while (next < rows.size() || !running.empty()) {
        while (next < rows.size() && running.size() < jobs) {
            const HarmRow row = rows[next];
            const ListedFile& l = *listing_of(list, row.path);
            const int frames = frames_of(row, l);
            const std::string out = work.dir + "/row" + std::to_string(next);
            std::fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                Timeline t;
                // The row's root lies in the group's work folder: _exit runs no destructor, and a
                // row killed at its limit cannot clear up; the group's folder goes at its end.
                const std::string root_dir = out + ".root";
                std::string written;
                if (::mkdir(root_dir.c_str(), 0755) == 0 &&
                    datagen::write_root(root_dir, sample_files(), &written,
                                        [&](const std::string& path, datagen::Bytes& bytes) {
                                            if (path == row.path && row.reshape) row.reshape(bytes);
                                            return path != row.path || row.reshape ||
                                                   harm_file(path, row.harm, bytes, row.spot);
                                        })) {
                    t = run_route(*row.route, root_dir, frames, out + ".log");
                    const std::string asked = row.path == datagen::kDataArchiveName ? row.path : asked_name(row.path);
                    for (const auto& [opened, frame] : t.opens)
                        if (opened.size() >= asked.size() &&
                            opened.compare(opened.size() - asked.size(), std::string::npos, asked) == 0 &&
                            (t.request_frame < 0 || frame < t.request_frame))
                            t.request_frame = frame;
                } else {
                    t.error = "the root cannot be written: " + written;
                }
                write_timeline(t, out);
                std::error_code ignored;
                std::filesystem::remove_all(root_dir, ignored);
                std::fflush(nullptr);
                _exit(0);
            }
            running.push_back({pid, next, frames, std::chrono::steady_clock::now()});
            ++next;
        }
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            const pid_t done = waitpid(running[i].pid, &status, WNOHANG);
            std::string failure;
            if (done == 0 && std::chrono::steady_clock::now() - running[i].started > std::chrono::seconds(300)) {
                kill(running[i].pid, SIGKILL);
                waitpid(running[i].pid, &status, 0);
                failure = "the run took longer than its limit";
            } else if (done == 0) {
                ++i;
                continue;
            } else if (WIFSIGNALED(status)) {
                failure = "the run ended on signal " + std::to_string(WTERMSIG(status));
            } else if (WEXITSTATUS(status) != 0) {
                failure = "the run exited with " + std::to_string(WEXITSTATUS(status)) + " (a sanitizer report: see the output)";
            }
            check_row(running[i].row, failure);
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
        if (!running.empty()) usleep(10000);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - group_started).count();
    size_t failed = 0;
    for (const std::string& f : failures) failed += f.empty() ? 0 : 1;
    std::printf("%s: %zu rows in %.0f s, %zu failed\n", group.c_str(), rows.size(), seconds, failed);
}

// The list's groups, each a test of its own (its suite a ctest test): registered as the test
// program starts, from the list as it stands in the tree.
class DamagedRootGroup : public ::testing::Test {
public:
    explicit DamagedRootGroup(std::string group) : group_(std::move(group)) {}
    void TestBody() override { run_damage_group(group_); }

private:
    std::string group_;
};

// A list that cannot be read registers no group: the test DamagedRootList then fails with the
// reason, so that no group goes unchecked unseen.
class DamagedRootList : public ::testing::Test {
public:
    explicit DamagedRootList(std::string error) : error_(std::move(error)) {}
    void TestBody() override { ADD_FAILURE() << error_; }

private:
    std::string error_;
};

const bool kDamageGroupsRegistered = [] {
    std::string error;
    std::vector<std::string> groups;
    for (const ListedFile& f : listed_files(&error))
        if (std::find(groups.begin(), groups.end(), f.group) == groups.end()) groups.push_back(f.group);
    if (!error.empty()) {
        ::testing::RegisterTest("DamagedRootList", "ReadsTheListOfDataFiles", nullptr, nullptr, __FILE__, __LINE__,
                                [error]() -> ::testing::Test* { return new DamagedRootList(error); });
        return true;
    }
    for (const std::string& g : groups)
        ::testing::RegisterTest(("DamagedRoot" + g).c_str(), "EveryFileOfTheGroupRemovedOrDamaged", nullptr, nullptr,
                                __FILE__, __LINE__, [g]() -> ::testing::Test* { return new DamagedRootGroup(g); });
    return true;
}();

// The big-endian word of an archive header at the position.
size_t be32_at(const datagen::Bytes& b, size_t i)
{
    return size_t(b[i]) << 24 | size_t(b[i + 1]) << 16 | size_t(b[i + 2]) << 8 | size_t(b[i + 3]);
}

// Where the first member's stored bytes lie in a "FArC" archive (behind its name: offset,
// stored size, original size); {0, 0} when its header holds none that fits the file.
std::pair<size_t, size_t> first_member_span(const datagen::Bytes& b)
{
    if (b.size() < 12 || std::memcmp(b.data(), "FArC", 4) != 0) return {0, 0};
    size_t at = 12;
    while (at < b.size() && b[at] != 0) ++at;
    if (at + 1 + 8 > b.size()) return {0, 0};
    const size_t offset = be32_at(b, at + 1), size = be32_at(b, at + 5);
    if (offset > b.size() || size > b.size() - offset) return {0, 0};
    return {offset, size};
}

// A compressed member is inflated into a buffer sized from the archive's header: damage
// anywhere in its stream (the gzip header, the deflate blocks, the trailer) ends in the fatal
// data error naming the archive, within the frames a needed file is given, and never in a
// memory error. A row per 16-byte window of the stream of a sprite set the boot reads, every
// window in turn and in every run (not a share of them), KOVRA_DAMAGE_JOBS rows at once (two
// when unset).
TEST(DamagedRootSpriteSetMember, EveryWindowOfTheCompressedStreamInvertedIsTheFatalDataError)
{
    const std::string path = "kovra_data/rom/2d/spr_613.farc";
    const auto file = std::find_if(sample_files().begin(), sample_files().end(),
                                   [&](const datagen::SampleFile& f) { return f.path == path; });
    ASSERT_NE(file, sample_files().end()) << path << " is not a file of the sample root";
    const auto [offset, size] = first_member_span(file->write());
    ASSERT_GE(size, 16u) << path << ": no compressed member";
    std::vector<HarmRow> rows;
    for (size_t at = offset; at + 16 <= offset + size; ++at) rows.push_back({path, Harm::Inverted, at});
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    std::printf("SpriteSetMember: the member's stream is bytes %zu to %zu of %s: %zu windows, %zu at once\n", offset,
                offset + size - 1, path.c_str(), rows.size(), jobs);
    std::fflush(stdout);
    run_damage_rows("SpriteSetMember", rows, jobs);
}

// Windows of single files that fault injection harmed, each ending as docs/data-files.md says
// (KOVRA_DAMAGE_JOBS rows at once, two when unset): a character's item table that its reader
// refuses is named with its archive and the boot goes on without it; an index entry of a scene
// archive whose name runs on over the next one hides both scenes, and the one the versus run
// creates (GUL_3250, BNR_2009) loads empty, named with its archive; key text of a scene
// damaged into keys no reader knows is damage no reader can detect (the scene plays without
// its length), and so is a cue name renamed inside its zero; a floor corner that no longer
// equals its repeat ends the run in the fatal data error naming the file; the licence
// challenges' records that cannot be read are skipped, which leaves the challenge of stage 0
// without steps, and a renamed stage code fights on the fallback stage, each named in a line; so is a material's shader name no program has;
// a scene text without its chara list names itself when its fighter is bound, a layer a screen
// cannot find names its layout file, an index name run on hides its scenes on the route that
// plays them, and a font file renamed in the data archive's name table is missing; a loading
// screen's scene start damaged into no number is named once on the console start that reads it.
// A motion-set name of the motion database damaged is refused when the fighter asks for its
// file; its ids and bone names damaged get the answers of the files that use them.
TEST(DamagedRootWindows, EachWindowEndsAsTheListSays)
{
    std::vector<HarmRow> rows = {
        {"kovra_data/rom/auth_3d/GUL.farc", Harm::Inverted, 0xc0,
         "rom/auth_3d/GUL.farc:GUL_3250.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/GUL.farc", Harm::Inverted, 0xc8,
         "rom/auth_3d/GUL.farc:GUL_3250.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/GUL.farc", Harm::Inverted, 0xd8,
         "rom/auth_3d/GUL.farc:GUL_3250.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/GUL.farc", Harm::Inverted, 0x30a2, ""},
        {"kovra_data/rom/auth_3d/BNR.farc", Harm::Inverted, 0xb0,
         "rom/auth_3d/BNR.farc:BNR_2009.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/BNR.farc", Harm::Inverted, 0xc0,
         "rom/auth_3d/BNR.farc:BNR_2009.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/BNR.farc", Harm::Inverted, 0xc8,
         "rom/auth_3d/BNR.farc:BNR_2009.a3da: not found in the archive, the scene loads empty"},
        {"kovra_data/rom/auth_3d/STGBAN.farc", Harm::Inverted, 0x3fd, ""},
        {"kovra_data/rom/auth_3d/STGBAN.farc", Harm::Inverted, 0x40d, ""},
        {"kovra_data/rom/STGBAN_COLI.000.bin", Harm::Inverted, 75},
        // Inside the cue name "ch_xqxse_punch_counter_ka": the sheet keeps its count of names.
        {"kovra_data/rom/adx2_/se_fd.acb", Harm::Inverted, 313, ""},
        // Motion data: key values that are not finite and key frames out of order are refused
        // naming the damaged file. A bone list entry past the database's bone names, and a
        // fighter skeleton whose block list ends early (fewer channel records than the motions'
        // channels), play: the entry is no block, the channels past the records are not bound.
        // Flag words, payload values and a block list's end in the motion headers, and the
        // skeleton's rest positions, are free data.
        {"kovra_data/rom/mot_cmn.bin", Harm::Inverted, 0x610, ""},
        {"kovra_data/rom/mot_cmn.bin", Harm::Inverted, 0x790},
        {"kovra_data/rom/mot_cmn.bin", Harm::Inverted, 0xc10},
        {"kovra_data/rom/mot_cmn.bin", Harm::Inverted, 0xe10},
        {"kovra_data/rom/bone_data.bin", Harm::Inverted, 0x300, ""},
        {"kovra_data/rom/bone_data.bin", Harm::Inverted, 0x540, ""},
        {"kovra_data/rom/rob/mothead_cmn.bin", Harm::Inverted, 0x140},
        {"kovra_data/rom/rob/mothead_cmn.bin", Harm::Inverted, 0x100, ""},
        {"kovra_data/rom/rob/mothead_cmn.bin", Harm::Inverted, 0x280, ""},
        {"kovra_data/rom/rob/mothead_cmn.bin", Harm::Inverted, 0x2c0, ""},
        {"kovra_data/rom/bone_data.bin", Harm::Inverted, 0x8c0, ""},
    };
    // The motion database's ids and names are free values that the files it names answer for:
    // common motion ids renamed (0x13 to 0x16) leave the common motion headers with headers of
    // motions it lacks, named by their check when the fighters load; bone names renamed
    // (blk_003 to blk_005) are bones the fighters' skeleton lacks, where the motions' walk
    // stops, and the blocks no channel reaches report their matrices once; the fighters' motion
    // file ids renamed (indexes 18 to 21) are ids the fighter loader asks for in vain, each
    // trapped once. A motion-set name renamed names a file that is missing when the fighter
    // asks for its motions (frame 700): the fatal data error naming it with rom/mot_db.bin
    // within the frames a needed file is given after that.
    const std::string mot_db = "kovra_data/rom/mot_db.bin";
    rows.push_back({mot_db, Harm::Inverted, 0x394, "mothead data error(mot_id:19)\n"});
    rows.push_back({mot_db, Harm::Inverted, 0xcbf, "** ASSERT:fw/prj/vecmath/matrix4f_impl:466: `0' failed.\n"});
    rows.push_back({mot_db, Harm::Inverted, 0x60, "prj_trap:request_load_mhd_file(): illegal file_id(118).\n"});
    // The licence challenges' data, on the licence route: cut, every record loses its stage
    // codes (written last) or its steps and is skipped; the first record's offsets harmed, that
    // record alone (stage 0's, the one the route fights) is skipped; either way the challenge
    // has no steps. The second record's offsets harmed, it alone is skipped and stage 0's
    // challenge is played. A stage code renamed is named with the fallback stage its steps
    // fight on.
    // Where a text first lies in a file of the sample root (npos when the file or text is not there).
    auto text_at = [](const std::string& path, const std::string& text) {
        for (const datagen::SampleFile& f : sample_files())
            if (f.path == path) {
                const datagen::Bytes bytes = f.write();
                return std::string(bytes.begin(), bytes.end()).find(text);
            }
        return std::string::npos;
    };
    const size_t set_name = text_at(mot_db, "chr118");
    ASSERT_NE(set_name, std::string::npos);
    rows.push_back({mot_db, Harm::Inverted, set_name, nullptr, &kVersusRoute, 700 + kNeededFrames});
    // A character's item table: its header, and every window over character 0's entries and first
    // costume rows on the customize route, which wears and lists its items. A window over an
    // offset field is refused with the member named (the run goes on without that table); the
    // others hold free values or numbers that load as they stand (item numbers, slots and object
    // sets, which the equip rules and the object-set layer answer).
    // Where a member of a "FArc" archive of the sample root lies (its name, then its big-endian
    // offset and size): {npos, 0} when the file or member is not there.
    auto member_span = [](const std::string& path, const std::string& member) {
        for (const datagen::SampleFile& f : sample_files())
            if (f.path == path) {
                const datagen::Bytes b = f.write();
                const size_t at = std::string(b.begin(), b.end()).find(member + '\0');
                if (at == std::string::npos || at + member.size() + 9 > b.size()) break;
                return std::make_pair(be32_at(b, at + member.size() + 1), be32_at(b, at + member.size() + 5));
            }
        return std::make_pair(std::string::npos, size_t{0});
    };
    const std::string items = "kovra_data/rom/chritm_tbl.farc";
    const size_t tor = member_span(items, "toritm_tbl.bin").first, gul = member_span(items, "gulitm_tbl.bin").first;
    ASSERT_NE(tor, std::string::npos);
    ASSERT_NE(gul, std::string::npos);
    rows.push_back({items, Harm::Inverted, tor, "rom/chritm_tbl.farc:toritm_tbl.bin: broken data, "});
    rows.push_back({items, Harm::Inverted, gul + 0x40, "rom/chritm_tbl.farc:gulitm_tbl.bin: broken data, "});
    const std::set<size_t> over_offsets = {0x90, 0xb0, 0xe0, 0x100, 0x120, 0x130, 0x140,
                                           0x170, 0x180, 0x190, 0x1c0, 0x1e0, 0x210, 0x230};
    for (size_t at = 0x70; at <= 0x290; at += 16)
        rows.push_back({items, Harm::Inverted, tor + at,
                        over_offsets.count(at) ? "rom/chritm_tbl.farc:toritm_tbl.bin: broken data, " : "",
                        &kCustomizeRoute});
    const std::string licence = "kovra_data/rom/licence_challenge.bin";
    // The first record's (stage 0's, the one the route fights) first stage codes.
    const size_t first_code = text_at(licence, "STGTST");
    ASSERT_NE(first_code, std::string::npos);
    rows.push_back({licence, Harm::CutToHalf, kPathSpot,
                    "rom/licence_challenge.bin: broken data, record 0: the stage code of step 0 lies outside the file; "
                    "the record is skipped, and 49 more records that cannot be read\n",
                    &kLicenceRoute});
    rows.push_back({licence, Harm::Inverted, 8,
                    "rom/licence_challenge.bin: broken data, record 0: the values of step word 0 lie outside the file; "
                    "the record is skipped\n",
                    &kLicenceRoute});
    rows.push_back({licence, Harm::Inverted, 8 + 48,
                    "rom/licence_challenge.bin: broken data, record 1: the values of step word 0 lie outside the file; "
                    "the record is skipped\n",
                    &kLicenceRoute});
    rows.push_back({licence, Harm::Inverted, first_code,
                    "rom/licence_challenge.bin: stage codes not in the stage table: ", &kLicenceRoute});
    // A stage material's shader name (with its shader flags and the bytes before them) damaged:
    // named once at the set's load, its draws bind no program of their own.
    const std::string stage_set = "kovra_data/rom/objset/stgban_obj.bin";
    const size_t blinn = text_at(stage_set, "BLINN");
    ASSERT_NE(blinn, std::string::npos);
    rows.push_back({stage_set, Harm::Inverted, blinn - 8, "rom/objset/stgban_obj.bin: material "});
    // A stage set's texture id (its one id, at 96) damaged in its low byte, with the object
    // numbers before it: the id no texture of the database has is named once at the set's load,
    // on the console start that picks the stage (an id inverted whole lies past the ids' range and
    // refuses the file).
    const Route* sin = nullptr;
    for (const Route& route : kStageRoutes)
        if (std::string(route.name) == "stage stgsin") sin = &route;
    ASSERT_NE(sin, nullptr);
    rows.push_back({"kovra_data/rom/objset/stgsin_obj.bin", Harm::Inverted, 81,
                    "rom/objset/stgsin_obj.bin: 1 of 1 texture ids are not in rom/objset/tex_db.bin", sin});
    // A scene text's last 16 bytes, over its key "chara.length": the scene loads without its
    // charas, and binding its fighter names the scene and its archive (damage no reader can
    // detect).
    const struct {
        const char* category;
        const char* scene;
        const char* bind;  // the bind that fails: chara 0 to this side
        const Route* route;
    } chara_lists[] = {
        {"BNR", "BNR_2009", "1", &kVersusRoute},
        {"GUL", "GUL_3250", "0", &kVersusRoute},
        {"CIM", "CIM_3275", "1", &kLicenceRoute},
    };
    static std::vector<std::string> bind_lines;  // the rows keep pointers to them
    bind_lines.clear();
    for (const auto& c : chara_lists)
        bind_lines.push_back(std::string("Error: a3d::Scene::chara_bind_rob: bad param (0, ") + c.bind +
                             ") [rom/auth_3d/" + c.category + ".farc:" + c.scene + ".a3da]\n");
    for (size_t i = 0; i < std::size(chara_lists); ++i) {
        const std::string archive = std::string("kovra_data/rom/auth_3d/") + chara_lists[i].category + ".farc";
        const auto [start, size] = member_span(archive, std::string(chara_lists[i].scene) + ".a3da");
        ASSERT_NE(start, std::string::npos) << chara_lists[i].scene;
        const size_t end = start + size;
        rows.push_back({archive, Harm::Inverted, end - 16, bind_lines[i].c_str(), chara_lists[i].route});
    }
    // An index entry's name run on over the next entry's: both scenes are missing from the
    // archive, and the one the route creates loads empty, named with its archive.
    rows.push_back({"kovra_data/rom/auth_3d/CIM.farc", Harm::Inverted, 208,
                    "rom/auth_3d/CIM.farc:CIM_3275.a3da: not found in the archive, the scene loads empty\n",
                    &kLicenceRoute});
    rows.push_back({"kovra_data/rom/auth_3d/EFFSTGGYM.farc", Harm::Inverted, 81,
                    "rom/auth_3d/EFFSTGGYM.farc:EFFSTGGYM_1966.a3da: not found in the archive, the scene loads empty\n",
                    &kCommandTrainingRoute});
    // The data archive's name table: a font file's name inverted leaves the archive whole and
    // the file missing from it, its own missing answer.
    {
        TempRoot whole;
        std::string written;
        ASSERT_TRUE(datagen::write_root(whole.dir, sample_files(), &written)) << written;
        std::ifstream in(whole.dir + "/" + datagen::kDataArchiveName, std::ios::binary);
        const std::string par((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const struct {
            const char* name;
            const char* line;
        } fonts[] = {
            {"fontmap.bin", "File::load(): not found(rom/fontmap.bin).\n"},
            {"font_kanteiryu.bin", "File::load(): not found(rom/font_image/font_kanteiryu.bin).\n"},
        };
        for (const auto& font : fonts) {
            const size_t at = par.find(std::string(font.name) + '\0');
            ASSERT_NE(at, std::string::npos) << font.name;
            rows.push_back({datagen::kDataArchiveName, Harm::Inverted, at, font.line});
        }
    }
    // An AI file's key names inverted (bytes 0x140 to 0x14F of the score attack opponent's text):
    // the reader names the key it does not know with the file, once, and reads the rest.
    rows.push_back({"kovra_data/rom/rob_ai/ai_data_2730.txt", Harm::Inverted, 0x140,
                    "rom/rob_ai/ai_data_2730.txt: broken data, 1 key the reader does not know (\"ai_stnd.km0.len", &kScoreAttackRoute});
    // The loading screen's layer name "loop" with the bytes before it: the screen asks for it by
    // name, which is named once with the layout file, and goes on without it.
    const std::string wait = "kovra_data/rom/2d/aet_wait.bin";
    const size_t loop = text_at(wait, std::string("loop") + '\0');
    ASSERT_NE(loop, std::string::npos);
    rows.push_back({wait, Harm::Inverted, loop + 4 - 16, "can not find [loop] layer in rom/2d/aet_wait.bin\n"});
    // The loading screens' scene frames on the routes that read them (the first scene's start,
    // end and rate at bytes 16-27; the second scene's, which TOR's, NEK's and the boss's versus
    // art plays, at 376-387): inverted, the start is no number, and the end and rate negative;
    // the file loads, naming the scene's start once, and its art is not waited for. The
    // one-player art of the score-attack run's first opponent the same.
    static std::deque<std::string> frame_lines;  // the rows keep pointers to them
    frame_lines.clear();
    for (const datagen::SampleFile& f : sample_files()) {
        // GUL's and BNR's versus art is the versus route's own.
        const Route* route = f.path.rfind("kovra_data/rom/2d/aet_load_", 0) == 0 && !loading_route(f.path)
                                 ? &kVersusRoute
                                 : loading_route(f.path);
        const bool one_player = f.path.rfind("kovra_data/rom/2d/aet_gamload_", 0) == 0;
        if (!route || (one_player && f.path != "kovra_data/rom/2d/aet_gamload_nek.bin")) continue;
        const datagen::Bytes set = f.write();
        auto le32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, &set[at], 4);
            return size_t(v);
        };
        // The line naming the start of the scene whose offset lies at `entry` of the scene table.
        auto line = [&](size_t entry, size_t start) {
            const size_t text = le32(le32(entry));
            char place[16];
            std::snprintf(place, sizeof(place), "0x%zx", start);
            frame_lines.push_back(f.path.substr(std::strlen("kovra_data/")) + ": broken data, scene [" +
                                  reinterpret_cast<const char*>(&set[text]) + "]: frame or frame rate not finite (offset " +
                                  place + ")");
            return frame_lines.back().c_str();
        };
        rows.push_back({f.path, Harm::Inverted, 0x10, line(0, 0x10), route});
        for (const char* code : {"tor", "nek", "vxl"})
            if (f.path == std::string("kovra_data/rom/2d/aet_load_") + code + ".bin")
                rows.push_back({f.path, Harm::Inverted, 0x178, line(4, 0x178), route});
    }
    // The ring-out route's stage introduction, STGBAR_695, over its keys "play_control.fps" and
    // "play_control.size": damage no reader can detect (the scene plays with no length).
    rows.push_back({"kovra_data/rom/auth_3d/STGBAR.farc", Harm::Inverted, 0x400, "", &kRingOutRoute});
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    std::printf("Windows: %zu windows, %zu at once\n", rows.size(), jobs);
    std::fflush(stdout);
    run_damage_rows("Windows", rows, jobs);
}

// The last pattern replace_bytes did not find, empty when it found each one since it was cleared.
std::string g_missing_pattern;

// The first run of `from` in the bytes replaced by `to`; when it is not there the bytes stay and
// `from` is kept as g_missing_pattern.
void replace_bytes(datagen::Bytes& b, const std::string& from, const std::string& to)
{
    const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
    if (at == b.end()) {
        g_missing_pattern = from;
        return;
    }
    const auto erased = b.erase(at, at + std::ptrdiff_t(from.size()));
    b.insert(erased, to.begin(), to.end());
}

// A row whose shape replaces bytes would check nothing where its pattern is not in the file (the
// file left undamaged): each shape is tried on its sample file first, and a row whose pattern is
// not found fails, naming the pattern.
void expect_patterns_found(const std::vector<HarmRow>& rows)
{
    for (const HarmRow& row : rows) {
        if (!row.reshape) continue;
        for (const datagen::SampleFile& f : sample_files()) {
            if (f.path != row.path) continue;
            datagen::Bytes bytes = f.write();
            g_missing_pattern.clear();
            row.reshape(bytes);
            if (g_missing_pattern.empty()) continue;
            std::string shown;
            for (const char c : g_missing_pattern)
                shown += c == '\0' ? std::string("\\0") : c == '\n' ? std::string("\\n") : std::string(1, c);
            ADD_FAILURE() << row.label() << ": the pattern \"" << shown << "\" is not in the file";
        }
    }
}

// Shapes that fuzzing found, over the files of the sample root on the route that reads them: the
// common motion headers as a header whose short block's type word ends its command list, as one
// whose unaligned block list lies over its empty command-list field, and as one whose block list
// lies over its script module's code (refused, named, before
// the check of the versus match's start could follow the list); the versus run's stage
// introduction with a thousand objects whose child lists each count a thousand names it lacks
// (the objects load, the lists no more than the text holds).
TEST(DamagedRootShapes, EachShapeEndsAsTheListSays)
{
    const std::string mothead = "kovra_data/rom/rob/mothead_cmn.bin";
    const std::vector<HarmRow> rows = {
        {mothead, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::mhd_short_block_over_commands(0x10); },
         "a short block whose type word is the command list's end"},
        {mothead, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::mhd_blocks_over_empty_commands(0x10); },
         "a block list over the empty command-list field"},
        {mothead, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::mhd_blocks_over_script(0x10, true); },
         "a block list over the script module's first instruction"},
        {"kovra_data/rom/auth_3d/STGBAN.farc", Harm::Removed, kPathSpot,
         "Error: a3d::Object::load: obj [] not found in db.\n", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) {
             b = datagen::sample_auth3d_category("STGBAN", [](const std::string& uid, std::string& text) {
                 if (uid == "STGBAN_692") text += datagen::a3da_unnamed_children(1000);
             });
         },
         "STGBAN_692 with 1000 objects of 1000 unnamed children each"},
        // Names that share their bytes: the database's own entries and as many again as fill
        // the file, all naming one long name, load at once.
        {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kTexDbNames, 1u << 16, 1u << 19); },
         "64K more entries naming one name of 512 KiB"},
        {"kovra_data/rom/mot_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kMotDbBoneNames, 1u << 18, 1u << 20); },
         "256K more bone names at one name of 1 MiB"},
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 1u << 16, 1u << 19); },
         "64K more sprites naming one name of 512 KiB"},
        {"kovra_data/rom/2d/aet_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kAetDbSceneNames, 1u << 16, 1u << 19); },
         "64K more scenes naming one name of 512 KiB"},
        // A layout or sprite set's file name that names no file: the run ends in the fatal data
        // error naming the set's file and the database that named it.
        {"kovra_data/rom/2d/aet_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { replace_bytes(b, std::string("aet_title.bin") + '\0', std::string("aet_title.biX") + '\0'); },
         "the title's set file named aet_title.biX"},
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { replace_bytes(b, std::string("spr_sample.bin") + '\0', std::string("spr_sample.biX") + '\0'); },
         "the sample sprite set's file named spr_sample.biX"},
        // Stage HAI's two thunder flashes of negative length: the flashes, and the thunder
        // sound each plays, come at the random wait, not every frame.
        {"kovra_data/rom/auth_3d/EFFSTGHAI.farc", Harm::Removed, kPathSpot, "", &kTrainingRoute, -1, false,
         [](datagen::Bytes& b) {
             b = datagen::sample_auth3d_category("EFFSTGHAI", [](const std::string& uid, std::string& text) {
                 const std::string size = "play_control.size=60\n";
                 if (uid != "EFFSTGHAI_1235" && uid != "EFFSTGHAI_1236") return;
                 const size_t at = text.find(size);
                 if (at == std::string::npos) g_missing_pattern = uid + ": " + size;
                 else text.replace(at, size.size(), "play_control.size=-3e9\n");
             });
         },
         "the flash scenes 1235 and 1236 of size -3e9"},
        // The stage's light 0 of no length, and a tone curve of 2^30 squarings.
        {"kovra_data/rom/ibl/ban.ibl", Harm::Removed, kPathSpot, "** ASSERT:fw/prj/vecmath/prj_vecmath:2115: `0' failed.",
         &kVersusRoute, -1, false, [](datagen::Bytes& b) { replace_bytes(b, "LIT_DIR\n0\n0 1 0\n", "LIT_DIR\n0\n0 -0.0 0\n"); },
         "light 0's direction 0 -0.0 0"},
        {"kovra_data/rom/light_param/glow_ban.txt", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { replace_bytes(b, "saturate_power 1", "saturate_power 268435456"); },
         "saturate_power 268435456"},
    };
    expect_patterns_found(rows);
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("Shapes", rows, jobs);
}

// ---- Files too large for the module heap ----
//
// A file inside its format can ask for many times its size. Each row writes a file of the sample
// root in a shape whose memory passes what the module heap (160 MiB) can give, and runs it on
// the route that reads it, with the answer of "Files too large for the module heap" in
// docs/data-files.md: the file's refusal or its loader's answer, one line, never a crash, a stall
// or a flood. A reader that sizes its memory by a file adds its rows to this table, each with a
// comment saying what grows.

// The data archive's entry of tex_db.bin marked packed ("SLLZ"), with a file size of 0xF0000000
// that its stored bytes cannot make: 8 bytes changed.
void pack_tex_db_entry(datagen::Bytes& b)
{
    const parc_fixture::Layout l = parc_fixture::layout_of(b);
    for (uint32_t i = 0; i < l.file_count; ++i) {
        const char* name = reinterpret_cast<const char*>(b.data() + 32 + 64 * (size_t(l.directory_count) + i));
        if (std::string(name, strnlen(name, 64)) != "tex_db.bin") continue;
        const uint32_t at = l.file_info + 32 * i;
        parc_fixture::put32(b, at, parc_fixture::get32(b, at) | 0x80000000u);
        parc_fixture::put32(b, at + 4, 0xF0000000u);
    }
}

// The resident archive written again with the body object file of the versus match's first
// fighter (GUL) packed, and its deflate bytes (behind the gzip header, before its trailer) set to
// 0xFF: a block type that does not exist.
void damage_resident_deflate(datagen::Bytes& b)
{
    std::vector<test_support::FarcInput> inputs;
    for (const datagen::SampleObjsetFile& f : datagen::sample_objset_files())
        if (f.path == "rom/objset/gul_body_obj.bin") inputs.push_back({"gul_body_obj.bin", f.write(), true});
    test_support::FarcImage image = test_support::farc_image(inputs);
    for (size_t i = 0; i < image.offsets.size(); ++i)
        for (size_t at = image.offsets[i] + 10; at + 8 < image.offsets[i] + image.sizes[i]; ++at) image.bytes[at] = 0xFF;
    b = std::move(image.bytes);
}

const std::vector<HarmRow> kMemoryRows = {
    // A plain file past what the heap can give: the request for its buffer fails once, in the
    // wait of its load, and tex_db.bin (optional) is not loaded.
    {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot, "ERROR : can't load texdb\n", &kVersusRoute, -1,
     false, [](datagen::Bytes& b) { b.resize(b.size() + (size_t(156) << 20), 0); }, "followed by 156 MiB of zero bytes"},
    // A packed entry's file size bounded by its stored bytes: the archive's tables are refused.
    {datagen::kDataArchiveName, Harm::CutToHalf, kPathSpot, nullptr, &kVersusRoute, -1, false, pack_tex_db_entry,
     "tex_db.bin's entry packed, its file size 0xF0000000"},
    // The resident archive's members take the size bound of every archive's; a member it cannot
    // deliver is read from the data archive. On the versus match, which loads the fighter whose
    // body the sample's member is.
    {"kovra_data/rom/resident.farc", Harm::Removed, kPathSpot,
     "rom/resident.farc: broken data, not an archive that fits the file\n", &kVersusMatchRoute, -1, false,
     [](datagen::Bytes& b) {
         for (const MemberSpan& m : archive_members(b)) test_support::put_be32(b, m.size_field + 4, 0x7FFFFFFFu);
     },
     "its member announced at 0x7FFFFFFF bytes"},
    {"kovra_data/rom/resident.farc", Harm::Removed, kPathSpot,
     "rom/resident.farc: broken data, not an archive that fits the file\n", &kVersusMatchRoute, -1,
     false, damage_resident_deflate, "GUL's body packed in it, its deflate bytes damaged"},
    // The licence challenges, read as the route's challenge starts: 400,000 records that share
    // one table of ten steps (19 MiB of file, some 220 MiB of challenges) are refused and the
    // route plays on without steps.
    {"kovra_data/rom/licence_challenge.bin", Harm::Removed, kPathSpot,
     "rom/licence_challenge.bin: broken data, too large for the module heap: ", &kLicenceRoute, -1, false,
     [](datagen::Bytes& b) { b = datagen::licence_challenges_of_one_table(400000); },
     "400,000 records sharing one table of ten steps"},
};


TEST(DamagedRootMemory, EachFileTooLargeForTheHeapEndsAsTheListSays)
{
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("Memory", kMemoryRows, jobs);
}

// Binary tables whose in-memory form their file sizes, each at its shape of largest memory per
// byte and at a size past the module heap, on the versus route that reads it: the common motion
// table as a packed member of 160 MiB (inside deflate's bound), the motion database with 160
// entries that share one table of 65,536 motion ids (16 bytes of indexes for each id of each
// entry), one skeleton of 2,097,152 object-bone names that are all one text (the check's lists
// for each name), and BAN's stage collision of 500,000 polygons (272 bytes of tables for each
// 92-byte record). Each is refused before it asks for the memory: the fatal data error naming
// the file within the frames a needed file is given after its read.
TEST(DamagedRootMemory, EachBinaryTableTooLargeForTheHeapEndsAsTheListSays)
{
    const std::vector<HarmRow> rows = {
        {"kovra_data/rom/rob/rob_mot_tbl.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) {
             datagen::Bytes cmn = datagen::cmn_mottbl_image(datagen::sample_cmn_mottbl());
             const size_t table = cmn.size();
             cmn.resize(size_t(160) << 20);
             // Bytes that deflate cannot shrink to its largest ratio, so that the sizes fit.
             for (size_t i = table; i < cmn.size(); i += 256) cmn[i] = uint8_t((i >> 8) * 2654435761u >> 24);
             b = test_support::farc_image({{"rob_cmn_mottbl.bin", cmn, true},
                                           {"yarare.bin", datagen::yarare_image(datagen::sample_yarare()), true}})
                     .bytes;
         },
         "the common motion table a packed member of 160 MiB"},
        {"kovra_data/rom/mot_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::mot_db_with_shared_motion_ids(b, 160, 65536); },
         "160 more file entries sharing one table of 65,536 motion ids"},
        {"kovra_data/rom/bone_data.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::bone_data_object_bone_names(b), 1u << 21, 1); },
         "a skeleton of 2,097,152 object-bone names all one text"},
        {"kovra_data/rom/STGBAN_COLI.000.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) {
             datagen::FieldColiFileIn file;
             file.polygons.assign(500000, datagen::field_floor(0, 0x4000, 0.0f, 0.0f, 10.0f, 0.0f));
             b = datagen::field_coli_image(file);
         },
         "500,000 polygons"},
    };
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("Memory", rows, jobs);
}

// The object-set database's names and sets at the sizes its reader's memory and time grow with:
// object names that share their bytes (many naming one long name, or its tails) load at once and
// the run goes on; names whose ranking, or sets whose records, the module heap cannot hold are
// the fatal data error naming the database.
TEST(DamagedRootObjectDatabaseSizes, EachShapeEndsAsTheListSays)
{
    const std::string db = "kovra_data/rom/objset/obj_db.bin";
    const std::vector<HarmRow> rows = {
        {db, Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kObjDbObjectNames, 1u << 16, 1u << 20); },
         "64K more object names naming one name of 1 MiB"},
        {db, Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kObjDbObjectNames, 1u << 16, 1u << 20, true); },
         "64K more object names at the tails of one name of 1 MiB"},
        {db, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kObjDbObjectNames, 1u << 16, 16u << 20, true); },
         "64K more object names at the tails of one name of 16 MiB"},
        // A name the heap holds once but cannot copy for its ranking.
        {db, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kObjDbObjectNames, 1, 80u << 20); },
         "one more object name naming one name of 80 MiB"},
        {db, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::objset_db_of_one_text(500000); }, "500,000 sets naming one text"},
    };
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("ObjectDatabaseSizes", rows, jobs);
}

// ---- memory rows: files inside their formats that ask for more than the module heap holds ----

// The sample item table with its talk member's text replaced (stored compressed, as the
// archive's members may be).
void item_table_with_talk(datagen::Bytes& b, const std::string& talk)
{
    std::vector<test_support::FarcInput> inputs;
    for (auto& [name, bytes] : datagen::sample_gm_itm_members()) {
        const bool talk_member = name == "gm_itm_talk.bin";
        inputs.push_back({name, talk_member ? datagen::Bytes(talk.begin(), talk.end()) : bytes, talk_member});
    }
    b = test_support::farc_image(inputs).bytes;
}

std::string sample_talk_text()
{
    for (auto& [name, bytes] : datagen::sample_gm_itm_members())
        if (name == "gm_itm_talk.bin") return std::string(bytes.begin(), bytes.end());
    return std::string();
}

// A list of count elements under key, each a pair of its own ("k<i>" lines after the length).
std::string list_of_pairs(const std::string& key, size_t count)
{
    std::string text = key + "=" + std::to_string(count) + "\n";
    for (size_t i = 1; i < count; ++i) text += "k" + std::to_string(i) + "\n";
    return text;
}

// The versus run's entry scene GUL_3250 with a list counted first (so that its count is the
// one read) at a count whose elements pass the module heap's 160 MiB.
template <const char* List, size_t Count>
void gul_with_list(datagen::Bytes& b)
{
    b = datagen::sample_auth3d_category("GUL", [](const std::string& uid, std::string& text) {
        if (uid == "GUL_3250") text = list_of_pairs(std::string(List) + ".length", Count) + text;
    });
}
constexpr char kLightList[] = "light";
constexpr char kCameraRootList[] = "camera_root";
constexpr char kObjectList[] = "object";
constexpr char kCharaList[] = "chara";
constexpr char kPointList[] = "point";

// An escaped text with lines added after it: 4 MiB of "a=" lines, or distinct keys whose pairs
// (64 bytes each) pass the heap.
void append_lines_of_one_key(datagen::Bytes& b)
{
    b.push_back('\n');  // the text's last line may have no line feed of its own
    while (b.size() < (4u << 20)) b.insert(b.end(), {'a', '=', '\n'});
}
template <size_t Keys>
void append_distinct_keys(datagen::Bytes& b)
{
    std::string lines = "\n";
    for (size_t i = 0; i < Keys; ++i) lines += "k" + std::to_string(i) + "=\n";
    b.insert(b.end(), lines.begin(), lines.end());
}
void append_line_feeds(datagen::Bytes& b) { b.insert(b.end(), size_t(6u << 20), uint8_t('\n')); }

// For each reader that a text sizes, its shapes of most memory per byte: line feeds (a pair
// reserved for each, once), a member that fits the heap once, a list at the count its pairs
// allow, lines of one key. What the reader can hold loads and plays as the sample does; what it
// cannot is refused before it is asked for, with the file's answer.
TEST(DamagedRootMemory, EachTextPastTheModuleHeapEndsAsTheListSays)
{
    const std::string items = "kovra_data/rom/gm_itm_tbl.farc", gul = "kovra_data/rom/auth_3d/GUL.farc";
    const std::string score = "kovra_data/rom/game_score.txt", ai = "kovra_data/rom/rob_ai/ai_data_2730.txt";
    const std::string db = "kovra_data/rom/auth_3d/auth_3d_db.bin";
    const Route* items_route = route_of_file("ItemTables", items);
    const Route* score_route = route_of_file("ScoreSettings", score);
    const Route* ai_route = route_of_file("AiData", ai);
    // A shape the reader holds runs as the undamaged run does (an optional file's, compared
    // with it: the harm is then no removal, which would ask for a line); one it cannot hold
    // prints its line and goes on, or, a scene the match waits for, ends in the fatal data
    // error naming the archive and the scene within the frames of a needed file's read after the
    // match loads it (at frame 1005).
    constexpr int kSceneLoaded = 1005 + kNeededFrames;
    const char* item_refused = "rom/gm_itm_tbl.farc:gm_itm_talk.bin: too large for the module heap: ";
    const char* score_refused = "rom/game_score.txt: too large for the module heap: ";
    const char* ai_refused = "rom/rob_ai/ai_data_2730.txt: too large for the module heap: ";
    const Harm held = Harm::Inverted;
    const std::vector<HarmRow> rows = {
        {items, held, kPathSpot, nullptr, items_route, -1, false,
         [](datagen::Bytes& b) { item_table_with_talk(b, sample_talk_text() + std::string(6u << 20, '\n')); },
         "the talk member's text and 6 MiB of line feeds"},
        {items, Harm::Removed, kPathSpot, item_refused, items_route, -1, false,
         [](datagen::Bytes& b) { item_table_with_talk(b, sample_talk_text() + std::string(80u << 20, ' ')); },
         "the talk member's text and 80 MiB of spaces"},
        {items, Harm::Removed, kPathSpot, item_refused, items_route, -1, false,
         [](datagen::Bytes& b) {
             item_table_with_talk(b, "version=6.000\nchara_list.length=1\nchara.0.id=TOR\n" +
                                         list_of_pairs("chara.0.data_list.length", 800000));
         },
         "a talk list of 800,000 entries"},
        // A value as long as the member: the member and its text's copy fit the heap, the
        // value's copy as the voice list is read does not.
        {items, Harm::Removed, kPathSpot, item_refused, items_route, -1, false,
         [](datagen::Bytes& b) {
             std::string text = sample_talk_text();
             const size_t at = text.find("tor_win_a.adx");
             if (at == std::string::npos) g_missing_pattern = "tor_win_a.adx";
             else text.insert(at, size_t(60) << 20, 'a');
             item_table_with_talk(b, text);
         },
         "a voice name of 60 MiB in the talk member"},
        {db, Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false, append_line_feeds, "the sample and 6 MiB of line feeds"},
        {gul, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, kSceneLoaded, false, gul_with_list<kLightList, 120000>,
         "GUL_3250 with 120,000 lights"},
        {gul, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, kSceneLoaded, false, gul_with_list<kCameraRootList, 110000>,
         "GUL_3250 with 110,000 camera roots"},
        {gul, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, kSceneLoaded, false, gul_with_list<kObjectList, 240000>,
         "GUL_3250 with 240,000 objects"},
        {gul, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, kSceneLoaded, false, gul_with_list<kCharaList, 320000>,
         "GUL_3250 with 320,000 charas"},
        {gul, Harm::Removed, kPathSpot, nullptr, &kVersusRoute, kSceneLoaded, false, gul_with_list<kPointList, 320000>,
         "GUL_3250 with 320,000 points"},
        {score, held, kPathSpot, nullptr, score_route, -1, false, append_lines_of_one_key, "4 MiB of \"a=\" lines"},
        {score, Harm::Removed, kPathSpot, score_refused, score_route, -1, false, append_distinct_keys<2800000>,
         "2,800,000 distinct keys"},
        // Keys whose sorted lines, then pairs, the heap's free total covers but no block of it
        // does once the line blocks before them are given back.
        {score, Harm::Removed, kPathSpot, score_refused, score_route, -1, false, append_distinct_keys<1200000>,
         "1,200,000 distinct keys"},
        {score, Harm::Removed, kPathSpot, score_refused, score_route, -1, false, append_distinct_keys<1500000>,
         "1,500,000 distinct keys"},
        {ai, held, kPathSpot, nullptr, ai_route, -1, false, append_lines_of_one_key, "4 MiB of \"a=\" lines"},
        {ai, Harm::Removed, kPathSpot, ai_refused, ai_route, -1, false, append_distinct_keys<2800000>, "2,800,000 distinct keys"},
    };
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    std::vector<HarmRow> some = rows;
    if (const char* only = std::getenv("KOVRA_DAMAGE_ONLY"); only && *only)
        some.erase(std::remove_if(some.begin(), some.end(), [&](const HarmRow& r) { return r.label().find(only) == std::string::npos; }),
                   some.end());
    expect_patterns_found(some);
    run_damage_rows("Memory", some, jobs);
}

// The memory the name readers ask for: a database whose one more entry names one name of 6 MiB
// loads (its index grows with the name's bytes, a few times them), and one whose entries are
// more than the module heap can index gets its file's answer, naming the bytes it needed: the
// sprite and layout databases (needed) the fatal data error, the texture database (optional)
// its line, and the run goes on.
TEST(DamagedRootNameMemory, EachFileEndsAsTheListSays)
{
    static constexpr datagen::NameTable kAetDbSetNames{0, 4, 20, 4};
    const std::vector<HarmRow> rows = {
        {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kTexDbNames, 1, 6u << 20); },
         "one more entry naming one name of 6 MiB"},
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 1, 6u << 20); },
         "one more sprite naming one name of 6 MiB"},
        {"kovra_data/rom/2d/aet_db.bin", Harm::Removed, kPathSpot, "", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kAetDbSceneNames, 1, 6u << 20); },
         "one more scene naming one name of 6 MiB"},
        {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot,
         "ERROR : can't load texdb: rom/objset/tex_db.bin is too large for the module heap: ", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kTexDbNames, 3000000, 16); },
         "3,000,000 more entries"},
        {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot,
         "ERROR : can't load texdb: rom/objset/tex_db.bin is too large for the module heap: ", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kTexDbNames, 2000000, 16); },
         "2,000,000 more entries"},
        // Indexes the plain module's heap holds in total but not each in one block.
        {"kovra_data/rom/objset/tex_db.bin", Harm::Removed, kPathSpot,
         "ERROR : can't load texdb: rom/objset/tex_db.bin is too large for the module heap: ", &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kTexDbNames, 1900000, 16); },
         "1,900,000 more entries"},
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 2000000, 16); },
         "2,000,000 more sprites"},
        // Indexes that the heap can give only without the names' copy and ranks beside them.
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 1900000, 16); },
         "1,900,000 more sprites"},
        // Indexes the heap holds in total but not in one block: its free bytes lie in pieces.
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 1360000, 16); },
         "1,360,000 more sprites"},
        // A name the heap holds in the file but cannot copy.
        {"kovra_data/rom/2d/spr_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, datagen::kSprDbSpriteNames, 1, 80u << 20); },
         "one more sprite naming one name of 80 MiB"},
        {"kovra_data/rom/2d/aet_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, kAetDbSetNames, 500000, 16); },
         "500,000 more sets, a set slot each"},
        // Indexes and slots that the heap can just give: the run would stop out of memory later.
        {"kovra_data/rom/2d/aet_db.bin", Harm::Removed, kPathSpot, nullptr, &kVersusRoute, -1, false,
         [](datagen::Bytes& b) { b = datagen::with_shared_names(b, kAetDbSetNames, 400000, 16); },
         "400,000 more sets, a set slot each"},
    };
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("NameMemory", rows, jobs);
}

// A sprite set archive written again with the first 16 bytes of its first member inverted (the
// set's header: its sizes and counts), the archive itself valid.
void invert_first_member_head(datagen::Bytes& b)
{
    std::vector<test_support::FarcInput> inputs;
    for (const MemberSpan& m : archive_members(b)) {
        datagen::Bytes data = m.plain ? datagen::Bytes(b.begin() + std::ptrdiff_t(m.offset),
                                                       b.begin() + std::ptrdiff_t(m.offset + m.size))
                                      : gunzip(b.data() + m.offset, m.size);
        if (inputs.empty())
            for (size_t i = 0; i < 16 && i < data.size(); ++i) data[i] = uint8_t(~data[i]);
        inputs.push_back({m.name, std::move(data), !m.plain});
    }
    b = test_support::farc_image(inputs).bytes;
}
constexpr const char* kMemberHeadInverted = "the sprite member's first 16 bytes inverted";

// Every sprite set's header refused (its archive valid), on each route that reads the set: the
// fatal data error naming the archive within the frames a needed file is given after its read,
// however many loads its screen polls before the set (the boot's string table and font map, the
// training set-up's stage). A plain run takes the sets that the boot polls behind its string
// table and font map; KOVRA_DAMAGE_ROWS=all (`make damage`) every set.
TEST(DamagedRootSpriteSetHeaders, EachSetsHeaderRefusedEndsItsRunAtItsRead)
{
    const bool every_set = env_number("KOVRA_DAMAGE_ROWS", 1) == ~uint64_t{0};
    const std::vector<std::string> boot_sets = {"kovra_data/rom/2d/spr_10.farc", "kovra_data/rom/2d/spr_sample.farc",
                                                "kovra_data/rom/2d/spr_611.farc", "kovra_data/rom/2d/spr_613.farc"};
    std::vector<HarmRow> rows;
    for (const datagen::SampleFile& f : sample_files()) {
        if (f.path.rfind("kovra_data/rom/2d/spr_", 0) != 0 || f.path.find(".farc") == std::string::npos) continue;
        if (!every_set && std::find(boot_sets.begin(), boot_sets.end(), f.path) == boot_sets.end()) continue;
        rows.push_back({f.path, Harm::Removed, kPathSpot, nullptr, route_of_file("SpriteSets", f.path), -1, false,
                        invert_first_member_head, kMemberHeadInverted});
        for (const Route* r : further_routes_of_file(f.path))
            rows.push_back({f.path, Harm::Removed, kPathSpot, nullptr, r, -1, false, invert_first_member_head,
                            kMemberHeadInverted});
    }
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("SpriteSetHeaders", rows, jobs);
}

// Training's own sets on each training route, where the set-up polls them only behind the stage:
// the layout set cut and the sprite set's header refused each end the run in the fatal data error
// naming the file within the frames a needed file is given after its read.
TEST(DamagedRootTrainingSets, EachSetRefusedOnEachTrainingRouteEndsItsRunAtItsRead)
{
    std::vector<HarmRow> rows;
    for (const Route* route : {&kTutorialRoute, &kCommandTrainingRoute, &kTrainingRoute}) {
        rows.push_back({"kovra_data/rom/2d/aet_trn.bin", Harm::CutToHalf, kPathSpot, nullptr, route});
        rows.push_back({"kovra_data/rom/2d/spr_618.farc", Harm::Removed, kPathSpot, nullptr, route, -1, false,
                        invert_first_member_head, kMemberHeadInverted});
    }
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("TrainingSets", rows, jobs);
}

// The text of a scene's line "key=value" with the value replaced (the text as it was when it has
// no such line).
void set_a3da_value(std::string& text, const std::string& key, const std::string& value)
{
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return;
    const size_t from = at + key.size() + 2;
    text.replace(from, text.find('\n', from) - from, value);
}

// Record 7 of the common motion file (the down motion, common motion 0x17): its bone-list offset
// set, or the values of `count` keys of its key data from key `first` on (counted over its
// channels in order) set to +3e38 and -3e38 in turn.
void set_down_motion_bone_list(datagen::Bytes& b, uint32_t offset)
{
    for (int i = 0; i < 4; ++i) b[16 * 7 + 12 + size_t(i)] = uint8_t(offset >> (8 * i));
}
void set_down_motion_keys(datagen::Bytes& b, int first, int count)
{
    size_t at = le32_at(b, 16 * 7);
    const size_t head = uint16_t(b[at] | b[at + 1] << 8);
    const size_t channels = head & 0x3FFF;
    const bool byte_frames = (head & 0x8000) != 0;
    std::vector<int> kinds;
    for (size_t c = 0; c < channels; ++c) kinds.push_back(b[at + 4 + 2 * (c / 8) + (c % 8) / 4] >> (2 * (c % 4)) & 3);
    at += 4 + 2 * ((channels + 7) / 8) + ((channels + 7) / 8 % 2 == 1 ? 2 : 0);
    int seen = 0;
    for (size_t c = 0; c < channels; ++c) {
        if (kinds[c] == 1) at += 4;
        if (kinds[c] < 2) continue;
        const size_t keys = byte_frames ? b[at] : size_t(b[at] | b[at + 1] << 8);
        at += byte_frames ? 1 + keys : 2 + 2 * keys;
        at = (at + 3) / 4 * 4;
        for (size_t k = 0; k < keys; ++k, at += kinds[c] == 3 ? 8 : 4, ++seen) {
            if (seen < first || seen >= first + count) continue;
            const float value = seen % 2 == 0 ? 3e38f : -3e38f;
            std::memcpy(&b[at], &value, 4);
        }
    }
}

// A scene text's value of the sample root changed: its archive, scene, key, value and the row's name.
struct SceneValue {
    const char* category;
    const char* uid;
    const char* key;
    const char* value;
    const char* label;
};
constexpr SceneValue kSceneValues[] = {
    {"BNR", "BNR_2009", "camera_root.0.view_point.trans.y.value", "inf",
     "BNR_2009's camera_root.0.view_point.trans.y.value set to inf"},
    {"BNR", "BNR_2009", "camera_root.0.view_point.trans.x.key.0.data", "(0,inf)", "BNR_2009's first camera key set to (0,inf)"},
    {"GUL", "GUL_3250", "camera_root.0.view_point.trans.y.value", "inf",
     "GUL_3250's camera_root.0.view_point.trans.y.value set to inf"},
    {"STGBAN", "STGBAN_692", "camera_root.0.view_point.trans.y.value", "inf",
     "STGBAN_692's camera_root.0.view_point.trans.y.value set to inf"},
};
template <size_t I>
void set_scene_value(datagen::Bytes& b)
{
    b = datagen::sample_auth3d_category(kSceneValues[I].category, [](const std::string& uid, std::string& text) {
        if (uid == kSceneValues[I].uid) set_a3da_value(text, kSceneValues[I].key, kSceneValues[I].value);
    });
}
template <size_t... I>
std::array<void (*)(datagen::Bytes&), sizeof...(I)> scene_value_reshapes(std::index_sequence<I...>)
{
    return {set_scene_value<I>...};
}

// Values that reach the fighters' angles: a camera's position or key that is not finite in the
// scenes the versus route plays (BNR_2009, GUL_3250, the stage's STGBAN_692), and the common down motion with its bone list at the
// file's start or two bytes before its end, or with keys at ±3e38 (the player leaves NaN in the
// root bone's matrix, which the knock-out converts; the first six, on the root position, give the
// vector assertion once as the fighters load; with the six keys after the first six the match
// plays on to an attack hit, whose spark takes the NaN heading). Each runs the route whole with
// no sanitizer report, and with the answers the list gives.
TEST(DamagedRootValues, EachValueEndsAsTheListSays)
{
    const std::string mot_cmn = "kovra_data/rom/mot_cmn.bin";
    std::vector<HarmRow> rows = {
        {mot_cmn, Harm::Removed, kPathSpot, "", &kVersusMatchRoute, -1, false,
         [](datagen::Bytes& b) { set_down_motion_bone_list(b, 0); }, "the down motion's bone list at offset 0"},
        {mot_cmn, Harm::Removed, kPathSpot, "", &kVersusMatchRoute, -1, false,
         [](datagen::Bytes& b) { set_down_motion_bone_list(b, uint32_t(b.size() - 2)); },
         "the down motion's bone list two bytes before the end"},
        {mot_cmn, Harm::Removed, kPathSpot, "** ASSERT:fw/prj/vecmath/prj_vecmath:2115: `0' failed.\n", &kVersusMatchRoute,
         -1, false, [](datagen::Bytes& b) { set_down_motion_keys(b, 0, 6); },
         "the down motion's first six keys at +3e38 and -3e38"},
        {mot_cmn, Harm::Removed, kPathSpot, "", &kVersusMatchRoute, -1, false,
         [](datagen::Bytes& b) { set_down_motion_keys(b, 6, 6); }, "the down motion's keys 7 to 12 at +3e38 and -3e38"},
    };
    const auto reshapes = scene_value_reshapes(std::make_index_sequence<std::size(kSceneValues)>{});
    for (size_t i = 0; i < reshapes.size(); ++i)
        rows.push_back({std::string("kovra_data/rom/auth_3d/") + kSceneValues[i].category + ".farc", Harm::Removed, kPathSpot,
                        "", &kVersusRoute, -1, false, reshapes[i], kSceneValues[i].label});
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", 2)));
    run_damage_rows("Values", rows, jobs);
}

}  // namespace
