// "PARC" archive images (for tests and the sample root): a tree of directories and files laid out as the format
// asks (sorted name runs, tables behind the names, small entries inside one 2048-byte
// sector), in either byte order, with plain or "SLLZ" entries and archives nested as entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parc_fixture {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::string path;   // "dir/sub/name", as stored (the reader lower-cases)
    Bytes data;         // what a reader receives
    Bytes stored;       // what the image holds (the "SLLZ" container, or data)
    bool compressed = false;
    uint32_t align = 16;
    // Filled in by build(): the entry's file id and data offset.
    uint32_t file_id = 0;
    uint64_t offset = 0;
};

class ParcWriter {
public:
    // A plain entry; align is the alignment of its data in the image (2048 for a nested archive).
    Entry& add_file(const std::string& path, Bytes data, uint32_t align = 16);
    // An entry stored as an "SLLZ" container of the given method (1 or 2).
    Entry& add_compressed(const std::string& path, Bytes data, uint32_t method = 1);
    // A directory that holds nothing.
    void add_directory(const std::string& path);

    // The image; the entries learn their ids and offsets.
    Bytes build(bool big_endian = false);

    std::vector<Entry> entries;

private:
    std::vector<std::string> empty_directories_;
};

// Offsets of header fields and tables, for tests that damage an image.
struct Layout {
    uint32_t directory_count;
    uint32_t file_count;
    uint32_t directory_info;  // offset of the directory info table
    uint32_t file_info;       // offset of the file info table
};
Layout layout_of(const Bytes& little_endian_image);

// Turns a little-endian image of that layout into its big-endian twin (header words and
// both tables swapped, byte 5 set), also after a test has damaged its counts.
void swap_to_big_endian(Bytes& image, const Layout& layout);

// Test data: `size` bytes of a repeating pattern seeded by `seed`.
Bytes pattern(size_t size, uint32_t seed);
// Compressible data: runs of words.
Bytes compressible(size_t size, uint32_t seed);

void put32(Bytes& image, size_t offset, uint32_t value);
uint32_t get32(const Bytes& image, size_t offset);

}  // namespace parc_fixture
