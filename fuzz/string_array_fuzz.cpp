// The UI string table: each input is taken as a language member of "rom/string_array.farc" and,
// when accepted, every id is looked up and its text read to its end.
#include <cstdint>
#include <cstring>

#include "cs/string_array.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (string_array_adopt(data, size, "string_array_en.bin")) {
        volatile size_t sink = 0;
        for (int32_t id = -1; id <= kStringArrayNone; ++id)
            if (const char* text = string_array_get(id)) sink = sink + std::strlen(text);
    }
    string_array_free();
    return 0;
}
