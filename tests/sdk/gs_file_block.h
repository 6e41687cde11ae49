// Test helper: a loaded file's bytes in 16-byte aligned memory of exactly the file's size, as
// a load buffer holds them, read through the file's header type.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gs_test {

template <class Header>
struct FileBlock {
    explicit FileBlock(const std::vector<uint8_t>& bytes) : size(bytes.size()), storage(new uint64_t[bytes.size() / 8 + 2]())
    {
        std::memcpy(storage.get(), bytes.data(), bytes.size());
    }
    Header* header() const { return reinterpret_cast<Header*>(storage.get()); }
    std::vector<uint8_t> bytes() const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(storage.get());
        return std::vector<uint8_t>(p, p + size);
    }
    // Prepares the block for this machine; whether that succeeded (result 0).
    bool prepare() { return header()->initialize(size) == 0; }
    size_t size;
    std::unique_ptr<uint64_t[]> storage;
};

}  // namespace gs_test
