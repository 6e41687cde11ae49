// The motion system's data files: each input is taken, by its first byte, as a motion
// database, a motion file, a bone database or a motion-header file, checked and relocated in
// place. A file that is accepted is then read the way the game reads it: every motion's key
// data bound and evaluated, every header's lists walked.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/fcurve.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "fuzz/fuzz_common.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

void read_motions(const MotData* table, uint32_t count)
{
    std::vector<FcurveKey> keys(0x4000);
    std::vector<float> out(0x4000);
    FcurveSet set;
    set.records = keys.data();
    set.record_capacity = uint32_t(keys.size());
    for (uint32_t i = 0; i < count; ++i) {
        set.set_data(get_mot_key_data(&table[i]));
        for (float frame : {0.0f, 0.5f, 3.0f, 100.25f, 70000.0f}) set.evaluate(frame, out.data(), out.size());
    }
}

void read_headers(const uint8_t* data)
{
    const auto* header = reinterpret_cast<const MhdFileHeader*>(data);
    const auto* table = rel_target<MhdMotionTable>(header->mot_table);
    if (!table || table->index == 0) return;
    const auto* index = rel_target<Unaligned<int32_t>>(table->index);
    for (uint64_t m = 0; m <= uint64_t(table->last) - table->first; ++m) {
        const auto* h = rel_target<MhdHeader>(index[m]);
        if (!h) continue;
        for (const MhdBlockItem* b = mhd_header_blocks(h); b && b->type >= 0; ++b) {
            if (const void* p = mhd_block_item_payload(b)) {
                volatile uint8_t sink = 0;
                for (uint32_t i = 0; i < mhd_block_payload_size(b->type); ++i) sink = sink + static_cast<const uint8_t*>(p)[i];
            }
        }
        for (const MhdFrameItem* f = mhd_header_frames(h); f && f->type >= 0; ++f) (void)mhd_frame_item_payload(f);
        for (const Unaligned<int32_t>* c = mhd_header_commands(h); c && *c; ++c) {
            volatile int16_t sink = rel_target<MhdComd>(*c)->cm_start;
            (void)sink;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t kind = data[0] % 4;
    // The loaded file lies in aligned heap memory, as the file layer leaves it.
    const fuzz::Block block(data + 1, size - 1);
    void* file = block.data();
    const uint64_t length = size - 1;
    switch (kind) {
    case 0:
        relocate_mot_db(file, length);
        break;
    case 1: {
        uint32_t count = 0;
        if (relocate_mot_file(file, length, &count, "fuzz")) read_motions(static_cast<const MotData*>(file), count);
        break;
    }
    case 2:
        relocate_bone_data(file, length);
        break;
    default:
        if (relocate_mhd_data(file, length, "fuzz")) read_headers(static_cast<const uint8_t*>(file));
        break;
    }
    return 0;
}
