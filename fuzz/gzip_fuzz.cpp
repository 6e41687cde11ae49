// Gzip members inflated in one call and through the stream fed piece by piece: where the
// one-shot form succeeds, the stream gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint32_t room_pick = in.take_u8();
    const uint32_t piece = in.take_u8() % 64 + 1;
    const uint8_t* member = in.data;
    const uint32_t length = uint32_t(in.size);

    prj::gzip_header_size(member, length);
    const uint32_t original = prj::gzip_original_size(member, length);
    // The room is the announced size, or a little more or less.
    const int64_t near = int64_t(original) + int64_t(room_pick / 2) - 64;
    const uint64_t room = room_pick & 1 ? original : uint64_t(near < 0 ? 0 : near);
    if (room > 1u << 20) return 0;
    std::unique_ptr<uint8_t[]> one(new uint8_t[room ? room : 1]);
    uint64_t produced = room;
    const int32_t r = prj::gunzip(one.get(), &produced, member, length);
    if (r == 0 && produced > room) std::abort();

    // The stream writes into a small window that is emptied whenever it fills.
    std::vector<uint8_t> streamed;
    uint8_t window[512];
    prj::GzipStream stream;
    if (stream.open(window, sizeof window) != 0) return 0;
    uint32_t at = 0;
    int32_t result = 0;
    uint64_t seen = 0;
    while (result >= 0 && stream.state == prj::GzipStream::kOpen && streamed.size() <= room) {
        // Input left over from a full window is used before any new input.
        const bool pending = result == prj::kGzipOutputFull;
        const uint32_t n = pending || at >= length ? 0 : (length - at < piece ? length - at : piece);
        result = stream.feed(member + at, n);
        at += n;
        const uint64_t made = stream.stream.total_out - seen;
        if (made > sizeof window) std::abort();
        streamed.insert(streamed.end(), window, window + made);
        seen = stream.stream.total_out;
        stream.set_output(window, sizeof window);
        if (!pending && n == 0 && result != prj::kGzipOutputFull) break;
    }
    // Both read the member to its end: the same bytes.
    if (r == 0 && result >= 0 && stream.state == prj::GzipStream::kClosed) {
        if (produced != streamed.size()) std::abort();
        if (produced != 0 && std::memcmp(one.get(), streamed.data(), produced) != 0) std::abort();
    }
    return 0;
}
