// The module on the sample root, driven as the host drives it: a root freshly written by
// kovra-mkroot takes a run through the data boot to the title, and a root with a file removed
// or damaged gets the module's documented answer, never a crash or a wait without end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_media.h"
#include "host/host_session.h"
#include "host/pad_script.h"
#include "sl/qel_sl_archive.h"
#include "tests/support/build_paths.h"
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
    int title_frame = -1;   // the frame whose start press was accepted on the title
    int32_t data_path = 2;  // the archive registry's answer for a file of the data path
    int32_t stop = -2;
    uint64_t leaks = ~0ull;
    std::string log;
    // The host's sound engine: every call of the run, and what it still held after the stop.
    std::vector<std::string> sound_calls;
    size_t live_players = ~size_t{0};
    size_t live_cuesheets = ~size_t{0};
    size_t live_blocks = ~size_t{0};
};

// Runs the module on the root, pressing start every kPressPeriod frames, until a press is taken
// on the title, or for kFrames frames.
RunResult run_on(const std::string& root)
{
    RunResult r;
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
    for (int f = 0; r.start == 0 && f < kFrames && r.title_frame < 0; ++f) {
        pads.apply(static_cast<uint64_t>(f), frame.pad);
        frame.flags = 0;
        if (session.frame() != 0) break;
        const uint32_t title = FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
        if ((frame.flags & title) == title) r.title_frame = f;
    }
    r.stop = session.stop();
    if (const auto* media = static_cast<const HostMedia*>(session.host_record().media)) {
        r.sound_calls = media->calls();
        r.live_players = media->live_players();
        r.live_cuesheets = media->live_cuesheets();
        r.live_blocks = media->live_blocks();
    }
    session.unload();
    r.log = ::testing::internal::GetCapturedStdout();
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

// Points the costume rows of the archive's first character item table past the member's end.
void break_chritm_table(datagen::Bytes& b)
{
    const std::string name = "toritm_tbl.bin";
    const std::string all(b.begin(), b.end());
    const size_t at = all.find(name) + name.size() + 1;  // the big-endian member offset follows the name
    const uint32_t member = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    parc_fixture::put32(b, member + 16, 0x7FFFFFF0u);
}

// A data archive that cannot be opened leaves the data path to the disk: the open is not
// checked and nothing is logged about it; the motion data it held is then missing, so the data
// boot never becomes ready (the bone database's poll waits). A damaged motion database, motion
// file or motion-header file is refused with its message and the boot goes on without it; a
// missing or refused bone database holds the boot. The fighters' motion table goes absent
// without a word when it is missing, with its message when a member is broken.
const Damage kDamages[] = {
    {"DataArchiveMissing", "kovra_data.par", nullptr, -1, "load_mot_db(): mot_db.bin not found.\n", false},
    {"DataArchiveCutShort", "kovra_data.par", [](datagen::Bytes& b) { b.resize(1000); }, -1,
     "load_mot_db(): mot_db.bin not found.\n", false},
    {"DataArchiveNotParc", "kovra_data.par", [](datagen::Bytes& b) { b[0] = 'X'; }, -1,
     "load_mot_db(): mot_db.bin not found.\n", false},
    {"DataArchiveHeaderPastTheFile", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 16, 0x01000000); }, -1, "load_mot_db(): mot_db.bin not found.\n",
     false},
    {"DataArchiveTablesMisplaced", "kovra_data.par",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 20, parc_fixture::get32(b, 20) + 32); }, -1,
     "load_mot_db(): mot_db.bin not found.\n", false},
    {"MotionDatabaseDamaged", "kovra_data/rom/mot_db.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 4, uint32_t(b.size())); }, 1, "mot_db.bin: broken data", true},
    {"MotionFileDamaged", "kovra_data/rom/mot_cmn.bin", [](datagen::Bytes& b) { b.resize(32); }, 1,
     "cmn: broken data", true},
    {"MotionHeadersDamaged", "kovra_data/rom/rob/mothead_cmn.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 8, uint32_t(b.size())); }, 1, "mothead_cmn.bin: broken data", true},
    {"BoneDataMissing", "kovra_data/rom/bone_data.bin", nullptr, 1, "", false},
    {"BoneDataWrongVersion", "kovra_data/rom/bone_data.bin",
     [](datagen::Bytes& b) { parc_fixture::put32(b, 0, 0x22180405); }, 1, "Illegal bone data version !!\n", false},
    // A cue sheet the engine refuses is loaded without a sheet: the boot goes on, and the
    // sheet's cues are not heard. A missing one stops the file layer (its rule for every
    // read): its sheet completes as loaded without a sheet, but the texture sets of the boot's
    // object sets, queued behind every other read, never arrive, and the boot stays not ready.
    {"CueSheetDamaged", "kovra_data/rom/adx2_/se_system.acb", [](datagen::Bytes& b) { b.resize(6); }, 1, "", true},
    {"CueSheetMissing", "kovra_data/rom/adx2_/se_cs.acb", nullptr, 1, "File::exec_open(): can't open file(", false},
    // A missing boot voice is reported every frame it is asked for; the boot goes on.
    {"BootVoiceMissing", "kovra_media/rom/sound/voice/orsen441.adx", nullptr, 1,
     "Error: [rom/sound/voice/orsen441.adx] not found.\n", true},
    {"FighterMotionTableMissing", "kovra_data/rom/rob/rob_mot_tbl.bin", nullptr, 1, "", true},
    {"FighterMotionTableDamaged", "kovra_data/rom/rob/rob_mot_tbl.bin", break_cmn_mottbl, 1,
     "rob_cmn_mottbl.bin: broken data, character table", true},
    // A character item table that does not fit its member is refused; that character has no
    // items and the boot goes on. Without the archive the first member's read fails and stops
    // the file layer, as every failed read does, so the boot stays not ready.
    {"CharaItemTableDamaged", "kovra_data/rom/chritm_tbl.farc", break_chritm_table, 1,
     "toritm_tbl.bin: broken data, costume rows", true},
    {"CharaItemTablesMissing", "kovra_data/rom/chritm_tbl.farc", nullptr, 1,
     "/rom/chritm_tbl.farc).\n", false},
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
    // Without the shader archive the table is built with empty programs (nothing is asked of
    // the file layer, which would stop on it). An archive that lacks a preloaded program stops
    // the file layer at its first read, as any missing archive member does: the boot stays
    // not ready.
    {"ShaderArchiveMissing", "kovra_data/w64/shader_qel_w64.farc", nullptr, 1,
     "File::load(): not found(w64/shader_qel_w64.farc).\n", true},
    {"ShaderArchiveCutShort", "kovra_data/w64/shader_qel_w64.farc", [](datagen::Bytes& b) { b.resize(4096); }, 1,
     "File::exec_load(): file not found in farc. (blinn_per_vert.00000000000.vp)\n", false},
    // The object sets of the boot: a damaged or missing database leaves every set unknown, a
    // refused object file gives its set up; the boot goes on without them. An archive cut
    // short fails the read of its last member, which stops the file layer (its rule for every
    // read): the boot stays not ready.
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
    {"ItemTableMissing", "kovra_data/rom/gm_itm_tbl.farc", nullptr, 1, ">>>> not exist./rom/gm_itm_tbl.farc\n", true},
    {"ItemTableOtherVersion", "kovra_data/rom/gm_itm_tbl.farc", replace_item_table_version, 1,
     "gm_itm_capsule.bin version error !! (db_link:file)=(6.000,5.000)\n", true},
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
    } else {
        EXPECT_EQ(r.title_frame, -1) << r.log;
    }
    EXPECT_EQ(r.stop, 0);
    EXPECT_EQ(r.leaks, 0u) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleRootDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
