// The item scratch: a zeroed block that the fighter manager clears before every equipment list
// it checks. Nothing in the module reads its content, so it holds nothing of its own: it is the
// smallest block the module heap hands out, one 16-byte unit.
#include <cstring>
#include <new>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/rob_item.h"

namespace {

uint8_t* g_item_scratch = nullptr;

}  // namespace

void create_item_scratch()
{
    if (g_item_scratch) return;
    g_item_scratch = new (std::nothrow) uint8_t[kItemScratchSize];
    if (g_item_scratch) std::memset(g_item_scratch, 0, kItemScratchSize);
}

void destroy_item_scratch()
{
    delete[] g_item_scratch;
    g_item_scratch = nullptr;
}

void item_scratch_clear()
{
    if (g_item_scratch) std::memset(g_item_scratch, 0, kItemScratchSize);
}

uint8_t* item_scratch() { return g_item_scratch; }
