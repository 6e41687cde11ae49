// The preload service of the file cache: one thread, "qel::filecache_preload", that works
// through preload commands one at a time. A file command opens the file (or the base file of
// an archive entry) in the background and runs a cache fill over the wanted range; an
// archive command loads a whole archive, registers it and holds it until preloading is
// aborted. Requests from any thread reach the thread through an incoming queue and a
// semaphore; every slow step runs on the file workers and wakes the thread when it ends.
#include <cstring>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_thread.h"
#include "qel_sl_archive_internal.h"
#include "qel_sl_file_internal.h"
#include "qel_sl_filecache_internal.h"

namespace qel {
namespace sl {

namespace {

enum : int32_t {
    STATE_QUIT = -1,
    STATE_ABORT = -2,
    STATE_FILE_REQUESTED = 1,
    STATE_OPEN = 2,
    STATE_OPENING = 3,
    STATE_FILLING = 4,
    STATE_ARCHIVE_REQUESTED = 5,
    STATE_ARCHIVE_LOAD = 6,
    STATE_ARCHIVE_LOADING = 7,
    STATE_ARCHIVE_HELD = 8,
};

constexpr uint32_t kPreloadPriority = 5;
constexpr uint32_t kPreloadStackSize = 65536;
constexpr uint32_t kMaxBaseDepth = 32;
// Rounds the thread looks for a command the counter announced before it waits again.
constexpr uint32_t kIncomingRounds = 1024;

// At most 1039 characters and the terminator into a path field.
void copy_path(char* out, const char* text)
{
    const size_t n = strnlen(text, kFilePathSize - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

int32_t result_of(const preload_cmd_info_t* cmd) { return __atomic_load_n(&cmd->result, __ATOMIC_ACQUIRE); }

// A command slot with its fixed fields and release mode cleared; null when none is free.
preload_cmd_info_t* command_take(const filecache_view& fc)
{
    csl_lockfree_pool_heap* pool = fc.command_pool();
    auto* cmd = pool ? static_cast<preload_cmd_info_t*>(pool->alloc(sizeof(preload_cmd_info_t))) : nullptr;
    if (!cmd) return nullptr;
    std::memset(cmd, 0, offsetof(preload_cmd_info_t, path));
    cmd->path[0] = 0;
    cmd->archive_name[0] = 0;
    cmd->release_mode = 0;
    return cmd;
}

void command_queue(const filecache_view& fc, preload_cmd_info_t* cmd)
{
    __atomic_fetch_add(&fc.incoming_counter(), 1, __ATOMIC_ACQ_REL);
    cmd->queue_next = nullptr;
    fc.incoming_lock().lock();
    ++fc.incoming_length();
    if (fc.incoming_tail())
        fc.incoming_tail()->queue_next = cmd;
    else
        fc.incoming_head() = cmd;
    fc.incoming_tail() = cmd;
    fc.incoming_lock().unlock();
    semaphore_release(fc.preload_semaphore(), 1);
}

preload_cmd_info_t* command_dequeue(const filecache_view& fc)
{
    fc.incoming_lock().lock();
    preload_cmd_info_t* cmd = fc.incoming_head();
    if (cmd) {
        fc.incoming_head() = cmd->queue_next;
        if (!fc.incoming_head()) fc.incoming_tail() = nullptr;
        cmd->queue_next = nullptr;
        --fc.incoming_length();
    }
    fc.incoming_lock().unlock();
    return cmd;
}

// Completion of the command's file and archive operations: the word goes to the command
// and the thread wakes.
void preload_file_done(handle_t, uint32_t status, uint64_t value)
{
    auto* cmd = reinterpret_cast<preload_cmd_info_t*>(value);
    __atomic_store_n(&cmd->result, static_cast<int32_t>(status), __ATOMIC_RELEASE);
    semaphore_release(filecache().preload_semaphore(), 1);
}

void preload_archive_done(handle_t, uint32_t flags, void* user_data)
{
    preload_file_done(0, flags, reinterpret_cast<uint64_t>(user_data));
}

// Where the bytes of a path lie when it is an archive entry: the path of the real file
// under it, the entry's data offset there and its stored size.
enum class location { outside, located, unlocatable };

location locate(const char* path, char (&base_path)[kFilePathSize], uint64_t* offset, uint64_t* size)
{
    handle_t archive = 0;
    int32_t file_id = -1;
    if (archive_find_path(&archive, &file_id, path) != 0 || !archive || file_id < 0) return location::outside;
    file_handle_internal_t* record = file_handle_create(path);
    if (!record) return location::unlocatable;
    record->lock.lock();
    file_handle_bind_archive(record, archive, static_cast<uint32_t>(file_id));
    record->lock.unlock();
    bool found = false;
    if (!(file_flags(record) & FILE_FLAG_ON_MEMORY)) {
        if (csl_archive* object = archive_acquire(archive)) {
            // Archives nested in archives add their offsets until a real file is reached.
            handle_t base = record->base_file;
            uint64_t at = record->base_offset;
            for (uint32_t depth = 0; depth < kMaxBaseDepth && !found; ++depth) {
                file_handle_internal_t* parent = base ? file_handle_lookup(base) : nullptr;
                if (!parent) break;
                // The base file is in use by the workers: its fields are read under its lock.
                parent->lock.lock_read();
                const uint32_t parent_flags = file_flags(parent);
                const bool live = parent->handle == base && !(parent_flags & FILE_FLAG_ON_MEMORY);
                if (live && !(parent_flags & FILE_FLAG_ARCHIVE)) {
                    copy_path(base_path, parent->path);
                    *offset = at;
                    *size = record->size_limit;
                    found = true;
                }
                at += parent->base_offset;
                base = parent->base_file;
                parent->lock.unlock_read();
                if (!live) break;
            }
            object->release();
        }
    }
    file_handle_release(record);
    return found ? location::located : location::unlocatable;
}

// Gives a command up: its file cancelled and closed, its archive dropped, its slot back.
void command_release(const filecache_view& fc, preload_cmd_info_t* cmd)
{
    if (cmd->file) {
        file_cancel(cmd->file);
        if (cmd->release_mode)
            file_close(cmd->file);
        else
            file_close_async(cmd->file, nullptr, 0, kPreloadPriority);
        cmd->file = 0;
    }
    if (cmd->archive) {
        if (cmd->release_mode) {
            // Stopping: the archive closes its base file at once when it goes.
            if (csl_archive* object = archive_acquire(cmd->archive)) {
                recursive_rwspinlock_t& lock = archive_detail::registry_lock();
                lock.lock();
                object->flags |= ARCHIVE_CLOSE_SYNC;
                lock.unlock();
                object->release();
            }
        }
        archive_release(cmd->archive);
        cmd->archive = 0;
    }
    // A quit command made without a slot is not the pool's.
    if (fc.command_pool()->contains(cmd)) fc.command_pool()->free(cmd);
}

void log_command(const char* what, const preload_cmd_info_t* cmd)
{
    filecache_log(QEL_SL_CACHE_TAG "filecache %p preload %s[%s:%llx:%llx]\n", static_cast<const void*>(cmd), what,
                  cmd->path, static_cast<unsigned long long>(cmd->offset),
                  static_cast<unsigned long long>(cmd->size));
}

// One step of a command: the command itself while it waits, null once it is finished or
// held as a loaded archive.
preload_cmd_info_t* command_step(const filecache_view& fc, preload_cmd_info_t* cmd)
{
    const void* me = cmd;
    switch (cmd->state) {
    case STATE_OPEN: {
        if (cmd->flags & FILECACHE_PRELOAD_LOCATE_ON_THREAD) {
            char base_path[kFilePathSize];
            uint64_t offset = 0, size = 0;
            const location where = locate(cmd->path, base_path, &offset, &size);
            if (where == location::unlocatable) {
                filecache_log("filecache %p preload ignore file '%s' \n", me, cmd->path);
                break;
            }
            if (where == location::located) {
                filecache_log(QEL_SL_CACHE_TAG "filecache %p preload open from archive '%s' \n", me, cmd->path);
                copy_path(cmd->path, base_path);
                cmd->offset = offset;
                cmd->size = size;
            }
        }
        __atomic_store_n(&cmd->result, -1, __ATOMIC_RELEASE);
        handle_t file = 0;
        file_open_callback(&file, cmd->path, preload_file_done, reinterpret_cast<uint64_t>(cmd), kPreloadPriority);
        cmd->file = file;
        cmd->state = STATE_OPENING;
        filecache_log(QEL_SL_CACHE_TAG "filecache %p preload open '%s' \n", me, cmd->path);
        return cmd;
    }
    case STATE_OPENING: {
        const int32_t result = result_of(cmd);
        if (result == -1) return cmd;
        if (result & 0xFF) {
            log_command("open failed", cmd);
            break;
        }
        file_handle_internal_t* record = file_handle_lookup(cmd->file);
        if (!record || !record->cache_entry) {
            filecache_log("filecache %p preload ignore file '%s' \n", me, record ? record->path : cmd->path);
            break;
        }
        uint64_t count = cmd->size;
        if (count) {
            record->lock.lock();
            record->position = cmd->offset;
            record->lock.unlock();
        } else {
            count = record->size_limit;
        }
        if (count > 0xFFFFFFFFull) {
            filecache_log("filecache %p preload error request large file '%s' \n", me, record->path);
            break;
        }
        __atomic_store_n(&cmd->result, -1, __ATOMIC_RELEASE);
        cmd->state = STATE_FILLING;
        log_command("start", cmd);
        file_cache_fill(cmd->file, static_cast<uint32_t>(count), preload_file_done, reinterpret_cast<uint64_t>(cmd),
                        kPreloadPriority);
        return cmd;
    }
    case STATE_FILLING:
        if (result_of(cmd) == -1) return cmd;
        // A failed fill ends like a finished one.
        log_command("finish", cmd);
        break;
    case STATE_ARCHIVE_LOAD:
        cmd->state = STATE_ARCHIVE_LOADING;
        __atomic_store_n(&cmd->result, -1, __ATOMIC_RELEASE);
        archive_load_async(&cmd->archive, cmd->path, ARCHIVE_VIA_FILE_CACHE, preload_archive_done, cmd,
                           kPreloadPriority, current_state()->plain_allocator(), cmd->archive_name);
        // A load that could not even start reports nothing: it fails here instead of being
        // waited for.
        if (!cmd->archive) {
            const uint32_t failed = ARCHIVE_FAILED | static_cast<uint8_t>(ARCHIVE_ERROR_EICV);
            int32_t waiting = -1;
            __atomic_compare_exchange_n(&cmd->result, &waiting, static_cast<int32_t>(failed), false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE);
        }
        filecache_log(QEL_SL_CACHE_TAG "filecache %p preload archive load '%s:%s' \n", me, cmd->path,
                      cmd->archive_name);
        return cmd;
    case STATE_ARCHIVE_LOADING: {
        const int32_t result = result_of(cmd);
        if (result == -1) return cmd;
        if ((result & 0xFF) == 0) {
            filecache_log(QEL_SL_CACHE_TAG "filecache %p preload archive ready '%s:%s' \n", me, cmd->path,
                          cmd->archive_name);
            cmd->state = STATE_ARCHIVE_HELD;
            fc.archives_ready().push_back(cmd);
            return nullptr;
        }
        filecache_log(QEL_SL_CACHE_TAG "filecache %p preload error archive failed[%08x] '%s:%s'\n", me,
                      static_cast<uint32_t>(result), cmd->path, cmd->archive_name);
        break;
    }
    default: break;
    }
    command_release(fc, cmd);
    return nullptr;
}

void status_store(const filecache_view& fc, const preload_cmd_info_t* current)
{
    debug_table* debug = current_debug();
    if (!debug) return;
    const preload_status_view status(debug);
    status.lock().lock();
    status.count() = fc.pending().count();
    copy_path(status.path(), current ? current->path : "");
    status.lock().unlock();
}

// Cancels the current command, every pending one and every held archive.
void abort_all(const filecache_view& fc, preload_cmd_info_t* current, bool quitting)
{
    if (current) {
        log_command("abort", current);
        current->release_mode = quitting;
        command_release(fc, current);
    }
    while (preload_cmd_info_t* cmd = fc.pending().first) {
        fc.pending().remove(cmd);
        log_command("cancel", cmd);
        cmd->release_mode = quitting;
        command_release(fc, cmd);
    }
    while (preload_cmd_info_t* cmd = fc.archives_ready().first) {
        fc.archives_ready().remove(cmd);
        filecache_log(QEL_SL_CACHE_TAG "filecache %p preload archive unload[%s:%s]\n", static_cast<const void*>(cmd),
                      cmd->path, cmd->archive_name);
        cmd->release_mode = quitting;
        command_release(fc, cmd);
    }
}

int preload_thread(void*)
{
    const filecache_view fc = filecache();
    preload_cmd_info_t* current = nullptr;
    bool quitting = false;
    for (;;) {
        semaphore_wait(fc.preload_semaphore());
        bool abort = false;
        uint32_t empty_rounds = 0;
        while (!abort && __atomic_load_n(&fc.incoming_counter(), __ATOMIC_ACQUIRE) != 0) {
            preload_cmd_info_t* cmd = command_dequeue(fc);
            if (!cmd) {
                // Counted but not yet linked by its producer, whose semaphore release wakes
                // the thread again: look a bounded number of times, then go on.
                if (++empty_rounds >= kIncomingRounds) break;
                thread_yield();
                continue;
            }
            const int32_t before = __atomic_fetch_sub(&fc.incoming_counter(), 1, __ATOMIC_ACQ_REL);
            if (cmd->state == STATE_QUIT || cmd->state == STATE_ABORT) {
                quitting = quitting || cmd->state == STATE_QUIT;
                command_release(fc, cmd);
                abort = true;
                break;
            }
            if (cmd->state == STATE_FILE_REQUESTED) cmd->state = STATE_OPEN;
            if (cmd->state == STATE_ARCHIVE_REQUESTED) cmd->state = STATE_ARCHIVE_LOAD;
            fc.pending().push_back(cmd);
            // Each queued command released the semaphore once; this one's is taken here.
            if (before > 1) semaphore_wait(fc.preload_semaphore());
        }
        if (abort) {
            abort_all(fc, current, quitting);
            current = nullptr;
            if (quitting) return 0;
            status_store(fc, nullptr);
        }
        if (!current && (current = fc.pending().first)) fc.pending().remove(current);
        if (current) current = command_step(fc, current);
        status_store(fc, current);
        if (!current && !fc.pending().empty()) semaphore_release(fc.preload_semaphore(), 1);
    }
}

}  // namespace

HRESULT filecache_preload_start()
{
    const filecache_view fc = filecache();
    fc.incoming_head() = nullptr;
    fc.incoming_tail() = nullptr;
    fc.incoming_length() = 0;
    fc.incoming_counter() = 0;
    fc.pending() = t_pointer_list<preload_cmd_info_t>{};
    fc.archives_ready() = t_pointer_list<preload_cmd_info_t>{};
    if (debug_table* debug = current_debug()) {
        const preload_status_view status(debug);
        status.count() = 0;
        status.path()[0] = 0;
    }
    fc.command_pool() = csl_lockfree_pool_heap::create(sizeof(preload_cmd_info_t), kPreloadCommands);
    semaphore_create(&fc.preload_semaphore(), 0);
    if (fc.command_pool() && fc.preload_semaphore())
        thread_create(&fc.preload_thread(), preload_thread, nullptr, "qel::filecache_preload", ~0ull,
                      THREAD_PRIORITY_NORMAL, kPreloadStackSize);
    if (fc.preload_thread()) return 0;
    semaphore_destroy(fc.preload_semaphore());
    fc.preload_semaphore() = 0;
    delete fc.command_pool();
    fc.command_pool() = nullptr;
    return E_FAIL;
}

HRESULT filecache_preload(const char* path, uint64_t flags)
{
    const filecache_view fc = filecache();
    if (!fc.active() || !fc.command_pool()) return E_FAIL;
    char normal[kFilePathSize];
    path_normalize(normal, path ? path : "");
    char base_path[kFilePathSize];
    uint64_t offset = 0, size = 0;
    location where = location::outside;
    if (!(flags & FILECACHE_PRELOAD_LOCATE_ON_THREAD)) {
        where = locate(normal, base_path, &offset, &size);
        if (where == location::unlocatable) return E_FAIL;
    }
    preload_cmd_info_t* cmd = command_take(fc);
    if (!cmd) {
        filecache_log(QEL_SL_CACHE_TAG "filecache preload request failed [%s]\n", normal);
        return E_FAIL;
    }
    if (where == location::located) {
        copy_path(cmd->path, base_path);
        cmd->offset = offset;
        cmd->size = size;
    } else {
        copy_path(cmd->path, normal);
    }
    cmd->state = STATE_FILE_REQUESTED;
    cmd->flags = static_cast<uint32_t>(flags);
    log_command("request", cmd);
    command_queue(fc, cmd);
    return 0;
}

HRESULT filecache_preload_archive(const char* path, const char* name, uint64_t flags)
{
    const filecache_view fc = filecache();
    if (!fc.active() || !fc.command_pool()) return E_FAIL;
    char normal[kFilePathSize];
    path_normalize(normal, path ? path : "");
    preload_cmd_info_t* cmd = command_take(fc);
    if (!cmd) {
        filecache_log(QEL_SL_CACHE_TAG "filecache preload request failed [%s:%s]\n", normal, name ? name : "");
        return E_FAIL;
    }
    cmd->state = STATE_ARCHIVE_REQUESTED;
    cmd->flags = static_cast<uint32_t>(flags);
    copy_path(cmd->path, normal);
    copy_path(cmd->archive_name, name ? name : normal);
    if (!name) {
        if (char* dot = std::strrchr(cmd->archive_name, '.')) *dot = 0;
    }
    filecache_log(QEL_SL_CACHE_TAG "filecache %p preload archive request[%s:%s]\n", static_cast<const void*>(cmd),
                  cmd->path, cmd->archive_name);
    command_queue(fc, cmd);
    return 0;
}

void filecache_preload_abort()
{
    const filecache_view fc = filecache();
    if (!fc.active() || !fc.preload_thread()) return;
    preload_cmd_info_t* cmd = command_take(fc);
    if (!cmd) return;
    cmd->state = STATE_ABORT;
    command_queue(fc, cmd);
}

void filecache_preload_finalize()
{
    const filecache_view fc = filecache();
    if (!fc.active() || !fc.preload_thread()) return;
    // Without a free slot the quit order is a command of this frame, which outlives the
    // thread (the join below waits for it).
    preload_cmd_info_t local{};
    preload_cmd_info_t* cmd = command_take(fc);
    if (!cmd) cmd = &local;
    cmd->state = STATE_QUIT;
    command_queue(fc, cmd);
    thread_join(fc.preload_thread());
    fc.preload_thread() = 0;
    semaphore_destroy(fc.preload_semaphore());
    fc.preload_semaphore() = 0;
    delete fc.command_pool();
    fc.command_pool() = nullptr;
    fc.pending() = t_pointer_list<preload_cmd_info_t>{};
    fc.archives_ready() = t_pointer_list<preload_cmd_info_t>{};
    fc.incoming_head() = nullptr;
    fc.incoming_tail() = nullptr;
    fc.incoming_length() = 0;
    fc.incoming_counter() = 0;
}

void filecache_get_preload_status(filecache_preload_status_t* out)
{
    if (!out) return;
    out->count = 0;
    out->path[0] = 0;
    debug_table* debug = current_debug();
    if (!debug) return;
    const preload_status_view status(debug);
    status.lock().lock_read();
    out->count = status.count();
    std::memcpy(out->path, status.path(), kFilePathSize);
    status.lock().unlock_read();
}

}  // namespace sl
}  // namespace qel
