// Archive internals shared by the archive objects, their readers and the registry.
#pragma once

#include <cstdint>

#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_lock.h"

namespace qel {

// One node of the archive registry: the archives registered at one directory and the nodes
// of its subdirectories that lead to further archives.
class csl_archive_directory {
public:
    static constexpr size_t kLinkOffset = 0;
    // The links of an archive follow its table pointer.
    static constexpr size_t kArchiveLinkOffset = 8;

    using child_tree = t_avl_tree<csl_archive_directory, csl_archive_name,
                                  t_avl_tree_linker<csl_archive_directory, csl_archive_name, kLinkOffset>>;
    using archive_tree = t_avl_tree<csl_archive, csl_archive_name,
                                    t_avl_tree_linker<csl_archive, csl_archive_name, kArchiveLinkOffset>>;

    uint64_t tree_links[2] = {0, 0};
    csl_archive_name name;
    csl_archive_directory* parent = nullptr;
    int32_t reference_count = 0;
    child_tree children;
    archive_tree archives;

    int compare_key(const csl_archive_name& key) const { return key.compare(name); }

    static HRESULT register_archive(csl_archive* archive, const sl::archive_name_list_t& names);
    static HRESULT unregister_archive(csl_archive* archive);
    static bool find_archive(const sl::archive_name_list_t& names, const csl_archive_name& name);
    static int32_t find_path(sl::handle_t* out_archive, int32_t* out_file_id, const char* path);
    static HRESULT resolve_directory(csl_archive* archive, const char* path, uint32_t* out_directory_id);
    // The archives a file search looks into for a directory path: the archive whose root
    // holds the rest of the path goes to *out_archive (0 when none; the deepest one wins),
    // the archives registered at the path's own node are appended to the list in name order
    // (at the root node for an empty path). E_FAIL when the list could not grow.
    static HRESULT list_directory(sl::handle_t* out_archive, sl::archive_handle_list_t* list, const char* path);
};

namespace archive_detail {

// The header's counts and table offsets (host order) describe tables inside image_size bytes
// at the places the format fixes.
bool header_layout_valid(const archive_header_t& header, uint64_t image_size);
// Every directory's runs lie inside the tables, every entry's data inside data_limit, plain
// entries deliver no more than they store, and small entries stay inside one sector.
bool tables_valid(const csl_archive* archive, uint64_t data_limit);
// Decodes a stored "SLLZ" entry whole into buffer (file_size bytes); false when it fails.
bool decode_entry(const archive_file_info_t& file, void* buffer, const void* stored);

// The given allocator, or the shared state's.
isl_allocator* allocator_or_default(isl_allocator* allocator);
// A new archive of the class the open flags select (without its handle when none was left).
csl_archive* create_archive(uint32_t flags, const csl_archive_name& name, const char* path);
// The archive path of an opened file: the given name, or the file path without its extension.
void archive_path_of(char (&out)[csl_archive::kPathSize], const char* path, const char* name);
// The header size a header's first 32 bytes state, when the header lies inside a file of
// file_size bytes and fits the allocator's 32-bit sizes; else -1.
int64_t header_size_in_file(const void* image, int64_t file_size);
// A compact archive's packed header shrunk to its size through the archive's allocator (a
// failed shrink keeps the old image).
void shrink_header(csl_archive* archive);

// Cancels the base file's request and, when the archive owns it, closes it.
void close_base_file(csl_archive* archive);
// The registry lock of the current shared state (recursive reader-writer).
recursive_rwspinlock_t& registry_lock();

}  // namespace archive_detail
}  // namespace qel
