// SDK text conversion between Latin-1, Shift_JIS (code page 932), UTF-8 and UTF-16.
//
// Every raw converter has the form (destination, capacity in destination units including
// the terminator, zero-terminated source) and returns the number of units written without
// the terminator. The destination is terminated whenever something is written. With a null
// destination or a capacity of 0 (or less) nothing is written and the result is the number
// of units the conversion needs, without the terminator.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "sl/qel_sl_container.h"

namespace qel {
namespace sl {

int32_t latin1_to_utf16(char16_t* dst, int32_t capacity, const char* src);
int32_t utf16_to_latin1(char* dst, int32_t capacity, const char16_t* src);
int32_t sjis_to_utf16(char16_t* dst, int32_t capacity, const char* src);
int32_t utf16_to_sjis(char* dst, int32_t capacity, const char16_t* src);
int32_t utf16_to_utf8(char* dst, int32_t capacity, const char16_t* src);
int32_t utf8_to_utf16(char16_t* dst, int32_t capacity, const char* src);
int32_t latin1_to_utf8(char* dst, int32_t capacity, const char* src);
int32_t sjis_to_utf8(char* dst, int32_t capacity, const char* src);
int32_t utf8_to_latin1(char* dst, int32_t capacity, const char* src);
int32_t utf8_to_sjis(char* dst, int32_t capacity, const char* src);

// Copies at most size - 1 bytes and a terminator; returns the length of the copied text.
uint32_t text_copy_bounded(char* dst, uint32_t size, const char* src);

// Wrappers with a fixed destination size.
int32_t utf8_to_sjis_260(char (&dst)[260], const char* src);
int32_t utf16_to_utf8(char (&dst)[1040], const char16_t* src);
// Formats through qel::sl::vsnprintf into 1040 bytes; returns the formatted length.
int32_t format_1040(char (&dst)[1040], const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t vformat_1040(char (&dst)[1040], const char* format, va_list args);

}  // namespace sl

// 16-byte aligned blocks from the global allocation operators.
struct t_aligned_allocator {
    static void* allocate(uint64_t size);
    static void free(void* p);
};

// What a converting string constructor does with its source.
enum class text_conv {
    latin1_to_utf8,
    sjis_to_utf8,
    utf16_to_latin1,
    utf16_to_sjis,
    utf16_to_utf8,
    utf8_to_latin1,
    utf8_to_sjis,
    widen,          // 8-bit text, each byte one unit of the same value
    sjis_to_utf16,
    utf8_to_utf16,
};

// Compact string: one 64-bit word. Bits 0-43 hold the text block's address / 16 (0: no
// block, the empty string), bits 44-63 the block's size / 16. The 16-byte aligned block
// holds {u32 length, characters, terminator, padding}; it is sized exactly, never grown.
template <class C, class A = t_aligned_allocator>
class t_string {
    static_assert(std::is_same_v<C, char> || std::is_same_v<C, char16_t>);

public:
    static constexpr uint32_t max_block = 0xFFFFF0;

    t_string() = default;
    ~t_string() { clear(); }
    t_string(t_string&& o) noexcept : word_(o.word_) { o.word_ = 0; }
    t_string& operator=(t_string&& o) noexcept
    {
        if (this != &o) {
            clear();
            word_ = o.word_;
            o.word_ = 0;
        }
        return *this;
    }
    t_string(const t_string& o) { assign(o.c_str(), o.length()); }
    t_string& operator=(const t_string& o)
    {
        if (this != &o) assign(o.c_str(), o.length());
        return *this;
    }

    // Text of the same width, copied unchanged.
    explicit t_string(const C* text);
    // Converting constructors; see text_conv.
    t_string(const char* text, text_conv conv);
    t_string(const char16_t* text, text_conv conv) requires std::is_same_v<C, char>;

    // Builds the string from `length` characters (an exact block; the empty text too).
    void assign(const C* text, uint32_t length);
    void clear();

    uint64_t word() const { return word_; }
    const void* block() const { return reinterpret_cast<const void*>(int64_t((word_ & 0xFFFFFFFFFFFull) << 20) >> 16); }
    uint32_t block_size() const { return uint32_t(word_ >> 44) << 4; }
    uint32_t length() const { return block() ? *static_cast<const uint32_t*>(block()) : 0; }
    bool empty() const { return length() == 0; }
    // The text; the empty string reads as "".
    const C* c_str() const;

    // Block size for a text of `length` characters.
    static uint64_t block_size_for(uint32_t length)
    {
        return sizeof(C) == 1 ? (uint64_t(length) + 20) & ~uint64_t(15) : (2 * uint64_t(length) + 21) & ~uint64_t(15);
    }

private:
    uint64_t word_ = 0;
};

extern template class t_string<char>;
extern template class t_string<char16_t>;

using string_t = t_string<char>;
using wstring_t = t_string<char16_t>;

}  // namespace qel

template <>
struct qel::t_type_name<qel::t_string<char>> {
    static constexpr const char* value = "class qel::t_string<char,class qel::t_aligned_allocator>";
};

namespace qel {

// Vector of 8-bit strings: destroying it frees every text block and the array.
using string_vector_t = t_vector<t_string<char>, 0, void>;

// A node of the list of strings: the string word, then the previous and the next node.
template <class T>
struct t_instance_list_node_struct {
    T value;
    t_instance_list_node_struct* prev = nullptr;
    t_instance_list_node_struct* next = nullptr;
};

}  // namespace qel

template <>
struct qel::t_type_name<qel::t_instance_list_node_struct<qel::t_string<char>>> {
    static constexpr const char* value =
        "struct qel::t_instance_list_node_struct<class qel::t_string<char,class qel::t_aligned_allocator> >";
};

namespace qel {

// List of 8-bit strings whose nodes own their value. Nodes and the list record come from
// the global allocation operators.
class t_instance_list {
public:
    using node_t = t_instance_list_node_struct<t_string<char>>;
    using linker_t = t_pointer_list_linker<node_t>;

    t_instance_list() = default;
    ~t_instance_list() { free_all(); }
    t_instance_list(const t_instance_list&) = delete;
    t_instance_list& operator=(const t_instance_list&) = delete;

    static t_instance_list* create();
    // Frees all nodes, then the list record.
    static void destroy(t_instance_list* list);

    // Moves the string into a new node at the back; null when no node could be had.
    node_t* push_back(t_string<char>&& value);
    void push_back(node_t* node) { list_.push_back(node); }
    void push_front(node_t* node) { list_.push_front(node); }
    void remove(node_t* node) { list_.remove(node); }
    static node_t* next(node_t* node) { return linker_t::next(node); }
    static node_t* prev(node_t* node) { return linker_t::prev(node); }
    node_t* front() const { return list_.first; }
    node_t* back() const { return list_.last; }
    // Unlinks and frees the tail node.
    void pop_back_free();
    void free_all();
    // Unlinks every node without freeing it.
    void unlink_all() { list_.clear(); }
    uint32_t count() const { return list_.count(); }

private:
    t_pointer_list<node_t, linker_t> list_;
};

}  // namespace qel
