// The platform stand-in's windows: window classes, windows with their text, position and
// style, the messages sent and posted between threads, the built-in edit control, menus,
// fonts and a clipboard, all kept in memory. Nothing is drawn.
//
// Every window belongs to the thread that created it. A message sent from that thread calls
// the window procedure at once; one sent from another thread waits in the owner's queue until
// the owner takes messages (GetMessageW, PeekMessageW) and is answered there, while the
// sender goes on answering messages sent to itself. Posted messages wait in the owner's queue
// behind every sent one.
//
// Text: a window made with CreateWindowExA, and every edit control, keeps its text in the
// system code page (bytes); one made with CreateWindowExW keeps UTF-16. Text handed across the two forms is converted for
// ASCII only; other characters become '?'. GetWindowTextLengthW of a byte-text window counts
// bytes, an upper bound of its UTF-16 length.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"

using UINT = uint32_t;
using ATOM = uint16_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using UINT_PTR = uint64_t;

struct HWND__;
struct HMENU__;
struct HINSTANCE__;
struct HICON__;
struct HBRUSH__;
struct HGDIOBJ__;
using HWND = HWND__*;
using HMENU = HMENU__*;
using HINSTANCE = HINSTANCE__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ__*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINT {
    LONG x;
    LONG y;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Also defined by kovra_fs.h: one definition whichever header comes first.
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5u
#endif
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// ---- window classes --------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
};

// Class names compare without regard to ASCII case. A second registration of a name fails
// with ERROR_CLASS_ALREADY_EXISTS and leaves the first. The class "EDIT" is built in.
KP_API ATOM RegisterClassW(const WNDCLASSW* window_class);
// Removes a registered class (FALSE with ERROR_CLASS_DOES_NOT_EXIST for an unknown name).
KP_API BOOL UnregisterClassW(const char16_t* class_name, HINSTANCE instance);
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr int COLOR_WINDOW = 5;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// ---- libraries ----------------------------------------------------------------------------
// The stand-in loads no library: LoadLibraryA fails with ERROR_MOD_NOT_FOUND.
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
KP_API HINSTANCE LoadLibraryA(const char* name);
KP_API void* GetProcAddress(HINSTANCE module, const char* name);
KP_API BOOL FreeLibrary(HINSTANCE module);

// ---- windows ----------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;

// A position or size of CW_USEDEFAULT lets the stand-in choose: an overlapped window goes to
// (0, 0) with 640 x 480; a child window gets 0.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char16_t* lpszName;
    const char16_t* lpszClass;
    DWORD dwExStyle;
};

// Creation sends WM_CREATE (lParam: the CREATESTRUCTW; a result of -1 fails the creation),
// then WM_SIZE and WM_MOVE. A top-level window's rectangle is in screen coordinates, a
// child's in its parent's client coordinates. The window's client area is its rectangle less
// the frame (8 pixels a side with WS_THICKFRAME, else 1 with WS_BORDER), the caption (23 with
// WS_CAPTION), the menu bar (20 for a top-level window with a menu) and the scroll bars (17).
KP_API HWND CreateWindowExW(DWORD ex_style, const char16_t* class_name, const char16_t* window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            void* parameter);
KP_API HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            void* parameter);
// Only the owner thread may destroy a window (ERROR_ACCESS_DENIED otherwise). WM_DESTROY goes
// to the window, then to its children; the window's menu is destroyed with it.
KP_API BOOL DestroyWindow(HWND window);
KP_API BOOL IsWindow(HWND window);
// One desktop window stands for the screen: 1920 x 1080 at (0, 0). It belongs to no thread.
KP_API HWND GetDesktopWindow();

// Moves and sizes a window, then sends WM_MOVE and WM_SIZE.
KP_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
KP_API BOOL GetWindowRect(HWND window, RECT* rect);
KP_API BOOL GetClientRect(HWND window, RECT* rect);
KP_API BOOL IsZoomed(HWND window);
KP_API BOOL IsIconic(HWND window);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
// Maximising fills the desktop, minimising moves the window to (-32000, -32000) with a 160 x 28
// rectangle, restoring brings the last restored rectangle back; each sends WM_MOVE and WM_SIZE
// (SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_RESTORED). Returns whether the window was visible.
KP_API BOOL ShowWindow(HWND window, int command);

// Keyboard focus: one window in the process; the previous focus window comes back.
KP_API HWND SetFocus(HWND window);
KP_API HWND GetFocus();

KP_API BOOL SetWindowTextA(HWND window, const char* text);
KP_API BOOL SetWindowTextW(HWND window, const char16_t* text);
KP_API int GetWindowTextA(HWND window, char* text, int capacity);
KP_API int GetWindowTextW(HWND window, char16_t* text, int capacity);
KP_API int GetWindowTextLengthA(HWND window);
KP_API int GetWindowTextLengthW(HWND window);

// ---- messages ---------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Edit control messages. Positions count bytes of the control's text and are clamped to it.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;        // (start, end); (0, -1) selects all, start -1 only deselects
constexpr UINT EM_REPLACESEL = 0x00C2;    // (can undo, text): replaces the selection, cut to the limit
constexpr UINT EM_LIMITTEXT = 0x00C5;     // (bytes; 0 for the largest limit)
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// The built-in edit control answers WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT,
// WM_GETFONT, WM_COPY (the selection goes to the clipboard as text) and the EM_ messages above.

KP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
KP_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A null window posts to the calling thread's queue.
KP_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
KP_API BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);

// Answers the messages sent to the calling thread, then takes its first posted message that
// fits the filter (a window, and a message range; 0, 0 for all), waiting for one: 0 for
// WM_QUIT, else 1.
KP_API BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// The same without waiting: FALSE when no posted message fits.
KP_API BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
KP_API BOOL TranslateMessage(const MSG* message);
KP_API LRESULT DispatchMessageW(const MSG* message);

// The default handling: text messages, and WM_CLOSE destroys the window; 0 for the rest.
KP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
KP_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- menus ------------------------------------------------------------------------------------
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;

KP_API HMENU CreateMenu();
KP_API HMENU CreatePopupMenu();
// With MF_POPUP the id is the popup menu's handle, which is destroyed with its parent menu.
KP_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text);
KP_API BOOL DestroyMenu(HMENU menu);
KP_API HMENU GetMenu(HWND window);
KP_API int GetMenuItemCount(HMENU menu);
KP_API UINT GetMenuItemID(HMENU menu, int position);
KP_API HMENU GetSubMenu(HMENU menu, int position);
KP_API int GetMenuStringW(HMENU menu, UINT item, char16_t* text, int capacity, UINT flags);

// ---- cursors, brushes and fonts ------------------------------------------------------------------
#define IDC_ARROW (reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(32512)))
KP_API HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name);

constexpr int BLACK_BRUSH = 4;
KP_API HGDIOBJ GetStockObject(int object);

constexpr LONG FW_NORMAL = 400;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0;
constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

// Fonts keep their description; GetObjectA reads it back (0 for an object that is gone).
KP_API HFONT CreateFontIndirectA(const LOGFONTA* font);
KP_API int GetObjectA(HGDIOBJ object, int size, void* out);
// Stock objects are never deleted; FALSE for them and for unknown objects.
KP_API BOOL DeleteObject(HGDIOBJ object);

// ---- clipboard (for tests) ------------------------------------------------------------------------
// The text on the clipboard: its length, and a zero-terminated copy of at most capacity - 1 bytes.
KP_API uint64_t kp_clipboard_size();
KP_API uint64_t kp_clipboard_copy(char* dest, uint64_t capacity);
KP_API void kp_clipboard_clear();
