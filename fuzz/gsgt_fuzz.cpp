// Motion files prepared in place: a file that preparation takes must have every table, group,
// key-frame table and track's keys inside the block, so everything the motions read is
// walked here (key-frame tables, every track's keys, the runtime block sizes), then every
// motion is built and evaluated at a few times, cached and uncached, and a clip of the first
// motion is written and must load again; a refused block is left as it was.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    qel::gs::attach(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFFu || size < sizeof(qel::cgs_gmt_header)) return 0;
    // The block as a load buffer holds it: 16-byte aligned, exactly the input's size.
    const fuzz::Block storage(data, size);
    uint8_t* block = storage.data();
    auto* h = reinterpret_cast<qel::cgs_gmt_header*>(block);
    if (h->initialize(size) != 0) {
        if (h->prepared != 255 && std::memcmp(block, data, size) != 0) std::abort();  // refused blocks stay unchanged
        return 0;
    }
    volatile uint32_t sink = 0;
    // Read as the motions read it: records through copies, tables at any offset.
    for (uint32_t m = 0; h->motions && m < h->motion_count; ++m) {
        const qel::gs_gmt_motion_t r = h->motion_record(m);
        sink = sink + uint32_t(h->compute_motion_size(m));
        for (uint32_t t = 0; t < r.tables; ++t) {
            const uint8_t* frames = h->key_frame_table(r.table + t);
            for (uint32_t k = 0; k <= qel::cgs_gmt_header::frame_value(frames, 0) + 1u; ++k)
                sink = sink + qel::cgs_gmt_header::frame_value(frames, k);
        }
        for (uint32_t g = 0; g < r.nodes; ++g) {
            const qel::gs_gmt_group_t group = h->track_group_record(r.track_group + g);
            for (uint32_t i = group.first; i < uint32_t(group.first) + group.count; ++i) {
                const qel::gs_gmt_track_t track = h->track_record(i);
                const uint8_t* keys = h->track_keys(i);
                if (!keys) continue;
                const uint16_t n = qel::cgs_gmt_header::frame_value(h->key_frame_table(r.table + track.table), 0);
                const uint32_t step = track.format == 8 ? 20 : qel::cgs_motion::get_key_size(track.format);
                const uint32_t header = track.kind == 0 && track.format >= 30 ? 16 : 0;
                const uint32_t last = header + (n - 1) * step + qel::cgs_motion::get_key_size(track.format) - 1;
                sink = sink + keys[0] + keys[last];
            }
        }
    }
    // Every motion built and every node evaluated at a few times, cached and uncached.
    for (uint32_t m = 0; h->motions && m < h->motion_count; ++m) {
        qel::cgs_motion* motion = qel::cgs_motion::create(h, m);
        if (!motion) continue;
        qel::cgs_motion_player player(motion);
        qel::cgs_motion::pose_t pose;
        for (float t : {0.0f, 0.5f, motion->data.frames * 0.5f, float(motion->data.frames) + 1.0f}) {
            player.set_time(t);
            for (uint32_t n = 0; n < motion->data.node_count; ++n) {
                qel::cgs_motion::eval_node(motion, &pose, n, player.get(), 0x7F);
                qel::cgs_motion::eval_node_at(motion, &pose, n, t, 0x7F);
                sink = sink + pose.kind_mask;
            }
        }
        qel::cgs_motion::release(motion);
    }
    // The first motion's first half cut as a clip, which must load and prepare again.
    if (h->motions && h->motion_count && h->motion_record(0).frames >= 2) {
        static const std::string path = fuzz::scratch_dir() + "/clip.gsgt";
        if (h->create_gmt_file(path.c_str(), 0, 0, h->motion_record(0).frames / 2) == 0) {
            qel::cgs_gmt_buffer* clip = qel::cgs_gmt_buffer::create_from_file(path.c_str(), 0, nullptr);
            if (!clip) std::abort();
            qel::sl::buffer_release(clip);
        }
    }
    (void)sink;
    return 0;
}
