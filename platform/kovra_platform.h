// The platform stand-in: the operating-system services the SDK and the host expect,
// written over POSIX. Shared by the host and the module, so that handles and devices made
// by one are usable by the other.
#pragma once

#include <cstdint>

#if defined(KOVRA_PLATFORM_BUILD)
#define KP_API extern "C" __attribute__((visibility("default")))
#else
#define KP_API extern "C"
#endif

// Windows-style scalar names used by the stand-in's declarations.
using BOOL = int32_t;
using DWORD = uint32_t;
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Debugger services. A break stops only when a debugger is attached.
KP_API BOOL IsDebuggerPresent();
KP_API void DebugBreak();
KP_API void OutputDebugStringA(const char* text);

// What OutputDebugStringA wrote, for tests: the stand-in keeps the last 64 KiB.
KP_API uint64_t kp_debug_output_size();
KP_API uint64_t kp_debug_output_copy(char* dest, uint64_t capacity);
KP_API void kp_debug_output_clear();
