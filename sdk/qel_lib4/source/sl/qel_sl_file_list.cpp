// The directory listing of the SDK's string list, over the SDK file search.
#include "sl/qel_sl_file_list.h"

#include <cstring>

#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_findfile.h"
#include "sl/qel_sl_path.h"

namespace qel {
namespace sl {

namespace {

// Collects the paths that match a pattern into a string list. list_pattern first adds the matches
// of one directory and then, if asked to recurse, calls itself for each subdirectory with the same
// file part. The found paths keep the directory part of the pattern in front.
constexpr uint32_t kEntryFile = 1;
constexpr uint32_t kEntryDirectory = 2;

// Calls `take` for every entry of a search pattern.
template <class F>
void for_each_entry(const char* pattern, F&& take)
{
    handle_t search = 0;
    findfile_open(&search, pattern);
    if (!search) return;
    findfile_data_t entry;
    while (findfile_next(&entry, search) == S_OK) take(entry);
    findfile_close(search);
}

void list_pattern(t_instance_list* list, const char* pattern, uint32_t flags)
{
    char directory[kPathSize];
    char file_part[kPathSize];
    path_get_part(directory, kPathSize, pattern, PATH_PART_DIRECTORY);
    path_get_part(file_part, kPathSize, pattern, PATH_PART_FILE_NAME);

    for_each_entry(pattern, [&](const findfile_data_t& entry) {
        const bool wanted =
            entry.kind == kEntryFile || (entry.kind == kEntryDirectory && (flags & FILE_LIST_DIRECTORIES));
        char path[kPathSize];
        if (wanted && format_path(path, "%s%s", directory, entry.name) > 0) list->push_back(t_string<char>(path));
    });
    if (!(flags & FILE_LIST_RECURSIVE)) return;

    char all[kPathSize];
    if (format_path(all, "%s*.*", directory) == 0) return;
    for_each_entry(all, [&](const findfile_data_t& entry) {
        // Following "." or ".." would search the same directories again without end.
        if (entry.kind != kEntryDirectory || std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0)
            return;
        char sub_pattern[kPathSize];
        if (format_path(sub_pattern, "%s%s/%s", directory, entry.name, file_part) > 0)
            list_pattern(list, sub_pattern, flags);
    });
}

}  // namespace

// Returns true when the list is empty afterwards, so true means nothing was found; entries kept
// from before count as well. A null pattern is searched as an empty one.
bool file_list_fill(t_instance_list* list, const char* pattern, uint32_t flags)
{
    if (!(flags & FILE_LIST_KEEP)) list->free_all();
    char path[kPathSize];
    text_copy_bounded(path, kPathSize, pattern ? pattern : "");
    list_pattern(list, path, flags);
    return list->count() == 0;
}

t_instance_list* file_list_create(const char* pattern, uint32_t flags)
{
    t_instance_list* list = t_instance_list::create();
    if (list) file_list_fill(list, pattern, flags);
    return list;
}

void file_list_delete(t_instance_list* list) { t_instance_list::destroy(list); }

}  // namespace sl
}  // namespace qel
