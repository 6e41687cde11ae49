// Files behind handles: opening and creating with Windows' dispositions and sharing rules,
// positioning, sizes and the 16-bit compatible open.
#include <cerrno>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_internal.h"
#include "platform/kovra_fs.h"
#include "platform/kp_object.h"

namespace {

// Opens files for the Windows calls and hands them out as handles from the shared handle table. A
// request passes through open_file, which opens the descriptor, checks it against the registry of
// opens under one lock, wraps it in a KpFile, truncates if asked and only then creates the handle.
// The KpFile keeps its registry entry for as long as it lives, so sharing is enforced until the
// last reference goes. Positioning and size calls look the KpFile up again by handle and work on
// its descriptor.
constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
// GENERIC_ALL is in both masks, so asking for it alone sets both reads and writes.
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// What one open of a file asks for and shares; the registry of all opens checks new ones.
struct OpenRecord {
    // Device and inode together identify the file, so two paths or hard links to one file are
    // checked against each other.
    dev_t device;
    ino_t inode;
    bool reads;
    bool writes;
    DWORD share;
};

// Guards the list of opens; open_file holds it across check and insertion, and ~KpFile while
// erasing.
std::mutex g_opens_lock;
std::list<OpenRecord>& opens()
{
    // A std::list, because each KpFile keeps an iterator to its own record, which must stay valid
    // while other records come and go.
    static std::list<OpenRecord> list;
    return list;
}

// Two opens conflict when one reads or writes what the other does not share. An open that
// neither reads nor writes takes no part in sharing.
bool conflicts(const OpenRecord& a, const OpenRecord& b)
{
    if (!(a.reads || a.writes) || !(b.reads || b.writes)) return false;
    // Checked both ways: if a reads and shares only FILE_SHARE_READ, a b that writes conflicts
    // even when b itself shares everything.
    return (a.reads && !(b.share & FILE_SHARE_READ)) || (a.writes && !(b.share & FILE_SHARE_WRITE)) ||
           (b.reads && !(a.share & FILE_SHARE_READ)) || (b.writes && !(a.share & FILE_SHARE_WRITE));
}

// An open file: the descriptor and its entry in the registry of opens.
struct KpFile : KpDescriptor {
    // Passing true makes the base the owner of the descriptor, so its destructor closes it.
    KpFile(int fd, std::list<OpenRecord>::iterator record, bool reads, bool writes)
        : KpDescriptor(fd, true), record(record), reads(reads), writes(writes)
    {
    }
    // Runs when the last reference goes, not at the first CloseHandle of a duplicated handle; the
    // record goes first, then the base closes the descriptor.
    ~KpFile() override
    {
        std::lock_guard<std::mutex> lock(g_opens_lock);
        opens().erase(record);
    }
    BOOL write(const void* data, DWORD size, DWORD* written) override
    {
        // Refused here from the access asked for at the open, before any system call is made.
        if (!writes) return denied(written);
        return KpDescriptor::write(data, size, written);
    }
    BOOL read(void* data, DWORD size, DWORD* read) override
    {
        if (!reads) return denied(read);
        return KpDescriptor::read(data, size, read);
    }
    BOOL flush() override
    {
        // EINVAL means the descriptor does not support syncing, which counts as a successful
        // flush.
        if (::fdatasync(fd) == 0 || errno == EINVAL) return 1;
        SetLastError(kp_fs_error(errno));
        return 0;
    }
    static BOOL denied(DWORD* count)
    {
        if (count) *count = 0;
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }

    std::list<OpenRecord>::iterator record;
    bool reads;
    bool writes;
};

HANDLE fail_open(DWORD code)
{
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// The Windows code of a failed open: a missing directory on the way is a missing path.
DWORD open_error(int err, const std::string& path)
{
    if (err != ENOENT) return kp_fs_error(err);
    const size_t cut = path.rfind('/');
    // With no slash, or only a leading one, the directory is the current one or the root, so just
    // the file can be missing. For "a/b/c.txt" cut is 3 and "a/b" is looked up.
    if (cut == std::string::npos || cut == 0) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    return ::stat(path.substr(0, cut).c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Opens `path` by the disposition (only a file: see kp_fs_open_plain); `existed` tells whether
// the file was there before, `st` receives its status.
int open_by_disposition(const std::string& path, int mode, DWORD disposition, bool* existed, struct stat* st)
{
    // Only the default case can loop; the others return at once. On failure errno is left for the
    // caller to translate.
    for (;;) {
        int fd;
        switch (disposition) {
        case CREATE_NEW:
            *existed = false;
            return kp_fs_open_plain(path, mode | O_CREAT | O_EXCL, 0666, st);
        case OPEN_EXISTING:
        case TRUNCATE_EXISTING:
            *existed = true;
            return kp_fs_open_plain(path, mode, 0, st);
        default:  // CREATE_ALWAYS, OPEN_ALWAYS: create, or open what is there
            // O_EXCL comes first because plain O_CREAT would not tell a new file from one already
            // there, and the caller needs `existed` for truncation and the last error.
            fd = kp_fs_open_plain(path, mode | O_CREAT | O_EXCL, 0666, st);
            if (fd >= 0 || errno != EEXIST) {
                *existed = false;
                return fd;
            }
            fd = kp_fs_open_plain(path, mode, 0, st);
            if (fd >= 0 || errno != ENOENT) {
                *existed = true;
                return fd;
            }
            break;  // removed in between: try again
        }
    }
}

// Opens a file; `check_sharing` is false only for the compatible open.
HANDLE open_file(const char* path, DWORD access, DWORD share, DWORD disposition, bool check_sharing)
{
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail_open(ERROR_INVALID_PARAMETER);
    const bool reads = (access & kReadAccess) != 0;
    const bool writes = (access & kWriteAccess) != 0;
    // Truncating needs a descriptor open for writing, so this is refused before the file is
    // touched.
    if (disposition == TRUNCATE_EXISTING && !writes) return fail_open(ERROR_INVALID_PARAMETER);
    const std::string p = kp_fs_path(path);
    if (p.empty()) return fail_open(ERROR_PATH_NOT_FOUND);

    // Access that neither reads nor writes still opens read-only, as a descriptor needs some mode;
    // KpFile::read then refuses because reads is false.
    int mode = (writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
    bool existed = false;
    struct stat st;
    int fd = open_by_disposition(p, mode, disposition, &existed, &st);
    if (fd < 0) {
        if (errno == EEXIST) return fail_open(ERROR_FILE_EXISTS);
        if (errno == EISDIR) return fail_open(ERROR_ACCESS_DENIED);
        return fail_open(open_error(errno, p));
    }

    std::list<OpenRecord>::iterator record;
    {
        // Check and insertion share one lock hold; otherwise two conflicting opens could both pass
        // before either was recorded.
        std::lock_guard<std::mutex> lock(g_opens_lock);
        OpenRecord wanted{st.st_dev, st.st_ino, reads, writes, share};
        // An open that skips the check is still recorded, so later checked opens are measured
        // against it.
        if (check_sharing) {
            for (const OpenRecord& other : opens()) {
                if (other.device == wanted.device && other.inode == wanted.inode && conflicts(wanted, other)) {
                    ::close(fd);
                    return fail_open(ERROR_SHARING_VIOLATION);
                }
            }
        }
        opens().push_front(wanted);
        record = opens().begin();
    }
    // Truncation waits until the sharing check has passed.
    auto file = std::make_shared<KpFile>(fd, record, reads, writes);
    // On failure `file` goes out of scope, which closes the descriptor and erases the record.
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ::ftruncate(fd, 0) != 0) {
        return fail_open(kp_fs_error(errno));
    }
    HANDLE h = kp_handle_create(file);
    if (!h) return INVALID_HANDLE_VALUE;
    // Set last, since earlier steps may change it. OPEN_ALWAYS on a present file gives a valid
    // handle with ERROR_ALREADY_EXISTS; OPEN_EXISTING gives ERROR_SUCCESS.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                           : ERROR_SUCCESS);
    return h;
}

}  // namespace

// The security attributes, flags and template handle are ignored.
KP_API HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void*, DWORD disposition, DWORD, HANDLE)
{
    return open_file(path, access, share, disposition, true);
}

KP_API HANDLE CreateFileW(const char16_t* path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags_and_attributes, HANDLE template_file)
{
    const std::string narrow = kp_fs_utf8(path);
    // A null path is passed on as null, not as the empty text of its conversion.
    return CreateFileA(path ? narrow.c_str() : nullptr, access, share, security, disposition, flags_and_attributes,
                       template_file);
}

// Works out the absolute target itself and then seeks with SEEK_SET, so a target before the start
// gets its own error and leaves the position unmoved. In a 100-byte file, FILE_END with -30 moves
// to 70, while -130 gives -30 and fails.
KP_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method)
{
    std::shared_ptr<KpFile> f = kp_handle_as<KpFile>(file);
    if (!f) return 0;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int64_t origin = 0;
    struct stat st;
    if (whence == SEEK_CUR) {
        origin = ::lseek(f->fd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        origin = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
    }
    if (origin < 0) {
        SetLastError(kp_fs_error(errno));
        return 0;
    }
    // Only a positive distance can overflow, because origin is not negative here.
    if (distance.QuadPart > 0 && origin > INT64_MAX - distance.QuadPart) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (origin + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return 0;
    }
    const off_t moved = ::lseek(f->fd, origin + distance.QuadPart, SEEK_SET);
    if (moved < 0) {
        SetLastError(kp_fs_error(errno));
        return 0;
    }
    if (position) position->QuadPart = moved;
    return 1;
}

KP_API BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    std::shared_ptr<KpFile> f = kp_handle_as<KpFile>(file);
    if (!f) return 0;
    struct stat st;
    if (!size || ::fstat(f->fd, &st) != 0) {
        SetLastError(size ? kp_fs_error(errno) : ERROR_INVALID_PARAMETER);
        return 0;
    }
    size->QuadPart = st.st_size;
    return 1;
}

KP_API HFILE _lopen(const char* path, int32_t mode)
{
    if (mode != OF_READ) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    HANDLE h = open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false);
    // The largest handle value is kMaxHandles * 4, or 4194304, so the narrowing loses nothing.
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(reinterpret_cast<intptr_t>(h));
}
