// SDK load buffers on a library set up as a host sets it up: synchronous loads through the
// file API and straight from the OS, terminators and the path behind the data, text
// conversion, "SLLZ" unpacking, asynchronous loads on the file workers, a release while a
// load is under way, and the owner's data moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kovra_platform.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "tests/support/default_library.h"
#include "tests/support/gated_file_access.h"
#include "tests/support/largest_request.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/sllz_writer.h"

using namespace qel::sl;
using qel::csl_buffer;
using test_support::Bytes;

namespace {

// Writes files into a temporary directory, loads them through buffer_load and buffer_load_notify,
// and compares the data, the bytes behind it, the path, the result and the stage with what each
// set of flags should give. The fixture brings up a library and a directory for each test, and its
// teardown counts live buffer and notification handles, so a test has to release every buffer it
// is handed. Asynchronous tests wait in two steps, first for the callback to fill a Done and then
// for the reference count to fall to 1, before they look at the buffer. Failure messages are read
// back from the captured debug output, which is cleared wherever an older message could match.
std::string debugger_text()
{
    std::string s(kp_debug_output_size(), '\0');
    // The capacity counts the string's own terminator slot, so the copy may write a closing NUL
    // there; the resize then cuts the string to the count that the copy returns.
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    return s;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes exactly size bytes, so terminators added by the NUL flags are not part of the comparison;
// expect_tail looks at those. Converted text differs, since its size already includes the
// terminator.
Bytes contents(const csl_buffer* b)
{
    const auto* d = static_cast<const uint8_t*>(b->data);
    return Bytes(d, d + b->size);
}

// Waits until an asynchronous load has finished and every reference but the caller's is gone.
void wait_finished(csl_buffer* b)
{
    spin_wait_not_equal(&b->result, csl_buffer::RESULT_LOADING);
    // The result can change while the worker still holds its reference. Waiting for the count as
    // well is what lets a test expect its own buffer_release to return 0.
    spin_wait_equal(reinterpret_cast<volatile uint32_t*>(&b->reference_count), 1);
}

// What a completion callback received; waits for it.
struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    // Serves as the wait condition, so a callback that runs before wait() is not missed, and as a
    // tally that shows whether the callback ran once, twice or not at all.
    int calls = 0;
    int32_t result = 0;
    csl_buffer* buffer = nullptr;
    uint64_t value = 0;

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return calls > 0; });
    }
};

// The 64-bit user value carries the address of the caller's Done, which therefore has to outlive
// the load.
void on_done(int32_t result, csl_buffer* buffer, uint64_t value)
{
    auto* d = reinterpret_cast<Done*>(value);
    std::lock_guard<std::mutex> lock(d->mutex);
    ++d->calls;
    d->result = result;
    d->buffer = buffer;
    d->value = value;
    // Notified with the mutex still held: the waiter cannot return, and destroy a Done on its
    // stack, until this call is over.
    d->changed.notify_all();
}

class QelCslBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = std::make_unique<DefaultLibraryUp>(16);
        ASSERT_TRUE(library_->ok);
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/kovra_buffer_XXXXXX";
        dir_ = mkdtemp(pattern);
        // Drops whatever bringing the library up may have written, so that a test searches its own
        // messages.
        kp_debug_output_clear();
    }
    void TearDown() override
    {
        // Counted while the library is still up. A buffer that a test forgot to release, or a
        // notification that a finished load left registered, shows up here as a failure.
        EXPECT_EQ(handle_count_live(HANDLE_TYPE_BUFFER), 0u);
        EXPECT_EQ(handle_count_live(HANDLE_TYPE_NOTIFY), 0u);
        library_.reset();
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup cannot turn into a
        // test failure.
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Creates or truncates the file, so the rows of a table can reuse one name. Empty data still
    // leaves an empty file behind, and the path is returned even when opening fails, which is
    // recorded as a non-fatal failure.
    std::string write(const std::string& name, const Bytes& data) const
    {
        const std::string p = path(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f && !data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        if (f) std::fclose(f);
        return p;
    }
    // Checks what follows the data: `nuls` zero bytes, then the path (or no name at all).
    static void expect_tail(const csl_buffer* b, uint32_t nuls, const std::string& name)
    {
        const auto* d = static_cast<const uint8_t*>(b->data);
        for (uint32_t i = 0; i < nuls; ++i) EXPECT_EQ(d[b->size + i], 0) << i;
        if (name.empty()) {
            EXPECT_EQ(b->name, nullptr);
        } else {
            // Compares addresses, not just text: the path lies in the same block as the data. For
            // 20 bytes of data and one NUL it starts at offset 21.
            EXPECT_EQ(b->name, reinterpret_cast<const char*>(d + b->size + nuls));
            EXPECT_STREQ(b->name, name.c_str());
        }
    }

    std::string dir_;
    std::unique_ptr<DefaultLibraryUp> library_;
};

TEST_F(QelCslBuffer, LayoutIsTheSystemOne)
{
    csl_buffer* b = buffer_create(8, 0, nullptr);
    ASSERT_NE(b, nullptr);
    // Gives the distance in bytes from the start of the object, which is measured on a live buffer
    // instead of with offsetof.
    const auto at = [b](const void* field) { return static_cast<const char*>(field) - reinterpret_cast<char*>(b); };
    EXPECT_EQ(at(&b->size), 8);
    EXPECT_EQ(at(&b->reference_count), 12);
    EXPECT_EQ(at(&b->flags), 16);
    EXPECT_EQ(at(&b->result), 20);
    EXPECT_EQ(at(&b->name), 24);
    EXPECT_EQ(at(&b->data), 32);
    EXPECT_EQ(at(&b->allocator), 40);
    EXPECT_EQ(at(&b->file), 48);
    EXPECT_EQ(at(&b->notification), 52);
    EXPECT_EQ(at(&b->stage), 56);
    EXPECT_EQ(at(&b->callback), 64);
    EXPECT_EQ(at(&b->link), 72);
    // The link before it spans 32 bytes, 72 to 104. The handle and the lock fill the last eight
    // bytes and bring the object to 112.
    EXPECT_EQ(at(&b->handle), 104);
    EXPECT_EQ(at(&b->lock), 108);
    EXPECT_EQ(sizeof(csl_buffer), 112u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    // The low six bits of the handle choose the stripe, so handles 64 apart, such as 5 and 69,
    // share one lock.
    EXPECT_EQ(&buffer_stripe_lock(b->handle), &current_state()->buffer_stripes[b->handle & 63]);
    // buffer_release returns the references that are left; 0 means this was the last one.
    EXPECT_EQ(buffer_release(b), 0);
}

TEST_F(QelCslBuffer, SynchronousLoadsTerminateAndNameTheData)
{
    const Bytes text = bytes_of("load buffer contents");
    const std::string file = write("plain.bin", text);
    // Each row gives the flags, the zero bytes expected behind the data and whether the path
    // follows them. Both NUL flags together still give two zero bytes, not three.
    const struct {
        uint32_t flags;
        uint32_t nuls;
        bool named;
    } cases[] = {
        {0, 0, true},
        {BUFFER_ONE_NUL, 1, true},
        {BUFFER_TWO_NULS, 2, true},
        {BUFFER_ONE_NUL | BUFFER_TWO_NULS, 2, true},
        {BUFFER_NO_NAME | BUFFER_ONE_NUL, 1, false},
        {BUFFER_DIRECT | BUFFER_TWO_NULS, 2, true},
        {BUFFER_UNPACK, 0, true},  // not a container: loaded as it is
        {256, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        csl_buffer* b = buffer_load(file.c_str(), c.flags, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(contents(b), text);
        expect_tail(b, c.nuls, c.named ? file : "");
        EXPECT_EQ(b->result, csl_buffer::RESULT_LOADED);
        EXPECT_EQ(b->stage, csl_buffer::STAGE_IDLE);
        // The row whose flag word is 256 expects its data on a 256-byte boundary; the other rows
        // expect 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data) % (c.flags == 256 ? 256 : 16), 0u);
        // A count of 2 after one add_ref shows that a finished synchronous load leaves the caller
        // with the sole reference.
        EXPECT_EQ(b->add_ref(), 2);
        EXPECT_EQ(buffer_release(b), 1);
        EXPECT_EQ(buffer_release(b), 0);
    }
}

TEST_F(QelCslBuffer, ArchiveFilesLoadThroughTheFileApiOnlyAndMissingFilesAreReported)
{
    parc_fixture::ParcWriter w;
    w.add_file("inner.txt", bytes_of("inside the archive"));
    const parc_fixture::Bytes image = w.build();
    write("arc.par", Bytes(image.begin(), image.end()));
    handle_t archive = 0;
    archive_load_from_file(&archive, path("arc.par").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(archive, 0u);

    // No directory named arc exists on the disk. The path resolves because arc.par is loaded, its
    // name without the extension acting as the directory.
    const std::string inner = path("arc/inner.txt");
    csl_buffer* b = buffer_load(inner.c_str(), 0, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(contents(b), bytes_of("inside the archive"));
    EXPECT_EQ(buffer_release(b), 0);

    // The direct read does not look into archives; neither form finds a missing file.
    const struct {
        std::string path;
        uint32_t flags;
        // The function named in the message tells which way the load went: dev_read_sync for a
        // direct read, read_sync for the file API.
        const char* function;
    } missing[] = {
        {inner, BUFFER_DIRECT, "dev_read_sync"},
        {path("none.bin"), 0, "read_sync"},
        {path("none.bin"), BUFFER_DIRECT, "dev_read_sync"},
        {path("arc/none.bin"), 0, "read_sync"},
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(m.path);
        // Without this, the message of an earlier row could satisfy the search; two rows differ
        // just in the function name.
        kp_debug_output_clear();
        EXPECT_EQ(buffer_load(m.path.c_str(), m.flags, nullptr), nullptr);
        EXPECT_NE(debugger_text().find(std::string("[!qel_lib         !]qel::csl_buffer::") + m.function +
                                       "() file not found <" + m.path + ">\n"),
                  std::string::npos);
    }
    EXPECT_EQ(archive_release(archive), 0);
}

TEST_F(QelCslBuffer, TextIsConvertedAndItsSizeCountsTheTerminator)
{
    // Writes each unit low byte first, so U+3042 becomes 42 30, with the mark FF FE in front when
    // asked for.
    const auto utf16 = [](const std::u16string& s, bool bom) {
        Bytes out;
        if (bom) out = {0xFF, 0xFE};
        for (char16_t c : s) {
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
        }
        return out;
    };
    const Bytes bom8 = {0xEF, 0xBB, 0xBF};
    // The explicit string lengths take in the literal's NUL: "abc" with length 4 expects four
    // bytes. A mark settles the source encoding; without one, C3 A9 is taken as UTF-8, while 82
    // A0, which cannot begin a UTF-8 sequence, is taken as code page text. A trailing half unit is
    // lost, so FF FE 61 00 62 becomes 61 00 and a two-byte terminator.
    const struct {
        const char* what;
        Bytes file;
        uint32_t flags;
        Bytes expected;  // with the terminator
    } cases[] = {
        {"UTF-8 mark removed", Bytes{0xEF, 0xBB, 0xBF, 'a', 'b', 'c'}, BUFFER_TO_UTF8, bytes_of(std::string("abc", 4))},
        {"UTF-8 unchanged", bytes_of("abc"), BUFFER_TO_UTF8, bytes_of(std::string("abc", 4))},
        {"UTF-16 to UTF-8", utf16(u"h\u00e9", true), BUFFER_TO_UTF8, Bytes{'h', 0xC3, 0xA9, 0}},
        {"UTF-8 to UTF-16", Bytes{'h', 0xC3, 0xA9}, BUFFER_TO_UTF16, utf16(std::u16string(u"h\u00e9\0", 3), false)},
        {"UTF-16 mark removed", utf16(u"ab", true), BUFFER_TO_UTF16, utf16(std::u16string(u"ab\0", 3), false)},
        {"UTF-16 half unit dropped", Bytes{0xFF, 0xFE, 'a', 0, 'b'}, BUFFER_TO_UTF16, utf16(std::u16string(u"a\0", 2), false)},
        {"UTF-16 to code page", utf16(u"\u3042", true), BUFFER_TO_CODE_PAGE, Bytes{0x82, 0xA0, 0}},
        {"code page to UTF-8", Bytes{0x82, 0xA0}, BUFFER_TO_UTF8, Bytes{0xE3, 0x81, 0x82, 0}},
        {"code page to UTF-16", Bytes{0x82, 0xA0}, BUFFER_TO_UTF16, utf16(std::u16string(u"\u3042\0", 2), false)},
        {"UTF-8 to code page", Bytes{0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82}, BUFFER_TO_CODE_PAGE, Bytes{0x82, 0xA0, 0}},
        {"empty", Bytes{}, BUFFER_TO_UTF16, Bytes{0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("text.txt", c.file);
        // Each row is loaded twice, synchronously and on the workers, and both ways have to give
        // the same bytes.
        for (uint32_t extra : {0u, uint32_t{BUFFER_ASYNC}}) {
            csl_buffer* b = buffer_load(file.c_str(), c.flags | extra, nullptr);
            ASSERT_NE(b, nullptr);
            if (extra) {
                wait_finished(b);
                // The row did not pass this flag; an asynchronous conversion leaves it set in the
                // buffer's own flag word.
                EXPECT_NE(b->flags & BUFFER_TWO_NULS, 0u);
            }
            EXPECT_EQ(b->result, csl_buffer::RESULT_LOADED);
            EXPECT_EQ(contents(b), c.expected);
            // No extra zero bytes are expected, because the terminator is already inside size and
            // the path follows it directly.
            expect_tail(b, 0, file);
            EXPECT_EQ(buffer_release(b), 0);
        }
    }
}

TEST_F(QelCslBuffer, ContainersUnpackAndDamagedOnesFailTheLoad)
{
    using namespace test_support;
    const std::string text = "unpacked unpacked unpacked!";
    const Bytes plain = bytes_of(text);
    // Nine literals, a match of 17 bytes at distance 9 and one more literal make the 27 bytes of
    // the text. The match is longer than its distance, so it has to read bytes that it has just
    // written itself.
    std::vector<LzToken> tokens = lz_literals("unpacked ");
    tokens.push_back(lz_match(17, 9));
    tokens.push_back(lz_literal('!'));
    SllzHeader big;
    big.method = 1;
    big.uncompressed = uint32_t(plain.size());
    big.big_endian = true;
    Bytes too_long = sllz_lz(tokens);
    put_le32(too_long, 12, uint32_t(too_long.size() + 1));  // the container runs past the file
    Bytes short_output = sllz_lz(tokens);
    // The header now promises 31 bytes while the tokens still produce 27.
    put_le32(short_output, 8, uint32_t(plain.size() + 4));  // declares more than the body makes
    SllzHeader old_version = big;
    // The copy starts from the big-endian header. Switching the byte order back leaves the version
    // as the one thing that can make this row fail.
    old_version.big_endian = false;
    old_version.version = 15;

    const struct {
        const char* what;
        Bytes file;
        bool loads;
    } cases[] = {
        {"method 1", sllz_lz(tokens), true},
        {"method 2", sllz_chunks({sllz_deflated(plain)}), true},
        {"big-endian header", sllz_container(big, sllz_lz_body(tokens)), true},
        {"container past the file", too_long, false},
        {"output short of its size", short_output, false},
        {"unknown version", sllz_container(old_version, sllz_lz_body(tokens)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("packed.bin", c.file);
        // Without the unpack flag the container itself is the data.
        csl_buffer* raw = buffer_load(file.c_str(), 0, nullptr);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(contents(raw), c.file);
        EXPECT_EQ(buffer_release(raw), 0);

        csl_buffer* b = buffer_load(file.c_str(), BUFFER_UNPACK | BUFFER_ONE_NUL, nullptr);
        // A synchronous load that fails hands out no buffer at all. The asynchronous one below
        // does hand one out, marked as failed.
        EXPECT_EQ(b != nullptr, c.loads);
        if (b) {
            EXPECT_EQ(contents(b), plain);
            expect_tail(b, 1, file);
            EXPECT_EQ(buffer_release(b), 0);
        }

        Done done;
        csl_buffer* held = nullptr;
        // Starting succeeds even for a damaged container, since the damage is met later, when the
        // worker unpacks it. The failure therefore arrives through the callback and not through
        // this return value.
        ASSERT_EQ(buffer_load_notify(&held, file.c_str(), BUFFER_ASYNC | BUFFER_UNPACK | BUFFER_ONE_NUL, nullptr,
                                     on_done, reinterpret_cast<uint64_t>(&done)),
                  0);
        done.wait();
        wait_finished(held);
        EXPECT_EQ(done.result, c.loads ? 1 : -1);
        EXPECT_EQ(held->result, c.loads ? csl_buffer::RESULT_LOADED : csl_buffer::RESULT_FAILED);
        EXPECT_EQ(held->stage, c.loads ? csl_buffer::STAGE_IDLE : csl_buffer::STAGE_FAILED);
        if (c.loads) {
            EXPECT_EQ(contents(held), plain);
            expect_tail(held, 1, file);
        } else {
            // A failed load keeps neither the packed bytes nor a partly written output.
            EXPECT_EQ(held->data, nullptr);
        }
        EXPECT_EQ(buffer_release(held), 0);
    }
}

TEST_F(QelCslBuffer, ContainerHeadersAreCheckedBeforeTheOutputIsAllocated)
{
    using namespace test_support;
    // Headers that declare far more than their bodies can produce, or that no decoder reads.
    SllzHeader huge;
    // 0xA0000000 is 2.5 GiB, declared by a 16-byte header with a single body byte behind it.
    huge.uncompressed = 0xA0000000u;
    SllzHeader lz_ratio;
    // The row's body has 4 bytes, which can give at most 36, so 37 is the smallest size that has
    // to be refused.
    lz_ratio.uncompressed = 9 * 4 + 1;  // method 1 makes at most 18 bytes of every 2
    SllzHeader chunk_ratio;
    chunk_ratio.method = 2;
    chunk_ratio.uncompressed = 65536;
    SllzHeader unknown_method;
    unknown_method.method = 3;
    unknown_method.uncompressed = 4;
    // Deflate expands by at most about 1032 to 1, so 20 bytes can give roughly 20 KiB, far below
    // the declared 64 KiB.
    Bytes empty_chunk = sllz_chunk_bytes({Bytes(20, 0), 65536, false});  // 20 bytes cannot inflate to 64 KiB
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"17 bytes declaring 2.5 GiB", sllz_container(huge, {0})},
        {"method 1 beyond its ratio", sllz_container(lz_ratio, {0, 0, 0, 0})},
        {"method 2 chunk beyond deflate's ratio", sllz_container(chunk_ratio, empty_chunk)},
        {"method 2 with no chunk", sllz_container(chunk_ratio, {0, 0})},
        {"unknown method", sllz_container(unknown_method, {'a', 'b', 'c', 'd'})},
    };
    // A reference to the library's own allocator pointer, so assigning to in_use further down
    // changes the allocator for the whole library.
    qel::isl_allocator*& in_use = current_state()->allocator;
    LargestRequest recorder(in_use);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("declared.bin", c.file);
        recorder.largest = 0;
        EXPECT_EQ(buffer_load(file.c_str(), BUFFER_UNPACK, &recorder), nullptr);
        // Room for the file image and small bookkeeping. An output block for the 2.5 GiB or 64 KiB
        // rows would break this limit; the rows that declare 37 and 4 bytes rest on the null
        // result instead.
        EXPECT_LE(recorder.largest, c.file.size() + 4096);

        qel::isl_allocator* saved = in_use;
        // lz_uncompress takes no allocator argument, so its requests are observed by swapping the
        // library's allocator for the length of the call.
        in_use = &recorder;
        recorder.largest = 0;
        csl_buffer* unpacked = lz_uncompress(c.file.data(), c.file.size());
        // Put back before the checks, so that the library is not left pointing at a recorder on
        // this test's stack.
        in_use = saved;
        EXPECT_EQ(unpacked, nullptr);
        // The limit leaves out the file size this time, because the packed bytes are already in
        // memory and need no block.
        EXPECT_LE(recorder.largest, 4096u);
    }
}

TEST_F(QelCslBuffer, AsynchronousLoadsReportThroughTheirCallback)
{
    const Bytes text = bytes_of("read on the workers");
    const std::string file = write("async.bin", text);
    parc_fixture::ParcWriter w;
    w.add_file("inner.txt", text);
    const parc_fixture::Bytes image = w.build();
    write("arc.par", Bytes(image.begin(), image.end()));
    handle_t archive = 0;
    archive_load_from_file(&archive, path("arc.par").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(archive, 0u);

    // The same checks run on a plain file and on one inside an archive, so both sources have to
    // behave alike.
    for (const std::string& p : {file, path("arc/inner.txt")}) {
        SCOPED_TRACE(p);
        Done done;
        csl_buffer* b = nullptr;
        // The priority travels inside the flag word, shifted up to its own bits; here it is 5.
        ASSERT_EQ(buffer_load_notify(&b, p.c_str(), BUFFER_ASYNC | BUFFER_TWO_NULS | (5u << BUFFER_PRIORITY_SHIFT),
                                     nullptr, on_done, reinterpret_cast<uint64_t>(&done)),
                  0);
        ASSERT_NE(b, nullptr);
        done.wait();
        wait_finished(b);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.result, 1);
        EXPECT_EQ(done.buffer, b);
        // Once the load is over the buffer holds neither an open file nor a registered
        // notification, which the teardown count relies on.
        EXPECT_EQ(b->file, 0u);
        EXPECT_EQ(b->notification, 0u);
        EXPECT_EQ(contents(b), text);
        expect_tail(b, 2, p);
        EXPECT_EQ(buffer_release(b), 0);

        // Without a callback the result word tells.
        csl_buffer* quiet = buffer_load(p.c_str(), BUFFER_ASYNC | BUFFER_NO_NAME, nullptr);
        ASSERT_NE(quiet, nullptr);
        wait_finished(quiet);
        EXPECT_EQ(quiet->result, csl_buffer::RESULT_LOADED);
        EXPECT_EQ(contents(quiet), text);
        EXPECT_EQ(quiet->name, nullptr);
        EXPECT_EQ(buffer_release(quiet), 0);
    }

    // A missing file on the device fails on the worker: reported, the callback hears -1.
    Done gone;
    csl_buffer* failed = nullptr;
    // Returns 0 although the file does not exist: a device path is first opened on the worker, so
    // the buffer is handed out and has to be released like any other.
    ASSERT_EQ(buffer_load_notify(&failed, path("none.bin").c_str(), BUFFER_ASYNC, nullptr, on_done,
                                 reinterpret_cast<uint64_t>(&gone)),
              0);
    gone.wait();
    wait_finished(failed);
    EXPECT_EQ(gone.result, -1);
    EXPECT_EQ(failed->result, csl_buffer::RESULT_FAILED);
    EXPECT_EQ(failed->stage, csl_buffer::STAGE_FAILED);
    EXPECT_EQ(failed->file, 0u);
    // The search stops at the 0x prefix, so the error number itself is not checked.
    EXPECT_NE(debugger_text().find("[!qel_lib         !]qel::csl_buffer::async_callback() error 0x"),
              std::string::npos);
    EXPECT_EQ(buffer_release(failed), 0);

    // A file that its archive lacks cannot even be started: the callback hears of it at once
    // and no buffer is handed out.
    Done missing;
    // Starts as a non-null value, so the null check below proves that the failing call wrote to
    // the pointer.
    csl_buffer* none = reinterpret_cast<csl_buffer*>(1);
    EXPECT_EQ(buffer_load_notify(&none, path("arc/none.bin").c_str(), BUFFER_ASYNC, nullptr, on_done,
                                 reinterpret_cast<uint64_t>(&missing)),
              E_FAIL);
    EXPECT_EQ(none, nullptr);
    // Read without waiting, which holds because the callback runs before buffer_load_notify
    // returns.
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.result, -1);
    EXPECT_EQ(buffer_load(path("arc/none.bin").c_str(), BUFFER_ASYNC, nullptr), nullptr);
    EXPECT_EQ(archive_release(archive), 0);
}


TEST_F(QelCslBuffer, ReleasingALoadUnderWayStopsIt)
{
    const Bytes text = bytes_of("some bytes");
    for (const char* name : {"x.bin", "y.bin", "z.bin"}) write(name, text);
    GatedAccess gated;
    // Returns the access that was in use, which is kept so that it can be put back at the end.
    qel::isl_file_access* previous = file_access_set(&gated);

    // The worker is held inside the read of x, so the open of y waits behind it.
    Done x, y, z;
    csl_buffer *bx = nullptr, *by = nullptr, *bz = nullptr;
    ASSERT_EQ(buffer_load_notify(&bx, path("x.bin").c_str(), BUFFER_ASYNC, nullptr, on_done,
                                 reinterpret_cast<uint64_t>(&x)),
              0);
    // Without this wait, y could be queued before the worker is stuck in x, and its stage below
    // would depend on timing.
    gated.wait_read();
    ASSERT_EQ(buffer_load_notify(&by, path("y.bin").c_str(), BUFFER_ASYNC, nullptr, on_done,
                                 reinterpret_cast<uint64_t>(&y)),
              0);
    EXPECT_EQ(by->stage, csl_buffer::STAGE_OPENING);
    // The test's reference is the last one even with an open still queued, so the buffer is gone
    // after this and by must not be used again.
    EXPECT_EQ(buffer_release(by), 0);

    // Whatever the worker still finds of y's requests meets a dead buffer handle; z's load,
    // queued behind them, shows that they have been served.
    gated.open_gate();
    ASSERT_EQ(buffer_load_notify(&bz, path("z.bin").c_str(), BUFFER_ASYNC, nullptr, on_done,
                                 reinterpret_cast<uint64_t>(&z)),
              0);
    x.wait();
    z.wait();
    wait_finished(bx);
    wait_finished(bz);
    EXPECT_EQ(x.result, 1);
    EXPECT_EQ(z.result, 1);
    // Meaningful because z has finished by now; checked earlier, a zero could just mean that y's
    // turn had not come.
    EXPECT_EQ(y.calls, 0);
    EXPECT_EQ(contents(bz), text);
    EXPECT_EQ(buffer_release(bx), 0);
    EXPECT_EQ(buffer_release(bz), 0);
    // The gated access is a local object, so the former one has to be back before this scope ends
    // and the library is taken down.
    file_access_set(previous);
}

TEST_F(QelCslBuffer, OwnerMovesAndDropsTheData)
{
    csl_buffer* zeroed = buffer_create(64, BUFFER_ZERO_FILL, nullptr);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(contents(zeroed), Bytes(64, 0));
    // A buffer made directly counts as loaded at once, with no load behind it.
    EXPECT_EQ(zeroed->result, csl_buffer::RESULT_LOADED);
    EXPECT_EQ(buffer_release(zeroed), 0);

    const std::string file = write("move.bin", bytes_of("move me"));
    csl_buffer* b = buffer_load(file.c_str(), BUFFER_ONE_NUL, nullptr);
    ASSERT_NE(b, nullptr);
    // The block holds the data, one NUL, the path and the path's own NUL. The 7 bytes of "move me"
    // put the path at offset 8.
    const uint32_t block_size = b->size + 1 + uint32_t(file.size()) + 1;
    void* old = b->data;
    void* moved = b->allocator->allocate(block_size, 16);
    // The whole block is copied, tail included, because set_data points the name at the same
    // offset in the new block and expects the path to be there.
    std::memcpy(moved, old, block_size);
    EXPECT_EQ(b->set_data(moved), 0);
    // set_data leaves the old block to the caller, who frees it once the buffer no longer points
    // to it.
    b->allocator->free(old);
    EXPECT_EQ(b->data, moved);
    EXPECT_STREQ(b->name, file.c_str());
    EXPECT_EQ(b->name, static_cast<char*>(moved) + b->size + 1);

    b->release_data();
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(b->name, nullptr);
    // With no data left there is nothing to move, and set_data answers 1 instead of taking the
    // pointer.
    EXPECT_EQ(b->set_data(moved), 1);
    EXPECT_EQ(buffer_release(b), 0);

    // Built through the constructor, without a finished load behind it; set_data refuses such a
    // buffer with E_FAIL, which differs from the 1 given for dropped data.
    auto* loading = new csl_buffer(0, nullptr, nullptr, 0);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->set_data(moved), E_FAIL);
    EXPECT_EQ(buffer_release(loading), 0);
}

TEST_F(QelCslBuffer, CompressedContainersComeBackInBuffers)
{
    const Bytes data = parc_fixture::compressible(5000, 3);
    for (uint32_t method : {1u, 2u}) {
        SCOPED_TRACE(method);
        csl_buffer* packed = lz_compress(data.data(), uint32_t(data.size()), method);
        ASSERT_NE(packed, nullptr);
        // A strictly smaller result shows that the method really compressed the data and did not
        // just wrap it.
        EXPECT_LT(packed->size, data.size());
        // The method is not passed here, so the container has to carry it for both rounds to
        // unpack.
        csl_buffer* unpacked = lz_uncompress(packed->data, packed->size);
        ASSERT_NE(unpacked, nullptr);
        EXPECT_EQ(contents(unpacked), data);
        EXPECT_EQ(buffer_release(unpacked), 0);
        EXPECT_EQ(buffer_release(packed), 0);
    }
}

}  // namespace
