// The streaming "SLLZ" decoder: unpacks one container as it arrives in blocks. Method 1
// keeps which byte it waits for in its state; method 2 gathers a chunk that is split across
// blocks in a 65536-byte scratch buffer and decodes it when its last byte arrives.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "qel_sl_lz_internal.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"

namespace qel {

namespace {

constexpr const char* kDecoderSource = "sdk/qel_lib4/source/sl/qel_csl_lz_decoder";
constexpr int kLineMatchPastEnd = 187;
constexpr int kLineFinishedProcess = 246;

// The slot is reached through an atomic reference, so two decoders built on different threads
// cannot both take the same buffer.
std::atomic_ref<void*> shared_scratch() { return std::atomic_ref<void*>(*sl::lz::chunk_scratch_slot()); }

}  // namespace

csl_lz_decoder::csl_lz_decoder()
    : output(nullptr),
      block(nullptr),
      produced(0),
      uncompressed_size(0),
      flag_byte(0),
      flag_bits(0),
      state(STATE_FINISHED),  // refuses `process` before `decode`
      held{0, 0},
      block_length(0),
      chunk_held(0),
      method(0),
      holds_shared_buffer(0),
      chunk_buffer(nullptr)
{
    // One decoder at a time borrows the file system's scratch buffer; the others run without.
    if (void* taken = shared_scratch().exchange(nullptr)) {
        // The exchange left null in the slot, so this decoder owns the buffer until its destructor
        // puts it back. Finding null there is no error: chunks that arrive whole are decoded
        // straight from the caller's block.
        chunk_buffer = static_cast<uint8_t*>(taken);
        holds_shared_buffer = 1;
    }
}

csl_lz_decoder::~csl_lz_decoder()
{
    if (holds_shared_buffer) shared_scratch().exchange(chunk_buffer);
}

// Failure is sticky: `process` keeps returning E_FAIL until a later `decode` gets far enough to
// reset the state.
int32_t csl_lz_decoder::fail()
{
    state = STATE_FAILED;
    return E_FAIL;
}

// Returns 0 once the output is complete, 1 when another block is needed and E_FAIL on an error.
// Only the pointer `out` is kept, so the buffer must stay valid until the last `process` call.
int32_t csl_lz_decoder::decode(void* out, uint32_t capacity, const void* first, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(first);
    // A block of exactly the header size is refused too: at least one byte of the body must come
    // with the header.
    if (length <= sl::kLzHeaderSize) {
        if (KOVRA_OPTIMIZED) sl::print(QEL_SL_TAG "%s too small block\n", "qel::csl_lz_decoder::decode");
        return E_FAIL;
    }
    // The magic and the version 16, as every reader of a container asks.
    if (!sl::lz_get_header(bytes, length)) {
        if (KOVRA_OPTIMIZED) {
            sl::print(QEL_SL_TAG "%s header format error\n", "qel::csl_lz_decoder::decode");
            sl::dump_hex(bytes, sl::kLzHeaderSize, 1);
        }
        return E_FAIL;
    }
    const sl::lz_header_t* header = reinterpret_cast<const sl::lz_header_t*>(bytes);
    if (header->uncompressed_size() > capacity) {
        if (KOVRA_OPTIMIZED) sl::print(QEL_SL_TAG "%s decode buffer size error\n", "qel::csl_lz_decoder::decode");
        return E_FAIL;
    }
    output = static_cast<uint8_t*>(out);
    produced = 0;
    uncompressed_size = header->uncompressed_size();
    flag_byte = 0;
    flag_bits = 0;
    state = 0;
    chunk_held = 0;
    method = header->method;
    if (method == sl::kLzMethodChunks) {
        block = bytes + sl::kLzHeaderSize;
        block_length = length - sl::kLzHeaderSize;
        return process_chunks();
    }
    if (method != sl::kLzMethodLz) return fail();
    // A block that holds the whole container is decoded at once: its body must complete the
    // output within the declared container size.
    const uint32_t container = header->container_size();
    if (length < container) return process(bytes + sl::kLzHeaderSize, length - sl::kLzHeaderSize);
    // Without this test the unsigned subtraction below would wrap around to a huge length.
    if (container < sl::kLzHeaderSize) return fail();
    const int32_t result = process(bytes + sl::kLzHeaderSize, container - sl::kLzHeaderSize);
    // The whole container was given, so a request for more input means the body is cut short. With
    // a declared size of 100 and a block of 120 bytes, the last 20 are not read.
    return result == 1 ? fail() : result;
}

int32_t csl_lz_decoder::process(const void* next, uint32_t length)
{
    if (state == STATE_FAILED) return E_FAIL;
    block = static_cast<const uint8_t*>(next);
    block_length = length;
    // The chunk path needs no finished test: `process_chunks` returns 0 by itself once `produced`
    // has reached the full size.
    if (method == sl::kLzMethodChunks) return process_chunks();
    if (state == STATE_FINISHED) {
        if (KOVRA_OPTIMIZED) sl::print(QEL_SL_TAG "%s called finished process!!\n", "qel::csl_lz_decoder::process");
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kDecoderSource, kLineFinishedProcess);
        return 0;
    }
    // The cursor carries the position between blocks: it is filled from the members, moved on by
    // `lz1_run` and copied back, so input may break off in the middle of a match. `held[0]` keeps
    // a match byte here, while the chunk method uses `held` for header bytes.
    sl::lz::lz1_cursor cursor{output, produced, uncompressed_size, flag_byte, flag_bits, state, held[0]};
    const sl::lz::lz1_result result = sl::lz::lz1_run(cursor, block, block_length);
    produced = cursor.produced;
    flag_byte = cursor.flag_byte;
    flag_bits = cursor.flag_bits;
    state = cursor.state;
    held[0] = cursor.match_byte_0;
    switch (result) {
    case sl::lz::lz1_result::finished: return 0;
    case sl::lz::lz1_result::more: return 1;
    case sl::lz::lz1_result::past_end:
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kDecoderSource, kLineMatchPastEnd);
        return fail();
    case sl::lz::lz1_result::bad_distance: break;
    }
    return fail();
}

// First completes a chunk left over from earlier blocks, then decodes whole chunks in place and
// stores an incomplete tail for the next call. `chunk_held` counts the header bytes as well, just
// as `header.size` does.
int32_t csl_lz_decoder::process_chunks()
{
    uint8_t* header_bytes = reinterpret_cast<uint8_t*>(held);
    const auto take = [this](uint8_t* to, uint32_t count) {
        // An empty block may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (count) std::memcpy(to, block, count);
        block += count;
        block_length -= count;
    };

    if (state == CHUNK_PENDING) {
        // The header itself may be split, so its bytes are collected in `held` first. A chunk
        // stored with its header complete skips this branch, because its fit and the scratch
        // buffer were checked when it was stored.
        if (chunk_held < sl::kLzChunkHeaderSize) {
            const uint32_t count = std::min(sl::kLzChunkHeaderSize - chunk_held, block_length);
            take(header_bytes + chunk_held, count);
            chunk_held += count;
            if (chunk_held < sl::kLzChunkHeaderSize) return 1;
            const sl::lz::chunk_header header = sl::lz::read_chunk_header(header_bytes);
            // A chunk split across blocks is gathered in the scratch buffer, so there must be one.
            if (!sl::lz::chunk_fits(header, produced, uncompressed_size) || !chunk_buffer) return fail();
        }
        const sl::lz::chunk_header header = sl::lz::read_chunk_header(header_bytes);
        // Takes no more than the chunk still lacks. With a size of 1000 and 300 held, a block of
        // 900 gives 700 bytes, and the other 200 go on to the loop below.
        const uint32_t count = std::min(header.size - chunk_held, block_length);
        // The scratch buffer holds the body without the header, hence the shifted offset.
        take(chunk_buffer + (chunk_held - sl::kLzChunkHeaderSize), count);
        chunk_held += count;
        if (chunk_held < header.size) return 1;
        if (!sl::lz::decode_chunk(output + produced, header, chunk_buffer)) return fail();
        produced += header.uncompressed;
        chunk_held = 0;
        state = CHUNK_NONE;
    }
    for (;;) {
        // Input after the last needed chunk is ignored.
        if (produced >= uncompressed_size) return 0;
        state = CHUNK_NONE;
        if (block_length < sl::kLzChunkHeaderSize) {
            // Must be noted before `take`, which lowers `block_length` to zero.
            chunk_held = block_length;
            take(header_bytes, block_length);
            state = CHUNK_PENDING;
            return 1;
        }
        const sl::lz::chunk_header header = sl::lz::read_chunk_header(block);
        if (!sl::lz::chunk_fits(header, produced, uncompressed_size)) return fail();
        if (header.size > block_length) {
            if (!chunk_buffer) return fail();
            chunk_held = block_length;
            take(header_bytes, sl::kLzChunkHeaderSize);
            // The first `take` has already removed the header from `block_length`, so this copies
            // just the part of the body that has arrived.
            take(chunk_buffer, block_length);
            state = CHUNK_PENDING;
            return 1;
        }
        if (!sl::lz::decode_chunk(output + produced, header, block + sl::kLzChunkHeaderSize)) return fail();
        produced += header.uncompressed;
        block += header.size;
        block_length -= header.size;
    }
}

}  // namespace qel
