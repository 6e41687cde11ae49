// "SLLZ" containers decoded one-shot and by the streaming decoder fed in blocks whose sizes
// the input chooses: where the one-shot decoder succeeds, the streaming one must finish with
// the same bytes; neither may write outside its output. The allocating form must check the
// header before it allocates.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_common.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_lz.h"

namespace {

constexpr uint32_t kMaxOutput = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint32_t split_seed = in.take_u32();
    const uint8_t* container = in.data;
    const size_t length = in.size;

    if (qel::csl_buffer* b = qel::sl::lz_uncompress(container, length)) qel::sl::buffer_release(b);

    const qel::sl::lz_header_t* header = qel::sl::lz_get_header(container, length);
    if (!header) return 0;
    const uint32_t unpacked = header->uncompressed_size();
    if (unpacked > kMaxOutput) return 0;
    // Left unfilled: only outputs that a decoder completed are compared.
    // Outputs of exactly the announced size.
    const size_t room = unpacked ? unpacked : 1;
    std::unique_ptr<uint8_t[]> one(new uint8_t[room]), streamed(new uint8_t[room]);
    const int32_t r = qel::sl::lz_uncompress_to(one.get(), unpacked, container, length);

    // The streaming decoder sees exactly the container's bytes.
    const uint64_t declared = header->container_size();
    if (declared <= qel::sl::kLzHeaderSize || declared > length) return 0;
    const uint32_t total = uint32_t(declared);
    uint32_t state = split_seed | 1;
    auto next_block = [&](uint32_t left) {
        state = state * 1664525u + 1013904223u;
        const uint32_t pick = (state >> 16) % 5;
        const uint32_t n = pick == 0 ? 1 : pick == 1 ? (state >> 8) % 7 + 1 : pick == 2 ? (state >> 8) % 300 + 1 : left;
        return n < left ? n : left;
    };
    qel::csl_lz_decoder decoder;
    // The first block holds more than the header, as the decoder asks.
    uint32_t at = qel::sl::kLzHeaderSize + 1;
    if (total > at) at += next_block(total - at) - 1;
    int32_t s = decoder.decode(streamed.get(), unpacked, container, at);
    while (s == 1 && at < total) {
        const uint32_t n = next_block(total - at);
        s = decoder.process(container + at, n);
        at += n;
    }
    if (r >= 0) {
        if (s != 0 || decoder.produced != unpacked) std::abort();
        if (unpacked && std::memcmp(one.get(), streamed.get(), unpacked) != 0) std::abort();
    }
    return 0;
}
