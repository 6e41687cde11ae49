// The item table's text members (rom/gm_itm_tbl.farc) at the largest texts the module heap
// takes, read as the game reads them: the member's bytes in the module heap, its copy, pairs and
// lists asked of it, in one call. Shapes: entries that are each a pair of their own but hold no
// key (the most entries a text can size), whole entries, entries with a voice, one long voice
// list, and many blocks of one entry. The figure is the least time of 3 reads and the heap's
// peak during the read; a frame is 16 ms, and no read may take seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "port/module_heap.h"
#include "sl/qel_csl_heap.h"
#include "sl/qel_sl_lib.h"

namespace bench {

namespace {

std::string list_head(size_t entries)
{
    return "version=6.000\nchara_list.length=1\nchara.0.id=TOR\nchara.0.data_list.length=" + std::to_string(entries) + "\n";
}

// count entries of which none holds a key: one pair of its own each ("k<i>" lines), so that
// the list's length is one the text can fill.
std::string entries_without_keys(size_t count)
{
    std::string text = list_head(count);
    for (size_t i = 1; i < count; ++i) text += "k" + std::to_string(i) + "\n";
    return text;
}

std::string entry_prefix(size_t block, size_t h) { return "chara." + std::to_string(block) + ".data." + std::to_string(h); }

std::string whole_entries(size_t count)
{
    std::string text = list_head(count);
    for (size_t h = 0; h < count; ++h) {
        const std::string p = entry_prefix(0, h);
        text += p + ".id=" + std::to_string(h) + "\n" + p + ".rarity=NONE\n" + p + ".flag=0\n";
    }
    return text;
}

std::string entries_with_a_voice(size_t count)
{
    std::string text = list_head(count);
    for (size_t h = 0; h < count; ++h) {
        const std::string p = entry_prefix(0, h);
        text += p + ".id=" + std::to_string(h) + "\n" + p + ".rarity=NONE\n" + p + ".flag=0\n" + p +
                ".start_voice_list.length=1\n" + p + ".start_voice.0.id=v\n";
    }
    return text;
}

std::string one_voice_list(size_t count)
{
    const std::string p = entry_prefix(0, 0);
    std::string text = list_head(1) + p + ".id=1\n" + p + ".rarity=NONE\n" + p + ".flag=0\n" + p +
                       ".win_voice_list.length=" + std::to_string(count) + "\n";
    for (size_t k = 0; k < count; ++k) text += p + ".win_voice." + std::to_string(k) + ".id=v\n";
    return text;
}

std::string blocks_of_one_entry(size_t count)
{
    std::string text = "version=6.000\nchara_list.length=" + std::to_string(count) + "\n";
    for (size_t i = 0; i < count; ++i) {
        const std::string block = "chara." + std::to_string(i);
        text += block + ".id=TOR\n" + block + ".data_list.length=1\n" + entry_prefix(i, 0) + ".id=1\n";
    }
    return text;
}

struct Shape {
    const char* name;
    int32_t slot;
    size_t count;  // the largest the module heap takes
    std::string (*text)(size_t count);
    int64_t (*read)();  // what the lists hold after the read
};

int64_t talk_entries() { return gm_itm_chara_voice_count(0); }

const Shape kShapes[] = {
    {"talk: entries without keys", kGmItmTalk, 650000, entries_without_keys, talk_entries},
    {"talk: whole entries", kGmItmTalk, 340000, whole_entries, talk_entries},
    {"talk: entries with a voice", kGmItmTalk, 200000, entries_with_a_voice, talk_entries},
    {"talk: one voice list", kGmItmTalk, 1100000, one_voice_list,
     [] { return talk_entries() ? int64_t(gm_itm_chara_voices(0)[0].voices[kTalkWin].size()) : 0; }},
    {"talk: blocks of one entry", kGmItmTalk, 600000, blocks_of_one_entry, talk_entries},
    {"capsule: entries without keys", kGmItmCapsule, 2600000, entries_without_keys, [] { return gm_itm_capsule_count(0); }},
    {"capsule: whole entries", kGmItmCapsule, 500000, whole_entries, [] { return gm_itm_capsule_count(0); }},
    {"net_attr: entries without keys", kGmItmNetAttr, 1900000, entries_without_keys,
     [] { return int64_t(std::string(gm_itm_net_attr_bits(0)).empty()); }},
};

// The heap's bytes in use and their peak, counted by the allocation pair of the read.
uint64_t g_used = 0, g_peak = 0;
const uint8_t* g_low = nullptr;
const uint8_t* g_high = nullptr;

uint64_t block_bytes(const void* block)
{
    using Header = qel::csl_heap::mem_block_header_t;
    return qel::csl_heap::block_size(reinterpret_cast<const Header*>(static_cast<const uint8_t*>(block) - sizeof(Header)));
}

void* counted_alloc(size_t size, size_t alignment)
{
    void* block = module_alloc(size, alignment);
    if (!block) return block;
    const auto* p = static_cast<const uint8_t*>(block);
    if (!g_low || p < g_low) g_low = p;
    if (p > g_high) g_high = p;
    g_used += block_bytes(block);
    g_peak = std::max(g_peak, g_used);
    return block;
}

void counted_free(void* block)
{
    const auto* p = static_cast<const uint8_t*>(block);
    // Blocks of the C runtime (allocated before the read) lie outside the heap's range.
    if (p && p >= g_low && p <= g_high) g_used -= block_bytes(block);
    module_free(block);
}

// One read of the member, every block of it from the module heap; false when it was refused.
bool read_member(const Shape& shape, const std::string& text, double& seconds, uint64_t& peak, int64_t& read)
{
    AllocHandlerScope scope(true);
    npl_set_alloc_handler(counted_alloc);
    npl_set_free_handler(counted_free);
    g_used = g_peak = 0;
    g_low = g_high = nullptr;
    {
        // The member's bytes lie in the module heap, as the file layer gives them.
        std::vector<uint8_t> member(text.begin(), text.end());
        create_item_table();
        const auto start = std::chrono::steady_clock::now();
        item_table_parse_member(shape.slot, member.data(), member.size());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        read = shape.read();
        destroy_item_table();
    }
    peak = g_peak;
    scope.restore();
    return read != 0;
}

}  // namespace

}  // namespace bench

int main()
{
    qel::sl::init_param_t param;
    param.handle_capacity = 4096;
    param.pool_blocks = 0;
    if (qel::sl::initialize(&param) != 0) return 1;
    module_heap_create();
    if (!module_heap_exists()) return 1;
    int failed = 0;
    std::printf("item table text members at the largest the module heap takes (least of 3 reads; the heap's peak):\n");
    for (const bench::Shape& shape : bench::kShapes) {
        const std::string text = shape.text(shape.count);
        double least = 1e9;
        uint64_t peak = 0;
        int64_t read = 0;
        bool held = true;
        for (int i = 0; i < 3 && held; ++i) {
            double seconds = 0;
            held = bench::read_member(shape, text, seconds, peak, read);
            least = std::min(least, seconds);
        }
        if (!held) {
            std::printf("  %-32s %9zu  refused (%.1f MiB of text)\n", shape.name, shape.count, double(text.size()) / (1 << 20));
            ++failed;
            continue;
        }
        std::printf("  %-32s %9zu  %8.1f ms  peak %6.1f MiB  (%.1f MiB of text)\n", shape.name, shape.count,
                    least * 1e3, double(peak) / (1 << 20), double(text.size()) / (1 << 20));
    }
    module_heap_destroy();
    return failed ? 1 : 0;
}
