// The gzip stream over zlib: header and trailer reading, one-shot inflation and deflation,
// and inflation in windows as the game file layer drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>

#include "fw/prj/prj_gzip.h"
#include "tools/datagen/gzip_member.h"

namespace {

using test_support::Bytes;
using test_support::GzipHeader;

// Checks gzip handling at three levels: functions that only parse a header or trailer, one-shot
// calls on a whole buffer, and GzipStream, which is fed blocks and writes into a window the caller
// replaces. Members are made by zlib or built field by field, then damaged or cut where a test
// needs it. The stream tests follow state from never opened through open to closed, along with
// last_result and zlib's counters in stream. A feed that completes a member and one that merely
// wants more input both return Z_OK, so the state has to be read to tell them apart.
struct HeaderCase {
    const char* what;
    Bytes bytes;
    // Either a header size or a zlib error code; the error codes are negative, so the two cannot
    // be confused.
    int64_t expected;
};

TEST(PrjGzip, HeaderSize)
{
    const Bytes plain = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    // Builds a header with the given flag byte, at index 3, and the optional fields that follow
    // the ten fixed bytes.
    auto with = [&](uint8_t flags, Bytes tail) {
        Bytes b = plain;
        b[3] = flags;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    GzipHeader all;
    all.name = "a.bin";
    all.comment = "c";
    all.extra = {1, 2, 3};
    all.header_crc = true;
    // The extra field has a two-byte length, low byte first, so {3, 0} and three bytes give 10 + 2
    // + 3 = 15. A length of 0xFFFF with 4 bytes behind it must fail instead of giving a size
    // beyond the buffer. The header check value is only counted, not verified: 0xAA 0xBB passes.
    // In the last row, "a.bin" takes 6 bytes and "c" takes 2 with their terminators.
    const HeaderCase cases[] = {
        {"plain", plain, 10},
        {"cut to nine bytes", Bytes(plain.begin(), plain.end() - 1), Z_DATA_ERROR},
        {"empty", Bytes(), Z_DATA_ERROR},
        {"name a", with(0x08, {'a', 0}), 12},
        {"name without terminator", with(0x08, {'a', 'b'}), Z_DATA_ERROR},
        {"reserved flag bit", with(0x20, {}), Z_DATA_ERROR},
        {"reserved flag bit 7", with(0x80, {}), Z_DATA_ERROR},
        {"method 7", [&] { Bytes b = plain; b[2] = 7; return b; }(), Z_DATA_ERROR},
        {"bad magic", [&] { Bytes b = plain; b[1] = 0x8C; return b; }(), Z_DATA_ERROR},
        {"extra of 3", with(0x04, {3, 0, 9, 9, 9}), 15},
        {"extra cut short", with(0x04, {3, 0, 9, 9}), Z_DATA_ERROR},
        {"extra length cut", with(0x04, {3}), Z_DATA_ERROR},
        {"extra of 0xFFFF in 6 bytes", with(0x04, {0xFF, 0xFF, 1, 2, 3, 4}), Z_DATA_ERROR},
        {"comment", with(0x10, {'x', 'y', 0}), 13},
        {"header check value", with(0x02, {0xAA, 0xBB}), 12},
        {"header check value cut", with(0x02, {0xAA}), Z_DATA_ERROR},
        {"text flag ignored", with(0x01, {}), 10},
        {"every field", test_support::gzip_header(all), 10 + 2 + 3 + 6 + 2 + 2},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(prj::gzip_header_size(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
    }
}

TEST(PrjGzip, OriginalSizeFromTheTrailer)
{
    Bytes abc = test_support::zlib_gzip(test_support::to_bytes("abc"));
    EXPECT_EQ(prj::gzip_original_size(abc.data(), abc.size()), 3u);

    Bytes big = test_support::zlib_gzip(test_support::sample_text(70000));
    EXPECT_EQ(prj::gzip_original_size(big.data(), big.size()), 70000u);

    // A header with fewer than 8 bytes behind it has no trailer; a bad header none either.
    Bytes header_only = test_support::gzip_header(GzipHeader{});
    header_only.resize(header_only.size() + 7, 0x11);
    EXPECT_EQ(prj::gzip_original_size(header_only.data(), header_only.size()), 0xFFFFFFFFu);
    header_only.push_back(0x22);
    // The last four bytes are now 11 11 11 22, read low byte first. There is no deflate data
    // between header and trailer, so the size comes from the trailer alone and nothing is
    // inflated.
    EXPECT_EQ(prj::gzip_original_size(header_only.data(), header_only.size()), 0x22111111u);
    // The trailer is still whole, but the size is refused once the header no longer parses.
    abc[2] = 7;
    EXPECT_EQ(prj::gzip_original_size(abc.data(), abc.size()), 0xFFFFFFFFu);
}

TEST(PrjGzip, GunzipInflatesMembersFromZlibAndByHand)
{
    const Bytes data = test_support::sample_text(5000);
    GzipHeader named;
    named.name = "rom/stage.bin";
    GzipHeader everything;
    everything.name = "n";
    everything.comment = "made by hand";
    everything.extra = {'A', 'B', 2, 0, 7, 7};
    everything.header_crc = true;
    const Bytes members[] = {
        test_support::zlib_gzip(data),
        test_support::gzip_member(data, GzipHeader{}),
        test_support::gzip_member(data, named),
        test_support::gzip_member(data, everything),
    };
    for (const Bytes& member : members) {
        Bytes out(data.size());
        // Goes in as the room in the output and comes back as the number of bytes written.
        uint64_t size = out.size();
        EXPECT_EQ(prj::gunzip(out.data(), &size, member.data(), static_cast<uint32_t>(member.size())), Z_OK);
        EXPECT_EQ(size, data.size());
        EXPECT_EQ(out, data);
    }
}

// Every member that is damaged, cut short or not gzip fails; the size is left alone.
TEST(PrjGzip, GunzipReportsBadMembersAsFailures)
{
    const Bytes data = test_support::sample_text(3000);
    const Bytes good = test_support::zlib_gzip(data);
    GzipHeader crc;
    crc.header_crc = true;
    GzipHeader method7;
    method7.method = 7;
    struct Case {
        const char* what;
        Bytes member;
        uint64_t room;
        int32_t expected;
    };
    // The trailer is the last 8 bytes: the CRC-32 starts at size - 8 and the length at size - 4,
    // so size - 1 is the top byte of the length. The header check value sits at offset 10 because
    // that member has no other optional field. Input that merely ends too early gives Z_BUF_ERROR,
    // even when it is empty; input that contradicts itself or is not gzip gives Z_DATA_ERROR.
    const Case cases[] = {
        {"room one byte short", good, data.size() - 1, Z_BUF_ERROR},
        {"trailer cut", Bytes(good.begin(), good.end() - 4), data.size(), Z_BUF_ERROR},
        {"cut in the body", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), data.size(),
         Z_BUF_ERROR},
        {"header only", Bytes(good.begin(), good.begin() + 10), data.size(), Z_BUF_ERROR},
        {"wrong CRC-32", [&] { Bytes b = good; b[b.size() - 8] ^= 1; return b; }(), data.size(), Z_DATA_ERROR},
        {"wrong ISIZE", [&] { Bytes b = good; b[b.size() - 1] ^= 1; return b; }(), data.size(), Z_DATA_ERROR},
        {"wrong header check value",
         [&] { Bytes b = test_support::gzip_member(data, crc); b[10] ^= 1; return b; }(), data.size(), Z_DATA_ERROR},
        {"method 7", test_support::gzip_member(data, method7), data.size(), Z_DATA_ERROR},
        {"zlib wrapper", test_support::zlib_wrapped(data), data.size(), Z_DATA_ERROR},
        {"empty input", Bytes(), data.size(), Z_BUF_ERROR},
    };
    for (const Case& c : cases) {
        // The buffer is larger than any room a case grants, so the limit gunzip sees is c.room:
        // 2999 for 3000 bytes of data in the first case.
        Bytes out(data.size() + 16);
        uint64_t size = c.room;
        EXPECT_EQ(prj::gunzip(out.data(), &size, c.member.data(), static_cast<uint32_t>(c.member.size())),
                  c.expected)
            << c.what;
        EXPECT_EQ(size, c.room) << c.what;
    }
}

TEST(PrjGzip, GzipWritesAMemberThatInflatesBack)
{
    for (size_t length : {size_t{0}, size_t{1}, size_t{40000}}) {
        const Bytes data = test_support::sample_text(length);
        // The 64 extra bytes hold the header and trailer, which are needed even when the length is
        // 0.
        Bytes packed(length + 64);
        uint64_t size = packed.size();
        // Fatal on failure, because the size it returns is used to trim the buffer for every check
        // below.
        ASSERT_EQ(prj::gzip(packed.data(), &size, data.data(), static_cast<uint32_t>(data.size())), Z_OK);
        packed.resize(size);
        // Ten bytes means that gzip writes no optional header fields.
        EXPECT_EQ(prj::gzip_header_size(packed.data(), packed.size()), 10);
        EXPECT_EQ(prj::gzip_original_size(packed.data(), packed.size()), length);

        Bytes out(length + 1);  // zlib refuses a null output even for an empty member
        uint64_t out_size = length;
        EXPECT_EQ(prj::gunzip(out.data(), &out_size, packed.data(), static_cast<uint32_t>(packed.size())), Z_OK);
        EXPECT_EQ(out_size, length);
        out.resize(length);
        EXPECT_EQ(out, data);
    }
    const Bytes data = test_support::sample_text(1000);
    // Eight bytes cannot hold even the ten-byte header, so the call has to fail and leave the size
    // as it was.
    Bytes packed(8);
    uint64_t size = packed.size();
    EXPECT_EQ(prj::gzip(packed.data(), &size, data.data(), static_cast<uint32_t>(data.size())), Z_BUF_ERROR);
    EXPECT_EQ(size, 8u);
}

// The file layer's loop: a fresh output window before every feed, copy out what total_out
// grew by, feed again while the answer is "output full".
struct WindowedResult {
    Bytes out;
    // Result of the last feed; it stays 0, the value of Z_OK, if the member is empty and nothing
    // is fed.
    int32_t last = 0;
};

// Cuts the member into blocks of at most `block` bytes and moves to the next one only when feed no
// longer answers that the output is full. It ends at the end of the input, on an error or when the
// stream closes itself.
WindowedResult inflate_in_windows(prj::GzipStream& s, const Bytes& member, size_t block, size_t window)
{
    WindowedResult r;
    Bytes buffer(window);
    for (size_t at = 0; at < member.size() && s.state != prj::GzipStream::kClosed; at += block) {
        size_t n = std::min(block, member.size() - at);
        do {
            // total_out counts from the opening of the stream, not per window, so the difference
            // is what this feed wrote at the start of the buffer.
            uLong before = s.stream.total_out;
            s.set_output(buffer.data(), static_cast<uint32_t>(buffer.size()));
            // A repeat passes the same block again. The output comes out right only if feed goes
            // on with what it still holds and does not take these bytes a second time.
            r.last = s.feed(member.data() + at, static_cast<uint32_t>(n));
            r.out.insert(r.out.end(), buffer.begin(), buffer.begin() + static_cast<long>(s.stream.total_out - before));
        } while (r.last == prj::kGzipOutputFull);
        if (r.last < 0) break;
    }
    return r;
}

TEST(PrjGzipStream, InflatesInSmallWindows)
{
    const Bytes data = test_support::sample_text(20000);
    GzipHeader everything;
    everything.name = "a";
    everything.extra = {1, 2};
    everything.header_crc = true;
    const Bytes members[] = {test_support::zlib_gzip(data), test_support::gzip_member(data, everything)};
    // Block size, then window size. They run from one byte each way to a block and window that
    // take everything at once; {64, 5} fills 4000 windows for the 20000 bytes.
    const size_t shapes[][2] = {{1, 1}, {3, 7}, {64, 5}, {4096, 1000}, {1 << 20, 1 << 20}};
    for (const Bytes& member : members) {
        for (const auto& shape : shapes) {
            // The stream opens without a window; the helper sets one before the first feed.
            prj::GzipStream s(nullptr, 0);
            ASSERT_EQ(s.state, prj::GzipStream::kOpen);
            WindowedResult r = inflate_in_windows(s, member, shape[0], shape[1]);
            EXPECT_EQ(r.last, Z_OK) << shape[0] << "/" << shape[1];
            EXPECT_EQ(s.state, prj::GzipStream::kClosed);
            // last_result keeps zlib's own answer, while feed turns the end of the member into
            // Z_OK.
            EXPECT_EQ(s.last_result, Z_STREAM_END);
            EXPECT_EQ(r.out, data) << shape[0] << "/" << shape[1];
        }
    }
}

TEST(PrjGzipStream, OutputFullThenPendingInputGoesOn)
{
    const Bytes data = test_support::sample_text(3000);
    const Bytes member = test_support::zlib_gzip(data);
    Bytes first(1000), second(4000);
    prj::GzipStream s(first.data(), static_cast<uint32_t>(first.size()));
    EXPECT_EQ(s.feed(member.data(), static_cast<uint32_t>(member.size())), prj::kGzipOutputFull);
    EXPECT_EQ(s.state, prj::GzipStream::kOpen);
    EXPECT_EQ(s.stream.total_out, 1000u);

    s.set_output(second.data(), static_cast<uint32_t>(second.size()));
    // With input still pending, an empty feed carries on with it. When nothing is pending, the
    // same call asks the stream to finish, as TruncatedMemberIsNotComplete shows.
    EXPECT_EQ(s.feed(nullptr, 0), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);
    EXPECT_EQ(s.stream.total_out, 3000u);
    Bytes joined(first);
    // The first window took 1000 of the 3000 bytes, which leaves 2000 for this one.
    joined.insert(joined.end(), second.begin(), second.begin() + 2000);
    EXPECT_EQ(joined, data);

    // Closed: feeding, replacing the output and closing do nothing more.
    EXPECT_EQ(s.feed(member.data(), 10), Z_STREAM_ERROR);
    EXPECT_EQ(s.feed_all(member.data(), 10, true), Z_STREAM_ERROR);
    s.set_output(first.data(), 1);
    // The closed stream ignored the new window: the pointer still stands just past the last byte
    // written.
    EXPECT_EQ(s.stream.next_out, second.data() + 2000);
    EXPECT_EQ(s.close(), Z_OK);
}

TEST(PrjGzipStream, BadInputClosesTheStream)
{
    const Bytes data = test_support::sample_text(2000);
    Bytes out(4000);
    struct Case {
        const char* what;
        Bytes input;
        int32_t expected;
    };
    const Bytes good = test_support::zlib_gzip(data);
    // size - 6 lies in the CRC-32 and size - 3 in the length. Both are found wrong only after all
    // the data has been inflated.
    const Case cases[] = {
        {"zlib wrapper", test_support::zlib_wrapped(data), Z_DATA_ERROR},
        {"wrong CRC-32", [&] { Bytes b = good; b[b.size() - 6] ^= 0x40; return b; }(), Z_DATA_ERROR},
        {"wrong length", [&] { Bytes b = good; b[b.size() - 3] ^= 0x01; return b; }(), Z_DATA_ERROR},
        {"method 7", [&] { Bytes b = good; b[2] = 7; return b; }(), Z_DATA_ERROR},
    };
    for (const Case& c : cases) {
        // Room for twice the data, so a full window cannot be mistaken for the failure under test.
        prj::GzipStream s(out.data(), static_cast<uint32_t>(out.size()));
        EXPECT_EQ(s.feed(c.input.data(), static_cast<uint32_t>(c.input.size())), c.expected) << c.what;
        EXPECT_EQ(s.state, prj::GzipStream::kClosed) << c.what;
        EXPECT_EQ(s.last_result, c.expected) << c.what;
    }

    // No room at all: zlib can make no progress, which closes the stream like an error.
    // (The header itself needs no room, so the first feed may still make progress.)
    prj::GzipStream s(out.data(), 0);
    int32_t r = s.feed(good.data(), static_cast<uint32_t>(good.size()));
    if (r == prj::kGzipOutputFull) r = s.feed(nullptr, 0);
    EXPECT_EQ(r, Z_BUF_ERROR);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);
}

// A member cut short is never complete: the stream stays open after its last block, and a
// finishing feed reports the failure.
TEST(PrjGzipStream, TruncatedMemberIsNotComplete)
{
    const Bytes data = test_support::sample_text(2000);
    const Bytes good = test_support::zlib_gzip(data);
    // Takes the four length bytes and one byte of the CRC-32. The deflate data is whole, so only
    // the missing trailer can show that the member is incomplete.
    const Bytes cut(good.begin(), good.end() - 5);
    Bytes out(4000);

    prj::GzipStream s(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(s.feed(cut.data(), static_cast<uint32_t>(cut.size())), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kOpen);
    // Nothing is pending, so this feed means that no more input will come; the stream fails and
    // closes.
    EXPECT_EQ(s.feed(nullptr, 0), Z_BUF_ERROR);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);

    prj::GzipStream f(out.data(), static_cast<uint32_t>(out.size()));
    // The finish flag gives the same verdict in a single call.
    EXPECT_EQ(f.feed_all(cut.data(), static_cast<uint32_t>(cut.size()), true), Z_BUF_ERROR);
    EXPECT_EQ(f.state, prj::GzipStream::kClosed);
}

// The trailer may arrive in pieces, each feed after the deflate data's end taking what it
// brings; a damaged trailer fails when it is whole.
TEST(PrjGzipStream, TrailerInPieces)
{
    const Bytes data = test_support::sample_text(5000);
    const Bytes member = test_support::zlib_gzip(data);
    // The number of trailer bytes held back from the first feed: 0 sends the member whole, 8 sends
    // the entire trailer byte by byte.
    for (size_t late = 0; late <= 8; ++late) {
        for (const bool damaged : {false, true}) {
            Bytes input = member;
            if (damaged) input[input.size() - 8] ^= 0x10;
            // Exactly the size of the data, so the window is full when the deflate data ends. The
            // first feed must still answer Z_OK and not "output full", or the loop below would not
            // send the rest of the trailer.
            Bytes out(data.size());
            prj::GzipStream s(out.data(), static_cast<uint32_t>(out.size()));
            const uint32_t first = static_cast<uint32_t>(input.size() - late);
            int32_t r = s.feed(input.data(), first);
            for (size_t i = first; i < input.size() && r == Z_OK && s.state == prj::GzipStream::kOpen; ++i)
                r = s.feed(input.data() + i, 1);
            EXPECT_EQ(r, damaged ? Z_DATA_ERROR : Z_OK) << late;
            EXPECT_EQ(s.state, prj::GzipStream::kClosed) << late;
            EXPECT_EQ(s.last_result, damaged ? Z_DATA_ERROR : Z_STREAM_END) << late;
            // The data is complete even for a damaged trailer, since the check comes after the
            // last byte is written.
            EXPECT_EQ(out, data) << late;
        }
    }
}

TEST(PrjGzipStream, FeedAll)
{
    const Bytes data = test_support::sample_text(3000);
    const Bytes member = test_support::zlib_gzip(data);
    const uint32_t half = static_cast<uint32_t>(member.size() / 2);
    Bytes out(3000);

    // In two blocks, the second one finishing.
    prj::GzipStream s(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(s.feed_all(member.data(), half, false), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kOpen);
    // The window holds exactly 3000 bytes, and filling it to the last byte is no failure when the
    // member ends there.
    EXPECT_EQ(s.feed_all(member.data() + half, static_cast<uint32_t>(member.size()) - half, true), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);
    EXPECT_EQ(out, data);

    // Input still pending from a feed that filled the window.
    prj::GzipStream p(out.data(), 100);
    EXPECT_EQ(p.feed(member.data(), static_cast<uint32_t>(member.size())), prj::kGzipOutputFull);
    // The new block is refused while older input waits, but the stream stays open. This differs
    // from the loop below, where the block was started and did not fit, and the stream closes.
    EXPECT_EQ(p.feed_all(member.data(), 1, false), Z_BUF_ERROR);
    EXPECT_EQ(p.state, prj::GzipStream::kOpen);

    // A window too small for the block: the block was not all inflated, which is a failure.
    for (bool finish : {false, true}) {
        prj::GzipStream w(out.data(), 100);
        EXPECT_EQ(w.feed_all(member.data(), static_cast<uint32_t>(member.size()), finish), Z_BUF_ERROR);
        EXPECT_EQ(w.state, prj::GzipStream::kClosed);
    }
}

TEST(PrjGzipStream, OneMemberPerOpening)
{
    const Bytes a = test_support::zlib_gzip(test_support::to_bytes("first"));
    Bytes two = a;
    const Bytes b = test_support::zlib_gzip(test_support::to_bytes("second"));
    two.insert(two.end(), b.begin(), b.end());
    Bytes out(64);
    prj::GzipStream s(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(s.feed(two.data(), static_cast<uint32_t>(two.size())), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);
    EXPECT_EQ(s.stream.total_out, 5u);
    // Inflation stops at the end of the first member. What is left in avail_in is the whole second
    // member, so the caller can find where it begins.
    EXPECT_EQ(s.stream.avail_in, b.size());
}

TEST(PrjGzipStream, Lifecycle)
{
    const Bytes member = test_support::zlib_gzip(test_support::to_bytes("abc"));
    Bytes out(8), other(8);

    prj::GzipStream s;
    EXPECT_EQ(s.state, prj::GzipStream::kNeverOpened);
    EXPECT_EQ(s.feed(member.data(), static_cast<uint32_t>(member.size())), Z_STREAM_ERROR);
    // Closing succeeds on a stream that was never opened, just as it does on one already closed.
    EXPECT_EQ(s.close(), Z_OK);

    EXPECT_EQ(s.open(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kOpen);
    // Opening an open stream is refused, and the checks below make sure that its old window stays
    // in place.
    EXPECT_EQ(s.open(other.data(), 1), Z_STREAM_ERROR);
    EXPECT_EQ(s.stream.next_out, out.data());
    EXPECT_EQ(s.stream.avail_out, 8u);

    EXPECT_EQ(s.close(), Z_OK);
    EXPECT_EQ(s.state, prj::GzipStream::kClosed);

    // Opened again after closing; then re-made in place as the file layer does.
    EXPECT_EQ(s.open(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    // The stream is open here, so the destructor has to release zlib's memory: the constructor on
    // the next line starts afresh in the same storage and would lose it.
    s.~GzipStream();
    new (&s) prj::GzipStream(other.data(), static_cast<uint32_t>(other.size()));
    // Completing the member closes the stream by itself, which is why the open further down is
    // accepted.
    EXPECT_EQ(s.feed(member.data(), static_cast<uint32_t>(member.size())), Z_OK);
    EXPECT_EQ(std::string(other.begin(), other.begin() + 3), "abc");

    // Resetting an open stream ends it (the leak check sees its memory come back).
    EXPECT_EQ(s.open(out.data(), static_cast<uint32_t>(out.size())), Z_OK);
    EXPECT_EQ(s.reset(), Z_OK);
    // Unlike close, reset goes back to the state before any opening and clears the last result as
    // well.
    EXPECT_EQ(s.state, prj::GzipStream::kNeverOpened);
    EXPECT_EQ(s.stream.state, nullptr);
    EXPECT_EQ(s.last_result, 0);
}

}  // namespace
