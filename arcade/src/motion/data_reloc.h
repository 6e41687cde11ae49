// Checking and relocating a loaded data file in place.
//
// The binary data files of the motion system hold 32-bit offsets measured from some base in the
// file; after loading, every offset field becomes a self-relative offset (the SDK's relative
// pointer) so that readers follow it with one addition. A reader first walks the file through
// this helper, which checks each offset, count and list against the loaded size in 64-bit
// arithmetic and notes the fields to convert; only when the whole walk succeeded are the noted
// fields converted, each exactly once. A refused file is left as it was loaded. No write at load
// changes a byte that a reader reads as anything else: a converted field may not overlap kept
// data (counts, types, texts, an offset field of 0), nor a noted write the data another owner
// keeps.
//
// The walk's own lists grow with the file (a field, a kept span, a text end for each reached):
// before each growth it asks the module heap whether it can give the larger block, and a file
// whose walk it cannot hold is refused as too large for the module heap, as a damaged one is.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "sl/qel_sl_relative_ptr.h"

// A field of a data file read in place wherever it lies. The motion formats align only key
// data: tables, lists, records and payloads may start at any byte, so their records are built
// from these fields (alignment 1), whose value is copied out byte-wise on every read.
template <class T>
struct Unaligned {
    Unaligned() = default;
    // A record written in code (fixtures) takes its fields' values as they are.
    Unaligned(T value) { std::memcpy(bytes, &value, sizeof(T)); }
    operator T() const
    {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    Unaligned& operator=(T value)
    {
        std::memcpy(bytes, &value, sizeof(T));
        return *this;
    }

    uint8_t bytes[sizeof(T)];
};
static_assert(alignof(Unaligned<int32_t>) == 1 && sizeof(Unaligned<int32_t>) == 4);
static_assert(std::is_trivially_copyable_v<Unaligned<int32_t>>);

// The target of a relocated offset field, or null for 0.
class DataReloc;

// Why a file whose in-memory form the module heap cannot hold is refused, the readers' lines
// in one wording: "too large for the module heap: N bytes needed".
std::string too_large_for_module_heap(uint64_t bytes);

// The nodes of a map that a walk fills: each time their count doubles, the walk asks the module
// heap whether it can give as many nodes again (and is refused when it cannot), so that a map
// never asks for a node the heap has not been seen to hold.
class MapRoom {
public:
    // Before a map of `nodes` nodes takes one more; false when the walk is refused.
    bool before_insert(DataReloc& r, uint64_t nodes, uint64_t at);

private:
    uint64_t checked_ = 0;
};

template <class T>
const T* rel_target(const int32_t& field)
{
    return qel::sl::relative_ptr_get<const T>(&field);
}
template <class T>
const T* rel_target(const Unaligned<int32_t>& field)
{
    const int32_t value = field;
    if (value == 0) return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<uintptr_t>(&field) + uintptr_t(intptr_t(value)));
}

class DataReloc {
public:
    DataReloc(void* data, uint64_t size);

    uint64_t size() const { return size_; }
    uint8_t* data() const { return data_; }
    // Why the walk failed and where, once a check has failed; null while all is well.
    const char* error() const { return error_; }
    uint64_t error_at() const { return error_at_; }
    bool failed() const { return error_ != nullptr; }
    // Lets offset fields lie at any position (formats whose tables need not be aligned);
    // such fields are read and converted byte-wise.
    void allow_unaligned_fields() { field_align_ = 1; }
    // Refuses the file for a reason of the reader's own; returns false.
    bool refuse(const char* what, uint64_t at) { return fail(what, at); }
    // Whether the module heap can give `bytes` now (a block the walk or its reader is about to
    // ask for); when it cannot, the file is refused as too large for the module heap, with the
    // bytes needed.
    bool heap_gives(uint64_t bytes, uint64_t at);
    // The bytes the module heap could not give, once the walk was refused for them; 0 otherwise.
    uint64_t needed() const { return needed_; }
    // Prints why the file named `name` was refused: "<name>: broken data, <why> (offset ...)",
    // or "<name>: broken data, too large for the module heap: N bytes needed".
    void report(const char* name) const;

    // True when `bytes` bytes at `offset` lie inside the data and `offset` is a multiple of
    // `align`. A failed check records `what` and returns false.
    bool holds(int64_t offset, uint64_t bytes, uint32_t align, const char* what);
    // True when a zero-terminated text starts at `offset` inside the data.
    bool holds_text(int64_t offset, const char* what);
    // The position of the zero that ends the text at `offset` (inside the data), or -1 when no
    // zero follows it. Texts may share their bytes (one name's tail another's, or one name for
    // many entries): each byte is searched once a walk, however many texts start before it.
    int64_t text_end(uint64_t offset);
    // Checks like `holds` and marks the bytes as plain data that readers use after the
    // conversion (counts, types, texts, key data): no converted field may overlap them. A
    // non-zero `owner` names the record that keeps them, which alone may write over them
    // (note_write).
    bool keep(int64_t offset, uint64_t bytes, uint32_t align, const char* what, uint64_t owner = 0);

    // Plain reads of values the walk has checked.
    int32_t s32(uint64_t at) const { return read<int32_t>(at); }
    uint32_t u32(uint64_t at) const { return read<uint32_t>(at); }
    int16_t s16(uint64_t at) const { return read<int16_t>(at); }
    uint16_t u16(uint64_t at) const { return read<uint16_t>(at); }
    uint8_t u8(uint64_t at) const { return data_[at]; }
    float f32(uint64_t at) const { return read<float>(at); }

    // Checks the 32-bit offset field at `field`, measured from `base`, and notes it for the
    // conversion. Its target must hold `bytes` bytes aligned to `align`. Returns the target's
    // position, kNone when the field holds 0, or kBad when a check failed. A field of 0 is kept
    // where fields may lie at any byte: readers take it for "none", and an unaligned field
    // converted over it would turn it into an offset.
    static constexpr int64_t kNone = -1;
    static constexpr int64_t kBad = -2;
    int64_t note(uint64_t field, uint64_t base, uint64_t bytes, uint32_t align, const char* what);
    // The same for an offset to a zero-terminated text.
    int64_t note_text(uint64_t field, uint64_t base, const char* what);

    // Notes a 32-bit value that apply() stores at `at` after the conversion, over bytes that
    // `owner` keeps; `owner` is not 0 (data kept without an owner is nobody's to write over).
    void note_write(uint64_t at, int32_t value, uint64_t owner);

    // Converts every noted field into a self-relative offset, each field once however often
    // the walk reached it, then stores the noted writes. Refuses (changing nothing) when the
    // walk failed, when one field was reached with two different bases, when a field overlaps
    // kept data, or when a write overlaps data that another owner keeps. Returns whether the
    // data was converted.
    bool apply();

private:
    template <class T>
    T read(uint64_t at) const
    {
        T value;
        std::memcpy(&value, data_ + at, sizeof(T));
        return value;
    }
    bool fail(const char* what, uint64_t at);
    // Room for one more element, the larger block asked of the heap first.
    template <class T>
    bool room_for_one(std::vector<T>& list, uint64_t at);

    struct Field {
        uint64_t field;
        uint64_t base;
    };
    struct Kept {
        uint64_t offset;
        uint64_t bytes;
        uint64_t owner;
    };
    struct Write {
        uint64_t at;
        int32_t value;
        uint64_t owner;
    };
    uint8_t* data_;
    uint64_t size_;
    std::vector<Field> fields_;
    std::vector<Kept> kept_;
    std::vector<Write> writes_;
    // The ends of the texts found so far, each with the lowest start known to reach it: the
    // bytes from that start to the end hold no zero but the end.
    std::map<uint64_t, uint64_t> text_ends_;
    MapRoom text_ends_room_;
    const char* error_ = nullptr;
    uint64_t needed_ = 0;  // the bytes the module heap could not give, once it could not
    uint64_t error_at_ = 0;
    uint32_t field_align_ = 4;
};
