// The stand-in's windows: messages across threads, ownership, and the edit control.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "platform/kovra_window.h"

namespace {

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kAnswer = WM_USER + 2;
constexpr UINT kOrder = WM_USER + 3;

HWND g_main_window = nullptr;
std::string g_order;

// On kAsk it asks the main thread's window back, which answers while the main thread waits.
LRESULT test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kAsk) return 1000 + SendMessageW(g_main_window, kAnswer, 0, 0);
    if (message == kAnswer) return 7;
    if (message == kOrder) g_order += char(wparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_window(const char16_t* title)
{
    static const ATOM registered = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = test_proc;
        c.lpszClassName = u"KovraWindowTest";
        return RegisterClassW(&c);
    }();
    (void)registered;
    return CreateWindowExW(0, u"KovraWindowTest", title, WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
}

TEST(KovraWindow, MessagesAcrossThreads)
{
    g_main_window = make_window(u"main");
    std::promise<HWND> made;
    std::thread owner([&] {
        HWND w = make_window(u"other");
        made.set_value(w);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        EXPECT_EQ(m.message, WM_QUIT);
        DestroyWindow(w);
    });
    HWND other = made.get_future().get();

    // The owner answers; while the sender waits it answers what the owner sends back to it.
    EXPECT_EQ(SendMessageW(other, kAsk, 0, 0), 1007);
    // Another thread may not destroy the window.
    EXPECT_FALSE(DestroyWindow(other));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Cross-thread text reads go through the owner.
    char16_t title[16] = {};
    EXPECT_EQ(GetWindowTextW(other, title, 16), 5);
    EXPECT_EQ(std::u16string(title), u"other");

    EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_NULL, 0, 0));  // no such thread
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    PostMessageW(other, WM_QUIT, 0, 0);
    owner.join();
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(SendMessageW(other, kAsk, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(g_main_window);
}

TEST(KovraWindow, SentMessagesGoBeforePostedOnes)
{
    HWND w = make_window(u"order");
    g_order.clear();
    PostMessageW(w, kOrder, 'p', 0);
    SendMessageW(w, kOrder, 's', 0);  // same thread: at once
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(g_order, "sp");

    // A window's geometry: creation and moves report the client area.
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 300 - 16);
    EXPECT_EQ(r.bottom, 200 - 16 - 23);
    DestroyWindow(w);
}

TEST(KovraWindow, EditControlSelectionLimitAndCopy)
{
    HWND edit = CreateWindowExA(0, "edit", "hello", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_LIMITTEXT, 8, 0);
    SendMessageW(edit, EM_SETSEL, 5, 5);
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(" world"));
    char text[16] = {};
    GetWindowTextA(edit, text, 16);
    EXPECT_STREQ(text, "hello wo");  // cut to the limit

    kp_clipboard_clear();
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_COPY, 0, 0);  // an empty selection copies nothing
    EXPECT_EQ(kp_clipboard_size(), 0u);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_COPY, 0, 0);
    char clip[16] = {};
    EXPECT_EQ(kp_clipboard_copy(clip, sizeof clip), 8u);
    EXPECT_STREQ(clip, "hello wo");
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
    GetWindowTextA(edit, text, 16);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(GetWindowTextLengthW(edit), 1);
    DestroyWindow(edit);
}

}  // namespace
