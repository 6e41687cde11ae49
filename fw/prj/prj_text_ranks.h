// The byte-wise order of texts that share their bytes, found once for a block of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace prj {

// Ranks the text starting at each byte of a block of zero-terminated texts laid end to end
// (every byte of the block belongs to a text, the last byte is a zero): rank order is the
// byte-wise order of the texts as unsigned characters, equal ranks equal texts. Many names at
// one text, names at each other's tails and names that differ only late cost no more than
// others: time near the block's bytes (a linear suffix sort by induced sorting) and 8 bytes of
// work for each byte, 4 of them kept for the ranks. The module heap is asked first whether it
// can give that, and then, before each block, whether it has one that large; rank() answers
// false when it cannot (nothing more asked, needed() the bytes).
class TextRanks {
public:
    bool rank(const uint8_t* block, uint64_t size);
    // The rank of the text from a byte offset of the block ranked last.
    uint32_t at(uint64_t offset) const { return ranks_[size_t(offset)]; }
    bool empty() const { return ranks_.empty(); }
    uint64_t size() const { return ranks_.size(); }
    uint64_t needed() const { return needed_; }
    // The bytes rank() asks for on a block of `size` bytes.
    static uint64_t bytes_for(uint64_t size);
    void clear() { ranks_ = {}; }

private:
    std::vector<uint32_t> ranks_;
    uint64_t needed_ = 0;
};

}  // namespace prj
