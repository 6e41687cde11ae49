// The directory listing of the SDK's string list: the paths of the entries that match a
// directory pattern, found through the SDK file search (registered archives first, then the
// operating system's directory), appended to a list of strings.
#pragma once

#include <cstdint>

#include "sl/qel_sl_string.h"

namespace qel {
namespace sl {

enum : uint32_t {
    FILE_LIST_RECURSIVE = 1u << 0,    // descend into subdirectories
    FILE_LIST_KEEP = 1u << 1,         // keep the list's nodes (otherwise it is cleared first)
    FILE_LIST_DIRECTORIES = 1u << 2,  // list directories as well as files
    // Repeat the listing until the directory did not change during it. The platform offers no
    // change notification for directories, so the listing runs once, as for a directory that
    // cannot be watched.
    FILE_LIST_STABLE = 1u << 3,
};

// Appends "<directory part><entry name>" for every entry of the pattern ("dir/*.txt"); with
// FILE_LIST_RECURSIVE also the matches of the same file-name pattern in every subdirectory,
// as "<directory part><subdirectory>/<entry name>". Paths that do not fit 1040 bytes are
// left out. True when the list is empty afterwards.
bool file_list_fill(t_instance_list* list, const char* pattern, uint32_t flags);
// A new list filled that way, or null when no list could be made.
t_instance_list* file_list_create(const char* pattern, uint32_t flags);
// Frees the list's nodes and the list.
void file_list_delete(t_instance_list* list);

}  // namespace sl
}  // namespace qel
