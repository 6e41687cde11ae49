// SDK file utilities on a scratch directory of the test's own (removed afterwards): file
// boxes, the sharing fallback of the read-only open, folders with parents, copies, moves,
// wide paths, full paths and the fixed-size text helpers.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include "platform/kovra_fs.h"
#include "tests/platform/scratch_dir.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "tests/support/sdk_test_pair.h"

namespace fs = std::filesystem;

namespace {

using namespace qel::sl;

// Widens byte by byte, so it is right for ASCII only. A UTF-8 name would become one wrong
// character per byte, which is why the wide-path test spells its accented names as u"" literals
// and passes only the scratch root through here.
std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Members are built in the order declared and destroyed in reverse. The SDK pair therefore exists
// before the scratch directory and outlives it, and root_ can refer into dir_ for the whole life
// of the fixture.
class QelSlFileUtil : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir_.at(name); }
    void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
    std::string read(const std::string& name) const { return dir_.read(name); }

    SdkTestPair pair_;
    ScratchDir dir_{"qel_file_util_"};
    const std::string& root_ = dir_.root;
};

TEST_F(QelSlFileUtil, WritesSeeksAndReadsThroughBoxes)
{
    // Longer than the ten bytes written next, so leftover text would show up in the comparison
    // after the close if the create did not truncate.
    write("f.bin", "old contents that get truncated");
    void* out = file_create_for_write(at("f.bin").c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(file_handle_write(out, "0123456789", 10), 10);
    EXPECT_EQ(file_handle_flush(out), S_OK);
    EXPECT_EQ(file_handle_size(out), 10);
    EXPECT_EQ(file_handle_tell(out), 10);
    // The last argument selects the origin: false counts from the start of the file, true from the
    // current position. Either way the new absolute position is returned.
    EXPECT_EQ(file_handle_seek(out, 4, false), 4);
    // A relative seek of 0 moves nothing and so reports the position, still 4 here.
    EXPECT_EQ(file_handle_seek(out, 0, true), file_handle_tell(out));
    // A target before the start of the file fails and leaves the position at 4. The next write
    // proves it: "ab" replaces the bytes at 4 and 5, turning 0123456789 into 0123ab6789.
    EXPECT_EQ(file_handle_seek(out, -5, false), -1);
    EXPECT_EQ(file_handle_write(out, "ab", 2), 2);
    char buffer[16] = {};
    EXPECT_EQ(file_handle_read(out, buffer, 4), -1);  // opened for writing only
    EXPECT_EQ(file_handle_close(out), S_OK);
    EXPECT_EQ(read("f.bin"), "0123ab6789");

    void* in = file_open_for_read(at("f.bin").c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(file_handle_seek(in, 2, false), 2);
    // Relative to the position 2 set just before: 2 + 3 = 5. Five of the ten bytes are left, so
    // the 16-byte read below is short and returns 5, not an error.
    EXPECT_EQ(file_handle_seek(in, 3, true), 5);
    EXPECT_EQ(file_handle_read(in, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "b6789");
    // The end of the file gives 0 and a failure gives -1, so callers can tell the two apart.
    EXPECT_EQ(file_handle_read(in, buffer, sizeof buffer), 0);  // at the end
    EXPECT_EQ(file_handle_write(in, "x", 1), -1);
    EXPECT_EQ(file_handle_close(in), S_OK);

    EXPECT_EQ(file_open_for_read(at("none").c_str()), nullptr);
    // Creating a file does not create its missing folders.
    EXPECT_EQ(file_create_for_write(at("no/dir/f").c_str()), nullptr);
}

TEST_F(QelSlFileUtil, TheLogFileIsABoxOfTheUtilities)
{
    // Opening the log with false must replace this text; the final read expects the new line
    // alone.
    write("sdk.log", "earlier run");
    log_file_open(at("sdk.log").c_str(), false);
    // Fatal on purpose: without a log box in the debug state the print below would have no file to
    // reach.
    ASSERT_NE(pair_.debug->log_file, nullptr);
    print("line %d\n", 1);
    log_file_close();
    EXPECT_EQ(pair_.debug->log_file, nullptr);
    EXPECT_EQ(read("sdk.log"), "line 1\n");
}

TEST_F(QelSlFileUtil, NullAndClosedBoxesFail)
{
    // A real byte to point at, so that the null box is the only reason for the transfers to fail.
    char byte = 0;
    EXPECT_EQ(file_handle_close(nullptr), E_FAIL);
    EXPECT_EQ(file_handle_flush(nullptr), E_FAIL);
    EXPECT_EQ(file_handle_read(nullptr, &byte, 1), -1);
    EXPECT_EQ(file_handle_write(nullptr, &byte, 1), -1);
    EXPECT_EQ(file_handle_seek(nullptr, 0, false), -1);
    EXPECT_EQ(file_handle_tell(nullptr), -1);
    EXPECT_EQ(file_handle_size(nullptr), -1);

    // A box holding INVALID_HANDLE_VALUE counts as closed; zero-byte transfers make no call.
    void* closed = mem_alloc(8, 16);
    *static_cast<HANDLE*>(closed) = INVALID_HANDLE_VALUE;
    // The length is tested before the handle, so zero bytes succeed even on a closed box. With one
    // byte the write gets as far as the closed handle and fails.
    EXPECT_EQ(file_handle_read(closed, &byte, 0), 0);
    EXPECT_EQ(file_handle_write(closed, &byte, 0), 0);
    EXPECT_EQ(file_handle_write(closed, &byte, 1), -1);
    EXPECT_EQ(file_handle_flush(closed), E_FAIL);
    EXPECT_EQ(file_handle_size(closed), -1);
    // The box is gone although the result is E_FAIL, so it must be neither used nor closed again.
    EXPECT_EQ(file_handle_close(closed), E_FAIL);  // and the box is freed
}

TEST_F(QelSlFileUtil, ReadOnlyOpenFallsBackWhenSharingRefusesIt)
{
    write("locked.txt", "shared bytes");
    // Another open that shares nothing.
    void* locked = file_open_ex(at("locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0);
    ASSERT_NE(locked, nullptr);

    void* in = file_open_for_read(at("locked.txt").c_str());
    ASSERT_NE(in, nullptr);  // through the compatible open
    char buffer[32] = {};
    // The text has 12 bytes and the buffer was zeroed at 32, so the bytes after the text end the
    // string for the comparison below.
    EXPECT_EQ(file_handle_read(in, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "shared bytes");
    EXPECT_EQ(file_handle_close(in), S_OK);

    // The wide form has no fallback; neither does a create.
    EXPECT_EQ(file_open_for_read_w(utf16(at("locked.txt")).c_str()), nullptr);
    // Read directly after the failed open, before another call can replace the thread's last
    // error.
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A create that got through would have emptied the file. The read at the end of this block,
    // after the lock is closed, shows it did not.
    EXPECT_EQ(file_create_for_write(at("locked.txt").c_str()), nullptr);
    EXPECT_EQ(file_handle_close(locked), S_OK);
    EXPECT_EQ(read("locked.txt"), "shared bytes");

    // A temporary file, and the dispositions passed through.
    void* temp = file_open_ex(at("t.tmp").c_str(), GENERIC_WRITE, CREATE_NEW, FILE_OPEN_TEMPORARY | FILE_SHARE_READ);
    // Access flags and sharing flags travel together in the last argument; the lock above passed 0
    // there and so shared nothing.
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(file_handle_close(temp), S_OK);
    // The temporary file outlives its close, so CREATE_NEW meets an existing name. This also shows
    // that the disposition reaches the OS unchanged.
    EXPECT_EQ(file_open_ex(at("t.tmp").c_str(), GENERIC_WRITE, CREATE_NEW, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(QelSlFileUtil, FoldersWithAndWithoutParents)
{
    fs::create_directories(at("a"));
    // The nearest existing ancestor is two levels up: two parents, then the folder.
    EXPECT_TRUE(folder_create(at("a/b/c/d").c_str(), true));
    EXPECT_TRUE(fs::is_directory(at("a/b/c/d")));
    EXPECT_FALSE(folder_create(at("a/b/c/d").c_str(), true));  // it exists
    EXPECT_FALSE(folder_create(at("a/b/c/d").c_str(), false));
    // With false only the last component is attempted. As x does not exist the call fails, and it
    // leaves no x behind.
    EXPECT_FALSE(folder_create(at("x/y").c_str(), false));      // no parent made
    EXPECT_FALSE(fs::exists(at("x")));
    // Relative paths are taken from the working directory, backslashes as separators.
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. It is put back right after the one call
    // that needs it, and the check that follows uses an absolute path.
    fs::current_path(root_);
    EXPECT_TRUE(folder_create("rel\\one/two", true));
    fs::current_path(cwd);
    EXPECT_TRUE(fs::is_directory(at("rel/one/two")));

    // A parent that cannot be made ends the operation.
    write("file", "x");
    // Here "file" is a regular file, so "file/sub" cannot be made and "deeper" is never reached.
    EXPECT_FALSE(folder_create(at("file/sub/deeper").c_str(), true));
    EXPECT_FALSE(fs::exists(at("file/sub")));

    EXPECT_TRUE(folder_create_w(utf16(at("w/x/y")).c_str(), true));
    EXPECT_TRUE(fs::is_directory(at("w/x/y")));
    // Removes the last folder only. a/b/c stays, so a second removal finds nothing and removing
    // "a" fails because it still holds b.
    EXPECT_TRUE(folder_remove(at("a/b/c/d").c_str()));
    EXPECT_FALSE(folder_remove(at("a/b/c/d").c_str()));
    EXPECT_FALSE(folder_remove(at("a").c_str()));  // not empty
}

TEST_F(QelSlFileUtil, CopyMoveDeleteAndExists)
{
    write("src", "source");
    write("dst", "destination");
    // The last argument allows replacing an existing target. Without it the copy fails and the
    // target keeps its bytes; with it the target takes the source's content.
    EXPECT_FALSE(file_copy(at("src").c_str(), at("dst").c_str(), false));
    EXPECT_EQ(read("dst"), "destination");
    EXPECT_TRUE(file_copy(at("src").c_str(), at("dst").c_str(), true));
    EXPECT_EQ(read("dst"), "source");
    // Replacing need not be allowed when the target does not exist yet.
    EXPECT_TRUE(file_copy(at("src").c_str(), at("new").c_str(), false));

    // The copy above made both files equal, so the target gets its own text again; otherwise a
    // refused move could not be told from one that was carried out.
    write("dst", "destination");
    // A refused move must leave the source too, because the next move still needs it.
    EXPECT_FALSE(file_move(at("src").c_str(), at("dst").c_str(), false));
    EXPECT_EQ(read("dst"), "destination");
    EXPECT_TRUE(file_move(at("src").c_str(), at("dst").c_str(), true));
    EXPECT_EQ(read("dst"), "source");
    EXPECT_FALSE(path_exists(at("src").c_str()));
    EXPECT_TRUE(file_move(at("dst").c_str(), at("moved").c_str(), false));

    EXPECT_TRUE(path_exists(at("moved").c_str()));
    EXPECT_TRUE(path_exists(root_.c_str()));  // folders too
    EXPECT_TRUE(file_delete(at("moved").c_str()));
    EXPECT_FALSE(file_delete(at("moved").c_str()));
    EXPECT_FALSE(path_exists(at("moved").c_str()));
}

TEST_F(QelSlFileUtil, WidePathsConvertAndNeverCutAName)
{
    // Makes the narrow functions convert their UTF-8 paths to UTF-16 before opening. The flag
    // lives in the shared state of this test's own pair, so it needs no reset.
    pair_.state->wide_path = 1;
    const std::string name = at("caf\xC3\xA9.txt");  // UTF-8
    void* out = file_create_for_write(name.c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(file_handle_write(out, "x", 1), 1);
    EXPECT_EQ(file_handle_close(out), S_OK);
    // Checks through the standard library that the name on disk is the same UTF-8, so an error
    // made both on the way in and on the way out cannot hide.
    EXPECT_TRUE(fs::exists(fs::u8path(name)));
    EXPECT_TRUE(path_exists(name.c_str()));
    EXPECT_TRUE(path_exists_w((utf16(root_) + u"/caf\u00E9.txt").c_str()));
    EXPECT_TRUE(file_copy(name.c_str(), at("copy").c_str(), false));
    // The file was created by the narrow copy and is moved by the wide call, so both forms must
    // agree on names. U+3042 becomes the bytes E3 81 82 on disk, which the next check looks for.
    EXPECT_TRUE(file_move_w((utf16(root_) + u"/copy").c_str(), (utf16(root_) + u"/\u3042").c_str(), false));
    EXPECT_TRUE(fs::exists(fs::u8path(at("\xE3\x81\x82"))));
    // The parent's name is not ASCII either, so the step that makes parents has to convert as
    // well.
    EXPECT_TRUE(folder_create((at("d\xC3\xA9/sub")).c_str(), true));
    EXPECT_TRUE(fs::is_directory(fs::u8path(at("d\xC3\xA9/sub"))));

    // A path of more than 259 characters fails; the file its first 259 would name stays.
    const size_t room = 259 - root_.size() - 1;
    // Fills the path up to exactly 259 characters. With a root of 30 the name has 228: 30 + 1 for
    // the slash + 228 = 259.
    const std::string cut_name(room, 'n');
    write(cut_name, "kept");
    // Cut at 259 characters, this would be the path of the file just written. A shortened path
    // would thus delete or truncate a real file instead of failing.
    const std::string long_path = at(cut_name + "tail");
    EXPECT_FALSE(file_delete(long_path.c_str()));
    EXPECT_EQ(file_create_for_write(long_path.c_str()), nullptr);
    EXPECT_EQ(file_open_for_read(long_path.c_str()), nullptr);
    EXPECT_FALSE(path_exists(long_path.c_str()));
    EXPECT_EQ(read(cut_name), "kept");
    EXPECT_TRUE(path_exists(at(cut_name).c_str()));  // exactly 259 characters still work
}

TEST_F(QelSlFileUtil, FullPaths)
{
    // Relative paths are completed from the working directory, so the test moves into the scratch
    // root and has to move back before that root is removed.
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    std::string expect = root_ + "/x/z";
    // Full paths come back with backslashes only, whichever separator went in.
    for (char& c : expect) c = c == '/' ? '\\' : c;

    // The narrow functions must give the same result with and without the conversion to UTF-16.
    for (uint32_t wide : {0u, 1u}) {
        pair_.state->wide_path = wide;
        char buffer[1040];
        // The text is formatted first and resolved afterwards: "x/./y/../z" loses the "." and lets
        // ".." cancel y, which leaves x and z.
        EXPECT_STREQ(full_path(buffer, sizeof buffer, "%s/./y/../%s", "x", "z"), expect.c_str());
        qel::string_t s;
        EXPECT_STREQ(full_path_string(&s, "x\\z")->c_str(), expect.c_str());
        // A full path that does not fit is empty, not cut.
        std::string small(expect.size(), '?');
        // A buffer of size() characters has no room for the terminator, so the result is empty.
        // One more character is enough, as the next line shows.
        EXPECT_STREQ(full_path(small.data(), uint32_t(expect.size()), "x/z"), "");
        EXPECT_STREQ(full_path(small.data(), uint32_t(expect.size() + 1), "x/z"), expect.c_str());
    }
    char16_t wbuffer[1040];
    // The wide form takes its capacity in characters, not bytes.
    EXPECT_EQ(std::u16string(full_path_w(wbuffer, 1040, u"%s/z", u"x")), utf16(expect));
    qel::wstring_t ws;
    // Drops the final z of the expected path and puts 5 in its place, the value formatted by %d.
    EXPECT_EQ(std::u16string(full_path_string_w(&ws, u"x/%d", 5)->c_str()), utf16(expect.substr(0, expect.size() - 1) + "5"));
    EXPECT_EQ(std::u16string(full_path_w(wbuffer, uint32_t(expect.size()), u"x/z")), u"");
    fs::current_path(cwd);
}

TEST_F(QelSlFileUtil, TextHelpers)
{
    char path[1040];
    // Returns the length without the terminator: "a/12" has 4 characters.
    EXPECT_EQ(format_path(path, "%s/%d", "a", 12), 4);
    EXPECT_STREQ(path, "a/12");
    const std::string long_name(1040, 'n');
    // 1040 characters leave no room for the terminator. A path that does not fit gives 0 and an
    // empty string, since a cut path would name some other file.
    EXPECT_EQ(format_path(path, "%s", long_name.c_str()), 0);
    EXPECT_STREQ(path, "");

    char text[4096];
    // Plain text may lose its end, unlike a path: 4095 characters are kept and the last byte is
    // the terminator.
    EXPECT_EQ(format_text(text, "%s", std::string(5000, 't').c_str()), 4095);  // text is cut
    char shorter[1024];
    EXPECT_EQ(format_short(shorter, "%d", 42), 2);

    char buffer[4096] = "ab";
    EXPECT_STREQ(text_append(buffer, "cd"), "abcd");
    // Only what fits is added: 4 characters are there already, so 4091 of the 5000 go in.
    // Appending to the full buffer then changes nothing.
    text_append(buffer, std::string(5000, 'x').c_str());
    EXPECT_EQ(std::string(buffer).size(), 4095u);
    text_append(buffer, "more");
    EXPECT_EQ(std::string(buffer).size(), 4095u);
    EXPECT_EQ(std::string(text_copy_1024(shorter, std::string(2000, 'c').c_str())).size(), 1023u);

    char sjis[256];
    // The result counts bytes of the output: three bytes of UTF-8 become two of Shift_JIS.
    EXPECT_EQ(to_sjis_256(sjis, "\xE3\x81\x82"), 2);
    EXPECT_STREQ(sjis, "\x82\xA0");
    char16_t u16[256];
    // Counts UTF-16 units, not the four input bytes: one for U+3042 and one for z.
    EXPECT_EQ(to_utf16_256(u16, "\xE3\x81\x82z"), 2);
    EXPECT_EQ(std::u16string(u16), u"\u3042z");
}

}  // namespace
