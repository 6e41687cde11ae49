// The cue sheets of the host's stand-in sound engine: each input is offered to the engine as a
// sheet to size and register; a sheet it takes is then asked for a cue and released.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/host_media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HostMedia media;
    // The module hands over a 16-byte aligned copy: here one of exactly the sheet's size.
    void* copy = nullptr;
    if (posix_memalign(&copy, 16, size ? size : 1) != 0) return 0;
    if (size) std::memcpy(copy, data, size);
    const int32_t length = int32_t(size);
    const int32_t work_size = media.sound_cuesheet_work_size(copy, length, nullptr, 0);
    if (work_size <= 0) {
        std::free(copy);
        return 0;
    }
    void* work = media.media_alloc(work_size, 16);
    MediaHandle sheet = media.sound_cuesheet_register(copy, length, nullptr, 0, work, work_size);
    (void)media.holds_cue("sy_charin00st");
    if (sheet) media.sound_cuesheet_release(sheet);
    media.media_free(work);
    media.clear_calls();
    std::free(copy);
    return 0;
}
