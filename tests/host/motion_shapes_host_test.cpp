// Data of shapes its formats allow, in the sample root: motion files and databases, the
// character item tables and the licence challenges. The stand-in host plays the versus pads
// (or the licence pads) into the fight on a root that holds each one, with the readers' own
// answer printed once and no line repeated frame after frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sample_root.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

using datagen::Bytes;

using parc_fixture::get32;
using parc_fixture::put32;

void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A motion file's record n: where its key data and its bone list lie.
size_t key_data_of(const Bytes& file, size_t n) { return get32(file, 16 * n); }
size_t bone_list_of(const Bytes& file, size_t n) { return get32(file, 16 * n + 12); }

struct Shape {
    const char* what;
    const char* path;                   // the file changed, under the root
    std::function<void(Bytes&)> edit;
    std::vector<const char*> once;      // lines the run prints, each once
    int route = 0;                      // the index of its route in kRoutes
    // Lines the run prints once for each check of what holds the shape, and how often the
    // route checks it.
    std::vector<std::pair<const char*, size_t>> checked = {};
};

// The pads a shape plays, how far, and what shows the run got there.
struct Route {
    const char* pads;  // under the source tree
    const char* options;
    int frames;
    const char* reached;
};
const Route kRoutes[] = {
    // Into the fight of a versus match.
    {"host/versus_pads.txt", "0x02001E0300C7", 2000, "sound_player_start sy_kovra_go"},
    // Into the fight of a licence challenge's first step.
    {"host/licence_pads.txt", "0", 2400, "sound_player_start sy_kovra_go"},
    // Into the customize editor, which checks the card's items, wears and lists them.
    {"host/customize_pads.txt", "0", 1600, "ended in mode CS_TERM, sub-mode CS_TERM_CUSTOMIZE"},
};
constexpr int kLicence = 1;
constexpr int kCustomize = 2;

// The sample root's item tables, every character's changed by `edit`.
Bytes item_tables(const std::function<void(datagen::ChritmTableIn&)>& edit)
{
    datagen::ChritmTableIn table = datagen::sample_chritm_table();
    edit(table);
    const Bytes image = datagen::chritm_table_image(table);
    std::vector<std::pair<std::string, Bytes>> members;
    for (int32_t chara = 0; chara <= 20; ++chara)
        if (chara != 19) members.push_back({datagen::chritm_member_name(chara), image});
    return datagen::chritm_archive_image(members);
}

// The licence file's record of a challenge id (the sample file's stage 0 plays id 28).
size_t licence_record_of(const Bytes& b, uint32_t id)
{
    for (size_t r = 0; r < get32(b, 0); ++r)
        if (get32(b, get32(b, 4) + 48 * r) == id) return get32(b, 4) + 48 * r;
    return 0;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// How often each line comes in a log.
std::map<std::string, size_t> line_counts(const std::string& log)
{
    std::map<std::string, size_t> lines;
    for (size_t at = 0; at < log.size();) {
        size_t nl = log.find('\n', at);
        if (nl == std::string::npos) nl = log.size();
        ++lines[log.substr(at, nl - at)];
        at = nl + 1;
    }
    return lines;
}

// The first line that comes more than a few times more often than in the sample root's run.
std::string repeated_line(const std::string& log, const std::map<std::string, size_t>& reference)
{
    for (const auto& [line, n] : line_counts(log)) {
        const auto in_reference = reference.find(line);
        const size_t allowed = (in_reference == reference.end() ? 0 : in_reference->second) + 4;
        // How long a read took and the file threads' handles differ from run to run.
        if (n > allowed && line.find("sl::thread") == std::string::npos && line.find("elapsed time") == std::string::npos)
            return line + " (" + std::to_string(n) + " times)";
    }
    return "";
}

// The motion database's id table entry that holds a motion id (the first file's).
size_t mot_db_id_at(const Bytes& db, uint32_t id)
{
    const size_t entry = get32(db, 4);
    const size_t ids = get32(db, entry + 12);
    for (size_t p = 0; p < get32(db, entry + 8); ++p)
        if (get32(db, ids + 4 * p) == id) return ids + 4 * p;
    return 0;
}

// Appends to a motion-header file a header whose frame commands are {type 0 (a sound effect,
// id 0: none), frame} in the order given, and makes it the header of `motion`.
void append_mhd_header(Bytes& b, uint32_t motion, const std::vector<int32_t>& frames)
{
    const size_t table = get32(b, 4);
    const size_t index = table + get32(b, table + 12);
    while (b.size() % 4 != 0) b.push_back(0);
    const size_t header = b.size();
    datagen::ByteWriter w;
    w.zeros(20);  // flag words and small words
    w.s32(0);     // no blocks
    w.s32(int32_t(header + 32 - table));  // the frame-command list, right after the header
    w.s32(0);     // no command records
    const size_t payload = header + 32 + 12 * (frames.size() + 1);
    for (int32_t frame : frames) {
        w.s32(0);
        w.s32(frame);
        w.s32(int32_t(payload - table));
    }
    w.s32(-1);
    w.s32(0);
    w.s32(0);
    w.s32(0);  // the payload: sound id 0
    b.insert(b.end(), w.bytes.begin(), w.bytes.end());
    put32(b, index + 4 * (motion - get32(b, table + 4)), uint32_t(header - table));
}

TEST(MotionShapesHost, EachShapeTheFormatsAllowPlaysItsRoute)
{
    constexpr uint32_t kWalk = 0x11;
    const std::vector<Shape> shapes = {
        // The standing motion's swings have their last key at frame 29.
        {"key frames past the standing motion's frame count", "kovra_data/rom/mot_cmn.bin",
         [](Bytes& b) { put16(b, key_data_of(b, 0) + 2, 24); }, {}},
        // The walk stops at block 3: the blocks after it, the neck that head tracking turns
        // among them, keep their zero matrices.
        {"two bones of no block in a row in the standing motion's bone list", "kovra_data/rom/mot_cmn.bin",
         [](Bytes& b) {
             const size_t list = bone_list_of(b, 0);
             put16(b, list + 2 * 3, uint16_t(datagen::kFighterBlocks + 2));
             put16(b, list + 2 * 4, uint16_t(datagen::kFighterBlocks + 3));
         },
         {"** ASSERT:fw/prj/vecmath/matrix4f_impl:466: `0' failed."}},
        // 451 channels fill 57 kind words with room for 5 more, which are then constant zeros.
        {"three channels more than the blocks and root values", "kovra_data/rom/mot_cmn.bin",
         [](Bytes& b) {
             const size_t key = key_data_of(b, 0);
             put16(b, key, uint16_t(b[key] | b[key + 1] << 8) + 3);
         },
         {}},
        {"the walk's motion id missing from the database", "kovra_data/rom/mot_db.bin",
         [](Bytes& b) { put32(b, mot_db_id_at(b, kWalk), 0x7011); },
         {"00000011 : illegal motfile Num.\n", "ERROR : 00000011((null)/(null)) : not on memory.\n"}},
        {"the common motion headers one motion id on, the last for a motion the database lacks",
         "kovra_data/rom/rob/mothead_cmn.bin",
         [](Bytes& b) {
             const size_t table = get32(b, 4);
             put32(b, table + 4, get32(b, table + 4) + 1);
             put32(b, table + 8, get32(b, table + 8) + 1);
         },
         {"0000001a : illegal motfile Num.\n", "mothead data error(mot_id:26)\n"}},
        {"frame commands out of frame order in the walk's header", "kovra_data/rom/rob/mothead_cmn.bin",
         [](Bytes& b) { append_mhd_header(b, kWalk, {10, 5, 12}); }, {}},
        // The entry after it takes its place: the standing motion's walk passes the block of
        // entry 3 by, which keeps its zero matrices, as for a bone the skeleton lacks.
        {"a bone list entry past the database's bone names", "kovra_data/rom/mot_cmn.bin",
         [](Bytes& b) { put16(b, bone_list_of(b, 0) + 2 * 3, 0xFFFF); },
         {"** ASSERT:fw/prj/vecmath/matrix4f_impl:466: `0' failed."}},
        // The item tables, on the customize route: the editor wears the card's look (fixed up
        // first from the costume row) on its two fighters as it opens and checks their lists,
        // and checks the list again when the route puts the hat on (slot 0); it opens twice.
        // The rules repair each item from the costume row, which gives it again: each check
        // prints its line. A hat past the table in every costume row is fixed up on the card
        // once and checked on both fighters and at the change; the route's hat then replaces it.
        {"a costume row item past the table", "kovra_data/rom/chritm_tbl.farc",
         [](Bytes& b) {
             b = item_tables([](datagen::ChritmTableIn& t) {
                 for (auto& row : t.costume_rows) row[0] = 99;
             });
         },
         {"rob_item : ERROR : not found item_no[99] !!\n"}, kCustomize,
         {{"rob_item : EQUIP ERROR !! [table max over] item_no[99] \n", 3}}},
        // The hair that every costume wears, in slot 24: checked on both visits.
        {"the hair in slot 24", "kovra_data/rom/chritm_tbl.farc",
         [](Bytes& b) { b = item_tables([](datagen::ChritmTableIn& t) { t.entries[1].slot = 24; }); }, {}, kCustomize,
         {{"rob_item : Equip ERROR !! Illegal Equip Sub. item_no[  1] [ 1]!=[24]\n", 6}}},
        // The set is asked for as the fighters load, and the hair is worn without it.
        {"the hair of an object set the database lacks", "kovra_data/rom/chritm_tbl.farc",
         [](Bytes& b) { b = item_tables([](datagen::ChritmTableIn& t) { t.entries[1].objset_a = 0x7777; }); },
         {"can't find objset [30583] in objdb !!\n"}, kCustomize},
        // Stage 0's challenge stores five values of its life word, whatever its count says.
        {"a licence step word of 0x10000000 values past the steps", "kovra_data/rom/licence_challenge.bin",
         [](Bytes& b) { put32(b, get32(b, licence_record_of(b, 28) + 4 + 4 * 1), 0x10000000u); }, {}, kLicence},
    };
    // The log of a run, the root written "<root>" in it.
    auto play = [](const std::string& root, const Route& route) {
        const menu_session::HostRun run =
            menu_session::run_host("--root '" + root + "' --options " + route.options + " --frames " +
                                   std::to_string(route.frames) + " --pads '" + test_source_dir() + "/" + route.pads + "'");
        std::string out = run.out;
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
            out += "\n(the host exited with " + std::to_string(run.status) + ")";
        for (size_t at = out.find(root); at != std::string::npos; at = out.find(root, at)) out.replace(at, root.size(), "<root>");
        return out;
    };
    std::vector<std::map<std::string, size_t>> reference;
    for (const Route& route : kRoutes) reference.push_back(line_counts(play(test_sample_root_path(), route)));
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        menu_session::TempRoot tmp;
        std::string error;
        ASSERT_TRUE(datagen::write_root(tmp.dir, datagen::sample_root_files(), &error,
                                        [&](const std::string& path, Bytes& bytes) {
                                            if (path == s.path) s.edit(bytes);
                                            return true;
                                        }))
            << error;
        const Route& route = kRoutes[s.route];
        const std::string out = play(tmp.dir, route);
        EXPECT_NE(out.find("kovra-host: ok: " + std::to_string(route.frames) + " frames run"), std::string::npos) << out;
        EXPECT_NE(out.find(route.reached), std::string::npos) << "the run did not get there\n" << out;
        for (const char* line : s.once) EXPECT_EQ(count_of(out, line), 1u) << line << "\n" << out;
        std::map<std::string, size_t> allowed = reference[size_t(s.route)];
        for (const auto& [line, checks] : s.checked) {
            EXPECT_EQ(count_of(out, line), checks) << line << "\n" << out;
            allowed[std::string(line).substr(0, std::string(line).size() - 1)] += checks;
        }
        EXPECT_EQ(repeated_line(out, allowed), "") << out;
    }
}

// The versus pads on a root whose common motion headers are the 80-byte header whose short
// block's type word is its command list's end: the file is refused at its read, named in the
// reader's line and the fatal data error, and the host ends FAILED naming it, with no sanitizer
// report, before the check of the match's start could follow the list.
TEST(MotionShapesHost, HeadersWhoseShortBlockEndsTheCommandListEndTheRunNamingTheFile)
{
    menu_session::TempRoot tmp;
    std::string error;
    ASSERT_TRUE(datagen::write_root(tmp.dir, datagen::sample_root_files(), &error,
                                    [](const std::string& path, Bytes& bytes) {
                                        if (path == "kovra_data/rom/rob/mothead_cmn.bin")
                                            bytes = datagen::mhd_short_block_over_commands(0x10);
                                        return true;
                                    }))
        << error;
    const menu_session::HostRun run = menu_session::run_host("--root '" + tmp.dir +
                                                             "' --options 0x02001E0300C7 --frames 2000 --pads '" +
                                                             test_source_dir() + "/host/versus_pads.txt'");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
    EXPECT_NE(WEXITSTATUS(run.status), 0) << run.out;
    EXPECT_NE(run.out.find("./rom/rob/mothead_cmn.bin: broken data, an entry to skip shares its bytes with other data"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Fatal data error: rom/rob/mothead_cmn.bin: refused: broken motion headers"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("kovra-host: FAILED: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("sy_kovra_go"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Sanitizer"), std::string::npos) << run.out;
}

}  // namespace
