// What every fuzz target shares: the SDK library started once for the process, as a host
// starts it, and a scratch directory for readers that take their data from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

// Starts the SDK library (handles, file system and its workers) on first use. Targets call it
// from LLVMFuzzerInitialize, so that the start is not taken for a slow input.
void library_up();
// Makes the module heap (large: its pages are zero-filled) on first use.
void module_heap_up();
// A directory of this process's own under /tmp, made on first use.
const std::string& scratch_dir();
// Writes bytes to a file (replacing it); false when it cannot.
bool write_file(const std::string& path, const uint8_t* data, size_t size);

// A replay trace with its CRC and stored length made right, so that the fuzzer gets past those
// two checks to the rounds, streams and records behind them.
std::vector<uint8_t> resealed_trace(const uint8_t* data, size_t size);

// The pairs of a key/value store in key order.
template <class Store>
std::vector<std::pair<std::string, std::string>> pairs_of(Store& store)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : store.map()) out.emplace_back(key, value);
    return out;
}

// Reads fixed-width values off the front of a fuzz input.
struct Input {
    const uint8_t* data;
    size_t size;

    uint32_t take_u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4 && size; ++i, ++data, --size) v |= uint32_t(*data) << (8 * i);
        return v;
    }
    uint8_t take_u8()
    {
        if (!size) return 0;
        --size;
        return *data++;
    }
};

}  // namespace fuzz
