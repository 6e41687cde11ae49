// The archive registry: a tree of directory nodes hanging in the shared state, each holding
// the archives registered at that directory. Path splitting, registration, the path lookup
// of the file layer, the archive handle operations and the "HARD" listing handles.
#include <cstring>
#include <new>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"
#include "qel_sl_archive_internal.h"

namespace qel {

namespace {

constexpr const char* kArchiveSource = "sdk/qel_lib4/source/sl/qel_sl_archive";
constexpr uint32_t kHandleTypeListing = 8;

csl_archive_directory*& registry_root()
{
    return *reinterpret_cast<csl_archive_directory**>(&sl::current_state()->archive_registry);
}

struct read_guard {
    recursive_rwspinlock_t& lock;
    read_guard() : lock(archive_detail::registry_lock()) { lock.lock_read(); }
    ~read_guard() { lock.unlock_read(); }
};

struct write_guard {
    recursive_rwspinlock_t& lock;
    write_guard() : lock(archive_detail::registry_lock()) { lock.lock(); }
    ~write_guard() { lock.unlock(); }
};

csl_archive_directory* new_node(const csl_archive_name& name, csl_archive_directory* parent)
{
    void* block = sl::current_state()->allocator->allocate(sizeof(csl_archive_directory), 16);
    if (!block) return nullptr;
    csl_archive_directory* node = new (block) csl_archive_directory();
    node->name = name;
    node->parent = parent;
    return node;
}

void free_node(csl_archive_directory* node)
{
    node->~csl_archive_directory();
    sl::current_state()->allocator->free(node);
}

// Drops one reference of a node; at 0 the node is unlinked from its parent (which drops the
// parent's link reference in turn) and freed.
void drop_node(csl_archive_directory* node)
{
    while (node) {
        if (--node->reference_count > 0) return;
        if (!node->children.empty() || !node->archives.empty())
            sl::check_failed(sl::check_kind::ASSERT, kArchiveSource, 742);
        csl_archive_directory* parent = node->parent;
        if (parent) parent->children.erase(node, node->name);
        else registry_root() = nullptr;
        free_node(node);
        node = parent;
    }
}

// The node reached from the root through all names, or null.
csl_archive_directory* walk(const csl_archive_name* names, uint32_t count)
{
    csl_archive_directory* node = registry_root();
    for (uint32_t i = 0; node && i < count; ++i) node = node->children.find(names[i]);
    return node;
}

bool split_into(sl::archive_name_list_t* list, const char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        size_t j = i;
        while (j < length && text[j] != '/') ++j;
        const size_t n = j - i;
        if (n != 0 && !(n == 1 && text[i] == '.')) {
            csl_archive_name name;
            name.set(text + i, n);
            if (!list->emplace_back(name)) return false;
        }
        i = j + 1;
    }
    return true;
}

// Copies a path into a 1040-byte buffer and drops one trailing "/"; its length.
size_t copy_path(char (&buffer)[csl_archive::kPathSize], const char* path)
{
    std::strncpy(buffer, path ? path : "", sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = 0;
    size_t length = std::strlen(buffer);
    if (length && buffer[length - 1] == '/') buffer[--length] = 0;
    return length;
}

}  // namespace

namespace archive_detail {

recursive_rwspinlock_t& registry_lock()
{
    // The shared state keeps the registry lock as a bare lock word on its own line; every
    // lock kind is that one word, used here as the recursive reader-writer lock.
    lock_word_t& word = sl::current_state()->archive_registry_lock.lock;
    return static_cast<recursive_rwspinlock_t&>(word);
}

}  // namespace archive_detail

namespace sl {

bool archive_split_names(archive_name_list_t* list, const char* directory)
{
    return split_into(list, directory, std::strlen(directory));
}

bool archive_split_path(csl_archive_name* out_name, archive_name_list_t* out_list, const char* path)
{
    char buffer[csl_archive::kPathSize];
    const size_t length = copy_path(buffer, path);
    const char* slash = std::strrchr(buffer, '/');
    const char* last = slash ? slash + 1 : buffer;
    out_name->set(last, std::strlen(last));
    return split_into(out_list, buffer, slash ? size_t(slash - buffer) : 0) && length < csl_archive::kPathSize;
}

}  // namespace sl

// ---- registration ----

HRESULT csl_archive_directory::register_archive(csl_archive* archive, const sl::archive_name_list_t& names)
{
    write_guard guard;
    if (archive->flags & ARCHIVE_REGISTERED) return E_FAIL;
    csl_archive_directory*& root = registry_root();
    if (!root) {
        csl_archive_name dot;
        dot.set(".", 1);
        root = new_node(dot, nullptr);
        if (!root) return E_FAIL;
    }
    // Count one reference on every node left on the way down, creating missing children
    // (a new child counts one more on its parent once linked in).
    csl_archive_directory* node = root;
    uint32_t counted = 0;
    bool failed = false;
    for (uint32_t i = 0; i < names.count; ++i) {
        csl_archive_directory* child = node->children.find(names[i]);
        ++node->reference_count;
        ++counted;
        if (!child) {
            child = new_node(names[i], node);
            if (!child) {
                failed = true;
                break;
            }
            node->children.insert(child, child->name);
            ++node->reference_count;
        }
        node = child;
    }
    if (!failed && node->archives.insert(archive, archive->name)) {
        ++node->reference_count;
        archive->node = node;
        archive->flags |= ARCHIVE_REGISTERED;
        return 0;
    }
    // Undo: drop the references counted on the way down, from the deepest node up, so that
    // nodes made for this registration go again.
    csl_archive_directory* path[sl::kArchiveMaxNames + 1];
    csl_archive_directory* n = root;
    for (uint32_t i = 0; i < counted; ++i) {
        path[i] = n;
        n = n->children.find(names[i]);
    }
    if (counted == names.count && n && n->reference_count == 0) {
        // A fresh last node that holds nothing: unlinking it drops its parent's link reference.
        drop_node(n);
    }
    for (uint32_t i = counted; i-- > 0;) drop_node(path[i]);
    return E_FAIL;
}

HRESULT csl_archive_directory::unregister_archive(csl_archive* archive)
{
    if (!(archive->flags & ARCHIVE_REGISTERED) || !archive->node) return E_FAIL;
    csl_archive_directory* node = archive->node;
    node->archives.erase(archive, archive->name);
    // The archive's own reference and one reference per node on the way down from the root.
    csl_archive_directory* ancestors[sl::kArchiveMaxNames + 1];
    uint32_t depth = 0;
    for (csl_archive_directory* p = node->parent; p && depth <= sl::kArchiveMaxNames; p = p->parent)
        ancestors[depth++] = p;
    drop_node(node);
    for (uint32_t i = 0; i < depth; ++i) drop_node(ancestors[i]);
    archive->flags &= ~ARCHIVE_REGISTERED;
    archive->node = nullptr;
    return 0;
}

bool csl_archive_directory::find_archive(const sl::archive_name_list_t& names, const csl_archive_name& name)
{
    read_guard guard;
    const csl_archive_directory* node = walk(names.data, names.count);
    return node && node->archives.find(name) != nullptr;
}

// ---- the path lookup ----

int32_t csl_archive_directory::find_path(sl::handle_t* out_archive, int32_t* out_file_id, const char* path)
{
    sl::archive_name_list_t names;
    if (!path || !sl::archive_split_names(&names, path)) return -1;
    if (names.count < 2) return -1;
    read_guard guard;
    csl_archive_directory* node = registry_root();
    if (!node) return -1;
    for (uint32_t i = 0; i + 1 < names.count; ++i) {
        csl_archive* archive = node->archives.find(names[i]);
        if (archive) {
            int32_t id = -1;
            if (archive->find_file(names.data, names.count, i + 1, &id) == 0) {
                if (out_archive) *out_archive = archive->handle;
                if (out_file_id) *out_file_id = id;
                return 0;
            }
            if (out_file_id) *out_file_id = -1;
        }
        csl_archive_directory* child = node->children.find(names[i]);
        if (!child) {
            if (archive && archive->exclusive()) {
                if (out_archive) *out_archive = archive->handle;
                return 1;
            }
            return -1;
        }
        node = child;
    }
    return -1;
}

HRESULT csl_archive_directory::resolve_directory(csl_archive* archive, const char* path, uint32_t* out_directory_id)
{
    char buffer[csl_archive::kPathSize];
    copy_path(buffer, path);
    sl::archive_name_list_t names;
    if (!sl::archive_split_names(&names, buffer)) return E_FAIL;
    read_guard guard;
    const csl_archive_directory* chain[sl::kArchiveMaxNames + 1];
    uint32_t depth = 0;
    for (const csl_archive_directory* n = archive->node; n && n->parent; n = n->parent) {
        if (depth > sl::kArchiveMaxNames) return E_FAIL;
        chain[depth++] = n;
    }
    if (!archive->node || names.count <= depth) return E_FAIL;
    for (uint32_t i = 0; i < depth; ++i)
        if (!(names[i] == chain[depth - 1 - i]->name)) return E_FAIL;
    if (depth + 1 == names.count) {
        *out_directory_id = 0;
        return 0;
    }
    return archive->find_directory(names.data, depth + 1, names.count, out_directory_id);
}

// ---- the archives of a directory, for the file search ----

namespace sl {

bool archive_handle_list_t::push_back(handle_t handle)
{
    if (count == capacity) {
        // Half the capacity again, rounded up to 16 entries, at least 16.
        uint32_t grown = (capacity + capacity / 2 + 15) & ~15u;
        if (grown < 16) grown = 16;
        handle_t* bigger = static_cast<handle_t*>(::operator new(sizeof(handle_t) * size_t(grown), std::nothrow));
        if (!bigger) {
            print(QEL_SL_TAG "%s new[] failed arrays = %d\n", "qel::csl_archive_directory::list_directory",
                  int(grown));
            check_failed(check_kind::NRETAIL_BREAK, kArchiveSource, 0);
            return false;
        }
        if (count) std::memcpy(bigger, items, sizeof(handle_t) * count);
        ::operator delete(items);
        items = bigger;
        capacity = grown;
    }
    items[count++] = handle;
    return true;
}

void archive_handle_list_t::release()
{
    ::operator delete(items);
    items = nullptr;
    capacity = 0;
    count = 0;
}

}  // namespace sl

namespace {

// Appends every archive registered at a node, in name order.
bool append_archives(sl::archive_handle_list_t* list, const csl_archive_directory* node)
{
    csl_archive_directory::archive_tree::trace_t trace;
    for (csl_archive* a = node->archives.leftmost(&trace); a; a = node->archives.next(&trace))
        if (!list->push_back(a->handle)) return false;
    return true;
}

}  // namespace

HRESULT csl_archive_directory::list_directory(sl::handle_t* out_archive, sl::archive_handle_list_t* list,
                                              const char* path)
{
    *out_archive = 0;
    char buffer[csl_archive::kPathSize];
    copy_path(buffer, path);
    sl::archive_name_list_t names;
    sl::archive_split_names(&names, buffer);
    read_guard guard;
    const csl_archive_directory* node = registry_root();
    if (!node) return 0;
    if (names.count == 0) return append_archives(list, node) ? 0 : E_FAIL;
    for (uint32_t i = 0; i < names.count; ++i) {
        // An archive named after this component that holds the rest of the path as a
        // directory serves it; a deeper one overrides it.
        csl_archive* archive = node->archives.find(names[i]);
        if (archive && archive->find_directory(names.data, i + 1, names.count, nullptr) == 0)
            *out_archive = archive->handle;
        const csl_archive_directory* child = node->children.find(names[i]);
        if (!child) break;
        if (i + 1 == names.count) return append_archives(list, child) ? 0 : E_FAIL;
        node = child;
    }
    return 0;
}

// ---- archive lifetime ----

int32_t csl_archive::release()
{
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    lock.lock();
    if (reference_count < 1) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kArchiveSource, 402);
    const int32_t count = --reference_count;
    if (count > 0) {
        lock.unlock();
        return count;
    }
    // The last reference. The handle goes first: a completion of the base file that comes
    // from now on no longer finds the archive, and no path leads to it.
    sl::handle_release(handle);
    handle = 0;
    csl_archive_directory::unregister_archive(this);
    lock.unlock();
    // Closing the base file waits for its completions in flight, and those take the registry
    // lock: it is closed without holding it.
    archive_detail::close_base_file(this);
    lock.lock();
    delete this;
    lock.unlock();
    return 0;
}

csl_archive::~csl_archive()
{
    // Runs under the registry lock that release() holds; the base file is closed already
    // unless the archive never got that far.
    csl_archive_directory::unregister_archive(this);
    archive_detail::close_base_file(this);
    sl::critical_section_finalize(&report_section_);
    if ((flags & ARCHIVE_OWNS_IMAGE) && header) {
        if (allocator) allocator->free(header);
        else sl::current_state()->allocator->free(header);
    }
    header = nullptr;
}

namespace sl {

csl_archive* archive_from_handle(handle_t handle)
{
    return handle ? static_cast<csl_archive*>(handle_get(handle, HANDLE_TYPE_ARCHIVE)) : nullptr;
}

csl_archive* archive_acquire(handle_t handle)
{
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    lock.lock();
    csl_archive* archive = archive_from_handle(handle);
    if (archive) ++archive->reference_count;
    lock.unlock();
    return archive;
}

HRESULT archive_release(handle_t handle)
{
    csl_archive* archive = archive_acquire(handle);
    if (!archive) return E_FAIL;
    // The holder of the handle gives it back: the load it started reports no more.
    archive->cancel_report();
    archive->release();
    archive->release();
    return 0;
}

HRESULT archive_register(handle_t handle)
{
    csl_archive* archive = archive_from_handle(handle);
    if (!archive) return E_FAIL;
    csl_archive_name name;
    archive_name_list_t names;
    archive_split_path(&name, &names, archive->path);
    if (csl_archive_directory::find_archive(names, name)) {
        print(QEL_SL_TAG "%s() already exist root '%s'\n", "qel::sl::archive_register", archive->path);
        return E_FAIL;
    }
    return csl_archive_directory::register_archive(archive, names);
}

HRESULT archive_unregister(handle_t handle)
{
    recursive_rwspinlock_t& lock = archive_detail::registry_lock();
    csl_archive* archive = archive_from_handle(handle);
    if (!archive) return E_FAIL;
    lock.lock();
    const HRESULT r = csl_archive_directory::unregister_archive(archive);
    lock.unlock();
    return r;
}

HRESULT archive_get_info(archive_info_t* out, handle_t handle)
{
    csl_archive* archive = archive_from_handle(handle);
    if (!archive) {
        *out = {ARCHIVE_FAILED | uint8_t(ARCHIVE_ERROR_NOTOPENED), 0, nullptr, nullptr};
        return E_FAIL;
    }
    *out = {archive->flags, archive->data_size, archive->path, archive->header};
    return 0;
}

HRESULT archive_get_file_info(archive_file_info_t* out, handle_t handle, uint32_t file_id)
{
    csl_archive* archive = archive_from_handle(handle);
    const archive_file_info_t* info = archive ? archive->file_info(file_id) : nullptr;
    if (!info) {
        std::memset(out, 0, sizeof(*out));
        return E_FAIL;
    }
    *out = *info;
    return 0;
}

HRESULT archive_set_header(handle_t handle, void* image)
{
    csl_archive* archive = archive_from_handle(handle);
    if (!archive) return E_FAIL;
    if ((archive->flags & ARCHIVE_REGISTERED) && image != archive->header) return E_FAIL;
    return archive->rebase_header(image);
}

int32_t archive_find_path(handle_t* out_archive, int32_t* out_file_id, const char* path)
{
    return csl_archive_directory::find_path(out_archive, out_file_id, path);
}

// ---- "HARD" listing handles ----

namespace {

struct archive_listing_t {
    char tag[4];  // "HARD"
    handle_t archive;
    uint32_t directory_id;
    uint32_t counter;
};
static_assert(sizeof(archive_listing_t) == 16);

archive_listing_t* listing_from_handle(handle_t handle)
{
    archive_listing_t* l = handle ? static_cast<archive_listing_t*>(handle_get(handle, kHandleTypeListing)) : nullptr;
    return (l && std::memcmp(l->tag, "HARD", 4) == 0) ? l : nullptr;
}

}  // namespace

handle_t* archive_directory_open(handle_t* out_handle, handle_t archive_handle, const char* path)
{
    *out_handle = 0;
    csl_archive* archive = archive_from_handle(archive_handle);
    uint32_t directory = 0;
    if (!archive || csl_archive_directory::resolve_directory(archive, path, &directory) != 0) return out_handle;
    isl_allocator* allocator = current_state()->allocator;
    auto* listing = static_cast<archive_listing_t*>(allocator->allocate(sizeof(archive_listing_t), 16));
    if (!listing) return out_handle;
    std::memcpy(listing->tag, "HARD", 4);
    listing->archive = archive_handle;
    listing->directory_id = directory;
    listing->counter = 0;
    handle_create(out_handle, listing, kHandleTypeListing);
    if (*out_handle == 0) allocator->free(listing);
    return out_handle;
}

HRESULT archive_directory_read(archive_directory_entry_t* entry, handle_t listing_handle)
{
    archive_listing_t* listing = listing_from_handle(listing_handle);
    if (!listing) return E_FAIL;
    csl_archive* archive = archive_from_handle(listing->archive);
    if (!archive) return E_FAIL;
    return archive->read_directory_entry(entry, listing->directory_id, listing->counter++);
}

HRESULT archive_directory_close(handle_t listing_handle)
{
    archive_listing_t* listing = listing_from_handle(listing_handle);
    if (!listing) return E_FAIL;
    handle_release(listing_handle);
    current_state()->allocator->free(listing);
    return 0;
}

}  // namespace sl
}  // namespace qel
