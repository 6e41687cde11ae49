// The file cache over a "PARC" archive: the library started with a file cache, the archive
// file registered at the directory of its path (compact, as module_start opens it) or
// loaded and registered by the cache's preload service, then the archive file and each of
// its entries preloaded (an entry located now or on the preload thread: its bytes in the
// base file), the preloads waited for, and the base file and every entry read through the
// file workers, whose reads of the base file are served from the cached blocks. Once all file
// work is drained the cached blocks are dropped, before the input returns.
//
// The input: a mode byte (bit 0 the archive loaded by the preload service), then the
// archive file.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_path.h"

namespace {

using qel::sl::handle_t;

constexpr uint64_t kCacheSize = 16ull << 20;
// Reads larger than this are skipped: their buffers would be the harness's allocation.
constexpr int64_t kMaxRead = 1 << 20;
constexpr int kMaxListed = 32;

std::string g_dir;
// A file outside the archive, normalised as the service shows its path.
std::string g_marker;

// Until every command queued so far is finished. The service's status counts the commands it
// has taken and the one in progress, not those still on their way to its thread, so a status
// that reads idle right after a request proves nothing. Commands run one at a time in the
// order they came: a marker file queued last that has been in progress and is gone says that
// all before it are done (a status idle for a long while says the same when the marker could
// not be queued or was not seen).
void wait_preloads()
{
    using clock = std::chrono::steady_clock;
    (void)qel::sl::filecache_preload(g_marker.c_str(), 0);
    bool seen = false;
    clock::time_point idle_since = clock::now();
    for (;;) {
        qel::sl::filecache_preload_status_t status{};
        qel::sl::filecache_get_preload_status(&status);
        if (std::strcmp(status.path, g_marker.c_str()) == 0) seen = true;
        const bool idle = status.count == 0 && status.path[0] == 0 && qel::sl::file_work_in_flight() == 0;
        if (!idle) idle_since = clock::now();
        else if (seen || clock::now() - idle_since > std::chrono::seconds(3)) break;
        std::this_thread::yield();
    }
    fuzz::drain_file_work();
}

// A whole read through the file workers, waited for.
void read_async(const std::string& path)
{
    const handle_t f = qel::sl::file_open_async(path.c_str(), nullptr, 0, 2);
    if (!f) return;
    qel::sl::file_wait(f);
    const int64_t n = qel::sl::file_size(f);
    if (n > 0 && n <= kMaxRead) {
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        if (qel::sl::file_read_async(f, bytes.data(), uint32_t(n), nullptr, 0, 2) == 0) qel::sl::file_wait(f);
    }
    qel::sl::file_close(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up(kCacheSize);
    g_dir = fuzz::scratch_dir() + "/file_cache";
    if (std::system(("mkdir -p '" + g_dir + "'").c_str()) != 0) std::abort();
    const std::string marker = g_dir + "/marker.bin";
    const uint8_t byte = 0;
    if (!fuzz::write_file(marker, &byte, 1)) std::abort();
    char normal[qel::sl::kPathSize];
    qel::sl::path_normalize(normal, marker.c_str());
    g_marker = normal;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const std::string file = g_dir + "/kovra_data.par";
    const std::string root = g_dir + "/kovra_data";
    if (!fuzz::write_file(file, in.data, in.size)) std::abort();

    // The base file first, whole.
    (void)qel::sl::filecache_preload(file.c_str(), 0);
    handle_t archive = 0;
    if (mode & 1) {
        // Loaded and registered by the preload service, held until preloading is aborted.
        (void)qel::sl::filecache_preload_archive(file.c_str(), nullptr, 0);
        wait_preloads();
        // The archive of the root: a path it lacks names it.
        int32_t id = -1;
        (void)qel::sl::archive_find_path(&archive, &id, (root + "/no such file").c_str());
    } else {
        qel::sl::archive_load_from_file(&archive, file.c_str(), qel::ARCHIVE_COMPACT, nullptr, nullptr);
        wait_preloads();
    }

    std::vector<std::string> files;
    if (archive) fuzz::archive_files(archive, root, kMaxListed, &files);
    for (size_t i = 0; i < files.size(); ++i)
        (void)qel::sl::filecache_preload(files[i].c_str(), (i & 1) ? uint64_t(qel::sl::FILECACHE_PRELOAD_LOCATE_ON_THREAD) : uint64_t(0));
    wait_preloads();

    read_async(file);
    for (const std::string& f : files) read_async(f);

    if (mode & 1) {
        qel::sl::filecache_preload_abort();
        wait_preloads();
    } else if (archive) {
        qel::sl::archive_release(archive);
    }
    // The next input rewrites the file behind the cache: its blocks go once nothing of this
    // input can load them again.
    fuzz::drain_file_work();
    char normal[qel::sl::kPathSize];
    qel::sl::path_normalize(normal, file.c_str());
    qel::sl::filecache_invalidate(normal);
    return 0;
}
