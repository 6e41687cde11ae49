// "PARC" images read three ways: held in memory, and from a file as a standard and as a
// compact archive. Every entry must read the same from all three (count and bytes), whole
// and into a buffer of half its size, and no read may wait without end.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "sl/qel_sl_archive.h"

namespace {

using qel::sl::handle_t;

// Entries larger than this are skipped: their buffers would be the harness's allocation.
constexpr uint32_t kMaxEntry = 1u << 20;

struct Opened {
    handle_t handle = 0;
    qel::csl_archive* archive = nullptr;
    ~Opened()
    {
        if (handle) qel::sl::archive_release(handle);
    }
};

void check_same(uint32_t a, uint32_t b, const std::vector<uint8_t>& x, const std::vector<uint8_t>& y)
{
    if (a != b) std::abort();
    if (a && std::memcmp(x.data(), y.data(), a) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 32) return 0;
    // Run last: the file workers' work for this input ends with it.
    struct Drain {
        ~Drain() { fuzz::drain_file_work(); }
    } drain;

    // The in-memory archive normalises its own copy, 16-byte aligned as loaders give it, in a
    // block of exactly the image's size.
    const fuzz::Block image(data, size);
    Opened memory;
    qel::sl::archive_load_from_memory(&memory.handle, "fuzz_memory", image.data(), size, 0,
                                      qel::ARCHIVE_ON_MEMORY | qel::ARCHIVE_NO_REGISTER);
    memory.archive = qel::sl::archive_from_handle(memory.handle);

    const std::string path = fuzz::scratch_dir() + "/image.par";
    if (!fuzz::write_file(path, data, size)) std::abort();
    Opened standard, compact;
    qel::sl::archive_load_from_file(&standard.handle, path.c_str(), qel::ARCHIVE_NO_REGISTER, nullptr, "fuzz_std");
    standard.archive = qel::sl::archive_from_handle(standard.handle);
    qel::sl::archive_load_from_file(&compact.handle, path.c_str(), qel::ARCHIVE_NO_REGISTER | qel::ARCHIVE_COMPACT,
                                    nullptr, "fuzz_compact");
    compact.archive = qel::sl::archive_from_handle(compact.handle);

    // The same tables are accepted or refused by all three. A file opener reads a whole first
    // sector, so a file shorter than one is no archive to it; and it sizes the header by byte
    // 5 alone, while an image marked normalised (byte 7, never set in a file) is taken as it
    // is in memory.
    if (!standard.archive != !compact.archive) std::abort();
    if (size >= 2048 && data[7] != 0xFF && !memory.archive != !standard.archive) std::abort();

    if (memory.archive && standard.archive) {
        qel::csl_archive* a = memory.archive;
        const uint32_t files = a->file_count();
        for (uint32_t d = 0; d < a->directory_count(); ++d) {
            qel::archive_directory_entry_t entry;
            for (uint32_t i = 0; a->read_directory_entry(&entry, d, i) == 0 && i < 4096; ++i) {
            }
        }
        for (uint32_t id = 0; id < files && id < 64; ++id) {
            const uint32_t file_size = a->get_file_size(id);
            if (file_size > kMaxEntry || file_size != standard.archive->get_file_size(id)) continue;
            for (uint32_t request : {file_size, file_size / 2}) {
                // Buffers of exactly the request's size.
                std::vector<uint8_t> m(request ? request : 1), s(m.size()), c(m.size());
                const uint32_t rm = a->read_entry(id, m.data(), request);
                const uint32_t rs = standard.archive->read_entry(id, s.data(), request);
                const uint32_t rc = compact.archive->read_entry(id, c.data(), request);
                if (rm > request) std::abort();
                check_same(rm, rs, m, s);
                check_same(rm, rc, m, c);
            }
        }
    }
    // The image outlives its archive.
    if (memory.handle) qel::sl::archive_release(memory.handle);
    memory.handle = 0;
    return 0;
}
