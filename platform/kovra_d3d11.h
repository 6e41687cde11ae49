// The platform stand-in's Direct3D 11 and DXGI: the device, its immediate context, buffers
// and textures of every dimension kept in memory with their views, queries, private data,
// format support, one adapter with one output, and swap chains whose back buffer is a
// texture. Written from what the SDK's graphics layer calls; nothing more.
//
// - Resources are memory: Map/Unmap, UpdateSubresource, copies, resolves and clears change
//   their bytes for real; a clear of a whole subresource, and a copy or resolve of one, is
//   written out only when the bytes are read (see KP_D3D11_WORK). Nothing is rasterized and
//   nothing is shown.
// - Nothing waits: a query's result is there once the context has been flushed (Flush, a
//   GetData without D3D11_ASYNC_GETDATA_DONOTFLUSH, or a Present); an occlusion query answers
//   "not ready" at the first read after End, then its count: the primitives drawn between
//   Begin and End (nothing is rasterized), or what kp_d3d11_set_occlusion_count set.
//   Timestamps are the performance counter (nanoseconds, frequency 1,000,000,000), never
//   disjoint.
// - Reference counts are exact: every interface handed out carries one reference, views
//   and the immediate context hold one on what they refer to.
// - Arguments are checked as the runtime checks them; a refusal returns E_INVALIDARG (or the
//   DXGI error named at the method), touches nothing, and stores a message in the device's
//   info queue (ID3D11InfoQueue), which tests read.
// - The output's display modes are 60 Hz by default (tests replace them with
//   kp_dxgi_set_display_modes); the system reports itself as Windows 8 or later.
#pragma once

#include <cstdint>

#include "platform/kovra_ui.h"

using UINT8 = uint8_t;
using UINT64 = uint64_t;
using FLOAT = float;
using INT = int32_t;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT CO_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x800401F1u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = static_cast<HRESULT>(0x887A000Au);

// ---- formats ------------------------------------------------------------------------------------
enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32A32_UINT = 3,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_BC7_UNORM = 98,
    DXGI_FORMAT_B4G4R4A4_UNORM = 115,
};

struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};
struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};
struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    UINT ScanlineOrdering;
    UINT Scaling;
};

// ---- resources -----------------------------------------------------------------------------------
enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};
constexpr UINT D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr UINT D3D11_BIND_INDEX_BUFFER = 0x2;
constexpr UINT D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D11_BIND_STREAM_OUTPUT = 0x10;
constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;
constexpr UINT D3D11_BIND_DEPTH_STENCIL = 0x40;
constexpr UINT D3D11_BIND_UNORDERED_ACCESS = 0x80;
constexpr UINT D3D11_CPU_ACCESS_WRITE = 0x10000;
constexpr UINT D3D11_CPU_ACCESS_READ = 0x20000;
constexpr UINT D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1;
constexpr UINT D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4;
constexpr UINT D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10;
constexpr UINT D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20;
constexpr UINT D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40;

enum D3D11_RESOURCE_DIMENSION : uint32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};
struct D3D11_TEXTURE1D_DESC {
    UINT Width;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};
struct D3D11_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};
struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};
constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;

// ---- views ---------------------------------------------------------------------------------------
enum D3D11_SRV_DIMENSION : uint32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D11_SRV_DIMENSION_BUFFEREX = 11,
};
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        struct { UINT FirstElement, NumElements; } Buffer;
        struct { UINT MostDetailedMip, MipLevels; } Texture1D;
        struct { UINT MostDetailedMip, MipLevels, FirstArraySlice, ArraySize; } Texture1DArray;
        struct { UINT MostDetailedMip, MipLevels; } Texture2D;
        struct { UINT MostDetailedMip, MipLevels, FirstArraySlice, ArraySize; } Texture2DArray;
        struct { UINT UnusedField_NothingToDefine; } Texture2DMS;
        struct { UINT FirstArraySlice, ArraySize; } Texture2DMSArray;
        struct { UINT MostDetailedMip, MipLevels; } Texture3D;
        struct { UINT MostDetailedMip, MipLevels; } TextureCube;
        struct { UINT MostDetailedMip, MipLevels, First2DArrayFace, NumCubes; } TextureCubeArray;
        struct { UINT FirstElement, NumElements, Flags; } BufferEx;
    };
};

enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};
struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        struct { UINT FirstElement, NumElements; } Buffer;
        struct { UINT MipSlice; } Texture1D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture1DArray;
        struct { UINT MipSlice; } Texture2D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture2DArray;
        struct { UINT UnusedField_NothingToDefine; } Texture2DMS;
        struct { UINT FirstArraySlice, ArraySize; } Texture2DMSArray;
        struct { UINT MipSlice, FirstWSlice, WSize; } Texture3D;
    };
};

enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE1D = 1,
    D3D11_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};
constexpr UINT D3D11_DSV_READ_ONLY_DEPTH = 0x1;
constexpr UINT D3D11_DSV_READ_ONLY_STENCIL = 0x2;
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    UINT Flags;
    union {
        struct { UINT MipSlice; } Texture1D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture1DArray;
        struct { UINT MipSlice; } Texture2D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture2DArray;
        struct { UINT UnusedField_NothingToDefine; } Texture2DMS;
        struct { UINT FirstArraySlice, ArraySize; } Texture2DMSArray;
    };
};

enum D3D11_UAV_DIMENSION : uint32_t {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};
constexpr UINT D3D11_BUFFER_UAV_FLAG_RAW = 0x1;
struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union {
        struct { UINT FirstElement, NumElements, Flags; } Buffer;
        struct { UINT MipSlice; } Texture1D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture1DArray;
        struct { UINT MipSlice; } Texture2D;
        struct { UINT MipSlice, FirstArraySlice, ArraySize; } Texture2DArray;
        struct { UINT MipSlice, FirstWSlice, WSize; } Texture3D;
    };
};

constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

// ---- queries -------------------------------------------------------------------------------------
enum D3D11_QUERY : uint32_t {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_OCCLUSION_PREDICATE = 5,
};
struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};
struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    UINT64 Frequency;
    BOOL Disjoint;
};
constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

// ---- device capabilities -------------------------------------------------------------------------
enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_10_1 = 0xa100,
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
};
enum D3D_DRIVER_TYPE : uint32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
};
constexpr UINT D3D11_SDK_VERSION = 7;
constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;

enum D3D11_FEATURE : uint32_t { D3D11_FEATURE_THREADING = 0 };
struct D3D11_FEATURE_DATA_THREADING {
    BOOL DriverConcurrentCreates;
    BOOL DriverCommandLists;
};

constexpr UINT D3D11_FORMAT_SUPPORT_BUFFER = 0x1;
constexpr UINT D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER = 0x2;
constexpr UINT D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER = 0x4;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE1D = 0x10;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE3D = 0x40;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURECUBE = 0x80;
constexpr UINT D3D11_FORMAT_SUPPORT_SHADER_LOAD = 0x100;
constexpr UINT D3D11_FORMAT_SUPPORT_SHADER_SAMPLE = 0x200;
constexpr UINT D3D11_FORMAT_SUPPORT_MIP = 0x1000;
constexpr UINT D3D11_FORMAT_SUPPORT_RENDER_TARGET = 0x4000;
constexpr UINT D3D11_FORMAT_SUPPORT_BLENDABLE = 0x8000;
constexpr UINT D3D11_FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000;
constexpr UINT D3D11_FORMAT_SUPPORT_MULTISAMPLE_RESOLVE = 0x40000;
constexpr UINT D3D11_FORMAT_SUPPORT_DISPLAY = 0x80000;
constexpr UINT D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET = 0x200000;
constexpr UINT D3D11_FORMAT_SUPPORT_MULTISAMPLE_LOAD = 0x400000;
constexpr UINT D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW = 0x4000000;

// ---- the info queue ------------------------------------------------------------------------------
enum D3D11_MESSAGE_CATEGORY : uint32_t {
    D3D11_MESSAGE_CATEGORY_STATE_CREATION = 6,
    D3D11_MESSAGE_CATEGORY_RESOURCE_MANIPULATION = 9,
    D3D11_MESSAGE_CATEGORY_EXECUTION = 10,
};
enum D3D11_MESSAGE_SEVERITY : uint32_t {
    D3D11_MESSAGE_SEVERITY_CORRUPTION = 0,
    D3D11_MESSAGE_SEVERITY_ERROR = 1,
    D3D11_MESSAGE_SEVERITY_WARNING = 2,
};
using D3D11_MESSAGE_ID = uint32_t;
struct D3D11_MESSAGE {
    D3D11_MESSAGE_CATEGORY Category;
    D3D11_MESSAGE_SEVERITY Severity;
    D3D11_MESSAGE_ID ID;
    const char* pDescription;
    SIZE_T DescriptionByteLength;
};
struct D3D11_INFO_QUEUE_FILTER_DESC {
    UINT NumCategories;
    D3D11_MESSAGE_CATEGORY* pCategoryList;
    UINT NumSeverities;
    D3D11_MESSAGE_SEVERITY* pSeverityList;
    UINT NumIDs;
    D3D11_MESSAGE_ID* pIDList;
};
struct D3D11_INFO_QUEUE_FILTER {
    D3D11_INFO_QUEUE_FILTER_DESC AllowList;
    D3D11_INFO_QUEUE_FILTER_DESC DenyList;
};

// ---- DXGI ----------------------------------------------------------------------------------------
constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
enum DXGI_SWAP_EFFECT : uint32_t {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
};
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 0x2;
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 0x1;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 0x2;
constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 0x4;

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};
static_assert(sizeof(DXGI_SWAP_CHAIN_DESC) == 72);

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
struct DXGI_ADAPTER_DESC1 {
    char16_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};
struct DXGI_OUTPUT_DESC {
    char16_t DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    UINT Rotation;
    HMONITOR Monitor;
};
struct DXGI_RGB {
    float Red;
    float Green;
    float Blue;
};
struct DXGI_GAMMA_CONTROL {
    DXGI_RGB Scale;
    DXGI_RGB Offset;
    DXGI_RGB GammaCurve[1025];
};
struct DXGI_GAMMA_CONTROL_CAPABILITIES {
    BOOL ScaleAndOffsetSupported;
    float MaxConvertedValue;
    float MinConvertedValue;
    UINT NumGammaControlPoints;
    float ControlPointPositions[1025];
};

// ---- interface identifiers -----------------------------------------------------------------------
inline constexpr GUID IID_ID3D11Device{0xdb6f6ddb, 0xac77, 0x4e88, {0x82, 0x53, 0x81, 0x9d, 0xf9, 0xbb, 0xf1, 0x40}};
inline constexpr GUID IID_ID3D11Texture2D{0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
inline constexpr GUID IID_ID3D11InfoQueue{0x6543dbb6, 0x1b48, 0x42f5, {0xab, 0x82, 0xe9, 0x7e, 0xc7, 0x43, 0x26, 0xf6}};
inline constexpr GUID IID_ID3D11Debug{0x79cf2233, 0x7536, 0x4948, {0x9d, 0x36, 0x1e, 0x46, 0x92, 0xdc, 0x57, 0x60}};
inline constexpr GUID IID_IDXGIDevice1{0x77db970f, 0x6276, 0x48ba, {0xba, 0x28, 0x07, 0x01, 0x43, 0xb4, 0x39, 0x2c}};
inline constexpr GUID IID_IDXGIFactory1{0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};

// ---- interfaces ----------------------------------------------------------------------------------
struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
    virtual void GetDevice(ID3D11Device** device) = 0;
    // Size in, size out; with a null buffer only the size of the data is answered.
    // DXGI_ERROR_NOT_FOUND for an identifier that holds nothing.
    virtual HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data) = 0;
    // A size of 0 (or null data) removes the entry.
    virtual HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) = 0;
    // Keeps a reference on the interface until the entry is replaced or the object dies.
    virtual HRESULT SetPrivateDataInterface(const GUID& guid, IUnknown* data) = 0;

protected:
    ~ID3D11DeviceChild() = default;
};

struct ID3D11Resource : ID3D11DeviceChild {
    virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;

protected:
    ~ID3D11Resource() = default;
};
struct ID3D11Buffer : ID3D11Resource {
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;

protected:
    ~ID3D11Buffer() = default;
};
struct ID3D11Texture1D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE1D_DESC* desc) = 0;

protected:
    ~ID3D11Texture1D() = default;
};
struct ID3D11Texture2D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;

protected:
    ~ID3D11Texture2D() = default;
};
struct ID3D11Texture3D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE3D_DESC* desc) = 0;

protected:
    ~ID3D11Texture3D() = default;
};

struct ID3D11View : ID3D11DeviceChild {
    // The viewed resource, with a reference for the caller.
    virtual void GetResource(ID3D11Resource** resource) = 0;

protected:
    ~ID3D11View() = default;
};
struct ID3D11ShaderResourceView : ID3D11View {
    virtual void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;

protected:
    ~ID3D11ShaderResourceView() = default;
};
struct ID3D11RenderTargetView : ID3D11View {
    virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;

protected:
    ~ID3D11RenderTargetView() = default;
};
struct ID3D11DepthStencilView : ID3D11View {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) = 0;

protected:
    ~ID3D11DepthStencilView() = default;
};
struct ID3D11UnorderedAccessView : ID3D11View {
    virtual void GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) = 0;

protected:
    ~ID3D11UnorderedAccessView() = default;
};

struct ID3D11Asynchronous : ID3D11DeviceChild {
    virtual UINT GetDataSize() = 0;

protected:
    ~ID3D11Asynchronous() = default;
};
struct ID3D11Query : ID3D11Asynchronous {
    virtual void GetDesc(D3D11_QUERY_DESC* desc) = 0;

protected:
    ~ID3D11Query() = default;
};
struct ID3D11Predicate : ID3D11Query {
protected:
    ~ID3D11Predicate() = default;
};

// ---- pipeline state ------------------------------------------------------------------------------
// Enumerations of the state descriptions are plain numbers in the published numbering.
using D3D11_BLEND = UINT;                 // 1 ZERO .. 19 INV_SRC1_ALPHA (not 12, 13)
using D3D11_BLEND_OP = UINT;              // 1 ADD .. 5 MAX
using D3D11_FILTER = UINT;
using D3D11_TEXTURE_ADDRESS_MODE = UINT;  // 1 WRAP .. 5 MIRROR_ONCE
using D3D11_COMPARISON_FUNC = UINT;       // 1 NEVER .. 8 ALWAYS
using D3D11_FILL_MODE = UINT;             // 2 WIREFRAME, 3 SOLID
using D3D11_CULL_MODE = UINT;             // 1 NONE, 2 FRONT, 3 BACK
using D3D11_STENCIL_OP = UINT;            // 1 KEEP .. 8 DECR
using D3D11_DEPTH_WRITE_MASK = UINT;      // 0 ZERO, 1 ALL
using D3D11_PRIMITIVE_TOPOLOGY = UINT;    // 1 points .. 5 triangle strip, 33-64 patch lists

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    UINT8 RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};
struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};
struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};
struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};
struct D3D11_VIEWPORT {
    FLOAT TopLeftX, TopLeftY, Width, Height, MinDepth, MaxDepth;
};
using D3D11_RECT = RECT;

// State objects give back the description they were made from.
struct ID3D11BlendState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;

protected:
    ~ID3D11BlendState() = default;
};
struct ID3D11SamplerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;

protected:
    ~ID3D11SamplerState() = default;
};
struct ID3D11RasterizerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;

protected:
    ~ID3D11RasterizerState() = default;
};
struct ID3D11DepthStencilState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;

protected:
    ~ID3D11DepthStencilState() = default;
};
// What a deferred context recorded; it knows how many draws it holds.
struct ID3D11CommandList : ID3D11DeviceChild {
    virtual UINT GetContextFlags() = 0;

protected:
    ~ID3D11CommandList() = default;
};
struct ID3D11VertexShader;
struct ID3D11PixelShader;
struct ID3D11GeometryShader;
struct ID3D11HullShader;
struct ID3D11DomainShader;
struct ID3D11ComputeShader;
struct ID3D11InputLayout;
struct ID3D11ClassInstance;

// Marker names of graphics debuggers, reached through QueryInterface of a context.
struct ID3DUserDefinedAnnotation : IUnknown {
    virtual INT BeginEvent(const char16_t* name) = 0;
    virtual INT EndEvent() = 0;
    virtual void SetMarker(const char16_t* name) = 0;
    virtual BOOL GetStatus() = 0;

protected:
    ~ID3DUserDefinedAnnotation() = default;
};
inline constexpr GUID IID_ID3DUserDefinedAnnotation{0xb2daad8b, 0x03d4, 0x4dbf, {0x95, 0xeb, 0x32, 0xab, 0x4b, 0x63, 0xd0, 0xab}};

enum D3D11_DEVICE_CONTEXT_TYPE : uint32_t {
    D3D11_DEVICE_CONTEXT_IMMEDIATE = 0,
    D3D11_DEVICE_CONTEXT_DEFERRED = 1,
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    virtual void Begin(ID3D11Asynchronous* query) = 0;
    virtual void End(ID3D11Asynchronous* query) = 0;
    // S_OK with the result, S_FALSE while it is not there yet; without
    // D3D11_ASYNC_GETDATA_DONOTFLUSH the call flushes first.
    virtual HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) = 0;
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    virtual void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box,
                                   const void* data, UINT row_pitch, UINT depth_pitch) = 0;
    virtual void CopyResource(ID3D11Resource* dest, ID3D11Resource* source) = 0;
    virtual void CopySubresourceRegion(ID3D11Resource* dest, UINT dest_subresource, UINT x, UINT y, UINT z,
                                       ID3D11Resource* source, UINT source_subresource, const D3D11_BOX* box) = 0;
    // Averages the samples of each texel (per channel, as unsigned normalised bytes or floats).
    virtual void ResolveSubresource(ID3D11Resource* dest, UINT dest_subresource, ID3D11Resource* source,
                                    UINT source_subresource, DXGI_FORMAT format) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil) = 0;
    virtual void ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4]) = 0;
    virtual void ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4]) = 0;
    virtual void Flush() = 0;
    // Unbinds every shader, sampler, buffer, view, state object, target, viewport and scissor.
    virtual void ClearState() = 0;

    // Pipeline bindings. The context keeps what was set (no references are held on bound
    // objects) and records each call; see the stand-in controls below.
    virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    // Slots 0-15; a null array unbinds.
    virtual void VSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void GSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void HSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void DSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void CSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    // Slots 0-13.
    virtual void VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void HSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void DSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void CSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    // Slots 0-127 (the stand-in keeps 0-31).
    virtual void VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void GSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void HSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void DSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void CSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    // Slots 0-7.
    virtual void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                           const UINT* initial_counts) = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    // Slots 0-31; null arrays unbind.
    virtual void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                    const UINT* offsets) = 0;
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(UINT count, const D3D11_RECT* rects) = 0;
    virtual void OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sample_mask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencil_ref) = 0;
    // Up to 8 targets.
    virtual void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                    ID3D11DepthStencilView* depth) = 0;
    // Draws are recorded with their counts and everything bound; nothing is rasterized.
    virtual void Draw(UINT vertex_count, UINT start_vertex) = 0;
    virtual void DrawIndexed(UINT index_count, UINT start_index, INT base_vertex) = 0;
    virtual void DrawInstanced(UINT vertex_count, UINT instance_count, UINT start_vertex, UINT start_instance) = 0;
    virtual void DrawIndexedInstanced(UINT index_count, UINT instance_count, UINT start_index, INT base_vertex,
                                      UINT start_instance) = 0;
    virtual void Dispatch(UINT x, UINT y, UINT z) = 0;
    // Deferred contexts only (DXGI_ERROR_INVALID_CALL otherwise): hands over what was recorded
    // since the last list and starts a new recording.
    virtual HRESULT FinishCommandList(BOOL restore_state, ID3D11CommandList** list) = 0;
    // Immediate context only: the list's draws are recorded here in their order.
    virtual void ExecuteCommandList(ID3D11CommandList* list, BOOL restore_state) = 0;
    // Draws are predicated on the predicate's result compared with value (null: none).
    virtual void SetPredication(ID3D11Predicate* predicate, BOOL value) = 0;
    virtual D3D11_DEVICE_CONTEXT_TYPE GetType() = 0;

protected:
    ~ID3D11DeviceContext() = default;
};

// Shader objects and input layouts carry nothing a caller reads back.
struct ID3D11VertexShader : ID3D11DeviceChild {
protected:
    ~ID3D11VertexShader() = default;
};
struct ID3D11PixelShader : ID3D11DeviceChild {
protected:
    ~ID3D11PixelShader() = default;
};
struct ID3D11GeometryShader : ID3D11DeviceChild {
protected:
    ~ID3D11GeometryShader() = default;
};
struct ID3D11HullShader : ID3D11DeviceChild {
protected:
    ~ID3D11HullShader() = default;
};
struct ID3D11DomainShader : ID3D11DeviceChild {
protected:
    ~ID3D11DomainShader() = default;
};
struct ID3D11ComputeShader : ID3D11DeviceChild {
protected:
    ~ID3D11ComputeShader() = default;
};
struct ID3D11InputLayout : ID3D11DeviceChild {
protected:
    ~ID3D11InputLayout() = default;
};
// Class linkage is not offered: the create methods take null.
struct ID3D11ClassLinkage;

enum D3D11_INPUT_CLASSIFICATION : uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;
constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
constexpr UINT D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT = 32;
struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

// The debug name of an object, as private data (bytes of the name, no terminator).
inline constexpr GUID WKPDID_D3DDebugObjectName{0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture1D** texture) = 0;
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture3D** texture) = 0;
    // A null description views the whole resource in its own format. With a null out
    // pointer the arguments are only checked (S_FALSE when they pass).
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource,
                                              const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    // Shaders of each stage from byte code (see D3DReflect for the byte code this platform
    // reads). The code must be of the method's stage; with a null out pointer the arguments
    // are only checked (S_FALSE when they pass).
    virtual HRESULT CreateVertexShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateGeometryShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader) = 0;
    virtual HRESULT CreateHullShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                     ID3D11HullShader** shader) = 0;
    virtual HRESULT CreateDomainShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                       ID3D11DomainShader** shader) = 0;
    virtual HRESULT CreateComputeShader(const void* code, SIZE_T size, ID3D11ClassLinkage* linkage,
                                        ID3D11ComputeShader** shader) = 0;
    // Up to 32 elements against the input signature of the given byte code: every input the
    // shader reads (system values aside) needs an element of its semantic name (any case) and
    // index. No elements and no code make an empty layout.
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                                      SIZE_T code_size, ID3D11InputLayout** layout) = 0;
    virtual HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    virtual HRESULT CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) = 0;
    virtual HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) = 0;
    virtual HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT samples, UINT* levels) = 0;
    virtual HRESULT CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) = 0;
    virtual HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data) = 0;
    virtual HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) = 0;
    virtual HRESULT SetPrivateDataInterface(const GUID& guid, IUnknown* data) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    virtual UINT GetCreationFlags() = 0;
    // The immediate context, with a reference for the caller.
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    // State objects; each call makes a new object (descriptions are checked as the runtime
    // checks them). With a null out pointer the arguments are only checked (S_FALSE).
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                            ID3D11DepthStencilState** state) = 0;
    // flags must be 0.
    virtual HRESULT CreateDeferredContext(UINT flags, ID3D11DeviceContext** context) = 0;

protected:
    ~ID3D11Device() = default;
};

// Reached through QueryInterface of the device; every device has one.
struct ID3D11InfoQueue : IUnknown {
    // Messages whose id is in the deny list of a filter are not stored.
    virtual HRESULT AddStorageFilterEntries(const D3D11_INFO_QUEUE_FILTER* filter) = 0;
    virtual UINT64 GetNumStoredMessages() = 0;
    // With a null message only the size (the record and its text) is answered.
    virtual HRESULT GetMessage(UINT64 index, D3D11_MESSAGE* message, SIZE_T* size) = 0;
    virtual void ClearStoredMessages() = 0;

protected:
    ~ID3D11InfoQueue() = default;
};

// Reached through QueryInterface of a device made with D3D11_CREATE_DEVICE_DEBUG.
struct ID3D11Debug : IUnknown {
    // Stores one warning per live object of the device in the info queue.
    virtual HRESULT ReportLiveDeviceObjects(UINT flags) = 0;

protected:
    ~ID3D11Debug() = default;
};

// Reached through QueryInterface of the device.
struct IDXGIDevice1 : IUnknown {
    virtual HRESULT SetMaximumFrameLatency(UINT latency) = 0;
    virtual HRESULT GetMaximumFrameLatency(UINT* latency) = 0;

protected:
    ~IDXGIDevice1() = default;
};

struct IDXGIOutput : IUnknown {
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    // The modes of one format; a null list answers the count.
    virtual HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* count, DXGI_MODE_DESC* modes) = 0;
    virtual HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) = 0;
    // DXGI_ERROR_INVALID_CALL unless a swap chain is full screen on the output.
    virtual HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* control) = 0;
    virtual HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* control) = 0;

protected:
    ~IDXGIOutput() = default;
};

struct IDXGIAdapter1 : IUnknown {
    virtual HRESULT EnumOutputs(UINT index, IDXGIOutput** output) = 0;
    virtual HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;

protected:
    ~IDXGIAdapter1() = default;
};

struct IDXGISwapChain;

struct IDXGIFactory1 : IUnknown {
    virtual HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;
    virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
    virtual HRESULT GetWindowAssociation(HWND* window) = 0;
    virtual BOOL IsCurrent() = 0;
    // A swap chain on an existing device (the ID3D11Device) for another window.
    virtual HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swap_chain) = 0;

protected:
    ~IDXGIFactory1() = default;
};

struct IDXGISwapChain : IUnknown {
    virtual HRESULT Present(UINT sync_interval, UINT flags) = 0;
    // Buffer 0 as ID3D11Texture2D.
    virtual HRESULT GetBuffer(UINT index, const IID& iid, void** surface) = 0;
    virtual HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) = 0;
    virtual HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    // DXGI_ERROR_INVALID_CALL while a reference to a back buffer is held elsewhere.
    virtual HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    virtual HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT GetContainingOutput(IDXGIOutput** output) = 0;

protected:
    ~IDXGISwapChain() = default;
};

// ---- shader reflection -----------------------------------------------------------------------------
// Byte code as this platform reads it: the "DXBC" header (magic, 16 checksum bytes that are
// not checked, the word 1, the total size, the chunk count and one 32-bit offset per chunk),
// then chunks {four-character code, byte size, bytes}, each inside the total size:
// - "SHEX" (or "SHDR"), required: the version word (program type in bits 16-31: 0 pixel,
//   1 vertex, 2 geometry, 3 hull, 4 domain, 5 compute; major version in bits 4-7, minor in
//   0-3), the length of the chunk in 32-bit words, then for hull shaders the control-point
//   count (1-32), for compute shaders the thread-group size x, y, z (x and y up to 1024, z up
//   to 64, at most 1024 threads); the rest is not read.
// - "ISGN" and "OSGN", optional (none means no parameters): the element count, the offset of
//   the element table (8), then 24 bytes per element: name offset (from the chunk's data),
//   semantic index, system-value type, component type, register, mask byte, read-write mask
//   byte, two zero bytes; the names are NUL-terminated inside the chunk.
// Code that breaks any of these rules is refused with E_INVALIDARG.
struct D3D11_SIGNATURE_PARAMETER_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    UINT Register;
    UINT SystemValueType;  // 0 none
    UINT ComponentType;    // 1 uint, 2 sint, 3 float
    BYTE Mask;
    BYTE ReadWriteMask;
    UINT Stream;
    UINT MinPrecision;
};
struct D3D11_SHADER_DESC {
    UINT Version;
    const char* Creator;
    UINT Flags;
    UINT ConstantBuffers;
    UINT BoundResources;
    UINT InputParameters;
    UINT OutputParameters;
    UINT InstructionCount;
    UINT cControlPoints;
};
constexpr UINT D3D11_SHVER_PIXEL_SHADER = 0;
constexpr UINT D3D11_SHVER_VERTEX_SHADER = 1;
constexpr UINT D3D11_SHVER_GEOMETRY_SHADER = 2;
constexpr UINT D3D11_SHVER_HULL_SHADER = 3;
constexpr UINT D3D11_SHVER_DOMAIN_SHADER = 4;
constexpr UINT D3D11_SHVER_COMPUTE_SHADER = 5;

// Names point into the reflection object's copy of the byte code.
struct ID3D11ShaderReflection : IUnknown {
    virtual HRESULT GetDesc(D3D11_SHADER_DESC* desc) = 0;
    virtual HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    // The threads of a group (x * y * z, each written when its pointer is not null); 0 and
    // zeros for code other than a compute shader.
    virtual UINT GetThreadGroupSize(UINT* x, UINT* y, UINT* z) = 0;

protected:
    ~ID3D11ShaderReflection() = default;
};
inline constexpr GUID IID_ID3D11ShaderReflection{0x8d536ca1, 0x0cca, 0x4956, {0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};

// A reflection of the byte code (a copy is kept); E_NOINTERFACE for another interface.
KP_API HRESULT D3DReflect(const void* code, SIZE_T size, const IID& iid, void** reflector);

KP_API HRESULT CreateDXGIFactory1(const IID& iid, void** factory);
// adapter null: the default adapter with D3D_DRIVER_TYPE_HARDWARE; an adapter needs
// D3D_DRIVER_TYPE_UNKNOWN. Any of the out pointers may be null. Only feature level 11_0
// (and below) is offered. A swap-chain description needs a window that exists, a size, a
// usage with DXGI_USAGE_RENDER_TARGET_OUTPUT and 1 to 16 buffers (2 or more for the flip
// effect, whose sample count must be 1).
KP_API HRESULT D3D11CreateDeviceAndSwapChain(IDXGIAdapter1* adapter, D3D_DRIVER_TYPE driver_type, void* software,
                                             UINT flags, const D3D_FEATURE_LEVEL* levels, UINT level_count,
                                             UINT sdk_version, const DXGI_SWAP_CHAIN_DESC* swap_chain_desc,
                                             IDXGISwapChain** swap_chain, ID3D11Device** device,
                                             D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context);

// ---- the window and system calls of device creation ---------------------------------------------
constexpr int GWLP_HINSTANCE = -6;
// GWLP_HINSTANCE: the instance a window was created with; GWL_STYLE, GWL_EXSTYLE as GetWindowLongW.
KP_API intptr_t GetWindowLongPtrW(HWND window, int index);
// GWL_STYLE and GWL_EXSTYLE: replaces the word, answers the previous one (0 for others).
KP_API LONG SetWindowLongW(HWND window, int index, LONG value);
// The executable's module handle for null; other names are not modules of this platform (null).
KP_API HMODULE GetModuleHandleW(const char16_t* name);
// The top-level window that holds the focus, else the newest visible top-level window, else null.
KP_API HWND GetForegroundWindow();

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
constexpr DWORD VER_MINORVERSION = 0x1;
constexpr DWORD VER_MAJORVERSION = 0x2;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
constexpr BYTE VER_GREATER_EQUAL = 3;
KP_API uint64_t VerSetConditionMask(uint64_t mask, DWORD type, BYTE condition);
// The platform reports itself as version 6.2, service pack 0.
KP_API BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type, uint64_t mask);

// ---- stand-in controls for tests -------------------------------------------------------------------
// Replaces the output's display modes (every format); null and 0 give back the defaults: the
// sizes 640x480, 960x540, 1280x720 and 1920x1080 at 60/1 Hz.
KP_API void kp_dxgi_set_display_modes(const DXGI_MODE_DESC* modes, UINT count);
// The adapter's vendor id (default 0x10DE).
KP_API void kp_dxgi_set_vendor_id(UINT vendor);
// Interfaces of the stand-in's Direct3D objects still alive in the process.
KP_API uint64_t kp_d3d11_live_objects();
// The elements an input layout was made with (names point into the layout, which keeps
// them); the count, and at most `capacity` of them copied out.
KP_API UINT kp_d3d11_input_layout_elements(ID3D11InputLayout* layout, D3D11_INPUT_ELEMENT_DESC* elements,
                                           UINT capacity);
// What a context recorded (immediate or deferred). Stage order VS, PS, GS, HS, DS, CS. The
// record follows the context's own rule: it is read (and cleared) on the thread that calls the
// context, or once those calls are over; only kp_d3d11_work may be read from any thread.
struct KP_D3D11_DRAW {
    UINT kind;  // 1 Draw, 2 DrawIndexed, 3 DrawInstanced, 4 DrawIndexedInstanced, 5 Dispatch
    UINT count;  // vertices or indices (Dispatch: x)
    UINT instances;
    UINT start;
    INT base_vertex;
    UINT start_instance;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    void* shaders[6];
    ID3D11InputLayout* input_layout;
    ID3D11RasterizerState* rasterizer;
    ID3D11BlendState* blend;
    UINT sample_mask;
    ID3D11DepthStencilState* depth_stencil;
    UINT stencil_ref;
    ID3D11SamplerState* samplers[6][16];
    ID3D11Buffer* constant_buffers[6][14];
    ID3D11ShaderResourceView* resources[6][32];
    ID3D11UnorderedAccessView* unordered[8];
    ID3D11Buffer* vertex_buffers[16];
    UINT strides[16];
    UINT offsets[16];
    ID3D11Buffer* index_buffer;
    DXGI_FORMAT index_format;
    UINT index_offset;
    ID3D11RenderTargetView* targets[8];
    ID3D11DepthStencilView* depth_view;
    UINT viewport_count;
    UINT scissor_count;
    D3D11_VIEWPORT viewports[16];
    D3D11_RECT scissors[16];
};
// One recorded call of a binding method: its published name, first slot and count (1 for the
// single-object methods).
struct KP_D3D11_CALL {
    const char* method;
    UINT start;
    UINT count;
};
// One recorded marker: 1 begin (with its name), 2 end.
struct KP_D3D11_MARKER {
    UINT kind;
    const char16_t* name;  // valid until the record is cleared
};
// The calls of one method name since the last clear (every context method counts).
KP_API uint64_t kp_d3d11_call_count(ID3D11DeviceContext* context, const char* method);
// The newest calls of the binding methods (at most the last 4096), oldest first; the count
// kept, at most `capacity` copied.
KP_API UINT kp_d3d11_calls(ID3D11DeviceContext* context, KP_D3D11_CALL* calls, UINT capacity);
// The newest draws (at most the last 64), oldest first.
KP_API UINT kp_d3d11_draws(ID3D11DeviceContext* context, KP_D3D11_DRAW* draws, UINT capacity);
// The markers (at most the last 4096), oldest first.
KP_API UINT kp_d3d11_markers(ID3D11DeviceContext* context, KP_D3D11_MARKER* markers, UINT capacity);
// Forgets the counts, calls, draws and markers of a context (the bindings stay).
KP_API void kp_d3d11_clear_record(ID3D11DeviceContext* context);
// Whether the contexts go on keeping the calls, draws and markers above (default TRUE). A run
// that reads none of them (the host's) keeps none: a record costs its calls about as much as
// the rest of their work. Off, those records gain nothing; the counts, the work and the
// bindings go on as before.
KP_API void kp_d3d11_keep_record(BOOL keep);
// What a context's calls have cost since it was made. Clears, resolves and copies of whole
// subresources are kept as a pattern per subresource (a clear's texel, passed on by copies and
// resolves) and written out only when the bytes are read or partly written (a map, a region
// copy or update, a partial clear): a materialisation.
struct KP_D3D11_WORK {
    UINT64 calls;             // calls of the context's methods (each recorded)
    UINT64 draws;             // draws and dispatches
    UINT64 clears;            // clears of render-target, depth-stencil and access views
    UINT64 resolves;
    UINT64 copies;            // CopyResource and CopySubresourceRegion
    UINT64 materialisations;  // patterns written out into memory
    UINT64 bytes_moved;       // bytes written by clears, copies, resolves, updates and materialisations
    UINT64 busy_ns;           // time spent writing bytes (clears, copies, resolves, updates, materialisations)
    UINT64 call_ns;           // time of the timed scopes of the context's methods and markers (clock reads
                              // included; kp_d3d11_time_calls)
    UINT64 timed;             // timed scopes
};
KP_API void kp_d3d11_work(ID3D11DeviceContext* context, KP_D3D11_WORK* work);
// How every context times its calls from now on, into call_ns and timed: not at all (the
// default), each call of its methods and markers from its start to its end, or an empty scope at
// each call's start with the same clock reads, the call itself untimed (what the reads add to a
// call's time where it is made: the calls' own time is the difference of the two per scope).
// An unknown mode is off.
enum : UINT { KP_D3D11_TIME_OFF = 0, KP_D3D11_TIME_CALLS = 1, KP_D3D11_TIME_EMPTY = 2 };
KP_API void kp_d3d11_time_calls(UINT mode);
// Whether contexts answer ID3DUserDefinedAnnotation (default TRUE).
KP_API void kp_d3d11_set_annotation(BOOL available);
// The next `count` calls of Map on any context fail with E_OUTOFMEMORY.
KP_API void kp_d3d11_fail_maps(UINT count);
// The number of draws a command list holds.
KP_API UINT kp_d3d11_command_list_draws(ID3D11CommandList* list);
// The context's predicate in force (null when none) and its comparison value.
KP_API ID3D11Predicate* kp_d3d11_predication(ID3D11DeviceContext* context, BOOL* value);
// The quality levels CheckMultisampleQualityLevels answers for a supported multisample count
// (default 4n + 1 for n samples; 0 gives the default back).
KP_API void kp_d3d11_set_quality_levels(UINT levels);
// The count an occlusion query (or predicate) reports from now on, in place of the primitives
// drawn between its Begin and End.
KP_API void kp_d3d11_set_occlusion_count(ID3D11Query* query, UINT64 count);
// The maximum frame latency of devices created from now on (default 3; 0 gives it back).
KP_API void kp_dxgi_set_frame_latency(UINT latency);
// Presents made on all swap chains so far.
KP_API uint64_t kp_dxgi_present_count();
