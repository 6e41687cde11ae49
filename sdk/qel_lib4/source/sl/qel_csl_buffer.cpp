// SDK load buffers: whole files in reference-counted blocks, loaded synchronously through the
// file API or the OS, or asynchronously on the file workers.
#include "sl/qel_csl_buffer.h"

#include <climits>
#include <cstring>

#include "sl/qel_sl_file.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_string.h"
#include "sl/qel_sl_thread.h"
#include "qel_sl_lz_internal.h"

namespace qel {

using namespace sl;

namespace {

constexpr const char* kBufferSource = "sdk/qel_lib4/source/sl/qel_csl_buffer";
// The allocators take 32-bit sizes.
constexpr uint64_t kMaxBlock = 0xFFFFFFFFu;
// Texts up to this size are converted (the converters count in 32-bit signed units).
constexpr uint32_t kMaxConvertedText = 0x3FFFFFFF;

// Flags can change while a load runs, because stop() and opened() set bits in them atomically, so
// code that may run beside the file workers reads them through this acquire load.
uint32_t load_flags(const uint32_t& flags) { return __atomic_load_n(&flags, __ATOMIC_ACQUIRE); }

uint32_t alignment_of(uint32_t flags)
{
    const uint32_t alignment = flags & BUFFER_ALIGNMENT_MASK;
    // A masked value below 17 gives the minimum of 16, so 0 and 8 both become 16 while 32 stays
    // 32.
    return alignment < 17 ? 16 : alignment;
}

// NUL bytes behind the data: two for a text conversion or BUFFER_TWO_NULS, else one with
// BUFFER_ONE_NUL.
uint32_t terminators_of(uint32_t flags)
{
    // A conversion needs two NUL bytes even for 8-bit text, because the text may turn out to be
    // UTF-16, whose terminator is two bytes wide.
    if (flags & (BUFFER_CONVERT_MASK | BUFFER_TWO_NULS)) return 2;
    return (flags & BUFFER_ONE_NUL) ? 1 : 0;
}

// Bytes of the path copy behind the data.
uint32_t name_bytes(uint32_t flags, const char* path)
{
    // The count includes the path's own NUL, so a path of 10 characters takes 11 bytes. complete()
    // must get the same answer as the code that sized the block, or the copy would run past its
    // end.
    return (flags & BUFFER_NO_NAME) || !path ? 0 : uint32_t(std::strlen(path)) + 1;
}

// A text converted by `convert` into a new block with `reserve` bytes behind it; null when
// it does not fit or no memory is left. *out_size is the converted size with its terminator.
template <class Out, class In>
uint8_t* convert_block(isl_allocator* allocator, uint32_t alignment, int32_t (*convert)(Out*, int32_t, const In*),
                       const In* text, uint32_t reserve, uint32_t* out_size)
{
    // The first call only counts the output units, without the terminator. INT32_MAX is refused
    // with the errors because units + 1 is passed as a signed 32-bit count below.
    const int32_t units = convert(nullptr, 0, text);
    if (units < 0 || units == INT32_MAX) return nullptr;
    // The sum is done in 64 bits so that the limit check sees the true size. Five UTF-16 units
    // give (5 + 1) * 2 = 12 bytes, to which the reserve for the path copy is added.
    const uint64_t bytes = (uint64_t(units) + 1) * sizeof(Out);
    if (bytes + reserve > kMaxBlock) return nullptr;
    auto* block = static_cast<Out*>(allocator->allocate(uint32_t(bytes + reserve), alignment));
    if (!block) return nullptr;
    convert(block, units + 1, text);
    *out_size = uint32_t(bytes);
    return reinterpret_cast<uint8_t*>(block);
}

csl_buffer* make_buffer(uint32_t flags, isl_allocator* allocator, buffer_callback_t callback, uint64_t value)
{
    csl_buffer* buffer = new csl_buffer(flags, allocator, callback, value);
    // The class's operator new is noexcept and can return null, in which case the constructor is
    // not run and this test catches it.
    if (!buffer) return nullptr;
    // A buffer without its handle cannot be found by its completions, and an asynchronous
    // load without its notification could never report: neither is handed out.
    if (buffer->handle == 0 || ((flags & BUFFER_ASYNC) && callback && buffer->notification == 0)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

// Loads into a new buffer: the asynchronous start, or the whole synchronous load.
HRESULT start_load(csl_buffer* buffer, const char* path)
{
    char normal[kPathSize];
    path_normalize(normal, path);
    // An asynchronous start returns before the data is there, so stage and result are left to the
    // completion. The lines below serve the synchronous load only.
    if (buffer->flags & BUFFER_ASYNC) return buffer->read_async(normal);
    const HRESULT r = (buffer->flags & BUFFER_DIRECT) ? buffer->dev_read_sync(normal) : buffer->read_sync(normal);
    // A failed synchronous load leaves result at RESULT_LOADING. The callers, buffer_load and
    // buffer_load_notify, then release the buffer instead of handing it out.
    if (r != 0) return r;
    buffer->stage = csl_buffer::STAGE_IDLE;
    buffer->result = csl_buffer::RESULT_LOADED;
    return 0;
}

}  // namespace

// What a read leaves for completion: the block, the bytes in it and the name behind them.
struct csl_buffer::loaded_t {
    // Owned by whoever holds the record. When complete() fails, this block has already been freed.
    uint8_t* data;
    uint32_t size;
    // Points into the data block, or is null when no path is kept, so it is never freed on its
    // own.
    char* name;
};

// The four file calls of a synchronous load; files are named by a 64-bit word.
struct csl_buffer::file_ops {
    const char* function;  // named in the "file not found" line
    bool (*exists)(const char* path);
    // Returns 0 when the file cannot be opened.
    uint64_t (*open)(const char* path);
    // A negative size means failure. read_whole treats it like a failed allocation.
    int64_t (*size)(uint64_t file);
    int64_t (*read)(uint64_t file, void* buffer, uint32_t count);
    void (*close)(uint64_t file);
};

// ---- construction and destruction ----

csl_buffer::csl_buffer(uint32_t flags_, isl_allocator* allocator_, buffer_callback_t callback_, uint64_t value)
    : size(0),
      reference_count(1),
      flags(flags_),
      result(RESULT_LOADING),
      name(nullptr),
      data(nullptr),
      allocator(allocator_ ? allocator_ : current_state()->allocator),
      file(0),
      notification(0),
      stage(STAGE_IDLE),
      callback((flags_ & BUFFER_ASYNC) ? callback_ : nullptr),
      handle(0)
{
    notify_list_init(&link, reinterpret_cast<uint64_t>(this));
    handle_create(&handle, this, HANDLE_TYPE_BUFFER);
    // The notification exists only for an asynchronous load with a callback. make_buffer checks
    // the handle and the notification afterwards, since a constructor that fails to get them has
    // no result to return.
    if ((flags_ & BUFFER_ASYNC) && callback_) {
        handle_t made = 0;
        notify_create(&made, on_notify, value, nullptr);
        notification = made;
        if (made) notify_attach(&link, made);
    }
}

csl_buffer::~csl_buffer()
{
    // Stopping comes first, so the handle is released and the pending file is cancelled before the
    // block that a read may be filling is freed.
    stop();
    lock.lock();
    if (data) allocator->free(data);
    data = nullptr;
    // The name lies inside the data block and went with it, so it is only cleared.
    name = nullptr;
    lock.unlock();
    notify_list_destroy(&link);
}

void* csl_buffer::operator new(size_t bytes) noexcept
{
    // The object itself comes from the shared state's allocator, whatever allocator was given for
    // its data. operator delete has to use the same one.
    return current_state()->allocator->allocate(uint32_t(bytes), 16);
}

void csl_buffer::operator delete(void* block)
{
    if (block) current_state()->allocator->free(block);
}

// The completion callback's single run: it calls the user's callback with the result code, then
// forgets and closes the notification. finish_async keeps a reference around the send, so the
// buffer is still there for the store even if the callback released it.
void csl_buffer::on_notify(handle_t own, uint32_t argument, uint64_t value, uint64_t user_data)
{
    auto* buffer = reinterpret_cast<csl_buffer*>(value);
    if (buffer->callback) buffer->callback(int32_t(argument), buffer, user_data);
    __atomic_store_n(&buffer->notification, 0u, __ATOMIC_RELEASE);
    notify_close(own);
}

// ---- references ----

int32_t csl_buffer::add_ref()
{
    recursive_rwspinlock_t& stripe = buffer_stripe_lock(handle);
    // A read lock is enough, as counting up is atomic. It keeps out a release, which holds the
    // stripe for writing while it counts down and deletes.
    stripe.lock_read();
    const int32_t count = add_ref_locked();
    stripe.unlock_read();
    return count;
}

// The caller holds the buffer's stripe lock. A count below 1 means the buffer is already being
// destroyed and must not be revived.
int32_t csl_buffer::add_ref_locked()
{
    if (__atomic_load_n(&reference_count, __ATOMIC_ACQUIRE) < 1)
        check_failed(check_kind::NRETAIL_ASSERT, kBufferSource, 0);
    return __atomic_add_fetch(&reference_count, 1, __ATOMIC_ACQ_REL);
}

// The caller holds the stripe lock for writing, and this method unlocks it on each path. Returns
// the remaining count; at 0 the buffer is gone and must not be touched.
int32_t csl_buffer::release_locked()
{
    // Fetched before the count drops, since the handle cannot be read once the buffer is deleted.
    // The lock lives in the shared state, so it can still be unlocked after the delete.
    recursive_rwspinlock_t& stripe = buffer_stripe_lock(handle);
    if (reference_count < 1) {
        // Counted down already: touching it again would destroy it twice.
        check_failed(check_kind::NRETAIL_ASSERT, kBufferSource, 0);
        stripe.unlock();
        return 0;
    }
    const int32_t count = __atomic_sub_fetch(&reference_count, 1, __ATOMIC_ACQ_REL);
    if (count == 0) {
        stop();
        delete this;
    }
    stripe.unlock();
    return count;
}

// ---- synchronous loads ----

HRESULT csl_buffer::read_sync(const char* path)
{
    static const file_ops ops = {
        "qel::csl_buffer::read_sync",
        [](const char* p) { return file_exists(p); },
        [](const char* p) { return uint64_t{file_open(p)}; },
        [](uint64_t f) { return file_size(handle_t(f)); },
        [](uint64_t f, void* b, uint32_t n) { return file_read(handle_t(f), b, n); },
        [](uint64_t f) { file_close(handle_t(f)); },
    };
    return read_whole(path, ops);
}

HRESULT csl_buffer::dev_read_sync(const char* path)
{
    // Here the 64-bit word is the OS file handle cast to an integer, so a null handle becomes 0
    // and read_whole sees a failed open.
    static const file_ops ops = {
        "qel::csl_buffer::dev_read_sync",
        [](const char* p) { return path_exists(p); },
        [](const char* p) { return reinterpret_cast<uint64_t>(file_open_for_read(p)); },
        [](uint64_t f) { return file_handle_size(reinterpret_cast<void*>(f)); },
        [](uint64_t f, void* b, uint32_t n) { return file_handle_read(reinterpret_cast<void*>(f), b, n); },
        [](uint64_t f) { file_handle_close(reinterpret_cast<void*>(f)); },
    };
    return read_whole(path, ops);
}

// Sizes the block for data, terminators and path copy at once, reads the file into it and lets
// complete() do the rest. A file of 100 bytes with one NUL and a 10-character path takes 100 + 1 +
// 11 = 112 bytes.
HRESULT csl_buffer::read_whole(const char* path, const file_ops& ops)
{
    if (!ops.exists(path)) {
        if (!KOVRA_RETAIL) print(QEL_SL_TAG "%s() file not found <%s>\n", ops.function, path);
        return E_FAIL;
    }
    const uint64_t opened_file = ops.open(path);
    if (!opened_file) return E_FAIL;
    const int64_t bytes = ops.size(opened_file);
    const uint32_t current = load_flags(flags);
    void* block = bytes < 0 ? nullptr
                            : allocate_data(uint64_t(bytes) + terminators_of(current) + name_bytes(current, path));
    if (!block) {
        ops.close(opened_file);
        return E_FAIL;
    }
    // An empty file is not read at all. Its block is still allocated, so data is not null after a
    // successful load of 0 bytes.
    const int64_t got = bytes ? ops.read(opened_file, block, uint32_t(bytes)) : 0;
    ops.close(opened_file);
    // A short read fails the load as an error does; partial data is never kept.
    if (got != bytes) {
        allocator->free(block);
        return E_FAIL;
    }
    loaded_t loaded{static_cast<uint8_t*>(block), uint32_t(bytes), nullptr};
    // No free is needed here, because complete() has released the block when it fails.
    if (!complete(&loaded, path)) return E_FAIL;
    lock.lock();
    data = loaded.data;
    size = loaded.size;
    name = loaded.name;
    lock.unlock();
    return 0;
}

void* csl_buffer::allocate_data(uint64_t bytes)
{
    // Checked before the size is narrowed to 32 bits, where a larger value would wrap to a small
    // block. This also makes the later casts of the file size to uint32_t lossless.
    if (bytes > kMaxBlock) return nullptr;
    // A size of 0 asks for one byte, so that null can only mean failure.
    return allocator->allocate(bytes ? uint32_t(bytes) : 1, alignment_of(load_flags(flags)));
}

// ---- what every load does with the bytes it read ----

bool csl_buffer::complete(loaded_t* block, const char* path)
{
    const uint32_t current = load_flags(flags);
    const uint32_t reserve_name = name_bytes(current, path);
    uint32_t terminators = terminators_of(current);
    // The reserve makes an unpacked block large enough for the terminators and name written below.
    // A block that is not unpacked already has that room from the caller's allocation.
    if (!unpack(block, terminators + reserve_name)) return false;
    // This must precede the conversion, which reads the text as a NUL-terminated string.
    std::memset(block->data + block->size, 0, terminators);
    if (current & BUFFER_CONVERT_MASK) {
        if (!convert_text(block, reserve_name)) return false;
        terminators = 0;  // the converted size counts its terminator
    }
    block->name = nullptr;
    if (reserve_name) {
        block->name = reinterpret_cast<char*>(block->data + block->size + terminators);
        std::memcpy(block->name, path, reserve_name);
    }
    return true;
}

bool csl_buffer::unpack(loaded_t* block, uint32_t reserve)
{
    // Without the flag, the four-byte mark or more bytes than a header, the data passes through
    // unchanged and counts as success.
    if (!(load_flags(flags) & BUFFER_UNPACK) || block->size <= kLzHeaderSize ||
        std::memcmp(block->data, "SLLZ", 4) != 0) {
        return true;
    }
    // A container that does not unpack fails the load: its packed bytes are never handed
    // out as if they were the data. Its header is checked before the output is allocated.
    const lz_header_t* header = sl::lz::unpackable_header(block->data, block->size);
    const uint32_t unpacked = header ? header->uncompressed_size() : 0;
    auto* out = header ? static_cast<uint8_t*>(allocate_data(uint64_t(unpacked) + reserve)) : nullptr;
    const bool ok = out && lz_uncompress_to(out, unpacked, block->data, block->size) >= 0;
    if (!ok && out) allocator->free(out);
    // The packed block is freed whether or not unpacking worked, so the caller is left with either
    // the new block or none.
    allocator->free(block->data);
    block->data = ok ? out : nullptr;
    block->size = ok ? unpacked : 0;
    return ok;
}

bool csl_buffer::convert_text(loaded_t* block, uint32_t reserve)
{
    enum : uint32_t { UTF8 = 1, UTF16 = 2, CODE_PAGE = 3 };
    // The conversion field sits at bit 20, so the shifted value matches the enum above directly.
    const uint32_t target = (load_flags(flags) & BUFFER_CONVERT_MASK) >> 20;
    uint8_t* d = block->data;
    const uint32_t bytes = block->size;
    // A byte order mark decides first, then the UTF-8 test; anything else is taken as Shift-JIS.
    // The mark itself is skipped and does not reach the result.
    uint32_t source = CODE_PAGE;
    uint32_t skip = 0;
    if (bytes >= 2 && d[0] == 0xFF && d[1] == 0xFE) {
        source = UTF16;
        skip = 2;
    } else if (bytes >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
        source = UTF8;
        skip = 3;
    } else if (is_utf8(reinterpret_cast<const char*>(d))) {
        source = UTF8;
    }
    uint32_t body = bytes - skip;
    if (source == UTF16) {
        // Whole units only, terminated right behind the last one (the two NUL bytes behind
        // the data keep this inside the block).
        body &= ~1u;
        d[skip + body] = 0;
        d[skip + body + 1] = 0;
    }
    // Already in the wanted form: the text is moved down over the mark in place. A 10-byte UTF-8
    // file with its 3-byte mark leaves a body of 7 and a size of 8 with the terminator. memmove is
    // needed because the ranges overlap.
    if (source == target) {
        const uint32_t terminator = source == UTF16 ? 2 : 1;
        std::memmove(d, d + skip, body);
        std::memset(d + body, 0, terminator);
        block->size = body + terminator;
        return true;
    }

    using from_wide_t = int32_t (*)(char*, int32_t, const char16_t*);
    using to_wide_t = int32_t (*)(char16_t*, int32_t, const char*);
    const from_wide_t from_wide = target == UTF8 ? from_wide_t{utf16_to_utf8} : from_wide_t{utf16_to_sjis};
    const to_wide_t to_wide = source == UTF8 ? to_wide_t{utf8_to_utf16} : to_wide_t{sjis_to_utf16};
    const uint32_t alignment = alignment_of(load_flags(flags));
    const char* text8 = reinterpret_cast<const char*>(d + skip);
    const char16_t* text16 = reinterpret_cast<const char16_t*>(d + skip);
    uint8_t* out = nullptr;
    uint32_t out_size = 0;
    if (bytes > kMaxConvertedText) {
        out = nullptr;
    } else if (source == UTF16) {
        out = convert_block(allocator, alignment, from_wide, text16, reserve, &out_size);
    } else if (target == UTF16) {
        out = convert_block(allocator, alignment, to_wide, text8, reserve, &out_size);
    } else {
        // Between the two 8-bit forms through UTF-16.
        uint32_t wide_size = 0;
        // The intermediate text needs no reserve, since only the final block carries the path
        // copy.
        uint8_t* wide = convert_block(allocator, alignment, to_wide, text8, 0, &wide_size);
        if (wide) {
            out = convert_block(allocator, alignment, from_wide, reinterpret_cast<const char16_t*>(wide), reserve,
                                &out_size);
            allocator->free(wide);
        }
    }
    // The source text is freed only now, after the last conversion has read it, and also when the
    // conversion failed.
    allocator->free(block->data);
    block->data = out;
    block->size = out ? out_size : 0;
    return out != nullptr;
}

// ---- asynchronous loads ----

uint32_t csl_buffer::priority() const
{
    // The workers serve 6 and 7 at their last level.
    return (load_flags(flags) & BUFFER_PRIORITY_MASK) >> BUFFER_PRIORITY_SHIFT;
}

handle_t csl_buffer::take_file()
{
    lock.lock();
    // The exchange gives the file handle to one caller only; a later caller gets 0 and leaves the
    // file alone. So finish_async, stop and stop_io cannot close it twice.
    const handle_t taken = __atomic_exchange_n(&file, 0u, __ATOMIC_ACQ_REL);
    lock.unlock();
    return taken;
}

HRESULT csl_buffer::read_async(const char* path)
{
    stage = STAGE_OPENING;
    // The buffer's lock is held while the open starts: its completion can come before the
    // file handle is stored (an archive file completes at once), and the finish of the load
    // must find the handle here to close it.
    lock.lock();
    // The buffer's handle is passed rather than its address, so a completion that arrives after
    // the release finds nothing instead of a freed object.
    const HRESULT r = file_open_async_ex(&file, path, async_callback, handle, priority());
    lock.unlock();
    return r;
}

// Runs for both the open and the read. It turns the handle back into a buffer, takes a reference
// for the length of the call, then advances the load or finishes it as failed.
void csl_buffer::async_callback(handle_t file_handle, uint32_t status, uint64_t value)
{
    const handle_t self = handle_t(value);
    recursive_rwspinlock_t& stripe = buffer_stripe_lock(self);
    spin_backoff backoff;
    // The lock is tried rather than waited for, and the handle is looked up again each round. A
    // release holds the stripe for writing and drops the handle early in stop(), so this callback
    // can leave without waiting for the deletion.
    for (;;) {
        if (!handle_get(self, HANDLE_TYPE_BUFFER)) return;  // released meanwhile
        if (stripe.try_lock_read()) break;
        backoff.pause();
    }
    // Looked up again under the lock, because the buffer may have been released between the first
    // lookup and the lock.
    auto* buffer = static_cast<csl_buffer*>(handle_get(self, HANDLE_TYPE_BUFFER));
    if (buffer) {
        if (__atomic_load_n(&buffer->reference_count, __ATOMIC_ACQUIRE) == 0)
            check_failed(check_kind::ASSERT, kBufferSource, 0);
        // The reference must be taken before the stripe is unlocked; from then on no release can
        // delete the buffer until buffer_release at the end.
        __atomic_add_fetch(&buffer->reference_count, 1, __ATOMIC_ACQ_REL);
    }
    stripe.unlock_read();
    if (!buffer) return;

    // Bits 16 to 23 of the status tell which operation completed, and a nonzero low byte means
    // that it failed.
    const uint32_t operation = (status >> 16) & 0xFF;
    const bool stopped = (load_flags(buffer->flags) & BUFFER_STOPPED) != 0;
    if (status & 0xFF) {
        if (!stopped && !KOVRA_RETAIL) {
            char text[1024];
            file_status_format(text, sizeof(text), file_handle, status);
            print(QEL_SL_TAG "%s() error 0x%p %s\n", "qel::csl_buffer::async_callback", static_cast<void*>(buffer),
                  text);
        }
        buffer->finish_async(-1);
    } else if (stopped) {
        buffer->finish_async(-1);
    } else if (operation == FILE_OP_OPEN) {
        buffer->opened(file_handle);
    } else if (operation == FILE_OP_READ) {
        buffer->read_done(file_handle);
    } else {
        buffer->finish_async(-1);
    }
    buffer_release(buffer);
}

// The second step of an asynchronous load: sizes and allocates the block, then starts the read,
// whose completion arrives in async_callback again.
void csl_buffer::opened(handle_t file_handle)
{
    const int64_t bytes = file_size(file_handle);
    const char* path = file_get_path(file_handle);
    if (load_flags(flags) & BUFFER_CONVERT_MASK) __atomic_fetch_or(&flags, BUFFER_TWO_NULS, __ATOMIC_ACQ_REL);
    const uint32_t current = load_flags(flags);
    void* block = bytes < 0 || !path
                      ? nullptr
                      : allocate_data(uint64_t(bytes) + terminators_of(current) + name_bytes(current, path));
    if (!block) {
        finish_async(-1);
        return;
    }
    // The stop may have come during the allocation. The block is not yet in data, so it has to be
    // freed here.
    if (load_flags(flags) & BUFFER_STOPPED) {
        allocator->free(block);
        finish_async(-1);
        return;
    }
    size = uint32_t(bytes);
    lock.lock();
    if (data) check_failed(check_kind::ASSERT, kBufferSource, 0);
    // Stored before the read starts, as read_done takes the block from here and the destructor
    // frees it if the read never completes.
    data = block;
    lock.unlock();
    stage = STAGE_READING;
    file_read_async(file_handle, block, uint32_t(bytes), async_callback, handle, priority());
}

void csl_buffer::read_done(handle_t file_handle)
{
    lock.lock();
    loaded_t loaded{static_cast<uint8_t*>(data), size, nullptr};
    // The block is taken out of the buffer while complete() works, since that may free or replace
    // it; otherwise the destructor could free it a second time.
    data = nullptr;
    lock.unlock();
    if (!loaded.data || !complete(&loaded, file_get_path(file_handle))) {
        finish_async(-1);
        return;
    }
    if (load_flags(flags) & BUFFER_STOPPED) {
        allocator->free(loaded.data);
        finish_async(-1);
        return;
    }
    lock.lock();
    data = loaded.data;
    size = loaded.size;
    name = loaded.name;
    lock.unlock();
    finish_async(1);
}

void csl_buffer::finish_async(int32_t result_code)
{
    if (!(load_flags(flags) & BUFFER_ASYNC)) check_failed(check_kind::NRETAIL_ASSERT, kBufferSource, 0);
    // The file is closed before the callback runs, on success and on failure alike.
    if (const handle_t taken = take_file()) {
        file_cancel(taken);
        file_close(taken);
    }
    stage = STAGE_FINISHING;
    // The callback may release the user's reference. This extra one keeps the buffer alive for the
    // stores to stage and result below.
    add_ref();
    notify_list_send(&link, uint32_t(result_code));  // the completion callback runs now
    stage = result_code >= 0 ? STAGE_IDLE : STAGE_FAILED;
    // Published after the callback has returned, with release order, so inside the callback result
    // does not yet say RESULT_LOADED; the code passed to the callback tells the outcome.
    __atomic_store_n(&result, result_code >= 0 ? uint32_t{RESULT_LOADED} : uint32_t{RESULT_FAILED}, __ATOMIC_RELEASE);
    buffer_release(this);
}

// ---- stopping ----

void csl_buffer::stop()
{
    // The handle word stays: it selects the buffer's stripe for as long as the buffer lives.
    if (handle && handle_get(handle, HANDLE_TYPE_BUFFER) == this) handle_release(handle);
    if (!(load_flags(flags) & BUFFER_ASYNC)) return;
    // The flag is set before the notification and the file are taken, so a completion already on
    // its way finds it and ends the load as failed.
    __atomic_fetch_or(&flags, BUFFER_STOPPED, __ATOMIC_ACQ_REL);
    if (const handle_t made = __atomic_exchange_n(&notification, 0u, __ATOMIC_ACQ_REL)) notify_close(made);
    if (const handle_t taken = take_file()) {
        file_cancel(taken);
        file_close_async(taken, nullptr, 0, priority());
    }
}

// Ends only the file operation. Unlike stop(), it leaves the handle, the notification and
// BUFFER_STOPPED as they are. close_sync chooses between closing here and an asynchronous close.
void csl_buffer::stop_io(bool close_sync)
{
    const handle_t taken = take_file();
    if (!taken) return;
    file_cancel(taken);
    if (close_sync) file_close(taken);
    else file_close_async(taken, nullptr, 0, priority());
}

void csl_buffer::release_data()
{
    // Loading must be stopped before the block is freed. The buffer object itself lives on, with
    // no data and size 0, until its last reference goes.
    stop();
    lock.lock();
    if (data) allocator->free(data);
    data = nullptr;
    name = nullptr;
    size = 0;
    lock.unlock();
}

// Points a loaded buffer at another block. Nothing is copied and the old block is not freed; the
// new one must already hold the contents and come from the buffer's allocator, which frees it
// later. Returns E_FAIL when not loaded and 1 when there is no data.
HRESULT csl_buffer::set_data(void* new_data)
{
    lock.lock();
    HRESULT r = 0;
    if (result != RESULT_LOADED) {
        r = E_FAIL;
    } else if (!data) {
        r = 1;
    } else {
        const ptrdiff_t moved = static_cast<uint8_t*>(new_data) - static_cast<uint8_t*>(data);
        // The name keeps its offset in the block: with data going from 0x1000 to 0x5000, a name at
        // 0x1064 becomes 0x5064.
        if (name) name += moved;
        data = new_data;
    }
    lock.unlock();
    return r;
}

// ---- the free functions ----

namespace sl {

// The low six bits of the handle select one of 64 locks, so handles 2 and 66 share one. Holding a
// stripe therefore also holds up unrelated buffers.
recursive_rwspinlock_t& buffer_stripe_lock(handle_t handle) { return current_state()->buffer_stripes[handle & 63]; }

csl_buffer* buffer_load(const char* path, uint32_t flags, isl_allocator* allocator)
{
    csl_buffer* buffer = make_buffer(flags, allocator, nullptr, 0);
    if (!buffer) return nullptr;
    // With BUFFER_ASYNC a return of 0 means only that the open was started; the caller has to
    // watch result to learn when the data is there.
    if (start_load(buffer, path) == 0) return buffer;
    buffer_release(buffer);
    return nullptr;
}

HRESULT buffer_load_notify(csl_buffer** holder, const char* path, uint32_t flags, isl_allocator* allocator,
                           buffer_callback_t callback, uint64_t value)
{
    // The holder is filled before the load starts, so a callback that runs during the start
    // already finds the buffer there.
    csl_buffer* buffer = make_buffer(flags, allocator, callback, value);
    *holder = buffer;
    if (!buffer) return E_FAIL;
    const bool async = (flags & BUFFER_ASYNC) != 0;
    // An extra reference keeps the buffer while its asynchronous start runs.
    if (async) buffer->add_ref();
    const HRESULT r = start_load(buffer, path);
    if (async) buffer_release(buffer);
    if (r == 0) return 0;
    // Drops the creation reference, after the extra one is gone, so that a failed start leaves the
    // caller with nothing to release.
    buffer_release(buffer);
    *holder = nullptr;
    return E_FAIL;
}

csl_buffer* buffer_create(uint32_t size, uint32_t flags, isl_allocator* allocator)
{
    if (flags & BUFFER_ASYNC) check_failed(check_kind::NRETAIL_ASSERT, kBufferSource, 0);
    isl_allocator* a = allocator ? allocator : current_state()->allocator;
    void* block = a->allocate(size ? size : 1, alignment_of(flags));
    if (!block) return nullptr;
    if (flags & BUFFER_ZERO_FILL) std::memset(block, 0, size);
    // The allocator that made the block is passed on, because the destructor frees the data
    // through the buffer's own allocator.
    csl_buffer* buffer = make_buffer(flags, a, nullptr, 0);
    if (!buffer) {
        a->free(block);
        return nullptr;
    }
    buffer->size = size;
    buffer->data = block;
    buffer->stage = csl_buffer::STAGE_IDLE;
    // Marked as loaded at once, since no file is involved; set_data accepts the buffer from here
    // on.
    buffer->result = csl_buffer::RESULT_LOADED;
    return buffer;
}

int32_t buffer_release(csl_buffer* buffer)
{
    if (!buffer) return 0;
    // The write lock taken here is unlocked inside release_locked, which may delete the buffer
    // before it returns.
    buffer_stripe_lock(buffer->handle).lock();
    return buffer->release_locked();
}

}  // namespace sl
}  // namespace qel
