// The module heap and the allocation handler pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/module_heap.h"
#include "tests/support/region_probe.h"
#include <cstdlib>

namespace {

class ModuleHeap : public ::testing::Test {
protected:
    void TearDown() override
    {
        alloc_handlers_set_plain();
        module_heap_destroy();
    }
};

TEST_F(ModuleHeap, CreatedOnceWhateverTheCalls)
{
    module_heap_create();
    void* a = module_heap_alloc(0, 100, "test", 0);
    module_heap_create();
    module_heap_create();
    void* b = module_heap_alloc(0, 100, "test", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);  // the first block is still taken: the same heap
    module_heap_free(0, a);
    module_heap_free(0, b);
    module_heap_destroy();
    EXPECT_FALSE(module_heap_exists());
    EXPECT_EQ(module_heap_alloc(0, 16, "test", 0), nullptr);
}

TEST_F(ModuleHeap, FirstUseInstallsTheModulePairOncePerStart)
{
    for (int start = 0; start < 2; ++start) {
        alloc_handlers_set_first_use();
        ::testing::internal::CaptureStdout();
        void* a = alloc_handler_call(64, 0);
        void* b = alloc_handler_new(32);
        free_handler_call(b);
        free_handler_call(a);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "1st Alloc Pass\n") << "start " << start;
        EXPECT_TRUE(module_heap_exists());
        EXPECT_EQ(npl_get_alloc_handler(), &module_alloc);
        alloc_handlers_set_plain();
        EXPECT_EQ(npl_get_alloc_handler(), &plain_alloc);
    }
}

TEST_F(ModuleHeap, FirstUseFreeInstallsAndSaysSo)
{
    void* plain = plain_alloc(24, 0);
    alloc_handlers_set_first_use();
    ::testing::internal::CaptureStdout();
    free_handler_call(plain);  // a block from before the start goes back to the C runtime
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "1st Free Pass\n");
}

TEST_F(ModuleHeap, ScopesSwitchThePair)
{
    module_heap_create();
    npl_set_alloc_handler(module_alloc);
    npl_set_free_handler(module_free);
    {
        AllocHandlerScope scope(false);
        EXPECT_EQ(npl_get_alloc_handler(), &plain_alloc);
        void* p = alloc_handler_new(40);
        free_handler_call(p);
        scope.restore();
    }
    EXPECT_EQ(npl_get_alloc_handler(), &module_alloc);
    EXPECT_EQ(npl_get_free_handler(), &module_free);
}

TEST_F(ModuleHeap, NullHandlersAreReportedAndRefused)
{
    ::testing::internal::CaptureStdout();
    npl_set_alloc_handler(nullptr);
    npl_set_free_handler(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "npl_set_alloc_handler: handler is NULL\nnpl_set_free_handler: handler is NULL\n");
    EXPECT_EQ(npl_get_alloc_handler(), &plain_alloc);
}

// A heap whose free bytes lie in pieces: the free total passes a block that no free stretch
// holds, and the one-block answer is the heap's own (the request it lets through is given, the
// next 16 bytes are not), also where freed blocks lie side by side.
TEST_F(ModuleHeap, OneBlockIsGivenOnlyWhereAFreeStretchHoldsIt)
{
    EXPECT_TRUE(module_heap_can_give_block(uint64_t(1) << 40));  // no module heap
    module_heap_create();
    constexpr uint64_t kPiece = 1u << 20;
    std::vector<void*> blocks;
    while (void* b = module_heap_alloc(0, kPiece, "test", 0)) blocks.push_back(b);
    ASSERT_GT(blocks.size(), 100u);
    // Every other block freed, neither end: the stretches are one block each.
    for (size_t i = 1; i + 1 < blocks.size(); i += 2) module_heap_free(0, std::exchange(blocks[i], nullptr));
    const auto gives = [](uint64_t bytes) {
        void* b = module_heap_alloc(0, size_t(bytes), "test", 0);
        module_heap_free(0, b);
        return b != nullptr;
    };
    const struct {
        uint64_t bytes;
        bool one_block;
    } cases[] = {{kPiece, true}, {kPiece - 15, true}, {kPiece + 1, false}, {2 * kPiece, false}};
    for (const auto& c : cases) {
        EXPECT_TRUE(module_heap_can_give(c.bytes)) << c.bytes;
        EXPECT_EQ(module_heap_can_give_block(c.bytes), c.one_block) << c.bytes;
        EXPECT_EQ(gives(c.bytes), c.one_block) << c.bytes;
    }
    // Blocks 1 to 3 free side by side: one stretch of three blocks and their headers.
    module_heap_free(0, std::exchange(blocks[2], nullptr));
    constexpr uint64_t kThree = 3 * kPiece + 32;
    EXPECT_TRUE(module_heap_can_give_block(kThree));
    EXPECT_FALSE(module_heap_can_give_block(kThree + 1));
    EXPECT_FALSE(gives(kThree + 1));
    EXPECT_TRUE(gives(kThree));
    EXPECT_FALSE(module_heap_can_give_block(kModuleHeapSize));
    for (void* b : blocks) module_heap_free(0, b);
}

// The module heap's blocks are seen by the sanitizer as blocks of their own: the byte past one
// and the bytes of a freed one are reported at the access (through the checked calls, as the
// test code is not instrumented).
TEST(ModuleHeapDeathTest, AnAccessOutsideALiveBlockIsReported)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile size_t one = 1;
    const struct {
        bool freed;
        const char* report;
    } cases[] = {{false, "use-after-poison.*WRITE of size 1"}, {true, "use-after-poison.*READ of size 1"}};
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                module_heap_create();
                auto* a = static_cast<uint8_t*>(module_heap_alloc(0, 40, "test", 0));
                module_heap_alloc(0, 40, "test", 0);
                if (c.freed) {
                    module_heap_free(0, a);
                    uint8_t byte;
                    std::memcpy(&byte, a, one);
                } else {
                    std::memset(a + 40, 0, one);
                }
            },
            c.report);
    }
}

// The module heap's set-up holds a freed block back: the next request of its size gets another
// block, and a read through the stale pointer is still reported.
TEST(ModuleHeapDeathTest, ABlockFreedAndAskedForAgainIsNotHandedOutAtOnce)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile size_t one = 1;
    EXPECT_DEATH(
        {
            module_heap_create();
            auto* a = static_cast<uint8_t*>(module_heap_alloc(0, 40, "test", 0));
            module_heap_free(0, a);
            auto* b = static_cast<uint8_t*>(module_heap_alloc(0, 40, "test", 0));
            if (b == a) std::abort();  // the same block: nothing would be reported
            uint8_t byte;
            std::memcpy(&byte, a, one);
        },
        "use-after-poison.*READ of size 1");
}

}  // namespace


// The line of a block the throwing operators could not get: the bytes, and the file the thread
// reads, as its innermost scope names it (an archive's member with its archive), none outside
// every scope; then the run ends with status 1, the line on standard error too when that is not
// where the log goes.
TEST(ModuleHeapOutOfMemory, TheLineNamesTheBytesAndTheFileBeingRead)
{
    const auto line = [](uint64_t size) {
        char text[512];
        return std::string(text, module_out_of_memory_line(text, sizeof text, size));
    };
    EXPECT_EQ(line(16), "Out of memory: 16 bytes were asked of the module heap and not given; the run stops.\n");
    {
        const ModuleHeapReading outer("rom/objset/tex_db.bin");
        EXPECT_EQ(line(201326592), "Out of memory: 201326592 bytes were asked of the module heap and not given, "
                                   "reading rom/objset/tex_db.bin; the run stops.\n");
        {
            const ModuleHeapReading inner("rom/gm_itm_tbl.farc", "talk.txt");
            EXPECT_NE(line(32).find(", reading rom/gm_itm_tbl.farc:talk.txt; "), std::string::npos);
        }
        EXPECT_NE(line(32).find(", reading rom/objset/tex_db.bin; "), std::string::npos);
        // Another thread reads nothing.
        std::string other;
        std::thread([&] { other = line(8); }).join();
        EXPECT_EQ(other.find("reading"), std::string::npos);
    }
    EXPECT_EQ(line(16).find("reading"), std::string::npos);
    // A line cut to its buffer stays terminated.
    char small[24];
    EXPECT_EQ(module_out_of_memory_line(small, sizeof small, 16), sizeof small - 1);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

// A step may free the names its scope was given (a callback that closes its request): the line
// names the scope's own copies, a name longer than a copy cut to it.
TEST(ModuleHeapOutOfMemory, TheLineKeepsItsNamesWhenTheCallerFreesThem)
{
    char text[512];
    auto* archive = new std::string("rom/auth_3d/GUL.farc");
    auto* name = new std::string("GUL_3250.a3da");
    {
        const ModuleHeapReading reading(archive->c_str(), name->c_str());
        delete archive;
        delete name;
        const std::string line(text, module_out_of_memory_line(text, sizeof text, 32));
        EXPECT_NE(line.find(", reading rom/auth_3d/GUL.farc:GUL_3250.a3da; "), std::string::npos) << line;
    }
    const std::string long_name(300, 'a');
    const ModuleHeapReading reading(long_name.c_str());
    const std::string line(text, module_out_of_memory_line(text, sizeof text, 32));
    EXPECT_NE(line.find(", reading " + long_name.substr(0, ModuleHeapReading::kNameBytes - 1) + "; "), std::string::npos)
        << line;
}

TEST(ModuleHeapOutOfMemoryDeathTest, TheRunEndsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const ModuleHeapReading reading("rom/auth_3d/auth_3d_db.bin");
            module_out_of_memory(uint64_t(1) << 40);
        },
        ::testing::ExitedWithCode(1),
        "Out of memory: 1099511627776 bytes were asked of the module heap and not given, reading "
        "rom/auth_3d/auth_3d_db.bin; the run stops.");
}
