// The code map of the page-layout fonts: each input is built into the tables as the loader
// builds "code_map.bin", and the cells are read back.
#include <cstdint>
#include <memory>

#include "arcade/src/aet/print.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<CodeMap> map;
    map = std::make_unique<CodeMap>();
    map->build(data, size);
    volatile uint32_t sink = 0;
    for (uint32_t code = 0; code < 65536; code += 251) {
        const PageCell a = map->cell(0, uint16_t(code));
        const PageCell b = map->cell(1, uint16_t(code));
        sink = sink + map->font_code(uint16_t(code)) + a.page + b.column;
    }
    return 0;
}
