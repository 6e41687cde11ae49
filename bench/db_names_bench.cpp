// The name indexes of the sprite, layout and texture databases on names that share their bytes:
// one long name, names at each other's tails, many entries naming one name, and names alike
// but for their last bytes, at 1, 4 and 16 MiB of name bytes. Each reader reads its file
// (checks, copies and ranks its names, sorts its indexes) in time near the name bytes: the
// figure is the time at each size and how it grows from 1 to 16 MiB (16 is linear).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_db.h"
#include "arcade/src/aet/sprite_db.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "bench/bench_figures.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/shared_names.h"
#include "tools/datagen/sprite_writers.h"

namespace bench {

namespace {

using datagen::Bytes;

constexpr int kSizes[] = {1, 4, 16};  // MiB of name bytes

struct Shape {
    const char* name;
    // The texts and where the entries' names start in them, for `bytes` bytes of names.
    void (*make)(uint32_t bytes, Bytes& texts, std::vector<uint32_t>& names);
};

Bytes one_text(uint32_t bytes)
{
    Bytes texts(bytes - 1, 'N');
    texts.push_back(0);
    return texts;
}

const Shape kShapes[] = {
    {"one long name", [](uint32_t bytes, Bytes& texts, std::vector<uint32_t>& names) {
         texts = one_text(bytes);
         names = {0};
     }},
    {"tails", [](uint32_t bytes, Bytes& texts, std::vector<uint32_t>& names) {
         texts = one_text(bytes);
         for (uint32_t at = 0; at + 1 < bytes; at += 64) names.push_back(at);
     }},
    {"one name, many entries", [](uint32_t bytes, Bytes& texts, std::vector<uint32_t>& names) {
         texts = one_text(bytes);
         names.assign(bytes / 64, 0);
     }},
    {"near-equal prefixes", [](uint32_t bytes, Bytes& texts, std::vector<uint32_t>& names) {
         // Names of 1 KiB alike but for their last four bytes, in no order.
         const uint32_t count = bytes / 1024;
         for (uint32_t i = 0; i < count; ++i) {
             const uint32_t k = (i * 2654435761u) % count;
             names.push_back(uint32_t(texts.size()));
             texts.insert(texts.end(), 1019, 'N');
             for (int d = 0; d < 4; ++d) texts.push_back(uint8_t('A' + ((k >> (5 * (3 - d))) & 31)));
             texts.push_back(0);
         }
     }},
};

struct Reader {
    const char* name;
    datagen::NameTable table;
    Bytes (*sample)();
    bool (*read)(Bytes& image);
};

const Reader kReaders[] = {
    {"spr_db.bin", datagen::kSprDbSpriteNames, [] { return datagen::sample_spr_db(); },
     [](Bytes& image) {
         SprDb db;
         return db.parse(image.data(), image.size());
     }},
    {"aet_db.bin", datagen::kAetDbSceneNames, [] { return datagen::sample_aet_db(); },
     [](Bytes& image) {
         AetDb db;
         return db.read(image.data(), image.size());
     }},
    {"tex_db.bin", datagen::kTexDbNames,
     [] { return datagen::tex_db_image({{1, "TEX_A"}, {2, "TEX_B"}}); },
     [](Bytes& image) { return texdb_relocate(image.data(), image.size()); }},
};

// The least time of a read, per reader, shape and size.
std::map<std::string, double>& least_times()
{
    static std::map<std::string, double> times;
    return times;
}

std::string key(const Reader& r, const Shape& s, int mib) { return std::string(r.name) + "/" + s.name + "/" + std::to_string(mib); }

void name_index_read(benchmark::State& state, const Reader* reader, const Shape* shape, int mib)
{
    Bytes texts;
    std::vector<uint32_t> names;
    shape->make(uint32_t(mib) << 20, texts, names);
    const Bytes file = datagen::with_names(reader->sample(), reader->table, texts, names);
    create_texture_db_loader();
    double& least = least_times().emplace(key(*reader, *shape, mib), 1e9).first->second;
    for (auto _ : state) {
        Bytes image = file;  // each read relocates its image in place
        const auto start = std::chrono::steady_clock::now();
        const bool read = reader->read(image);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        least = std::min(least, seconds);
        if (!read) state.SkipWithError("the file was refused");
    }
}

}  // namespace

void register_db_names_benchmarks()
{
    for (const Reader& r : kReaders)
        for (const Shape& s : kShapes)
            for (const int mib : kSizes)
                benchmark::RegisterBenchmark(("db_names/" + key(r, s, mib)).c_str(), name_index_read, &r, &s, mib)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(3)
                    ->Unit(benchmark::kMillisecond);
}

void print_db_names_figures()
{
    std::printf("database name indexes (least of 3 reads; growth is the time at 16 MiB over the time at 1 MiB, 16 linear):\n");
    for (const Reader& r : kReaders) {
        for (const Shape& s : kShapes) {
            double t[3] = {};
            for (int i = 0; i < 3; ++i) {
                const auto found = least_times().find(key(r, s, kSizes[i]));
                t[i] = found == least_times().end() ? 0 : found->second;
            }
            if (t[0] <= 0 || t[0] >= 1e9) {
                std::printf("  %-12s %-24s not run\n", r.name, s.name);
                continue;
            }
            std::printf("  %-12s %-24s 1 MiB %8.1f ms  4 MiB %8.1f ms  16 MiB %8.1f ms  growth %5.1f\n", r.name, s.name,
                        t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[2] / t[0]);
        }
    }
}

}  // namespace bench
