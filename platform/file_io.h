// The process's current directory, as the file system start-up reads it.
#pragma once

#include "platform/kovra_platform.h"

// Writes the current directory with "\" separators and a terminator when it fits into
// `length` characters and returns its length; otherwise returns the size needed with the
// terminator and writes nothing. 0 on failure.
KP_API DWORD GetCurrentDirectoryA(DWORD length, char* buffer);
KP_API DWORD GetCurrentDirectoryW(DWORD length, char16_t* buffer);
