// What every fuzz target shares: the SDK library started once for the process, as a host
// starts it, and a scratch directory for readers that take their data from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class MediaInterface;

namespace qel {
class isl_allocator;
}

namespace fuzz {

// Starts the SDK library (handles, file system and its workers) on first use. Targets call it
// from LLVMFuzzerInitialize, so that the start is not taken for a slow input. The library's
// messages go to standard error. A failed check of the library or the module is a finding: it
// is reported there ("fuzz: check fired:" and its source place) and stops the input (abort),
// so that the fuzzer keeps the input that made it fire and the replay fails on it. A check of
// the list fuzz/allowed_checks.txt (the reader's own refusal at that step) is reported once
// ("fuzz: allowed check:") and goes on as under the stand-in host; so does every check with
// FUZZ_STOP_ON_CHECK=0 in the environment. A file cache of the given size is made with the
// library (none by default); the first call decides.
void library_up(uint64_t file_cache_size = 0);
// The graphics library attached with a device of the stand-in and its instance tables sized
// as a host's initialisation sizes them (texture, shader and state tables), on first use.
void graphics_up();
// Empties the device's store of messages (each refused call adds one), so that an input
// leaves behind nothing that grows and per-input leak detection stays on.
void graphics_settle();

// Sizes the mesh instance table as a host's initialisation does (kept for the process), unless
// it is sized already.
void mesh_table_up();
// Starts the module once for the process, as a host starts it, on a scratch root of its own
// (under the scratch directory; bare, so the boot's fatal data error is taken back and the
// file layer goes on); the root's path. A host's media interface, when given, is handed over
// in the start record as a host hands over its sound engine; the first call decides.
const std::string& module_up(MediaInterface* media = nullptr);
// Waits until the library's file workers have nothing in flight (their completions and the
// memory they free included), so that what an input left behind is seen with that input.
void drain_file_work();
// Makes the module heap (large: its pages are zero-filled) on first use.
void module_heap_up();
// A directory of this process's own under /tmp, made on first use.
const std::string& scratch_dir();
// The paths of the files in an archive's directory and in the directories under it (eight
// levels deep; at most `max` entries a listing and `max` files in all), as the archive's listing
// gives them. `each_directory`, when given, is called with every directory listed, this one first.
void archive_files(uint32_t archive, const std::string& directory, int max, std::vector<std::string>* files,
                   void (*each_directory)(const std::string& directory) = nullptr);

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

// The library's allocator refusing blocks over 64 MiB: a reader handed it fails where the
// picture it was given would make the harness's allocation.
qel::isl_allocator* capped_allocator();

// A copy of an input in a block of exactly its size, outside any region allocator, so that a
// read past its end is a read past the block (aligned as a loaded buffer is).
class Block {
public:
    Block(const uint8_t* bytes, size_t size, size_t alignment = 16);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    template <class T>
    T* as() const
    {
        return reinterpret_cast<T*>(data_);
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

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
    // A text of up to max_length bytes, ended by a NUL of the input or by its end.
    std::string take_text(size_t max_length)
    {
        std::string out;
        while (size && out.size() < max_length) {
            const char c = char(*data++);
            --size;
            if (!c) break;
            out.push_back(c);
        }
        return out;
    }
};

}  // namespace fuzz
