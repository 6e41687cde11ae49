// The escaped key/value store (prj::Properties) and its readers at the largest texts the module
// heap lets them take: distinct keys up to what the heap holds pairs for, lines of one key up to
// what it holds the file for, and each reader's longest list. The figure is the least time of 3
// reads and the memory a read takes at its peak (in a copy of the process, above what it held).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_chip_table.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/score/game_score_setting.h"
#include "bench/bench_figures.h"
#include "fw/prj/prj_properties.h"
#include "tools/datagen/ai_writers.h"
#include "tools/datagen/kot_writers.h"
#include "tools/datagen/score_writers.h"

namespace bench {

namespace {

// Distinct keys whose file and pairs the heap of a booted module (about 150 MiB free) holds: some
// 104 bytes a key while they are read, sorted and copied, and 11 of the file; the file of lines
// of one key at the size the heap holds it.
constexpr size_t kDistinctKeys = 1350000;
constexpr size_t kOneKeyBytes = 140u << 20;

// n distinct keys "k<i>=" in no order (a line feed first: the text before may end without one).
std::string distinct_keys(size_t n)
{
    std::string lines = "\n";
    lines.reserve(n * 11);
    for (size_t i = 0; i < n; ++i) {
        lines += 'k';
        lines += std::to_string((i * 2654435761u) % n);
        lines += "=\n";
    }
    return lines;
}

std::string lines_of_one_key(size_t bytes, size_t before)
{
    std::string lines = "\n";
    lines.reserve(bytes);
    while (before + lines.size() + 3 <= bytes) lines += "a=\n";
    return lines;
}

std::string score_sample() { return datagen::game_score_text(datagen::sample_game_score_pairs()); }

std::string ai_sample()
{
    for (const datagen::AiSampleFile& f : datagen::ai_sample_files()) {
        if (f.number != 2730) continue;
        const datagen::Bytes b = datagen::ai_sample_file(f);
        return std::string(b.begin(), b.end());
    }
    return "#AIFTEXT\nversion=268764928\n";
}

std::string kot_sample()
{
    datagen::KotDataIn in;
    in.enemies.resize(2);
    in.enemies[0].chara = "TOR";
    in.enemies[1].chara = "GUL";
    return datagen::kot_enemy_data_text(in);
}

struct Reader {
    const char* name;
    std::string (*sample)();
    // Reads the text as the game does; false when it was not taken.
    bool (*read)(const char* text, size_t size);
};

const Reader kReaders[] = {
    {"store", [] { return std::string("version=1\n"); },
     [](const char* text, size_t size) {
         Properties p;
         return p.load(text, size) && p.get_property("version") != nullptr;
     }},
    {"game_score.txt", score_sample,
     [](const char* text, size_t size) {
         GameScoreSetting s;
         return s.parse_text(text, size);
     }},
    {"ai_data_2730.txt", ai_sample,
     [](const char* text, size_t size) {
         AiBrain b;
         AiFile entry(&b, "rom/rob_ai/ai_data_2730.txt", 2730);
         entry.restore_bytes(reinterpret_cast<const uint8_t*>(text), size);
         return b.loaded_file == 2730u;
     }},
    {"kotrial_enemy_data.txt", kot_sample,
     [](const char* text, size_t size) {
         GmKotDat* d = new GmKotDat;
         kot_data_parse_bytes(d, text, size);
         const bool read = !d->enemies.empty();
         delete d;
         return read;
     }},
    {"gm_chip.bin", [] { return std::string("chip.0.data_list.length=0\n"); },
     [](const char* text, size_t size) {
         Properties p;
         if (!p.load(text, size)) return false;
         AiChipTable table;
         return ai_chip_table_read(&table, p);
     }},
};

struct Shape {
    const char* name;
    // The text a reader is given: its sample and what the shape adds.
    std::string (*make)(const Reader& reader);
};

// Each reader's longest list, at about the pairs the heap holds for it.
std::string longest_list(const Reader& r)
{
    std::string text = r.sample();
    const std::string name = r.name;
    std::string lines = "\n";
    if (name == "game_score.txt") {
        // The damage list is read first; the sample's own rows come after these in key order.
        constexpr size_t kRows = 450000;
        lines += "score.formula.damage.length=" + std::to_string(kRows) + "\n";
        for (size_t i = 0; i < kRows; ++i) {
            const std::string key = "score.formula.damage." + std::to_string(i);
            lines += key + ".thre=" + std::to_string(i) + "\n" + key + ".score=1\n";
        }
        return lines + text;  // the first line of a key wins
    }
    if (name == "ai_data_2730.txt") {
        for (size_t i = 0; i < 900000; ++i) lines += "ai_cancel." + std::to_string(i + 8) + ".normal=0\n";
    } else if (name == "kotrial_enemy_data.txt") {
        // A length as large as the pairs allow, the entries missing.
        lines = "\nkot_enemy.length=1500000\n" + distinct_keys(1500000);
        return lines + text;
    } else if (name == "gm_chip.bin") {
        constexpr size_t kChips = 160000;
        lines = "chip.0.data_list.length=" + std::to_string(kChips) + "\n";
        static const char* const kKeys[7] = {".id", ".name", ".state", ".action", ".range", ".effect", ".effect_param"};
        for (size_t i = 0; i < kChips; ++i)
            for (const char* k : kKeys) lines += "chip.0.data." + std::to_string(i) + k + "=" + std::to_string(i % 60000) + "\n";
        return lines;
    } else {
        return text + distinct_keys(kDistinctKeys);
    }
    return text + lines;
}

const Shape kShapes[] = {
    {"distinct keys", [](const Reader& r) { return r.sample() + distinct_keys(kDistinctKeys); }},
    {"lines of one key", [](const Reader& r) {
         const std::string text = r.sample();
         return text + lines_of_one_key(kOneKeyBytes, text.size());
     }},
    {"longest list", longest_list},
};

struct Figure {
    double seconds = 1e9;
    uint64_t peak = 0;
    bool taken = false;
};

std::map<std::string, Figure>& figures()
{
    static std::map<std::string, Figure> f;
    return f;
}

std::string key(const Reader& r, const Shape& s) { return std::string(r.name) + "/" + s.name; }

// The resident bytes of the process now, or at their peak.
uint64_t resident_kib(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::strtoull(line + n, nullptr, 10);
    std::fclose(f);
    return kib;
}

// The peak memory of one read above what the process held before it: the read runs in a copy of
// the process, whose own peak starts at what it was given.
uint64_t read_peak(const Reader& reader, const std::string& file)
{
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // What the process holds free goes back first, and every block of a page or more is
        // mapped for itself and unmapped when freed, so that the read's memory is counted as it
        // is touched and given back as it is freed.
        mallopt(M_MMAP_THRESHOLD, 4096);
        mallopt(M_TRIM_THRESHOLD, 0);
        malloc_trim(0);
        const uint64_t before = resident_kib("VmRSS:");
        reader.read(file.data(), file.size());
        const uint64_t peak = resident_kib("VmHWM:") * 1024, base = before * 1024;
        const uint64_t grown = peak > base ? peak - base : 0;
        (void)!write(fds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(fds[1]);
    uint64_t grown = 0;
    if (child < 0 || read(fds[0], &grown, sizeof grown) != ssize_t(sizeof grown)) grown = 0;
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return grown;
}

void properties_read(benchmark::State& state, const Reader* reader, const Shape* shape)
{
    const std::string file = shape->make(*reader);
    Figure& figure = figures()[key(*reader, *shape)];
    if (figure.peak == 0) figure.peak = read_peak(*reader, file);
    // The module heap is memory the module holds for its whole run: the reads here keep what
    // they free in the process too, so that a read after the first pays for no fresh pages.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        figure.taken = reader->read(file.data(), file.size());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        figure.seconds = std::min(figure.seconds, seconds);
    }
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
}

}  // namespace

void register_properties_benchmarks()
{
    for (const Reader& r : kReaders)
        for (const Shape& s : kShapes)
            benchmark::RegisterBenchmark(("properties/" + key(r, s)).c_str(), properties_read, &r, &s)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(3)
                ->Unit(benchmark::kMillisecond);
}

void print_properties_figures()
{
    std::printf("escaped key/value texts at their largest (least of 3 reads; peak memory of a read):\n");
    for (const Reader& r : kReaders) {
        for (const Shape& s : kShapes) {
            const auto found = figures().find(key(r, s));
            if (found == figures().end() || found->second.seconds >= 1e9) {
                std::printf("  %-24s %-18s not run\n", r.name, s.name);
                continue;
            }
            const Figure& f = found->second;
            std::printf("  %-24s %-18s %8.1f ms  %7.1f MiB  %s\n", r.name, s.name, f.seconds * 1e3,
                        double(f.peak) / (1 << 20), f.taken ? "taken" : "not taken");
        }
    }
}

}  // namespace bench
