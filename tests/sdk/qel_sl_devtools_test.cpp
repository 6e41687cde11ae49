// The SDK developer tools over the platform stand-in: finding windows and dropping files on
// them, sizing, the scripted dialogs, special folders, file checksums and times, shortcuts,
// temporary files, deleting folder trees and unpacking an archive to disk.
#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/kovra_ui.h"
// After the window declarations: the file header defines some of their names as macros.
#include "platform/kovra_fs.h"
#include "sdk/qel_lib4/source/sl/qel_sl_devtools_internal.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_devtools.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_file_list.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/platform/scratch_dir.h"
#include "tools/datagen/parc_writer.h"
#include "tests/support/sdk_test_pair.h"

namespace {

namespace fs = std::filesystem;
using parc_fixture::Bytes;

// Sets an environment variable for the test's lifetime and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the guard's lifetime. Guards on the same name may be
    // nested: they are destroyed in reverse order, so the inner one puts back what the outer one
    // had set.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = std::string(old);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The process's working directory, put back at the end.
class ScopedCwd {
public:
    ScopedCwd() : saved_(fs::current_path()) {}
    // Runs on every way out of the test's scope, including the early return of a failed ASSERT.
    ~ScopedCwd() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// A library pair with handles and the file system, as a host's library start leaves it;
// the temporary folder is a scratch folder of the test's own.
class DevtoolsTest : public ::testing::Test {
protected:
    // tmp_ is declared after scratch_ because it needs the folder's path. Destruction goes the
    // other way, so TMPDIR stops naming the folder before the folder's own object is destroyed.
    DevtoolsTest() : scratch_("kovra_devtools_"), tmp_("TMPDIR", (scratch_.root + "/tmp").c_str())
    {
        fs::create_directories(scratch_.root + "/tmp");
    }
    void SetUp() override
    {
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
        // Queued answers do not belong to the fixture object, so one left by an earlier test could
        // answer this test's first dialog. They are cleared on both sides.
        kp_dialog_clear_answers();
    }
    void TearDown() override
    {
        kp_dialog_clear_answers();
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
    }
    std::string tmp() const { return scratch_.root + "/tmp/"; }

    SdkTestPair pair_;
    ScratchDir scratch_;
    ScopedEnv tmp_;
};

// ---- windows ---------------------------------------------------------------------------------

int g_paints = 0;

LRESULT target_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Counts the paint and still hands the message on, so the default handling takes place.
    // ResizeClientAndRedraw reads the counter.
    if (message == WM_PAINT) ++g_paints;
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_target(DWORD style = WS_OVERLAPPEDWINDOW, HMENU menu = nullptr)
{
    // The static initializer registers the class once per process, at the first call, since a
    // class name cannot be registered twice. Later calls just create another window.
    static const ATOM registered = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = target_proc;
        c.lpszClassName = u"KovraDevtoolsTarget";
        return RegisterClassW(&c);
    }();
    (void)registered;
    return CreateWindowExW(0, u"KovraDevtoolsTarget", u"target", style, 10, 10, 300, 200, nullptr, menu, nullptr,
                           nullptr);
}

// Tests ask for membership and not for an exact list, because a search may also return windows the
// test did not make.
bool listed(const put::window_list_t& list, HWND window)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i] == window) return true;
    return false;
}

TEST_F(DevtoolsTest, FindWindowsMatchesClassNamesWholeOrInPart)
{
    HWND edit = CreateWindowExA(0, "EDIT", "", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    HWND target = make_target();
    ASSERT_TRUE(edit && target);
    // Flag 0 compares the whole class name and flag 1 accepts a part of it; both ignore case. So
    // "dit" finds EDIT with flag 1 but not with flag 0, and "devtoolsTARGET" matches inside
    // KovraDevtoolsTarget.
    struct Case {
        const char* pattern;
        uint32_t flags;
        bool edit;
        bool target;
    };
    const Case cases[] = {
        {"edit", 0, true, false},  {"dit", 1, true, false},
        {"dit", 0, false, false},  {"devtoolsTARGET", 1, false, true},
        {"kovradevtoolstarget", 0, false, true},
    };
    for (const Case& c : cases) {
        put::window_list_t list;
        put::find_windows(&list, c.pattern, c.flags);
        EXPECT_EQ(listed(list, edit), c.edit) << c.pattern << " " << c.flags;
        EXPECT_EQ(listed(list, target), c.target) << c.pattern << " " << c.flags;
        // Freeing also resets the pointer and the capacity, so the same list can be filled again,
        // as happens further down.
        put::free_windows(&list);
        EXPECT_EQ(list.items, nullptr);
        EXPECT_EQ(list.capacity, 0u);
    }
    // A destroyed window is found no more; the list grows past its first eight items.
    DestroyWindow(edit);
    std::vector<HWND> many;
    // These ten and the earlier target make at least eleven matches, more than the first block of
    // eight. Capacity grows in eights, so it must be 16 or a higher multiple.
    for (int i = 0; i < 10; ++i) many.push_back(make_target());
    put::window_list_t list;
    put::find_windows(&list, "KovraDevtoolsTarget", 0);
    EXPECT_GE(list.count, 11u);
    EXPECT_EQ(list.capacity % 8, 0u);
    for (HWND w : many) EXPECT_TRUE(listed(list, w));
    put::free_windows(&list);
    put::find_windows(&list, "edit", 0);
    // The destroyed window's handle is used here merely as a value to look for.
    EXPECT_FALSE(listed(list, edit));
    put::free_windows(&list);
    for (HWND w : many) DestroyWindow(w);
    DestroyWindow(target);
}

TEST_F(DevtoolsTest, DropPostsOneBlockPerWindow)
{
    HWND first = make_target();
    HWND second = make_target();
    HWND windows[2] = {first, second};
    put::window_list_t list;
    // The list borrows the local array, so it must not be given to free_windows.
    list.items = windows;
    list.count = list.capacity = 2;
    const qel::string_t names[2] = {qel::string_t("a.txt"), qel::string_t("b.txt")};
    ASSERT_EQ(put::post_drop_files(&list, names, 2), S_OK);

    for (HWND window : {first, second}) {
        MSG message;
        // Using the same message as lower and upper bound takes the drop alone and leaves anything
        // else in the window's queue.
        ASSERT_TRUE(PeekMessageW(&message, window, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
        auto block = reinterpret_cast<HGLOBAL>(message.wParam);
        // A header of 20 bytes, "a.txt" and "b.txt" with a terminator each (6 + 6), and one more
        // null that ends the list: 33 bytes.
        ASSERT_EQ(GlobalSize(block), 20u + 6 + 6 + 1);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        DROPFILES head;
        // Copied out instead of cast, so the bytes need no particular alignment.
        std::memcpy(&head, bytes, sizeof head);
        // The offset from the start of the block to the first name, which equals the header's
        // size.
        EXPECT_EQ(head.pFiles, 20u);
        EXPECT_EQ(head.pt.x, 8);
        EXPECT_EQ(head.pt.y, 8);
        EXPECT_EQ(head.fNC, 1);
        // Zero announces names in single-byte characters, as compared on the next line.
        EXPECT_EQ(head.fWide, 0);
        // 13 bytes are both names with their terminators and the final null; the null that the
        // compiler adds to the literal is not part of the comparison.
        EXPECT_EQ(std::memcmp(bytes + 20, "a.txt\0b.txt\0\0", 13), 0);
        GlobalFree(block);  // the receiver owns the block
    }
    DestroyWindow(first);
    DestroyWindow(second);
    // A drop nobody can receive fails, and its block is freed (the leak check would tell).
    EXPECT_EQ(put::post_drop_files_to(first, names, 2), E_FAIL);
}

TEST_F(DevtoolsTest, ResizeClientAndRedraw)
{
    // The frame and the menu make the outer window larger than its client area, so a resize that
    // ignored them would miss the size expected below.
    HWND window = make_target(WS_OVERLAPPEDWINDOW, CreateMenu());
    HWND bar = make_target(WS_BORDER);
    // Gives the second window an outer height of exactly 50, the amount that the second resize
    // must add.
    MoveWindow(bar, 0, 0, 300, 50, 1);
    RECT client;
    EXPECT_EQ(put::resize_client(window, 400, 300, nullptr), S_OK);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    // A negative size keeps the current one; the second window's outer height is added.
    EXPECT_EQ(put::resize_client(window, -1, 100, bar), S_OK);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    // 100 requested plus the 50 of the other window; the width stays at the 400 set before.
    EXPECT_EQ(client.bottom, 150);

    // Creating and resizing may already have painted, so the count starts again just before the
    // redraw.
    g_paints = 0;
    EXPECT_TRUE(put::redraw_window(window));
    // The test runs no message loop, so the paint must have happened inside redraw_window.
    EXPECT_EQ(g_paints, 1);
    DestroyWindow(bar);
    DestroyWindow(window);
    // A window that no longer exists is reported as false.
    EXPECT_FALSE(put::redraw_window(window));
}

// ---- dialogs ---------------------------------------------------------------------------------

std::string working_directory()
{
    char path[4096];
    // A failed getcwd gives an empty string, which cannot equal a real directory.
    return ::getcwd(path, sizeof path) ? std::string(path) : std::string();
}

TEST_F(DevtoolsTest, BrowseFolderAnswersAndKeepsTheDirectory)
{
    // Restores the directory even if the call under test fails to, so later tests are not
    // affected.
    ScopedCwd cwd;
    const std::string chosen = scratch_.at("chosen");
    fs::create_directories(chosen);
    const std::string before = working_directory();

    // Dialogs take their answers from this queue, and one push serves one dialog. An empty queue
    // acts as a cancel.
    kp_dialog_push_answer(chosen.c_str());
    char path[1040] = "unchanged";
    ASSERT_EQ(put::browse_folder(path, nullptr, "Pick one", "/start/here"), S_OK);
    EXPECT_EQ(std::string(path), chosen);
    EXPECT_EQ(working_directory(), before);  // the dialog went to the chosen folder; put back
    KpDialogRecord record;
    kp_dialog_last(&record);
    EXPECT_EQ(record.kind, kp_dialog_folder);
    EXPECT_EQ(record.flags, 0x49u);
    EXPECT_STREQ(record.title, "Pick one");
    EXPECT_STREQ(record.selection, "/start/here");  // the callback selected the initial folder
    EXPECT_EQ(std::string(record.status), chosen);   // and showed the chosen one

    // No answer queued: cancelled, the buffer is left alone.
    std::strcpy(path, "unchanged");
    EXPECT_EQ(put::browse_folder(path, nullptr, "Pick", nullptr), E_FAIL);
    EXPECT_STREQ(path, "unchanged");
}

TEST_F(DevtoolsTest, FileDialogsInBothPathForms)
{
    ScopedCwd cwd;
    fs::create_directories(scratch_.at("docs"));
    const std::string before = working_directory();
    struct Case {
        // Copied to the shared state's wide_path before the call, which selects the path form the
        // dialog functions use.
        bool wide;
        bool save;
        const char* answer;  // under the scratch folder; null cancels
        // Null and "" mean different things: null expects the proposal still in the buffer, ""
        // expects the buffer emptied. Of the cancelled rows, only the wide save expects "".
        const char* expect;  // the buffer afterwards ("" for empty, null for unchanged)
        HRESULT result;
    };
    const Case cases[] = {
        {true, false, "docs/a.txt", "docs/a.txt", S_OK},
        {true, true, "docs/b", "docs/b.txt", S_OK},  // the default extension is added
        {false, false, "docs/c.txt", "docs/c.txt", S_OK},
        {false, true, "docs/d.txt", "docs/d.txt", S_OK},
        {true, false, nullptr, nullptr, E_FAIL},
        {true, true, nullptr, "", E_FAIL},  // a cancelled wide save empties the buffer
        {false, true, nullptr, nullptr, E_FAIL},
    };
    for (const Case& c : cases) {
        pair_.state->wide_path = c.wide;
        const std::string answer = c.answer ? scratch_.at(c.answer) : std::string();
        // Nothing is queued for a row without an answer, so that row's dialog is cancelled.
        if (c.answer) kp_dialog_push_answer(answer.c_str());
        // Set anew in each round, so that an untouched buffer can be told from one written by an
        // earlier row.
        char file[1040] = "proposal.txt";
        const HRESULT result = c.save ? put::save_file_dialog(file, nullptr, "Title", nullptr, "Text|*.txt|All|*.*", "txt")
                                      : put::open_file_dialog(file, nullptr, "Title", nullptr, "Text|*.txt|All|*.*", "txt");
        EXPECT_EQ(result, c.result) << c.wide << c.save;
        // The wide save row shows the mapping: the answer "docs/b" is queued, and the expected
        // path is "docs/b.txt" under the scratch folder.
        const std::string expect = !c.expect ? "proposal.txt" : *c.expect ? scratch_.at(c.expect) : "";
        EXPECT_EQ(std::string(file), expect) << c.wide << c.save;
        // The chosen files lie in another folder, and even so the working directory must not move.
        EXPECT_EQ(working_directory(), before);
        KpDialogRecord record;
        kp_dialog_last(&record);
        EXPECT_EQ(record.kind, c.save ? kp_dialog_save : kp_dialog_open);
        EXPECT_EQ(record.flags, c.save ? 0x804u : 0x1804u);
        EXPECT_STREQ(record.filter, "Text|*.txt|All|*.*");
        EXPECT_STREQ(record.default_extension, "txt");
    }
    pair_.state->wide_path = 0;
}

TEST_F(DevtoolsTest, WideOpenDialogKeepsAPathLongerThan260Bytes)
{
    pair_.state->wide_path = 1;
    std::string name;
    // The limit matters in characters versus bytes: with "/d/" and ".txt" the path has 107 UTF-16
    // units, below 260, but takes 307 bytes in UTF-8. Counting bytes against 260 would cut it.
    for (int i = 0; i < 100; ++i) name += "\xE3\x81\x82";  // 100 characters, 300 bytes
    const std::string answer = "/d/" + name + ".txt";
    kp_dialog_push_answer(answer.c_str());
    char file[1040] = "";
    ASSERT_EQ(put::open_file_dialog(file, nullptr, "T", nullptr, "All|*.*", "txt"), S_OK);
    EXPECT_EQ(std::string(file), answer);
    pair_.state->wide_path = 0;
}

// ---- folders and files -------------------------------------------------------------------------

TEST_F(DevtoolsTest, SpecialFolderIsLocalDataThenConfig)
{
    const std::string data = scratch_.at("data");
    const std::string config = scratch_.at("config");
    ScopedEnv data_env("XDG_DATA_HOME", data.c_str());
    ScopedEnv config_env("XDG_CONFIG_HOME", config.c_str());
    qel::string_t folder;
    // Neither exists yet: without creating, nothing is had.
    EXPECT_TRUE(put::get_special_folder(&folder, nullptr, false)->empty());
    // Creates the second choice alone, so the next lookup has to pass over the missing data folder
    // and return this one.
    fs::create_directories(config);
    EXPECT_STREQ(put::get_special_folder(&folder, nullptr, false)->c_str(), config.c_str());
    // With creation allowed, the first choice wins although it was missing, and it is made. This
    // has to follow the lookup above, which relies on the data folder being absent.
    EXPECT_STREQ(put::get_special_folder(&folder, nullptr, true)->c_str(), data.c_str());
    EXPECT_TRUE(fs::is_directory(data));
    // Without the variables the places under the home folder count.
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    // Takes the place of the real home folder, so the folder made below lands in the scratch area.
    ScopedEnv home("HOME", scratch_.root.c_str());
    char path[260];
    ASSERT_TRUE(put::get_special_folder_path(path, nullptr, true));
    EXPECT_EQ(std::string(path), scratch_.root + "/.local/share");
}

TEST_F(DevtoolsTest, ModuleFolderAndTheAbsentVersionResource)
{
    char path[1040];
    ASSERT_EQ(put::get_module_directory(path, nullptr), S_OK);
    // The link /proc/self/exe leads to the running program, so a null module stands for the
    // executable itself.
    EXPECT_EQ(std::string(path), fs::canonical("/proc/self/exe").parent_path().string());
    // The module of a function: its load address names it.
    Dl_info info{};
    // dladdr finds the loaded object that contains the function, whether that is a shared library
    // or the test program. Its base address then serves as the module handle.
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&kp_create_process), &info));
    ASSERT_EQ(put::get_module_directory(path, static_cast<HMODULE>(info.dli_fbase)), S_OK);
    EXPECT_EQ(std::string(path), fs::canonical(info.dli_fname).parent_path().string());
    // The address of a local variable is no module's load address. The call fails and empties the
    // buffer, which still held the previous folder.
    EXPECT_EQ(put::get_module_directory(path, reinterpret_cast<HMODULE>(&info)), E_FAIL);
    EXPECT_STREQ(path, "");

    char text[64] = "x";
    EXPECT_EQ(put::get_module_version_string(static_cast<HMODULE>(info.dli_fbase), text, sizeof text, nullptr), E_FAIL);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(put::get_module_version(static_cast<HMODULE>(info.dli_fbase)), 0u);

    struct Case {
        const char* text;
        uint32_t version;
    };
    // Each number fills one byte from the top, and absent ones are zero: "1.2.3" gives 01 02 03
    // 00. Dots and commas with spaces both separate. A number over 255 keeps its low byte, so 300
    // (0x12C) becomes 2C.
    for (const Case& c : {Case{"1.2.3", 0x01020300u}, Case{"1, 0, 0, 2", 0x01000002u}, Case{"2.300.1.7", 0x022C0107u},
                          Case{"", 0u}}) {
        char copy[64];
        std::strcpy(copy, c.text);
        EXPECT_EQ(put::version_from_text(copy), c.version) << c.text;
    }
}

TEST_F(DevtoolsTest, FileChecksumAndAttributes)
{
    scratch_.write("digits.txt", "123456789");
    scratch_.write("empty.txt", "");
    // The standard CRC-32C check value for the text "123456789".
    EXPECT_EQ(put::file_crc32c(scratch_.at("digits.txt").c_str()), 0xE3069283u);
    EXPECT_EQ(put::file_crc32c(scratch_.at("empty.txt").c_str()), 0u);
    // A missing file gives 0 just as an empty one does, so the result alone cannot tell them
    // apart.
    EXPECT_EQ(put::file_crc32c(scratch_.at("missing.txt").c_str()), 0u);

    EXPECT_EQ(put::get_file_attributes(scratch_.root.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // The name may hold a wildcard; the attributes are those of a match, and 0 means there was
    // none.
    EXPECT_EQ(put::get_file_attributes(scratch_.at("dig*.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(put::get_file_attributes(scratch_.at("none*").c_str()), 0u);
}

// Converts Unix seconds to the FILETIME scale, which counts 100-nanosecond steps from 1601. The
// constant is 1970 on that scale, and one second is 10,000,000 steps.
uint64_t file_time_of(time_t seconds) { return 116444736000000000ull + uint64_t(seconds) * 10000000ull; }

TEST_F(DevtoolsTest, FileTimesByKind)
{
    scratch_.write("timed.txt", "x");
    const std::string path = scratch_.at("timed.txt");
    const time_t access = 1500000000;  // 2017-07-14 02:40:00 UTC
    const time_t write = 1600000000;   // 2020-09-13 12:26:40 UTC
    // utimensat takes the access time first and the modification time second. The nanoseconds are
    // zero so that whole seconds can be compared exactly.
    const timespec times[2] = {{access, 0}, {write, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    uint64_t raw = 0;
    ASSERT_EQ(put::get_file_time_raw(&raw, path.c_str(), 1), S_OK);
    EXPECT_EQ(raw, file_time_of(access));
    ASSERT_EQ(put::get_file_time_raw(&raw, path.c_str(), 2), S_OK);
    EXPECT_EQ(raw, file_time_of(write));
    // 7 is neither of the kinds above and yields the last write time.
    ASSERT_EQ(put::get_file_time_raw(&raw, path.c_str(), 7), S_OK);
    EXPECT_EQ(raw, file_time_of(write));
    // A negative kind is local time: 0x80000001 the last access.
    tm local{};
    localtime_r(&access, &local);
    ASSERT_EQ(put::get_file_time_raw(&raw, path.c_str(), int32_t(0x80000001u)), S_OK);
    // Local time is the UTC value moved by the zone's offset at that moment, summer time included.
    // In a zone one hour east, 1500000000 becomes 1500003600.
    EXPECT_EQ(raw, file_time_of(access + local.tm_gmtoff));

    SYSTEMTIME calendar{};
    // The kind is positive, so the calendar fields are in UTC and do not depend on the machine's
    // zone.
    ASSERT_EQ(put::get_file_time(&calendar, path.c_str(), 2), S_OK);
    EXPECT_EQ(calendar.wYear, 2020);
    EXPECT_EQ(calendar.wMonth, 9);
    EXPECT_EQ(calendar.wDay, 13);
    EXPECT_EQ(calendar.wHour, 12);
    EXPECT_EQ(calendar.wMinute, 26);
    EXPECT_EQ(calendar.wSecond, 40);
    EXPECT_EQ(put::get_file_time(&calendar, scratch_.at("missing").c_str(), 2), E_FAIL);
}

TEST_F(DevtoolsTest, ShortcutsAreSymbolicLinks)
{
    scratch_.write("target.txt", "t");
    // The link's text is relative, so it has to be resolved against the link's own folder; the
    // absolute path expected below checks that.
    fs::create_symlink("target.txt", scratch_.at("link"));
    // Points to a file that is never created.
    fs::create_symlink(scratch_.at("gone.txt"), scratch_.at("broken"));
    const std::string link = scratch_.at("link");
    const std::string broken = scratch_.at("broken");
    qel::string_t target;
    char path[1040];

    // COM must be started on the thread first.
    EXPECT_TRUE(put::resolve_shortcut(&target, nullptr, link.c_str())->empty());
    // The two forms report failure differently: the string form comes back empty, while the buffer
    // form returns an error code and leaves the link's own path in the buffer.
    EXPECT_EQ(put::resolve_shortcut_path(path, nullptr, link.c_str()), CO_E_NOTINITIALIZED);
    EXPECT_EQ(std::string(path), link);

    // S_OK also shows that COM was not already running on this thread, which the two checks above
    // depend on.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_STREQ(put::resolve_shortcut(&target, nullptr, link.c_str())->c_str(), scratch_.at("target.txt").c_str());
    EXPECT_EQ(put::resolve_shortcut_path(path, nullptr, link.c_str()), S_OK);
    EXPECT_EQ(std::string(path), scratch_.at("target.txt"));
    // A link whose target is gone does not resolve; the buffer form hands the link back.
    EXPECT_TRUE(put::resolve_shortcut(&target, nullptr, broken.c_str())->empty());
    EXPECT_EQ(put::resolve_shortcut_path(path, nullptr, broken.c_str()), HRESULT_FILE_NOT_FOUND);
    EXPECT_EQ(std::string(path), broken);
    // A plain file is no shortcut.
    EXPECT_LT(put::resolve_shortcut_path(path, nullptr, scratch_.at("target.txt").c_str()), 0);
    // Balances the start, so COM does not stay initialized for later tests on the same thread.
    CoUninitialize();
}

TEST_F(DevtoolsTest, TemporaryFilesAndFolders)
{
    qel::string_t first, second, folder;
    put::make_temp_file(&first, "dt", "tmp");
    put::make_temp_file(&second, "dt", "tmp");
    put::make_temp_folder(&folder, "dt");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(std::string(first.c_str()), std::string(second.c_str()));
    // "<temp>dt<pid:8 hex><counter:16 hex>.tmp"
    const std::string name = first.c_str();
    // 2 for the prefix, 8 for the process id, 16 for the counter and 4 for ".tmp" add up to 30
    // characters after the folder.
    ASSERT_EQ(name.size(), tmp().size() + 2 + 8 + 16 + 4);
    char pid[9];
    std::snprintf(pid, sizeof pid, "%08x", unsigned(getpid()));
    // The first ten characters of the name are the prefix and the process id. The counter after
    // them is left unchecked, because its value depends on earlier calls.
    EXPECT_EQ(name.substr(0, tmp().size() + 10), tmp() + "dt" + pid);
    // The file is created, empty, and not merely named, so the name is taken from then on.
    EXPECT_EQ(fs::file_size(name), 0u);
    EXPECT_EQ(std::string(folder.c_str()).back(), '/');
    EXPECT_TRUE(fs::is_directory(folder.c_str()));
    char buffer[1040];
    // The buffer form creates a file too, which makes it the third one counted by the deletion
    // below.
    ASSERT_EQ(put::make_temp_file_name(buffer, "dt"), S_OK);
    EXPECT_TRUE(fs::exists(buffer));

    // Three files go; the folder (no ".tmp") and other prefixes stay.
    scratch_.write("tmp/other.tmp", "");
    EXPECT_EQ(put::delete_temp_files("dt"), 3);
    EXPECT_FALSE(fs::exists(first.c_str()));
    EXPECT_TRUE(fs::exists(folder.c_str()));
    EXPECT_TRUE(fs::exists(tmp() + "other.tmp"));

    // An unusable temporary folder ends after a bounded number of names.
    ScopedEnv missing("TMPDIR", scratch_.at("no/such/folder").c_str());
    EXPECT_TRUE(put::make_temp_file(&first, "dt", "tmp")->empty());
    // Both forms must give up when no file can be created, one with an empty string and the other
    // with an error.
    EXPECT_EQ(put::make_temp_file_name(buffer, "dt"), E_FAIL);
}

TEST_F(DevtoolsTest, DeleteFolderTrees)
{
    fs::create_directories(scratch_.at("a/b/c"));
    scratch_.write("a/b/c/f.txt", "x");
    scratch_.write("file.txt", "x");
    // A trailing slash is accepted. The named folder goes with everything under it, and its parent
    // stays.
    EXPECT_EQ(put::delete_folder(scratch_.at("a/b/").c_str(), false), S_OK);
    EXPECT_FALSE(fs::exists(scratch_.at("a/b")));
    EXPECT_TRUE(fs::exists(scratch_.at("a")));
    // A plain file is refused and not deleted.
    EXPECT_EQ(put::delete_folder(scratch_.at("file.txt").c_str(), false), E_FAIL);
    EXPECT_TRUE(fs::exists(scratch_.at("file.txt")));
    EXPECT_EQ(put::delete_folder(scratch_.at("missing").c_str(), true), E_FAIL);
    // A relative path is refused, so the result does not depend on the working directory.
    EXPECT_EQ(put::delete_folder("a", false), E_FAIL);
    EXPECT_EQ(put::delete_folder(scratch_.at("a").c_str(), true), S_OK);  // no recycle bin: gone all the same
    EXPECT_FALSE(fs::exists(scratch_.at("a")));

    // A path too long for the work area is refused, not cut to a folder it happens to begin with.
    std::string victim = scratch_.root;
    while (victim.size() < 1023) {
        // Builds a path of exactly 1023 characters from parts short enough for a file name. From a
        // root of 20 the length goes 221, 422, 623, 824; then 199 remain, so the step is 198 plus
        // its slash.
        const size_t step = std::min<size_t>(200, 1023 - victim.size() - 1);
        victim += "/" + std::string(step ? step : 1, 'v');
    }
    // If a single character was missing, the loop appended "/v" and overshot to 1024. The cut then
    // leaves a slash at the end, which the next line turns into a letter to keep the length.
    victim.resize(1023);
    if (victim.back() == '/') victim.back() = 'v';
    fs::create_directories(victim);
    // The request is 1027 characters long. Cut to 1023 it would name the existing folder exactly,
    // and that folder would be deleted in place of the missing one.
    EXPECT_EQ(put::delete_folder((victim + "/sub").c_str(), false), E_FAIL);
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(DevtoolsTest, StringToken)
{
    // An array and not a literal, because splitting needs text it may write to.
    char text[] = "1.2 3";
    char* context = nullptr;
    std::vector<std::string> tokens;
    // The first call passes the text and later ones pass null; the position is kept in context, so
    // separate splits need separate context variables.
    for (char* t = put::string_token(text, " .", &context); t; t = put::string_token(nullptr, " .", &context))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "3"}));
    // Once the text is used up, further calls keep returning null.
    EXPECT_EQ(put::string_token(nullptr, " .", &context), nullptr);
    char* none = nullptr;
    // Null text with an empty context has nothing to continue from, and gives null.
    EXPECT_EQ(put::string_token(nullptr, " ", &none), nullptr);
    EXPECT_EQ(put::string_token(text, nullptr, &context), nullptr);
}

// ---- directory listing and unpacking an archive -------------------------------------------

std::vector<std::string> listed_paths(const qel::t_instance_list* list)
{
    std::vector<std::string> paths;
    for (auto* node = list->front(); node; node = qel::t_instance_list::next(node)) paths.push_back(node->value.c_str());
    return paths;
}

TEST_F(DevtoolsTest, DirectoryListing)
{
    fs::create_directories(scratch_.at("list/sub/deeper"));
    scratch_.write("list/a.txt", "");
    scratch_.write("list/b.bin", "");
    scratch_.write("list/sub/c.txt", "");
    scratch_.write("list/sub/deeper/d.txt", "");
    const std::string root = scratch_.at("list/");

    qel::t_instance_list* list = qel::sl::file_list_create((root + "*.txt").c_str(), qel::sl::FILE_LIST_RECURSIVE);
    ASSERT_NE(list, nullptr);
    // The pattern applies to file names at every depth, and b.bin is left out. The order is part
    // of the check: a folder's own match comes before those of its subfolder.
    EXPECT_EQ(listed_paths(list), (std::vector<std::string>{root + "a.txt", root + "sub/c.txt", root + "sub/deeper/d.txt"}));
    // Directories too, one level; then more appended to what is kept.
    EXPECT_FALSE(qel::sl::file_list_fill(list, (root + "*.*").c_str(), qel::sl::FILE_LIST_DIRECTORIES));
    // Without the keep flag the earlier result is replaced. "*.*" also matches "sub", which has no
    // dot, and nothing inside it is listed because the search is not recursive.
    EXPECT_EQ(listed_paths(list), (std::vector<std::string>{root + "a.txt", root + "b.bin", root + "sub"}));
    qel::sl::file_list_fill(list, (root + "sub/*.txt").c_str(), qel::sl::FILE_LIST_KEEP);
    // Three entries kept and c.txt added; d.txt lies one level deeper and is not reached.
    EXPECT_EQ(list->count(), 4u);
    // The return value is true when nothing was found, the opposite of a success flag.
    EXPECT_TRUE(qel::sl::file_list_fill(list, (root + "*.none").c_str(), qel::sl::FILE_LIST_RECURSIVE));
    qel::sl::file_list_delete(list);
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty, so comparing it with nonempty contents fails as
    // it should.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(DevtoolsTest, UnpackArchiveReproducesTheTree)
{
    parc_fixture::ParcWriter writer;
    const Bytes top = parc_fixture::pattern(100, 1);
    const Bytes a = parc_fixture::pattern(5000, 2);
    const Bytes b = parc_fixture::compressible(20000, 3);
    writer.add_file("top.bin", top);
    writer.add_file("dir/a.bin", a);
    writer.add_compressed("dir/sub/b.bin", b);
    // A folder without files, which adds nothing to the count of three expected below.
    writer.add_directory("empty");
    const Bytes image = writer.build();
    scratch_.write("pack.par", text_of(image));

    // Neither "out" nor "tree" exists yet, so unpacking has to create the destination.
    const std::string out = scratch_.at("out/tree");
    EXPECT_EQ(put::unpack_archive(out.c_str(), scratch_.at("pack.par").c_str()), 3);
    EXPECT_EQ(read_file(out + "/top.bin"), text_of(top));
    EXPECT_EQ(read_file(out + "/dir/a.bin"), text_of(a));
    EXPECT_EQ(read_file(out + "/dir/sub/b.bin"), text_of(b));  // unpacked from its container
    EXPECT_EQ(pair_.state->archive_registry, nullptr);        // the archive is gone again
    // A file that cannot be written is not counted.
    const std::string blocked = scratch_.at("blocked");
    // A folder already holding the name top.bin keeps that file from being written. The other two
    // still are, so one failure does not stop the rest.
    fs::create_directories(blocked + "/top.bin");
    EXPECT_EQ(put::unpack_archive(blocked.c_str(), scratch_.at("pack.par").c_str()), 2);

    // Counts and errors share one return value; E_FAIL is negative, so it cannot be mistaken for a
    // count.
    EXPECT_EQ(put::unpack_archive(out.c_str(), scratch_.at("missing.par").c_str()), E_FAIL);
    scratch_.write("broken.par", "PARC but not an archive");
    EXPECT_EQ(put::unpack_archive(out.c_str(), scratch_.at("broken.par").c_str()), E_FAIL);
}

TEST_F(DevtoolsTest, UnpackArchiveRefusesNamesThatLeaveTheDestination)
{
    parc_fixture::ParcWriter writer;
    writer.add_file("good.txt", Bytes{'g'});
    writer.add_file("..\\escaped.txt", Bytes{'e'});   // a backslash climbs out on the way to disk
    // From "dir" the first ".." leads back to the destination and the second out of it, so the
    // file would land in the scratch root.
    writer.add_file("dir/..\\..\\deep.txt", Bytes{'d'});
    writer.add_file("c:drive.txt", Bytes{'c'});
    // Links already in the destination lead elsewhere: a folder link and a file link.
    writer.add_file("linked/through.txt", Bytes{'l'});
    // A link of this name already stands in the destination. Writing through it would overwrite
    // kept.txt, whose contents are checked at the end.
    writer.add_file("over.txt", Bytes{'o'});
    scratch_.write("evil.par", text_of(writer.build()));
    const std::string out = scratch_.at("out");
    // The destination is made beforehand so that the two links can be placed in it.
    fs::create_directories(out);
    fs::create_directories(scratch_.at("outside"));
    scratch_.write("outside/kept.txt", "k");
    fs::create_directory_symlink(scratch_.at("outside"), out + "/linked");
    fs::create_symlink(scratch_.at("outside/kept.txt"), out + "/over.txt");

    // Six entries go in and just good.txt is written and counted; a refused name is skipped
    // without failing the whole call.
    EXPECT_EQ(put::unpack_archive(out.c_str(), scratch_.at("evil.par").c_str()), 1);
    EXPECT_EQ(read_file(out + "/good.txt"), "g");
    std::vector<std::string> written;
    // The iterator does not enter linked folders, and links are skipped explicitly because
    // is_regular_file follows them. Files directly in the scratch root are left out, since the
    // archive lies there.
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.root))
        if (!entry.is_symlink() && entry.is_regular_file() && entry.path().parent_path() != scratch_.root)
            written.push_back(entry.path());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{out + "/good.txt", scratch_.at("outside/kept.txt")}));
    EXPECT_EQ(read_file(scratch_.at("outside/kept.txt")), "k");
    // The walk above skips files directly in the scratch root, where this name and the next would
    // have landed, so both are checked by themselves.
    EXPECT_FALSE(fs::exists(scratch_.at("escaped.txt")));
    EXPECT_FALSE(fs::exists(scratch_.at("deep.txt")));
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
