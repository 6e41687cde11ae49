// Menus, fonts, the arrow cursor and the stock brush: records that the window calls hand
// around. Menus keep their items; fonts keep their description.
#include <cstring>
#include <map>
#include <vector>

#include "platform/kp_window.h"

namespace {

struct MenuItem {
    UINT flags;
    UINT_PTR id;  // the popup's handle for MF_POPUP
    std::u16string text;
};
struct Menu {
    bool popup;
    std::vector<MenuItem> items;
};

// Guarded by g_kp_window_lock, like the windows.
std::map<uintptr_t, Menu>& menus()
{
    static auto* map = new std::map<uintptr_t, Menu>();
    return *map;
}
std::map<uintptr_t, LOGFONTA>& fonts()
{
    static auto* map = new std::map<uintptr_t, LOGFONTA>();
    return *map;
}
uintptr_t g_next_menu = 0x30010;
uintptr_t g_next_font = 0x40010;

constexpr uintptr_t kStockBase = 0x01900010;
constexpr uintptr_t kArrowCursor = 0x00010003;

Menu* menu_of(HMENU menu)
{
    auto it = menus().find(reinterpret_cast<uintptr_t>(menu));
    if (it == menus().end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HMENU make_menu(bool popup)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    const uintptr_t handle = g_next_menu;
    g_next_menu += 4;
    menus()[handle] = Menu{popup, {}};
    return reinterpret_cast<HMENU>(handle);
}

// Removes a menu and its popups (caller holds the lock).
bool destroy_locked(HMENU menu)
{
    auto it = menus().find(reinterpret_cast<uintptr_t>(menu));
    if (it == menus().end()) return false;
    std::vector<MenuItem> items = std::move(it->second.items);
    menus().erase(it);
    for (const MenuItem& item : items) {
        if (item.flags & MF_POPUP) destroy_locked(reinterpret_cast<HMENU>(item.id));
    }
    return true;
}

// The item at a position, or the item with a command id in the menu or its popups.
const MenuItem* item_of(HMENU menu, UINT item, UINT flags)
{
    Menu* m = menu_of(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (const MenuItem& i : m->items) {
        if (i.flags & MF_POPUP) {
            if (const MenuItem* found = item_of(reinterpret_cast<HMENU>(i.id), item, flags)) return found;
        } else if (i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

}  // namespace

void kp_menu_destroy(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    destroy_locked(menu);
}

KP_API HMENU CreateMenu() { return make_menu(false); }
KP_API HMENU CreatePopupMenu() { return make_menu(true); }

KP_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    Menu* m = menu_of(menu);
    if (!m || ((flags & MF_POPUP) && !menu_of(reinterpret_cast<HMENU>(id)))) return 0;
    m->items.push_back(MenuItem{flags, id, text ? text : u""});
    return 1;
}

KP_API BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    if (destroy_locked(menu)) return 1;
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return 0;
}

KP_API HMENU GetMenu(HWND window)
{
    auto w = kp_window_find(window);
    return w ? w->menu : nullptr;
}

KP_API int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    Menu* m = menu_of(menu);
    return m ? int(m->items.size()) : -1;
}

KP_API UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    const MenuItem* item = position < 0 ? nullptr : item_of(menu, UINT(position), MF_BYPOSITION);
    return item && !(item->flags & MF_POPUP) ? UINT(item->id) : 0xFFFFFFFFu;
}

KP_API HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    const MenuItem* item = position < 0 ? nullptr : item_of(menu, UINT(position), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) ? reinterpret_cast<HMENU>(item->id) : nullptr;
}

KP_API int GetMenuStringW(HMENU menu, UINT item, char16_t* text, int capacity, UINT flags)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    const MenuItem* found = item_of(menu, item, flags);
    if (!found) return 0;
    const int length = int(found->text.size());
    if (!text || capacity <= 0) return length;
    const int n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(text, found->text.data(), size_t(n) * 2);
    text[n] = 0;
    return n;
}

KP_API HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name)
{
    if (instance || name != IDC_ARROW) return nullptr;
    return reinterpret_cast<HCURSOR>(kArrowCursor);
}

KP_API HGDIOBJ GetStockObject(int object)
{
    if (object != BLACK_BRUSH) return nullptr;
    return reinterpret_cast<HGDIOBJ>(kStockBase + uintptr_t(object));
}

KP_API HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    const uintptr_t handle = g_next_font;
    g_next_font += 4;
    LOGFONTA& kept = fonts()[handle];
    kept = *font;
    kept.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(handle);
}

KP_API int GetObjectA(HGDIOBJ object, int size, void* out)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    auto it = fonts().find(reinterpret_cast<uintptr_t>(object));
    if (it == fonts().end()) return 0;
    if (!out) return int(sizeof(LOGFONTA));
    const int n = size < int(sizeof(LOGFONTA)) ? size : int(sizeof(LOGFONTA));
    if (n <= 0) return 0;
    std::memcpy(out, &it->second, size_t(n));
    return n;
}

KP_API BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    return fonts().erase(reinterpret_cast<uintptr_t>(object)) ? 1 : 0;
}
