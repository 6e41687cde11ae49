// Finds the module's own copy of a function or object: the load address of a symbol of the
// module's symbol table, given any function of the loaded module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

void* module_symbol(const void* module_function, const char* name);

// What the section headers of a 64-bit little-endian ELF file say, each offset and count checked
// against the file's size without overflow: where its symbol table and the names of its symbols
// lie (no symbols for a stripped file, or one without section headers), and where the sections'
// bytes lie.
struct ModuleSections {
    bool headers_inside = false;  // it has section headers, and they lie inside the file
    std::vector<std::pair<uint64_t, uint64_t>> data;  // each section's bytes in the file: first, end
    // The first section whose bytes the range [begin, end) overlaps; -1 when none.
    int64_t overlapped(uint64_t begin, uint64_t end) const;
    uint64_t symbols_offset = 0, symbol_count = 0;  // Elf64_Sym entries
    uint64_t names_offset = 0, names_size = 0;
    // Empty when every header holds, else what runs past the file's end or names what is not
    // there ("its headers run past its end: ...").
    std::string damage;
};
// Reads them through `read` (n bytes at an offset into `to`; false when they cannot be read) from
// a file of `size` bytes whose ELF header has been read already.
ModuleSections module_sections(const std::function<bool(uint64_t offset, void* to, size_t n)>& read, uint64_t size);
// "its headers run past its end: WHAT at byte OFFSET takes N bytes, and the file has SIZE bytes",
// for `count` entries of `each` bytes.
std::string headers_past_end(const std::string& what, uint64_t offset, uint64_t count, uint64_t each, uint64_t size);
// Whether `count` entries of `each` bytes at `offset` lie inside `size` bytes, without overflow.
bool lies_inside(uint64_t offset, uint64_t count, uint64_t each, uint64_t size);
