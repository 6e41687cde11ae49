// Developer tools: finding other applications' windows, dropping files onto them, sizing
// and redrawing windows.
#include "sl/qel_sl_devtools.h"

#if KOVRA_OPTIMIZED

#include <cstring>
#include <new>

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_str.h"

namespace put {

namespace {

constexpr uint32_t kClassNameSize = 256;
const char kWindowListName[] = "qel::t_vector<struct HWND__ *,0,struct qel::t_aligned_allocator<struct HWND__ *,0> >";

struct window_search_t {
    window_list_t* list;
    const char* pattern;  // upper-cased
    uint32_t flags;
};

bool append_window(window_list_t* list, HWND window)
{
    if (list->count == list->capacity) {
        const uint32_t capacity = qel::t_vector<HWND>::grown_capacity(list->capacity);
        HWND* items = new (std::nothrow) HWND[capacity];
        if (!items) {
            qel::container_detail::report_vector_new(kWindowListName, capacity);
            return false;
        }
        if (list->count) std::memcpy(items, list->items, sizeof(HWND) * list->count);
        delete[] list->items;
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = window;
    return true;
}

// Both texts upper-cased in their ASCII letters.
bool class_matches(char* class_name, const char* pattern, uint32_t flags)
{
    qel::sl::str_toupper(class_name);
    if (flags & 1) return std::strstr(class_name, pattern) != nullptr;
    return std::strcmp(class_name, pattern) == 0;
}

BOOL on_window(HWND window, LPARAM value)
{
    auto* search = reinterpret_cast<window_search_t*>(value);
    char class_name[kClassNameSize];
    if (GetClassNameA(window, class_name, sizeof class_name) == 0) return 1;
    if (class_matches(class_name, search->pattern, search->flags)) append_window(search->list, window);
    return 1;
}

}  // namespace

window_list_t* find_windows(window_list_t* out, const char* pattern, uint32_t flags)
{
    char upper[kClassNameSize];
    qel::sl::text_copy_bounded(upper, sizeof upper, pattern ? pattern : "");
    qel::sl::str_toupper(upper);
    window_search_t search{out, upper, flags};
    EnumWindows(on_window, reinterpret_cast<LPARAM>(&search));
    return out;
}

void free_windows(window_list_t* list)
{
    list->count = 0;
    delete[] list->items;
    list->items = nullptr;
    list->capacity = 0;
}

HRESULT post_drop_files_to(HWND window, const qel::string_t* names, uint32_t count)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += uint64_t(names[i].length()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, SIZE_T(total + sizeof(DROPFILES) + 1));
    if (!block) return E_FAIL;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    const DROPFILES head{sizeof(DROPFILES), POINT{8, 8}, 1, 0};
    std::memcpy(bytes, &head, sizeof head);
    uint8_t* at = bytes + sizeof head;
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(at, names[i].c_str(), names[i].length() + 1);
        at += names[i].length() + 1;
    }
    GlobalUnlock(block);
    if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        // Nobody received the block, so nobody else frees it.
        GlobalFree(block);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT post_drop_files(const window_list_t* list, const qel::string_t* names, uint32_t count)
{
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < list->count; ++i)
        if (post_drop_files_to(list->items[i], names, count) != S_OK) result = E_FAIL;
    return result;
}

HRESULT resize_client(HWND window, int32_t width, int32_t height, HWND second)
{
    RECT client{};
    GetClientRect(window, &client);
    if (width < 0) width = client.right - client.left;
    if (height < 0) height = client.bottom - client.top;
    if (second) {
        RECT outer{};
        GetWindowRect(second, &outer);
        height += outer.bottom - outer.top;
    }
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), GetMenu(window) != nullptr,
                       DWORD(GetWindowLongW(window, GWL_EXSTYLE)));
    const int32_t outer_width = frame.right - frame.left;
    const int32_t outer_height = frame.bottom - frame.top;
    constexpr UINT kFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(window, nullptr, 0, 0, outer_width, outer_height, kFlags);
    // A menu bar that wrapped takes more height than the frame rule counted: grow by it.
    GetClientRect(window, &client);
    if (client.bottom - client.top < height)
        SetWindowPos(window, nullptr, 0, 0, outer_width, outer_height + height - (client.bottom - client.top), kFlags);
    return S_OK;
}

BOOL redraw_window(HWND window)
{
    InvalidateRect(window, nullptr, 0);
    return UpdateWindow(window);
}

}  // namespace put

#endif  // KOVRA_OPTIMIZED
