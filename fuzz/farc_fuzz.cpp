// "FArC" images: the index parsed from memory, each entry read whole (copied or inflated),
// and each entry streamed through the member pipeline in sector-aligned chunks, as the file
// layer reads a member from an archive file. Where both succeed they give the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "port/farc.h"

namespace {

constexpr uint64_t kMaxMember = 1u << 22;

// Streams one member of `image` (its bytes at offset, stored_size of them) into out; false on
// a failed inflate or a member that does not fill its original size.
bool stream_member(const uint8_t* image, uint64_t image_size, uint64_t offset, uint64_t stored_size,
                   uint64_t original_size, std::vector<uint8_t>& out)
{
    static std::vector<uint8_t> chunk_a(kFarcChunkSize), chunk_b(kFarcChunkSize), inflated(kFarcInflateSize);
    FarcStream stream{};
    stream.inflate_buffer = inflated.data();
    stream.chunks[0].base = chunk_a.data();
    stream.chunks[1].base = chunk_b.data();
    out.assign(original_size, 0);
    void* piece = out.data();
    uint64_t piece_size = original_size;
    const uint64_t user_size = 0;
    FarcPieceCallback callback = nullptr;
    void* user = nullptr;
    const FarcPieceTarget target{&piece, &piece_size, &user_size, &callback, &user};
    stream.destination = out.data();
    if (stream.gzip.open(inflated.data(), uint32_t(kFarcInflateSize)) != 0) return false;

    farc_stream_first_chunk(stream, offset, stored_size);
    for (int guard = 0; guard < 64; ++guard) {
        FarcChunk& chunk = stream.chunks[stream.current];
        // The read: bytes past the end of the file come back as zeros.
        std::memset(chunk.base, 0, size_t(chunk.read_length));
        if (stream.position < image_size) {
            const uint64_t n = image_size - stream.position < chunk.read_length ? image_size - stream.position
                                                                                : chunk.read_length;
            std::memcpy(chunk.base, image + stream.position, size_t(n));
        }
        farc_stream_account(stream);
        if (!farc_stream_inflate_chunk(stream, target, original_size)) return false;
        if (stream.remaining == 0) break;
        farc_stream_next_chunk(stream);
    }
    return stream.gzip.stream.total_out == original_size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FarcList list;
    if (list.parse(data, size)) {
        for (int64_t i = 0; i < list.get_count() && i < 16; ++i) {
            const uint32_t stored = list.get_size(i);
            const uint32_t original = list.get_original_size(i);
            const uint64_t want = original ? original : stored;
            if (want == 0 || want > kMaxMember) continue;
            std::vector<uint8_t> whole(want);
            const bool read = list.read_entry(whole.data(), whole.size(), i);
            if (!original || uint64_t(list.get_offset(i)) + stored > size) continue;
            std::vector<uint8_t> streamed;
            const bool ok = stream_member(data, size, list.get_offset(i), stored, original, streamed);
            if (read && ok && streamed != whole) std::abort();
        }
    }
    list.clear();
    return 0;
}
