// A C string pointer held as an index key: names that live in a loaded data file are indexed
// without copying them.
#pragma once

#include <cstring>

namespace prj {

class FixedCharPtr {
public:
    FixedCharPtr() = default;
    FixedCharPtr(const char* text) : text_(text) {}
    ~FixedCharPtr() { text_ = nullptr; }
    FixedCharPtr(const FixedCharPtr&) = default;
    FixedCharPtr& operator=(const FixedCharPtr&) = default;

    const char* c_str() const { return text_; }

    // Byte-wise as unsigned characters (the order of strcmp); a null pointer on either side
    // compares as greater.
    static int compare(const char* a, const char* b)
    {
        if (!a || !b) return a == b ? 0 : (a ? -1 : 1);
        return std::strcmp(a, b);
    }
    friend bool operator<(const FixedCharPtr& a, const FixedCharPtr& b) { return compare(a.text_, b.text_) < 0; }
    friend bool operator==(const FixedCharPtr& a, const FixedCharPtr& b) { return compare(a.text_, b.text_) == 0; }

private:
    const char* text_ = nullptr;
};

}  // namespace prj
