// "FArC" archives: the index of an archive image in memory, the built-in table of header
// lengths, and the member pipeline that streams one archive member in chunks from an open
// archive file (copied as stored, or inflated on the fly).
//
// Archive format, all numbers unsigned 32-bit big-endian:
//   0 magic "FArC" (entries with original sizes, gzip members when that size is not 0)
//     or "FArc" (no original sizes, all entries stored)
//   4 header length: header bytes after offset 8, entries included
//   8 header word (kept, not interpreted)
//  12 entries: name + terminating zero, offset, size[, original size]
#pragma once

#include "fw/prj/prj_gzip.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFarcMagic = 0x46417243;        // "FArC"
constexpr uint32_t kFarcMagicStored = 0x46417263;  // "FArc"
constexpr uint64_t kFarcFixedHeader = 12;          // magic, header length, header word

struct FarcEntry {
    char name[128];  // zero-terminated, at most 127 characters
    uint32_t offset;
    uint32_t size;
    uint32_t original_size;  // 0: stored as it is (always 0 for "FArc")
    const void* data;        // null from parsing; when set, the entry's bytes are here
};

// The parsed index of one archive image. The image is not copied: it must outlive the
// index. A plain record, zero when constructed; the owner calls clear() to free the array.
struct FarcList {
    const uint8_t* image;  // null while no index is loaded
    uint64_t image_size;   // bytes of the image that may be read
    uint32_t magic;
    uint32_t header_length;
    uint32_t header_word;
    int64_t count;
    int64_t capacity;
    FarcEntry* entries;
    void* block;  // module heap, kind 1, "FARC_LIST"
    // The name lookup of find: an open-addressing table of entry indices (-1 free) in the same
    // block after the entries, its size a power of two (mask + 1); null for an empty index.
    int32_t* slots;
    uint32_t slot_mask;

    FarcList();

    // Parses the image of image_size bytes. False for a null image (the index is left as
    // it was), for an unknown magic, and for a header that does not fit in the image or
    // whose entries run past it; the index is then left unloaded and empty. Entry bytes
    // may lie beyond the image (a header-only image of a streamed archive): get_data and
    // read_entry check them against image_size before use.
    bool parse(const void* image, uint64_t image_size);
    // Empties the index and frees the entry array; the two are the same operation.
    void clear();
    void reset();

    bool is_loaded() const;
    int64_t get_count() const;
    // The first entry whose name equals name byte for byte, or -1.
    int64_t find(const char* name) const;
    const FarcEntry* get_entry(int64_t index) const;
    uint32_t get_offset(int64_t index) const;
    uint32_t get_size(int64_t index) const;
    uint32_t get_original_size(int64_t index) const;
    // The entry's data when set, else image + offset; null outside the range.
    const void* get_data(int64_t index) const;
    // Copies (stored) or inflates (compressed) the entry into destination, which holds
    // capacity bytes. False for a null destination, an index outside the range, an empty
    // entry, a destination smaller than the entry's (original) size, and a gzip member that
    // does not inflate to exactly the original size.
    bool read_entry(void* destination, uint64_t capacity, int64_t index) const;
};

// The header length of the archive at path from the built-in table ("rom/<key>.farc",
// any letter case), or 0 when the archive is not in it.
uint32_t farc_header_length_lookup(const char* path);

// Checks the first bytes of an archive file (probe, probe_size of them) for a magic and
// gives the bytes of its header (header length + 8) in *header_size. False for an unknown
// magic, a probe shorter than the fixed header, and a header larger than file_size.
bool farc_header_probe(const void* probe, uint64_t probe_size, uint64_t file_size,
                       uint64_t* header_size);

// Whether a member's original size is one its stored bytes can make: 0 (stored as it is), or
// at most what deflate's largest ratio (about 1032 bytes of each stored byte, and a little for
// a short stream) makes of them. A larger size is not this member's.
bool farc_sizes_fit(uint64_t stored_size, uint64_t original_size);

// ---- Member pipeline -------------------------------------------------------------------

constexpr uint64_t kFarcChunkSize = 0x80000;     // one chunk buffer ("cmp_file")
constexpr uint64_t kFarcInflateSize = 0x100000;  // the inflate output buffer ("dec_buf")
constexpr uint64_t kFarcSector = 2048;           // reads start and end on this boundary

struct FarcChunk {
    uint8_t* base;          // kFarcChunkSize bytes
    uint64_t read_length;   // bytes asked of the platform, a multiple of kFarcSector
    uint8_t* chunk_data;    // where the member's bytes begin inside base
    uint64_t chunk_length;  // the member's bytes in this chunk
    uint8_t inflated;
};

// Stream state of the member being served; the file layer keeps one, with its buffers.
struct FarcStream {
    uint8_t* inflate_buffer;  // kFarcInflateSize bytes
    FarcChunk chunks[2];
    int32_t current;       // the chunk the next read goes into
    uint64_t position;     // archive file position of the next read (sector-aligned)
    uint64_t remaining;    // stored bytes of the member not yet asked for
    uint64_t end;          // archive file position behind the member's stored bytes
    uint8_t* destination;  // where the next delivered byte goes; null drops
    uint64_t produced;     // bytes delivered into the current piece
    prj::GzipStream gzip;
};

// Sets up the first chunk of a member at offset with stored_size bytes: position becomes
// the offset rounded down to kFarcSector and the chunk holds the bytes between them.
void farc_stream_first_chunk(FarcStream& stream, uint64_t offset, uint64_t stored_size);
// Sets up chunk `current` for the next read at position (no offset skip).
void farc_stream_next_chunk(FarcStream& stream);
// Accounts the completed chunk `current`: position, remaining, flips current.
void farc_stream_account(FarcStream& stream);

using FarcPieceCallback = void (*)(void* user, void* data);

// Where the inflated bytes of a member go: views of the member request's fields, so that
// the piece-filled callback may change them between pieces.
struct FarcPieceTarget {
    void** data;                   // the request's data: the next piece's destination
    uint64_t* size;                // the current piece's size
    const uint64_t* user_size;     // the next piece's size when not 0
    FarcPieceCallback* callback;   // piece filled; may be null
    void** user;                   // its user value
};

// Delivers n bytes from the start of the inflate buffer into the pieces.
void farc_stream_deliver(FarcStream& stream, const FarcPieceTarget& target, uint64_t n);
// Feeds input through the stream and delivers what it produced (in *made when not null):
// straight into the current piece while it has room (up to its end, never past
// original_size), else into one window of the inflate buffer, delivered from there. The feed's result; negative on a gzip error or when
// the member produces more than original_size bytes.
int32_t farc_stream_feed(FarcStream& stream, const FarcPieceTarget& target, const void* input,
                         uint32_t input_size, uint64_t original_size, uint64_t* made);
// Inflates chunk `current ^ 1` (unless already inflated), delivering each window of output.
// False on a gzip error, or when the member produces more than original_size bytes.
bool farc_stream_inflate_chunk(FarcStream& stream, const FarcPieceTarget& target,
                               uint64_t original_size);

struct File;

// The layer's side of the pipeline, handed in by File::exec_load for states 7 to 14.
struct FarcMemberContext {
    File* archive;           // the layer's own archive request
    FarcList* index;         // the index of the open archive
    uint8_t* whole_archive;  // the layer's whole-archive flag
    uint8_t* close_archive;  // the layer's close request
    FarcStream* stream;
};

// One step of a member request in states 7 to 14 (the request's state tells which).
// Failures go through the request's failure rule.
void farc_member_exec(File& member, FarcMemberContext& context);
