// The default SDK pair set up as a host's library start leaves it (handles, file system and
// its threads, and a file cache when one is asked for), for the life of the object; the pair's settings come back afterwards.
#pragma once

#include <cstdint>

#include "host/host_session.h"

class DefaultLibraryUp {
public:
    explicit DefaultLibraryUp(uint32_t file_handles = 8, uint64_t file_cache_size = 0);
    ~DefaultLibraryUp();
    DefaultLibraryUp(const DefaultLibraryUp&) = delete;
    DefaultLibraryUp& operator=(const DefaultLibraryUp&) = delete;

    bool ok = false;

private:
    SdkPairSettings saved_;
};
