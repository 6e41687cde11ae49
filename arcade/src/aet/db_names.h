// The names of a database's entries, copied out of the file's image before it changes or goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fw/prj/prj_text_ranks.h"

// Entries may share their names' bytes: many entries name one name, or names start inside one
// another (a name's tail). Each run of bytes that names reach, up to its zero, is copied once,
// so the copies never hold more than the file, and every name is a view into them.
//
// Every block is sized by the file: reserve(), take() and rank() first ask the module heap
// whether it can give it (the free total, and one stretch for each block), and answer false
// (nothing more asked) when it cannot; wanted() then gives the bytes that were needed.
class DbNames {
public:
    // Room for `count` noted names, with what take() keeps of each.
    bool reserve(uint64_t count);
    // Notes the name at p, a zero-terminated text inside the image (checked by the reader); a
    // pointer outside it is passed over.
    void note(const char* p) { noted_.push_back(p); }
    // Copies the runs of the noted names out of the image of size bytes that holds them.
    bool take(const uint8_t* image, uint64_t size);
    // The copy of a noted name, zero-terminated; "" for a pointer that was not noted.
    std::string_view name(const char* p) const;
    // Ranks every copied name: rank order is the byte-wise order of the texts (as unsigned
    // bytes), equal ranks equal texts (prj::TextRanks over the copies). Sorting by rank costs no
    // more for names that share their bytes, whose compares would read the shared bytes each
    // time: 8 bytes of work for each copied byte, and 4 kept for the ranks.
    bool rank();
    // The rank of a name that name() gave (after rank()).
    uint32_t rank_of(std::string_view name) const;
    // Lets the ranks go once the indexes are sorted.
    void forget_ranks();
    // The bytes that the last refused step needed.
    uint64_t wanted() const { return wanted_; }
    // The reason a database gives when the heap cannot give what it needs: "too large for the
    // module heap: N bytes needed".
    static std::string too_large(uint64_t bytes);

private:
    struct Run {
        uint64_t start;  // offset of the first byte a name starts at
        uint64_t end;    // offset of its zero
        size_t at;       // where the copy starts
    };
    bool heap_gives(uint64_t bytes);

    std::vector<const char*> noted_;
    const uint8_t* image_ = nullptr;
    std::vector<Run> runs_;
    std::vector<char> text_;
    prj::TextRanks ranks_;  // of the text from each byte of text_ to its zero
    uint64_t wanted_ = 0;
};
