// How the host reads a number a user wrote: on its command line and in a pad script.
#pragma once

#include <cstdint>
#include <string>

enum class HostNumber { ok, not_a_number, too_large };

// The whole text as a number from 0 to 2^64-1: hex after "0x" (or "0X"), decimal otherwise. A
// leading zero is a decimal digit like any other ("010" is ten): nobody writes a frame or a
// volume in octal. No blank, sign or other character is taken.
HostNumber read_host_number(const std::string& text, uint64_t* out);
