// Developer tools: temporary files and folders, and unpacking an archive to disk.
#include "sl/qel_sl_devtools.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "platform/kovra_fs.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file_list.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_time.h"

namespace put {

namespace {

constexpr uint32_t kPathSize = 1040;
constexpr uint32_t kLoadAligned16Unpacked = 0x80000010u;  // 16-byte alignment, SLLZ unpacked

// The temporary folder (with its closing separator) into 1040 bytes; false when unknown.
bool temp_folder(char (&folder)[kPathSize])
{
    const DWORD length = GetTempPathA(kPathSize, folder);
    return length > 0 && length < kPathSize;
}

// Makes a new file (with an extension) or folder (without) under a unique name: the process
// id and a counter that moves on past every name that could not be made, for a bounded
// number of names. The path, or the empty string.
qel::string_t* make_temp_item(qel::string_t* out, const char* prefix, const char* extension)
{
    out->clear();
    char folder[kPathSize];
    if (!temp_folder(folder)) return out;
    if (!prefix) prefix = "";
    const unsigned int process = GetCurrentProcessId();
    unsigned long long counter = qel::sl::performance_counter();
    for (uint32_t tries = 0; tries < kTempTries; ++tries, ++counter) {
        char path[kPathSize];
        const int32_t length = extension
                                   ? qel::sl::format_path(path, "%s%s%08x%016llx.%s", folder, prefix, process, counter,
                                                          extension)
                                   : qel::sl::format_path(path, "%s%s%08x%016llx", folder, prefix, process, counter);
        if (length == 0) return out;  // the name does not fit, nor will the next one
        qel::sl::path_to_forward_slashes(path);
        if (extension) {
            void* file = qel::sl::file_open_ex(path, GENERIC_WRITE, CREATE_NEW, qel::sl::FILE_OPEN_TEMPORARY);
            if (!file) continue;
            qel::sl::file_handle_close(file);
            *out = qel::string_t(path);
            return out;
        }
        if (!qel::sl::folder_create(path, true)) continue;
        qel::sl::text_copy_bounded(path + length, kPathSize - uint32_t(length), "/");
        *out = qel::string_t(path);
        return out;
    }
    return out;
}

// True when the listed path lies inside the destination: "<destination>/" followed by names
// that are neither empty, "." nor "..", and hold no "\" or ":" (drive and backslash forms
// that the file calls would take as separators or roots), and none of whose items already on
// disk is a link (writing through one would put the file wherever the link points).
bool inside_destination(const char* path, const char* destination, size_t destination_length)
{
    if (std::strncmp(path, destination, destination_length) != 0 || path[destination_length] != '/') return false;
    char prefix[kPathSize];
    if (qel::sl::text_copy_bounded(prefix, kPathSize, path) != std::strlen(path)) return false;
    const char* name = path + destination_length + 1;
    for (;;) {
        const char* end = std::strchr(name, '/');
        const size_t length = end ? size_t(end - name) : std::strlen(name);
        if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
            return false;
        for (size_t i = 0; i < length; ++i)
            if (name[i] == '\\' || name[i] == ':') return false;
        const size_t item_end = size_t(name - path) + length;
        const char kept = prefix[item_end];
        prefix[item_end] = '\0';
        const DWORD attributes = GetFileAttributesA(prefix);
        prefix[item_end] = kept;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        if (!end) return true;
        name = end + 1;
    }
}

// Writes a whole buffer to a new file on disk; true only when every byte was written.
bool write_file(const char* path, const void* data, uint32_t size)
{
    void* file = qel::sl::file_create_for_write(path);
    if (!file) return false;
    const bool written = qel::sl::file_handle_write(file, data, size) == int64_t(size);
    return qel::sl::file_handle_close(file) == S_OK && written;
}

}  // namespace

qel::string_t* make_temp_file(qel::string_t* out, const char* prefix, const char* extension)
{
    return make_temp_item(out, prefix, extension ? extension : "");
}

qel::string_t* make_temp_folder(qel::string_t* out, const char* prefix) { return make_temp_item(out, prefix, nullptr); }

HRESULT make_temp_file_name(char* path, const char* prefix)
{
    qel::string_t name;
    make_temp_file(&name, prefix, "tmp");
    if (name.empty()) return E_FAIL;
    qel::sl::text_copy_bounded(path, kPathSize, name.c_str());
    return S_OK;
}

int32_t delete_temp_files(const char* prefix)
{
    char folder[kPathSize];
    char pattern[kPathSize];
    if (!temp_folder(folder) || qel::sl::format_path(pattern, "%s%s*.tmp", folder, prefix ? prefix : "") == 0) return 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int32_t count = 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[kPathSize];
        if (qel::sl::format_path(path, "%s%s", folder, data.cFileName) > 0) DeleteFileA(path);
        ++count;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return count;
}

int32_t unpack_archive(const char* destination, const char* archive)
{
    char root[kPathSize];
    if (!archive || !destination || !qel::sl::path_exists(archive)) return E_FAIL;
    size_t root_length = qel::sl::text_copy_bounded(root, kPathSize, destination);
    while (root_length > 1 && root[root_length - 1] == '/') root[--root_length] = '\0';
    char pattern[kPathSize];
    if (root_length == 0 || qel::sl::format_path(pattern, "%s/*.*", root) == 0) return E_FAIL;

    qel::sl::folder_create(root, true);
    qel::sl::handle_t handle = 0;
    qel::sl::archive_load_from_file(&handle, archive, 0, nullptr, root);
    if (!handle) return E_FAIL;

    int32_t written = 0;
    qel::t_instance_list* list = qel::sl::file_list_create(pattern, qel::sl::FILE_LIST_RECURSIVE);
    for (auto* node = list ? list->front() : nullptr; node; node = qel::t_instance_list::next(node)) {
        const char* path = node->value.c_str();
        if (!inside_destination(path, root, root_length)) continue;
        const qel::string_t folder = qel::sl::path_get_part_string(path, qel::sl::PATH_PART_DIRECTORY);
        if (!folder.empty() && !qel::sl::path_exists(folder.c_str())) qel::sl::folder_create(folder.c_str(), true);
        qel::csl_buffer* buffer = qel::sl::buffer_load(path, kLoadAligned16Unpacked, nullptr);
        if (!buffer) continue;
        // Only a file that reached the disk counts: a failed write is not reported as done.
        if (write_file(path, buffer->data, buffer->size)) ++written;
        qel::sl::buffer_release(buffer);
    }
    if (list) qel::sl::file_list_delete(list);
    qel::sl::archive_release(handle);
    return written;
}

}  // namespace put

#endif  // KOVRA_OPTIMIZED
