// Archive members served by the file layer from archives under a temporary root: stored and
// compressed members read in chunks, pieces, whole-archive mode, and the failures of members
// and archives that do not hold what their index says.
#include <gtest/gtest.h>

#include "tests/support/boot_root.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host/host_session.h"
#include "platform/kovra_platform.h"
#include "port/file.h"
#include "port/flpt.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/gzip_member.h"
#include "tests/support/file_passes.h"
#include "tests/support/gated_file_access.h"
#include "tests/support/in_process_module.h"

namespace {

using test_support::Bytes;
using test_support::FarcImage;
using test_support::farc_image;
using test_support::put_be32;

void put_file(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes noise(size_t length)
{
    Bytes out(length);
    uint32_t x = 99;
    for (auto& b : out) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    return out;
}

class FarcMemberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_farc_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root_ = made;
        qel::sl::detach();
        saved_.save(qel::sl::default_state(), qel::sl::default_debug());
        qel::sl::init_param_t param;
        param.handle_capacity = 4096;
        param.file_handles = 8;
        param.pool_blocks = 0;
        ASSERT_EQ(qel::sl::initialize(&param), 0);
        qel::sl::current_debug()->break_callback = [] { return false; };
    }
    void TearDown() override
    {
        module_.stop();
        qel::sl::finalize();
        saved_.restore(qel::sl::default_state(), qel::sl::default_debug());
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Writes the archive as rom/<name> under the data root; the module starts after it.
    void archive(const std::string& name, const Bytes& bytes)
    {
        put_file(root_ + "/kovra_data/rom/" + name, bytes);
    }
    void start()
    {
        module_.start(root_);
        // The root is bare: the databases the boot reads are missing, the fatal data error.
        // The layer is let go on for the requests these tests make.
        BootModule::take_data_error();
        ASSERT_NE(file_layer(), nullptr);
    }
    static void pass()
    {
        file_layer()->last_frame = -1;
        ctrl_file();
    }
    static void settle(File& f)
    {
        run_passes_while([&] { return f.is_busy() && !f.is_waiting(); }, pass);
    }
    // Runs passes until `done` answers true or 30 seconds are up.
    template <class Done>
    static void pass_until(Done done)
    {
        run_passes_while([&] { return !done(); }, pass);
    }
    // What was printed since kp_debug_output_clear().
    static std::string debug_output()
    {
        std::string s(kp_debug_output_size(), '\0');
        s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
        return s;
    }
    static Bytes bytes(const File& f)
    {
        const auto* p = static_cast<const uint8_t*>(f.get_data());
        return p ? Bytes(p, p + f.get_size()) : Bytes();
    }
    std::string root_;
    SdkPairSettings saved_;
    InProcessModule module_;
};

TEST_F(FarcMemberTest, StoredAndCompressedMembersAreReadInChunks)
{
    const Bytes small = test_support::to_bytes(std::string(100, 's'));
    const Bytes stored_big = noise(0x80001);
    const Bytes packed_big = noise(0x140000);  // stored bytes span three chunks
    const Bytes text = test_support::sample_text(0x280000);
    const FarcImage image = farc_image({{"small", small, false},
                                        {"stored_big", stored_big, false},
                                        {"packed_big", packed_big, true},
                                        {"text", text, true}},
                                       true, 1, 3000);
    archive("pack.farc", image.bytes);
    start();
    const struct {
        const char* name;
        const Bytes* want;
    } members[] = {{"small", &small}, {"stored_big", &stored_big}, {"packed_big", &packed_big}, {"text", &text}};
    for (bool whole : {false, true}) {
        for (const auto& m : members) {
            File f;
            ASSERT_TRUE(f.load("rom/pack.farc", m.name, 0, whole, false));
            settle(f);
            ASSERT_EQ(f.state, kFileStateDone) << m.name << " whole " << whole;
            EXPECT_EQ(f.get_full_size(), m.want->size());
            EXPECT_TRUE(bytes(f) == *m.want) << m.name << " whole " << whole;
            f.close(true);
        }
    }
}

struct Pieces {
    Bytes got;
    File* file = nullptr;
    int calls = 0;
};

// Takes each full piece out of the buffer and keeps the same buffer for the next one.
void take_piece(void* user, void* data)
{
    auto* p = static_cast<Pieces*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    p->got.insert(p->got.end(), bytes, bytes + p->file->size);
    ++p->calls;
    p->file->user_size = 1000;
}

TEST_F(FarcMemberTest, CompressedMemberArrivesInPieces)
{
    const Bytes text = test_support::sample_text(0x180000 + 123);
    archive("pieces.farc", farc_image({{"text", text, true}}).bytes);
    start();
    File f;
    Pieces pieces;
    pieces.file = &f;
    ASSERT_TRUE(f.load("rom/pieces.farc", "text", 0, false, false));
    f.set_user_size(1000);
    f.set_callback(kFileCallbackPiece, take_piece, &pieces);
    settle(f);
    ASSERT_EQ(f.state, kFileStateDone);
    const size_t full = text.size() / 1000;
    EXPECT_EQ(pieces.calls, int(full));
    const auto* last = static_cast<const uint8_t*>(f.data);
    pieces.got.insert(pieces.got.end(), last, last + text.size() % 1000);
    EXPECT_TRUE(pieces.got == text);
    f.close(true);
}

// An owner that streams a member into its own block, past the part it keeps there, as the
// sprite sets do: the request's destination is then a place inside that block. When the
// member's data turns out corrupt the request fails and the layer stops, but the destination
// stays the owner's: the owner takes it back before the close, and its block is whole.
struct Redirected {
    File* file = nullptr;
    uint8_t* block = nullptr;
};

void redirect_into_block(void* user, void* data)
{
    auto* r = static_cast<Redirected*>(user);
    r->block = static_cast<uint8_t*>(module_heap_alloc(0, 0x10000, "owner", 16));
    std::memcpy(r->block, data, 32);
    module_heap_free(0, data);
    r->file->data = r->block + 32;
    r->file->user_size = 0x10000 - 32;
    r->file->set_callback(kFileCallbackPiece, nullptr, nullptr);
}

TEST_F(FarcMemberTest, AFailedMemberLeavesTheOwnersDestinationToTheOwner)
{
    const Bytes text = test_support::sample_text(0x8000);
    FarcImage image = farc_image({{"m", text, true}});
    for (size_t i = 100; i < 116; ++i) image.bytes[image.offsets[0] + i] ^= 0xFF;
    archive("owned.farc", image.bytes);
    start();
    File f;
    Redirected r;
    r.file = &f;
    ASSERT_TRUE(f.load("rom/owned.farc", "m", 0, false, false));
    f.set_user_size(32);
    f.set_callback(kFileCallbackPiece, redirect_into_block, &r);
    platform_data_error_clear();
    settle(f);
    ASSERT_NE(r.block, nullptr) << "the first piece was not delivered";
    EXPECT_EQ(f.state, kFileStateFailed);
    EXPECT_TRUE(file_layer()->stopped);
    EXPECT_STREQ(platform_data_error_path(), "rom/owned.farc:m");
    EXPECT_EQ(f.data, r.block + 32);
    EXPECT_EQ(std::memcmp(r.block, text.data(), 32), 0);
    f.data = nullptr;
    f.close(true);
    module_heap_free(0, r.block);
    uint64_t total = 0, used = 0;
    ASSERT_TRUE(module_heap_status(&total, &used));  // the heap is intact
}

// Archives whose index does not match their bytes: each member read fails (state 15) and,
// not being a prefetch, stops the layer; nothing is read outside the buffers.
TEST_F(FarcMemberTest, MembersThatDoNotMatchTheirIndexFail)
{
    const Bytes text = test_support::sample_text(0x100000);
    const size_t tail = 12 + 2;  // fields of the one entry "m"
    struct Case {
        const char* what;
        void (*edit)(FarcImage&);
        bool whole;
        bool archive_fails = false;
    };
    const Case cases[] = {
        {"stored bytes cut short", [](FarcImage& i) { put_be32(i.bytes, tail + 4, i.sizes[0] / 2); }, false},
        {"stored bytes cut short, whole", [](FarcImage& i) { put_be32(i.bytes, tail + 4, i.sizes[0] / 2); }, true},
        {"original size too small", [](FarcImage& i) { put_be32(i.bytes, tail + 8, 0xFFFFF); }, false},
        {"original size too small, whole", [](FarcImage& i) { put_be32(i.bytes, tail + 8, 0xFFFFF); }, true},
        {"original size too large", [](FarcImage& i) { put_be32(i.bytes, tail + 8, 0x100001); }, false},
        {"corrupt deflate data", [](FarcImage& i) { i.bytes[i.offsets[0] + 40] ^= 0x55; }, false},
        {"entry past the file", [](FarcImage& i) { put_be32(i.bytes, tail, 0xFFFFFF00u); }, false},
        {"entry past the file, whole", [](FarcImage& i) { put_be32(i.bytes, tail, 0xFFFFFF00u); }, true},
        // Sizes no buffer can hold fail the request instead of waiting for memory for ever.
        {"stored size all ones", [](FarcImage& i) { put_be32(i.bytes, tail + 4, 0xFFFFFFFFu); }, false},
        {"stored size all ones, whole", [](FarcImage& i) { put_be32(i.bytes, tail + 4, 0xFFFFFFFFu); }, true},
        {"original size all ones", [](FarcImage& i) { put_be32(i.bytes, tail + 8, 0xFFFFFFFFu); }, false},
        {"original size all ones, whole", [](FarcImage& i) { put_be32(i.bytes, tail + 8, 0xFFFFFFFFu); }, true},
        {"header longer than the file", [](FarcImage& i) { put_be32(i.bytes, 4, 0x7FFFFFF0u); }, false, true},
        {"bad magic", [](FarcImage& i) { i.bytes[0] = 'P'; }, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        FarcImage image = farc_image({{"m", text, true}});
        c.edit(image);
        archive("bad" + std::to_string(n++) + ".farc", image.bytes);
    }
    start();
    n = 0;
    for (const Case& c : cases) {
        // A failure stops the layer for good: each case gets a fresh one.
        file_system_term();
        file_system_init();
        File f;
        const std::string path = "rom/bad" + std::to_string(n++) + ".farc";
        ASSERT_TRUE(f.load(path.c_str(), "m", 0, c.whole, false)) << c.what;
        platform_data_error_clear();
        kp_debug_output_clear();
        settle(f);
        // A bad member fails itself and names itself and its archive; a bad archive fails the
        // layer's archive request, which names the archive. Either is the fatal data error.
        EXPECT_NE(f.state, kFileStateDone) << c.what;
        EXPECT_EQ(f.get_data(), nullptr) << c.what;
        EXPECT_TRUE(file_layer()->stopped) << c.what;
        ASSERT_NE(platform_data_error_path(), nullptr) << c.what;
        EXPECT_EQ(platform_data_error_path(), c.archive_fails ? path : path + ":m") << c.what;
        if (!c.archive_fails) {
            EXPECT_NE(debug_output().find("(m) [" + path + "]"), std::string::npos) << c.what << debug_output();
        }
        // The open archive went with the failure: nothing is left reading.
        EXPECT_TRUE(file_layer()->archive.is_idle()) << c.what;
        f.close(true);
    }
}

TEST_F(FarcMemberTest, MissingMemberStopsTheLayerUnlessPrefetch)
{
    archive("one.farc", farc_image({{"here", {1, 2, 3}, false}}).bytes);
    start();
    File prefetch;
    ASSERT_TRUE(prefetch.load("rom/one.farc", "absent", 0, false, true));
    settle(prefetch);
    EXPECT_EQ(prefetch.state, kFileStateFailed);
    EXPECT_FALSE(file_layer()->stopped);
    // An optional member that is missing ends failed, and the layer goes on too.
    File optional;
    optional.set_optional(true);
    ASSERT_TRUE(optional.load("rom/one.farc", "absent", 0, false, false));
    settle(optional);
    EXPECT_EQ(optional.state, kFileStateFailed);
    EXPECT_FALSE(optional.is_busy());
    EXPECT_FALSE(file_layer()->stopped);
    EXPECT_EQ(platform_data_error_path(), nullptr);
    File f;
    ASSERT_TRUE(f.load("rom/one.farc", "absent", 0, false, false));
    settle(f);
    EXPECT_EQ(f.state, kFileStateFailed);
    EXPECT_TRUE(file_layer()->stopped);
    EXPECT_STREQ(platform_data_error_path(), "rom/one.farc:absent");
    prefetch.close(true);
    optional.close(true);
    f.close(true);
}

// Holds every device read from its construction until open() (or ten seconds, so that a
// layer that waits for the held read ends the test instead of hanging it); when it goes, it
// lets them go and waits for the open archive's read to end before the file access is given
// back.
class HeldReads {
public:
    HeldReads() : gated_(std::chrono::seconds(10)), previous_(qel::sl::file_access_set(&gated_)) {}
    ~HeldReads()
    {
        gated_.open_gate();
        if (const FileLayer* layer = file_layer())
            while (layer->archive.fd != 0 && flpt_poll(layer->archive.fd) == 2) std::this_thread::yield();
        qel::sl::file_access_set(previous_);
    }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;
    void wait_read() { gated_.wait_read(); }
    void open() { gated_.open_gate(); }

private:
    GatedAccess gated_;
    qel::isl_file_access* previous_;
};

// A member closed while its chunk read runs leaves that read going on the archive's file: the
// next member of the archive waits for it instead of failing to start its own, and the archive
// is not closed under it.
TEST_F(FarcMemberTest, AMemberClosedUnderItsChunkReadLeavesTheArchiveToTheNext)
{
    const Bytes first = noise(0x90000);  // two chunks
    const Bytes second = noise(300);
    archive("held.farc", farc_image({{"first", first, false}, {"second", second, false}}).bytes);
    start();
    // Runs a request for "first" up to its first chunk read, which is held, and closes it there.
    std::unique_ptr<HeldReads> held;
    const auto close_under_read = [&held] {
        File f;
        ASSERT_TRUE(f.load("rom/held.farc", "first", 0, false, false));
        pass_until([&f] { return f.state == 10 || !f.is_busy(); });
        ASSERT_EQ(f.state, 10);
        held = std::make_unique<HeldReads>();
        pass();
        ASSERT_EQ(f.state, 11);
        held->wait_read();
        f.close(true);
    };
    close_under_read();
    ASSERT_FALSE(HasFatalFailure());
    File next;
    ASSERT_TRUE(next.load("rom/held.farc", "second", 0, false, false));
    for (int i = 0; i < 100; ++i) pass();
    EXPECT_FALSE(file_layer()->stopped) << "the next member's read was refused";
    EXPECT_EQ(next.state, 10) << "it waits for the read left running";
    held->open();
    pass_until([&next] { return !next.is_busy() || next.is_waiting(); });
    held.reset();
    ASSERT_EQ(next.state, kFileStateDone);
    EXPECT_TRUE(bytes(next) == second);
    next.close(true);

    // With no member after it, the archive is closed once the read has ended.
    close_under_read();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 100; ++i) pass();
    EXPECT_NE(file_layer()->archive.fd, 0u) << "closed under its read";
    held->open();
    pass_until([] { return file_layer()->archive.is_idle(); });
    held.reset();
    EXPECT_TRUE(file_layer()->archive.is_idle());
    EXPECT_FALSE(file_layer()->stopped);
}

}  // namespace
