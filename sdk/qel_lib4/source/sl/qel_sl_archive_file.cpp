// Archives over files: opening an archive file, building an archive over a loaded image,
// and the reads of standard and compact archives, which keep only their header in memory
// and take entry data from the base file through the archive file access object.
#include <cstring>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_shared_state.h"
#include "qel_sl_archive_internal.h"
#include "qel_sl_file_internal.h"

namespace qel {

namespace {

constexpr const char* kArchiveSource = "sdk/qel_lib4/source/sl/qel_sl_archive";
constexpr uint32_t kPiece = 262144;
// Nested archives deeper than this are taken for a broken chain of base files.
constexpr uint32_t kMaxBaseDepth = 32;

struct section_guard {
    CRITICAL_SECTION* section;
    explicit section_guard(CRITICAL_SECTION* s) : section(s) { EnterCriticalSection(section); }
    ~section_guard() { LeaveCriticalSection(section); }
};

// Where the bytes of an archive entry lie: a base file that is a real file (or an entry of
// an archive held in memory) and the offset of the entry's data in it.
struct base_location {
    sl::handle_t file;
    uint64_t offset;
    bool on_memory;
};

// Follows the chain of base files of a file handle inside an archive, adding the offsets of
// archives nested inside other archives.
bool get_basefile_interface(sl::file_handle_internal_t* record, base_location* out)
{
    sl::handle_t base = record->base_file;
    uint64_t offset = record->base_offset;
    for (uint32_t depth = 0; depth < kMaxBaseDepth; ++depth) {
        sl::file_handle_internal_t* parent = base ? sl::file_handle_lookup(base) : nullptr;
        if (!parent) break;
        const bool entry = (sl::file_flags(parent) & sl::FILE_FLAG_ARCHIVE) != 0;
        const bool memory = (sl::file_flags(parent) & sl::FILE_FLAG_ON_MEMORY) != 0;
        if (!entry || memory) {
            *out = {base, offset, memory};
            return true;
        }
        offset += parent->base_offset;
        base = parent->base_file;
    }
    sl::print("%s() [%s] invalid basefile handle\n", "qel::csl_archive_standard::get_basefile_interface",
              record->path);
    return false;
}

// The abort mark of the worker request that carries a record's read, if any.
bool request_aborted(sl::file_handle_internal_t* record)
{
    if (record->request_index == 0) return false;
    sl::file_async_worker* worker = sl::file_worker_for(record);
    sl::file_request_t* request = worker ? worker->get_request(record->request_index) : nullptr;
    if (!request) return false;
    request->lock.lock();
    const bool aborted = request->cancel != 0;
    request->lock.unlock();
    return aborted;
}

// Reads count bytes of the base file at an offset, in pieces that end at 256 KiB boundaries
// of the base file (one piece when the base file is in memory or asks for unsplit reads).
// The bytes read, -1 on a failed read, -2 when the request was aborted.
int64_t read_pieces(sl::file_handle_internal_t* record, const base_location& base, uint64_t offset, uint8_t* out,
                    uint64_t count)
{
    const bool whole = base.on_memory || sl::file_is_unchunked(base.file);
    uint64_t done = 0;
    while (done < count) {
        if (request_aborted(record)) return -2;
        const uint64_t at = offset + done;
        uint64_t n = count - done;
        if (!whole) {
            const uint64_t to_boundary = kPiece - at % kPiece;
            if (n > to_boundary) n = to_boundary;
        }
        if (n > 0x80000000ull) n = 0x80000000ull;
        if (sl::file_seek(base.file, int64_t(at), 0) != int64_t(at)) return -1;
        const int64_t r = sl::file_read(base.file, out + done, uint32_t(n));
        if (r != int64_t(n)) return -1;
        done += n;
    }
    return int64_t(done);
}

}  // namespace

namespace archive_detail {

isl_allocator* allocator_or_default(isl_allocator* allocator)
{
    return allocator ? allocator : sl::current_state()->allocator;
}

csl_archive* create_archive(uint32_t flags, const csl_archive_name& name, const char* path)
{
    if (flags & ARCHIVE_ON_MEMORY) return new csl_archive_on_memory(name, path);
    if (flags & ARCHIVE_COMPACT) return new csl_archive_compact(name, path);
    return new csl_archive_standard(name, path);
}

void archive_path_of(char (&out)[csl_archive::kPathSize], const char* path, const char* name)
{
    std::strncpy(out, name ? name : path, sizeof(out) - 1);
    out[sizeof(out) - 1] = 0;
    if (!name) {
        char* dot = std::strrchr(out, '.');
        if (dot) *dot = 0;
    }
}

int64_t header_size_in_file(const void* image, int64_t file_size)
{
    const int64_t size = sl::archive_header_size(image);
    return (size > 0 && size <= file_size && size <= 0xFFFFFFF0ll) ? size : -1;
}

void shrink_header(csl_archive* archive)
{
    isl_allocator* owner = allocator_or_default(archive->allocator);
    void* shrunk = owner->reallocate(archive->header, archive->data_size, 16);
    if (shrunk) archive->rebase_header(shrunk);
}

void close_base_file(csl_archive* archive)
{
    if (!archive->base_file) return;
    sl::file_cancel(archive->base_file);
    if (archive->flags & ARCHIVE_OWNS_IMAGE) {
        if (archive->flags & ARCHIVE_CLOSE_SYNC) sl::file_close(archive->base_file);
        else sl::file_close_async(archive->base_file, nullptr, 0, archive->priority);
    }
    archive->base_file = 0;
}

}  // namespace archive_detail

// ---- standard and compact archives ----

csl_archive_standard::csl_archive_standard(const csl_archive_name& archive_name, const char* archive_path)
    : csl_archive(archive_name, archive_path)
{
    sl::critical_section_initialize(&section);
}

csl_archive_standard::~csl_archive_standard() { sl::critical_section_finalize(&section); }

HRESULT csl_archive_standard::attach_header(void* image, uint64_t data_limit, sl::handle_t base)
{
    base_file = base;
    // The opener loads exactly the header's size, which the header itself states.
    const int64_t size = image ? sl::archive_header_size(image) : 0;
    const HRESULT r = load_header(image, size > 0 ? uint64_t(size) : 0, data_limit);
    if (r < 0) return r;
    data_size = uint32_t(header_size_);
    return 0;
}

csl_archive_compact::csl_archive_compact(const csl_archive_name& archive_name, const char* archive_path)
    : csl_archive_standard(archive_name, archive_path)
{
}

HRESULT csl_archive_compact::attach_header(void* image, uint64_t data_limit, sl::handle_t base)
{
    const HRESULT r = csl_archive_standard::attach_header(image, data_limit, base);
    if (r < 0) return r;
    // An image loaded before is already packed.
    if (name_table && (file_count_ == 0 || !(file_info_table[0].flags & 0x40000000u))) pack_header();
    return 0;
}

uint32_t csl_archive_standard::read_entry(uint32_t file_id, void* buffer, uint32_t size)
{
    if (!file_info(file_id) || !buffer) return 0;
    char name[64 + 32];
    sl::snprintf(name, int32_t(sizeof(name)), "%s/extract[%d]", reinterpret_cast<const char*>(this->name.name), int(file_id));
    sl::file_handle_internal_t* record = sl::file_handle_create(name);
    if (!record) {
        sl::check_failed(sl::check_kind::ASSERT, kArchiveSource, 566);
        return 0;
    }
    const sl::handle_t h = record->handle;
    sl::file_handle_bind_archive(record, handle, file_id);
    const int64_t r = sl::file_read(h, buffer, size);
    sl::file_close(h);
    // What was delivered: the whole file, or as much of a plain entry as the buffer held.
    return r >= 0 ? uint32_t(r) : 0;
}

namespace {

// An entry stored in at most one sector comes from the cached sector that holds it; an
// "SLLZ" one only whole, from position 0.
int64_t read_cache(sl::file_handle_internal_t* record, const archive_file_info_t* f, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(record->buffer);
    const uint64_t position = record->position;
    base_location base;
    if (!get_basefile_interface(record, &base)) return -1;
    auto* access = static_cast<csl_file_access_archive*>(sl::file_system().archive_access());
    if (!access) return -1;
    const uint64_t sector = base.offset / csl_archive::kSectorSize * csl_archive::kSectorSize;
    const uint64_t within = base.offset - sector;
    // An archive nested at an unaligned offset may move an entry across a sector.
    if (within + f->stored_size > csl_archive::kSectorSize) return -1;
    section_guard sector_guard(&access->sector_lock);
    const uint8_t* data = sector_cache_read(access, base.file, sector);
    if (!data) return -1;
    data += within;
    if (!f->compressed()) {
        if (position >= f->file_size) return 0;
        const uint64_t n = size < f->file_size - position ? size : f->file_size - position;
        std::memcpy(out, data + position, n);
        return int64_t(n);
    }
    if (position != 0 || size < f->file_size) {
        sl::print(QEL_SL_TAG "%s() cannot part read compressed file\n", "qel::csl_archive_standard::read_cache");
        return -1;
    }
    return archive_detail::decode_entry(*f, out, data) ? int64_t(f->file_size) : -1;
}

// A larger "SLLZ" entry, read whole from position 0 in blocks alternating between the two
// transfer buffers and fed to a streaming decoder: the file size, -2 on an abort, -1 on a
// failed read or decode.
int64_t read_compressed(sl::file_handle_internal_t* record, const archive_file_info_t* f, uint32_t size)
{
    const uint32_t count = size < f->file_size ? size : f->file_size;
    if (count == 0) return 0;
    base_location base;
    if (!get_basefile_interface(record, &base) || record->position != 0 || size < f->file_size) return -1;
    auto* access = static_cast<csl_file_access_archive*>(sl::file_system().archive_access());
    if (!access) return -1;
    section_guard transfer_guard(&access->transfer_lock);
    uint8_t* out = static_cast<uint8_t*>(record->buffer);
    csl_lz_decoder decoder;
    uint8_t* buffers[2] = {access->transfer_a, access->transfer_b};
    uint64_t done = 0;
    int32_t state = 1;
    for (uint32_t i = 0; done < f->stored_size; ++i) {
        const uint64_t at = base.offset + done;
        uint64_t n = f->stored_size - done;
        // The decoder wants more than the container's header in its first block: when
        // the boundary would cut the first block that short, it runs on (the reads
        // themselves still stop at every boundary) and stays within one buffer.
        uint64_t limit = kPiece - at % kPiece;
        if (i == 0 && limit <= sl::kLzHeaderSize) limit = kPiece;
        if (n > limit) n = limit;
        uint8_t* block = buffers[i & 1];
        const int64_t r = read_pieces(record, base, at, block, n);
        if (r < 0) return r;
        state = i == 0 ? decoder.decode(out, f->file_size, block, uint32_t(n)) : decoder.process(block, uint32_t(n));
        if (state < 0) return -1;
        done += n;
        if (state == 0) break;
    }
    return (state == 0 && decoder.produced == f->file_size) ? int64_t(f->file_size) : -1;
}

// A plain entry, read straight from the base file at the handle's position and within its
// limit.
int64_t read_stream(sl::file_handle_internal_t* record, const archive_file_info_t* f, uint32_t size)
{
    base_location base;
    if (!get_basefile_interface(record, &base)) return -1;
    const uint64_t position = record->position;
    if (position >= f->file_size || position >= record->size_limit) return 0;
    uint64_t count = f->file_size - position;
    if (count > size) count = size;
    if (count > record->size_limit - position) count = record->size_limit - position;
    return read_pieces(record, base, base.offset + position, static_cast<uint8_t*>(record->buffer), count);
}

}  // namespace

int64_t csl_archive_standard::read_file(sl::handle_t file, uint32_t size)
{
    section_guard guard(&section);
    sl::file_handle_internal_t* record = sl::file_handle_lookup(file);
    if (!header || !record) return -1;
    const archive_file_info_t* f = file_info(record->file_index);
    if (!f || !record->buffer) return -1;
    if (f->stored_size <= kSectorSize) return read_cache(record, f, size);
    if (f->compressed()) return read_compressed(record, f, size);
    return read_stream(record, f, size);
}

// ---- archives held in memory: reads through a file handle ----

int64_t csl_archive_on_memory::read_file(sl::handle_t file, uint32_t size)
{
    sl::file_handle_internal_t* record = sl::file_handle_lookup(file);
    if (!header || !record) return -1;
    const archive_file_info_t* f = file_info(record->file_index);
    if (!f || !record->buffer) return -1;
    if (size == 0) return 0;
    const uint64_t position = record->position;
    const uint8_t* data = header + f->data_offset();
    if (f->compressed()) {
        if (position != 0 || size < f->file_size) {
            sl::print(QEL_SL_TAG "%s() cannot part read compressed file\n", "qel::csl_archive_on_memory::read_file");
            return -1;
        }
        if (!archive_detail::decode_entry(*f, record->buffer, data)) {
            sl::print(QEL_SL_TAG "%s() decode failed\n", "qel::csl_archive_on_memory::read_file");
            return -1;
        }
        return f->file_size;
    }
    if (position >= f->file_size || position >= record->size_limit) return 0;
    uint64_t count = f->file_size - position;
    if (count > size) count = size;
    if (count > record->size_limit - position) count = record->size_limit - position;
    std::memcpy(record->buffer, data + position, count);
    record->position = position + count;
    return int64_t(count);
}

// ---- opening ----

namespace sl {

handle_t* archive_load_from_memory(handle_t* out_handle, const char* path, void* image, uint64_t image_size,
                                   handle_t base, uint32_t flags)
{
    static const char* const kFunction = "qel::sl::archive_load_from_memory";
    *out_handle = 0;
    char local[csl_archive::kPathSize];
    std::strncpy(local, path ? path : "", sizeof(local) - 1);
    local[sizeof(local) - 1] = 0;

    csl_archive_name name;
    archive_name_list_t names;
    archive_split_path(&name, &names, local);
    if (csl_archive_directory::find_archive(names, name)) {
        print(QEL_SL_TAG "%s() already exist root '%s'\n", kFunction, local);
        return out_handle;
    }
    if (!(flags & ARCHIVE_ON_MEMORY) && !base) {
        print(QEL_SL_TAG "%s() invalid file handle '%s'\n", kFunction, local);
        return out_handle;
    }
    csl_archive* archive = archive_detail::create_archive(flags, name, local);
    if (!archive) return out_handle;
    archive->flags |= flags & (ARCHIVE_OWNS_IMAGE | ARCHIVE_NOT_EXCLUSIVE);

    bool ok = archive->handle != 0 && archive->attach_header(image, image_size, base) >= 0;
    if (ok && !(flags & ARCHIVE_NO_REGISTER)) ok = csl_archive_directory::register_archive(archive, names) == 0;
    if (!ok) {
        // The image and the base file stay with the caller.
        archive->header = nullptr;
        archive->base_file = 0;
        archive->release();
        return out_handle;
    }
    archive->flags = (archive->flags & 0xFFFF0000u) | ARCHIVE_READY;
    *out_handle = archive->handle;
    return out_handle;
}

handle_t* archive_load_from_file(handle_t* out_handle, const char* path, uint32_t flags, isl_allocator* allocator,
                                 const char* name)
{
    *out_handle = 0;
    const handle_t file = path ? file_open(path) : 0;
    if (!file) return out_handle;
    const int64_t size = file_size(file);
    isl_allocator* owner = archive_detail::allocator_or_default(allocator);
    uint8_t* image = nullptr;
    uint64_t image_size = 0;

    if (size >= 0 && (flags & ARCHIVE_ON_MEMORY)) {
        // The whole file; the allocator takes 32-bit sizes.
        if (size <= 0xFFFFFFF0ll && (image = static_cast<uint8_t*>(owner->allocate(uint32_t(size), 16)))) {
            image_size = uint64_t(size);
            uint64_t done = 0;
            while (done < image_size) {
                const uint32_t n = uint32_t(image_size - done < 0x40000000ull ? image_size - done : 0x40000000ull);
                if (file_read(file, image + done, n) != int64_t(n)) break;
                done += n;
            }
            if (done != image_size) {
                owner->free(image);
                image = nullptr;
            }
        }
    } else if (size > 32) {
        image = static_cast<uint8_t*>(owner->allocate(csl_archive::kSectorSize, 16));
        bool ok = image && file_read(file, image, csl_archive::kSectorSize) == csl_archive::kSectorSize &&
                  std::memcmp(image, "PARC", 4) == 0;
        // The header must lie inside the file before a buffer of its size is made.
        const int64_t header_size = ok ? archive_detail::header_size_in_file(image, size) : -1;
        ok = ok && header_size > 0;
        if (ok && header_size != csl_archive::kSectorSize) {
            uint8_t* resized = static_cast<uint8_t*>(owner->reallocate(image, uint32_t(header_size), 16));
            if (resized) image = resized;
            ok = resized != nullptr;
            if (ok && header_size > csl_archive::kSectorSize) {
                const uint32_t rest = uint32_t(header_size - csl_archive::kSectorSize);
                ok = file_read(file, image + csl_archive::kSectorSize, rest) == int64_t(rest);
            }
        }
        if (!ok && image) {
            owner->free(image);
            image = nullptr;
        }
        image_size = uint64_t(size);
    }
    if (!image) {
        file_close(file);
        return out_handle;
    }

    // The archive path: the given name, or the file path without its extension.
    char archive_path[csl_archive::kPathSize];
    archive_detail::archive_path_of(archive_path, path, name);

    const bool on_memory = (flags & ARCHIVE_ON_MEMORY) != 0;
    const bool compact = !on_memory && (flags & ARCHIVE_COMPACT);
    uint32_t load_flags = flags | ARCHIVE_OWNS_IMAGE;
    if (compact) load_flags |= ARCHIVE_NO_REGISTER;
    archive_load_from_memory(out_handle, archive_path, image, image_size, on_memory ? 0 : file, load_flags);
    csl_archive* archive = archive_from_handle(*out_handle);
    if (!archive) {
        owner->free(image);
        *out_handle = 0;
        file_close(file);
        return out_handle;
    }
    archive->allocator = owner;
    if (compact) {
        archive_detail::shrink_header(archive);
        if (!(flags & ARCHIVE_NO_REGISTER) && archive_register(*out_handle) != 0) {
            archive->release();
            *out_handle = 0;
            return out_handle;
        }
    }
    if (on_memory) file_close(file);
    return out_handle;
}

}  // namespace sl
}  // namespace qel
