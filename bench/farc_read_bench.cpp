// The archive reading figure: a compressed member of an archive file under a data root, read
// through the module's file layer (the archive's index, its file, the member's chunks by the
// SDK's file threads, the inflate) as a loader asks for it, against zlib inflating the member's
// stored bytes in memory. It runs in a child process of its own (kovra-bench
// --farc-read-child), where the module is started in-process on the SDK's own pair, apart from
// the host session of the other figures; the two are measured in turns, in the same process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_payload.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "tools/datagen/farc_writer.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double process_cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double thread_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Lets the file layer go on until the request is done (or failed): a pass of the layer, then
// the SDK's file threads until they have nothing in flight, as the host's frames do.
bool settle(File& f)
{
    for (int pass = 0; pass < 1000000 && f.is_busy() && !f.is_waiting(); ++pass) {
        if (FileLayer* layer = file_layer()) layer->last_frame = -1;
        ctrl_file();
        while (qel::sl::file_work_in_flight()) qel::sl::thread_sleep(0);
    }
    return f.state == kFileStateDone;
}

constexpr int kReadRounds = 7;
constexpr const char* kArchive = "rom/bench.farc";
constexpr const char* kMember = "payload";

// What the child prints: one line per round of each, seconds.
struct Round {
    double wall, cpu;
};

int run_child()
{
    const Payload& p = payload();
    // An index of several members, the payload's among them, the way a loader's archive holds them.
    std::vector<test_support::FarcInput> inputs;
    for (int i = 0; i < 6; ++i) {
        const Bytes small(std::min<size_t>(p.plain.size(), 4096 + 512 * size_t(i)), uint8_t(i));
        inputs.push_back({"other_" + std::to_string(i), small, i % 2 == 0});
    }
    inputs.insert(inputs.begin() + 3, test_support::FarcInput{kMember, p.plain, true});
    const test_support::FarcImage image = test_support::farc_image(inputs, true, 16, 0);
    const Bytes stored(image.bytes.begin() + image.offsets[3], image.bytes.begin() + image.offsets[3] + image.sizes[3]);

    char pattern[] = "/tmp/kovra_bench_farc_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 2;
    const std::string root = made;
    std::filesystem::create_directories(root + "/kovra_data/rom");
    {
        FILE* f = std::fopen((root + "/kovra_data/" + kArchive).c_str(), "wb");
        if (!f) return 2;
        std::fwrite(image.bytes.data(), 1, image.bytes.size(), f);
        std::fclose(f);
    }

    // The SDK on its own pair, the module started in-process on it (the root has no databases:
    // the start's fatal data error is taken back so that the layer goes on).
    qel::sl::detach();
    qel::sl::init_param_t param;
    param.handle_capacity = 4096;
    param.file_handles = 8;
    param.pool_blocks = 0;
    const int null_out = open("/dev/null", O_WRONLY);
    const int saved_out = dup(STDOUT_FILENO);
    std::fflush(stdout);
    dup2(null_out, STDOUT_FILENO);
    int status = qel::sl::initialize(&param) == 0 ? 0 : 3;
    if (status == 0) qel::sl::current_debug()->break_callback = [] { return false; };
    alignas(16) uint8_t state[64] = {};
    qel::sl::library_record_t system{kSystemBlockSize, state, nullptr};
    uint64_t collision[2] = {kCollisionBlockSize, 0};
    ModuleFrameCallback callback = nullptr;
    HostRecord record{};
    record.system_block = &system;
    record.collision_block = collision;
    record.root_path = root.c_str();
    record.callback_slot = &callback;
    ktgl_set_allocator(ktgl_heap_alloc, ktgl_heap_free);
    const bool started = status == 0;
    if (started) module_start(0, &record);
    platform_data_error_clear();
    if (FileLayer* layer = file_layer()) layer->stopped = 0;
    else status = 3;

    std::vector<Round> farc, zlib;
    Bytes out(p.plain.size());
    for (int round = 0; status == 0 && round < kReadRounds; ++round) {
        {
            File f;
            const double cpu = process_cpu();
            const Clock::time_point start = Clock::now();
            const bool read = f.load(kArchive, kMember, 0, false, false) && settle(f);
            const double wall = seconds_since(start);
            const double used = process_cpu() - cpu;
            const auto* data = static_cast<const uint8_t*>(f.get_data());
            if (!read || f.get_size() != p.plain.size() || !data || std::memcmp(data, p.plain.data(), p.plain.size()))
                status = 4;
            f.close(true);
            farc.push_back({wall, used});
        }
        {
            const double cpu = thread_cpu();
            const Clock::time_point start = Clock::now();
            z_stream z{};
            int result = inflateInit2(&z, 16 + MAX_WBITS);
            z.next_in = const_cast<Bytef*>(stored.data());
            z.avail_in = uInt(stored.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            if (result == Z_OK) result = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            zlib.push_back({seconds_since(start), thread_cpu() - cpu});
            if (result != Z_STREAM_END || out != p.plain) status = 5;
        }
    }
    if (started) module_stop();
    qel::sl::finalize();
    std::fflush(stdout);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_out);
    close(null_out);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (status != 0) return status;
    for (size_t i = 0; i < farc.size(); ++i)
        std::printf("round %.9f %.9f %.9f %.9f %zu %zu\n", farc[i].wall, farc[i].cpu, zlib[i].wall, zlib[i].cpu,
                    p.plain.size(), stored.size());
    return 0;
}

}  // namespace

int farc_read_child() { return run_child(); }

// Starts the child and reads its rounds; false with the reason when it cannot be run.
bool farc_read_rounds(const char* self, FarcReadFigure* figure, std::string* error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = self, flag = "--farc-read-child";
    char* argv[] = {program.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        *error = "kovra-bench cannot start its child";
        return false;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the child's reads failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    *figure = FarcReadFigure{};
    size_t at = 0;
    while ((at = text.find("round ", at)) != std::string::npos) {
        double fw, fc, zw, zc;
        size_t plain, stored;
        if (std::sscanf(text.c_str() + at, "round %lf %lf %lf %lf %zu %zu", &fw, &fc, &zw, &zc, &plain, &stored) == 6) {
            figure->farc_wall.push_back(fw);
            figure->farc_cpu.push_back(fc);
            figure->zlib_wall.push_back(zw);
            figure->zlib_cpu.push_back(zc);
            figure->plain = plain;
            figure->stored = stored;
        }
        at += 6;
    }
    if (figure->farc_wall.empty()) {
        *error = "the child printed no rounds";
        return false;
    }
    return true;
}

}  // namespace bench
