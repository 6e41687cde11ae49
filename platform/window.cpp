// Windows, window classes and the message queues of threads. Each thread that touches
// windows gets a queue on first use: messages sent to its windows from other threads wait
// there until it takes messages, and posted messages wait behind them. When the thread ends,
// its queue answers every waiting sender with 0 and its windows are dropped.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/kp_window.h"

// Keeps the table of windows and carries messages between threads so that a window's procedure
// runs on the thread that made it. A send to the caller's own window is a direct call; one to
// another thread's window puts a record in that thread's queue and waits for the answer. Posted
// messages stay queued until GetMessageW or PeekMessageW takes them and DispatchMessageW calls the
// procedure. One lock guards the window, class and queue tables, and each queue has its own mutex.
// No path here holds two of these locks at once, and procedures run with none held.
struct KpSent;

struct KpQueue {
    DWORD thread = 0;
    // Guards sent, posted and alive, and also the result and done fields of messages that this
    // queue's own thread has sent and is waiting on.
    std::mutex mutex;
    // Signalled for a new sent message, a new posted message, or the answer to a message this
    // thread sent. Waiters must check which of these happened.
    std::condition_variable changed;
    // The queue does not own these records; each stays valid because its sender cannot return
    // before it is answered.
    std::deque<KpSent*> sent;
    std::deque<MSG> posted;
    // Once false it stays false, and later sends and posts are refused.
    bool alive = true;
};

// A message sent across threads: it lives on the sender's stack until it is answered.
struct KpSent {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    // Tells whether text in the message is in the narrow form, so that the receiving thread can
    // convert it.
    bool ansi;
    // The queue whose mutex and condition variable the answer goes through. Holding a shared
    // pointer keeps both in existence.
    std::shared_ptr<KpQueue> sender;
    LRESULT result = 0;
    bool done = false;
};

// A plain mutex that cannot be taken twice by one thread. Code that holds it must use find_locked,
// not kp_window_find, and must not send messages.
std::mutex g_kp_window_lock;

namespace {

constexpr uintptr_t kDesktop = 0x10010;
constexpr LONG kDesktopWidth = 1920;
constexpr LONG kDesktopHeight = 1080;

// info.lpszClassName points into name, so an entry must stay where it is once that pointer has
// been set.
struct ClassEntry {
    WNDCLASSW info;
    std::u16string name;
};

// Everything below is guarded by g_kp_window_lock.
std::map<uintptr_t, std::shared_ptr<KpWindow>>& windows()
{
    // Never freed, so a thread that ends during process exit can still remove its windows in
    // ~QueueHolder.
    static auto* map = new std::map<uintptr_t, std::shared_ptr<KpWindow>>();
    return *map;
}
std::map<std::u16string, ClassEntry>& classes()
{
    static auto* map = new std::map<std::u16string, ClassEntry>();
    return *map;
}
std::map<DWORD, std::shared_ptr<KpQueue>>& queues()
{
    static auto* map = new std::map<DWORD, std::shared_ptr<KpQueue>>();
    return *map;
}
// Windows start at 0x10020 and go up by 4. The value never goes back, so a stale handle cannot
// come to name a newer window.
uintptr_t g_next_window = kDesktop + 0x10;
ATOM g_next_atom = 0xC000;
HWND g_focus = nullptr;

DWORD thread_id() { return static_cast<DWORD>(syscall(SYS_gettid)); }

std::u16string class_key(const char16_t* name)
{
    std::u16string key;
    // Only A to Z are folded, so "EDIT" and "Edit" both become "edit" while other letters must
    // match exactly. A null name gives an empty key.
    for (; name && *name; ++name) key += (*name >= u'A' && *name <= u'Z') ? char16_t(*name + 32) : *name;
    return key;
}

template <class C>
size_t text_length(const C* text)
{
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// Ends a message sent across threads with its result.
void answer(KpSent* sent, LRESULT result)
{
    // Everything up to the notification happens under the sender's mutex. Once the sender can see
    // done it may return and its stack record is gone, so sent must not be touched after the
    // unlock.
    std::lock_guard<std::mutex> lock(sent->sender->mutex);
    sent->result = result;
    sent->done = true;
    sent->sender->changed.notify_all();
}

// The calling thread's queue, made on first use; at thread end the queue is closed.
struct QueueHolder {
    std::shared_ptr<KpQueue> queue;
    // Runs when the thread ends, and does nothing for a thread that never needed a queue. Its
    // windows leave the table without receiving WM_DESTROY.
    ~QueueHolder()
    {
        if (!queue) return;
        std::deque<KpSent*> waiting;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            // Closing the queue and taking its waiting messages happen under one lock. A sender
            // either got in before and is answered below, or finds the queue closed and returns;
            // with two separate steps a late sender could wait forever.
            queue->alive = false;
            waiting.swap(queue->sent);
            queue->posted.clear();
        }
        for (KpSent* sent : waiting) answer(sent, 0);
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        // Thread ids can be used again by the system, so the entry must not outlive its thread.
        queues().erase(queue->thread);
        for (auto it = windows().begin(); it != windows().end();) {
            if (it->second->thread == queue->thread) {
                if (g_focus == it->second->handle) g_focus = nullptr;
                it = windows().erase(it);
            } else {
                ++it;
            }
        }
    }
};
thread_local QueueHolder t_queue;

// Takes g_kp_window_lock on first use, so callers must not hold it. Registering the queue under
// the thread id is what lets PostThreadMessageW find it.
std::shared_ptr<KpQueue> current_queue()
{
    if (!t_queue.queue) {
        auto queue = std::make_shared<KpQueue>();
        queue->thread = thread_id();
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        queues()[queue->thread] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

// Frame widths around the client area of a window (caller holds the lock).
struct Insets {
    LONG left, top, right, bottom;
};
// A window of 656 by 539 with a thick frame, caption and menu has insets of 8, 51, 8 and 8, which
// leaves a client area of 640 by 480. A scroll bar takes 17 more from the right or bottom. The
// menu of a child window takes no room.
Insets insets_of(const KpWindow& w)
{
    const LONG frame = (w.style & WS_THICKFRAME) ? 8 : (w.style & WS_BORDER) ? 1 : 0;
    const LONG caption = (w.style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    const LONG menu = (w.menu && !(w.style & WS_CHILD)) ? 20 : 0;
    const LONG vscroll = (w.style & WS_VSCROLL) ? 17 : 0;
    const LONG hscroll = (w.style & WS_HSCROLL) ? 17 : 0;
    return {frame, frame + caption + menu, frame + vscroll, frame + hscroll};
}

LONG client_width(const KpWindow& w)
{
    const Insets in = insets_of(w);
    const LONG width = w.rect.right - w.rect.left - in.left - in.right;
    // A minimized window has no client area, and one smaller than its frame gives 0, not a
    // negative width.
    return (w.style & WS_MINIMIZE) || width < 0 ? 0 : width;
}
LONG client_height(const KpWindow& w)
{
    const Insets in = insets_of(w);
    const LONG height = w.rect.bottom - w.rect.top - in.top - in.bottom;
    return (w.style & WS_MINIMIZE) || height < 0 ? 0 : height;
}

std::shared_ptr<KpWindow> find_locked(HWND window)
{
    auto it = windows().find(reinterpret_cast<uintptr_t>(window));
    return it == windows().end() ? nullptr : it->second;
}

// The screen position of a window's top-left corner (caller holds the lock).
POINT screen_origin(const KpWindow& w)
{
    // A rectangle is stored relative to the parent's client area, so the parents' positions and
    // insets are added up recursively. A child at 10, 20 in a top-level window at 100, 100 with a
    // thick frame and caption lies at 100 + 8 + 10 = 118 and 100 + 31 + 20 = 151.
    POINT p{w.rect.left, w.rect.top};
    if (auto parent = find_locked(w.parent)) {
        const POINT q = screen_origin(*parent);
        const Insets in = insets_of(*parent);
        p.x += q.x + in.left;
        p.y += q.y + in.top;
    }
    return p;
}

// Keeps the low 16 bits of each value: 640 and 480 give 0x01E00280. The unsigned casts stop a
// negative low value from spreading its sign into the high half, so -32000 becomes 0x8300.
LPARAM pack(LONG low, LONG high) { return LPARAM((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16)); }

// Calls a window's procedure on the owner thread, converting text handed in the other form.
LRESULT call_proc(const std::shared_ptr<KpWindow>& w, UINT message, WPARAM wparam, LPARAM lparam, bool ansi)
{
    // A window with neither a procedure nor the built-in edit behaviour answers 0 to everything.
    if (!w->proc && !w->edit) return 0;
    auto invoke = [&](WPARAM wp, LPARAM lp) {
        return w->edit ? kp_edit_proc(w->handle, message, wp, lp) : w->proc(w->handle, message, wp, lp);
    };
    // Only the three text messages handled below are converted; others pass their parameters
    // through unchanged even when the forms differ.
    if (ansi == w->ansi) return invoke(wparam, lparam);
    if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lparam) {
        if (ansi) {
            // The converted copy lives only until the procedure returns, so the procedure must
            // copy any text it wants to keep.
            std::u16string wide = kp_widen(reinterpret_cast<const char*>(lparam));
            return invoke(wparam, reinterpret_cast<LPARAM>(wide.c_str()));
        }
        std::string narrow = kp_narrow(reinterpret_cast<const char16_t*>(lparam));
        return invoke(wparam, reinterpret_cast<LPARAM>(narrow.c_str()));
    }
    if (message == WM_GETTEXT && lparam && wparam > 0) {
        // Read in the window's own form, then hand over in the caller's.
        if (w->ansi) {
            // The buffer has the caller's capacity in characters, and the procedure must return a
            // count below it. Conversion yields one character for each one read, so the text and
            // its terminator then fit the caller's buffer.
            std::string text(wparam, '\0');
            text.resize(size_t(invoke(wparam, reinterpret_cast<LPARAM>(text.data()))));
            const std::u16string wide = kp_widen(text);
            std::memcpy(reinterpret_cast<char16_t*>(lparam), wide.c_str(), (wide.size() + 1) * 2);
            return LRESULT(wide.size());
        }
        std::u16string text(wparam, u'\0');
        text.resize(size_t(invoke(wparam, reinterpret_cast<LPARAM>(text.data()))));
        const std::string narrow = kp_narrow(text);
        std::memcpy(reinterpret_cast<char*>(lparam), narrow.c_str(), narrow.size() + 1);
        return LRESULT(narrow.size());
    }
    return invoke(wparam, lparam);
}

// Answers every message sent to the calling thread.
void answer_sent(const std::shared_ptr<KpQueue>& queue)
{
    for (;;) {
        KpSent* sent;
        {
            // The lock covers only the removal. The procedure runs without it, so it can send
            // messages itself and other threads can go on queueing.
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->sent.empty()) return;
            sent = queue->sent.front();
            queue->sent.pop_front();
        }
        // The window may have been destroyed while the message waited; its sender then gets 0.
        auto w = kp_window_find(sent->window);
        answer(sent, w ? call_proc(w, sent->message, sent->wparam, sent->lparam, sent->ansi) : 0);
    }
}

// Returns only when the message has been handled, or 0 when the window is unknown, has no owner
// thread or belongs to a thread whose queue is closed.
LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool ansi)
{
    auto w = kp_window_find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->thread == 0) return 0;
    // A thread's message to its own window skips the queue, so it runs ahead of anything already
    // waiting there.
    if (w->thread == thread_id()) return call_proc(w, message, wparam, lparam, ansi);

    std::shared_ptr<KpQueue> me = current_queue();
    KpSent sent{window, message, wparam, lparam, ansi, me};
    {
        std::lock_guard<std::mutex> lock(w->queue->mutex);
        // Checked under the same lock as the insertion, since a record added after the queue
        // closed would never be answered.
        if (!w->queue->alive) return 0;
        w->queue->sent.push_back(&sent);
        w->queue->changed.notify_all();
    }
    // While waiting, the sender answers what other threads send to it.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(me->mutex);
            // Waking for incoming messages as well lets two threads send to each other at the same
            // time without both waiting forever. Posted messages also signal here but are left in
            // the queue.
            me->changed.wait(lock, [&] { return sent.done || !me->sent.empty(); });
            if (sent.done) return sent.result;
        }
        answer_sent(me);
    }
}

DWORD now_ms()
{
    using namespace std::chrono;
    // The DWORD wraps around after about 49.7 days, so only differences between two times are
    // meaningful.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

BOOL post(const std::shared_ptr<KpQueue>& queue, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->alive) return 0;
    queue->posted.push_back(MSG{window, message, wparam, lparam, now_ms(), POINT{0, 0}});
    queue->changed.notify_all();
    return 1;
}

bool fits(const MSG& m, HWND window, UINT first, UINT last)
{
    // WM_QUIT belongs to no window, so it passes the window filter; otherwise a loop that reads
    // for one window would not learn that it should end.
    if (window && m.hwnd != window && m.message != WM_QUIT) return false;
    // Two zeros mean no range at all, while any other pair includes both ends.
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// Takes (or only reads) the first posted message that fits; false when none does.
bool take_posted(const std::shared_ptr<KpQueue>& queue, MSG* out, HWND window, UINT first, UINT last, bool remove)
{
    // The caller holds the queue's mutex. Messages that do not fit keep their place, so a filtered
    // read does not disturb the order of the rest.
    for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
        if (!fits(*it, window, first, last)) continue;
        if (out) *out = *it;
        if (remove) queue->posted.erase(it);
        return true;
    }
    return false;
}

// The values are worked out under the lock and sent after it is released, because the procedures
// take the same lock. WM_MOVE carries the corner of the client area, not of the frame.
void notify_move_size(HWND window)
{
    auto w = kp_window_find(window);
    if (!w) return;
    LPARAM size, origin;
    WPARAM kind;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        size = pack(client_width(*w), client_height(*w));
        const Insets in = insets_of(*w);
        origin = pack(w->rect.left + in.left, w->rect.top + in.top);
        kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
    }
    send(window, WM_SIZE, kind, size, false);
    send(window, WM_MOVE, 0, origin, false);
}

HWND create_window(DWORD ex_style, const std::u16string& class_name, const std::u16string& name, DWORD style, int x,
                   int y, int width, int height, HWND parent, HMENU menu, void* parameter)
{
    auto w = std::make_shared<KpWindow>();
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        const std::u16string key = class_key(class_name.c_str());
        // The built-in edit class is recognised before the table is searched and keeps its text in
        // the narrow form; registered classes use the wide form.
        if (key == u"edit") {
            w->edit = true;
            w->ansi = true;
        } else {
            auto it = classes().find(key);
            if (it == classes().end()) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            // The procedure is copied into the window, so unregistering the class later does not
            // affect windows already made.
            w->proc = it->second.info.lpfnWndProc;
        }
        if (parent && reinterpret_cast<uintptr_t>(parent) != kDesktop && !find_locked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        const bool child = (style & WS_CHILD) != 0;
        // A default x sets y to 0 as well, and a default width replaces the height too: 640 by 480
        // for a top-level window, nothing for a child.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = child ? 0 : 640;
            height = child ? 0 : 480;
        }
        w->handle = reinterpret_cast<HWND>(g_next_window);
        g_next_window += 4;
        w->class_name = class_name;
        // A window whose parent is the desktop is stored with none, so a null parent is the one
        // mark of a top-level window.
        w->parent = reinterpret_cast<uintptr_t>(parent) == kDesktop ? nullptr : parent;
        w->menu = menu;
        w->style = style;
        w->ex_style = ex_style;
        w->rect = RECT{x, y, x + width, y + height};
        w->restored = w->rect;
        if (w->ansi) w->text_a = kp_narrow(name);
        else w->text_w = name;
    }
    w->thread = thread_id();
    // current_queue may take g_kp_window_lock, so this stands between the two locked blocks;
    // inside either it would deadlock.
    w->queue = current_queue();
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        // The window is entered before WM_CREATE so that its procedure can already use the handle.
        windows()[reinterpret_cast<uintptr_t>(w->handle)] = w;
    }
    // The strings point to this function's arguments and are valid only while WM_CREATE is being
    // handled.
    CREATESTRUCTW create{parameter, nullptr, menu, parent, height, width, y, x, LONG(style), name.c_str(),
                         class_name.c_str(), ex_style};
    // A procedure refuses creation by returning -1. The window is then destroyed in the usual way,
    // so it still gets WM_DESTROY, and its handle is not used again.
    if (call_proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create), false) == -1) {
        DestroyWindow(w->handle);
        return nullptr;
    }
    notify_move_size(w->handle);
    return w->handle;
}

// The caller has already set destroying. A window gets WM_DESTROY before its children do and
// leaves the table after them, so its handle still works while they are being destroyed.
void destroy_tree(const std::shared_ptr<KpWindow>& w)
{
    send(w->handle, WM_DESTROY, 0, 0, w->ansi);
    std::vector<std::shared_ptr<KpWindow>> children;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        for (auto& [handle, other] : windows()) {
            if (other->parent == w->handle && !other->destroying) {
                // Marked under the lock, so a DestroyWindow on this child from a handler returns
                // at once and the child is not destroyed twice.
                other->destroying = true;
                children.push_back(other);
            }
        }
    }
    for (auto& child : children) destroy_tree(child);
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        windows().erase(reinterpret_cast<uintptr_t>(w->handle));
        if (g_focus == w->handle) g_focus = nullptr;
        // For a child window the menu parameter conventionally holds a control id, not a menu, so
        // only other windows give up their menu here.
        if (!(w->style & WS_CHILD)) menu = w->menu;
    }
    if (menu) kp_menu_destroy(menu);
}

template <class C>
BOOL set_text(KpWindow& w, const C* text)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    // The character type picks the form the text arrives in. Whichever form comes in, the one that
    // w.ansi selects is filled, and readers must use only that one.
    if constexpr (sizeof(C) == 1) {
        w.text_a = text ? text : "";
        w.text_w.clear();
        if (!w.ansi) w.text_w = kp_widen(w.text_a);
    } else {
        w.text_w = text ? std::u16string(text) : std::u16string();
        w.text_a.clear();
        if (w.ansi) w.text_a = kp_narrow(w.text_w);
    }
    return 1;
}

template <class C>
LRESULT get_text(KpWindow& w, C* out, WPARAM capacity)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    std::basic_string<C> text;
    if constexpr (sizeof(C) == 1) text = w.ansi ? w.text_a : kp_narrow(w.text_w);
    else text = w.ansi ? kp_widen(w.text_a) : w.text_w;
    if (!out || capacity == 0) return 0;
    // The capacity includes the terminator: "Hello" with a capacity of 4 gives "Hel" and returns
    // 3. The zero test above has to come first, or the subtraction would wrap.
    const size_t n = text.size() < capacity - 1 ? text.size() : size_t(capacity - 1);
    std::memcpy(out, text.data(), n * sizeof(C));
    out[n] = 0;
    return LRESULT(n);
}

// The type parameter says how the text pointer in lparam is read. Messages not listed in the
// switch are answered with 0.
template <class C>
LRESULT default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = kp_window_find(window);
    if (!w) return 0;
    switch (message) {
    case WM_SETTEXT: return set_text(*w, reinterpret_cast<const C*>(lparam));
    case WM_GETTEXT: return get_text(*w, reinterpret_cast<C*>(lparam), wparam);
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        // Conversion keeps the number of characters, so the length is the same for narrow and wide
        // callers.
        return LRESULT(w->ansi ? w->text_a.size() : w->text_w.size());
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
    }
}

// A rectangle of a window, read under the lock.
template <class F>
BOOL read_rect(HWND window, RECT* rect, F read)
{
    auto w = kp_window_find(window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    *rect = read(*w);
    return 1;
}

BOOL has_style(HWND window, DWORD bit)
{
    // The lookup takes and releases the window lock itself, so it must come before the lock below.
    auto w = kp_window_find(window);
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    return w && (w->style & bit) != 0;
}

}  // namespace

// The shared pointer keeps the record in existence even after the window has left the table. It
// does not protect the fields, so changeable ones still have to be read under the lock.
std::shared_ptr<KpWindow> kp_window_find(HWND window)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    return find_locked(window);
}

std::string kp_narrow(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each 16-bit unit outside ASCII becomes one question mark, so a character stored as a
    // surrogate pair gives two.
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

std::u16string kp_widen(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and pass the
    // test as ASCII.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?';
    return out;
}

// ---- classes and windows ----

KP_API ATOM RegisterClassW(const WNDCLASSW* window_class)
{
    if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string key = class_key(window_class->lpszClassName);
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    // The name "edit" is reserved, since create_window would never look such an entry up.
    if (key == u"edit" || classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    classes()[key] = ClassEntry{*window_class, window_class->lpszClassName};
    // The caller's name may not last, so the pointer is moved to the entry's own copy. This has to
    // follow the insertion, because moving a short string changes the address of its characters.
    classes()[key].info.lpszClassName = classes()[key].name.c_str();
    classes()[key].info.lpszMenuName = nullptr;
    return g_next_atom++;
}

KP_API BOOL UnregisterClassW(const char16_t* class_name, HINSTANCE)
{
    if (!class_name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    if (classes().erase(class_key(class_name)) == 0) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    return 1;
}

KP_API HINSTANCE LoadLibraryA(const char*)
{
    // No library can be loaded, and callers are told that the module was not found.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

KP_API void* GetProcAddress(HINSTANCE, const char*) { return nullptr; }

KP_API BOOL FreeLibrary(HINSTANCE module) { return module ? 1 : 0; }

namespace {

// Records the instance a window was made with (GetWindowLongPtrW answers it).
HWND keep_instance(HWND window, HINSTANCE instance)
{
    // A failed creation passes through as null, which is not in the table.
    if (auto w = kp_window_find(window)) {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        w->instance = instance;
    }
    return window;
}

}  // namespace

KP_API HWND CreateWindowExW(DWORD ex_style, const char16_t* class_name, const char16_t* window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            void* parameter)
{
    if (!class_name) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return keep_instance(create_window(ex_style, class_name, window_name ? window_name : u"", style, x, y, width,
                                       height, parent, menu, parameter),
                         instance);
}

KP_API HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            void* parameter)
{
    if (!class_name) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The names are widened first, so WM_CREATE carries wide strings for windows made through this
    // call too.
    return keep_instance(create_window(ex_style, kp_widen(class_name), kp_widen(window_name ? window_name : ""),
                                       style, x, y, width, height, parent, menu, parameter),
                         instance);
}

KP_API BOOL DestroyWindow(HWND window)
{
    auto w = kp_window_find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Only the owner thread may destroy a window. Its children may belong to other threads, and
    // their WM_DESTROY is then sent across.
    if (w->thread != thread_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        // A procedure that calls this again while handling WM_DESTROY gets success and no second
        // round of destruction.
        if (w->destroying) return 1;
        w->destroying = true;
    }
    destroy_tree(w);
    return 1;
}

KP_API BOOL IsWindow(HWND window) { return kp_window_find(window) != nullptr; }

KP_API HWND GetDesktopWindow()
{
    // The static initializer runs once even when threads race. It takes the window lock, so this
    // must not be called with that lock held.
    static const bool made = [] {
        // Copied from a string, not a literal: g++ 12 inlining the literal's assignment at
        // link time takes it for 16 bytes and warns of a read past its 14.
        static const std::u16string kDesktopClass = u"#32769";
        auto w = std::make_shared<KpWindow>();
        w->handle = reinterpret_cast<HWND>(kDesktop);
        w->class_name = kDesktopClass;
        w->rect = RECT{0, 0, kDesktopWidth, kDesktopHeight};
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        windows()[kDesktop] = w;
        return true;
    }();
    (void)made;
    return reinterpret_cast<HWND>(kDesktop);
}

KP_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    auto w = kp_window_find(window);
    if (!w || w->thread == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        w->rect = RECT{x, y, x + width, y + height};
        // The restored rectangle follows only moves made in the normal state, so moving a
        // maximized window does not change where it returns to.
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->restored = w->rect;
    }
    notify_move_size(window);
    return 1;
}

KP_API BOOL GetWindowRect(HWND window, RECT* rect)
{
    return read_rect(window, rect, [](const KpWindow& w) {
        const POINT p = screen_origin(w);
        return RECT{p.x, p.y, p.x + (w.rect.right - w.rect.left), p.y + (w.rect.bottom - w.rect.top)};
    });
}

KP_API BOOL GetClientRect(HWND window, RECT* rect)
{
    return read_rect(window, rect, [](const KpWindow& w) { return RECT{0, 0, client_width(w), client_height(w)}; });
}

KP_API BOOL IsZoomed(HWND window) { return has_style(window, WS_MAXIMIZE); }
KP_API BOOL IsIconic(HWND window) { return has_style(window, WS_MINIMIZE); }

KP_API BOOL ShowWindow(HWND window, int command)
{
    auto w = kp_window_find(window);
    if (!w || w->thread == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool changed = false;
    BOOL was_visible;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        was_visible = (w->style & WS_VISIBLE) != 0;
        // The state before this call decides both whether anything changes and whether the current
        // rectangle is worth saving.
        const DWORD state = w->style & (WS_MAXIMIZE | WS_MINIMIZE);
        if (command == SW_HIDE) w->style &= ~WS_VISIBLE;
        else w->style |= WS_VISIBLE;
        if (command == SW_MAXIMIZE && !(state & WS_MAXIMIZE)) {
            // Saved only when leaving the normal state. A window of 300 by 200 that is maximized,
            // then minimized, then restored comes back at 300 by 200, because the second step does
            // not overwrite the saved rectangle.
            if (!state) w->restored = w->rect;
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            auto parent = find_locked(w->parent);
            w->rect = parent ? RECT{0, 0, client_width(*parent), client_height(*parent)}
                             : RECT{0, 0, kDesktopWidth, kDesktopHeight};
            changed = true;
        } else if (command == SW_MINIMIZE && !(state & WS_MINIMIZE)) {
            if (!state) w->restored = w->rect;
            w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            // Minimized windows keep a 160 by 28 rectangle far outside the desktop.
            w->rect = RECT{-32000, -32000, -32000 + 160, -32000 + 28};
            changed = true;
        } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && state) {
            w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            w->rect = w->restored;
            changed = true;
        }
    }
    // Sent after the lock is released, and only for a change of state; showing or hiding alone
    // sends nothing.
    if (changed) notify_move_size(window);
    return was_visible;
}

KP_API HWND SetFocus(HWND window)
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    if (window && !find_locked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = g_focus;
    // There is one focus for the whole process. A null window clears it, and no message is sent
    // about the change.
    g_focus = window;
    return previous;
}

KP_API HWND GetFocus()
{
    std::lock_guard<std::mutex> lock(g_kp_window_lock);
    return g_focus;
}

KP_API BOOL SetWindowTextA(HWND window, const char* text)
{
    // The text travels as a message, so the window's own procedure can act on it and another
    // thread's window is changed on its own thread.
    return BOOL(send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""), true));
}
KP_API BOOL SetWindowTextW(HWND window, const char16_t* text)
{
    return BOOL(send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u""), false));
}
KP_API int GetWindowTextA(HWND window, char* text, int capacity)
{
    if (!text || capacity <= 0) return 0;
    // Leaves an empty string for the caller if the message never reaches a procedure.
    text[0] = 0;
    return int(send(window, WM_GETTEXT, WPARAM(capacity), reinterpret_cast<LPARAM>(text), true));
}
KP_API int GetWindowTextW(HWND window, char16_t* text, int capacity)
{
    if (!text || capacity <= 0) return 0;
    text[0] = 0;
    return int(send(window, WM_GETTEXT, WPARAM(capacity), reinterpret_cast<LPARAM>(text), false));
}
KP_API int GetWindowTextLengthA(HWND window) { return int(send(window, WM_GETTEXTLENGTH, 0, 0, true)); }
KP_API int GetWindowTextLengthW(HWND window) { return int(send(window, WM_GETTEXTLENGTH, 0, 0, false)); }

// ---- messages ----

KP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return send(window, message, wparam, lparam, false);
}

KP_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return send(window, message, wparam, lparam, true);
}

KP_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Without a window the message goes to the calling thread's own queue, which is made if
    // needed.
    if (!window) return post(current_queue(), nullptr, message, wparam, lparam);
    auto w = kp_window_find(window);
    if (!w || !w->queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return post(w->queue, window, message, wparam, lparam);
}

KP_API BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<KpQueue> queue;
    {
        std::lock_guard<std::mutex> lock(g_kp_window_lock);
        auto it = queues().find(thread);
        // Only a thread that already has a queue can be found. The copied pointer keeps the queue
        // in existence if the thread ends now; post then sees it closed and returns 0.
        if (it != queues().end()) queue = it->second;
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    return post(queue, nullptr, message, wparam, lparam);
}

KP_API BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last)
{
    std::shared_ptr<KpQueue> me = current_queue();
    for (;;) {
        // Sent messages are answered before any posted one is taken, again after each wake-up.
        answer_sent(me);
        std::unique_lock<std::mutex> lock(me->mutex);
        MSG m{};
        if (take_posted(me, &m, window, first, last, true)) {
            if (message) *message = m;
            return m.message == WM_QUIT ? 0 : 1;
        }
        // A message may have been sent between answer_sent and the lock. Going round releases the
        // lock, which answer_sent needs.
        if (!me->sent.empty()) continue;
        // The lock is held from the checks until the wait begins, so no signal falls between them.
        // A needless wake-up just runs the checks again.
        me->changed.wait(lock);
    }
}

KP_API BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove)
{
    std::shared_ptr<KpQueue> me = current_queue();
    answer_sent(me);
    std::lock_guard<std::mutex> lock(me->mutex);
    // Never waits for a message. Without PM_REMOVE the message stays queued and a later read finds
    // it again.
    return take_posted(me, message, window, first, last, (remove & PM_REMOVE) != 0) ? 1 : 0;
}

KP_API BOOL TranslateMessage(const MSG*) { return 0; }

KP_API LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd) return 0;
    auto w = kp_window_find(message->hwnd);
    // Only the owner thread may run the procedure, so a message for another thread's window is
    // dropped here.
    if (!w || w->thread != thread_id()) return 0;
    return call_proc(w, message->message, message->wParam, message->lParam, false);
}

KP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return default_proc<char16_t>(window, message, wparam, lparam);
}

KP_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return default_proc<char>(window, message, wparam, lparam);
}
