// Inside libkovra-platform.so only: the stand-in's Direct3D objects shared between the
// device source and the DXGI source.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kovra_d3d11.h"

namespace kp3d {

// Objects of the stand-in alive now (kp_d3d11_live_objects).
extern std::atomic<uint64_t> g_live;

// Exact reference counting for one interface; Self is the final class.
template <class Self, class Iface>
struct ComObject : Iface {
    std::atomic<ULONG> refs{1};
    ComObject() { ++g_live; }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    ~ComObject() { --g_live; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG n = --refs;
        if (n == 0) delete static_cast<Self*>(this);
        return n;
    }
};

inline bool guid_is(const GUID& a, const GUID& b) { return kp_guid_equal(a, b); }

// A lock held for a few loads and copies at most: two atomic operations where a mutex costs two
// library calls (the SDK reads a context's private data at every target binding).
class SpinLock {
public:
    void lock()
    {
        while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Private data of an object: bytes or an interface (holding one reference) per identifier.
class PrivateData {
public:
    PrivateData() = default;
    PrivateData(const PrivateData&) = delete;
    PrivateData& operator=(const PrivateData&) = delete;
    ~PrivateData();
    HRESULT get(const GUID& guid, UINT* size, void* data);
    HRESULT set(const GUID& guid, UINT size, const void* data);
    HRESULT set_interface(const GUID& guid, IUnknown* data);

private:
    struct Entry {
        GUID guid;
        std::vector<uint8_t> bytes;
        IUnknown* object = nullptr;
    };
    using Table = std::vector<Entry>;
    // The entries with one changed (under the lock): a copy of the published table.
    Table changed_table(const GUID& removed);
    void publish(Table table);
    // Writers publish a new table under the lock; a published table is never changed and stays
    // until the object goes, so bytes are read from the newest one without the lock (the SDK
    // reads a context's private data at every target binding). An interface is handed out under
    // the lock: its reference is taken before a writer may release it.
    SpinLock lock_;
    std::atomic<const Table*> table_{nullptr};
    std::vector<std::unique_ptr<Table>> tables_;  // every table published
};

// Makes a device with its immediate context (each with one reference for the caller).
HRESULT create_device(UINT flags, ID3D11Device** device, ID3D11DeviceContext** context);
// Makes the back buffer of a swap chain on a device: a render-target texture with one reference.
HRESULT create_back_buffer(ID3D11Device* device, UINT width, UINT height, DXGI_FORMAT format,
                           DXGI_SAMPLE_DESC samples, ID3D11Texture2D** texture);
// Flushes a device's immediate context: results of ended queries become available.
void flush_device(ID3D11Device* device);
// The stand-in's formats: known to it at all, and its format-support bits.
bool format_known(UINT format);
UINT format_support_bits(UINT format);
// Stores a message in a device's info queue.
void device_message(ID3D11Device* device, const char* text);

// One parameter of a signature chunk; the name points into the code the parse was given.
struct SignatureParameter {
    const char* name;
    UINT index, system_value, component_type, reg;
    uint8_t mask, rw_mask;
};
// What the stand-in reads of shader byte code (see D3DReflect in kovra_d3d11.h).
struct ShaderCode {
    UINT version = 0;
    UINT stage = 0;  // program type
    std::vector<SignatureParameter> inputs, outputs;
    UINT control_points = 0;
    UINT group[3] = {0, 0, 0};
};
// Checks every size, offset, count and name of the byte code; false with the reason.
bool parse_shader_code(const void* code, SIZE_T size, ShaderCode* out, std::string* fault);
const char* stage_name(UINT stage);

}  // namespace kp3d
