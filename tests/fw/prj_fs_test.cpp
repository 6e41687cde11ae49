// File-system helpers: path parts, tests, directory creation, renames, copies, removal and
// listing, each on a scratch directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fw/prj/prj_fs.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "platform/kovra_fs.h"
#include "tests/support/sdk_test_pair.h"

namespace fs = std::filesystem;

namespace {

struct PathCase {
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
    const char* stem;
};

TEST(PrjFsPath, TakesPathsApart)
{
    const PathCase cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", ".txt", "c"},
        {"a/b/", "a/b/", "", "", ""},
        {"c.txt", "", "c.txt", ".txt", "c"},
        {"C:x", "C", "x", "", "x"},
        {"a\\b.c\\d", "a\\b.c", "d", "", "d"},
        {"a/b.c/d", "a/b.c", "d", "", "d"},
        {"a/d.tar.gz", "a", "d.tar.gz", ".gz", "d.tar"},
        {".cfg", "", ".cfg", ".cfg", ""},
        {"", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(prj::fs_dir_name(c.path), c.dir);
        EXPECT_EQ(prj::fs_file_name(c.path), c.file);
        EXPECT_EQ(prj::fs_file_ext(c.path), c.ext);
        EXPECT_EQ(prj::fs_file_stem(c.path), c.stem);
    }
}

TEST(PrjFsPath, ValidPathsUseTheRestrictedSet)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},          {"-a", false},      {"+a", false},    {"A_b-9/./c", true},
        {"a b", false},       {"a:b", false},     {"a\\b", false},  {"ram/databank/x.bin", true},
        {"caf\xC3\xA9", false}, {"a-", true},
    };
    for (const auto& [path, valid] : cases) EXPECT_EQ(prj::fs_is_valid_path(path), valid) << path;

    SdkTestPair log;  // messages go to its console
    EXPECT_TRUE(prj::fs_check_path("rom/x.bin", "load"));
    EXPECT_FALSE(prj::fs_check_path("rom x", "load"));
    EXPECT_EQ(log.console(), "load:Error: Invalid path name [rom x].\n");
}

class PrjFs : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = ::testing::TempDir() + "prj_fs_" + std::to_string(::getpid()) + "_" + info->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Presence and sizes are asked through the SDK's file system.
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
    }
    void TearDown() override
    {
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
        fs::remove_all(root_);
    }

    std::string at(const std::string& name) const { return root_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Messages printed since the last call, without the SDK's notices of its file threads. A
    // notice is a line of its own, but the threads print it whenever they start: it may follow a
    // message that ends without a line break.
    std::string log()
    {
        const std::string text = pair_.console();
        std::string kept;
        size_t at = 0;
        while (at < text.size()) {
            const size_t notice = text.find("[!qel_lib ", at);
            kept.append(text, at, notice == std::string::npos ? std::string::npos : notice - at);
            if (notice == std::string::npos) break;
            const size_t end = text.find('\n', notice);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return kept;
    }

    SdkTestPair pair_;
    std::string root_;
};

TEST_F(PrjFs, TestsWhatAPathNames)
{
    write("f.bin", "12345");
    fs::create_directory(at("d"));

    EXPECT_TRUE(prj::file_exists(at("f.bin")));
    EXPECT_TRUE(prj::file_exists(at("d")));
    EXPECT_FALSE(prj::file_exists(at("none")));

    EXPECT_EQ(prj::fs_file_size(at("f.bin")), 5);
    EXPECT_EQ(prj::fs_file_size(at("none")), -1);
    EXPECT_EQ(prj::fs_file_size(at("d")), -1);  // a directory cannot be opened as a file

    EXPECT_TRUE(prj::fs_is_dir(at("d")));
    EXPECT_FALSE(prj::fs_is_dir(at("f.bin")));
    EXPECT_FALSE(prj::fs_is_dir(at("none")));
    EXPECT_TRUE(prj::fs_is_file(at("f.bin")));
    EXPECT_FALSE(prj::fs_is_file(at("d")));
    EXPECT_FALSE(prj::fs_is_file(at("none")));
}

TEST_F(PrjFs, MakesDirectoriesWithTheirParents)
{
    EXPECT_EQ(prj::fs_make_dir(at("ram/x/y/"), 1), 0);
    EXPECT_TRUE(fs::is_directory(at("ram/x/y")));
    EXPECT_EQ(prj::fs_make_dirs(at("ram/x/y")), 0);  // existing directories pass

    EXPECT_EQ(prj::fs_make_dir(at("one/two"), 0), -1);  // no parent made without bit 0
    EXPECT_FALSE(fs::exists(at("one")));
    EXPECT_EQ(prj::fs_make_dir(at("one//"), 0), 0);
    EXPECT_TRUE(fs::is_directory(at("one")));

    EXPECT_EQ(prj::fs_make_dir("///", 1), 0);  // nothing to make
    EXPECT_EQ(prj::fs_make_dir("///", 0), -1);

    // A file where a directory must be is a failure, not a directory already there.
    write("file", "x");
    EXPECT_EQ(prj::fs_make_dir(at("file"), 0), -1);
    EXPECT_EQ(prj::fs_make_dirs(at("file/sub")), -1);
    EXPECT_FALSE(fs::exists(at("file/sub")));
}

TEST_F(PrjFs, RenameNeverReplacesATarget)
{
    write("a", "first");
    write("b", "second");
    EXPECT_EQ(prj::fs_rename_file(at("a"), at("c")), 0);
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(read("c"), "first");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prj::fs_rename_file(at("c"), at("b")), -1);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = log();
    EXPECT_EQ(out, "Error:prj::fs_rename_file: std::rename failed(13) [" + at("c") + "] [" +
                       at("b") + "]\n");
    EXPECT_EQ(err.rfind("prj::fs_rename_file: ", 0), 0u) << err;
    EXPECT_EQ(read("c"), "first");
    EXPECT_EQ(read("b"), "second");

    fs::create_directory(at("d1"));
    fs::create_directory(at("d2"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prj::fs_rename_dir(at("d1"), at("d2")), -1);  // even an empty directory stays
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log().rfind("Error:prj::fs_rename_dir: ", 0), 0u);
    EXPECT_EQ(prj::fs_rename_dir(at("d1"), at("d3")), 0);
    EXPECT_TRUE(fs::is_directory(at("d3")));
}

TEST_F(PrjFs, RenameMovesFilesToAnotherFileSystem)
{
    struct stat here;
    struct stat shm;
    if (::stat(root_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    std::string away = "/dev/shm/prj_fs_" + std::to_string(::getpid());
    write("a", "moved");
    write("b", "kept");
    EXPECT_EQ(prj::fs_rename_file(at("a"), away), 0);
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_TRUE(fs::exists(away));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prj::fs_rename_file(at("b"), away), -1);  // not replaced across either
    fs::create_directory(at("d"));
    EXPECT_EQ(prj::fs_rename_dir(at("d"), away + ".d"), -1);  // a directory cannot move there
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log(),
              "Error:prj::fs_rename_file: std::rename failed(13) [" + at("b") + "] [" + away +
                  "]\n" + "Error:prj::fs_rename_dir: std::rename failed(18) [" + at("d") +
                  "] [" + away + ".d]\n");
    EXPECT_EQ(read("b"), "kept");
    fs::remove(away);
}

TEST_F(PrjFs, StandInSetsWindowsErrorCodes)
{
    fs::create_directory(at("d"));
    EXPECT_FALSE(CreateDirectoryA(at("d").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA(at("none/d").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    write("d/x", "");
    EXPECT_FALSE(RemoveDirectoryA(at("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA(at("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((at("d") + "\\X").c_str(), &data);  // letters match without case
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "x");
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(FindFirstFileA((at("d") + "/*.bin").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PrjFs, CopyWritesTheSourceUnderTheTarget)
{
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    write("src", bytes);
    EXPECT_EQ(prj::fs_copy_file(at("src"), at("dst")), 0);
    EXPECT_EQ(read("dst"), bytes);
    EXPECT_EQ(read("src"), bytes);
    EXPECT_FALSE(fs::exists(at("dst.fs_copy_file.tmp")));

    // An existing target is kept and the copy fails, leaving no temporary behind.
    write("old", "keep");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prj::fs_copy_file(at("src"), at("old")), -1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log(),
              "Error:prj::fs_rename_file: std::rename failed(13) [" + at("old.fs_copy_file.tmp") +
                  "] [" + at("old") + "]\n");
    EXPECT_EQ(read("old"), "keep");
    EXPECT_FALSE(fs::exists(at("old.fs_copy_file.tmp")));

    // A missing source is a failure, not a success without a file.
    EXPECT_EQ(prj::fs_copy_file(at("none"), at("new")), -1);
    EXPECT_EQ(log(),
              "Error:prj::fs_copy_file: Couldn't copy [" + at("none") + "] [" +
                  at("new.fs_copy_file.tmp") + "]\n");
    EXPECT_FALSE(fs::exists(at("new")));
    EXPECT_FALSE(fs::exists(at("new.fs_copy_file.tmp")));
}

TEST_F(PrjFs, RemoveDirRefusesRootDotAndDotDot)
{
    fs::create_directories(at("x/y"));
    const std::pair<std::string, std::string> cases[] = {
        {"/", "Error:prj::fs_remove_dir: Dir is root \"/\""},
        {"", "Error:prj::fs_remove_dir: Dir is root \"\""},
        {"\\", "Error:prj::fs_remove_dir: Dir is root \"\\\""},
        {"./", "Error:prj::fs_remove_dir: Couldn't remove directory '.' or '..' [.]\n"},
        {"..", "Error:prj::fs_remove_dir: Couldn't remove directory '.' or '..' [..]\n"},
        // A longer path whose last name is '.' or '..' would take the directory from under
        // its own path or remove the parent.
        {at("x/y/.."), "Error:prj::fs_remove_dir: Couldn't remove directory '.' or '..' [" +
                           at("x/y/..") + "]\n"},
        {at("x/.//"), "Error:prj::fs_remove_dir: Couldn't remove directory '.' or '..' [" +
                          at("x/.") + "]\n"},
    };
    for (const auto& [path, message] : cases) {
            EXPECT_EQ(prj::fs_remove_dir(path), -1) << path;
        EXPECT_EQ(log(), message);
    }
    EXPECT_TRUE(fs::is_directory(at("x/y")));
}

TEST_F(PrjFs, RemoveDirRemovesTheTreeButNotWhatLinksLeadTo)
{
    fs::create_directories(at("keep/inner"));
    write("keep/inner/k", "k");
    write("keep/kf", "k");
    fs::create_directories(at("data/a/b/c"));
    write("data/f1", "1");
    write("data/a/f2", "2");
    write("data/a/b/c/f3", "3");
    write("data/.svn", "hidden");
    fs::create_directory_symlink(at("keep"), at("data/a/dirlink"));
    fs::create_symlink(at("keep/kf"), at("data/filelink"));

    EXPECT_EQ(prj::fs_remove_dir(at("data/")), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("data"))));
    EXPECT_EQ(read("keep/inner/k"), "k");
    EXPECT_EQ(read("keep/kf"), "k");

    // Nothing at the path: nothing is left to remove.
    EXPECT_EQ(prj::fs_remove_dir(at("data")), 0);

    write("file", "x");
    EXPECT_EQ(prj::fs_remove_dir(at("file"), 0), -1);
    EXPECT_EQ(log(),
              "Error:prj::fs_remove_dir: Not a directory [" + at("file") + "]\n");
    EXPECT_TRUE(fs::exists(at("file")));

    // A link to a directory goes; the directory stays.
    fs::create_directory_symlink(at("keep"), at("link"));
    EXPECT_EQ(prj::fs_remove_dir(at("link")), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("link"))));
    EXPECT_EQ(read("keep/inner/k"), "k");
}

TEST_F(PrjFs, RemoveDirReportsWhatItCannotRemove)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directories(at("data/locked"));
    write("data/locked/f", "x");
    fs::permissions(at("data/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(prj::fs_remove_dir(at("data")), -1);
    EXPECT_EQ(log(),
              "Error:prj::fs_remove_dir: Couldn't remove [" + at("data/locked/f") + "]\n");
    fs::permissions(at("data/locked"), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(at("data/locked/f")));
}

TEST_F(PrjFs, ListsEntriesWithTheirDirectory)
{
    fs::create_directory(at("d"));
    write("d/b", "");
    write("d/a.txt", "");
    write("d/.svn", "");
    fs::create_directory(at("d/C.TXT"));

    std::string base = root_ + "/d";
    std::string win = base;
    for (char& c : win) c = c == '/' ? '\\' : c;

    std::vector<std::string> list = {"kept"};
    EXPECT_EQ(prj::fs_list_dir(base, list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", win + "\\.", win + "\\..",
                                              win + "\\C.TXT", win + "\\a.txt", win + "\\b"}));

    list.clear();
    EXPECT_EQ(prj::fs_list_dir(base + "/", "*.txt", list), 0);  // no second separator
    EXPECT_EQ(list, (std::vector<std::string>{win + "\\C.TXT", win + "\\a.txt"}));

    list.clear();
    EXPECT_EQ(prj::fs_list_dir(at("none"), list), 0);
    EXPECT_TRUE(list.empty());
}

// The user whose permissions a case is tried under: the test's own, or, for a superuser (whom
// permissions do not bind), user and group 65534 while the object lives. `ok` is false where the
// superuser cannot become another user.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (::geteuid() != 0) return;
        switched_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        if (!switched_) static_cast<void>(::setegid(0));
        ok = switched_;
    }
    ~PermissionsBind()
    {
        if (!switched_) return;
        static_cast<void>(::seteuid(0));
        static_cast<void>(::setegid(0));
    }
    bool ok = true;

private:
    bool switched_ = false;
};

// Modes for every class of user alike.
constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kWritable = kReadable | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms kUnwritableDir = kReadable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// "old" at save.bin in the directory, with the file's and the directory's modes.
void old_file(const fs::path& dir, fs::perms file, fs::perms directory)
{
    std::ofstream(dir / "save.bin") << "old";
    fs::permissions(dir / "save.bin", file);
    fs::permissions(dir, directory);
}

// A replacing write beside its name, over what a user may have put there: through links it
// writes the file they end at, beside it, and keeps them; a file made read-only is refused; a
// file in a directory that may not be written, another user's file, and a file with a second
// name are written in place; what stands at the temporary's name is named with its cause.
// Whatever fails leaves the old bytes and no temporary file; an old file keeps its owner, group
// and permission bits whatever the result. Under a superuser the permission cases run as user
// 65534 against files the superuser made, so "another user's" file is one; under any other user
// that file is the user's own, and its case checks only what a file of his own keeps.
TEST_F(PrjFs, WriteBesideKeepsWhatStandsAtTheName)
{
    const struct {
        const char* what;
        void (*make)(const fs::path& dir);
        bool permissions;  // permission checks decide the case
        int32_t result;
        const char* failed;  // the name WriteFailure gives, under the case's directory
        const char* cause;
        std::vector<std::pair<const char*, const char*>> files;  // what each name holds after
    } cases[] = {
        {"a link to a file in another directory",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             std::ofstream(d / "real/save.bin") << "old";
             fs::create_symlink("real/save.bin", d / "save.bin");
         },
         false, prj::kWrittenWhole, "", "", {{"real/save.bin", "new"}}},
        {"a chain of links whose last names nothing yet",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             fs::create_symlink("link2", d / "save.bin");
             fs::create_symlink(d / "real/made.bin", d / "link2");
         },
         false, prj::kWrittenWhole, "", "", {{"real/made.bin", "new"}}},
        {"a loop of links",
         [](const fs::path& d) {
             fs::create_symlink("loop", d / "save.bin");
             fs::create_symlink("save.bin", d / "loop");
         },
         false, prj::kWriteNotOpened, "save.bin", "too many levels of symbolic links", {}},
        {"a file made read-only", [](const fs::path& d) { old_file(d, kReadable, fs::perms::all); },
         true, prj::kWriteNotOpened, "save.bin", "permission denied", {{"save.bin", "old"}}},
        {"a writable file in a directory that may not be written",
         [](const fs::path& d) { old_file(d, kWritable, kUnwritableDir); },
         true, prj::kWrittenWhole, "", "", {{"save.bin", "new"}}},
        {"another user's writable file in a sticky directory",
         [](const fs::path& d) { old_file(d, kWritable, fs::perms::all | fs::perms::sticky_bit); },
         true, prj::kWrittenWhole, "", "", {{"save.bin", "new"}}},
        {"another user's writable file in a directory anyone may write",
         [](const fs::path& d) { old_file(d, kWritable, fs::perms::all); },
         true, prj::kWrittenWhole, "", "", {{"save.bin", "new"}}},
        {"a file of a mode no umask gives a new file (0604)",
         [](const fs::path& d) {
             old_file(d, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, fs::perms::all);
         },
         false, prj::kWrittenWhole, "", "", {{"save.bin", "new"}}},
        {"a file with a second hard link",
         [](const fs::path& d) {
             std::ofstream(d / "save.bin") << "old";
             fs::create_hard_link(d / "save.bin", d / "other.bin");
         },
         false, prj::kWrittenWhole, "", "", {{"save.bin", "new"}, {"other.bin", "new"}}},
        {"no file in a directory that may not be written", [](const fs::path& d) { fs::permissions(d, kUnwritableDir); },
         true, prj::kWriteNotOpened, "save.bin", "permission denied", {}},
        {"a FIFO at the temporary's name",
         [](const fs::path& d) {
             std::ofstream(d / "save.bin") << "old";
             ASSERT_EQ(::mkfifo((d / "save.bin.tmp").c_str(), 0600), 0);
         },
         false, prj::kWriteNotOpened, "save.bin.tmp", "it is a FIFO, not a file", {{"save.bin", "old"}}},
        {"a directory at the temporary's name",
         [](const fs::path& d) {
             std::ofstream(d / "save.bin") << "old";
             fs::create_directory(d / "save.bin.tmp");
         },
         false, prj::kWriteNotOpened, "save.bin.tmp", "it is a directory", {{"save.bin", "old"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = at("case" + std::to_string(n++));
        fs::create_directory(dir);
        c.make(dir);
        const std::string path = (dir / "save.bin").string();
        struct stat before{};
        const bool old = ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode);
        prj::WriteFailure failure;
        int32_t result;
        {
            std::optional<PermissionsBind> user;
            if (c.permissions) user.emplace();
            if (user && !user->ok) {
                std::printf("  skipped (%s): the superuser cannot become another user here\n", c.what);
                fs::permissions(dir, fs::perms::owner_all);
                continue;
            }
            result = prj::write_bytes_beside(path, true, "new", 3, &failure);
        }
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(failure.name, *c.failed ? (dir / c.failed).string() : "");
        EXPECT_EQ(failure.cause, c.cause);
        for (const auto& [name, bytes] : c.files) {
            std::ifstream in(dir / name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << name;
            if (std::string(name) != "save.bin") {
                EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(name) + ".tmp")))) << name;
            }
        }
        if (std::string(c.what).find("link") != std::string::npos &&
            std::string(c.what).find("hard link") == std::string::npos) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        struct stat after{};
        if (old) {
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(path + ".tmp")), std::string(c.failed) == "save.bin.tmp");
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
