// The few COM services of the shell: per-thread start-up, the task allocator with the shell's
// allocator interface over it, and the shell link object, which reads symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/kovra_ui.h"
#include "platform/fs_internal.h"

namespace {

// Counts COM starts per thread, hands out one process-wide allocator and creates shell links by
// class id. CoCreateInstance works only on a thread whose count is above zero. A link has to be
// loaded before use, since Resolve and GetPath work on the target that Load stored. The allocator
// object forwards to CoTaskMemAlloc and CoTaskMemFree, so blocks from either route can be released
// through the other.
thread_local uint32_t t_com_starts = 0;

struct ShellAllocator final : IMalloc {
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        const bool known = kp_guid_equal(iid, IID_IUnknown) || kp_guid_equal(iid, IID_IMalloc);
        *out = known ? this : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    // The shell's allocator lives as long as the process.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void Free(void* block) override { CoTaskMemFree(block); }
};

// A shell link over a symbolic link: Load reads where it points, Resolve checks that the
// target is there, GetPath reports it.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        // A query for IUnknown gets the same address as one for IShellLinkA, whichever interface
        // it came through, so clients can compare identities.
        if (kp_guid_equal(iid, IID_IUnknown) || kp_guid_equal(iid, IID_IShellLinkA)) {
            *out = static_cast<IShellLinkA*>(this);
        } else if (kp_guid_equal(iid, IID_IPersistFile)) {
            *out = static_cast<IPersistFile*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Load(const char16_t* path, DWORD) override
    {
        if (!path) return E_POINTER;
        const std::string link = kp_fs_path(kp_fs_utf8(path).c_str());
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(link, ec);
        // A path that exists but is no symbolic link ends as E_FAIL. On either failure the target
        // of an earlier Load stays.
        if (ec) return ec.value() == ENOENT ? HRESULT_FILE_NOT_FOUND : E_FAIL;
        // A relative target counts from the link's own folder: "../c" read from "/a/b/link"
        // becomes "/a/b/../c", then "/a/c" below.
        if (target.is_relative()) target = std::filesystem::path(link).parent_path() / target;
        target_ = target.lexically_normal().string();
        return S_OK;
    }

    HRESULT Resolve(HWND, DWORD) override
    {
        struct stat st;
        if (target_.empty()) return E_FAIL;
        return ::stat(target_.c_str(), &st) == 0 ? S_OK : HRESULT_FILE_NOT_FOUND;
    }

    HRESULT GetPath(char* path, int capacity, WIN32_FIND_DATAA*, DWORD) override
    {
        if (!path || capacity <= 0) return E_INVALIDARG;
        // A long target is cut to fit and still reported as S_OK: with capacity 4, "/a/bc" comes
        // back as "/a/".
        const size_t n = std::min(target_.size(), size_t(capacity - 1));
        std::memcpy(path, target_.data(), n);
        path[n] = '\0';
        return target_.empty() ? S_FALSE : S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
    std::string target_;
};

}  // namespace

KP_API HRESULT CoInitializeEx(void*, DWORD) { return ++t_com_starts == 1 ? S_OK : S_FALSE; }

KP_API void CoUninitialize()
{
    // Without the test a surplus call would wrap the unsigned count, and the thread would look
    // started.
    if (t_com_starts > 0) --t_com_starts;
}

KP_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (t_com_starts == 0) return CO_E_NOTINITIALIZED;
    if (!kp_guid_equal(clsid, CLSID_ShellLink) || outer || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    auto* link = new ShellLink();
    // The new object starts with one reference. Success adds the caller's, and the Release below
    // drops the first; after a failed query that Release deletes the object.
    const HRESULT result = link->QueryInterface(iid, out);
    link->Release();
    return result;
}

// malloc(0) may return null, which a caller would read as out of memory, so at least one byte is
// requested.
KP_API void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

KP_API void CoTaskMemFree(void* block) { std::free(block); }

KP_API HRESULT SHGetMalloc(IMalloc** out)
{
    static ShellAllocator allocator;
    if (!out) return E_INVALIDARG;
    *out = &allocator;
    return S_OK;
}
