// SDK containers: intrusive list, fixed and growable arrays, intrusive AVL tree; and the
// two precomputed name-key forms.
//
// The containers allocate nothing per element: the links live inside the elements. Each
// instance names itself in its failure messages by its full template name, built from the
// names its element and linker types give through qel::t_type_name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace qel {

// The name of a type as the containers print it ("class qel::csl_filecache_data").
// Specialise it (at namespace scope outside qel, with QEL_TYPE_NAME) for every element type
// that goes into a container.
template <class T>
struct t_type_name;

#define QEL_TYPE_NAME(type, text)                  \
    template <>                                    \
    struct qel::t_type_name<type> {                \
        static constexpr const char* value = text; \
    }

template <>
struct t_type_name<uint32_t> {
    static constexpr const char* value = "unsigned int";
};

namespace container_detail {

// A name composed once from a pattern and up to two parts; nested closing brackets get a
// space between them ("<a,b<c> >").
// Gives head<a,b,c,number> with the null parts and a negative number left out.
struct name_text {
    char text[384];
    name_text(const char* head, const char* a, const char* b = nullptr, const char* c = nullptr,
              int number = -1);
};

// Failure reports of the containers: the message line, then the check of the given kind at
// the given container source and line.
enum check_kind : int { nretail_assert = 1, nretail_break = 2 };
void report_method(const char* cls, const char* method, int line);
void report_linker(const char* linker, const char* method, bool increment);
void report_static_full(const char* cls, uint32_t capacity, uint32_t count);
void report_static_idx(const char* cls, const char* method, int idx, int line, bool with_equals);
void report_vector_set(int line);
void report_vector_new(const char* cls, uint32_t capacity);

void* plain_alloc(uint64_t size, uint64_t alignment);
void plain_free(void* p);

}  // namespace container_detail

// ---------------------------------------------------------------------------------------
// Intrusive doubly linked list.

// Links as two plain pointers `prev` and `next` inside the element.
template <class T>
struct t_pointer_list_linker {
    static T* get_prev(const T* e) { return e->prev; }
    static T* get_next(const T* e) { return e->next; }
    static void set_prev(T* e, T* p) { e->prev = p; }
    static void set_next(T* e, T* n) { e->next = n; }
    static const char* name()
    {
        static const container_detail::name_text n("class qel::t_pointer_list_linker", t_type_name<T>::value);
        return n.text;
    }
    // Checked steps: a null element is reported and gives null.
    static T* next(T* e)
    {
        if (!e) {
            container_detail::report_linker(name() + 6, "next", true);
            return nullptr;
        }
        return get_next(e);
    }
    static T* prev(T* e)
    {
        if (!e) {
            container_detail::report_linker(name() + 6, "prev", false);
            return nullptr;
        }
        return get_prev(e);
    }
};

template <class T, class L = t_pointer_list_linker<T>>
class t_pointer_list {
public:
    T* first = nullptr;
    T* last = nullptr;

    static const char* name()
    {
        static const container_detail::name_text n("qel::t_pointer_list", t_type_name<T>::value, L::name());
        return n.text;
    }

    bool empty() const { return first == nullptr; }
    T* front() const { return first; }
    T* back() const { return last; }

    void push_front(T* e)
    {
        check_unlinked(e, "push_front", 232);
        link_front(e);
    }
    void push_back(T* e)
    {
        check_unlinked(e, "push_back", 249);
        link_back(e);
    }
    // Links e before `before`; null means at the back.
    void insert(T* e, T* before)
    {
        check_unlinked(e, "insert", 388);
        if (!before) {
            link_back(e);
            return;
        }
        T* p = L::get_prev(before);
        L::set_prev(e, p);
        L::set_next(e, before);
        L::set_prev(before, e);
        if (p) L::set_next(p, e);
        else first = e;
    }
    // Links e after `after`; null means at the front.
    void insert_next(T* e, T* after)
    {
        check_unlinked(e, "insert_next", 420);
        if (!after) {
            link_front(e);
            return;
        }
        T* n = L::get_next(after);
        L::set_next(e, n);
        L::set_prev(e, after);
        L::set_next(after, e);
        if (n) L::set_prev(n, e);
        else last = e;
    }
    void remove(T* e)
    {
        T* p = L::get_prev(e);
        T* n = L::get_next(e);
        if ((!p && e != first) || (!n && e != last)) container_detail::report_method(name(), "remove", 464);
        // The list's ends move only when e really is one of them, so that a stray element
        // cannot cut the list off.
        if (p) L::set_next(p, n);
        if (n) L::set_prev(n, p);
        if (e == first) first = n;
        if (e == last) last = p;
        L::set_prev(e, nullptr);
        L::set_next(e, nullptr);
    }
    // Takes the elements from the front until the list is empty.
    void clear()
    {
        while (first) remove(first);
    }
    uint32_t count() const
    {
        uint32_t c = 0;
        for (T* e = first; e; e = L::get_next(e)) ++c;
        return c;
    }

private:
    void check_unlinked(T* e, const char* method, int line)
    {
        if (L::get_prev(e) || L::get_next(e)) container_detail::report_method(name(), method, line);
    }
    void link_back(T* e)
    {
        L::set_next(e, nullptr);
        L::set_prev(e, last);
        if (last) L::set_next(last, e);
        else first = e;
        last = e;
    }
    void link_front(T* e)
    {
        L::set_prev(e, nullptr);
        L::set_next(e, first);
        if (first) L::set_prev(first, e);
        else last = e;
        first = e;
    }
};

// ---------------------------------------------------------------------------------------
// Fixed array with a count: {storage pointer, capacity, count} followed by the storage.

struct static_vector_header {
    void* data;
    uint32_t capacity;
    uint32_t count;
};

template <class T, uint32_t N>
class t_static_vector {
public:
    T* data;
    uint32_t capacity = N;
    uint32_t count = 0;

    t_static_vector() : data(reinterpret_cast<T*>(storage_)) {}
    ~t_static_vector() { clear(); }
    t_static_vector(const t_static_vector&) = delete;
    t_static_vector& operator=(const t_static_vector&) = delete;

    static const char* name()
    {
        static const container_detail::name_text n("qel::t_static_vector", t_type_name<T>::value, nullptr, nullptr, int(N));
        return n.text;
    }

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }

    // Appends a value; when the array is full the fault is reported and the result is null.
    template <class... A>
    T* emplace_back(A&&... args)
    {
        if (count >= capacity) {
            container_detail::report_static_full(name(), capacity, count);
            return nullptr;
        }
        T* e = new (&data[count]) T(std::forward<A>(args)...);
        ++count;
        return e;
    }
    // The last element; null (reported) when the vector is empty.
    T* back()
    {
        if (count == 0) {
            container_detail::report_static_idx(name(), "at", -1, 98, false);
            return nullptr;
        }
        return &data[count - 1];
    }
    void pop_back()
    {
        if (count) data[--count].~T();
    }
    // Removes one element; the later ones move down. An index not below the count is
    // reported and nothing changes.
    bool erase_by_index(uint32_t index)
    {
        if (index >= count) {
            container_detail::report_static_idx(name(), "erase_by_index", int(index), 283, true);
            return false;
        }
        for (uint32_t i = index; i + 1 < count; ++i) data[i] = std::move(data[i + 1]);
        data[--count].~T();
        return true;
    }
    void clear()
    {
        while (count) data[--count].~T();
    }
    static_vector_header* header() { return reinterpret_cast<static_vector_header*>(this); }

    alignas(T) unsigned char storage_[sizeof(T) * N];
};

// ---------------------------------------------------------------------------------------
// Growable array: {elements, capacity, count}; storage from the plain allocator.

// The allocator is always the shared state's plain allocator (`qel::csl_allocator`).
template <class T, uint32_t Reserved = 0, class A = void>
class t_vector {
public:
    T* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    t_vector() = default;
    ~t_vector() { release(); }
    t_vector(const t_vector&) = delete;
    t_vector& operator=(const t_vector&) = delete;

    static const char* name()
    {
        static const container_detail::name_text n("qel::t_vector", t_type_name<T>::value, "0", "class qel::csl_allocator");
        return n.text;
    }

    uint32_t size() const { return count; }
    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }

    // Appends only: an index other than the count is a failed check and nothing is stored.
    // False when the array could not grow.
    bool set(uint32_t index, T&& value)
    {
        if (index != count) {
            container_detail::report_vector_set(725);
            return false;
        }
        if (count == capacity && !grow()) return false;
        new (&items[count]) T(std::move(value));
        ++count;
        return true;
    }
    bool push_back(T&& value) { return set(count, std::move(value)); }

    // Destroys every element and frees the storage.
    void release()
    {
        for (uint32_t i = 0; i < count; ++i) items[i].~T();
        container_detail::plain_free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    // Capacity after growing from c: c plus half of (c + 1), rounded up to 8, at least 8.
    static uint32_t grown_capacity(uint32_t c)
    {
        uint32_t n = (c + (c + 1) / 2 + 7) & ~7u;
        return n < 8 ? 8 : n;
    }

private:
    bool grow()
    {
        uint32_t n = grown_capacity(capacity);
        T* p = static_cast<T*>(container_detail::plain_alloc(uint64_t(n) * sizeof(T), 8));
        if (!p) {
            container_detail::report_vector_new(name(), n);
            return false;
        }
        // Elements are relocated bytewise: the SDK's element types are plain words.
        if (count) std::memcpy(static_cast<void*>(p), static_cast<const void*>(items), sizeof(T) * count);
        container_detail::plain_free(items);
        items = p;
        capacity = n;
        return true;
    }
};

// ---------------------------------------------------------------------------------------
// Intrusive AVL tree.
//
// Each element carries two 64-bit link words (left, right): the low 48 bits are the child's
// address (sign-extended from bit 47), the high 16 bits side information: the node's balance
// (height of left minus right subtree) in the left word, and the displacement from the links
// back to the element that holds them in the right word (0 when the links come first).

struct avl_link {
    uint64_t left;
    uint64_t right;
};

// One step of a path: the node's address in the low 48 bits, the direction in the high 16
// (0 for a step into the left subtree, not 0 for the right one).
struct avl_trace_entry {
    uint64_t word;
    avl_link* node() const { return reinterpret_cast<avl_link*>(int64_t(word << 16) >> 16); }
    uint16_t direction() const { return uint16_t(word >> 48); }
};
template <>
struct t_type_name<avl_trace_entry> {
    static constexpr const char* value = "struct qel::avl_trace_entry";
};

namespace avl {

inline avl_link* ptr(uint64_t w) { return reinterpret_cast<avl_link*>(int64_t(w << 16) >> 16); }
inline uint16_t tag(uint64_t w) { return uint16_t(w >> 48); }
inline uint64_t make(const avl_link* p, uint16_t t)
{
    return (reinterpret_cast<uint64_t>(p) & 0xFFFFFFFFFFFFull) | (uint64_t(t) << 48);
}
inline int16_t balance(const avl_link* n) { return int16_t(tag(n->left)); }

// Compares the search key with a node: < 0 when the key is smaller (go left), > 0 when it is
// greater (go right), 0 when equal.
using compare_fn = int (*)(const void* key, const avl_link* node);

avl_link* find(uint64_t root, const void* key, compare_fn cmp, static_vector_header* trace);
// Links node under key. False with nothing linked when an equal key is present, when the
// path is deeper than the trace holds, or when the node is null or would become its own
// child (the host's break callback is asked first, without a message).
bool insert(uint64_t* root, avl_link* node, uint16_t right_tag, const void* key, compare_fn cmp,
            static_vector_header* trace);
// Rebalances along the path of an insertion (the trace as insert leaves it, the new node
// linked under its last entry).
void rebalance_insert(uint64_t* root, static_vector_header* trace);
// Rebalances along the path of an erase (the trace as erase leaves it, the node's place taken
// by its child or its successor).
void rebalance_erase(uint64_t* root, static_vector_header* trace);
// After a double rotation: the children of the new subtree root take their balances from its
// balance (+1: left 0, right -1; -1: left +1, right 0; 0: both 0), and it becomes 0.
void fix_double_rotation(avl_link* top);
bool erase(uint64_t* root, avl_link* node, const void* key, compare_fn cmp, static_vector_header* trace);
// Unlinks the node registered under key, whichever element it is; null when none is.
avl_link* remove(uint64_t* root, const void* key, compare_fn cmp, static_vector_header* trace);
avl_link* leftmost(uint64_t root, static_vector_header* trace);
avl_link* next(static_vector_header* trace);
void clear(uint64_t* root);

}  // namespace avl

// Compares a key stored in the element: links at LinkOffset, key of type K at KeyOffset. The
// right link word carries the displacement from the links back to the element (-LinkOffset),
// as every linker writes it, so that a holder of a link reaches its element without knowing
// the kind. The key is read at its fixed offset, never through those bits: they lie in records
// the host shares, and what a host writes there must not move a search.
template <class T, class K, size_t LinkOffset, size_t KeyOffset>
struct t_avl_tree_value_linker {
    static_assert(KeyOffset >= LinkOffset + 16 || KeyOffset + sizeof(K) <= LinkOffset);
    static_assert(LinkOffset < 0x8000);
    static avl_link* links(T* e) { return reinterpret_cast<avl_link*>(reinterpret_cast<char*>(e) + LinkOffset); }
    static T* element(avl_link* l) { return reinterpret_cast<T*>(reinterpret_cast<char*>(l) - LinkOffset); }
    static uint16_t right_tag() { return uint16_t(-int32_t(LinkOffset)); }
    static int compare(const void* key, const avl_link* node)
    {
        K a = *static_cast<const K*>(key);
        K b;
        std::memcpy(&b, reinterpret_cast<const char*>(node) - LinkOffset + KeyOffset, sizeof(K));
        return a < b ? -1 : (b < a ? 1 : 0);
    }
};

// Compares a key object with the element: T::compare_key(const K&) returns < 0, 0 or > 0 as
// the key orders before, equal to or after the element. Links at LinkOffset; the right link
// word carries the displacement from the links back to the element (-LinkOffset), so that a
// holder of a link reaches its element without knowing the kind.
template <class T, class K, size_t LinkOffset>
struct t_avl_tree_linker {
    static_assert(LinkOffset < 0x8000);
    static avl_link* links(T* e) { return reinterpret_cast<avl_link*>(reinterpret_cast<char*>(e) + LinkOffset); }
    static T* element(avl_link* l) { return reinterpret_cast<T*>(reinterpret_cast<char*>(l) - LinkOffset); }
    static uint16_t right_tag() { return uint16_t(-int32_t(LinkOffset)); }
    static int compare(const void* key, const avl_link* node)
    {
        return element(const_cast<avl_link*>(node))->compare_key(*static_cast<const K*>(key));
    }
};

template <class T, class K, class L, uint32_t D = 24>
class t_avl_tree {
public:
    using trace_t = t_static_vector<avl_trace_entry, D>;
    uint64_t root = 0;

    T* find(const K& key, trace_t* trace = nullptr) const
    {
        trace_t local;
        avl_link* n = avl::find(root, &key, &L::compare, (trace ? trace : &local)->header());
        return n ? L::element(n) : nullptr;
    }
    // Links e under key; false (nothing linked) when an equal key is present.
    bool insert(T* e, const K& key)
    {
        trace_t trace;
        return avl::insert(&root, L::links(e), L::right_tag(), &key, &L::compare, trace.header());
    }
    bool erase(T* e, const K& key)
    {
        trace_t trace;
        return avl::erase(&root, L::links(e), &key, &L::compare, trace.header());
    }
    // Unlinks the element registered under key (not necessarily the caller's own object).
    T* remove(const K& key)
    {
        trace_t trace;
        avl_link* n = avl::remove(&root, &key, &L::compare, trace.header());
        return n ? L::element(n) : nullptr;
    }
    // The element at the root, or null.
    T* top() const
    {
        avl_link* n = avl::ptr(root);
        return n ? L::element(n) : nullptr;
    }
    T* leftmost(trace_t* trace) const
    {
        avl_link* n = avl::leftmost(root, trace->header());
        return n ? L::element(n) : nullptr;
    }
    // In-order successor of the element that the trace leads to (leftmost or next).
    T* next(trace_t* trace) const
    {
        avl_link* n = avl::next(trace->header());
        return n ? L::element(n) : nullptr;
    }
    void clear() { avl::clear(&root); }
    bool empty() const { return root == 0; }
};

// Binary search of a value in an ascending array of u16; the address of the first equal
// element, or null.
const uint16_t* search_sorted_u16(const uint16_t* table, uint32_t count, uint16_t value);

// ---------------------------------------------------------------------------------------
// Name keys.

// 32-byte key: u16 sum of the key bytes, then the name in at most 30 bytes, zero-filled.
// A-Z are lowered; a byte with bit 7 set is copied with the byte after it unchanged; a lead
// byte that would be the 30th byte ends the name.
struct name_key32 {
    uint16_t sum;
    char name[30];

    name_key32() : sum(0), name{} {}
    explicit name_key32(const char* text) { set(text); }
    void set(const char* text);
    // The graphics library's form: set, with a warning for a name above 30 characters.
    static name_key32* set_const(name_key32* key, const char* text);
    // The GL layer's form: the first 30 bytes, A-Z lowered unless the byte before is 0x80 or
    // above, the sum over the stored bytes; a longer name is cut with a warning.
    static void compute(name_key32* key, const char* text);
    // The collision library's form: the file-name part of a path (after the last '/', '\' or
    // ':', up to its first '.') through compute; returns the hash.
    static name_key32* set(name_key32* hash, const char* name);
    bool operator==(const name_key32& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(name_key32) == 32);

// The SDK's 32-byte name hash: the key of the graphics registries and of the collision
// file-node registry.
using csl_hash = name_key32;

// File cache key: u32 (sum of the lowered bytes << 9 | length & 0x1FF), then the lowered
// name and a zero; only A-Z are lowered. Writes the name part into `name` (at most size - 1
// bytes and a zero) and returns the key word.
uint32_t filecache_name_key(char* name, uint32_t size, const char* text);

}  // namespace qel
