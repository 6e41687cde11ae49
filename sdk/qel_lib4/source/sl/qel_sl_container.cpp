// SDK containers: failure reports, the AVL tree core, the sorted u16 search and name keys.
#include "sl/qel_sl_container.h"

#include <cstdlib>

#include "sl/qel_sl.h"
#include "qel_sl_support.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_printf.h"

namespace qel {
namespace container_detail {

namespace {

const char* const kPointerListSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_pointer_list";
const char* const kStaticVectorSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_static_vector";
const char* const kVectorSource = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_vector";

// Appends s at p within the buffer end e; returns the new position.
char* append(char* p, char* e, const char* s)
{
    while (*s && p < e) *p++ = *s++;
    return p;
}

}  // namespace

name_text::name_text(const char* head, const char* a, const char* b, const char* c, int number)
{
    char* p = text;
    char* e = text + sizeof text - 1;
    p = append(p, e, head);
    p = append(p, e, "<");
    bool first = true;
    for (const char* part : {a, b, c}) {
        if (!part) continue;
        if (!first) p = append(p, e, ",");
        p = append(p, e, part);
        first = false;
    }
    if (number >= 0) {
        char digits[16];
        qel::sl::snprintf(digits, sizeof digits, "%d", number);
        if (!first) p = append(p, e, ",");
        p = append(p, e, digits);
    }
    // Two closing brackets in a row are written "> >".
    p = append(p, e, (p > text && p[-1] == '>') ? " >" : ">");
    *p = 0;
}

void report_method(const char* cls, const char* method, int line)
{
    qel::sl::print("[!qel_lib         !]%s::%s\n", cls, method);
    qel::sl::support::check(qel::sl::support::nretail_break, kPointerListSource, line);
}

void report_linker(const char* linker, const char* method, bool increment)
{
    qel::sl::print(increment ? "[!qel_lib         !]%s::%s() cannot increment\n"
                             : "[!qel_lib         !]%s::%s() cannot decrement\n",
                   linker, method);
    qel::sl::support::check(qel::sl::support::nretail_break, kPointerListSource, 32);
}

void report_static_full(const char* cls, uint32_t capacity, uint32_t count)
{
    qel::sl::print("[!qel_lib         !]%s::emplace_back failed arrays = %d index = %d\n", cls, int(capacity),
                   int(count));
    qel::sl::support::check(qel::sl::support::nretail_break, kStaticVectorSource, 787);
}

void report_static_idx(const char* cls, const char* method, int idx, int line, bool with_equals)
{
    qel::sl::print(with_equals ? "[!qel_lib         !]%s::%s invalid idx = %d\n"
                               : "[!qel_lib         !]%s::%s invalid idx %d\n",
                   cls, method, idx);
    qel::sl::support::check(qel::sl::support::nretail_break, kStaticVectorSource, line);
}

void report_vector_set(int line)
{
    qel::sl::support::check(qel::sl::support::nretail_assert, kVectorSource, line);
}

void report_vector_new(const char* cls, uint32_t capacity)
{
    qel::sl::print("[!qel_lib         !]%s::set new[] failed arrays = %d\n", cls, int(capacity));
    qel::sl::support::check(qel::sl::support::nretail_break, kVectorSource, 732);
}

void* plain_alloc(uint64_t size, uint64_t alignment) { return qel::sl::support::mem_alloc(size, alignment); }

void plain_free(void* p) { qel::sl::support::mem_free(p); }

}  // namespace container_detail

// ---------------------------------------------------------------------------------------
// AVL tree core.

namespace avl {

namespace {

// A node made its own child would loop every walk for ever: the host's break callback is
// asked (no message) and the link is not written.
bool self_link(const avl_link* n, const avl_link* child)
{
    if (n != child) return false;
    qel::sl::break_to_debugger();
    return true;
}
void set_left(avl_link* n, avl_link* child)
{
    if (!self_link(n, child)) n->left = make(child, tag(n->left));
}
void set_right(avl_link* n, avl_link* child)
{
    if (!self_link(n, child)) n->right = make(child, tag(n->right));
}
avl_link* left(const avl_link* n) { return ptr(n->left); }
avl_link* right(const avl_link* n) { return ptr(n->right); }
void set_balance(avl_link* n, int b) { n->left = make(left(n), uint16_t(int16_t(b))); }

avl_trace_entry* entries(static_vector_header* t) { return static_cast<avl_trace_entry*>(t->data); }

// Pushes one step; a full trace is reported by the static vector and gives false.
bool push(static_vector_header* t, avl_link* n, uint16_t dir)
{
    if (t->count >= t->capacity) {
        qel::container_detail::report_static_full(
            qel::t_static_vector<avl_trace_entry, 24>::name(), t->capacity, t->count);
        return false;
    }
    entries(t)[t->count++].word = make(n, dir);
    return true;
}

// Stores the new top of a rotated subtree where the trace entry above index i points.
void relink(uint64_t* root, static_vector_header* t, uint32_t i, avl_link* top)
{
    if (i == 0) {
        *root = make(top, 0);
        return;
    }
    const avl_trace_entry& p = entries(t)[i - 1];
    if (p.direction() == 0) set_left(p.node(), top);
    else set_right(p.node(), top);
}

avl_link* rotate_right(avl_link* n)
{
    avl_link* l = left(n);
    set_left(n, right(l));
    set_right(l, n);
    return l;
}

avl_link* rotate_left(avl_link* n)
{
    avl_link* r = right(n);
    set_right(n, left(r));
    set_left(r, n);
    return r;
}

// Double rotation at n through its child c (left child when `leftward`); the grandchild
// becomes the top, and the fix-up sets the balances from its old one.
avl_link* rotate_double(avl_link* n, bool leftward)
{
    avl_link* c = leftward ? left(n) : right(n);
    avl_link* top;
    if (leftward) {
        set_left(n, rotate_left(c));
        top = rotate_right(n);
    } else {
        set_right(n, rotate_right(c));
        top = rotate_left(n);
    }
    fix_double_rotation(top);
    return top;
}

}  // namespace

void fix_double_rotation(avl_link* top)
{
    const int b = balance(top);
    if (avl_link* lc = left(top)) set_balance(lc, b == -1 ? +1 : 0);
    if (avl_link* rc = right(top)) set_balance(rc, b == +1 ? -1 : 0);
    set_balance(top, 0);
}

avl_link* find(uint64_t root, const void* key, compare_fn cmp, static_vector_header* trace)
{
    trace->count = 0;
    avl_link* n = ptr(root);
    while (n) {
        int c = cmp(key, n);
        if (c == 0) return n;
        if (!push(trace, n, c < 0 ? 0 : 1)) return nullptr;
        n = c < 0 ? left(n) : right(n);
    }
    return nullptr;
}

bool insert(uint64_t* root, avl_link* node, uint16_t right_tag, const void* key, compare_fn cmp,
            static_vector_header* trace)
{
    trace->count = 0;
    if (!node) {
        qel::sl::break_to_debugger();
        return false;
    }
    avl_link* n = ptr(*root);
    while (n) {
        // The node is linked already: linking it again would make it its own descendant.
        if (n == node) {
            qel::sl::break_to_debugger();
            return false;
        }
        int c = cmp(key, n);
        if (c == 0) return false;
        // A path deeper than the trace links nothing.
        if (!push(trace, n, c < 0 ? 0 : 1)) return false;
        n = c < 0 ? left(n) : right(n);
    }
    node->left = 0;
    node->right = make(nullptr, right_tag);
    relink(root, trace, trace->count, node);
    rebalance_insert(root, trace);
    return true;
}

void rebalance_insert(uint64_t* root, static_vector_header* trace)
{
    for (uint32_t i = trace->count; i-- > 0;) {
        avl_trace_entry e = entries(trace)[i];
        avl_link* p = e.node();
        int b = balance(p) + (e.direction() == 0 ? 1 : -1);
        set_balance(p, b);
        if (b == 0) break;
        if (b == 1 || b == -1) continue;
        avl_link* top;
        if (b == 2) {
            avl_link* l = left(p);
            if (balance(l) >= 0) {
                top = rotate_right(p);
                set_balance(p, 0);
                set_balance(top, 0);
            } else {
                top = rotate_double(p, true);
            }
        } else {
            avl_link* r = right(p);
            if (balance(r) <= 0) {
                top = rotate_left(p);
                set_balance(p, 0);
                set_balance(top, 0);
            } else {
                top = rotate_double(p, false);
            }
        }
        relink(root, trace, i, top);
        break;
    }
}

namespace {

// Unlinks a node found by find, whose path the trace holds.
bool erase_found(uint64_t* root, avl_link* node, static_vector_header* trace);

}  // namespace

bool erase(uint64_t* root, avl_link* node, const void* key, compare_fn cmp, static_vector_header* trace)
{
    // The path to the node, by key; the node must be the one found.
    if (!node || find(*root, key, cmp, trace) != node) return false;
    return erase_found(root, node, trace);
}

avl_link* remove(uint64_t* root, const void* key, compare_fn cmp, static_vector_header* trace)
{
    avl_link* node = find(*root, key, cmp, trace);
    return node && erase_found(root, node, trace) ? node : nullptr;
}

namespace {

bool erase_found(uint64_t* root, avl_link* node, static_vector_header* trace)
{

    avl_link* l = left(node);
    avl_link* r = right(node);
    if (l && r) {
        // Two children: the in-order successor takes the node's place, links and balance.
        uint32_t at = trace->count;
        if (!push(trace, node, 1)) return false;
        avl_link* s = r;
        while (left(s)) {
            if (!push(trace, s, 0)) return false;
            s = left(s);
        }
        avl_link* sr = right(s);
        if (s != r) {
            const avl_trace_entry& sp = entries(trace)[trace->count - 1];
            set_left(sp.node(), sr);
            set_right(s, r);
        }
        s->left = make(l, tag(node->left));
        relink(root, trace, at, s);
        entries(trace)[at].word = make(s, 1);
    } else {
        relink(root, trace, trace->count, l ? l : r);
    }
    node->left = 0;
    node->right = make(nullptr, tag(node->right));
    rebalance_erase(root, trace);
    return true;
}

}  // namespace

void rebalance_erase(uint64_t* root, static_vector_header* trace)
{
    for (uint32_t i = trace->count; i-- > 0;) {
        avl_trace_entry e = entries(trace)[i];
        avl_link* p = e.node();
        int b = balance(p) + (e.direction() == 0 ? -1 : 1);
        set_balance(p, b);
        if (b == 1 || b == -1) break;
        if (b == 0) continue;
        avl_link* top;
        bool stop = false;
        if (b == 2) {
            avl_link* c = left(p);
            int cb = balance(c);
            if (cb >= 0) {
                top = rotate_right(p);
                set_balance(top, cb == 0 ? -1 : 0);
                set_balance(p, cb == 0 ? 1 : 0);
                stop = cb == 0;
            } else {
                top = rotate_double(p, true);
            }
        } else {
            avl_link* c = right(p);
            int cb = balance(c);
            if (cb <= 0) {
                top = rotate_left(p);
                set_balance(top, cb == 0 ? 1 : 0);
                set_balance(p, cb == 0 ? -1 : 0);
                stop = cb == 0;
            } else {
                top = rotate_double(p, false);
            }
        }
        relink(root, trace, i, top);
        if (stop) break;
    }
}

avl_link* leftmost(uint64_t root, static_vector_header* trace)
{
    trace->count = 0;
    avl_link* n = ptr(root);
    if (!n) return nullptr;
    for (;;) {
        if (!push(trace, n, 0)) return nullptr;
        if (!left(n)) return n;
        n = left(n);
    }
}

avl_link* next(static_vector_header* trace)
{
    // The last entry is the current element; an entry of direction 0 above it is an
    // ancestor whose left subtree is being walked. An empty trace is a finished walk.
    if (trace->count == 0) {
        qel::sl::print("[!qel_lib         !]%s() cannot increment\n", "qel::t_tree_iterator_base::increment");
        return nullptr;
    }
    avl_trace_entry* t = entries(trace);
    avl_link* cur = t[trace->count - 1].node();
    if (avl_link* n = right(cur)) {
        t[trace->count - 1].word = make(cur, 1);
        for (;;) {
            if (!push(trace, n, 0)) return nullptr;
            if (!left(n)) return n;
            n = left(n);
        }
    }
    --trace->count;
    while (trace->count && t[trace->count - 1].direction() != 0) --trace->count;
    return trace->count ? t[trace->count - 1].node() : nullptr;
}

void clear(uint64_t* root)
{
    // Unlinks every node without a stack: a node with a left child is rotated right until
    // the top has none, then the top is cleared and its right subtree follows.
    avl_link* n = ptr(*root);
    while (n) {
        if (avl_link* l = left(n)) {
            n->left = make(right(l), 0);
            l->right = make(n, tag(l->right));
            n = l;
        } else {
            avl_link* r = right(n);
            n->left = 0;
            n->right = make(nullptr, tag(n->right));
            n = r;
        }
    }
    *root = 0;
}

}  // namespace avl

const uint16_t* search_sorted_u16(const uint16_t* table, uint32_t count, uint16_t value)
{
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (table[mid] < value) lo = mid + 1;
        else hi = mid;
    }
    return (lo < count && table[lo] == value) ? &table[lo] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Name keys.

void name_key32::set(const char* text)
{
    std::memset(this, 0, sizeof *this);
    uint32_t sum = 0;
    uint32_t i = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (i < 30 && *s) {
        unsigned char c = *s;
        if (c & 0x80) {
            // A two-byte character is kept whole; one that would start at the 30th byte
            // ends the name.
            if (i + 1 >= 30) break;
            name[i++] = char(c);
            sum += c;
            unsigned char t = s[1];
            if (!t) break;
            name[i++] = char(t);
            sum += t;
            s += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        name[i++] = char(c);
        sum += c;
        ++s;
    }
    this->sum = uint16_t(sum);
}

void name_key32::compute(name_key32* key, const char* text)
{
    *key = name_key32();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    uint32_t sum = 0;
    uint32_t i = 0;
    unsigned char previous = 0;
    for (; i < 30 && s[i]; ++i) {
        unsigned char c = s[i];
        // The second byte of a two-byte character is not folded.
        if (c >= 'A' && c <= 'Z' && previous < 0x80) c = char(c + ('a' - 'A'));
        previous = s[i];
        key->name[i] = char(c);
        sum += c;
    }
    key->sum = uint16_t(sum);
    if (i == 30 && s[i]) sl::print(QEL_SL_TAG "%s() too long name '%s'\n", "qel::csl_hash::set", text);
}

uint32_t filecache_name_key(char* name, uint32_t size, const char* text)
{
    uint32_t sum = 0;
    uint32_t len = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s, ++len) {
        unsigned char c = *s;
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        sum += c;
        if (name && len + 1 < size) name[len] = char(c);
    }
    if (name && size) name[len < size ? len : size - 1] = 0;
    return (sum << 9) | (len & 0x1FF);
}

}  // namespace qel
