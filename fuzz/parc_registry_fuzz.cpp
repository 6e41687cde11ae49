// "PARC" archives as the module takes its data archive: opened from a file and registered at
// the directory of its path (compact, as module_start opens it, standard, or held whole in
// memory), then every file found by path, through the registry lookup, the archive's own
// lookup by a path under its root, the archive file access (exists, open, size) and the
// library's file calls (exists, open, size, a whole read: a compressed entry over a sector is
// decoded from the base file, an entry of an archive in memory from its image), by paths from
// its own listing, from the directory search and from the input. Then the same file loaded
// asynchronously, its completion waited for, and its entries read through the archive.
//
// The input: a mode byte (bit 0 compact, bit 1 the asynchronous load through the file
// cache's priority, bit 2 the archive held in memory), then paths under the archive, each
// ended by a NUL, the list ended by an empty one, then the archive file.
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "sdk/qel_lib4/source/sl/qel_sl_file_internal.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_findfile.h"
#include "sl/qel_sl_path.h"

namespace {

using qel::sl::handle_t;

// Reads larger than this are skipped: their buffers would be the harness's allocation.
constexpr int64_t kMaxRead = 1 << 20;
constexpr int kMaxPaths = 8;
constexpr int kMaxListed = 64;

std::string g_dir;
std::string g_root;

// A file of the registered archive through the library's file calls: exists, open, size and
// a whole read; the archive's own lookup of its path under the root and the archive file
// access's exists, open and size on the same path and handle.
void read_by_path(const std::string& path)
{
    (void)qel::sl::file_exists(path.c_str());
    handle_t archive = 0;
    int32_t id = -1;
    (void)qel::sl::archive_find_path(&archive, &id, path.c_str());
    if (qel::csl_archive* a = qel::sl::archive_from_handle(archive); a && path.size() > g_root.size() + 1) {
        int32_t own = -1;
        (void)a->find_file_by_path(path.c_str() + g_root.size() + 1, &own);
    }
    char normal[qel::sl::kPathSize];
    qel::sl::path_normalize(normal, path.c_str());
    qel::isl_file_access* access = qel::sl::file_system().archive_access();
    (void)access->exists(normal);
    const handle_t f = qel::sl::file_open(path.c_str());
    if (!f) return;
    // Bound as the archive access binds a record it opens: the same entry again.
    if (access->open(normal, f)) (void)access->size(f);
    const int64_t n = qel::sl::file_size(f);
    if (n >= 0 && n <= kMaxRead) {
        std::vector<uint8_t> bytes(n ? size_t(n) : 1);
        const int64_t got = qel::sl::file_read(f, bytes.data(), uint32_t(n));
        if (got > n) std::abort();
    }
    qel::sl::file_close(f);

    // The same through the archive worker: an asynchronous open and a whole read, waited for.
    const handle_t a = qel::sl::file_open_async(path.c_str(), nullptr, 0, 2);
    if (!a) return;
    qel::sl::file_wait(a);
    const int64_t m = qel::sl::file_size(a);
    if (m > 0 && m <= kMaxRead) {
        std::vector<uint8_t> bytes(static_cast<size_t>(m));
        if (qel::sl::file_read_async(a, bytes.data(), uint32_t(m), nullptr, 0, 2) == 0) qel::sl::file_wait(a);
    }
    qel::sl::file_close(a);
}

// The directory search over a listed directory, through the archives registered there.
void search_directory(const std::string& directory)
{
    handle_t search = 0;
    qel::sl::findfile_open(&search, (directory + "/*").c_str());
    if (!search) return;
    qel::sl::findfile_data_t found;
    for (int i = 0; i < kMaxListed && qel::sl::findfile_next(&found, search) == 0; ++i)
        if (found.name_length >= sizeof found.name) std::abort();
    qel::sl::findfile_close(search);
}

struct LoadDone {
    std::atomic<int> calls{0};
};

void on_loaded(handle_t, uint32_t, void* user)
{
    ++static_cast<LoadDone*>(user)->calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_dir = fuzz::scratch_dir() + "/parc_registry";
    g_root = g_dir + "/kovra_data";
    if (std::system(("mkdir -p '" + g_dir + "'").c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    std::vector<std::string> asked;
    for (std::string p = in.take_text(256); !p.empty(); p = in.take_text(256))
        if (asked.size() < kMaxPaths) asked.push_back(p);
    const std::string file = g_dir + "/kovra_data.par";
    const std::string& root = g_root;
    if (!fuzz::write_file(file, in.data, in.size)) std::abort();

    // Opened and registered as module_start opens its data archive, or held whole in memory.
    const uint32_t kind = (mode & 4) ? qel::ARCHIVE_ON_MEMORY : (mode & 1) ? qel::ARCHIVE_COMPACT : 0u;
    handle_t archive = 0;
    qel::sl::archive_load_from_file(&archive, file.c_str(), kind, nullptr, nullptr);
    if (archive) {
        std::vector<std::string> files;
        fuzz::archive_files(archive, root, kMaxListed, &files, search_directory);
        for (const std::string& f : files) read_by_path(f);
        for (const std::string& p : asked) read_by_path(root + "/" + p);
        qel::sl::archive_release(archive);
    }

    // The asynchronous load, waited for (the fuzzer's time limit catches one that never
    // reports), then every entry read whole through the archive.
    LoadDone done;
    handle_t loaded = 0;
    const uint32_t flags = kind | (mode & 2 ? qel::ARCHIVE_VIA_FILE_CACHE : 0u) | qel::ARCHIVE_NO_REGISTER;
    qel::sl::archive_load_async(&loaded, file.c_str(), flags, on_loaded, &done, 2, nullptr, nullptr);
    if (loaded) {
        while (done.calls.load() == 0) std::this_thread::yield();
        if (qel::csl_archive* a = qel::sl::archive_from_handle(loaded); a && (a->flags & qel::ARCHIVE_READY)) {
            for (uint32_t id = 0; id < a->file_count() && id < kMaxListed; ++id) {
                const uint32_t n = a->get_file_size(id);
                if (n > kMaxRead) continue;
                std::vector<uint8_t> bytes(n ? n : 1);
                if (a->read_entry(id, bytes.data(), n) > n) std::abort();
            }
        }
        qel::sl::archive_release(loaded);
    }
    fuzz::drain_file_work();
    return 0;
}
