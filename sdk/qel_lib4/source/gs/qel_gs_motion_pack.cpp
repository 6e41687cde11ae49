// Motion packs: every motion of one motion file, shared by the key of the file's name through
// the graphics state's pack registry, loaded at once or in the background with notifications;
// and motion sets, which bind motions to a mesh through motion linkers.
#if KOVRA_OPTIMIZED
#include <algorithm>
#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_state.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_thread.h"

namespace qel {

namespace {

constexpr const char* kPackPath = "sdk/qel_lib4/source/gs/qel_gs_motion_pack";
constexpr const char* kSetPath = "sdk/qel_lib4/source/gs/qel_gs_motion_set";
constexpr uint32_t kAsync = sl::BUFFER_ASYNC;

using pack_linker = t_avl_tree_linker<cgs_motion_pack, csl_hash, offsetof(cgs_motion_pack, node)>;
using pack_registry = gs::registry<cgs_motion_pack, csl_hash, pack_linker>;

// Guards the pack tree and the pack counts. It is recursive, and code holding it may call into
// functions that take it again.
recursive_rwspinlock_t& pack_lock() { return gs::current_state()->motion_pack_lock.lock; }
recursive_rwspinlock_t& set_lock() { return gs::current_state()->motion_set_lock.lock; }
uint64_t* pack_tree() { return &gs::current_state()->loader_trees[3]; }
isl_allocator* allocator() { return gs::current_state()->active_allocator; }

// A zero key means that the pack is not in the registry; finalize relies on this to decide whether
// there is a node to erase.
bool key_is_zero(const uint8_t* key)
{
    static const uint8_t kZero[32] = {};
    return std::memcmp(key, kZero, 32) == 0;
}
const csl_hash& as_key(const uint8_t* key) { return *reinterpret_cast<const csl_hash*>(key); }

// The pack's motions from a prepared file and the name list of the motions' names.
HRESULT make_motions(cgs_motion_pack* pack, const cgs_gmt_header* h)
{
    const uint32_t n = h->motion_count;
    for (uint32_t i = 0; i < n; ++i)
        if (!(pack->motions[i] = cgs_motion::create(h, i))) return E_FAIL;
    // The first n name records are the motions' names, so a file with fewer names than motions
    // would make the copy below read past its name table.
    if (n > h->name_count) return E_FAIL;
    // Copied out of the file first: its name records may lie at any offset.
    std::vector<csl_hash> names(n);
    if (n) h->copy_names(names.data(), 0, n);
    pack->names = cgs_name_list::create(n ? names.data() : nullptr, n);
    if (!pack->names) return E_FAIL;
    pack->count = n;
    return 0;
}

// A found pack: one more reference; a waiter joins a load in flight or is told at once.
bool join(cgs_motion_pack* pack, sl::handle_t notify)
{
    cgs_motion_pack::add_ref(pack);
    // Must come before the test of pending: in the inline form the motion array begins at that
    // field, so its bytes are a motion pointer and not a buffer.
    if (pack->is_inline()) return false;
    if (pack->pending) {
        if (notify) sl::notify_attach(&pack->notify, notify);
        return false;
    }
    return true;
}

}  // namespace

int cgs_motion_pack::compare_key(const csl_hash& other) const { return qel::compare_key(other, as_key(key)); }

// Completed means that no load is in flight, which is also true after a failed one, since
// on_loaded clears pending either way. The acquire load pairs with the exchange there, so a thread
// that sees null also sees the motions and names stored before it.
bool cgs_motion_pack::is_completed() const
{
    return is_inline() || __atomic_load_n(&pending, __ATOMIC_ACQUIRE) == nullptr;
}

namespace {
uint64_t list_size(const cgs_name_list* list) { return list ? cgs_name_list::size_of(list->count) : 0; }
}  // namespace

// 72 bytes of fixed header plus one 8-byte pointer per motion: three motions make 72 + 24 = 96
// bytes, to which the list of motion names is added.
uint64_t cgs_motion_pack::get_header_size() const { return list_size(names) + 8ull * count + 72; }

// Motions of one pack can share a node name list, so lists are told apart by address and counted
// once. The pack's own list of motion names is not part of this total.
uint64_t cgs_motion_pack::get_name_list_size() const
{
    std::vector<const cgs_name_list*> seen;
    uint64_t total = 0;
    // The array is null until a background load has installed it, which gives a total of zero.
    for (uint32_t i = 0; motions && i < count; ++i) {
        const cgs_name_list* list = motions[i] ? motions[i]->data.names : nullptr;
        if (!list || std::find(seen.begin(), seen.end(), list) != seen.end()) continue;
        seen.push_back(list);
        total += list_size(list);
    }
    return total;
}

uint64_t cgs_motion_pack::get_motion_data_size() const
{
    uint64_t total = 0;
    for (uint32_t i = 0; motions && i < count; ++i)
        if (motions[i] && motions[i]->data.block) total += allocator()->get_size(motions[i]->data.block);
    return total;
}

// Adds 64 bytes per motion object to the header, the lists and the data blocks. Three motions
// account for 72 + 24 + 192 = 288 bytes before names and data.
uint64_t cgs_motion_pack::get_size() const
{
    return get_name_list_size() + list_size(names) + 8ull * count + 64ull * count + get_motion_data_size() + 72;
}

void cgs_motion_pack::construct(cgs_motion_pack* pack)
{
    // Stops short of the motions field because the inline form is allocated with only 72 + 8n
    // bytes. Fields from pending onward may not exist there, so the background form sets them up
    // itself in motion_pack_create_async.
    std::memset(static_cast<void*>(pack), 0, offsetof(cgs_motion_pack, motions));
    pack->reference_count = 1;
    pack->motions = nullptr;
}

// Shared tail of the inline path: the motion array must already be in place. The key is stored
// only once the motions exist, so a pack that fails is not registered.
HRESULT cgs_motion_pack::initialize(cgs_motion_pack* pack, const cgs_gmt_header* h, const uint8_t* key)
{
    if (make_motions(pack, h) < 0) return E_FAIL;
    std::memcpy(pack->key, key, 32);
    if (!key_is_zero(pack->key)) gs::motion_pack_registry_insert(pack);
    return 0;
}

// Takes no lock; callers that found the pack in the registry still hold the lock under which they
// found it.
int32_t cgs_motion_pack::add_ref(cgs_motion_pack* pack) { return gs::count_add(&pack->reference_count); }

int32_t cgs_motion_pack::add_ref_locked(cgs_motion_pack* pack)
{
    pack_lock().lock_read();
    const int32_t n = add_ref(pack);
    pack_lock().unlock_read();
    return n;
}

// Runs under the exclusive pack lock, with the count at zero.
void cgs_motion_pack::finalize(cgs_motion_pack* pack)
{
    // Read once at the start, because motions is set to null further down and the form decides how
    // the storage is treated.
    const bool inline_form = pack->is_inline();
    if (!inline_form) {
        // The exchange hands the buffer to exactly one side, this one or on_loaded, so it is
        // released once even when a release meets a completing load.
        if (cgs_gmt_buffer* b = __atomic_exchange_n(&pack->pending, nullptr, __ATOMIC_ACQ_REL)) {
            b->stop_io(true);
            sl::buffer_release(b);
        }
        sl::notify_list_destroy(&pack->notify);
    }
    for (uint32_t i = 0; pack->motions && i < pack->count; ++i) {
        if (pack->motions[i]) cgs_motion::release(pack->motions[i]);
        pack->motions[i] = nullptr;
    }
    // Only the background form has a separate array; the inline array goes away with the pack's
    // own block.
    if (!inline_form) {
        // Motions made by a completion that failed part way are in the array too.
        if (pack->motions) allocator()->free(pack->motions);
        pack->motions = nullptr;
    }
    if (pack->names) cgs_name_list::release(pack->names);
    pack->names = nullptr;
    if (!key_is_zero(pack->key)) pack_registry::erase(pack_tree(), pack, as_key(pack->key));
}

// Takes no lock itself: its callers hold the pack lock exclusively, so that the last drop, the
// erase and the free cannot interleave with a lookup.
int32_t cgs_motion_pack::release(cgs_motion_pack* pack)
{
    const int32_t n = gs::count_drop(&pack->reference_count);
    if (n == 0) {
        finalize(pack);
        allocator()->free(pack);
    }
    return n;
}

// Completion of a background load, called with the pack as context. It spins on try_lock instead
// of blocking because the lock may be held by a thread that is finalizing this very pack and
// stopping its load; a count of zero reveals that case and ends the wait.
void cgs_motion_pack::on_loaded(int32_t result, cgs_gmt_buffer* buffer, void* context)
{
    auto* pack = static_cast<cgs_motion_pack*>(context);
    recursive_rwspinlock_t& lock = pack_lock();
    // The count is read atomically: a pack released meanwhile is not waited for.
    for (uint32_t tries = 0; !lock.try_lock();) {
        if (__atomic_load_n(&pack->reference_count, __ATOMIC_ACQUIRE) == 0) return;
        __builtin_ia32_pause();
        // Yields the thread after 65536 failed tries, then starts counting again.
        if (++tries == 65536) {
            sl::thread_yield();
            tries = 0;
        }
    }
    // A load that failed skips the setup. A setup that failed turns the result into -1, so the
    // waiters learn of both.
    if (result >= 0 && initialize_from_buffer(pack, buffer) < 0) result = -1;
    // Cleared only after the motions are installed, since a null pending is what is_completed
    // reports as done, and before the waiters are told, so a woken waiter finds the pack
    // completed.
    if (cgs_gmt_buffer* b = __atomic_exchange_n(&pack->pending, nullptr, __ATOMIC_ACQ_REL)) sl::buffer_release(b);
    // Sent under the exclusive lock: a later join sees pending null and is not attached to a list
    // that has already been sent.
    sl::notify_list_send(&pack->notify, uint32_t(result));
    lock.unlock();
}

HRESULT cgs_motion_pack::initialize_from_buffer(cgs_motion_pack* pack, cgs_gmt_buffer* buffer)
{
    const cgs_gmt_header* h = buffer->header();
    const uint32_t n = h->motion_count;
    // At least one slot is allocated, so an empty pack still has a non-null array.
    auto* array = static_cast<cgs_motion**>(allocator()->allocate(8 * (n ? n : 1), 16));
    if (!array) return E_FAIL;
    std::memset(array, 0, 8ull * (n ? n : 1));
    // The array is zeroed before it is published, so a reader that sees it early finds null slots
    // and not stray pointers.
    __atomic_store_n(&pack->motions, array, __ATOMIC_RELEASE);
    pack->count = n;  // what finalize releases, also after a failure part way
    return make_motions(pack, h);
}

HRESULT cgs_motion_pack::load_async(cgs_motion_pack* pack, const uint8_t* key, const char* path, uint32_t flags,
                                    isl_allocator* a, sl::handle_t notify)
{
    std::memcpy(pack->key, key, 32);
    // Attached before the load starts, so a quick completion cannot miss this waiter.
    if (notify) sl::notify_attach(&pack->notify, notify);
    return cgs_gmt_buffer::create_from_file(&pack->pending, path, flags, a, on_loaded, pack);
}

// Replaces the contents of the motions in place, so pointers to them held by motion sets stay
// valid. The pack must have its names, and the new file must hold the same number of motions. One
// failing motion does not stop the others: they are still reloaded and the result is E_FAIL.
HRESULT cgs_motion_pack::reload(cgs_motion_pack* pack, const char* path, isl_allocator* a)
{
    if (!pack->names) return E_FAIL;
    cgs_gmt_buffer* buffer = cgs_gmt_buffer::create_from_file(path, 0x4000000u, a ? a : allocator());
    if (!buffer) return E_FAIL;
    HRESULT hr = E_FAIL;
    const cgs_gmt_header* h = buffer->header();
    if (h->motion_count == pack->count) {
        hr = 0;
        for (uint32_t i = 0; i < pack->count; ++i)
            if (cgs_motion::reload(pack->motions[i], h, buffer->size, i) < 0) hr = E_FAIL;
    }
    sl::buffer_release(buffer);
    return hr;
}

HRESULT cgs_motion_pack::dbg_reload(const char* path, isl_allocator* a)
{
    csl_hash key;
    csl_hash::set(&key, path);
    // Held across the file read and the reload, which keeps the pack registered and alive without
    // taking a reference.
    pack_lock().lock();
    cgs_motion_pack* pack = gs::motion_pack_registry_find(reinterpret_cast<const uint8_t*>(&key));
    const HRESULT hr = pack ? reload(pack, path, a) : E_FAIL;
    pack_lock().unlock();
    char name[31];
    // The name part fills 30 bytes with no room for a terminator, hence the copy with one more
    // byte.
    std::memcpy(name, key.name, 30);
    name[30] = 0;
    if (hr == 0) sl::print_direct(QEL_SL_TAG "cgs_motion_pack::dbg_reload success. <%s>\n-->'%s'\n", name, path);
    else sl::print_direct(QEL_SL_TAG "cgs_motion_pack::dbg_reload failed. <%s>\n-->'%s'\n", name, path);
    return hr;
}

namespace gs {

// Besides the match, the search leaves its path in the trace, which the insert uses to find the
// slot and to rebalance.
cgs_motion_pack* motion_pack_registry_trace(const uint8_t* key, motion_pack_trace_t* trace)
{
    avl_link* n = avl::find(*pack_tree(), &as_key(key), &pack_linker::compare, trace->header());
    return n ? pack_linker::element(n) : nullptr;
}

cgs_motion_pack* motion_pack_registry_find(const uint8_t* key)
{
    motion_pack_trace_t trace;
    return motion_pack_registry_trace(key, &trace);
}

void motion_pack_registry_rebalance(motion_pack_trace_t* trace) { avl::rebalance_insert(pack_tree(), trace->header()); }

bool motion_pack_registry_insert(cgs_motion_pack* pack)
{
    motion_pack_trace_t trace;
    if (motion_pack_registry_trace(pack->key, &trace)) return false;  // that key is registered already
    // The new leaf goes where the search ended: under the last node of the path, or at the
    // root of an empty tree. A slot found taken means the path was deeper than the trace.
    uint64_t* slot = pack_tree();
    // Direction 0 at the last node means that the search went left there. An empty trace leaves
    // the slot at the root.
    if (trace.count > 0) {
        const avl_trace_entry& last = trace[trace.count - 1];
        slot = last.direction() == 0 ? &last.node()->left : &last.node()->right;
    }
    if (avl::ptr(*slot)) return false;
    // The new node becomes a leaf: no left child, and a right link that holds only its tag. The
    // slot's own tag bits are kept when the node is hung in, because they belong to the parent and
    // not to the child.
    avl_link* links = pack_linker::links(pack);
    links->left = 0;
    links->right = avl::make(nullptr, pack_linker::right_tag());
    *slot = avl::make(links, trace.count > 0 ? avl::tag(*slot) : 0);
    // Has to follow the linking, as it works back along the path to a leaf that must already be
    // there.
    motion_pack_registry_rebalance(&trace);
    return true;
}

cgs_motion_pack* motion_pack_find(const uint8_t* key)
{
    pack_lock().lock_read();
    cgs_motion_pack* pack = motion_pack_registry_find(key);
    // The reference is taken before the lock is let go; otherwise a release on another thread
    // could free the pack in between.
    if (pack) cgs_motion_pack::add_ref(pack);
    pack_lock().unlock_read();
    return pack;
}

// Makes a pack from a file image in memory, or returns the registered one of the same name with
// one more reference. The motions pointers are stored inside the pack's block, and the image is
// validated by its own initialize before its fields are used.
cgs_motion_pack* motion_pack_create_from_gmt(cgs_gmt_header* h, uint64_t size)
{
    // The size is compared with the header first, so initialize is not run on a buffer too short
    // to hold one.
    if (!h || size < sizeof(cgs_gmt_header) || h->initialize(size) < 0) return nullptr;
    pack_lock().lock();
    // The lookup and the later insert lie in one exclusive hold, so two threads loading the same
    // file end up sharing one pack.
    cgs_motion_pack* pack = motion_pack_registry_find(h->name);
    if (pack) {
        cgs_motion_pack::add_ref(pack);
    } else {
        const uint32_t n = h->motion_count;
        pack = static_cast<cgs_motion_pack*>(allocator()->allocate(uint32_t(72 + 8ull * n), 16));
        if (pack) {
            cgs_motion_pack::construct(pack);
            // The array begins where the pending field would be, directly behind the 72 bytes of
            // header. For n = 3 the block has 96 bytes and the array takes the last 24.
            pack->motions = reinterpret_cast<cgs_motion**>(&pack->pending);
            std::memset(pack->motions, 0, 8ull * n);
            pack->count = n;
            if (cgs_motion_pack::initialize(pack, h, h->name) < 0) {
                // Drops the only reference, which releases the motions made so far and frees the
                // block.
                cgs_motion_pack::release(pack);
                pack = nullptr;
            }
        }
    }
    pack_lock().unlock();
    return pack;
}

HRESULT motion_pack_create_async(cgs_motion_pack** out, const uint8_t* key, const char* path, uint32_t flags,
                                 isl_allocator* a, sl::handle_t notify)
{
    *out = nullptr;
    pack_lock().lock();
    // Looks again although find_or_load has already searched: that search ran under the read lock,
    // which was given up before this one was taken.
    if (cgs_motion_pack* found = motion_pack_registry_find(key)) {
        *out = found;
        const bool tell = join(found, notify);
        pack_lock().unlock();
        // Sent after the unlock, with the pack as the value, because its load has already finished
        // and no completion will follow.
        if (tell) sl::notify_send(notify, 1, reinterpret_cast<uint64_t>(found));
        return 0;
    }
    auto* pack = static_cast<cgs_motion_pack*>(allocator()->allocate(sizeof(cgs_motion_pack), 16));
    if (!pack) {
        pack_lock().unlock();
        return E_FAIL;
    }
    cgs_motion_pack::construct(pack);
    // This form has the fields behind motions, which construct leaves untouched, so they are set
    // up here before the load can use them.
    pack->pending = nullptr;
    new (&pack->notify) sl::notify_list_t();
    sl::notify_list_init(&pack->notify, reinterpret_cast<uint64_t>(pack));
    if (!(flags & kAsync)) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kPackPath, 238);
    if (cgs_motion_pack::load_async(pack, key, path, flags, a, notify) < 0) {
        std::memset(pack->key, 0, 32);  // never registered
        cgs_motion_pack::release(pack);
        pack_lock().unlock();
        return E_FAIL;
    }
    *out = pack;
    // Still inside the exclusive hold that covered the start of the load. A completion on another
    // thread has to wait in on_loaded until the pack is registered.
    if (!key_is_zero(pack->key)) motion_pack_registry_insert(pack);
    pack_lock().unlock();
    return 0;
}

namespace {

// Finds the pack of the path or makes it: at once, or in the background for flag 0x10000. A
// file whose key is not the path's is reported at `key_line` and loaded all the same.
HRESULT find_or_load(cgs_motion_pack** out, const char* path, uint32_t flags, isl_allocator* a, sl::handle_t notify,
                     uint32_t key_line)
{
    *out = nullptr;
    if (!current_state() || !path) return E_FAIL;
    csl_hash key;
    csl_hash::set(&key, path);
    const auto* key_bytes = reinterpret_cast<const uint8_t*>(&key);
    // An existing pack is found and referenced under the read lock alone, so repeated requests do
    // not shut each other out.
    pack_lock().lock_read();
    cgs_motion_pack* found = motion_pack_registry_find(key_bytes);
    bool tell = false;
    if (found) tell = join(found, notify);
    pack_lock().unlock_read();
    if (found) {
        *out = found;
        if (tell && (flags & kAsync)) sl::notify_send(notify, 1, reinterpret_cast<uint64_t>(found));
        return 0;
    }
    if (flags & kAsync) return motion_pack_create_async(out, key_bytes, path, flags, a, notify);
    // The file is read without the pack lock. If another thread registers the same pack meanwhile,
    // motion_pack_create_from_gmt finds it and this buffer is simply dropped.
    cgs_gmt_buffer* buffer = cgs_gmt_buffer::create_from_file(path, flags, a);
    if (!buffer) return E_FAIL;
    if (std::memcmp(buffer->header()->name, key_bytes, 32) != 0)
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kPackPath, key_line);
    *out = motion_pack_create_from_gmt(buffer->header(), buffer->size);
    sl::buffer_release(buffer);
    return *out ? 0 : E_FAIL;
}

}  // namespace

// On success the caller owns one reference, to be given back with motion_pack_release; on failure
// the output is null. With the background flag the pack may still be loading, which is_completed
// tells.
HRESULT motion_pack_create(cgs_motion_pack** out, const char* path, uint32_t flags, isl_allocator* a,
                           sl::handle_t notify)
{
    return find_or_load(out, path, flags, a, notify, 160);
}

// Reports failure as null only. No notification can be attached here, so with the background flag
// the caller has to poll is_completed.
cgs_motion_pack* motion_pack_load(const char* path, uint32_t flags, isl_allocator* a)
{
    cgs_motion_pack* pack = nullptr;
    find_or_load(&pack, path, flags, a, 0, 115);
    return pack;
}

int32_t motion_pack_release(cgs_motion_pack* pack)
{
    if (!pack) return 0;
    // When the release is queued, the count is not touched here and the 1 only says that the pack
    // is not gone yet.
    if (deferred_release_push(pack, 7)) return 1;
    pack_lock().lock();
    const int32_t n = cgs_motion_pack::release(pack);
    pack_lock().unlock();
    return n;
}

}  // namespace gs

// ---- motion sets ----

void cgs_motion_set::construct(cgs_motion_set* set)
{
    std::memset(static_cast<void*>(set), 0, sizeof *set);
    set->reference_count = 1;
}

// The set keeps a reference on its mesh until finalize. One entry is cleared even for a count of
// zero, as the structure itself contains one.
HRESULT cgs_motion_set::initialize(cgs_motion_set* set, cgs_mesh* mesh, uint32_t count)
{
    set->count = count;
    set->mesh = mesh;
    if (mesh) cgs_mesh::add_ref(mesh);
    std::memset(static_cast<void*>(set->entries), 0, sizeof(entry_t) * (count ? count : 1));
    return 0;
}

// Fills an empty slot. The set takes its own reference on the motion and owns the one that comes
// with the linker; clear gives both back.
HRESULT cgs_motion_set::set_motion(cgs_motion_set* set, uint32_t index, cgs_motion* motion)
{
    if (index >= set->count || !motion) return E_FAIL;
    entry_t& e = set->entries[index];
    // An occupied slot is refused rather than replaced, so clear has to be called first.
    if (e.motion) {
        sl::check_failed(sl::check_kind::ASSERT, kSetPath, 119);
        return E_FAIL;
    }
    cgs_motion::add_ref(motion);
    e.motion = motion;
    e.linker = set->mesh ? cgs_mesh::get_motion_linker(set->mesh, motion->data.names) : nullptr;
    return 0;
}

// Copies motions until the pack or the set runs out. With five slots, first = 3 and four motions,
// motions 0 and 1 go to slots 3 and 4 and the rest are dropped. Slots that set_motion refuses are
// passed over and the result is still 0.
HRESULT cgs_motion_set::set_motions(cgs_motion_set* set, uint32_t first, const cgs_motion_pack* pack)
{
    for (uint32_t i = 0; pack && pack->motions && i < pack->count && first + i < set->count; ++i)
        set_motion(set, first + i, pack->motions[i]);
    return 0;
}

// Clearing a slot that is already empty does nothing and succeeds; only an index out of range
// fails.
HRESULT cgs_motion_set::clear(cgs_motion_set* set, uint32_t index)
{
    if (index >= set->count) return E_FAIL;
    entry_t& e = set->entries[index];
    if (e.motion) cgs_motion::release(e.motion);
    if (e.linker) cgs_motion_linker::release(e.linker);
    e = {};
    return 0;
}

// Returns the slot's linker, remade when the motion's name list is no longer the one it was built
// for. The pointer is borrowed: the set keeps the reference, so the caller must not release it.
cgs_motion_linker* cgs_motion_set::get_linker(cgs_motion_set* set, uint32_t index)
{
    if (index >= set->count || !set->entries[index].motion) return nullptr;
    entry_t& e = set->entries[index];
    auto current = [&]() {
        const cgs_name_list* names = e.motion->data.names;
        // The motion half of the linker's key is the identity of the name list it was built from,
        // so a differing identity marks the linker as stale.
        return e.linker && names && e.linker->key.motion == names->identity;
    };
    if (current()) return e.linker;
    set_lock().lock();
    // Tested again under the lock, because another thread may have replaced the linker while this
    // one waited.
    if (!current()) {
        cgs_motion_linker* fresh = cgs_mesh::get_motion_linker(set->mesh, e.motion->data.names);
        if (e.linker) cgs_motion_linker::release(e.linker);
        e.linker = fresh;
    }
    set_lock().unlock();
    return e.linker;
}

int32_t cgs_motion_set::add_ref(cgs_motion_set* set)
{
    set_lock().lock_read();
    const int32_t n = gs::count_add(&set->reference_count);
    set_lock().unlock_read();
    return n;
}

void cgs_motion_set::finalize(cgs_motion_set* set)
{
    // The entries and their references go first, then the mesh.
    for (uint32_t i = 0; i < set->count; ++i) clear(set, i);
    if (set->mesh) gs::mesh_release(set->mesh);
    set->mesh = nullptr;
}

int32_t cgs_motion_set::release(cgs_motion_set* set)
{
    if (!set) return 0;
    // As with packs, a queued release returns 1 without touching the count; otherwise the drop and
    // the teardown share one exclusive hold.
    if (gs::deferred_release_push(set, 8)) return 1;
    set_lock().lock();
    const int32_t n = gs::count_drop(&set->reference_count);
    if (n == 0) {
        finalize(set);
        allocator()->free(set);
    }
    set_lock().unlock();
    return n;
}

namespace gs {

cgs_motion_set* motion_set_create(cgs_mesh* mesh, uint32_t count)
{
    if (!current_state()) return nullptr;
    // The structure already contains the first entry, so only count - 1 more are added at 16 bytes
    // each: four motions need 48 extra bytes.
    const uint64_t bytes = sizeof(cgs_motion_set) + 16ull * (count ? count - 1 : 0);
    // The allocator takes a 32-bit size, so a larger one is refused here instead of being cut
    // short.
    if (bytes > 0xFFFFFFFFu) return nullptr;
    auto* set = static_cast<cgs_motion_set*>(allocator()->allocate(uint32_t(bytes), 16));
    if (!set) return nullptr;
    cgs_motion_set::construct(set);
    cgs_motion_set::initialize(set, mesh, count);
    return set;
}

// Without a pack the set is made with no slots. The motions are referenced one by one and the pack
// itself is not, so it may be released before the set.
cgs_motion_set* motion_set_create_from_pack(cgs_mesh* mesh, const cgs_motion_pack* pack)
{
    cgs_motion_set* set = motion_set_create(mesh, pack ? pack->count : 0);
    if (set) cgs_motion_set::set_motions(set, 0, pack);
    return set;
}

}  // namespace gs
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
