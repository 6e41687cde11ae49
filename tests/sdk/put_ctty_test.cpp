// The SDK log window: staging and the buffer, the window with its edit control and menu, the
// window procedure and instance map, flushes from other threads, and the edit-control log.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/kovra_window.h"
#include "sl/put_ctty.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"
#include "tests/support/sdk_test_pair.h"

namespace {

using put::ctty;

std::string text_of(HWND window)
{
    const int n = GetWindowTextLengthA(window);
    std::string text(size_t(n) + 1, '\0');
    text.resize(size_t(GetWindowTextA(window, text.data(), n + 1)));
    return text;
}

std::string buffer_of(const ctty* log) { return std::string(log->buffer, log->length); }

// Answers what was posted to the calling thread's windows.
void pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

ctty* make_log(uint64_t buffer_size = 0x80000, uint32_t flags = 0)
{
    ctty::param_t p;
    p.buffer_size = buffer_size;
    p.flags = flags;
    return ctty::create("Console Output", &p);
}

// Aborts the run when a step hangs, so that a deadlock fails instead of stopping the suite.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!changed_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
                  std::fprintf(stderr, "deadlock: %s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// A thread that opens a log window and runs a message loop; jobs run on it inside messages
// posted to a helper window of its own.
class WindowThread {
public:
    static constexpr UINT kJob = WM_APP + 1;

    explicit WindowThread(ctty* log) : log_(log)
    {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] { run(ready); });
        ready.get_future().wait();
    }
    ~WindowThread() { stop(); }

    // Posts a job; run() waits for it, post() does not.
    void post(std::function<void()>* job) { PostMessageW(helper_, kJob, 0, reinterpret_cast<LPARAM>(job)); }
    void run_job(const std::function<void()>& f)
    {
        std::promise<void> done;
        std::function<void()> job = [&] {
            f();
            done.set_value();
        };
        post(&job);
        done.get_future().wait();
    }
    // The log window object is gone: the thread no longer closes its window at the end.
    void forget_log() { log_ = nullptr; }
    // Every message posted before has been handled once this returns.
    void sync() { run_job([] {}); }
    void stop()
    {
        if (!thread_.joinable()) return;
        PostThreadMessageW(id_, WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    static LRESULT helper_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == kJob) (*reinterpret_cast<std::function<void()>*>(lparam))();
        return DefWindowProcW(window, message, wparam, lparam);
    }
    void run(std::promise<void>& ready)
    {
        qel::sl::thread_sid_register();
        id_ = GetCurrentThreadId();
        WNDCLASSW helper_class{};
        helper_class.lpfnWndProc = helper_proc;
        helper_class.lpszClassName = u"PutCttyTestHelper";
        RegisterClassW(&helper_class);
        helper_ = CreateWindowExW(0, u"PutCttyTestHelper", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (log_) log_->open_window();
        ready.set_value();
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        if (log_) log_->close_window();
        DestroyWindow(helper_);
        qel::sl::thread_sid_unregister();
    }

    ctty* log_;
    DWORD id_ = 0;
    HWND helper_ = nullptr;
    std::thread thread_;
};

class PutCtty : public ::testing::Test {
protected:
    void TearDown() override { pair_.debug->log_window = nullptr; }
    SdkTestPair pair_;
};

TEST_F(PutCtty, AppendedTextIsStagedForTheControl)
{
    struct Case {
        const char* name;
        const char* in;
        const char* staged;
    };
    const Case cases[] = {
        {"line feed", "a\nb", "a\r\nb"},
        {"CR LF", "a\r\nb", "a\r\r\nb"},
        {"pair with 0x5C", "\x95\x5C\n", "\x95\x5C\r\n"},
        {"pair whose second byte is a line feed", "\x83\nz", "\x83\nz"},
        {"lead byte before the end", "x\x83", "x"},
        {"plain", "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctty* log = make_log();
        log->open_window();
        log->puts(c.in);
        EXPECT_EQ(buffer_of(log), c.staged);
        EXPECT_EQ(text_of(log->edit), "");  // nothing reaches the control before a flush
        log->flush();
        EXPECT_EQ(text_of(log->edit), c.staged);
        // The next flush hands over only what was added, at the end.
        log->puts("+");
        log->flush();
        EXPECT_EQ(text_of(log->edit), std::string(c.staged) + "+");
        ctty::destroy(log);
    }
}

TEST_F(PutCtty, SdkLogLinesReachTheWindow)
{
    ctty* log = make_log();
    log->open_window();
    pair_.debug->log_window = log;
    qel::sl::print("line %d\n", 1);
    qel::sl::print("%s\n", "\xE3\x83\xAD\xE3\x82\xB0");  // "ログ" arrives in Shift-JIS
    qel::sl::set_thread_output_mask(qel::sl::OUTPUT_LOG_WINDOW);
    qel::sl::print("masked\n");
    qel::sl::set_thread_output_mask(0);
    EXPECT_EQ(buffer_of(log), "line 1\r\n\x83\x8D\x83\x4F\r\n");
    qel::sl::log_window_flush();
    EXPECT_EQ(text_of(log->edit), "line 1\r\n\x83\x8D\x83\x4F\r\n");
    // The break hook flushes too.
    qel::sl::print("before the break\n");
    qel::sl::break_hook();
    EXPECT_EQ(text_of(log->edit), buffer_of(log));
    EXPECT_TRUE(qel::sl::log_window_is_open());
    qel::sl::log_window_close();
    EXPECT_FALSE(qel::sl::log_window_is_open());
    pair_.debug->log_window = nullptr;
    ctty::destroy(log);
}

TEST_F(PutCtty, PrintfFormatsAndConverts)
{
    ctty* log = make_log();
    log->printf("%s=%d\n", "n", 7);
    log->printf_utf8("%s\n", "\xE3\x83\xAD");
    log->puts_utf8("\xE3\x82\xB0");
    EXPECT_EQ(buffer_of(log), "n=7\r\n\x83\x8D\r\n\x83\x4F");
    ctty::destroy(log);
}

TEST_F(PutCtty, FullBufferDropsTheOldestQuarter)
{
    // Capacity 524288, length 288 bytes short of it; 300 staged bytes do not fit.
    struct Case {
        const char* name;
        bool lead_at_cut;
        uint32_t dropped;
    };
    const Case cases[] = {{"plain byte at the cut", false, 131072}, {"lead byte at the cut", true, 131073}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctty* log = make_log();
        ASSERT_EQ(log->capacity, 524288u);
        ASSERT_EQ(log->trim, 131072u);
        log->open_window();
        std::string expected;
        for (int i = 0; i < 131; ++i) {
            std::string chunk(4000, char('a' + i % 26));
            if (i == 32 && c.lead_at_cut) chunk.replace(3072, 2, "\x83\x40");  // offset 131072
            log->puts(chunk.c_str());
            expected += chunk;
        }
        ASSERT_EQ(log->length, 524000u);
        log->flush();
        EXPECT_EQ(log->shown, 524000u);

        log->puts(std::string(300, 'z').c_str());
        expected = expected.substr(c.dropped) + std::string(300, 'z');
        EXPECT_EQ(log->length, 524300u - c.dropped);
        EXPECT_TRUE(buffer_of(log) == expected);
        EXPECT_EQ(log->shown, 0u);
        MSG m;
        EXPECT_TRUE(PeekMessageW(&m, log->frame, ctty::MESSAGE_EMPTY, ctty::MESSAGE_EMPTY, PM_NOREMOVE));
        // The flush refills the control from the start of the buffer, whichever of it and the
        // posted message comes first.
        log->flush();
        EXPECT_TRUE(text_of(log->edit) == expected);
        pump();
        EXPECT_TRUE(text_of(log->edit) == expected);
        ctty::destroy(log);
    }
}

TEST_F(PutCtty, StagingIsBoundedAndSmallBuffersCutUntilTextFits)
{
    // 4000 line feeds would stage 8000 bytes: whole CR LF pairs up to 4095 bytes are kept.
    ctty* big = make_log();
    big->puts(std::string(4000, '\n').c_str());
    std::string pairs;
    for (int i = 0; i < 2047; ++i) pairs += "\r\n";
    EXPECT_TRUE(buffer_of(big) == pairs);
    ctty::destroy(big);

    struct Case {
        const char* name;
        uint64_t size;
        uint32_t before;
        uint32_t appended;
        uint32_t kept_before;  // of the old text
        uint32_t kept_appended;
    };
    const Case cases[] = {
        {"one cut is enough", 1024, 900, 300, 644, 300},
        {"cut until empty, then the text is cut", 1024, 100, 3000, 0, 1022},
        {"several cuts", 64, 60, 30, 28, 30},
        {"buffer of two bytes holds nothing", 2, 0, 5, 0, 0},
        {"empty buffer", 0, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctty* log = make_log(c.size);
        ASSERT_NE(log->buffer, nullptr);
        if (c.before) log->puts(std::string(c.before, 'a').c_str());
        log->puts(std::string(c.appended, 'b').c_str());
        EXPECT_EQ(buffer_of(log), std::string(c.kept_before, 'a') + std::string(c.kept_appended, 'b'));
        if (c.size) {
            EXPECT_LT(uint64_t(log->length) + 1, c.size);
        }
        ctty::destroy(log);
    }
}

TEST_F(PutCtty, OpenWindowBuildsFrameControlMenuAndFont)
{
    ctty* log = make_log();
    EXPECT_FALSE(log->is_open());
    log->puts("kept before the window\n");
    log->flush();  // no window: nothing to hand over
    log->open_window();
    ASSERT_TRUE(log->is_open());
    EXPECT_EQ(ctty::find(log->frame), log);

    char16_t title[32] = {};
    GetWindowTextW(log->frame, title, 32);
    EXPECT_EQ(std::u16string(title), u"Console Output");

    HMENU bar = GetMenu(log->frame);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    char16_t item[32] = {};
    GetMenuStringW(bar, 0, item, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(item), u"コマンド");
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), ctty::COMMAND_CLEAR);
    EXPECT_EQ(GetMenuItemID(popup, 1), ctty::COMMAND_COPY_ALL);
    GetMenuStringW(popup, ctty::COMMAND_CLEAR, item, 32, 0);
    EXPECT_EQ(std::u16string(item), u"ログ削除");
    GetMenuStringW(popup, ctty::COMMAND_COPY_ALL, item, 32, 0);
    EXPECT_EQ(std::u16string(item), u"全体をコピー");

    EXPECT_EQ(SendMessageW(log->edit, EM_GETLIMITTEXT, 0, 0), LRESULT(log->capacity));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(log->edit, WM_GETFONT, 0, 0)), log->font);
    LOGFONTA font{};
    ASSERT_EQ(GetObjectA(log->font, sizeof font, &font), int(sizeof font));
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 128);
    EXPECT_EQ(font.lfQuality, 4);
    EXPECT_STREQ(font.lfFaceName, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");

    // The control fills the frame's client area.
    RECT client{}, control{};
    GetClientRect(log->frame, &client);
    GetWindowRect(log->edit, &control);
    EXPECT_EQ(control.right - control.left, client.right);
    EXPECT_EQ(control.bottom - control.top, client.bottom);

    // Text appended before the window shows after the next flush.
    log->flush();
    EXPECT_EQ(text_of(log->edit), "kept before the window\r\n");

    const HWND frame = log->frame;
    log->close_window();
    EXPECT_FALSE(log->is_open());
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(ctty::find(frame), nullptr);
    EXPECT_EQ(log->edit, ctty::none);
    EXPECT_EQ(GetMenuItemCount(bar), -1);  // the menu went with the window

    // A new window is refilled with the whole buffer.
    log->puts("after\n");
    log->open_window();
    log->flush();
    EXPECT_EQ(text_of(log->edit), "kept before the window\r\nafter\r\n");
    const HFONT font_handle = log->font;
    ctty::destroy(log);
    EXPECT_EQ(GetObjectA(font_handle, sizeof font, &font), 0);

    ctty* bare = make_log(0x80000, ctty::NO_MENU);
    bare->open_window();
    EXPECT_EQ(GetMenu(bare->frame), nullptr);
    ctty::destroy(bare);
}

TEST_F(PutCtty, MenuCommandsClearAndCopy)
{
    ctty* log = make_log();
    log->open_window();
    log->puts("one\ntwo\n");
    log->flush();

    kp_clipboard_clear();
    SendMessageW(log->frame, WM_COMMAND, ctty::COMMAND_COPY_ALL, 0);
    std::string clip(kp_clipboard_size() + 1, '\0');
    clip.resize(kp_clipboard_copy(clip.data(), clip.size()));
    EXPECT_EQ(clip, "one\r\ntwo\r\n");
    DWORD start = 0, end = 0;
    SendMessageW(log->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 10u);

    SendMessageW(log->frame, WM_COMMAND, ctty::COMMAND_CLEAR, 0);
    EXPECT_EQ(text_of(log->edit), "");
    EXPECT_EQ(log->length, 0u);
    log->puts("three\n");
    log->flush();
    EXPECT_EQ(text_of(log->edit), "three\r\n");

    // clear() empties the buffer and, through its posted message, the control.
    log->clear();
    EXPECT_EQ(buffer_of(log), "");
    log->puts("four\n");
    pump();
    EXPECT_EQ(text_of(log->edit), "four\r\n");
    ctty::destroy(log);
}

TEST_F(PutCtty, PositionFollowsTheWindowMessages)
{
    ctty* log = make_log();
    log->open_window();
    log->move_window(100, 200, 512, 256);
    int32_t r[4] = {};
    log->get_rect(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[0], 200);
    EXPECT_EQ(r[1], 100);
    EXPECT_EQ(r[2], 612);
    EXPECT_EQ(r[3], 456);

    // Maximised or minimised positions are not stored; the control follows the client area.
    ShowWindow(log->frame, SW_MAXIMIZE);
    log->get_rect(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[1], 100);
    EXPECT_EQ(r[2], 612);
    RECT client{}, control{};
    GetClientRect(log->frame, &client);
    GetWindowRect(log->edit, &control);
    EXPECT_EQ(control.right - control.left, client.right);
    ShowWindow(log->frame, SW_MINIMIZE);
    ShowWindow(log->frame, SW_RESTORE);
    log->get_rect(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[0], 200);
    EXPECT_EQ(r[3], 456);
    ctty::destroy(log);
}

TEST_F(PutCtty, EachWindowReachesOnlyItsOwnObject)
{
    ctty* a = make_log();
    ctty* b = make_log();
    a->open_window();
    b->open_window();
    a->puts("a\n");
    b->puts("b\n");
    a->flush();
    b->flush();
    SendMessageW(a->frame, WM_COMMAND, ctty::COMMAND_CLEAR, 0);
    EXPECT_EQ(text_of(a->edit), "");
    EXPECT_EQ(text_of(b->edit), "b\r\n");
    EXPECT_EQ(buffer_of(b), "b\r\n");

    // A window of the class that is not in the map gets only the default handling.
    HWND stray = CreateWindowExW(0, u"QEL_PUT_CTTY_CLASS", u"stray", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(ctty::find(stray), nullptr);
    SendMessageW(stray, WM_COMMAND, ctty::COMMAND_CLEAR, 0);
    SendMessageW(stray, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"handled by default"));
    char16_t text[32] = {};
    GetWindowTextW(stray, text, 32);
    EXPECT_EQ(std::u16string(text), u"handled by default");
    EXPECT_EQ(buffer_of(b), "b\r\n");
    DestroyWindow(stray);

    // The map keeps the first object of a key.
    ctty::attach(a->frame, b);
    EXPECT_EQ(ctty::find(a->frame), a);
    ctty::destroy(a);
    ctty::destroy(b);
}

TEST_F(PutCtty, FlushFromAnotherThreadReachesTheWindowThread)
{
    ctty* log = make_log();
    {
        WindowThread window(log);
        ASSERT_TRUE(log->is_open());
        log->puts("from the test thread\n");
        log->flush();
        EXPECT_EQ(text_of(log->edit), "from the test thread\r\n");

        // With flag bit 0 every append flushes.
        log->flags |= ctty::FLUSH_EVERY_APPEND;
        log->puts("at once\n");
        EXPECT_EQ(text_of(log->edit), "from the test thread\r\nat once\r\n");
        log->flags = 0;

        // A cut posts the emptying message to the window thread while a flush is sent: the
        // control ends up holding the buffer.
        for (int i = 0; i < 140; ++i) log->puts(std::string(4000, char('a' + i % 26)).c_str());
        log->flush();
        window.sync();
        EXPECT_TRUE(text_of(log->edit) == buffer_of(log));
        // The window thread owns the window: closing it from here does nothing.
        log->close_window();
        EXPECT_TRUE(log->is_open());
    }
    EXPECT_FALSE(log->is_open());
    ctty::destroy(log);
}

TEST_F(PutCtty, FlushDoesNotWaitOnTheWindowsOwnCommands)
{
    ctty* log = make_log();
    WindowThread window(log);
    log->puts("pending\n");

    // The window thread runs a menu command and appends while this thread's flush waits for
    // it; a flush holding the object lock would never return.
    std::promise<void> started;
    std::function<void()> job = [&] {
        started.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SendMessageW(log->frame, WM_COMMAND, ctty::COMMAND_CLEAR, 0);
        log->puts("from the window thread\n");
    };
    window.post(&job);
    started.get_future().wait();
    {
        Watchdog watchdog("flush against the window's command");
        log->flush();
    }
    window.sync();
    log->flush();
    EXPECT_EQ(text_of(log->edit), "from the window thread\r\n");

    // Appending and flushing threads against copy commands on the window thread.
    {
        Watchdog watchdog("appending threads against copy commands");
        std::atomic<bool> stop{false};
        std::thread copier([&] {
            while (!stop) {
                PostMessageW(log->frame, WM_COMMAND, ctty::COMMAND_COPY_ALL, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::thread writers[3];
        for (int t = 0; t < 3; ++t) {
            writers[t] = std::thread([&, t] {
                qel::sl::thread_sid_register();
                for (int i = 0; i < 200; ++i) {
                    log->printf("writer %d line %d\n", t, i);
                    if (i % 7 == 0) log->flush();
                }
                qel::sl::thread_sid_unregister();
            });
        }
        for (std::thread& w : writers) w.join();
        stop = true;
        copier.join();
        log->flush();
        window.sync();
    }
    EXPECT_TRUE(text_of(log->edit) == buffer_of(log));
    // Every line arrived whole: the window thread's line and 600 more.
    const std::string text = buffer_of(log);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 601u);
    EXPECT_NE(text.find("writer 2 line 199\r\n"), std::string::npos);
    window.stop();
    ctty::destroy(log);
}

TEST_F(PutCtty, DestroyWhileAnotherThreadOwnsTheWindow)
{
    ctty* log = make_log();
    WindowThread window(log);
    const HWND frame = log->frame;
    // The window cannot be destroyed from here; the object leaves the map before it is freed,
    // so the window's later messages find nothing.
    ctty::destroy(log);
    EXPECT_EQ(ctty::find(frame), nullptr);
    EXPECT_TRUE(IsWindow(frame));
    SendMessageW(frame, WM_COMMAND, ctty::COMMAND_CLEAR, 0);
    SendMessageW(frame, WM_SIZE, SIZE_RESTORED, 0);
    window.forget_log();
}

TEST_F(PutCtty, EditTtyFlushesEveryAppendIntoTheCallersControl)
{
    HWND control = CreateWindowExA(0, "EDIT", "", WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
    put::edit_tty* log = put::edit_tty::create(control, 64);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->trim, 16u);
    log->puts("x");
    EXPECT_EQ(text_of(control), "x");
    log->printf("%d\n", 12);
    EXPECT_EQ(text_of(control), "x12\r\n");

    // A cut drops exactly the trim, also when a two-byte character starts there, and the
    // control is refilled rather than given the buffer twice.
    log->puts((std::string(11, 'b') + "\x83\x40" + std::string(17, 'b')).c_str());
    log->puts(std::string(30, 'a').c_str());
    const std::string expected = "\x83\x40" + std::string(17, 'b') + std::string(30, 'a');
    EXPECT_EQ(std::string(log->buffer, log->length), expected);
    EXPECT_EQ(text_of(control), expected);

    log->clear();
    EXPECT_EQ(text_of(control), "");
    EXPECT_EQ(log->length, 0u);
    log->puts_utf8("\xE3\x83\xAD\n");
    EXPECT_EQ(text_of(control), "\x83\x8D\r\n");
    put::edit_tty::destroy(log);
    DestroyWindow(control);
}

}  // namespace
