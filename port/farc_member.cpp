// Archive member requests: the archive is opened once through the layer's own request, its
// index parsed from the header (or the whole image), and each member read straight from the
// archive file in double-buffered chunks, copied as stored or inflated on the fly into the
// owner's pieces.
#include "port/farc.h"

#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/flpt.h"

#include <cstring>

namespace {

constexpr int32_t kPollBusy = 2;
constexpr int32_t kPollComplete = 4;

FarcPieceTarget piece_target(File& member)
{
    return FarcPieceTarget{&member.data, &member.size, &member.user_size,
                           &member.callback[kFileCallbackPiece],
                           &member.callback_user[kFileCallbackPiece]};
}

// A member that cannot be served: its message names the member and its archive, and the
// request goes through the failure rule with the reason.
void member_fail(File& member, const char* reason)
{
    prj::print("File::exec_load(): %s. (%s) [%s]\n", reason, member.name ? member.name : "",
               member.archive_name ? member.archive_name : "");
    member.fail(reason);
}

void not_found(File& member) { member_fail(member, "file not found in farc"); }

// Starts the read of chunk `current` at the stream's position; false when it cannot start.
bool start_read(const File& archive, FarcStream& stream)
{
    FarcChunk& chunk = stream.chunks[stream.current];
    return flpt_read_async(archive.fd, int64_t(stream.position), chunk.read_length, chunk.base) != 0;
}

// State 7: open the member's archive through the layer's request, or wait for it.
void open_archive(File& member, FarcMemberContext& context)
{
    File& archive = *context.archive;
    member.priority = 2;
    if (archive.is_idle()) {
        // An optional member's archive is optional too.
        archive.set_optional(member.optional != 0);
        if (!archive.load(nullptr, member.archive_name, 1, member.whole_archive != 0, member.prefetch != 0)) {
            member.fail("its archive cannot be opened");
            return;
        }
        *context.whole_archive = member.whole_archive;
        archive.source = 0;
        archive.priority = 1;
        member.state = 8;
        return;
    }
    if (archive.is_busy() || !archive.name) return;
    if (!member.archive_name || std::strcmp(archive.name, member.archive_name) != 0) {
        *context.close_archive = 1;
        return;
    }
    *context.close_archive = 0;
    member.state = 8;
}

// State 9: find the member, size and allocate its buffer; whole-archive mode copies at once.
void find_member(File& member, FarcMemberContext& context)
{
    const FarcList& index = *context.index;
    const int64_t entry = index.find(member.name);
    const uint64_t stored = index.get_size(entry);
    const uint64_t original = index.get_original_size(entry);
    const uint64_t size = original ? original : stored;
    if (entry < 0 || size == 0) return not_found(member);
    // The stored bytes must lie inside the archive, and a compressed size must be one its
    // stored bytes can make, before a buffer of that size is asked for.
    const FarcEntry* found = index.get_entry(entry);
    uint64_t archive_size = index.image_size;
    if (!*context.whole_archive && !flpt_get_fsize(context.archive->fd, &archive_size)) archive_size = 0;
    if (uint64_t(found->offset) + found->size > archive_size)
        return member_fail(member, "the member lies outside its archive");
    // An index that places any member outside the archive is damaged: the archive's members
    // are refused from the first one asked for, not one by one as each is reached.
    for (int64_t i = 0; i < index.get_count(); ++i) {
        const FarcEntry* other = index.get_entry(i);
        if (uint64_t(other->offset) + other->size > archive_size)
            return member_fail(member, "its archive's index places a member outside the archive");
    }
    if (!farc_sizes_fit(stored, original))
        return member_fail(member, "the member's sizes do not fit together");
    member.size = size;
    member.full_size = size;
    const bool compressed = original != 0;
    if (!*context.whole_archive && compressed && member.user_size != 0) member.size = member.user_size;
    // A prefetch keeps a compressed member as stored: the buffer holds the stored bytes.
    if (member.prefetch && compressed && member.size < stored) member.size = stored;
    // A member's size is checked: when no buffer of it can be had, the request fails.
    if (!member.exec_malloc()) return member_fail(member, "no memory for the member");
    if (*context.whole_archive) {
        // Copy or inflate from the image; a member that does not fit its buffer, lies outside
        // the image or does not inflate to its size is a failed read, not data.
        if (!index.read_entry(member.data, member.size, entry))
            return member_fail(member, "the archive image cannot deliver the member");
        member.state = 4;
        return;
    }
    member.state = 10;
}

// State 10: check the member against the archive file and start its first chunk.
void first_chunk(File& member, FarcMemberContext& context)
{
    const File& archive = *context.archive;
    FarcStream& stream = *context.stream;
    const int64_t entry = context.index->find(member.name);
    const FarcEntry* found = context.index->get_entry(entry);
    uint64_t file_size = 0;
    if (!found || !flpt_get_fsize(archive.fd, &file_size) ||
        uint64_t(found->offset) + found->size > file_size)
        return not_found(member);
    farc_stream_first_chunk(stream, found->offset, found->size);
    stream.destination = static_cast<uint8_t*>(member.data);
    if (!start_read(archive, stream)) return member_fail(member, "the read could not be started");
    // The resident cache is told what is coming; it captures the stored bytes if it wants them.
    resident_cache_begin(member.name, found->size, found->original_size);
    member.state = found->original_size != 0 && !member.prefetch ? 12 : 11;
}

// State 11: copy each completed chunk as stored and start the next.
void copy_stored(File& member, FarcMemberContext& context)
{
    FarcStream& stream = *context.stream;
    const int32_t polled = flpt_poll(context.archive->fd);
    if (polled == kPollBusy) return;
    if (polled != kPollComplete) return member_fail(member, "the read failed");
    const FarcChunk& chunk = stream.chunks[stream.current];
    std::memcpy(stream.destination, chunk.chunk_data, size_t(chunk.chunk_length));
    stream.destination += chunk.chunk_length;
    resident_cache_store(member.name, chunk.chunk_data, chunk.chunk_length, -1);
    farc_stream_account(stream);
    if (stream.remaining == 0) {
        member.state = 4;
        return;
    }
    farc_stream_next_chunk(stream);
    if (!start_read(*context.archive, stream)) member_fail(member, "the read could not be started");
}

// Polls the read-ahead: 2 waits in state 14, 4 accounts it and goes on in state 13.
void poll_read_ahead(File& member, FarcMemberContext& context)
{
    const int32_t polled = flpt_poll(context.archive->fd);
    if (polled == kPollBusy) {
        member.state = 14;
        return;
    }
    if (polled != kPollComplete) return member_fail(member, "the read failed");
    farc_stream_account(*context.stream);
    member.state = 13;
}

// State 13: start the read-ahead and inflate the chunk that completed last.
void inflate_step(File& member, FarcMemberContext& context)
{
    FarcStream& stream = *context.stream;
    if (stream.gzip.state == prj::GzipStream::kClosed) {
        // The member ended: it must have inflated to exactly its original size.
        if (stream.gzip.stream.total_out != member.full_size)
            return member_fail(member, "the member does not inflate to its size");
        member.state = 4;
        return;
    }
    bool started = false;
    if (stream.remaining > 0) {
        farc_stream_next_chunk(stream);
        if (!start_read(*context.archive, stream)) return member_fail(member, "the read could not be started");
        started = true;
    }
    const FarcPieceTarget target = piece_target(member);
    const FarcChunk& completed = stream.chunks[stream.current ^ 1];
    if (!completed.inflated) {
        if (!farc_stream_inflate_chunk(stream, target, member.full_size))
            return member_fail(member, "the member's compressed data is corrupt");
        resident_cache_store(member.name, completed.chunk_data, completed.chunk_length, -1);
    } else if (!started) {
        // All stored bytes are inflated and the member has not ended: output still held
        // by the stream is drawn out; a stream with nothing left is cut short.
        uint64_t made = 0;
        if (farc_stream_feed(stream, target, nullptr, 0, member.full_size, &made) < 0 ||
            (made == 0 && stream.gzip.state != prj::GzipStream::kClosed))
            return member_fail(member, "the member's compressed data is corrupt");
    }
    if (started) poll_read_ahead(member, context);
}

}  // namespace

void farc_member_exec(File& member, FarcMemberContext& context)
{
    FarcStream& stream = *context.stream;
    switch (member.state) {
    case 7:
        open_archive(member, context);
        return;
    case 8: {
        FarcList& index = *context.index;
        const File& archive = *context.archive;
        if (!index.is_loaded()) {
            if (archive.is_busy()) return;
            if (archive.state == kFileStateDone && !index.parse(archive.data, archive.size))
                return member_fail(member, "its archive's index is damaged");
        }
        member.state = 9;
        find_member(member, context);
        return;
    }
    case 9:
        find_member(member, context);
        return;
    case 10:
        first_chunk(member, context);
        return;
    case 11:
        copy_stored(member, context);
        return;
    case 12: {
        const int32_t polled = flpt_poll(context.archive->fd);
        if (polled == kPollBusy) return;
        if (polled != kPollComplete) return member_fail(member, "the read failed");
        farc_stream_account(stream);
        stream.gzip.reset();
        if (stream.gzip.open(stream.inflate_buffer, uint32_t(kFarcInflateSize)) != 0)
            return member_fail(member, "the member's compressed data cannot be opened");
        member.state = 13;
        inflate_step(member, context);
        return;
    }
    case 13:
        inflate_step(member, context);
        return;
    case 14:
        poll_read_ahead(member, context);
        return;
    default:
        return;
    }
}
