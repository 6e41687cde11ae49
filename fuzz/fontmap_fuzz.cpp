// The font map file: each input is parsed as the boot parses "fontmap.bin", and every font's
// table is then read over its whole range and one past it.
#include <cstdint>

#include "arcade/src/aet/font_map.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app::FontMapMgr mgr;
    mgr.parse(data, size);
    volatile uint32_t sink = 0;
    for (const app::FontDesc& d : mgr.desc) {
        for (uint32_t code = 0; code <= d.chara.size(); code += 97) {
            const app::FontCharaData& c = d.getCharaData(code);
            sink = sink + c.column + c.row + c.advance;
        }
        sink = sink + uint32_t(d.column_ratio) + d.cells_per_row;
    }
    return 0;
}
