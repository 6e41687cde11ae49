// "SLLZ" containers: the header, the one-shot decoders and encoders of both methods, the
// load-buffer forms and the zlib helpers of method 2.
#include "sl/qel_sl_lz.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "qel_sl_lz_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_poison.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace sl {

namespace {

// Four bare characters with no terminating zero, so each use passes the length 4 explicitly.
const uint8_t kMagic[4] = {'S', 'L', 'L', 'Z'};

// Walks from the highest index down, so the last byte ends up most significant: 10 20 00 00 (hex)
// gives 0x2010. At most 4 bytes fit the result.
uint32_t read_le(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// Besides the header fields this reads the 3-byte and 2-byte fields of method 2 chunk headers,
// which are big-endian whatever the container's byte order.
uint32_t read_be(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Stores byte by byte, so p needs no alignment and the result does not depend on the host's byte
// order.
void write_le32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The encoders always write little-endian headers.
void write_header(uint8_t* out, uint8_t method, uint32_t uncompressed, uint32_t container)
{
    std::memcpy(out, kMagic, 4);
    out[4] = 0;
    out[5] = method;
    // The version is a 16-bit field at bytes 6 and 7; the low byte goes first, to agree with the
    // zero written at byte 4.
    out[6] = static_cast<uint8_t>(kLzHeaderVersion);
    out[7] = 0;
    write_le32(out + 8, uncompressed);
    write_le32(out + 12, container);
}

// The body of a container of `size` bytes whose header is valid, whose container size lies
// within 16..size and whose uncompressed size fits the capacity; null otherwise.
const uint8_t* checked_body(const void* container, uint64_t size, uint32_t capacity, uint32_t* body_size,
                            uint32_t* uncompressed)
{
    const lz_header_t* header = lz_get_header(container, size);
    if (!header) return nullptr;
    const uint64_t declared = header->container_size();
    // The declared size, not the caller's, bounds the body: with size 100 and a declared 80 the
    // body is 64 bytes and the last 20 are ignored. The lower bound also keeps the subtraction
    // below from wrapping.
    if (declared < kLzHeaderSize || declared > size) return nullptr;
    if (header->uncompressed_size() > capacity) return nullptr;
    *body_size = static_cast<uint32_t>(declared - kLzHeaderSize);
    *uncompressed = header->uncompressed_size();
    return static_cast<const uint8_t*>(container) + kLzHeaderSize;
}

// ---- zlib working memory ----

// zlib's working memory comes from a stack arena by advancing a pointer; freeing does
// nothing. It holds the deflate state of window bits 12 and memory level 5 (about 38 KiB)
// and the inflate state with a 32 KiB window, which inflate takes only when the output
// fills before the stream ends.
constexpr size_t kZlibArenaSize = 40 * 1024;

// One arena serves one zlib call and lives in the same stack frame as its z_stream. It must not be
// copied or moved, because the stream's opaque pointer and the blocks zlib holds point into it.
struct zlib_arena {
    alignas(16) uint8_t bytes[kZlibArenaSize];
    size_t used = 0;

    // In the sanitizer build only the blocks zlib took are live; the stack gets its bytes back
    // when the arena goes.
    zlib_arena() { region_poison(bytes, sizeof bytes); }
    ~zlib_arena() { region_unpoison(bytes, sizeof bytes); }
    zlib_arena(const zlib_arena&) = delete;
    zlib_arena& operator=(const zlib_arena&) = delete;
};

voidpf arena_alloc(voidpf opaque, uInt items, uInt size)
{
    zlib_arena* arena = static_cast<zlib_arena*>(opaque);
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow, and rounded up to
    // 16 so that the next block stays aligned: 100 bytes take 112.
    const uint64_t bytes = (static_cast<uint64_t>(items) * size + 15) & ~uint64_t{15};
    // Used never exceeds the arena size, so the subtraction cannot wrap. A null result makes
    // zlib's init call fail with Z_MEM_ERROR.
    if (bytes > kZlibArenaSize - arena->used) return Z_NULL;
    void* block = arena->bytes + arena->used;
    arena->used += bytes;
    region_expose(block, static_cast<size_t>(items) * size, bytes);
    return block;
}

void arena_free(voidpf, voidpf) {}

// Has to run before deflateInit2 or inflateInit, which already allocate through these hooks.
void use_arena(z_stream& stream, zlib_arena& arena)
{
    stream.zalloc = arena_alloc;
    stream.zfree = arena_free;
    stream.opaque = &arena;
}

// ---- method 1 encoder ----

constexpr uint32_t kWindow = 4096;
// The format keeps length - 3 in four bits, so 3 to 18 are the lengths it can express.
constexpr uint32_t kMaxMatch = 18;
constexpr uint32_t kMinMatch = 3;

// The last 4096 coded positions, chained by their first byte, newest first.
class match_finder {
public:
    // Only the heads need a start value. A record is read only once it is linked from a head or
    // the ring has wrapped, and by then enter has filled it.
    explicit match_finder(const uint8_t* input) : input_(input) { std::fill(head_, head_ + 256, kNone); }

    // Positions must be entered once each, in rising order and without gaps; the slot is then the
    // position modulo 4096. As find(p) runs before enter(p), the chains hold p - 4096 to p - 1 at
    // most, which keeps distances within the format's 1 to 4096.
    void enter(uint32_t position)
    {
        const int16_t slot = static_cast<int16_t>(count_ % kWindow);
        // Once the ring is full the slot still holds the oldest position: entering 4096 reuses the
        // slot of position 0. It must leave its chain before the record is overwritten, since
        // unlink reads the old position and links.
        if (count_ >= kWindow) unlink(slot);
        record& r = records_[slot];
        int16_t& head = head_[input_[position]];
        r.position = position;
        r.previous = kNone;
        r.next = head;
        // The old head needs its back link while its slot number is still in head.
        if (head != kNone) records_[head].previous = slot;
        head = slot;
        ++count_;
    }

    // The longest match for position p with `remaining` input bytes left; a length below 3
    // (or no distance) means none. Matches never overlap the bytes they encode, and an equal
    // length never replaces a closer candidate.
    void find(uint32_t p, uint32_t remaining, uint32_t* best_length, uint32_t* best_distance) const
    {
        const uint32_t bound = std::min(kMaxMatch, remaining);
        const uint8_t* here = input_ + p;
        // Candidates come from the chain of the same first byte, so one byte is already known to
        // match.
        uint32_t length = 1;
        uint32_t distance = 0;
        for (int16_t slot = head_[*here]; slot != kNone; slot = records_[slot].next) {
            const uint32_t candidate = records_[slot].position;
            const uint32_t d = p - candidate;
            // Capping at the distance is what prevents overlap. For "abcabcabc" at position 3,
            // candidate 0 has d = 3, so the match stops at 3 bytes although 6 would agree.
            const uint32_t usable = std::min(d, bound);
            const uint8_t* there = input_ + candidate;
            // A candidate is useful only if it beats the best so far, so the byte at index length
            // is tested first; this rejects most chains' entries without a memcmp. The usable test
            // comes before it and keeps the index within the input.
            if (usable <= length || there[length] != here[length]) continue;
            // Byte 0 is equal by the chain and byte length was just compared, which leaves the
            // bytes between them.
            if (std::memcmp(there + 1, here + 1, length - 1) != 0) continue;
            uint32_t n = length + 1;
            while (n < usable && there[n] == here[n]) ++n;
            length = n;
            distance = d;
            // No later candidate can be longer than the bound, and all of them are farther away.
            if (length == bound) break;
        }
        *best_length = length;
        *best_distance = distance;
    }

private:
    static constexpr int16_t kNone = -1;
    struct record {
        uint32_t position;
        int16_t previous;  // kNone: the chain head
        int16_t next;
    };

    // The position still stored in the record tells which of the 256 heads to repair when the
    // record is first in its chain.
    void unlink(int16_t slot)
    {
        const record& r = records_[slot];
        if (r.previous == kNone) head_[input_[r.position]] = r.next;
        else records_[r.previous].next = r.next;
        if (r.next != kNone) records_[r.next].previous = r.previous;
    }

    const uint8_t* input_;
    uint32_t count_ = 0;
    // Slots run from 0 to 4095, so 16 bits hold them along with kNone.
    int16_t head_[256];
    record records_[kWindow];
};

// Writes the method 1 body behind the header: flag bytes of eight bits (most significant
// first, 1 for a match), each reserved at the output end when its first bit is due.
class lz_body_writer {
public:
    // The limit counts body bytes and may be zero or negative; put then refuses the first byte, so
    // nothing is written.
    lz_body_writer(uint8_t* body, int64_t limit) : body_(body), limit_(limit) {}

    // Must succeed before any token or finish, as both rely on a reserved flag byte.
    bool start() { return reserve_flag(); }

    // Call it before putting the token's own bytes. On the eighth bit the next flag byte is
    // reserved at once and so lands between that bit's token and its bytes, exactly where lz1_run
    // expects it in states 1 and 4.
    bool token(bool match)
    {
        flag_ = flag_ << 1 | (match ? 1u : 0u);
        if (++bits_ < 8) return true;
        body_[flag_at_] = static_cast<uint8_t>(flag_);
        flag_ = 0;
        bits_ = 0;
        return reserve_flag();
    }

    bool put(uint8_t byte)
    {
        if (used_ >= limit_) return false;
        body_[used_++] = byte;
        return true;
    }

    // Closes the last flag byte; the body size.
    int64_t finish()
    {
        // Unused low bits become zero: the three bits 101 are stored as 0xA0. If the token count
        // is a multiple of eight, this fills the byte reserved last with 0.
        body_[flag_at_] = static_cast<uint8_t>(flag_ << (8 - bits_));
        return used_;
    }

private:
    bool reserve_flag()
    {
        // The offset is noted before put advances used_, so that the zero placeholder can be
        // overwritten later.
        flag_at_ = used_;
        return put(0);
    }

    uint8_t* body_;
    int64_t limit_;
    int64_t used_ = 0;
    int64_t flag_at_ = 0;
    uint32_t flag_ = 0;
    uint32_t bits_ = 0;
};

}  // namespace

// ---- header ----

uint16_t lz_header_t::version() const
{
    // A nonzero byte_order selects big-endian for this and both size fields.
    return static_cast<uint16_t>(byte_order ? read_be(version_bytes, 2) : read_le(version_bytes, 2));
}

uint32_t lz_header_t::uncompressed_size() const
{
    return byte_order ? read_be(uncompressed_bytes, 4) : read_le(uncompressed_bytes, 4);
}

uint32_t lz_header_t::container_size() const
{
    return byte_order ? read_be(container_bytes, 4) : read_le(container_bytes, 4);
}

const lz_header_t* lz_get_header(const void* data, uint64_t size)
{
    // The length is checked first because the magic and version tests read inside the 16 bytes.
    if (!data || size < kLzHeaderSize) return nullptr;
    const lz_header_t* header = static_cast<const lz_header_t*>(data);
    if (std::memcmp(header->magic, kMagic, 4) != 0 || header->version() != kLzHeaderVersion) return nullptr;
    return header;
}

// ---- shared decoder pieces ----

namespace lz {

// A resumable state machine that takes one input byte per turn, with the state naming what that
// byte is. Cases that leave the switch with break have ended a token, or loaded the first flag
// byte, and go on to the next flag bit; cases that continue are still inside a token.
lz1_result lz1_run(lz1_cursor& c, const uint8_t*& input, uint32_t& available)
{
    for (;;) {
        // State 6 marks a completed output, so a further call consumes no input.
        if (c.state > 5) return lz1_result::finished;
        // This precedes the completion test at the top of a token, so even an uncompressed size of
        // 0 needs its first flag byte before the result is finished.
        if (available == 0) return lz1_result::more;
        const uint8_t byte = *input++;
        --available;
        switch (c.state) {
        case 0:  // the first flag byte
            c.flag_byte = byte;
            c.flag_bits = 8;
            break;
        case 1:  // the flag byte fetched between a match's flag bit and its bytes
        case 4:  // the same for a literal
            c.flag_byte = byte;
            c.flag_bits = 8;
            // The token's flag bit was taken from the previous flag byte, so only its kind is
            // carried over: 1 goes on to the match bytes, 4 to the literal.
            c.state = c.state == 1 ? 2 : 5;
            continue;
        case 2:
            c.match_byte_0 = byte;
            c.state = 3;
            continue;
        case 3: {
            const uint32_t length = (c.match_byte_0 & 15) + 3;
            // The distance minus 1 has its low four bits in the first byte and its upper eight in
            // the second. Bytes B7 12 (hex) give length 7 + 3 = 10 and distance 18 * 16 + 11 + 1 =
            // 300.
            const uint32_t distance = byte * 16u + (c.match_byte_0 >> 4) + 1;
            // Keeps the copy from reading before the output; the next test, summed in 64 bits,
            // keeps it from writing past the end.
            if (distance > c.produced) return lz1_result::bad_distance;
            if (static_cast<uint64_t>(c.produced) + length > c.size) return lz1_result::past_end;
            // One byte at a time: a match may overlap its own output.
            uint8_t* out = c.output + c.produced;
            // The index is negative while i is below the distance, hence the signed 64-bit
            // arithmetic. Distance 1 and length 5 repeat the last byte five times, which memcpy
            // could not do.
            for (uint32_t i = 0; i < length; ++i) out[i] = out[static_cast<int64_t>(i) - distance];
            c.produced += length;
            break;
        }
        default:  // 5: a literal
            // No bounds test is needed here: state 5 is entered only after the top of the token
            // has found produced below size.
            c.output[c.produced++] = byte;
            break;
        }
        // The top of a token: done, or take its flag bit and say which byte comes next.
        if (c.produced >= c.size) {
            c.state = 6;
            return lz1_result::finished;
        }
        const bool match = (c.flag_byte & 0x80) != 0;
        c.flag_byte <<= 1;
        // When the eighth bit has been used, a new flag byte comes before this token's own bytes,
        // hence states 1 and 4 in place of 2 and 5.
        if (--c.flag_bits == 0) c.state = match ? 1 : 4;
        else c.state = match ? 2 : 5;
    }
}

// The caller must have checked that a whole chunk header is available. Bytes 80 10 05 0F FF (hex)
// mean stored, a chunk size of 0x1005 = 4101 and 0x0FFF + 1 = 4096 uncompressed bytes.
chunk_header read_chunk_header(const uint8_t* bytes)
{
    chunk_header header;
    header.stored = (bytes[0] & 0x80) != 0;
    header.size = read_be(bytes, 3) & 0x7FFFFF;
    // Storing the size minus 1 lets 65536 fit in 16 bits and rules out an empty chunk, so loops
    // over chunks always advance.
    header.uncompressed = read_be(bytes + 3, 2) + 1;
    return header;
}

bool chunk_fits(const chunk_header& header, uint32_t produced, uint32_t total)
{
    // A payload never exceeds the chunk's 65536 bytes: a chunk that deflate cannot shrink is stored.
    if (header.size < kLzChunkHeaderSize || header.size - kLzChunkHeaderSize > kLzChunkSize) return false;
    // A stored payload may be longer than the raw data; decode_chunk copies just the uncompressed
    // count.
    if (header.stored && header.size - kLzChunkHeaderSize < header.uncompressed) return false;
    return static_cast<uint64_t>(produced) + header.uncompressed <= total;
}

// Expects a header that chunk_fits has accepted and a payload that lies wholly in the input.
bool decode_chunk(uint8_t* output, const chunk_header& header, const uint8_t* payload)
{
    if (header.stored) {
        std::memcpy(output, payload, header.uncompressed);
        return true;
    }
    // The exact size is passed as the capacity, so a stream that wants to produce more fails in
    // zlib; the comparison at the end catches one that produces less.
    uint32_t produced = header.uncompressed;
    uint32_t consumed = header.size - kLzChunkHeaderSize;
    return zlib_uncompress_block(output, &produced, payload, &consumed) == Z_OK && produced == header.uncompressed;
}

const lz_header_t* unpackable_header(const void* container, uint64_t size)
{
    uint32_t body_size = 0;
    uint32_t unpacked = 0;
    // UINT32_MAX switches off the capacity test, as there is no output yet.
    const uint8_t* at = checked_body(container, size, UINT32_MAX, &body_size, &unpacked);
    if (!at) return nullptr;
    const lz_header_t* header = static_cast<const lz_header_t*>(container);
    // A match turns 2 bytes into at most 18, a factor of 9, and flag bytes only lower it. A
    // 100-byte body can therefore justify at most 900 bytes.
    if (header->method == kLzMethodLz) return uint64_t(unpacked) <= 9 * uint64_t(body_size) ? header : nullptr;
    if (header->method != kLzMethodChunks) return nullptr;
    uint32_t total = 0;
    uint32_t left = body_size;
    // Walks the chunk headers without inflating anything, with the same tests that
    // lz_decode_chunks repeats while decoding.
    while (total < unpacked) {
        if (left < kLzChunkHeaderSize) return nullptr;
        const chunk_header chunk = read_chunk_header(at);
        if (!chunk_fits(chunk, total, unpacked) || chunk.size > left) return nullptr;
        if (!chunk.stored && chunk.uncompressed > kLzLargestFactor * (chunk.size - kLzChunkHeaderSize)) return nullptr;
        total += chunk.uncompressed;
        at += chunk.size;
        left -= chunk.size;
    }
    return header;
}

void** chunk_scratch_slot()
{
    // The file system keeps the scratch buffer's address at 0x1A0 of the shared state.
    return reinterpret_cast<void**>(current_state()->file_system_1a0);
}

}  // namespace lz

// ---- one-shot decoders ----

int32_t lz_decode(void* output, uint32_t capacity, const void* container, uint64_t size)
{
    uint32_t body_size = 0;
    uint32_t uncompressed = 0;
    const uint8_t* body = checked_body(container, size, capacity, &body_size, &uncompressed);
    if (!body) return E_FAIL;
    lz::lz1_cursor cursor{static_cast<uint8_t*>(output), 0, uncompressed, 0, 0, 0, 0};
    // The whole body is supplied at once, so running out of input is a failure here, unlike for a
    // caller that can bring more.
    if (lz::lz1_run(cursor, body, body_size) != lz::lz1_result::finished) return E_FAIL;
    return static_cast<int32_t>(cursor.produced);
}

// Each chunk is decoded straight to its place in the output, with no intermediate buffer. After a
// failure the chunks already decoded remain there.
int32_t lz_decode_chunks(void* output, uint32_t capacity, const void* container, uint64_t size)
{
    uint32_t left = 0;
    uint32_t uncompressed = 0;
    const uint8_t* at = checked_body(container, size, capacity, &left, &uncompressed);
    if (!at) return E_FAIL;
    uint8_t* out = static_cast<uint8_t*>(output);
    uint32_t produced = 0;
    while (produced < uncompressed) {
        if (left < kLzChunkHeaderSize) return E_FAIL;
        const lz::chunk_header header = lz::read_chunk_header(at);
        // Chunk_fits bounds the output side and the comparison with left bounds the input side;
        // both must hold before decode_chunk touches the payload.
        if (!lz::chunk_fits(header, produced, uncompressed) || header.size > left) return E_FAIL;
        if (!lz::decode_chunk(out + produced, header, at + kLzChunkHeaderSize)) return E_FAIL;
        produced += header.uncompressed;
        at += header.size;
        left -= header.size;
    }
    // Success is 0 here but the byte count in lz_decode, so code that handles both methods can
    // only test for a negative result.
    return 0;
}

int32_t lz_uncompress_to(void* output, uint32_t capacity, const void* container, uint64_t size)
{
    const lz_header_t* header = lz_get_header(container, size);
    if (!header) return E_FAIL;
    switch (header->method) {
    case kLzMethodLz: return lz_decode(output, capacity, container, size);
    case kLzMethodChunks: return lz_decode_chunks(output, capacity, container, size);
    default: return E_FAIL;
    }
}

// The caller owns the returned buffer; null stands for a bad header, a body that cannot fill the
// output, a failed allocation or a failed decode.
csl_buffer* lz_uncompress(const void* container, uint64_t size)
{
    const lz_header_t* header = lz_get_header(container, size);
    if (!header) {
        if (KOVRA_OPTIMIZED) print(QEL_SL_TAG "%s header format error\n", "qel::sl::lz_uncompress");
        return nullptr;
    }
    // The output is allocated only for a container that can fill it.
    if (!lz::unpackable_header(container, size)) return nullptr;
    const uint32_t uncompressed = header->uncompressed_size();
    csl_buffer* buffer = buffer_create(uncompressed, 16, nullptr);
    if (!buffer) return nullptr;
    if (lz_uncompress_to(buffer->data, uncompressed, container, size) < 0) {
        buffer_release(buffer);
        return nullptr;
    }
    return buffer;
}

// ---- encoders ----

int32_t lz_encode(void* output, uint32_t capacity, const void* input, uint32_t length)
{
    uint8_t* out = static_cast<uint8_t*>(output);
    const uint8_t* in = static_cast<const uint8_t*>(input);
    // The container never grows past the input: the body gets what is left of the smaller
    // of capacity and length once the header is taken.
    const int64_t limit = static_cast<int64_t>(std::min(capacity, length)) - kLzHeaderSize;
    lz_body_writer body(out + kLzHeaderSize, limit);
    // Inputs or capacities of 16 bytes or less leave no room for the first flag byte and fail
    // here, before anything is written.
    if (!body.start()) return E_FAIL;
    match_finder finder(in);
    for (uint32_t p = 0; p < length;) {
        uint32_t best = 0;
        uint32_t distance = 0;
        finder.find(p, length - p, &best, &distance);
        if (best >= kMinMatch && distance != 0) {
            // Distances 1 to 4096 become 0 to 4095 and fill 12 bits. Distance 300 and length 10
            // give d = 299 = 0x12B and the bytes B7 12, the reverse of what lz1_run does.
            const uint32_t d = distance - 1;
            if (!body.token(true) || !body.put(static_cast<uint8_t>((d & 15) << 4 | (best - kMinMatch))) ||
                !body.put(static_cast<uint8_t>(d >> 4))) {
                return E_FAIL;
            }
            // The positions covered by the match are entered too; otherwise later matches could
            // not start inside it and the finder's positions would have gaps.
            for (uint32_t i = 0; i < best; ++i) finder.enter(p + i);
            p += best;
        } else {
            if (!body.token(false) || !body.put(in[p])) return E_FAIL;
            finder.enter(p);
            ++p;
        }
    }
    const uint32_t container = static_cast<uint32_t>(body.finish() + kLzHeaderSize);
    // The header comes last because the container size is known only now. After a failure the
    // output may hold a partial body but no header.
    write_header(out, kLzMethodLz, length, container);
    return static_cast<int32_t>(container);
}

// Cuts the input into chunks of at most 65536 bytes, each deflated on its own or stored raw when
// deflating fails or saves nothing.
int32_t lz_encode_chunks(void* output, uint32_t capacity, const void* input, uint32_t length)
{
    if (length <= 26 || capacity < kLzHeaderSize) return E_FAIL;
    uint8_t* out = static_cast<uint8_t*>(output);
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint64_t at = kLzHeaderSize;
    uint64_t room = capacity - kLzHeaderSize;
    for (uint32_t offset = 0; offset < length;) {
        const uint32_t chunk = std::min(kLzChunkSize, length - offset);
        uint8_t* header = out + at;
        uint32_t packed = 0;
        bool stored = true;
        if (room > kLzChunkHeaderSize) {
            // All the remaining room is offered to deflate; on return packed holds what it used.
            // Running out of room is reported as an error and leads to the stored form.
            packed = static_cast<uint32_t>(room - kLzChunkHeaderSize);
            stored = zlib_compress_block(header + kLzChunkHeaderSize, &packed, in + offset, chunk) != Z_OK ||
                     packed >= chunk;
        }
        if (stored) {
            // Needed even after a deflate attempt, since the raw chunk may not fit where deflate
            // also failed. The copy then overwrites whatever deflate left behind.
            if (uint64_t{chunk} + kLzChunkHeaderSize > room) return E_FAIL;
            std::memcpy(header + kLzChunkHeaderSize, in + offset, chunk);
            packed = chunk;
        }
        const uint32_t size = packed + kLzChunkHeaderSize;
        // The largest size is 65536 plus the chunk header, just over 16 bits, so the four bits
        // kept here lose nothing.
        header[0] = static_cast<uint8_t>((stored ? 0x80 : 0) | ((size >> 16) & 0x0F));
        header[1] = static_cast<uint8_t>(size >> 8);
        header[2] = static_cast<uint8_t>(size);
        header[3] = static_cast<uint8_t>((chunk - 1) >> 8);
        header[4] = static_cast<uint8_t>(chunk - 1);
        at += size;
        room -= size;
        offset += chunk;
    }
    // The container must be strictly smaller than the input, whereas lz_encode also accepts one of
    // equal size.
    if (at >= length) return E_FAIL;
    write_header(out, kLzMethodChunks, length, static_cast<uint32_t>(at));
    return static_cast<int32_t>(at);
}

int32_t lz_compress_to(void* output, uint32_t capacity, const void* data, uint32_t length, uint32_t method)
{
    if (capacity < 18) return E_FAIL;
    switch (method) {
    case kLzMethodLz: return lz_encode(output, capacity, data, length);
    case kLzMethodChunks: return lz_encode_chunks(output, capacity, data, length);
    default: return E_FAIL;
    }
}

csl_buffer* lz_compress(const void* data, uint32_t length, uint32_t method)
{
    if (length < 18 || (method != kLzMethodLz && method != kLzMethodChunks)) return nullptr;
    // A work area as long as the input is enough, because neither encoder accepts a container
    // larger than its input.
    void* work = mem_alloc(length, 16);
    if (!work) return nullptr;
    csl_buffer* buffer = nullptr;
    const int32_t size = lz_compress_to(work, length, data, length, method);
    if (size > 0) {
        // Copying into a second buffer gives the caller one of exactly the container's size; the
        // work area is freed whether or not that succeeds.
        buffer = buffer_create(static_cast<uint32_t>(size), 16, nullptr);
        if (buffer) std::memcpy(buffer->data, work, static_cast<uint32_t>(size));
    }
    mem_free(work);
    return buffer;
}

// ---- zlib helpers ----

int32_t zlib_compress_block(void* dest, uint32_t* dest_length, const void* source, uint32_t source_length)
{
    zlib_arena arena;
    z_stream stream{};
    use_arena(stream, arena);
    // Window bits and memory level are tied to kZlibArenaSize: raising either by one adds at least
    // 16 KiB, which the arena cannot supply, and the init would fail.
    int err = deflateInit2(&stream, 9, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY);
    if (err != Z_OK) return err;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = source_length;
    stream.next_out = static_cast<Bytef*>(dest);
    stream.avail_out = *dest_length;
    // With Z_FINISH, Z_OK means that output is still pending. Once the destination is full the
    // next call makes no progress and returns Z_BUF_ERROR, which ends the loop.
    do err = deflate(&stream, Z_FINISH);
    while (err == Z_OK);
    *dest_length = static_cast<uint32_t>(stream.total_out);
    deflateEnd(&stream);
    return err == Z_STREAM_END ? Z_OK : err;
}

// Both lengths go in as limits and come back as the bytes actually written and consumed, also when
// inflating fails; only a failed init leaves them unchanged.
int32_t zlib_uncompress_block(void* dest, uint32_t* dest_length, const void* source, uint32_t* source_length)
{
    zlib_arena arena;
    z_stream stream{};
    use_arena(stream, arena);
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = *source_length;
    // The input fields are set before this call because zlib requires next_in and avail_in to be
    // initialized for it.
    int err = inflateInit(&stream);
    if (err != Z_OK) return err;
    stream.next_out = static_cast<Bytef*>(dest);
    stream.avail_out = *dest_length;
    do err = inflate(&stream, Z_NO_FLUSH);
    while (err == Z_OK);
    // Tells the two causes of Z_BUF_ERROR apart: with output room left the input was cut short,
    // which is reported as Z_DATA_ERROR; with none left the destination was too small and
    // Z_BUF_ERROR stands.
    const bool room_left = stream.avail_out != 0;
    *source_length -= stream.avail_in;
    *dest_length = static_cast<uint32_t>(stream.total_out);
    inflateEnd(&stream);
    if (err == Z_STREAM_END) return Z_OK;
    if (err == Z_NEED_DICT || (err == Z_BUF_ERROR && room_left)) return Z_DATA_ERROR;
    return err;
}

}  // namespace sl
}  // namespace qel
