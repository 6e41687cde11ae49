// Picture figures: decoding 1024 x 1024 pictures (TGA raw and run-length, 24-bit BMP, PIC
// with mixed run-length packets, twiddled PVRT) and building a mip chain, each in output
// bytes per second against memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_figures.h"
#include "gs/qel_gs_picture.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/image_writers.h"

namespace bench {

namespace {

constexpr uint32_t kSide = 1024;

// A picture with runs (a band pattern) and noise, as a painted texture has both.
const datagen::Picture& picture()
{
    // Built on the first call and then shared, so the file each benchmark encodes and the pixels
    // it compares against come from the same picture.
    static const datagen::Picture p = datagen::make_picture(kSide, kSide, [](uint32_t x, uint32_t y) {
        // Bands change every 16 pixels along both axes: x = 40, y = 20 gives (2 + 1) & 3 = 3, so
        // red is 180.
        const uint32_t band = (x / 16 + y / 16) & 3;
        const uint32_t noise = (x * 2654435761u ^ y * 40503u) >> 24;
        // Green alternates in columns 64 pixels wide: constant 128 for x 0 to 63, noise for 64 to
        // 127. Blue depends on y alone, so a row has runs of 16 equal pixels in the constant
        // columns.
        return datagen::rgba(band * 60, (x & 64) ? noise : 128, y & 255, 255);
    });
    return p;
}
// The same picture with 5-6-5 colours (what a 16-bit PVRT keeps).
const datagen::Picture& picture565()
{
    static const datagen::Picture p = [] {
        datagen::Picture q = picture();
        for (uint32_t& c : q.pixels) {
            const uint32_t r = (c & 255) >> 3, g = (c >> 8 & 255) >> 2, b = (c >> 16 & 255) >> 3;
            // Each channel is widened again by filling the freed low bits from the field's own low
            // bits: red 180 becomes 22, then 176 | 6 = 182. decode() compares exact bytes, so this
            // must agree with the reader's own widening.
            c = datagen::rgba(r << 3 | (r & 7), g << 2 | (g & 3), b << 3 | (b & 7));
        }
        return q;
    }();
    return p;
}

// The rate counts decoded output, 4 MiB per iteration whatever the file's size, which keeps the
// formats comparable with each other and with memcpy.
void finish(benchmark::State& state, bool same)
{
    if (!same) state.SkipWithError("the decoded picture differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

template <class R>
void decode(benchmark::State& state, const std::vector<uint8_t>& file, const datagen::Picture& want)
{
    bool same = true;
    for (auto _ : state) {
        R* r = R::create_from_memory(file.data(), uint32_t(file.size()), nullptr);
        // SkipWithError does not leave the loop by itself; without the return the null reader
        // would be used below.
        if (!r) return state.SkipWithError("the reader refused the file");
        benchmark::DoNotOptimize(r->get_pixels());
        // Comparing and releasing stay outside the measured time. One mismatch keeps same false
        // for the rest of the run.
        state.PauseTiming();
        same = same && std::memcmp(r->get_pixels(), want.pixels.data(), want.pixels.size() * 4) == 0;
        r->release();
        state.ResumeTiming();
    }
    finish(state, same);
}

void memcpy_yardstick(benchmark::State& state)
{
    const datagen::Picture& p = picture();
    std::vector<uint32_t> out(p.pixels.size());
    for (auto _ : state) {
        std::memcpy(out.data(), p.pixels.data(), out.size() * 4);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    finish(state, out == p.pixels);
}

void tga_raw(benchmark::State& state) { decode<qel::cgs_pic_tga>(state, datagen::tga_file(picture()), picture()); }
void tga_rle(benchmark::State& state)
{
    datagen::TgaOptions o;
    o.type = 10;
    decode<qel::cgs_pic_tga>(state, datagen::tga_file(picture(), o), picture());
}
void bmp24(benchmark::State& state) { decode<qel::cgs_pic_bmp>(state, datagen::bmp_file(picture()), picture()); }
void pic_mixed(benchmark::State& state) { decode<qel::cgs_pic_pic>(state, datagen::pic_file(picture()), picture()); }
void pvr_twiddled(benchmark::State& state)
{
    // The 5-6-5 picture is both source and expectation, as the full-colour one would differ in the
    // bits lost.
    decode<qel::cgs_pic_pvr>(state, datagen::pvr_file(picture565(), {false, 1, 1}), picture565());
}

void build_mips(benchmark::State& state)
{
    // Load buffers need the SDK library that the host session sets up.
    if (!host_sdk_ready()) return state.SkipWithError("the host session could not be made");
    const datagen::Picture& p = picture();
    bool same = true;
    for (auto _ : state) {
        uint32_t levels = 0;
        qel::csl_buffer* chain =
            qel::gs::pic_build_mips(&levels, p.pixels.data(), kSide, kSide, qel::sl::current_state()->allocator);
        if (!chain) return state.SkipWithError("no chain");
        state.PauseTiming();
        // Halving 1024 down to 1 gives 11 levels. The bytes compared are those of the full-size
        // level, which must open the chain unchanged.
        same = same && levels == 11 && std::memcmp(chain->data, p.pixels.data(), p.pixels.size() * 4) == 0;
        qel::sl::buffer_release(chain);
        state.ResumeTiming();
    }
    finish(state, same);
}

}  // namespace

void register_picture_benchmarks()
{
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
    } all[] = {{kPictureMemcpy, memcpy_yardstick}, {kPictureTgaRaw, tga_raw}, {kPictureTgaRle, tga_rle},
               {kPictureBmp24, bmp24},            {kPicturePic, pic_mixed}, {kPicturePvr, pvr_twiddled},
               {kPictureMips, build_mips}};
    for (const auto& b : all)
        benchmark::RegisterBenchmark(b.name, b.fn)->Repetitions(kDecompressRepetitions)->MinTime(0.1)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
