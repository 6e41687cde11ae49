// File services of the platform stand-in on a scratch directory of the test's own: opening
// with Windows' dispositions and sharing, positions and sizes, moves, full paths, environment
// expansion, names without case and the UTF-16 forms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/kovra_fs.h"
#include "tests/platform/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so the plain names used below ("f", "dir") start
// out unused in every one. Names are relative to the scratch directory; at() turns them into the
// full paths that the calls under test need.
class KovraFsFile : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir_.at(name); }
    void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
    std::string read(const std::string& name) const { return dir_.read(name); }
    // Returns the raw handle and leaves closing to the caller. A handle left open keeps its
    // sharing limits in force and would change the outcome of later opens of the same name.
    HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD disposition) const
    {
        return CreateFileA(at(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    ScratchDir dir_{"kovra_fs_file_"};
    const std::string& root_ = dir_.root;
};

TEST_F(KovraFsFile, DispositionsAndTheirErrors)
{
    write("f", "12345");
    struct Case {
        const char* name;
        DWORD access;
        DWORD disposition;
        bool opens;
        // Checked after successful opens too: an "always" disposition reports ERROR_ALREADY_EXISTS
        // when the name was there and ERROR_SUCCESS when it had to be made.
        DWORD error;
        const char* contents;  // of "f" afterwards
    };
    // The rows share one "f" and run in order. CREATE_ALWAYS empties it, so rows expecting "12345"
    // must come before that one, and the "g" and "h" rows after it expect "".
    const Case cases[] = {
        {"f", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "12345"},
        {"f", GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "12345"},
        {"f", GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER, "12345"},
        {"f", GENERIC_READ, 9, false, ERROR_INVALID_PARAMETER, "12345"},
        {"none", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "12345"},
        {"no/dir", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "12345"},
        {"", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, "12345"},  // the directory itself
        {"f", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"g", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"h", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        // A value that no row expects, so an open that leaves the last error untouched is caught.
        // The "g" and "h" rows need this: they expect the call itself to store ERROR_SUCCESS.
        SetLastError(12345);
        HANDLE h = open(c.name, c.access, FILE_SHARE_READ, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
        EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(read("f"), c.contents) << c.name << " " << c.disposition;
    }
    // The table has emptied "f", so it is filled again; otherwise the empty result below would
    // prove nothing. With GENERIC_WRITE the truncation is accepted, while the same disposition
    // with GENERIC_READ was an invalid parameter above.
    write("f", "12345");
    HANDLE t = open("f", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(t, INVALID_HANDLE_VALUE);
    CloseHandle(t);
    EXPECT_EQ(read("f"), "");
}

// Only a file opens, and a FIFO is never waited on (an open for reading or writing would wait
// for its other end): a FIFO, a directory and a device fail at once, by handle, by the
// compatible open and by the runtime's shared open, and what they are is named (the shared open
// that takes a device takes the null device, but no FIFO or directory).
TEST_F(KovraFsFile, OnlyAFileOpensAndAFifoIsNeverWaitedOn)
{
    // Nobody holds the other end, so an open that waited would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(at("dir"));
    // A link gives a device inside the scratch directory without the rights that making a device
    // node takes. The expected kind, "a device", is that of the link's target.
    fs::create_symlink("/dev/null", at("dev"));
    const struct {
        const char* name;
        const char* kind;
    } things[] = {{"fifo", "a FIFO"}, {"dir", "a directory"}, {"dev", "a device"}};
    // The two "always" dispositions are included because they could otherwise create or empty
    // something; the name exists here, so they too must refuse.
    const struct {
        DWORD access;
        DWORD disposition;
    } opens[] = {{GENERIC_READ, OPEN_EXISTING}, {GENERIC_WRITE, OPEN_EXISTING}, {GENERIC_WRITE, OPEN_ALWAYS},
                 {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS}};
    for (const auto& t : things) {
        SCOPED_TRACE(t.name);
        for (const auto& o : opens) {
            SetLastError(0);
            // Both kinds of sharing are granted, so a refusal cannot come from a sharing conflict.
            EXPECT_EQ(open(t.name, o.access, FILE_SHARE_READ | FILE_SHARE_WRITE, o.disposition), INVALID_HANDLE_VALUE)
                << o.access << " " << o.disposition;
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << o.access << " " << o.disposition;
        }
        EXPECT_EQ(_lopen(at(t.name).c_str(), OF_READ), HFILE_ERROR);
        for (const char* mode : {"rb", "a", "wb", "r+"}) {
            // Cleared for each mode, so that EACCES must come from this call and not from the one
            // before.
            errno = 0;
            EXPECT_EQ(kp_crt_fsopen(at(t.name).c_str(), mode), nullptr) << mode;
            EXPECT_EQ(errno, EACCES) << mode;
        }
        // The last argument allows overwriting, so the refusal is due to the source. The next line
        // shows that it comes before the destination is created, leaving no empty "copy" behind.
        EXPECT_FALSE(CopyFileA(at(t.name).c_str(), at("copy").c_str(), 0));
        EXPECT_FALSE(fs::exists(at("copy")));
        ASSERT_NE(kp_fs_not_a_file(at(t.name).c_str()), nullptr);
        EXPECT_STREQ(kp_fs_not_a_file(at(t.name).c_str()), t.kind);
    }
    EXPECT_FALSE(CopyFileA(at("dev").c_str(), at("fifo").c_str(), 0));  // nor is one written to
    // The shared open that takes a character device too: the null device takes what is
    // written; the FIFO and the directory still fail at once.
    for (const char* name : {"fifo", "dir"}) {
        errno = 0;
        EXPECT_EQ(kp_crt_fsopen_or_device(at(name).c_str(), "a"), nullptr) << name;
        EXPECT_EQ(errno, EACCES) << name;
    }
    std::FILE* null = kp_crt_fsopen_or_device(at("dev").c_str(), "a");
    ASSERT_NE(null, nullptr);
    // The C standard promises just a non-negative result from fputs; glibc returns 1, and these
    // checks count on that.
    EXPECT_EQ(std::fputs("x\n", null), 1);
    // The stream is buffered, so the bytes may reach the device no earlier than here; a zero
    // result shows that they were taken.
    EXPECT_EQ(std::fclose(null), 0);

    // A file opens in each mode; a missing one for reading does not.
    write("f", "12");
    EXPECT_EQ(kp_fs_not_a_file(at("f").c_str()), nullptr);
    // A null kind means either a regular file or no such name, so a caller cannot take it as proof
    // that the file exists.
    EXPECT_EQ(kp_fs_not_a_file(at("none").c_str()), nullptr);
    errno = 0;
    EXPECT_EQ(kp_crt_fsopen(at("none").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // Writing "x" to a file holding "12": "a" adds at the end and gives "12x", "wb" empties first
    // and gives "x", "r+" overwrites the first byte and gives "x2".
    const struct {
        const char* mode;
        const char* after;
    } writes[] = {{"a", "12x"}, {"wb", "x"}, {"r+", "x2"}};
    for (const auto& w : writes) {
        write("f", "12");
        std::FILE* file = kp_crt_fsopen(at("f").c_str(), w.mode);
        ASSERT_NE(file, nullptr) << w.mode;
        EXPECT_EQ(std::fputs("x", file), 1) << w.mode;
        EXPECT_EQ(std::fclose(file), 0) << w.mode;
        // Read after fclose, since the byte may sit in the stream's buffer until then.
        EXPECT_EQ(read("f"), w.after) << w.mode;
    }
    // The last row left "x2" in the file, so a request for four bytes gets two.
    std::FILE* file = kp_crt_fsopen(at("f").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 2u);
    EXPECT_EQ(std::fputs("y", file), EOF);  // read-only
    std::fclose(file);
}

TEST_F(KovraFsFile, SharingFollowsWindowsRules)
{
    write("f", "data");
    // Sharing is checked both ways: the first open must share what the second wants to do, and the
    // second must share what the first already does. With R sharing SR|SW, then W sharing SW, the
    // first half holds, but the second open does not share reading, so it is refused.
    struct Case {
        DWORD first_access, first_share, second_access, second_share;
        bool second_opens;
    };
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const Case cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},     // the first does not share writing
        {R, SR | SW, W, SR, true},
        {R, SR | SW, W, SW, false},     // the second does not share the first's reading
        {W, SR, R, SR, false},          // the second does not share the first's writing
        {W, SR, R, SR | SW, true},
        {R, 0, R, SR | SW, false},      // the first shares nothing
        {0, 0, R | W, 0, true},         // an open that neither reads nor writes blocks nobody
    };
    for (const Case& c : cases) {
        // Each row needs a file with no other handle on it, which is why both handles are closed
        // before the next row starts.
        HANDLE first = open("f", c.first_access, c.first_share, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = open("f", c.second_access, c.second_share, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens)
            << c.first_access << "/" << c.first_share << " then " << c.second_access << "/" << c.second_share;
        if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        else CloseHandle(second);
        CloseHandle(first);
    }

    // A refused create does not truncate; closing ends the refusal; the compatible open reads.
    HANDLE reader = open("f", R, SR, OPEN_EXISTING);
    // The reader shares no writing, so this open must fail. The sharing check has to come before
    // the truncation, or a refused open would still destroy the contents.
    EXPECT_EQ(open("f", W, SR, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(read("f"), "data");
    HANDLE exclusive = INVALID_HANDLE_VALUE;
    CloseHandle(reader);
    // Asks for both accesses and shares nothing, so it can succeed only once the reader's claim
    // has gone with its handle.
    exclusive = open("f", R | W, 0, OPEN_EXISTING);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    // Opened while the exclusive handle is still held, so this open is not subject to the refusals
    // tested above.
    const HFILE compatible = _lopen(at("f").c_str(), OF_READ);
    ASSERT_NE(compatible, HFILE_ERROR);
    char bytes[8] = {};
    DWORD got = 0;
    // HFILE is a 32-bit integer and HANDLE a pointer, so the value is widened through intptr_t
    // first. ReadFile and CloseHandle then accept it like a handle from CreateFileA.
    EXPECT_TRUE(ReadFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(compatible)), bytes, 8, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), "data");
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(compatible)));
    CloseHandle(exclusive);
    EXPECT_EQ(_lopen(at("none").c_str(), OF_READ), HFILE_ERROR);
}

TEST_F(KovraFsFile, PositionsSizesAndAccess)
{
    HANDLE h = open("f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
    LARGE_INTEGER size{}, pos{}, move{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 6);
    // Two back from the end of six bytes is position 4, so the read gets "ef" and leaves the
    // position at 6.
    move.QuadPart = -2;
    EXPECT_TRUE(SetFilePointerEx(h, move, &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, 4);
    char two[2];
    EXPECT_TRUE(ReadFile(h, two, 2, &n, nullptr));
    EXPECT_EQ(std::string(two, n), "ef");
    // From position 6, moving by -7 would give -1, which is refused.
    move.QuadPart = -7;
    EXPECT_FALSE(SetFilePointerEx(h, move, &pos, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    move.QuadPart = 10;
    EXPECT_TRUE(SetFilePointerEx(h, move, nullptr, FILE_BEGIN));  // past the end is allowed
    // The valid origins are FILE_BEGIN, FILE_CURRENT and FILE_END, 0 to 2, so 3 is the first value
    // outside them.
    EXPECT_FALSE(SetFilePointerEx(h, move, nullptr, 3));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);

    // Possible only after the first handle is closed, since that one shared nothing. The write
    // then fails because of the access this handle was opened with, although the file itself was
    // written a moment ago.
    HANDLE ro = open("f", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(ro, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(ro);

    // Only files have positions.
    HANDLE pipe_read, pipe_write;
    ASSERT_TRUE(CreatePipe(&pipe_read, &pipe_write, nullptr, 0));
    EXPECT_FALSE(GetFileSizeEx(pipe_read, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(pipe_read);
    CloseHandle(pipe_write);
}

TEST_F(KovraFsFile, MovesReplaceOnlyWhenAsked)
{
    write("a", "A");
    write("b", "B");
    fs::create_directory(at("d"));
    // MOVEFILE_COPY_ALLOWED does not imply replacing. Both refused moves must leave "a" in place,
    // because the third one still needs it.
    EXPECT_FALSE(MoveFileExA(at("a").c_str(), at("b").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The replace flag covers files only; an existing directory is not replaced by a file.
    EXPECT_FALSE(MoveFileExA(at("a").c_str(), at("d").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(MoveFileExA(at("a").c_str(), at("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read("b"), "A");
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_FALSE(MoveFileExA(at("a").c_str(), at("c").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(MoveFileExA(at("d").c_str(), at("e").c_str(), 0));  // directories move too
    EXPECT_TRUE(fs::is_directory(at("e")));
}

TEST_F(KovraFsFile, FullPathNames)
{
    // The current directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which do not return early; a failing ASSERT would skip the restore.
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    std::string base = root_;
    // Results use backslashes whichever separator came in, so the expected prefix is converted
    // too.
    for (char& c : base) c = c == '/' ? '\\' : c;
    // The test creates none of these names, so the answers come from the text and the current
    // directory alone. In "x/./y/../z" the "." is dropped and ".." removes "y", leaving "x\z";
    // ".." at the root stays there, and a trailing separator is kept.
    const std::pair<const char*, std::string> cases[] = {
        {"x", base + "\\x"},
        {"x/./y/../z", base + "\\x\\z"},
        {"x\\y\\", base + "\\x\\y\\"},
        {"/a//b/../c", "\\a\\c"},
        {"/../..", "\\"},
        {".", base},
    };
    char buffer[1024];
    for (const auto& [in, out] : cases) {
        char* part = nullptr;
        // On success the result is the length without the terminating null.
        EXPECT_EQ(GetFullPathNameA(in, sizeof buffer, buffer, &part), out.size()) << in;
        EXPECT_EQ(std::string(buffer), out) << in;
    }
    char* part = nullptr;
    GetFullPathNameA("dir/name.txt", sizeof buffer, buffer, &part);
    EXPECT_STREQ(part, "name.txt");
    // The pointer still holds the name from the call before, so null here shows that a path ending
    // in a separator resets it.
    GetFullPathNameA("dir/", sizeof buffer, buffer, &part);
    EXPECT_EQ(part, nullptr);
    // Too small: the size needed, nothing written.
    char small[4] = "old";
    // On failure the terminating null is counted: "\abcd" is five characters, so six are needed
    // and four are not enough.
    EXPECT_EQ(GetFullPathNameA("/abcd", sizeof small, small, nullptr), 6u);
    EXPECT_STREQ(small, "old");
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

    char16_t wide[1024];
    // Lengths are in UTF-16 units, not UTF-8 bytes: the result has four units, though U+3042 alone
    // takes three bytes in UTF-8. The later call with room for four lacks space for the null and
    // asks for five.
    EXPECT_EQ(GetFullPathNameW(u"/\u3042/b", 1024, wide, nullptr), 4u);
    EXPECT_EQ(std::u16string(wide), u"\\\u3042\\b");
    EXPECT_EQ(GetFullPathNameW(u"/\u3042/b", 4, wide, nullptr), 5u);
    fs::current_path(cwd);
}

TEST_F(KovraFsFile, ExpandsEnvironmentVariables)
{
    ::setenv("KOVRA_FS_TEST_VAR", "value", 1);
    // A percent sign that closes an unknown name can open the next one. In "%a%KOVRA_FS_TEST_VAR%"
    // no variable "a" is set, so "%a" is copied as it stands, and the second "%" then starts the
    // known name, giving "%avalue". This relies on the environment having no variable named "a".
    const std::pair<const char*, const char*> cases[] = {
        {"%KOVRA_FS_TEST_VAR%/bin", "value/bin"},
        {"%kovra_fs_test_var%", "value"},  // names without case
        {"%KOVRA_FS_TEST_NONE%", "%KOVRA_FS_TEST_NONE%"},
        {"100%%", "100%%"},
        {"%a%KOVRA_FS_TEST_VAR%", "%avalue"},
        {"%", "%"},
    };
    char out[64];
    for (const auto& [in, expect] : cases) {
        // Here success also counts the terminating null, unlike GetFullPathNameA: "value/bin"
        // gives 10.
        EXPECT_EQ(ExpandEnvironmentStringsA(in, out, sizeof out), std::strlen(expect) + 1) << in;
        EXPECT_STREQ(out, expect) << in;
    }
    // One byte short of "value" and its null, the closest size that must fail.
    char small[5] = "old";
    EXPECT_EQ(ExpandEnvironmentStringsA("%KOVRA_FS_TEST_VAR%", small, sizeof small), 6u);
    EXPECT_STREQ(small, "old");
    ::unsetenv("KOVRA_FS_TEST_VAR");
}

TEST_F(KovraFsFile, NamesMatchWithoutCase)
{
    // This test needs a scratch directory on a file system that tells case apart, since File.TXT
    // and file.txt exist side by side further down.
    fs::create_directory(at("Dir"));
    write("Dir/File.TXT", "text");
    EXPECT_EQ(GetFileAttributesA(at("dir/file.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = open("DIR/FILE.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Creating looks names up without case as well, so "DIR" collides with "Dir" instead of
    // becoming a second directory.
    EXPECT_FALSE(CreateDirectoryA(at("DIR").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A new name goes into the directory found without case, written as given.
    h = open("dir/New.bin", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // std::filesystem asks the system for the exact name, so these two lines show that the file
    // went into "Dir" and no "dir" appeared.
    EXPECT_TRUE(fs::exists(at("Dir/New.bin")));
    EXPECT_FALSE(fs::exists(at("dir")));
    // An exact name wins over one that differs in case.
    write("Dir/file.txt", "exact");
    h = open("Dir/file.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    char bytes[8];
    DWORD n = 0;
    ReadFile(h, bytes, sizeof bytes, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(bytes, n), "exact");
    // Both File.TXT and file.txt match and neither exactly, so just the success of the delete is
    // checked, not which of them goes.
    EXPECT_TRUE(DeleteFileA(at("DIR/FILE.TXT").c_str()));
    EXPECT_TRUE(PathFileExistsA(at("dir/NEW.BIN").c_str()));
    EXPECT_FALSE(PathFileExistsA(at("dir/gone").c_str()));
}

TEST_F(KovraFsFile, WideFormsNameFilesInUtf8)
{
    // Widens byte by byte, which is correct as long as the scratch path is plain ASCII.
    const std::u16string root(root_.begin(), root_.end());
    const std::u16string name = root + u"/\u3042\u00E9.txt";
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "w", 1, &n, nullptr);
    CloseHandle(h);
    // The name on disk is the UTF-8 form: U+3042 becomes three bytes and U+00E9 two.
    EXPECT_EQ(read("\xE3\x81\x82\xC3\xA9.txt"), "w");
    EXPECT_TRUE(PathFileExistsW(name.c_str()));
    // The last argument forbids overwriting, so the first copy makes "c" and the identical second
    // one must fail.
    EXPECT_TRUE(CopyFileW(name.c_str(), (root + u"/c").c_str(), 1));
    EXPECT_FALSE(CopyFileW(name.c_str(), (root + u"/c").c_str(), 1));
    EXPECT_TRUE(MoveFileExW((root + u"/c").c_str(), (root + u"/m").c_str(), 0));
    EXPECT_TRUE(DeleteFileW((root + u"/m").c_str()));
    EXPECT_TRUE(CreateDirectoryW((root + u"/\u00E9").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(at("\xC3\xA9")));
    EXPECT_TRUE(RemoveDirectoryW((root + u"/\u00E9").c_str()));
    EXPECT_FALSE(PathFileExistsW((root + u"/\u00E9").c_str()));
}

}  // namespace
