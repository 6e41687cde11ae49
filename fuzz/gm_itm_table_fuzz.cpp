// The game item table's member reader: the first byte of an input picks the file slot (0 to
// 13, taken modulo 14: the text lists, the binary color and group members, the patch), the
// rest is the member's bytes as the file layer hands them over (no trailing zero).
#include <cstdint>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    create_item_table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const int32_t slot = in.take_u8() % kGmItmSlots;
    std::vector<uint8_t> copy(in.data, in.data + in.size);
    item_table_parse_member(slot, copy.data(), copy.size());
    item_group_index_build();
    item_table_reset();
    return 0;
}
