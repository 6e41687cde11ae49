// Checked reading of self-relative offsets inside an object's data: every target the cloth and
// the parameter store follow must lie inside the bytes of the object data.
#pragma once

#include <cstdint>
#include <cstring>

#include "arcade/src/objset/objset.h"
#include "fw/prj/prj_string.h"

class ClothSpan {
public:
    explicit ClothSpan(const ObjDataSpan& span)
        : begin_(span.data), end_(span.data ? span.data + span.size : nullptr), texts_(span.data, span.size)
    {
    }

    // True when `bytes` bytes at p lie inside the data.
    bool holds(const void* p, uint64_t bytes) const
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        if (!begin_ || b < begin_ || b > end_) return false;
        return uint64_t(end_ - b) >= bytes;
    }
    // True when a zero-terminated text starts at p inside the data and ends inside it.
    bool holds_text(const void* p) const { return texts_.holds_text(p); }
    // True when p is a multiple of `align` bytes.
    static bool aligned(const void* p, uint64_t align) { return reinterpret_cast<uintptr_t>(p) % align == 0; }
    // The target of the 32-bit self-relative field at `field` (which must lie inside): null for
    // 0; `bad` is set when the field or a target of `bytes` bytes lies outside, or the target is
    // not aligned to `align` (the records read in place as structures).
    const uint8_t* target(const void* field, uint64_t bytes, bool& bad, uint64_t align = 1) const
    {
        if (!holds(field, 4)) {
            bad = true;
            return nullptr;
        }
        int32_t offset;
        std::memcpy(&offset, field, 4);
        if (offset == 0) return nullptr;
        const int64_t at = (static_cast<const uint8_t*>(field) - begin_) + int64_t(offset);
        if (at < 0 || at > end_ - begin_ || !holds(begin_ + at, bytes) || !aligned(begin_ + at, align)) {
            bad = true;
            return nullptr;
        }
        return begin_ + at;
    }
    // The same for a text target.
    const char* text(const void* field, bool& bad) const
    {
        const uint8_t* t = target(field, 1, bad);
        if (t && !holds_text(t)) {
            bad = true;
            return nullptr;
        }
        return reinterpret_cast<const char*>(t);
    }
    // A list of 40-byte shape entries ending at kind 0, wholly inside.
    bool holds_coli_list(const uint8_t* list) const
    {
        for (const uint8_t* e = list;; e += 40) {
            if (!holds(e, 40)) return false;
            int32_t kind;
            std::memcpy(&kind, e, 4);
            if (kind == 0) return true;
        }
    }

private:
    const uint8_t* begin_;
    const uint8_t* end_;
    prj::TextBlock texts_;
};
