// Damaged files of each kind of the motion system are refused with a message, before anything
// is converted, and answer as if absent: offsets, counts and lists outside the loaded size,
// unterminated names, short tables, unaligned key data, fields shared with plain data. (A
// payload that merely runs past the end disables its own entry: packed_files_test.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "tests/motion/motion_root.h"

namespace {

using datagen::Bytes;
using Damage = std::function<void(Bytes&)>;

uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void set32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Cuts the file inside the text `text`, so that it has no terminating zero.
void cut_in_text(Bytes& b, const std::string& text)
{
    const std::string all(b.begin(), b.end());
    b.resize(all.rfind(text) + text.size());
}

struct Case {
    const char* name;
    Damage damage;
};

// The sample files with one of them damaged, and the module started on them.
std::unique_ptr<MotionRoot> damaged_root(const char* path, Bytes bytes, const Damage& damage)
{
    auto root = std::make_unique<MotionRoot>();
    root->put_sample_files();
    damage(bytes);
    root->put(path, bytes);
    EXPECT_TRUE(root->start());
    return root;
}

TEST(CorruptFiles, MotionDatabaseIsRefused)
{
    const Case cases[] = {
        {"header cut short", [](Bytes& b) { b.resize(20); }},
        {"not the header form", [](Bytes& b) { set32(b, 0, 256); }},
        {"file list past the end", [](Bytes& b) { set32(b, 4, uint32_t(b.size())); }},
        {"file id table past the end", [](Bytes& b) { set32(b, 12, 1000); }},
        {"unterminated bone name", [](Bytes& b) { cut_in_text(b, "kl_kosi"); }},
        {"more than 65536 motions", [](Bytes& b) { set32(b, get32(b, 4) + 8, 65537); }},
        {"motion-name table outside", [](Bytes& b) { set32(b, get32(b, 4) + 4, uint32_t(b.size() - 4)); }},
        {"id table over the entry's own offsets",
         [](Bytes& b) { set32(b, get32(b, 4) + 12, get32(b, 4) + 8); }},
        {"file list unended", [](Bytes& b) { b.resize(get32(b, 4) + 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = damaged_root("rom/mot_db.bin", datagen::sample_mot_db(), c.damage);
        EXPECT_EQ(get_mot_file_count(), 0u);
        EXPECT_EQ(get_mot_name(0x10), nullptr);
        EXPECT_EQ(get_mot_bone_name_table(), nullptr);
    }
}

TEST(CorruptFiles, MoreThan65536FilesAreRefused)
{
    MotionRoot root;
    datagen::ByteWriter w;
    w.u32(0);
    w.s32(24);
    w.s32(0);
    w.u32(0);
    w.s32(0);
    w.u32(0);
    const size_t name = 24 + 16 * 65538;
    for (int i = 0; i < 65537; ++i) {
        w.s32(int32_t(name));
        w.s32(0);
        w.u32(0);
        w.s32(0);
    }
    w.zeros(16);
    w.text("f");
    w.align(4);
    root.put("rom/mot_db.bin", w.bytes);
    ASSERT_TRUE(root.start());
    EXPECT_EQ(get_mot_file_count(), 0u);
}

TEST(CorruptFiles, MotionFileIsRefused)
{
    const Case cases[] = {
        {"motion table unended", [](Bytes& b) { b.resize(32); }},
        {"key data past the end", [](Bytes& b) { set32(b, 0, uint32_t(b.size())); }},
        {"key data unaligned", [](Bytes& b) { set32(b, 0, get32(b, 0) + 2); }},
        {"key data longer than the file", [](Bytes& b) { set32(b, get32(b, 0), 0x3FFF | (get32(b, get32(b, 0)) & 0xFFFF0000u)); }},
        {"bone list past the end", [](Bytes& b) { set32(b, 12, uint32_t(b.size() - 1)); }},
        {"key data over the table's offsets", [](Bytes& b) { set32(b, 16, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = damaged_root("rom/mot_cmn.bin", datagen::sample_mot_file(), c.damage);
        request_load_mot_file(24);
        MotionRoot::settle([] { return is_mot_file_busy(24); });
        EXPECT_NE(MotionRoot::output().find("rom/mot_cmn.bin: broken data"), std::string::npos);
        EXPECT_FALSE(is_mot_on_memory(0x10));
        EXPECT_EQ(get_mot_frame_count(0x11), 0.0f);
        release_mot_file(24);
    }
}

size_t first_skeleton(const Bytes& b) { return get32(b, get32(b, 8)); }

TEST(CorruptFiles, BoneDatabaseIsRefused)
{
    const Case cases[] = {
        {"version bytes reversed", [](Bytes& b) { set32(b, 0, 0x22180405); }},
        {"negative skeleton count", [](Bytes& b) { set32(b, 4, uint32_t(-1)); }},
        {"skeleton count past the tables", [](Bytes& b) { set32(b, 4, 1000); }},
        {"position table shorter than the blocks need",
         [](Bytes& b) { set32(b, first_skeleton(b) + 8, uint32_t(b.size() - 12)); }},
        {"parent table shorter than the nodes",
         [](Bytes& b) { set32(b, first_skeleton(b) + 32, uint32_t(b.size() - 2)); }},
        {"unknown block type", [](Bytes& b) { b[get32(b, first_skeleton(b))] = 7; }},
        {"block list unended", [](Bytes& b) { set32(b, first_skeleton(b), uint32_t(b.size() - 8)); }},
        {"unterminated node name", [](Bytes& b) { cut_in_text(b, "face_root"); }},
        {"negative node count", [](Bytes& b) { set32(b, first_skeleton(b) + 24, uint32_t(-2)); }},
        {"no height value", [](Bytes& b) { set32(b, first_skeleton(b) + 12, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = damaged_root("rom/bone_data.bin", datagen::sample_bone_data(), c.damage);
        request_load_bone_data();
        // The poll answers "not ready" while loading and after refusing; the message tells.
        std::string out;
        MotionRoot::settle([&] {
            EXPECT_TRUE(check_bone_data_loaded());
            out += MotionRoot::output();
            return out.find("Illegal bone data version !!\n") == std::string::npos;
        });
        EXPECT_NE(out.find("Illegal bone data version !!\n"), std::string::npos);
        // A wrong version is refused before the walk; the walk's refusals name the file.
        if (&c != &cases[0]) {
            EXPECT_NE(out.find("rom/bone_data.bin: broken data, "), std::string::npos) << out;
        }
        EXPECT_EQ(get_skeleton(0), nullptr);
        EXPECT_EQ(find_block_index(0, "n_hara"), -1);
        release_bone_data();
    }
}

struct MhdLayout {
    explicit MhdLayout(const Bytes& b) : t(get32(b, 4))
    {
        index = t + get32(b, t + 12);
        header = t + get32(b, index);
        blocks = t + get32(b, header + 20);
        commands = t + get32(b, header + 28);
    }
    size_t t, index, header, blocks, commands;
};

TEST(CorruptFiles, MotionHeaderFileIsRefused)
{
    const Case cases[] = {
        {"header index with last < first", [](Bytes& b) { set32(b, MhdLayout(b).t + 8, 0x0F); }},
        {"header index past the end", [](Bytes& b) { set32(b, MhdLayout(b).t + 8, 0x10 + 100000); }},
        {"motion table past the end", [](Bytes& b) { set32(b, 4, uint32_t(b.size())); }},
        {"payload beyond the end",
         [](Bytes& b) {
             MhdLayout l(b);
             set32(b, l.blocks + 4, uint32_t(b.size() + 2 - l.t));
         }},
        {"block list unended",
         [](Bytes& b) {
             MhdLayout l(b);
             set32(b, l.header + 20, uint32_t(b.size() - 8 - l.t));
             set32(b, b.size() - 8, 0);
         }},
        {"command record past the end",
         [](Bytes& b) {
             MhdLayout l(b);
             set32(b, l.commands, uint32_t(b.size() - 8 - l.t));
         }},
        {"script module past the end", [](Bytes& b) { set32(b, 8, uint32_t(b.size() - 8)); }},
        // The module's own offsets and counts (code offset, count, entry) count from the module.
        {"script code past the end", [](Bytes& b) { set32(b, get32(b, 8) + 8, uint32_t(b.size())); }},
        {"script code before the module", [](Bytes& b) { set32(b, get32(b, 8) + 4, uint32_t(-24)); }},
        {"script entry outside its code",
         [](Bytes& b) { set32(b, get32(b, 8) + 12, get32(b, get32(b, 8) + 8)); }},
        {"script instruction unknown", [](Bytes& b) { b[get32(b, 8) + get32(b, get32(b, 8) + 4)] = 71; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = damaged_root("rom/rob/mothead_cmn.bin", datagen::sample_mhd_file(), c.damage);
        request_load_mhd_file(24);
        MotionRoot::settle([] { return is_mhd_file_busy(24); });
        EXPECT_NE(MotionRoot::output().find("mothead_cmn.bin: broken data"), std::string::npos);
        EXPECT_EQ(get_mot_head(0x10)->flags[0], 0u);
        EXPECT_EQ(find_mot_head_entry(0x10, 0, 1), nullptr);
        EXPECT_EQ(get_mhd_file_data(24), nullptr);
        release_mhd_file(24);
    }
}

// Lists may lie over other structures' bytes, as long as no write at load changes what another
// reads. A short entry whose type word is the command list's terminating 0 cannot be disabled
// without turning the command list's end into an offset (which the check and the computer
// controller follow 2 GiB away), and an unaligned payload offset converted over a zero command
// list would become one: both files are refused before anything is changed. With its payload
// whole, the first shape is a layout the format allows and loads.
TEST(CorruptFiles, MotionHeaderWritesOverAnotherListsBytesAreRefused)
{
    struct Shape {
        const char* name;
        Bytes file;
        const char* reason;  // null: the file loads
    };
    Bytes whole = datagen::mhd_short_block_over_commands(0x10);
    whole.resize(whole.size() + 24);
    const Shape shapes[] = {
        {"a short block whose type is the command list's end", datagen::mhd_short_block_over_commands(0x10),
         "mothead_cmn.bin: broken data, an entry to skip shares its bytes with other data (offset 0x40)"},
        {"a payload offset over an empty command list's field", datagen::mhd_blocks_over_empty_commands(0x10),
         "mothead_cmn.bin: broken data, offset inside plain data (offset 0x3f)"},
        {"the block's payload whole", whole, nullptr},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto root = damaged_root("rom/rob/mothead_cmn.bin", shape.file, [](Bytes&) {});
        request_load_mhd_file(24);
        MotionRoot::settle([] { return is_mhd_file_busy(24); });
        check_mhd_files();
        const std::string log = MotionRoot::output();
        EXPECT_EQ(log.find("runs past the end"), std::string::npos) << log;
        const MhdHeader* header = get_mot_head(0x10);
        if (shape.reason) {
            EXPECT_NE(log.find(shape.reason), std::string::npos) << log;
            EXPECT_EQ(BootModule::take_data_error(), "rom/rob/mothead_cmn.bin");
            EXPECT_EQ(mhd_header_blocks(header), nullptr);
        } else {
            EXPECT_EQ(log.find("broken data"), std::string::npos) << log;
            EXPECT_EQ(BootModule::take_data_error(), "");
            EXPECT_NE(find_mot_head_entry(0x10, 0, 0), nullptr);
            const Unaligned<int32_t>* commands = mhd_header_commands(header);
            ASSERT_NE(commands, nullptr);
            EXPECT_EQ(int32_t(*commands), 0);
        }
        EXPECT_EQ(mhd_header_frames(header), nullptr);
        release_mhd_file(24);
    }
}

// The script module is data the machines run as it lies. A block list over its first
// instruction reads the no-op as block type 0 and the operand as its payload offset: converted,
// and the entry disabled, the module would fail on every run. So the file is refused, the fatal
// data error naming it, and its bytes are those loaded; with no payload the list converts nothing
// there and loads, the module byte for byte as checked.
TEST(CorruptFiles, MotionHeaderListsOverTheScriptModuleLeaveItAsChecked)
{
    const struct {
        bool payload;
        const char* reason;  // null: the file loads
    } cases[] = {
        {true, "./rom/rob/mothead_cmn.bin: broken data, offset inside plain data (offset 0x5c)\n"},
        {false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const Bytes bytes = datagen::mhd_blocks_over_script(0x10, c.payload);
        ASSERT_EQ(bytes.size(), 0x70u);
        ASSERT_TRUE(script_image_runnable(reinterpret_cast<const ScriptImage*>(bytes.data() + 0x40), 0x30));
        const auto root = damaged_root("rom/rob/mothead_cmn.bin", bytes, [](Bytes&) {});
        request_load_mhd_file(24);
        MotionRoot::settle([] { return is_mhd_file_busy(24); });
        const std::string log = MotionRoot::output();
        EXPECT_EQ(log.find("runs past the end"), std::string::npos) << log;
        const File& file = get_mhd_file_map()->at(24)->file;
        ASSERT_EQ(file.get_size(), bytes.size());
        const auto* data = static_cast<const uint8_t*>(file.get_data());
        EXPECT_EQ(std::memcmp(data + 0x40, bytes.data() + 0x40, 0x30), 0);
        if (c.reason) {
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
            EXPECT_EQ(BootModule::take_data_error(), "rom/rob/mothead_cmn.bin");
            EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
            EXPECT_EQ(get_mhd_file_data(24), nullptr);
        } else {
            EXPECT_EQ(log.find("broken data"), std::string::npos) << log;
            EXPECT_EQ(BootModule::take_data_error(), "");
            const ScriptImage* script = get_mhd_file_data(24);
            ASSERT_EQ(reinterpret_cast<const uint8_t*>(script), data + 0x40);
            EXPECT_TRUE(script_image_runnable(script, get_mhd_file_script_size(24)));
            const MhdBlockItem* block = mhd_header_blocks(get_mot_head(0x10));
            ASSERT_EQ(reinterpret_cast<const uint8_t*>(block), data + 0x58);
            EXPECT_EQ(block->type, 0);
            EXPECT_EQ(find_mot_head_entry(0x10, 0, 0), nullptr);
        }
        release_mhd_file(24);
    }
}

// Entries skipped for payloads past the end are named in one line a file: the first, and how
// many more.
TEST(CorruptFiles, MotionHeaderEntriesSkippedAreCountedInOneLine)
{
    const struct {
        uint32_t count;
        const char* line;
    } cases[] = {
        {1, "./rom/rob/mothead_cmn.bin: the payload of type 0 at 0x40 runs past the end of the file; the entry is "
            "skipped\n"},
        {8000, "./rom/rob/mothead_cmn.bin: the payload of type 0 at 0x40 and 7999 more run past the end of the file; "
               "the entries are skipped\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto root = damaged_root("rom/rob/mothead_cmn.bin", datagen::mhd_short_blocks(0x10, c.count), [](Bytes&) {});
        request_load_mhd_file(24);
        MotionRoot::settle([] { return is_mhd_file_busy(24); });
        const std::string log = MotionRoot::output();
        EXPECT_NE(log.find(c.line), std::string::npos) << log.substr(0, 2000);
        EXPECT_EQ(log.find("past the end"), log.rfind("past the end"));
        EXPECT_EQ(BootModule::take_data_error(), "");
        EXPECT_EQ(find_mot_head_entry(0x10, 0, 0), nullptr);
        release_mhd_file(24);
    }
}

}  // namespace
