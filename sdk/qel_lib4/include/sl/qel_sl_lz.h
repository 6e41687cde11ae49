// "SLLZ": the SDK's container for one compressed blob. A 16-byte header, then a body in
// one of two methods: 1, a byte-oriented LZ code with a 4096-byte window; 2, a run of
// zlib-compressed chunks of at most 65536 bytes each. One-shot encoders and decoders, and
// a streaming decoder that unpacks a container as it arrives in blocks.
//
// Every decoder checks what a container declares (container size, tokens, match distances,
// chunk sizes, the uncompressed size) against the bytes it was given and the room it was
// given: a damaged container is a failed decode, never a read or write outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {

class csl_buffer;

namespace sl {

constexpr uint32_t kLzHeaderSize = 16;
constexpr uint16_t kLzHeaderVersion = 16;
constexpr uint8_t kLzMethodLz = 1;
constexpr uint8_t kLzMethodChunks = 2;
// Uncompressed bytes per chunk of method 2, and the size of a chunk header.
constexpr uint32_t kLzChunkSize = 65536;
constexpr uint32_t kLzChunkHeaderSize = 5;
// The most uncompressed bytes a container makes of each byte of its body: deflate's largest
// ratio (method 2's chunks; method 1 makes at most 9).
constexpr uint64_t kLzLargestFactor = 1032;

// The container header as it lies in memory (any alignment). Integers are little-endian
// unless the byte order byte is non-zero; the accessors apply the byte order.
struct lz_header_t {
    uint8_t magic[4];            // "SLLZ"
    uint8_t byte_order;          // 0 little-endian, anything else big-endian
    uint8_t method;              // 1 LZ, 2 zlib chunks
    uint8_t version_bytes[2];    // 16
    uint8_t uncompressed_bytes[4];
    uint8_t container_bytes[4];  // header included

    uint16_t version() const;
    uint32_t uncompressed_size() const;
    uint32_t container_size() const;
};
static_assert(sizeof(lz_header_t) == 16);
static_assert(offsetof(lz_header_t, byte_order) == 4);
static_assert(offsetof(lz_header_t, method) == 5);
static_assert(offsetof(lz_header_t, version_bytes) == 6);
static_assert(offsetof(lz_header_t, uncompressed_bytes) == 8);
static_assert(offsetof(lz_header_t, container_bytes) == 12);

// The data as a header when `size` covers one, it starts with "SLLZ" and its version is 16;
// otherwise null.
const lz_header_t* lz_get_header(const void* data, uint64_t size);

// Decodes the whole container of `size` bytes into output. E_FAIL for a bad magic or
// version, a container size outside 16..size, an uncompressed size above the capacity, an
// unknown method or a damaged body; otherwise the bytes produced (method 1) or 0 (method 2).
int32_t lz_uncompress_to(void* output, uint32_t capacity, const void* container, uint64_t size);
// The decoded data in a new load buffer (16-byte aligned), or null. A bad magic or version
// logs "header format error".
csl_buffer* lz_uncompress(const void* container, uint64_t size);

// The body decoders behind lz_uncompress_to (each checks the header and sizes as it does).
// Method 1: the bytes produced, or E_FAIL.
int32_t lz_decode(void* output, uint32_t capacity, const void* container, uint64_t size);
// Method 2: 0, or E_FAIL (also when a chunk does not inflate to exactly its size).
int32_t lz_decode_chunks(void* output, uint32_t capacity, const void* container, uint64_t size);

// Encodes data in the given method into output; the container size, or E_FAIL for a
// capacity below 18, an unknown method, or when the encoder fails.
int32_t lz_compress_to(void* output, uint32_t capacity, const void* data, uint32_t length, uint32_t method);
// The container in a new load buffer of exactly its size, or null (length below 18, an
// unknown method, the encoder failed, no memory).
csl_buffer* lz_compress(const void* data, uint32_t length, uint32_t method);

// Method 1 encoder: the container never exceeds min(capacity, length) bytes; the container
// size, or E_FAIL.
int32_t lz_encode(void* output, uint32_t capacity, const void* input, uint32_t length);
// Method 2 encoder: the container size when it is smaller than the input, else E_FAIL.
int32_t lz_encode_chunks(void* output, uint32_t capacity, const void* input, uint32_t length);

// One zlib stream (level 9, window bits 12, memory level 5) from source into dest, working
// memory on the stack. *dest_length: the room on entry, the bytes produced on return.
// 0 when the stream is complete, otherwise zlib's code (Z_BUF_ERROR when out of room).
int32_t zlib_compress_block(void* dest, uint32_t* dest_length, const void* source, uint32_t source_length);
// Inflates one zlib stream, working memory on the stack. *dest_length: room in, produced
// out; *source_length: available in, consumed out. 0 when the stream ended; Z_DATA_ERROR for
// a stream that needs a dictionary or whose input ends early; otherwise zlib's code
// (Z_BUF_ERROR when the room ran out, Z_MEM_ERROR when the stream needs more working memory
// than there is).
int32_t zlib_uncompress_block(void* dest, uint32_t* dest_length, const void* source, uint32_t* source_length);

}  // namespace sl

// Streaming decoder for one container: `decode` with the first block, then `process` with
// each further block until a result of 0. Results: 0 finished, 1 more input needed, E_FAIL
// for a bad header or a damaged body (after which every call fails).
//
// Method 2 needs a 65536-byte scratch buffer for a chunk that is split across blocks: the
// decoder borrows the file system's shared one when it is free; a user that needs the
// method without it stores its own 65536 bytes in `chunk_buffer` before decoding.
class csl_lz_decoder {
public:
    enum : uint16_t {
        // Method 1: which byte the decoder waits for.
        STATE_FIRST_FLAG = 0,
        STATE_MATCH_FLAG = 1,
        STATE_MATCH_BYTE_0 = 2,
        STATE_MATCH_BYTE_1 = 3,
        STATE_LITERAL_FLAG = 4,
        STATE_LITERAL = 5,
        STATE_FINISHED = 6,
        // A damaged body was met; every further call fails.
        STATE_FAILED = 7,
        // Method 2: the state word is the pending-chunk mark.
        CHUNK_NONE = 0,
        CHUNK_PENDING = 1,
    };

    csl_lz_decoder();
    ~csl_lz_decoder();
    csl_lz_decoder(const csl_lz_decoder&) = delete;
    csl_lz_decoder& operator=(const csl_lz_decoder&) = delete;

    int32_t decode(void* output, uint32_t capacity, const void* block, uint32_t length);
    int32_t process(const void* block, uint32_t length);

    uint8_t* output;
    const uint8_t* block;
    uint32_t produced;
    uint32_t uncompressed_size;
    uint32_t flag_byte;   // method 1: the current flag byte, shifted
    uint16_t flag_bits;   // method 1: its bits left
    uint16_t state;
    uint32_t held[2];     // method 1: a split match's bytes; method 2: a split chunk header
    uint32_t block_length;
    uint32_t chunk_held;  // method 2: bytes of the pending chunk held so far, header included
    int32_t method;
    int32_t holds_shared_buffer;
    uint8_t* chunk_buffer;

private:
    int32_t process_chunks();
    int32_t fail();
};

}  // namespace qel
