// Asynchronous loads of textures: the placeholder until the read completes, the waiters'
// notifications, failures, and releases while a read is under way.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs_tex_file.h"
#include "sl/qel_sl_file.h"
#include "tests/sdk/gs_async_fixture.h"
#include "tests/support/gated_file_access.h"
#include "tools/datagen/dds_writer.h"
#include "tools/datagen/image_writers.h"

namespace {

using gs_test::Heard;

constexpr uint32_t kAsync = 1u << 25;

std::vector<uint8_t> bc1_image()
{
    datagen::DdsImage d;
    d.width = d.height = 8;
    d.surfaces.assign(32, 0);
    return datagen::dds_file(d);
}

class GsAsyncTexture : public gs_test::AsyncFixture {
protected:
    explicit GsAsyncTexture(uint32_t file_records = 64) : AsyncFixture(file_records) {}
    void SetUp() override
    {
        AsyncFixture::SetUp();
        first_ = make_2d(4, 4);
        fallback_ = make_2d(4, 4);
        ASSERT_EQ(fallback_, 2u);
    }
    void TearDown() override
    {
        wait_no_loads();
        EXPECT_EQ(qel::gs::tex_release(fallback_), 0);
        EXPECT_EQ(qel::gs::tex_release(first_), 0);
        AsyncFixture::TearDown();
    }
    uint32_t request(const std::string& file, const char* name, uint32_t notify)
    {
        const qel::csl_hash key(name);
        return qel::gs::tex_create_from_file_keyed(file.c_str(), &key, kAsync, notify);
    }
    // A load is deleted just after it has told its waiters.
    static void wait_no_loads()
    {
        for (int i = 0; i < 1000 && qel::cgs_async_resource::live_count(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const qel::gs_texture_resource* fallback_resource() const { return qel::gs::tex_get(fallback_)->resource; }

    uint32_t first_ = 0, fallback_ = 0;
};

TEST_F(GsAsyncTexture, WaitersShareThePlaceholderUntilTheReadCompletes)
{
    const std::string file = write("a.dds", bc1_image());
    GatedAccess gated;
    qel::isl_file_access* previous = qel::sl::file_access_set(&gated);
    Heard a, b, c;
    const uint32_t h = request(file, "later", a.handle);
    ASSERT_NE(h, 0u);
    qel::cgs_tex* t = qel::gs::tex_get(h);
    EXPECT_EQ(t->resource, fallback_resource());
    gated.wait_read();
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 1u);
    // A second caller while the read is under way gets the same texture and waits too.
    EXPECT_EQ(request(file, "later", b.handle), h);
    EXPECT_EQ(t->ref_count, 2);
    EXPECT_EQ(a.calls() + b.calls(), 0);

    gated.open_gate();
    EXPECT_EQ(a.wait(), 1);
    EXPECT_EQ(b.wait(), 1);
    wait_no_loads();
    for (Heard* n : {&a, &b}) {
        EXPECT_EQ(n->result(), 1);
        EXPECT_EQ(n->value(), h);
    }
    EXPECT_NE(t->resource, fallback_resource());
    EXPECT_EQ(t->format, gs_test::kBc1);
    EXPECT_EQ(t->width(), 8u);
    // A caller after the load hears at once.
    EXPECT_EQ(request(file, "later", c.handle), h);
    EXPECT_EQ(c.calls(), 1);
    EXPECT_EQ(c.result(), 1);
    EXPECT_EQ(a.calls() + b.calls(), 2);
    qel::sl::file_access_set(previous);
    for (int i = 3; i > 0; --i) EXPECT_EQ(qel::gs::tex_release(h), i - 1);
}

TEST_F(GsAsyncTexture, FailedReadsReportMinusOneToEveryWaiterOnce)
{
    write("junk.dds", std::vector<uint8_t>(200, 7));
    // One row taller than the device's largest texture: reported as a texture it cannot make.
    const datagen::Picture tall = datagen::make_picture(1, 16385, [](uint32_t, uint32_t) { return datagen::rgba(1, 2, 3); });
    datagen::BmpOptions rle;
    rle.bits = 8;
    rle.compression = 1;
    write("tall.bmp", datagen::bmp_file(tall, rle));
    const struct {
        const char* name;
        std::string file;
        const char* line;  // the load's report, if any
    } cases[] = {
        {"missing", path("none.dds"), nullptr},
        {"not an image", path("junk.dds"), nullptr},
        {"too tall", path("tall.bmp"), "[!qel_lib         !]qel::cgs_tex::initialize_async() tex create failed 'too tall'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        Heard a;
        const uint32_t h = request(c.file, c.name, a.handle);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(a.wait(), 1);
        EXPECT_EQ(a.result(), -1);
        EXPECT_EQ(a.value(), h);
        wait_no_loads();
        // The texture stays on the default texture and leaves its name registry.
        EXPECT_EQ(qel::gs::tex_get(h)->resource, fallback_resource());
        const qel::csl_hash key(c.name);
        EXPECT_EQ(qel::gs::tex_find(&key, kAsync), 0u);
        EXPECT_EQ(a.calls(), 1);
        EXPECT_EQ(log_.text().find("tex create failed") != std::string::npos, c.line != nullptr) << log_.text();
        if (c.line) {
            EXPECT_NE(log_.text().find(c.line), std::string::npos) << log_.text();
        }
        EXPECT_EQ(qel::gs::tex_release(h), 0);
    }
}

TEST_F(GsAsyncTexture, ReleasingATextureWhileItsReadIsPendingEndsTheLoad)
{
    const std::string held = write("held.dds", bc1_image());
    const std::string file = write("b.dds", bc1_image());
    const std::string other = write("c.dds", bc1_image());
    GatedAccess gated;
    qel::isl_file_access* previous = qel::sl::file_access_set(&gated);
    // The worker is held inside the read of the first texture, so the second one waits behind it.
    Heard x, a, z;
    const uint32_t hx = request(held, "held", x.handle);
    gated.wait_read();
    const uint32_t h = request(file, "dropped", a.handle);
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 2u);
    EXPECT_EQ(qel::gs::tex_release(h), 0);
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 1u);
    EXPECT_EQ(a.calls(), 1);
    EXPECT_EQ(a.result(), -1);

    // A load queued behind the stopped one shows that it has been served.
    gated.open_gate();
    const uint32_t hz = request(other, "next", z.handle);
    EXPECT_EQ(x.wait(), 1);
    EXPECT_EQ(z.wait(), 1);
    EXPECT_EQ(x.result(), 1);
    EXPECT_EQ(z.result(), 1);
    EXPECT_EQ(a.calls(), 1);
    wait_no_loads();
    qel::sl::file_access_set(previous);
    EXPECT_EQ(qel::gs::tex_release(hz), 0);
    EXPECT_EQ(qel::gs::tex_release(hx), 0);
}

TEST_F(GsAsyncTexture, PicturesLoadAsR8G8B8A8Chains)
{
    const datagen::Picture p = datagen::make_picture(6, 3, [](uint32_t x, uint32_t y) { return datagen::rgba(x * 40, y * 80, 7); });
    const std::string file = write("p.tga", datagen::tga_file(p));
    Heard a;
    const uint32_t h = request(file, "picture", a.handle);
    EXPECT_EQ(a.wait(), 1);
    EXPECT_EQ(a.result(), 1);
    wait_no_loads();
    const qel::cgs_tex* t = qel::gs::tex_get(h);
    EXPECT_EQ(t->format, gs_test::kRgba8);
    EXPECT_EQ(t->width(), 6u);
    EXPECT_EQ(t->height(), 3u);
    EXPECT_EQ(t->mips(), 3u);
    EXPECT_EQ(qel::gs::tex_release(h), 0);
}

}  // namespace

namespace {

// Eight threads ask for textures (shared by name, distinct, missing, damaged) and release half
// of them at once, while their reads are under way: every caller hears once, in bounded time,
// and nothing is left behind.
TEST_F(GsAsyncTexture, ThreadsAskForAndReleaseTexturesWhileTheyLoad)
{
    const std::vector<uint8_t> good = bc1_image();
    write("bad.dds", std::vector<uint8_t>(300, 9));
    for (int i = 0; i < 4; ++i) write("shared" + std::to_string(i) + ".dds", good);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 4; ++i) write("own" + std::to_string(t) + "_" + std::to_string(i) + ".dds", good);
    constexpr int kThreads = 8, kEach = 8;
    std::vector<std::unique_ptr<Heard>> heard(kThreads * kEach);
    for (auto& h : heard) h = std::make_unique<Heard>();
    std::vector<uint32_t> handles(kThreads * kEach, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const int k = t * kEach + i;
                std::string name;
                switch (i % 4) {
                case 0: name = "shared" + std::to_string(i / 4 + (t & 1) * 2); break;
                case 1: name = "own" + std::to_string(t) + "_" + std::to_string(i / 4); break;
                case 2: name = "missing" + std::to_string(t); break;
                default: name = "bad"; break;
                }
                handles[k] = request(path(name + ".dds"), name.c_str(), heard[k]->handle);
                // Every other texture is let go while its read may still be under way.
                if (i % 2 == 0 && handles[k]) {
                    qel::gs::tex_release(handles[k]);
                    handles[k] = 0;
                }
            }
        });
    for (auto& th : threads) th.join();
    for (int k = 0; k < kThreads * kEach; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(heard[k]->wait(), 1);
    }
    wait_no_loads();
    for (int k = 0; k < kThreads * kEach; ++k) {
        EXPECT_EQ(heard[k]->calls(), 1) << k;
        // What was kept and asked for a readable file loaded; the rest failed.
        if (handles[k] && (k % kEach) % 4 < 2) {
            EXPECT_EQ(heard[k]->result(), 1) << k;
        }
        if ((k % kEach) % 4 >= 2) {
            EXPECT_EQ(heard[k]->result(), -1) << k;
        }
    }
    for (uint32_t h : handles)
        if (h) qel::gs::tex_release(h);
}

// The file layer with its default 16 records and 64 loads asked for at once, from one thread:
// an open that finds every record in use is refused at once, so its load fails and its waiter
// hears -1 with a line that names the file; the loads that found a record complete. Every
// waiter hears once.
class GsAsyncTextureFewRecords : public GsAsyncTexture {
protected:
    GsAsyncTextureFewRecords() : GsAsyncTexture(16) {}
};

TEST_F(GsAsyncTextureFewRecords, LoadsBeyondTheFileRecordsFailWithAMessage)
{
    const std::vector<uint8_t> good = bc1_image();
    constexpr int kLoads = 64;
    std::vector<std::unique_ptr<Heard>> heard(kLoads);
    std::vector<uint32_t> handles(kLoads);
    for (int i = 0; i < kLoads; ++i) {
        heard[i] = std::make_unique<Heard>();
        const std::string name = "t" + std::to_string(i);
        handles[i] = request(write(name + ".dds", good), name.c_str(), heard[i]->handle);
        ASSERT_NE(handles[i], 0u) << i;
    }
    int loaded = 0, failed = 0;
    for (int i = 0; i < kLoads; ++i) {
        EXPECT_EQ(heard[i]->wait(), 1) << i;
        (heard[i]->result() == 1 ? loaded : failed) += 1;
    }
    wait_no_loads();
    std::printf("%d of %d loads found a file record, %d failed\n", loaded, kLoads, failed);
    EXPECT_GE(loaded, 15);
    // Each failed load says which file it could not read.
    const std::string log = log_.text();
    int named = 0;
    for (int i = 0; i < kLoads; ++i) {
        const std::string line = "[!qel_lib         !]qel::cgs_async_resource_tex::start() the read of '" +
                                 path("t" + std::to_string(i) + ".dds") + "' could not start: the load fails\n";
        if (log.find(line) == std::string::npos) continue;
        ++named;
        EXPECT_EQ(heard[i]->result(), -1) << i;
    }
    EXPECT_EQ(named, failed) << log;
    for (int i = 0; i < kLoads; ++i) {
        EXPECT_EQ(heard[i]->calls(), 1) << i;
        EXPECT_EQ(qel::gs::tex_release(handles[i]), 0) << i;
    }
}

}  // namespace

namespace {

// Clearing the instance list frees its nodes and leaves the loads alone: a load deleted
// afterwards finds no node and frees nothing twice.
TEST_F(GsAsyncTexture, ClearingTheInstanceListFreesItsNodes)
{
    const uint32_t before = qel::cgs_async_resource::live_count();
    ASSERT_EQ(before, 0u);
    auto* a = new qel::cgs_async_resource(qel::cgs_async_resource::KIND_TEXTURE, 0);
    auto* b = new qel::cgs_async_resource(qel::cgs_async_resource::KIND_MESH, 0);
    ASSERT_EQ(qel::cgs_async_resource::live_count(), before + 2);
    qel::cgs_async_resource::clear_and_free_list();
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 0u);
    delete a;
    delete b;
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 0u);
    qel::cgs_async_resource::clear_and_free_list();  // an empty list: nothing
}

}  // namespace
