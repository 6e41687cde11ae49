// The module on the sample root, driven as the host drives it: a root freshly written by
// kovra-mkroot takes a run through the data boot to the title, and a root with a file removed
// or damaged gets the module's documented answer, never a crash or a wait without end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <filesystem>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_media.h"
#include "host/module_symbol.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sample_root.h"
#include "tools/datagen/sprite_writers.h"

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
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error)) << error;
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
     "/kovra_data.par was refused: its header runs past the end of the file.\n", false},
    {"DataArchiveNotParc", "kovra_data.par", [](datagen::Bytes& b) { b[0] = 'X'; }, -1,
     "/kovra_data.par was refused: it is not a PARC archive.\n", false},
    {"DataArchiveHeaderPastTheFile", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 16, 0x01000000); }, -1,
     "/kovra_data.par was refused: its header runs past the end of the file.\n", false},
    {"DataArchiveTablesMisplaced", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 20, parc_fixture::get32(b, 20) + 32); }, -1,
     "/kovra_data.par was refused: its tables do not fit the archive.\n", false},
    {"MotionDatabaseDamaged", "kovra_data/rom/mot_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 4, uint32_t(b.size())); }, 1, "mot_db.bin: broken data", false},
    {"MotionFileDamaged", "kovra_data/rom/mot_cmn.bin", [](datagen::Bytes& b) { b.resize(32); }, 1,
     "cmn: broken data", false},
    {"MotionHeadersDamaged", "kovra_data/rom/rob/mothead_cmn.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 8, uint32_t(b.size())); }, 1, "mothead_cmn.bin: broken data", false},
    {"BoneDataMissing", "kovra_data/rom/bone_data.bin", nullptr, 1, "", false},
    {"BoneDataWrongVersion", "kovra_data/rom/bone_data.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 0, 0x22180405); }, 1, "Illegal bone data version !!\n", false},
    // A cue sheet the engine refuses is loaded without a sheet: the boot goes on, and the
    // sheet's cues are not heard. A missing one is the fatal data error.
    {"CueSheetDamaged", "kovra_data/rom/adx2_/se_system.acb", [](datagen::Bytes& b) { b.resize(6); }, 1, "", true},
    {"CueSheetMissing", "kovra_data/rom/adx2_/se_cs.acb", nullptr, 1,
     "File::exec_open(): can't open file(rom/adx2_/se_cs.acb): missing from the data archive", false},
    // A missing boot voice is reported once; the boot goes on.
    {"BootVoiceMissing", "kovra_media/rom/sound/voice/orsen441.adx", nullptr, 1,
     "Error: [rom/sound/voice/orsen441.adx] not found.\n", true},
    {"FighterMotionTableMissing", "kovra_data/rom/rob/rob_mot_tbl.bin", nullptr, 1, "", true},
    {"FighterMotionTableDamaged", "kovra_data/rom/rob/rob_mot_tbl.bin", break_cmn_mottbl, 1,
     "rob_cmn_mottbl.bin: broken data, character table", true},
    // A character item table that does not fit its member is refused; that character has no
    // items and the boot goes on. Without the archive the first member's read fails: the fatal
    // data error.
    {"CharaItemTableDamaged", "kovra_data/rom/chritm_tbl.farc", break_chritm_table, 1,
     "toritm_tbl.bin: broken data, costume rows", true},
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
    // whose entry array runs past its end is refused whole.
    {"TextureDatabaseMissing", "kovra_data/rom/objset/tex_db.bin", nullptr, 1, "ERROR : can't load texdb\n", true},
    {"TextureDatabaseDamaged", "kovra_data/rom/objset/tex_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 0, 0x10000000u); }, 1, "ERROR : can't load texdb\n", true},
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
     [](datagen::Bytes& b) { parc_fixture::put32(b, 8, uint32_t(b.size())); }, 1, "obj_db.bin: broken data", true},
    {"ObjsetDatabaseMissing", "kovra_data/rom/objset/obj_db.bin", nullptr, 1, "can't find objset [1] in objdb !!\n",
     true},
    {"ObjsetFileDamaged", "kovra_data/rom/objset/cmn_obj.bin", [](datagen::Bytes& b) { b.resize(b.size() / 2); }, 1,
     "Illegal object data version !!\n", true},
    {"ObjsetArchiveCutShort", "kovra_data/rom/objset/effcmn.farc", [](datagen::Bytes& b) { b.resize(b.size() - 40); },
     1, "", false},
    // The 2D layout database is read at boot: a missing one is not asked of the file layer (which
    // would stop for every later read), a broken one is refused; either leaves it empty.
    {"LayoutDatabaseMissing", "kovra_data/rom/2d/aet_db.bin", nullptr, 1, "File::load(): not found(rom/2d/aet_db.bin)",
     true},
    {"LayoutDatabaseDamaged", "kovra_data/rom/2d/aet_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 4, uint32_t(b.size())); }, 1, "aet_db.bin: broken data, set table",
     true},
    // A broken sprite database is refused and the database stays empty; a set whose file is
    // refused stays not ready, and the boot does not wait for it.
    {"SpriteDatabaseDamaged", "kovra_data/rom/2d/spr_db.bin", [](datagen::Bytes& b) { b.resize(20); }, 1,
     "SprDb::load(): ./rom/2d/spr_db.bin is broken.\n", true},
    {"SpriteSetDamaged", "kovra_data/rom/2d/spr_sample.farc",
     [](datagen::Bytes& b) {
         datagen::Bytes set = datagen::spr_set_image(datagen::sample_spr_textures(), datagen::sample_spr_sprites());
         set[8] = 0;  // no texture
         b = datagen::spr_set_farc("spr_sample.bin", set);
     },
     1, "SPRSET::load(): spr_sample.bin: bad header.\n", true},
    // An authored-scene database with a bad header loads empty: the resident categories are
    // then unknown and count as loaded. A resident category's archive that is missing or not
    // an archive counts as loaded and empty.
    {"Auth3dDatabaseDamaged", "kovra_data/rom/auth_3d/auth_3d_db.bin", [](datagen::Bytes& b) { b[15] = 'x'; }, 1,
     "Error: a3d::UidDBInfo::load: bad format [rom/auth_3d/auth_3d_db.bin]\n", true},
    {"Auth3dCategoryMissing", "kovra_data/rom/auth_3d/STGCMN.farc", nullptr, 1, "", true},
    {"Auth3dCategoryDamaged", "kovra_data/rom/auth_3d/EFFEFFCMN.farc", [](datagen::Bytes& b) { b[0] = 'X'; }, 1, "",
     true},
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
    // The game item table: without it every list stays empty; a member of another version is
    // reported and read anyway.
    {"ItemTableMissing", "kovra_data/rom/gm_itm_tbl.farc", nullptr, 1, ">>>> not exist ./rom/gm_itm_tbl.farc\n", true},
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
    // The resident archive: without it, or refused, every file is read from the data archive.
    {"ResidentArchiveMissing", "kovra_data/rom/resident.farc", nullptr, 1,
     "File::load(): not found(rom/resident.farc).\n", true},
    {"ResidentArchiveDamaged", "kovra_data/rom/resident.farc", [](datagen::Bytes& b) { b[0] = 'X'; }, 1,
     "rom/resident.farc: broken data, not an archive that fits the file\n", true},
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

TEST_P(SampleRootDamage, GetsTheDocumentedAnswerAndStopsCleanly)
{
    const Damage& d = GetParam();
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    bool found = false;
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error,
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
        // The fatal data error, naming the file (or, for the data archive, why its files are
        // missing).
        EXPECT_EQ(r.title_frame, -1) << r.log;
        const std::string named = std::string(d.path) != datagen::kDataArchiveName ? asked_name(d.path)
                                  : d.edit ? "missing: the data archive was refused"
                                           : "missing from the data path and the media path";
        EXPECT_NE(r.data_error.find(named), std::string::npos) << r.data_error << "\n" << r.log;
    }
    const auto repeated = most_repeated_line(r.log);
    EXPECT_LT(repeated.second, 60) << "repeated line: " << repeated.first;
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleRootDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// The command-training files are read only in training: each row asks for character 0's file
// after the title (request_load_trncmd_file(0, 0)) and runs on. A missing file is the file
// layer's; a file cut short, with a record past its end, or of another layout is refused as a
// version error. Every row stops cleanly without leaks.
struct TrnCmdDamage {
    const char* name;
    void (*edit)(datagen::Bytes& bytes);  // null: the file is left out
    const char* message;
};

const TrnCmdDamage kTrnCmdDamages[] = {
    {"Missing", nullptr, "trn_cmd_TOR.bin"},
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
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error,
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
    EXPECT_NE((r.log + r.data_error).find(d.message), std::string::npos) << r.log << r.data_error;
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, TrnCmdFileDamage, ::testing::ValuesIn(kTrnCmdDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// kovra-host on a root without the bone database: the module reports the fatal data error,
// the host names the file in its last lines and ends with a non-zero status, well inside 300
// frames.
TEST(SampleRootHost, TheHostEndsARunWithoutTheBoneDatabaseNamingIt)
{
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    std::string error;
    ASSERT_TRUE(datagen::write_root(root.dir, datagen::sample_root_files(), &error,
                                    [](const std::string& path, datagen::Bytes&) {
                                        return path != "kovra_data/rom/bone_data.bin";
                                    }))
        << error;
    const std::string command =
        std::string(test_host_path()) + " --root '" + root.dir + "' --frames 300 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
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

// ---- Every file of the sample root, damaged in each of five ways ----
//
// Each row writes the sample root with one file harmed (the data archive rebuilt around it) and
// runs the module to the title. The run must either give the file's documented answer and
// reach the title, or report the fatal data error naming that file; never run out of frames,
// crash, trip a sanitizer, leak at the stop, blame another file, or repeat a line every frame.
// A run takes seconds under the sanitizers, so each test run takes a share of the rows, picked
// with a seed it prints; rows run in child processes, several at once. KOVRA_DAMAGE_SEED=S
// takes another share (=daily: one that changes every day), KOVRA_DAMAGE_ROWS=all (or a count) its size,
// KOVRA_DAMAGE_JOBS the children at once, KOVRA_DAMAGE_ONLY=text keeps the rows naming the text.

enum class Harm { Removed, CutToHalf, CutToZero, Inverted, AllOnes };
constexpr Harm kHarms[] = {Harm::Removed, Harm::CutToHalf, Harm::CutToZero, Harm::Inverted, Harm::AllOnes};

const char* harm_name(Harm h)
{
    switch (h) {
    case Harm::Removed: return "removed";
    case Harm::CutToHalf: return "cut to half";
    case Harm::CutToZero: return "cut to 0 bytes";
    case Harm::Inverted: return "16 bytes inverted";
    case Harm::AllOnes: return "a size or count set to 0xFFFFFFFF";
    }
    return "";
}

// Files on the way to the title whose loader has its own answer for a missing file (defaults,
// an empty list, not loaded, loaded and empty): without one the run reaches the title.
const std::set<std::string> kOptionalFiles = {
    "kovra_data/rom/mot_db.bin", "kovra_data/rom/rob/rob_mot_tbl.bin", "kovra_data/rom/objset/obj_db.bin",
    "kovra_data/rom/objset/tex_db.bin", "kovra_data/rom/2d/aet_db.bin",
    "kovra_data/rom/2d/spr_db.bin", "kovra_data/rom/2d/spr_sample.farc", "kovra_data/rom/fontmap.bin",
    "kovra_data/rom/font_image/font_kanteiryu.bin", "kovra_data/rom/ibl/tst.ibl",
    "kovra_data/rom/light_param/light_tst.txt", "kovra_data/rom/light_param/fog_tst.txt",
    "kovra_data/rom/light_param/glow_tst.txt", "kovra_data/rom/light_param/wind_tst.txt",
    "kovra_data/rom/light_param/envmap_correct_tst.txt", "kovra_data/rom/gm_itm_tbl.farc",
    "kovra_data/rom/game_score.txt", "kovra_data/rom/auth_3d/STGCMN.farc", "kovra_data/rom/auth_3d/EFFEFFCMN.farc",
    "kovra_data/rom/auth_3d/NAGE_XQ4.farc", "kovra_media/rom/sound/voice/orsen441.adx",
};

// Files the way to the title needs: without one the run ends in the fatal data error naming
// it. The rest (a character's motion, header and control files, the stage's files, the match
// music) are read only once a match loads them.
const std::set<std::string> kNeededFiles = {
    "kovra_data/rom/bone_data.bin", "kovra_data/rom/mot_cmn.bin", "kovra_data/rom/rob/mothead_cmn.bin",
    "kovra_data/rom/objset/cmn_obj.bin", "kovra_data/rom/objset/cmn_tex.bin", "kovra_data/rom/objset/effcmn.farc",
    "kovra_data/rom/chritm_tbl.farc", "kovra_data/rom/auth_3d/auth_3d_db.bin",
    "kovra_data/rom/auth_3d/auth_3d_setting.bin", "kovra_data/rom/adx2_/se_system.acb",
    "kovra_data/rom/adx2_/se_cs.acb", "kovra_data/rom/adx2_/se_fd.acb", "kovra_data/rom/adx2_/se_satellite.acb",
    "kovra_data/w64/shader_qel_w64.farc", "kovra_data.par",
};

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

// Sets the file's first size or count field to 0xFFFFFFFF (the same in either byte order): a
// "FArC" archive's first member size, the "PARC" header's table size, a text's first number
// after "=", otherwise the header word at offset 4 (or 0 in a file shorter than 8 bytes).
void set_all_ones(const std::string& path, datagen::Bytes& b)
{
    auto all_ones_at = [&](size_t at) {
        if (at + 4 <= b.size()) parc_fixture::put32(b, at, 0xFFFFFFFFu);
    };
    if (path == datagen::kDataArchiveName) return all_ones_at(16);
    if (b.size() >= 12 && b[0] == 'F' && b[1] == 'A' && b[2] == 'r' && (b[3] == 'C' || b[3] == 'c')) {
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
    all_ones_at(b.size() >= 8 ? 4 : 0);
}

// Harms the bytes; false when the file is to be left out.
bool harm_file(const std::string& path, Harm h, datagen::Bytes& b)
{
    switch (h) {
    case Harm::Removed: return false;
    case Harm::CutToHalf: b.resize(b.size() / 2); break;
    case Harm::CutToZero: b.clear(); break;
    case Harm::Inverted: {
        const size_t span = std::min<size_t>(b.size(), 256);
        const size_t at = span > 16 ? path_hash(path) % (span - 15) : 0;
        for (size_t i = at; i < std::min(b.size(), at + 16); ++i) b[i] = uint8_t(~b[i]);
        break;
    }
    case Harm::AllOnes: set_all_ones(path, b); break;
    }
    return true;
}

struct HarmRow {
    std::string path;
    Harm harm;
    std::string label() const { return path + ", " + harm_name(harm); }
};

std::vector<HarmRow> all_harm_rows()
{
    std::vector<HarmRow> rows;
    std::vector<std::string> paths{datagen::kDataArchiveName};
    for (const datagen::SampleFile& f : datagen::sample_root_files()) paths.push_back(f.path);
    for (const std::string& p : paths)
        for (Harm h : kHarms) rows.push_back({p, h});
    return rows;
}

// Runs one row in this (child) process; the outcome goes to `out` as "key value" lines and
// the run's log beside it.
void run_harm_row(const HarmRow& row, const std::string& out)
{
    TempRoot root;
    std::string error;
    RunResult r;
    if (!root.dir.empty() &&
        datagen::write_root(root.dir, datagen::sample_root_files(), &error,
                            [&](const std::string& path, datagen::Bytes& bytes) {
                                return path != row.path || harm_file(path, row.harm, bytes);
                            }))
        r = run_on(root.dir, 8 * kPressPeriod + 10, asked_name(row.path));
    else
        r.log = error;
    const auto most = most_repeated_line(r.log);
    std::ofstream o(out);
    o << "start " << r.start << "\nstop " << r.stop << "\nleaks " << r.leaks << "\ntitle " << r.title_frame
      << "\nframes " << r.frames << "\nerror_frame " << r.data_error_frame << "\nrequest_frame " << r.request_frame << "\nrepeats " << most.second
      << "\nerror " << r.data_error << "\nrepeated " << most.first << "\n";
    std::ofstream(out + ".log") << r.log;
}

struct RowOutcome {
    std::map<std::string, std::string> fields;
    std::string log;
    std::string failure;  // how the child itself ended, when not normally
    long num(const char* key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? -99 : std::strtol(it->second.c_str(), nullptr, 10);
    }
    std::string text(const char* key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
};

uint64_t env_number(const char* name, uint64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    if (std::string(v) == "all") return ~uint64_t{0};
    return std::strtoull(v, nullptr, 10);
}

TEST(SampleRootDamageMatrix, EveryFileRemovedOrDamagedGetsItsAnswerOrTheFatalDataError)
{
    std::vector<HarmRow> rows = all_harm_rows();
    // KOVRA_DAMAGE_ONLY=text keeps the rows whose label holds the text (a path, or a harm).
    if (const char* only = std::getenv("KOVRA_DAMAGE_ONLY"); only && *only)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const HarmRow& r) { return r.label().find(only) == std::string::npos; }),
                   rows.end());
    // The share of a plain run is fixed (seed 11); KOVRA_DAMAGE_SEED=daily takes a share that
    // changes every day, any other number that share.
    const uint64_t day = uint64_t(std::chrono::duration_cast<std::chrono::hours>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count() / 24);
    const char* seed_text = std::getenv("KOVRA_DAMAGE_SEED");
    const uint64_t seed = seed_text && std::string(seed_text) == "daily" ? day : env_number("KOVRA_DAMAGE_SEED", 11);
    const size_t share = size_t(std::min<uint64_t>(env_number("KOVRA_DAMAGE_ROWS", 24), rows.size()));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t jobs = size_t(std::max<uint64_t>(1, env_number("KOVRA_DAMAGE_JOBS", std::min(3u, std::max(1u, cores / 2)))));
    std::mt19937_64 pick(seed);
    std::shuffle(rows.begin(), rows.end(), pick);
    rows.resize(share);
    std::printf("damaged-root rows: %zu of %zu, seed %llu, %zu at once (KOVRA_DAMAGE_SEED=%llu repeats them, "
                "KOVRA_DAMAGE_SEED=daily takes the day's share; KOVRA_DAMAGE_ROWS=all runs every row)\n",
                share, all_harm_rows().size(), static_cast<unsigned long long>(seed), jobs,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    TempRoot work;
    ASSERT_FALSE(work.dir.empty());
    struct Child {
        pid_t pid;
        size_t row;
        std::chrono::steady_clock::time_point started;
    };
    std::vector<Child> running;
    std::vector<RowOutcome> outcomes(rows.size());
    constexpr auto kRowLimit = std::chrono::seconds(240);
    size_t next = 0;
    while (next < rows.size() || !running.empty()) {
        while (next < rows.size() && running.size() < jobs) {
            const std::string out = work.dir + "/row" + std::to_string(next);
            std::fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                run_harm_row(rows[next], out);
                _exit(0);
            }
            running.push_back({pid, next, std::chrono::steady_clock::now()});
            ++next;
        }
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            const pid_t done = waitpid(running[i].pid, &status, WNOHANG);
            RowOutcome& o = outcomes[running[i].row];
            if (done == 0 && std::chrono::steady_clock::now() - running[i].started > kRowLimit) {
                kill(running[i].pid, SIGKILL);
                waitpid(running[i].pid, &status, 0);
                o.failure = "the run took longer than its limit";
            } else if (done == 0) {
                ++i;
                continue;
            } else if (WIFSIGNALED(status)) {
                o.failure = "the run ended on signal " + std::to_string(WTERMSIG(status));
            } else if (WEXITSTATUS(status) != 0) {
                o.failure = "the run exited with " + std::to_string(WEXITSTATUS(status)) +
                            " (a sanitizer report: see the output)";
            }
            const std::string out = work.dir + "/row" + std::to_string(running[i].row);
            std::ifstream in(out);
            for (std::string line; std::getline(in, line);) {
                const size_t sp = line.find(' ');
                if (sp != std::string::npos) o.fields[line.substr(0, sp)] = line.substr(sp + 1);
            }
            std::ifstream log(out + ".log");
            o.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
        if (!running.empty()) usleep(20000);
    }

    for (size_t i = 0; i < rows.size(); ++i) {
        const HarmRow& row = rows[i];
        const RowOutcome& o = outcomes[i];
        SCOPED_TRACE(row.label());
        std::printf("  %s: %s\n", row.label().c_str(),
                    !o.failure.empty()      ? o.failure.c_str()
                    : !o.text("error").empty() ? ("fatal data error at frame " + o.text("error_frame") + " (requested at " +
                                                  o.text("request_frame") + "): " +
                                                  o.text("error")).c_str()
                    : o.num("title") > 0    ? "the title"
                                            : "neither the title nor a fatal data error");
        ASSERT_TRUE(o.failure.empty()) << o.failure << "\n" << o.log;
        EXPECT_EQ(o.num("start"), 0) << o.log;
        EXPECT_EQ(o.num("stop"), 0) << o.log;
        EXPECT_EQ(o.num("leaks"), 0) << o.log;
        const std::string error = o.text("error");
        const bool fatal = !error.empty();
        const bool title = o.num("title") > 0;
        EXPECT_TRUE(fatal || title) << "neither the title nor a fatal data error in " << o.num("frames")
                                    << " frames\n" << o.log;
        if (fatal) {
            // It names the harmed file (a refused data archive: every file of the data path).
            // A data archive that is missing leaves every file of the data path missing; a
            // damaged one is refused (its files then missing) or serves a file that is not whole.
            const std::string named = row.path != datagen::kDataArchiveName ? asked_name(row.path)
                                      : row.harm == Harm::Removed ? "missing from the data path"
                                                                  : "";
            EXPECT_NE(error.find(named), std::string::npos) << error << "\n" << o.log;
            EXPECT_NE(o.log.find("Fatal data error: "), std::string::npos) << o.log;
            // Reported within 30 frames of the file's request (where the file was opened at all:
            // a file missing from the root may be refused before any open).
            if (o.num("request_frame") >= 0) {
                EXPECT_LE(o.num("error_frame") - o.num("request_frame"), 30) << "requested at frame "
                                                                             << o.num("request_frame") << "\n" << o.log;
            }
        }
        if (row.harm == Harm::Removed && kOptionalFiles.count(row.path)) {
            EXPECT_FALSE(fatal) << "an optional file: " << error << "\n" << o.log;
        }
        if (row.harm == Harm::Removed && kNeededFiles.count(row.path)) {
            EXPECT_TRUE(fatal) << "a needed file" << "\n" << o.log;
        }
        EXPECT_LT(o.num("repeats"), 60) << "repeated line: " << o.text("repeated") << "\n" << o.log;
    }
}

}  // namespace
