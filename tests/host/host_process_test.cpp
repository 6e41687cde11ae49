// The build's programs run as processes where what they are given falls short: kovra-mkroot
// writes a root whole or not at all (a reader of the root never meets a file half written, a
// write that fails leaves no cut file, each file reaches the disk before its rename, what a
// killed one left beside a name the next one removes) and refuses a command line it cannot
// serve in one line; kovra-host takes a module file by its path as every other path and says
// what is wrong with one that is no module (a file cut short among them); a run short of memory
// ends with one line saying how much was asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "port/module_heap.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/host/menu_session.h"
#include "tests/support/build_paths.h"
#include "tests/support/shell_command.h"

// Named, since the test sources are compiled in batches of one translation unit.
extern char** environ;

namespace host_process {

namespace fs = std::filesystem;
using TempRoot = menu_session::TempRoot;

// Every file under a directory, by its path there, with its inode.
std::map<std::string, ino_t> files_under(const std::string& dir)
{
    std::map<std::string, ino_t> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir, ec)) {
        struct stat st {};
        if (e.is_regular_file() && stat(e.path().c_str(), &st) == 0)
            files[fs::relative(e.path(), dir).string()] = st.st_ino;
    }
    return files;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ShellRun mkroot(const std::string& arguments, const std::string& before = "")
{
    return run_command(before + std::string(test_mkroot_path()) + " " + arguments + " 2>&1");
}

// A root written again: each file is a new one renamed into place (another inode, the same
// bytes), nothing is left beside it, and a reader that had the old archive open reads it whole.
TEST(MkrootProcess, ARootWrittenAgainGetsEachFileWholeUnderItsName)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/root";
    const ShellRun first = mkroot("'" + root + "'");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::map<std::string, ino_t> before = files_under(root);
    ASSERT_EQ(before.count("kovra_data.par"), 1u);
    ASSERT_GT(before.size(), 1u);  // the media files too
    const std::string archive = read_file(root + "/kovra_data.par");
    const int reader = open((root + "/kovra_data.par").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const ShellRun again = mkroot("'" + root + "'");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out, "");
    const std::map<std::string, ino_t> after = files_under(root);
    ASSERT_EQ(after.size(), before.size());  // no file written beside its name is left
    for (const auto& [path, inode] : before) {
        SCOPED_TRACE(path);
        ASSERT_EQ(after.count(path), 1u);
        EXPECT_NE(after.at(path), inode);
    }
    EXPECT_EQ(read_file(root + "/kovra_data.par"), archive);
    std::string old(archive.size() + 1, '\0');
    EXPECT_EQ(pread(reader, old.data(), old.size(), 0), ssize_t(archive.size()));
    old.resize(archive.size());
    EXPECT_EQ(old, archive);
    close(reader);
}

// A write that fails (here a file size limit far below the archive's size, as a full disk
// would) is the one line naming the file and the system's reason, status 1; it leaves no
// archive in a new root (which is then no game root), and the whole one of a root written
// before; the small media files are written whole either way.
TEST(MkrootProcess, AWriteThatFailsLeavesNoCutFile)
{
    for (const bool written_before : {false, true}) {
        SCOPED_TRACE(written_before ? "a root written before" : "a new root");
        TempRoot scratch;
        ASSERT_FALSE(scratch.dir.empty());
        const std::string root = scratch.dir + "/root";
        std::map<std::string, ino_t> before;
        std::string archive;
        if (written_before) {
            ASSERT_EQ(mkroot("'" + root + "'").status, 0);
            before = files_under(root);
            archive = read_file(root + "/kovra_data.par");
        }
        const ShellRun run = mkroot("'" + root + "'", "ulimit -f 1024; ");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out;
        EXPECT_EQ(run.out, "kovra-mkroot: cannot write '" + root + "/kovra_data.par': File too large\n");
        const std::map<std::string, ino_t> after = files_under(root);
        EXPECT_EQ(after.count("kovra_data.par"), written_before ? 1u : 0u);
        if (written_before) {
            EXPECT_EQ(after.at("kovra_data.par"), before.at("kovra_data.par"));
        }
        EXPECT_EQ(read_file(root + "/kovra_data.par"), archive);
        // Nothing but the root's own files: what the failed write wrote is gone.
        for (const auto& [path, inode] : after) {
            EXPECT_TRUE(path == "kovra_data.par" || path.rfind("kovra_media/", 0) == 0) << path;
            EXPECT_EQ(path.find(".part"), std::string::npos) << path;
        }
    }
}

// Each file reaches the disk before its rename, and its directory's new entry after it: a crash
// or power loss right after a write leaves the old file or the new one whole under the name,
// never an empty or cut one. Seen in the system calls kovra-mkroot makes (strace -y names the
// file each descriptor is): for every rename, an fsync of the file renamed just before it and an
// fsync of the target's directory just after it.
TEST(MkrootProcess, EachFileReachesTheDiskBeforeItsRenameAndItsDirectoryAfter)
{
    if (run_command("strace -o /dev/null true 2>&1").status != 0) GTEST_SKIP() << "strace cannot trace here";
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/root";
    const std::string trace = scratch.dir + "/trace";
    // The leak check cannot run under a tracer.
    const ShellRun run = run_command("ASAN_OPTIONS=detect_leaks=0 strace -y -e trace=fsync,rename,renameat,renameat2 -o '" +
                                     trace + "' " + test_mkroot_path() + " '" + root + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream in(trace);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        if (line.find(" = 0") != std::string::npos) calls.push_back(line);
    size_t renames = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("rename", 0) != 0) continue;
        ++renames;
        SCOPED_TRACE(calls[i]);
        const size_t from = calls[i].find('"') + 1;
        const std::string source = calls[i].substr(from, calls[i].find('"', from) - from);
        const size_t to = calls[i].find('"', calls[i].find('"', from) + 1) + 1;
        const std::string target = calls[i].substr(to, calls[i].find('"', to) - to);
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, calls.size());
        EXPECT_NE(calls[i - 1].find("fsync(") , std::string::npos);
        EXPECT_NE(calls[i - 1].find("<" + source + ">"), std::string::npos) << calls[i - 1];
        EXPECT_NE(calls[i + 1].find("<" + fs::path(target).parent_path().string() + ">"), std::string::npos)
            << calls[i + 1];
    }
    EXPECT_EQ(renames, files_under(root).size());
}

// Every file under a directory whose name ends in ".part": what a kovra-mkroot ended while it
// wrote leaves beside a name.
std::vector<std::string> part_files_under(const std::string& dir)
{
    std::vector<std::string> parts;
    for (const auto& [path, inode] : files_under(dir))
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".part") == 0) parts.push_back(path);
    return parts;
}

// A kovra-mkroot run as a child of the test, through strace -D (so that the test, not the tracer,
// is its parent): stopped by SIGSTOP as it flushes its first file, whose part then stands beside
// its name; its process id, and the part in *part (-1 and nothing when it did not get there).
pid_t stopped_mkroot(const std::string& program, const std::string& root, std::vector<std::string>* part)
{
    std::vector<std::string> args = {"strace", "-D", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                     "inject=fsync:signal=SIGSTOP:when=1", program, root};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under a tracer
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_text.push_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "strace", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    for (int tries = 0; tries < 3000 && part->empty(); ++tries, usleep(10000)) *part = part_files_under(root);
    if (part->size() != 1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// A part file stays while its writer holds it and goes once the writer has ended, whatever the
// writer is named and however it ended: one killed by SIGKILL as it flushes its first file leaves
// that file's part, which the next kovra-mkroot removes as it writes the root whole; one stopped
// there (started through a link of another name) keeps its part through another run into the
// root, and ends well when continued; one stopped there and killed, not yet reaped by its parent,
// has its part removed by the next run at once.
TEST(MkrootProcess, APartFileIsRemovedOnceItsWriterHoldsItNoMore)
{
    if (run_command("strace -D -o /dev/null true 2>&1").status != 0) GTEST_SKIP() << "strace cannot trace here";
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string root = scratch.dir + "/root";
    const ShellRun killed = run_command("ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=fsync -e "
                                        "inject=fsync:signal=SIGKILL:when=1 " +
                                        std::string(test_mkroot_path()) + " '" + root + "' 2>&1");
    EXPECT_EQ(killed.status, 137 << 8) << killed.out;
    ASSERT_EQ(part_files_under(root).size(), 1u);
    const ShellRun next = mkroot("'" + root + "'");
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(next.out, "");
    EXPECT_TRUE(part_files_under(root).empty());

    const std::string link = scratch.dir + "/mkroot";
    fs::create_symlink(test_mkroot_path(), link);
    std::vector<std::string> held;
    const pid_t paused = stopped_mkroot(link, root, &held);
    ASSERT_GT(paused, 0);
    const ShellRun beside = mkroot("'" + root + "'");
    EXPECT_EQ(beside.status, 0) << beside.out;
    EXPECT_EQ(part_files_under(root), held);
    kill(paused, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(paused, &status, 0), paused);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(part_files_under(root).empty());

    held.clear();
    const pid_t unreaped = stopped_mkroot(test_mkroot_path(), root, &held);
    ASSERT_GT(unreaped, 0);
    kill(unreaped, SIGKILL);
    // Ended, its descriptors closed, but not yet reaped.
    siginfo_t ended{};
    ASSERT_EQ(waitid(P_PID, id_t(unreaped), &ended, WEXITED | WNOWAIT), 0);
    const ShellRun after_kill = mkroot("'" + root + "'");
    EXPECT_EQ(after_kill.status, 0) << after_kill.out;
    EXPECT_TRUE(part_files_under(root).empty());
    waitpid(unreaped, nullptr, 0);
}

// A command line kovra-mkroot cannot serve: one line naming what is wrong and pointing to
// --help, status 2, and nothing written.
TEST(MkrootProcess, ACommandLineItCannotServeIsOneLineNamingIt)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string a = scratch.dir + "/a", b = scratch.dir + "/b";
    const struct {
        std::string arguments;
        std::string line;  // after "kovra-mkroot: ", before " (kovra-mkroot --help explains its use)"
    } cases[] = {
        {"--root '" + a + "'", "unknown option --root"},
        {"-x", "unknown option -x"},
        {"'" + a + "' '" + b + "'", "one directory at a time: '" + b + "' is a second argument"},
        {"--list '" + a + "'", "one directory at a time: '" + a + "' is a second argument"},
        {"''", "the directory '' is an empty name"},
        // After "--" every word is a directory.
        {"-- '" + a + "' --list", "one directory at a time: '--list' is a second argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellRun run = mkroot(c.arguments);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.out;
        EXPECT_EQ(run.out, "kovra-mkroot: " + c.line + " (kovra-mkroot --help explains its use)\n");
    }
    EXPECT_TRUE(files_under(scratch.dir).empty());
}

// --module names a file as every other path does: a bare name is the file in the working
// directory. A file that is not there, is no file (what is there is named), is empty, is no
// shared library, is cut short of its segments, is built for another machine, class or byte
// order, has headers that run past its end or into other data, or lacks the entry points is
// refused in one line naming it and saying which (what its bytes show before a pad script is
// read).
TEST(ModulePathHost, AModuleIsTheFileItsPathNamesAndEachRefusalSaysWhy)
{
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    fs::create_symlink(test_run_module_path(), scratch.dir + "/mod.so");
    std::ofstream(scratch.dir + "/empty.so").flush();
    std::ofstream(scratch.dir + "/text.so") << "not a library\n";
    // The module's first megabyte, and its first page (its header and table of segments whole):
    // the loader would map segments past the file's end, and die of SIGBUS touching them.
    const std::string module = read_file(test_run_module_path());
    ASSERT_GT(module.size(), size_t(1) << 21);
    std::ofstream(scratch.dir + "/cut.so", std::ios::binary) << module.substr(0, 1000000);
    std::ofstream(scratch.dir + "/page.so", std::ios::binary) << module.substr(0, 4096);
    // The module as built for another machine (its header's e_machine AArch64), which the
    // loader passes over as if it were not there.
    std::string other_machine = module;
    other_machine[18] = char(183);
    other_machine[19] = 0;
    std::ofstream(scratch.dir + "/arm.so", std::ios::binary) << other_machine;
    // The module's headers damaged: the section headers' offset, or its symbol table's, such
    // that offset and size wrap past 2^64; a table of 65535 segments, over the sections' bytes;
    // a loadable segment of almost 2^64 bytes. The host reads its symbol table by them.
    const auto put = [](std::string bytes, uint64_t offset, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) bytes[offset + i] = char(value >> (8 * i));
        return bytes;
    };
    const auto field = [&](uint64_t offset, size_t width) {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t(uint8_t(module[offset + i])) << (8 * i);
        return value;
    };
    const std::string sections_wrap = put(put(module, 0x28, 0xFFFFFFFFFFFFFFC0, 8), 0x3C, 1, 2);
    std::ofstream(scratch.dir + "/shoff.so", std::ios::binary) << sections_wrap;
    uint64_t symtab = 0;
    for (uint64_t i = 0, at = field(0x28, 8); i < field(0x3C, 2) && !symtab; ++i, at += 64)
        if (field(at + 4, 4) == 2) symtab = at;  // SHT_SYMTAB
    ASSERT_NE(symtab, 0u);
    const uint64_t symtab_size = field(symtab + 32, 8);
    std::ofstream(scratch.dir + "/symoff.so", std::ios::binary) << put(module, symtab + 24, 0 - symtab_size, 8);
    std::ofstream(scratch.dir + "/phnum.so", std::ios::binary) << put(module, 0x38, 0xFFFF, 2);
    uint64_t load = field(0x20, 8);
    while (field(load, 4) != 1) load += 56;  // PT_LOAD
    std::ofstream(scratch.dir + "/filesz.so", std::ios::binary) << put(module, load + 32, 0xFFFFFFFFFFFFF000, 8);
    // Another byte order (S/390, e_machine 22 big-endian) or class (i386, 32-bit).
    std::string s390 = put(module, 18, 22 << 8, 2);
    s390[5] = 2;  // ELFDATA2MSB
    std::ofstream(scratch.dir + "/s390.so", std::ios::binary) << s390;
    std::string i386 = put(module, 18, 3, 2);
    i386[4] = 1;  // ELFCLASS32
    std::ofstream(scratch.dir + "/i386.so", std::ios::binary) << i386;
    const std::string size = std::to_string(module.size());
    fs::create_directory(scratch.dir + "/dir.so");
    // A shared library, but not a module.
    const std::string platform = (fs::path(test_run_host_path()).parent_path() / "libkovra-platform.so").string();
    const struct {
        std::string module;
        int status;
        std::string out;   // the whole output, or for a run a line it holds; with `ends`, its beginning
        std::string ends = "";  // the end of the output, when the line has a figure of the build between
    } cases[] = {
        {"mod.so", 0, "kovra-host: ok: 5 frames run;"},
        {"./mod.so", 0, "kovra-host: ok: 5 frames run;"},
        {"none.so", 2, "kovra-host: no module at 'none.so'\n"},
        // What stands at a path that is there but is no file.
        {"dir.so", 2, "kovra-host: the module 'dir.so' is a directory, not a file\n"},
        {"/dev/null", 2, "kovra-host: the module '/dev/null' is a character device, not a file\n"},
        {"empty.so", 1, "kovra-host: cannot load the module 'empty.so': it is empty, not a shared library\n"},
        {"text.so", 1, "kovra-host: cannot load the module 'text.so': it is not a shared library\n"},
        {"cut.so", 1, "kovra-host: cannot load the module 'cut.so': it is cut short: its loadable segments need ",
         " bytes, and the file has 1000000\n"},
        {"page.so", 1, "kovra-host: cannot load the module 'page.so': it is cut short: its loadable segments need ",
         " bytes, and the file has 4096\n"},
        {"arm.so", 1, "kovra-host: cannot load the module 'arm.so': it is built for another machine (AArch64), not x86-64\n"},
        {"s390.so", 1,
         "kovra-host: cannot load the module 's390.so': it is built for another machine (S/390, 64-bit big-endian), "
         "not x86-64 (64-bit little-endian)\n"},
        {"i386.so", 1,
         "kovra-host: cannot load the module 'i386.so': it is built for another machine (i386, 32-bit little-endian), "
         "not x86-64 (64-bit little-endian)\n"},
        {"shoff.so", 1,
         "kovra-host: cannot load the module 'shoff.so': it is damaged: its headers run past its end: its table of 1 "
         "section at byte 18446744073709551552 takes 64 bytes, and the file has " + size + " bytes\n"},
        {"symoff.so", 1,
         "kovra-host: cannot load the module 'symoff.so': it is damaged: its headers run past its end: its symbol "
         "table (section ", ") at byte " + std::to_string(0 - symtab_size) + " takes " + std::to_string(symtab_size) +
         " bytes, and the file has " + size + " bytes\n"},
        {"phnum.so", 1,
         "kovra-host: cannot load the module 'phnum.so': it is damaged: its headers run into other data: its table of "
         "65535 segments at byte 64 ends at byte 3670024, over the section at byte ", "\n"},
        {"filesz.so", 1,
         "kovra-host: cannot load the module 'filesz.so': it is damaged: its headers run past its end: a loadable "
         "segment at byte " + std::to_string(field(load + 8, 8)) + " takes 18446744073709547520 bytes, and the file has " +
         size + " bytes\n"},
        {platform, 1, "kovra-host: cannot load the module '" + platform + "': it does not export module_start and module_stop\n"},
        // A module that starts but hands back no frame callback has failed.
        {test_stub_module_path(), 1,
         "kovra-host: FAILED: 0 frames run; module_start returned 0 but handed back no frame callback, module_stop "
         "returned 0; 0 SDK blocks leaked; ",
         "; the host's collision state not held by the module\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const ShellRun run = run_command("cd '" + scratch.dir + "' && " + test_run_host_path() + " --module '" +
                                         c.module + "' --frames 5 2>&1 >/dev/null");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.out;
        if (c.status == 0) {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        } else if (!c.ends.empty()) {
            // One line, the bytes the segments need between its beginning and its end.
            EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
            EXPECT_EQ(run.out.find(c.ends), run.out.size() - c.ends.size()) << run.out;
            EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        } else {
            EXPECT_EQ(run.out, c.out);
        }
    }
    // A stripped module runs; that its mode names and collision state cannot be known is said
    // once, and the summary says "unknown".
    const ShellRun stripped = run_command("cd '" + scratch.dir + "' && strip -o stripped.so '" +
                                          test_run_module_path() + "' && " + test_run_host_path() +
                                          " --module stripped.so --frames 5 2>&1 >/dev/null");
    ASSERT_TRUE(WIFEXITED(stripped.status)) << stripped.out;
    EXPECT_EQ(WEXITSTATUS(stripped.status), 0) << stripped.out;
    EXPECT_EQ(stripped.out.rfind("kovra-host: the module 'stripped.so' has no symbol table (it is stripped): its mode "
                                 "names, and whether it holds the host's collision state, are unknown\n",
                                 0),
              0u)
        << stripped.out;
    EXPECT_NE(stripped.out.find("kovra-host: ok: 5 frames run;"), std::string::npos) << stripped.out;
    EXPECT_EQ(stripped.out.find(": mode "), std::string::npos) << stripped.out;
    EXPECT_NE(stripped.out.find("; the host's collision state unknown\n"), std::string::npos) << stripped.out;
    EXPECT_EQ(std::count(stripped.out.begin(), stripped.out.end(), '\n'), 3) << stripped.out;  // and a sound line
    // Said before a pad script is waited for: a FIFO no one writes to.
    ASSERT_EQ(mkfifo((scratch.dir + "/pads").c_str(), 0600), 0);
    const ShellRun waiting = run_command("cd '" + scratch.dir + "' && timeout 20 " + test_run_host_path() +
                                         " --module text.so --pads pads 2>&1 >/dev/null");
    ASSERT_TRUE(WIFEXITED(waiting.status)) << waiting.out;
    EXPECT_EQ(WEXITSTATUS(waiting.status), 1) << waiting.out;
    EXPECT_EQ(waiting.out, "kovra-host: cannot load the module 'text.so': it is not a shared library\n");
}

// The address space (in KB) of a host process at its end, or while it waits on a FIFO pad
// script: its peak ("VmPeak") or its size now ("VmSize"), read from /proc while it runs; 0 when
// it could not be read.
uint64_t host_address_space_kb(const std::string& arguments, const char* field, bool until_end)
{
    const std::string command = std::string(test_run_host_path()) + " " + arguments + " > /dev/null 2>&1";
    FILE* shell = popen(("exec " + command + " & echo $!").c_str(), "r");
    if (!shell) return 0;
    long pid = 0;
    if (std::fscanf(shell, "%ld", &pid) != 1) pid = 0;
    pclose(shell);
    if (pid <= 0) return 0;
    uint64_t kb = 0;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    // The field is read until the process ends (a peak only grows), or once it has stood still
    // for half a second (a host waiting on its FIFO).
    uint64_t last = 0;
    for (int still = 0, polls = 0; polls < 60000 && (until_end || still < 100); ++polls) {
        std::ifstream in(status);
        std::string line;
        uint64_t now = 0;
        while (std::getline(in, line))
            if (line.rfind(std::string(field) + ":", 0) == 0) now = std::strtoull(line.c_str() + std::strlen(field) + 1, nullptr, 10);
        if (now == 0) break;  // ended (a zombie has no address space)
        kb = now;
        still = now == last ? still + 1 : 0;
        last = now;
        usleep(5000);
    }
    kill(pid_t(pid), SIGKILL);
    return kb;
}

// A run under a memory limit that cannot get what it needs: the first place that fails says so
// in one line with how much it asked for, and the run ends with status 1, never a crash; under
// --quiet the line shows as well, and the summary names the cause. The limits come from this
// build: the peak of a run less half the module's heap leaves room for all a run maps before its
// start but not for the heap (its line is in the log, the summary follows); the host waiting on
// a FIFO pad script, past its set-up, less half the SDK's debug table leaves no room for the
// table, taken as the program is loaded.
TEST(LowMemoryHost, ARunShortOfMemorySaysHowMuchItAskedFor)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves more address space than any such limit leaves.
    if (std::string(test_run_host_path()) == test_host_path()) GTEST_SKIP() << "the host runs sanitized";
#endif
    const uint64_t run_peak = host_address_space_kb("--frames 30", "VmPeak", true);
    TempRoot scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string fifo = scratch.dir + "/pads";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const uint64_t set_up = host_address_space_kb("--pads '" + fifo + "'", "VmSize", false);
    ASSERT_GT(run_peak, kModuleHeapSize / 1024);
    ASSERT_GT(set_up, sizeof(qel::sl::debug_table) / 1024);
    const uint64_t heap_limit = run_peak - kModuleHeapSize / 1024 / 2;
    const uint64_t set_up_limit = set_up - sizeof(qel::sl::debug_table) / 1024 / 2;
    const std::string heap_line =
        "module_start(): out of memory: " + std::to_string(kModuleHeapSize) + " bytes were asked for the module heap and not given.";
    const struct {
        const char* name;
        uint64_t kilobytes;
        const char* quiet;
        std::string line;  // a line of the output, from its start
        std::string last;  // the start of its last line
    } cases[] = {
        {"the module heap", heap_limit, "", heap_line + "\n",
         "kovra-host: FAILED: 0 frames run; module_start returned -1 (" + heap_line + "), module_stop returned 0;"},
        {"the module heap, quiet", heap_limit, " --quiet", "kovra-host: " + heap_line + "\n",
         "kovra-host: FAILED: 0 frames run; module_start returned -1 (" + heap_line + "), module_stop returned 0;"},
        {"the host's set-up", set_up_limit, "", "kovra-host: out of memory: ", "kovra-host: out of memory: "},
        {"the host's set-up, quiet", set_up_limit, " --quiet", "kovra-host: out of memory: ", "kovra-host: out of memory: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", ulimit -v " + std::to_string(c.kilobytes) + " (a run's peak " +
                     std::to_string(run_peak) + " KB, the set-up " + std::to_string(set_up) + " KB)");
        const ShellRun run = run_command("ulimit -v " + std::to_string(c.kilobytes) + "; " + test_run_host_path() +
                                         " --frames 30" + c.quiet + " 2>&1");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.out;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.out;
        const size_t at = run.out.find(c.line);
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_TRUE(at == 0 || run.out[at - 1] == '\n') << run.out;
        const size_t last = run.out.rfind('\n', run.out.size() - 2);
        const std::string last_line = run.out.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_EQ(last_line.rfind(c.last, 0), 0u) << run.out;
        EXPECT_NE(run.out.find(" bytes were asked for", at), std::string::npos) << run.out;
    }
}

}  // namespace host_process
