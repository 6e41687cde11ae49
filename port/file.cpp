// The game file layer: the request object, the list of requests in flight, its ordering and
// the per-frame control pass. Plain files are read with one asynchronous read each; archive
// members go through the member pipeline of the archive layer.
#include "port/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "fw/prj/prj_assert.h"
#include "port/flpt.h"
#include "port/frame_timer.h"
#include "port/module_entry.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/static_objects.h"
#include "cs/system_data.h"

namespace {

FileLayer* g_layer = nullptr;
int32_t g_layer_refs = 0;

// The layer's own request of the load pass; it stays idle.
StaticObject<File> g_idle_request;

// Waits in progress (File::wait): while one runs, no game work frees memory.
int32_t g_waits = 0;

constexpr int32_t kNameHeapKind = 1;
constexpr size_t kAlignment = 16;

const char* skip_dot_slash(const char* text)
{
    if (text && text[0] == '.' && text[1] == '/') return text + 2;
    return text;
}

// A module-heap copy of text, null when the heap has no room.
char* copy_text(const char* text, const char* tag)
{
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(module_heap_alloc(kNameHeapKind, length, tag, kAlignment));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

void free_text(char*& text)
{
    if (text) module_heap_free(kNameHeapKind, text);
    text = nullptr;
}

// Resolves a relative path: a file of the resident cache stands as it is; otherwise the first
// root under which it is present, or, with accept_last, the last root unchecked. False when
// the roots run out.
bool resolve_root(const char* relative, bool accept_last, std::string* full)
{
    if (!relative) return false;
    if (resident_cache_has(relative)) {
        *full = relative;
        return true;
    }
    for (int i = 0; const char* root = get_root_path(i); ++i) {
        std::string candidate = std::string(root) + "/" + relative;
        const bool last = get_root_path(i + 1) == nullptr;
        if ((accept_last && last) || flpt_stat_path(candidate.c_str(), nullptr) == 1) {
            *full = std::move(candidate);
            return true;
        }
    }
    return false;
}

bool is_archive_request(const File* file) { return g_layer && file == &g_layer->archive; }

constexpr int32_t kArchivePollBusy = 2;  // flpt_poll: the read is still running

// True while a read runs on the open archive's file. A member closed while its chunk read ran
// leaves that read going into the layer's chunk buffer: the archive's file takes no other read
// until it has ended, and the control pass does not close it under the read (the close would
// wait for it, and the frame with it).
bool archive_read_running(const FileLayer& layer)
{
    return layer.archive.fd != 0 && flpt_poll(layer.archive.fd) == kArchivePollBusy;
}

bool same_text(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The order of the list: see compact_list.
bool goes_before(const File* a, const File* b)
{
    if (a->priority != 0 && b->priority == 0) return true;
    if (a->priority == 0 || b->priority == 0) return false;
    if (a->priority != b->priority) return a->priority < b->priority;
    if (a->priority != 3) return false;
    if (!a->archive_name || !b->archive_name) return a->archive_name && !b->archive_name;
    const char* open = g_layer->archive.name;
    const bool a_open = same_text(a->archive_name, open);
    const bool b_open = same_text(b->archive_name, open);
    if (a_open != b_open) return a_open;
    return std::strcmp(a->archive_name, b->archive_name) < 0;
}

// Drops closed and idle requests, notes whether the open archive is still needed, and sorts
// the list: the archive request, the members being served, the waiting members (the open
// archive's first, the others grouped by archive), plain files, then finished requests.
// Equal requests keep the order in which they were queued.
void compact_list()
{
    FileLayer* layer = g_layer;
    if (!layer) return;
    const File& archive = layer->archive;
    bool candidate = !layer->close_archive && !layer->whole_archive && archive.state != kFileStateIdle &&
                     archive.state != kFileStateClosed && !archive.is_busy();
    auto& list = layer->list;
    size_t kept = 0;
    for (File* file : list) {
        if (file->state == kFileStateIdle || file->state == kFileStateClosed) continue;
        if (file->is_busy() && same_text(file->archive_name, archive.name)) candidate = false;
        list[kept++] = file;
    }
    list.resize(kept);
    if (candidate) layer->close_archive = 1;
    // A list already in order is what the stable sort would give back (the order is a strict
    // weak one, so its stable result is unique): most passes find it so and allocate nothing.
    if (!std::is_sorted(list.begin(), list.end(), goes_before)) std::stable_sort(list.begin(), list.end(), goes_before);
}

// One control pass: at most one read request advances by one step and one write is serviced.
void control_pass()
{
    FileLayer* layer = g_layer;
    if (!layer || layer->stopped) return;
    compact_list();
    int reads = 0;
    int writes = 0;
    // A step's callbacks may load or close requests: the length is read afresh every time.
    for (size_t i = 0; i < layer->list.size() && (reads < 1 || writes < 1); ++i) {
        File* file = layer->list[i];
        // What a step asks of the heap (its callbacks' parse too) is asked for this file.
        const ModuleHeapReading reading(file->archive_name, file->name);
        if (file->kind == kFileKindRead && reads == 0) {
            if (file->exec_load()) ++reads;
        } else if (file->kind == kFileKindWrite && writes == 0) {
            if (file->service_write()) ++writes;
        }
    }
    if (layer->queue_archive) {
        layer->list.push_back(&layer->archive);
        layer->queue_archive = 0;
    }
    if (layer->close_archive && !archive_read_running(*layer)) {
        layer->archive.close(false);
        compact_list();
        layer->index.clear();
        layer->close_archive = 0;
    }
}

// Why a plain file that exists under no root cannot be read.
const char* missing_file_reason()
{
    if (module_archive_handle() != 0) return "missing from the data archive and the media path";
    if (module_archive_refusal()) return "missing: the data archive was refused";
    return "missing from the data path and the media path";
}

uint64_t round_to_sector(uint64_t size)
{
    if (size == 0) size = 1;
    if (size > UINT64_MAX - (kFileSector - 1)) return 0;
    return (size + kFileSector - 1) / kFileSector * kFileSector;
}

// Whether a buffer of `rounded` bytes that could not be had now may be had at a later step: not
// when it is larger than the whole module heap (or its size has no buffer), nor while a wait
// runs, in which no game work gives memory back (the wait would spin for ever).
bool may_be_given_later(const File& file, uint64_t rounded)
{
    if (rounded == 0 || g_waits > 0) return false;
    uint64_t total = 0, used = 0;
    return file.alloc_kind == kFileAllocRuntime || !module_heap_status(&total, &used) || rounded <= total;
}

}  // namespace

FileLayer* file_layer() { return g_layer; }

void static_objects_file() { g_idle_request.construct(); }

void static_objects_release_file() { g_idle_request->close(true); }

// ---- request ----

File::~File() { close(true); }

void File::free_names()
{
    free_text(archive_name);
    free_text(name);
    free_text(path);
}

void File::free_data()
{
    if (kind == kFileKindRead && data) {
        if (alloc_kind == kFileAllocRuntime) {
            plain_free(data);
        } else {
            module_heap_free(static_cast<int32_t>(alloc_kind), data);
        }
    }
    data = nullptr;
}

bool File::load(const char* archive, const char* file_name, uint32_t kind_of_alloc, bool whole, bool pre)
{
    archive = skip_dot_slash(archive);
    file_name = skip_dot_slash(file_name);
    user_size = 0;
    full_size = 0;
    prefetch = pre ? 1 : 0;
    memory_refused = 0;

    bool accepted = false;
    std::string resolved;
    if (!file_name) {
        prj::print("Error: illegal file name.");
    } else if (state != kFileStateIdle && state != kFileStateDone && state != kFileStateClosed &&
               !(state == kFileStateFailed && (prefetch || optional))) {
        // still in flight
    } else if (!archive && !resolve_root(file_name, true, &resolved)) {
        // no root at all
    } else {
        char* archive_copy = archive ? copy_text(archive, "farc") : nullptr;
        char* name_copy = (!archive || archive_copy) ? copy_text(file_name, "fname") : nullptr;
        char* path_copy = (name_copy && !archive) ? copy_text(resolved.c_str(), "path") : nullptr;
        if ((archive && !archive_copy) || !name_copy || (!archive && !path_copy)) {
            free_text(archive_copy);
            free_text(name_copy);
            free_text(path_copy);
            prj::print("Error: can't allocate name. (%s)", file_name);
        } else {
            archive_name = archive_copy;
            name = name_copy;
            path = path_copy;
            accepted = true;
        }
    }
    if (!accepted) {
        prj::print("File::load(): not found(%s).\n", file_name ? file_name : "");
        fail("the request was refused", file_name ? file_name : "");
        state = kFileStateIdle;
        return false;
    }

    priority = 3;
    kind = kFileKindRead;
    state = archive ? kFileStateMember : kFileStateOpen;
    whole_archive = whole ? 1 : 0;
    alloc_kind = kind_of_alloc;
    fd = 0;
    size = 0;
    data = nullptr;
    if (g_layer) {
        if (is_archive_request(this)) {
            g_layer->queue_archive = 1;
        } else {
            g_layer->list.push_back(this);
        }
    }
    return true;
}

bool File::load_file(const char* file_name, uint32_t kind_of_alloc)
{
    return load(nullptr, file_name, kind_of_alloc, false, false);
}

bool File::attach_memory(const char* file_name, void* buffer, uint64_t)
{
    if (!file_name || !buffer) return false;
    // The layer has no write step that could ever complete: a queued write would stay busy
    // for ever and hold back every write behind it, so writes are refused here.
    prj::print("File::exec_wait(): write failed.\n");
    return false;
}

void File::set_callback(int index, FileCallback function, void* user)
{
    if (index < 0 || index > 2) return;
    callback[index] = function;
    callback_user[index] = user;
}

bool File::is_busy() const
{
    if (state == kFileStateIdle || state == kFileStateDone || state == kFileStateClosed) return false;
    return !(state == kFileStateFailed && (prefetch || optional));
}

bool File::is_waiting() const { return (g_layer && g_layer->stopped) || state == kFileStateFailed; }

void File::wait()
{
    ++g_waits;
    while (is_busy()) {
        if (!g_layer || g_layer->stopped || state == kFileStateFailed) break;
        control_pass();
    }
    --g_waits;
}

void File::close(bool compact)
{
    if (fd) flpt_close(fd);
    fd = 0;
    free_data();
    free_names();
    state = kFileStateClosed;
    if (compact) compact_list();
}

void File::release(bool compact)
{
    if (kind == kFileKindRead && callback[kFileCallbackReleased])
        callback[kFileCallbackReleased](callback_user[kFileCallbackReleased], data);
    close(compact);
}

void File::discard()
{
    free_data();
    free_names();
    state = kFileStateClosed;
}

std::string File::asked_path() const
{
    std::string asked = archive_name ? std::string(archive_name) + ":" : std::string();
    return asked + (name ? name : "");
}

// A request in flight when the layer stops ends failed; its descriptor is closed, so that no
// read is left running. Its data stays where it is until the request is closed, as after any
// failure: a member delivered in pieces may hold a destination inside a block of its owner's,
// which only the owner can give back (see File::fail).
void File::abandon()
{
    if (fd) flpt_close(fd);
    fd = 0;
    state = kFileStateFailed;
}

void File::fail(const char* reason, const char* what)
{
    if (g_layer && g_layer->stopped) return;
    state = kFileStateFailed;
    if (prefetch || optional) return;
    const std::string asked = what ? std::string(what) : asked_path();
    if (fd) flpt_close(fd);
    fd = 0;
    // The data is not given back here: once a piece callback has redirected a member, `data` is
    // the owner's destination (a place inside one of its own blocks, for the sprite sets), and
    // returning it to the allocator would free what is no block. The close returns it.
    file_fatal_data_error(asked.c_str(), reason);
}

bool File::exec_load()
{
    switch (state) {
    case kFileStateOpen:
        if (!exec_open()) return true;
        state = kFileStateAlloc;
        [[fallthrough]];
    case kFileStateAlloc:
        if (exec_malloc()) {
            state = kFileStateReading;
        } else if (const uint64_t rounded = round_to_sector(size); !may_be_given_later(*this, rounded)) {
            // A buffer that can never be had is the file's failure, as a member's is.
            char reason[96];
            std::snprintf(reason, sizeof reason, "too large for the module heap: %llu bytes needed",
                          static_cast<unsigned long long>(rounded ? rounded : size));
            fail(reason);
        }
        return true;
    case kFileStateReading:
        if (!exec_wait()) return true;
        if (user_size == 0 && fd && !(is_archive_request(this) && !g_layer->whole_archive)) {
            flpt_close(fd);
            fd = 0;
        }
        state = kFileStateFinishing;
        [[fallthrough]];
    case kFileStateFinishing:
        priority = 5;
        state = kFileStateDone;
        if (callback[kFileCallbackFinished]) callback[kFileCallbackFinished](callback_user[kFileCallbackFinished], data);
        return true;
    case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
        if (g_layer) {
            // The next member's first chunk read waits for a read left running by a member
            // closed before its end.
            if (state == 10 && archive_read_running(*g_layer)) return true;
            FarcMemberContext context{&g_layer->archive, &g_layer->index, &g_layer->whole_archive,
                                      &g_layer->close_archive, &g_layer->stream};
            farc_member_exec(*this, context);
        }
        return true;
    default:
        return false;
    }
}

bool File::service_write()
{
    if (kind != kFileKindWrite) return false;
    if (state == kFileStateOpen) {
        exec_open();
        state = kFileStateReading;
        return true;
    }
    if (state == kFileStateReading) {
        exec_wait();
        return true;
    }
    return false;
}

bool File::exec_open()
{
    if (kind != kFileKindRead) return true;
    fd = 0;
    source = 0;
    const char* where = path ? path : (name ? name : "");
    if (resident_cache_has(name)) {
        // Served from memory: nothing is opened.
        source = 3;
        size = resident_cache_open_hook(where);
        return true;
    }
    const char* failure = nullptr;
    const char* reason = nullptr;
    if (path && flpt_stat_path(path, nullptr) != 1) {
        // The file exists under no root: name it as it was asked for, and where it was looked for.
        prj::print("File::exec_open(): can't open file(%s): %s.\n", name ? name : "", missing_file_reason());
        fail(missing_file_reason());
        return false;
    }
    fd = flpt_open(where, true);
    if (fd == 0) {
        failure = "File::exec_open(): can't open file(%s).\n";
        reason = "the file cannot be opened";
    } else if (is_archive_request(this) && !g_layer->whole_archive) {
        // Only the archive's header is read by this request; the members are streamed.
        uint64_t file_size = 0;
        uint64_t header_size = 0;
        const uint32_t known = farc_header_length_lookup(name);
        if (!flpt_get_fsize(fd, &file_size)) {
            failure = "File::exec_open(): can't get file size(%s).\n";
            reason = "its size cannot be read";
        } else if (known != 0) {
            header_size = uint64_t{known} + 8;
            if (header_size > file_size) {
                failure = "File::exec_open(): no farc file(%s).\n";
                reason = "not a FArC archive that fits the file";
            }
        } else {
            uint8_t probe[kFileSector] = {};
            if (!flpt_read(fd, sizeof(probe), probe)) {
                failure = "File::exec_open(): can't read file(%s).\n";
                reason = "its header cannot be read";
            } else if (!farc_header_probe(probe, std::min<uint64_t>(file_size, sizeof(probe)), file_size,
                                          &header_size)) {
                failure = "File::exec_open(): no farc file(%s).\n";
                reason = "not a FArC archive that fits the file";
            }
        }
        if (!failure) {
            size = header_size;
            if (!flpt_seek(fd, 0, 0)) {
                failure = "File::exec_open(): can't seek file(%s).\n";
                reason = "it cannot be sought";
            }
        }
    } else {
        uint64_t file_size = 0;
        if (!flpt_get_fsize(fd, &file_size)) {
            failure = "File::exec_open(): can't get file size(%s).\n";
            reason = "its size cannot be read";
        } else {
            size = file_size;
            full_size = file_size;
            if (user_size != 0) size = user_size;
        }
    }
    if (!failure) return true;
    prj::print(failure, where);
    if (fd) flpt_close(fd);
    fd = 0;
    fail(reason);
    return false;
}

bool File::exec_malloc()
{
    const uint64_t rounded = round_to_sector(size);
    void* buffer = nullptr;
    if (rounded != 0) {
        buffer = alloc_kind == kFileAllocRuntime
                     ? plain_alloc(rounded, kAlignment)
                     : module_heap_alloc(static_cast<int32_t>(alloc_kind), rounded, name, kAlignment);
    }
    if (!buffer) {
        // A request that waits for memory says so once, not at every step.
        if (!memory_refused) prj::print("File::exec_malloc(): can't allocate memory.\n");
        memory_refused = 1;
        return false;
    }
    memory_refused = 0;
    data = buffer;
    if (state == kFileStateAlloc && source != 3) {
        if (!flpt_read_async(fd, 0, rounded, data)) {
            prj::print("File::exec_malloc(): can't start the read of %s.\n", path ? path : "");
            free_data();
            fail("the read could not be started");
            return false;
        }
    }
    return true;
}

bool File::exec_wait()
{
    if (kind == kFileKindWrite) {
        prj::print("File::exec_wait(): write failed.\n");
        return false;
    }
    if (source == 3) {
        if (resident_cache_wait_hook(name, data, size)) return true;
        // A copy that fails is a read that failed, not one still to come.
        prj::print("File::exec_wait(): read failed(%s).\n", name ? name : "");
        fail("the read failed");
        return false;
    }
    if (fd == 0) {
        prj::print("File::exec_wait(): read failed.\n");
        return false;
    }
    const int32_t polled = flpt_poll(fd);
    if (polled == 4) {
        // Every file read from the platform is offered to the resident cache.
        if (resident_cache_begin(name, size, 0)) resident_cache_store(name, data, size, -1);
        return true;
    }
    if (polled == -1) {
        prj::print("File::exec_wait(): read failed(%s).\n", path ? path : "");
        fail("the read failed");
    }
    return false;
}

// ---- layer ----

void file_system_init()
{
    if (g_layer_refs++ > 0) return;
    auto* layer = new (std::nothrow) FileLayer();
    if (!layer) {
        g_layer_refs = 0;
        return;
    }
    layer->list.reserve(32);
    layer->last_frame = -1;
    for (FarcChunk& chunk : layer->stream.chunks) {
        chunk.base = static_cast<uint8_t*>(module_heap_alloc(0, kFarcChunkSize, "cmp_file", kAlignment));
    }
    layer->stream.inflate_buffer = static_cast<uint8_t*>(module_heap_alloc(0, kFarcInflateSize, "dec_buf", kAlignment));
    layer->stopped = 0;
    g_layer = layer;
}

void file_system_term()
{
    if (g_layer_refs <= 0 || --g_layer_refs > 0) return;
    FileLayer* layer = g_layer;
    if (!layer) return;
    if (!layer->list_closed) {
        for (;;) {
            compact_list();
            if (layer->list.empty()) break;
            layer->list.front()->release(false);
        }
        layer->list.clear();
        layer->list_closed = 1;
    }
    layer->stream.gzip.close();
    layer->index.clear();
    layer->archive.close(false);
    for (FarcChunk& chunk : layer->stream.chunks) module_heap_free(0, chunk.base);
    module_heap_free(0, layer->stream.inflate_buffer);
    g_layer = nullptr;
    delete layer;
}

void ctrl_file()
{
    FileLayer* layer = g_layer;
    if (!layer) return;
    const auto frame = static_cast<int32_t>(get_frame_count());
    if (frame == layer->last_frame && frame != 0) prj_trap("ctrl_file(): calling twice or more.\n");
    layer->last_frame = frame;
    control_pass();
}

void file_fatal_data_error(const char* asked, const char* reason)
{
    if (FileLayer* layer = g_layer; layer && !layer->stopped) {
        // Nothing advances any more: every request in flight ends failed now and gives back
        // what it holds, so that no read is left running into a buffer and the stop finds
        // nothing in flight. The open archive goes with them.
        layer->stopped = 1;
        for (File* file : layer->list) {
            const int32_t s = file->state;
            const bool in_flight = (s >= kFileStateOpen && s <= kFileStateFinishing) ||
                                   (s >= kFileStateMember && s < kFileStateFailed);
            if (in_flight && file != &layer->archive) file->abandon();
        }
        if (layer->archive.state != kFileStateIdle && layer->archive.state != kFileStateClosed) {
            layer->archive.close(false);
            layer->index.clear();
        }
        layer->queue_archive = 0;
    }
    platform_file_hook(asked, reason);
}

void file_fatal_too_large(const char* asked, uint64_t bytes)
{
    char reason[96];
    std::snprintf(reason, sizeof reason, "refused: too large for the module heap: %llu bytes needed",
                  static_cast<unsigned long long>(bytes));
    file_fatal_data_error(asked, reason);
}

void file_report_missing(const char* path)
{
    File request;
    request.load_file(path, 1);
    request.wait();
    request.close(true);
}

bool file_exists(const char* file_path)
{
    std::string full;
    return resolve_root(skip_dot_slash(file_path), false, &full);
}

const char* get_data_dir(int index) { return index == 0 || index == 1 ? get_root_path(index) : nullptr; }

void file_set_option(bool) {}

void file_request_archive_close()
{
    if (g_layer) g_layer->close_archive = 1;
}

void file_set_default_source(uint32_t source)
{
    if (g_layer) g_layer->default_source = source;
}
