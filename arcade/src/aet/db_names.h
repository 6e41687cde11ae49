// The names of a database's entries, copied out of the file's image before it changes or goes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Entries may share their names' bytes: many entries name one name, or names start inside one
// another (a name's tail). Each run of bytes that names reach, up to its zero, is copied once,
// so the copies never hold more than the file, and every name is a view into them.
class DbNames {
public:
    // Notes the name at p, a zero-terminated text inside the image (checked by the reader); a
    // pointer outside it is passed over.
    void note(const char* p) { noted_.push_back(p); }
    // Copies the runs of the noted names out of the image of size bytes that holds them.
    void take(const uint8_t* image, uint64_t size);
    // The copy of a noted name, zero-terminated; "" for a pointer that was not noted.
    std::string_view name(const char* p) const;
    // Ranks every copied name: rank order is the byte-wise order of the texts, equal ranks
    // equal texts. Sorting by rank costs no more for names that share their bytes, whose
    // compares would read the shared bytes each time.
    void rank();
    // The rank of a name that name() gave (after rank()).
    uint32_t rank_of(std::string_view name) const;

private:
    struct Run {
        uint64_t start;  // offset of the first byte a name starts at
        uint64_t end;    // offset of its zero
        size_t at;       // where the copy starts
    };
    std::vector<const char*> noted_;
    const uint8_t* image_ = nullptr;
    std::vector<Run> runs_;
    std::vector<char> text_;
    std::vector<uint32_t> ranks_;  // of the text from each byte of text_ to its zero
};

