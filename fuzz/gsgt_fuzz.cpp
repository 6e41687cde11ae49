// Motion files prepared in place: a file that preparation takes must have every table, group,
// key-frame table and track's keys inside the block, so everything the motions read is
// walked here (key-frame tables, every track's keys, the runtime block sizes), then every
// motion is built and evaluated at a few times, cached and uncached, and a clip of the first
// motion is written and must load again; a refused block is left as it was. The file, refused
// or not, goes through the pack loaders too: a pack made from the
// block as it came (motion_pack_create_from_gmt) and one read in the background (load_async,
// its load buffer through initialize_from_buffer, the file work drained before the input
// returns), each bound to a skeleton mesh as a motion set (motion_set_create_from_pack) whose
// linkers are asked.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_csl_buffer.h"
#include "tools/datagen/gsgm_writer.h"

namespace gsgt_fuzz {

std::string g_path;
qel::cgs_mesh* g_skeleton = nullptr;

// The motion sets of a pack over the skeleton: every entry's linker asked, then let go.
void bind(const qel::cgs_motion_pack* pack)
{
    qel::cgs_motion_set* set = qel::gs::motion_set_create_from_pack(g_skeleton, pack);
    if (!set) return;
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < set->count; ++i)
        if (qel::cgs_motion_linker* linker = qel::cgs_motion_set::get_linker(set, i))
            for (uint32_t b = 0; b < linker->bone_count; ++b) sink = sink + linker->map[b];
    (void)sink;
    qel::cgs_motion_set::release(set);
}

// The pack loaders over the file as it came, refused or not. A file whose prepared marker is
// 255 is taken as a prepared block once its file form passes the file's check.
void load(const uint8_t* data, size_t size)
{
    // The pack made from the file as it came, bound to the skeleton.
    {
        const fuzz::Block fresh(data, size);
        if (qel::cgs_motion_pack* pack = qel::gs::motion_pack_create_from_gmt(fresh.as<qel::cgs_gmt_header>(), size)) {
            bind(pack);
            qel::gs::motion_pack_release(pack);
        }
    }
    // The pack read in the background; its completion is waited for, then it is bound when it
    // was made and let go.
    if (fuzz::write_file(g_path, data, size)) {
        qel::cgs_motion_pack* pack = nullptr;
        if (qel::gs::motion_pack_create(&pack, g_path.c_str(), qel::sl::BUFFER_ASYNC, nullptr, 0) >= 0 && pack) {
            fuzz::drain_file_work();
            if (pack->is_valid()) bind(pack);
            qel::gs::motion_pack_release(pack);
        }
        fuzz::drain_file_work();
    }
    fuzz::graphics_settle();
}

}  // namespace gsgt_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::graphics_up();
    fuzz::mesh_table_up();
    gsgt_fuzz::g_path = fuzz::scratch_dir() + "/pack.gsgt";
    // The skeleton the motions bind to: the sample mesh's bones ("root", "child"), unnamed so
    // that it is not registered, kept for the process and let go before the library ends.
    datagen::GsgmMesh skeleton = datagen::gsgm_sample(true);
    skeleton.name.clear();
    static std::vector<uint8_t> file = datagen::gsgm_file(skeleton);
    auto* h = reinterpret_cast<qel::cgs_gmd_header*>(file.data());
    if (h->initialize(file.size()) < 0) std::abort();
    gsgt_fuzz::g_skeleton = qel::cgs_mesh::create_from_gmd(h, "", qel::MESH_SKELETON | qel::MESH_NO_TEXTURES);
    if (!gsgt_fuzz::g_skeleton) std::abort();
    std::atexit([] { qel::gs::mesh_release(gsgt_fuzz::g_skeleton); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFFu || size < sizeof(qel::cgs_gmt_header)) return 0;
    gsgt_fuzz::load(data, size);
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
