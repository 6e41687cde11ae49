// The SDK log window and the edit-control log.
//
// Text is staged (line feeds become CR LF, Shift-JIS pairs stay whole) into 4096 bytes, then
// appended to the object's buffer under its lock; when it does not fit, the oldest quarter of
// the buffer (at most 128 KiB) is dropped. A flush hands the text added since the last flush
// to the edit control at the end of its text; after a cut or a clear the control is emptied
// and refilled with the whole buffer.
//
// The log window's control belongs to the thread that opened it. A thread never holds the
// object lock while it waits for the window thread: a flush asks the window thread (by a sent
// message) to hand the text over, and the window thread does so under the lock with messages
// to its own control, which take no wait. So the window's menu commands, which take the lock
// on the window thread, can never wait on a flushing thread that waits on them.
#include "sl/put_ctty.h"

#include <cstring>
#include <new>

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_printf.h"

namespace qel {

template <class K1, class K2>
struct t_compare {
    static int compare(const K1& a, const K2& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

// A map from keys to values on the SDK's AVL tree; nodes {left, right, key, value} come from
// the allocator A. The record is the root word and a recursive spin lock (the map lock).
template <class K, class V, class C, class A>
class t_instance_map {
public:
    struct node_t {
        avl_link links;
        K key;
        V value;
    };
    static_assert(sizeof(node_t) == 32);

    struct linker_t {
        static avl_link* links(node_t* n) { return &n->links; }
        static node_t* element(avl_link* l) { return reinterpret_cast<node_t*>(l); }
        static uint16_t right_tag() { return 0; }
        static int compare(const void* key, const avl_link* node)
        {
            return C::compare(*static_cast<const K*>(key), reinterpret_cast<const node_t*>(node)->key);
        }
    };

    constexpr t_instance_map() = default;
    ~t_instance_map()
    {
        while (tree.root) {
            node_t* n = linker_t::element(avl::ptr(tree.root));
            tree.erase(n, n->key);
            A::free(n);
        }
    }
    t_instance_map(const t_instance_map&) = delete;
    t_instance_map& operator=(const t_instance_map&) = delete;

    // Under the map lock. A node that cannot be allocated is a failed check; an existing key
    // leaves the map unchanged and the new node is freed.
    void insert(const K& key, V value)
    {
        auto* n = static_cast<node_t*>(A::allocate(sizeof(node_t)));
        if (!n) {
            sl::check_failed(sl::check_kind::NRETAIL_BREAK, kSource, 156);
            return;
        }
        n->key = key;
        n->value = value;
        lock.lock();
        const bool linked = tree.insert(n, key);
        lock.unlock();
        if (!linked) A::free(n);
    }
    V find(const K& key)
    {
        lock.lock();
        node_t* n = tree.find(key);
        V value = n ? n->value : V();
        lock.unlock();
        return value;
    }
    void erase(const K& key)
    {
        lock.lock();
        node_t* n = tree.find(key);
        if (n) tree.erase(n, key);
        lock.unlock();
        if (n) A::free(n);
    }

    t_avl_tree<node_t, K, linker_t> tree;
    recursive_spinlock_t lock;

private:
    static constexpr const char* kSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_instance_map";
};

}  // namespace qel

namespace put {

namespace {

using instance_map_t = qel::t_instance_map<uint64_t, ctty*, qel::t_compare<uint64_t, uint64_t>, ctty::heap_allocator_t>;

// The module's one instance map, empty at load; at unload its lock runs its check and every
// node left is freed.
constinit instance_map_t g_instances;

uint64_t key_of(HWND window) { return reinterpret_cast<uint64_t>(window); }

constexpr uint32_t kStageSize = 4096;
constexpr uint32_t kDirty = 1;
constexpr uint32_t kRefill = 2;
constexpr char16_t kClassName[] = u"QEL_PUT_CTTY_CLASS";
// "ＭＳ ゴシック" in Shift-JIS.
constexpr char kFaceName[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

bool lead_byte(uint8_t c) { return c >= 0x80; }

// Stages text for the buffer: a line feed becomes CR LF, a byte of 0x80 or above is copied
// with the byte after it (a lead byte before the terminator ends the text). The staged text
// and its terminator stay within the staging area: what does not fit whole is left off.
uint32_t stage(const char* text, char (&out)[kStageSize])
{
    uint32_t n = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "");
    while (*s) {
        if (lead_byte(*s)) {
            if (s[1] == 0 || n + 2 > kStageSize - 1) break;
            out[n++] = char(s[0]);
            out[n++] = char(s[1]);
            s += 2;
        } else if (*s == '\n') {
            if (n + 2 > kStageSize - 1) break;
            out[n++] = '\r';
            out[n++] = '\n';
            ++s;
        } else {
            if (n + 1 > kStageSize - 1) break;
            out[n++] = char(*s++);
        }
    }
    out[n] = 0;
    return n;
}

// The longest start of staged text within `limit` bytes that splits no two-byte character.
uint32_t whole_prefix(const char* staged, uint32_t n, uint32_t limit)
{
    uint32_t at = 0;
    while (at < n) {
        const uint32_t unit = lead_byte(uint8_t(staged[at])) ? 2 : 1;
        if (at + unit > limit) break;
        at += unit;
    }
    return at;
}

// The buffer fields that ctty and edit_tty share.
struct text_buffer {
    char* buffer;
    uint32_t& length;
    uint32_t& shown;
    uint32_t& dirty;
    uint32_t capacity;
    uint32_t trim;

    // Appends staged text (caller holds the lock). While text and terminator would not leave a
    // byte spare, the oldest `trim` bytes are dropped (one more when `keep_pairs` and the byte
    // at the cut is 0x80 or above); text that does not fit an empty buffer is cut. True when
    // old text was dropped: the control must then be emptied and refilled.
    bool append(const char* staged, uint32_t n, bool keep_pairs)
    {
        bool cut = false;
        while (length > 0 && uint64_t(length) + n + 1 >= capacity) {
            uint32_t drop = trim;
            if (keep_pairs && drop < length && lead_byte(uint8_t(buffer[drop]))) ++drop;
            if (drop == 0 || drop > length) drop = length;
            std::memmove(buffer, buffer + drop, length - drop);
            length -= drop;
            buffer[length] = 0;
            cut = true;
        }
        if (uint64_t(n) + 1 >= capacity) n = whole_prefix(staged, n, capacity >= 2 ? capacity - 2 : 0);
        if (cut) {
            shown = 0;
            dirty = kRefill;
        }
        if (capacity == 0) return cut;
        std::memcpy(buffer + length, staged, n);
        length += n;
        buffer[length] = 0;
        if (dirty != kRefill) dirty = kDirty;
        return cut;
    }

    // Hands the text not yet shown to an edit control at the end of its text, or, when the
    // control must be refilled, in place of all of it (caller holds the lock).
    void send_pending(HWND control)
    {
        if (dirty == kRefill) SendMessageW(control, EM_SETSEL, 0, -1);
        else SendMessageW(control, EM_SETSEL, shown, shown);
        SendMessageA(control, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(buffer + shown));
        shown = length;
        dirty = 0;
    }

    void empty()
    {
        length = shown = 0;
        buffer[0] = 0;
    }
};

text_buffer buffer_of(ctty* c) { return {c->buffer, c->length, c->shown, c->dirty, c->capacity, c->trim}; }
text_buffer buffer_of(edit_tty* e) { return {e->buffer, e->length, e->shown, e->dirty, e->capacity, e->trim}; }

// The buffer of `size` bytes (at least one), zero-terminated, or null.
char* make_buffer(uint64_t size, uint32_t* capacity, uint32_t* trim)
{
    char* buffer = static_cast<char*>(qel::sl::mem_alloc(size ? size : 1, 16));
    if (buffer) buffer[0] = 0;
    *capacity = buffer ? uint32_t(size) : 0;
    *trim = *capacity >> 2 < 0x20000u ? *capacity >> 2 : 0x20000u;
    return buffer;
}

template <class T>
void print_into(T* object, bool utf8, const char* format, va_list args)
{
    char text[kStageSize];
    qel::sl::vsnprintf(text, sizeof text, format, args);
    if (utf8) object->puts_utf8(text);
    else object->puts(text);
}

template <class T>
void puts_converted(T* object, const char* text)
{
    char converted[kStageSize];
    converted[0] = 0;
    qel::sl::utf8_to_sjis(converted, sizeof converted, text ? text : "");
    object->puts(converted);
}

uint16_t low_word(uint64_t v) { return uint16_t(v & 0xFFFF); }
uint16_t high_word(uint64_t v) { return uint16_t((v >> 16) & 0xFFFF); }

}  // namespace

// ---- put::ctty ----

void* ctty::heap_allocator_t::allocate(uint64_t size) { return qel::sl::mem_alloc(size, 16); }
void ctty::heap_allocator_t::free(void* block) { qel::sl::mem_free(block); }

ctty* ctty::create(const char* title, const param_t* params)
{
    void* memory = qel::sl::mem_alloc(sizeof(ctty), 16);
    if (!memory) return nullptr;
    ctty* c = new (memory) ctty();
    c->title = qel::t_string<char>(title ? title : "");

    const param_t defaults;
    const param_t& p = params ? *params : defaults;
    c->x = p.x;
    c->y = p.y;
    c->width = p.width;
    c->height = p.height;
    c->parent = p.parent ? p.parent : GetDesktopWindow();

    c->buffer = make_buffer(p.buffer_size, &c->capacity, &c->trim);
    c->length = c->shown = 0;
    c->dirty = kDirty;
    c->flags = p.flags;

    // Every creation registers the class; a second registration fails and changes nothing.
    WNDCLASSW window_class{};
    window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    window_class.lpfnWndProc = &ctty::wnd_proc;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = kClassName;
    RegisterClassW(&window_class);

    LOGFONTA font{};
    font.lfHeight = p.font_height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    qel::sl::text_copy_bounded(font.lfFaceName, LF_FACESIZE, kFaceName);
    c->font = CreateFontIndirectA(&font);
    return c;
}

void ctty::destroy(ctty* object)
{
    if (!object) return;
    if (object->frame != none) {
        const HWND frame = object->frame;
        DestroyWindow(frame);
        // A window of another thread cannot be destroyed from here; its messages must not
        // find the object once it is gone.
        if (object->frame != none) detach(frame);
    }
    qel::sl::mem_free(object->buffer);
    if (object->font) DeleteObject(object->font);
    object->~ctty();
    qel::sl::mem_free(object);
}

void ctty::open_window()
{
    lock.lock();
    if (edit != none) {
        lock.unlock();
        return;
    }
    HMENU menu = nullptr;
    if (!(flags & NO_MENU)) {
        menu = CreateMenu();
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, COMMAND_CLEAR, u"ログ削除");
        AppendMenuW(popup, MF_STRING, COMMAND_COPY_ALL, u"全体をコピー");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"コマンド");
    }
    char16_t title16[256];
    title16[0] = 0;
    qel::sl::utf8_to_utf16(title16, 256, title.c_str());
    // WM_CREATE stores the frame handle.
    const DWORD style = (flags & CHILD_WINDOW) ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    CreateWindowExW(0, kClassName, title16, style, x, y, width, height, parent, menu, nullptr, this);

    const HWND control = CreateWindowExA(
        0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_MULTILINE, 0, 0,
        width, height, frame, nullptr, nullptr, nullptr);
    edit = control ? control : none;
    SendMessageW(edit, EM_LIMITTEXT, capacity, 0);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    RECT client{};
    GetClientRect(frame, &client);
    MoveWindow(edit, 0, 0, client.right, client.bottom, 1);
    SetWindowTextA(edit, "");
    if (parent != GetDesktopWindow()) SetFocus(parent);
    dirty = kDirty;
    shown = 0;
    lock.unlock();
}

void ctty::close_window()
{
    lock.lock();
    if (frame != none) {
        DestroyWindow(frame);
        dirty = 0;
    }
    lock.unlock();
}

bool ctty::is_open()
{
    g_instances.lock.lock();
    const bool open = frame != none;
    g_instances.lock.unlock();
    return open;
}

void ctty::move_window(int32_t new_x, int32_t new_y, int32_t new_width, int32_t new_height)
{
    // The window thread stores the new position through its messages and takes the lock for
    // it; the lock is not held while it does.
    lock.lock();
    const HWND target = frame;
    lock.unlock();
    if (target != none) MoveWindow(target, new_x, new_y, new_width, new_height, 1);
}

void ctty::get_rect(int32_t* top, int32_t* left, int32_t* right, int32_t* bottom)
{
    lock.lock();
    *top = y;
    *left = x;
    *right = x + width;
    *bottom = y + height;
    lock.unlock();
}

void ctty::puts(const char* text)
{
    if (!buffer) return;
    char staged[kStageSize];
    const uint32_t n = stage(text, staged);
    lock.lock();
    // After a cut the control is emptied and refilled on its own thread.
    if (buffer_of(this).append(staged, n, true) && frame != none) PostMessageW(frame, MESSAGE_EMPTY, 0, 0);
    lock.unlock();
    if (flags & FLUSH_EVERY_APPEND) flush();
}

void ctty::puts_utf8(const char* text) { puts_converted(this, text); }

void ctty::vprintf(const char* format, va_list args) { print_into(this, false, format, args); }
void ctty::vprintf_utf8(const char* format, va_list args) { print_into(this, true, format, args); }

void ctty::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void ctty::printf_utf8(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf_utf8(format, args);
    va_end(args);
}

void ctty::flush()
{
    lock.lock();
    if (dirty == 0) {
        lock.unlock();
        return;
    }
    const HWND target = frame;
    if (target == none) {
        shown = length;
        dirty = 0;
        lock.unlock();
        return;
    }
    lock.unlock();
    // The window thread hands the text over; this thread waits without the lock.
    SendMessageW(target, MESSAGE_FLUSH, 0, 0);
}

void ctty::flush_on_window_thread()
{
    lock.lock();
    if (dirty != 0 && edit != none && buffer) buffer_of(this).send_pending(edit);
    lock.unlock();
}

void ctty::clear()
{
    lock.lock();
    if (frame != none) PostMessageW(frame, MESSAGE_EMPTY, 0, 0);
    dirty = kRefill;
    if (buffer) buffer_of(this).empty();
    lock.unlock();
}

ctty* ctty::find(HWND window) { return g_instances.find(key_of(window)); }
void ctty::attach(HWND window, ctty* object) { g_instances.insert(key_of(window), object); }
void ctty::detach(HWND window) { g_instances.erase(key_of(window)); }

LRESULT ctty::wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        if (auto* object = static_cast<ctty*>(create ? create->lpCreateParams : nullptr)) {
            object->lock.lock();
            object->frame = window;
            object->lock.unlock();
            attach(window, object);
        }
    } else if (ctty* object = find(window)) {
        object->handle_message(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void ctty::handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        lock.lock();
        edit = frame = none;
        lock.unlock();
        detach(window);
        break;
    case WM_MOVE:
        if (!IsZoomed(window) && !IsIconic(window)) {
            RECT r{};
            GetWindowRect(window, &r);
            lock.lock();
            x = r.left;
            y = r.top;
            lock.unlock();
        }
        break;
    case WM_SIZE: {
        lock.lock();
        const HWND control = edit;
        lock.unlock();
        if (control != none) MoveWindow(control, 0, 0, low_word(uint64_t(lparam)), high_word(uint64_t(lparam)), 1);
        if (wparam == SIZE_RESTORED) {
            RECT r{};
            GetWindowRect(window, &r);
            lock.lock();
            x = r.left;
            y = r.top;
            width = r.right - r.left;
            height = r.bottom - r.top;
            lock.unlock();
        }
        break;
    }
    case WM_COMMAND:
        if (low_word(wparam) == COMMAND_CLEAR) {
            lock.lock();
            SetWindowTextA(edit, "");
            dirty = kDirty;
            if (buffer) buffer_of(this).empty();
            lock.unlock();
        } else if (low_word(wparam) == COMMAND_COPY_ALL) {
            lock.lock();
            const int n = GetWindowTextLengthW(edit);
            SendMessageW(edit, EM_SETSEL, 0, n);
            SendMessageW(edit, WM_COPY, 0, 0);
            SendMessageW(edit, EM_SETSEL, WPARAM(n), n);
            lock.unlock();
        }
        break;
    case MESSAGE_EMPTY:
        // Posted after a cut or a clear: empty the control, then refill it with the buffer,
        // whatever a flush did in between.
        lock.lock();
        SetWindowTextA(edit, "");
        shown = 0;
        dirty = kDirty;
        flush_on_window_thread();
        lock.unlock();
        break;
    case MESSAGE_FLUSH:
        flush_on_window_thread();
        break;
    default:
        break;
    }
}

// ---- put::edit_tty ----

edit_tty* edit_tty::create(HWND edit_control, uint64_t buffer_size)
{
    auto* e = new (std::nothrow) edit_tty();
    if (!e) return nullptr;
    e->edit = edit_control;
    e->buffer = make_buffer(buffer_size, &e->capacity, &e->trim);
    e->dirty = kDirty;
    return e;
}

void edit_tty::destroy(edit_tty* object)
{
    if (!object) return;
    qel::sl::mem_free(object->buffer);
    delete object;
}

void edit_tty::puts(const char* text)
{
    if (!buffer) return;
    char staged[kStageSize];
    const uint32_t n = stage(text, staged);
    lock.lock();
    buffer_of(this).append(staged, n, false);
    lock.unlock();
    flush();
}

void edit_tty::puts_utf8(const char* text) { puts_converted(this, text); }

void edit_tty::vprintf(const char* format, va_list args) { print_into(this, false, format, args); }
void edit_tty::vprintf_utf8(const char* format, va_list args) { print_into(this, true, format, args); }

void edit_tty::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void edit_tty::printf_utf8(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf_utf8(format, args);
    va_end(args);
}

void edit_tty::flush()
{
    lock.lock();
    if (dirty != 0 && buffer) buffer_of(this).send_pending(edit);
    lock.unlock();
}

void edit_tty::clear()
{
    lock.lock();
    SetWindowTextA(edit, "");
    if (buffer) buffer_of(this).empty();
    lock.unlock();
}

}  // namespace put
