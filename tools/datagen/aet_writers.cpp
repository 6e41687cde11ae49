// Writers of the 2D layout database and set files.
#include "tools/datagen/aet_writers.h"

#include <cstdio>

#include <cctype>
#include <cstring>
#include <map>

#include "tools/datagen/cs_writers.h"

namespace datagen {
namespace {

// A growing byte buffer addressed by offsets from its start. The first block taken from an empty
// image sits at offset 0, so both image builders take their top table first; from then on 0 is
// free to mean "no block" in an offset field. New space is zero-filled, which is why the builders
// can skip absent fields.
class AetImage {
public:
    // Rounds the current size up to a multiple of 4 before growing: with 5 bytes used, the block
    // starts at 8 and bytes 5 to 7 stay zero. Growing may move the storage, so hold on to the
    // returned offset, not to a pointer or reference into `out`.
    uint32_t alloc(size_t bytes)
    {
        const size_t at = (out.size() + 3) & ~size_t(3);
        out.resize(at + bytes, 0);
        return uint32_t(at);
    }
    // The number writers copy the host's own byte order and do not grow the buffer, so the range
    // must already have been taken with `alloc`. Using memcpy keeps the write valid whatever the
    // alignment of the byte storage.
    void u32(uint32_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
    void u16(uint32_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); }
    void f32(uint32_t at, float v) { std::memcpy(&out[at], &v, 4); }
    void u8(uint32_t at, uint8_t v) { out[at] = v; }
    // Takes one byte more than the length so that the terminating zero is stored too. Equal
    // strings are not shared: two calls with the same name give two blocks.
    uint32_t text(const std::string& s)
    {
        const uint32_t at = alloc(s.size() + 1);
        std::memcpy(&out[at], s.c_str(), s.size() + 1);
        return at;
    }
    // A curve record at `at`: its count and the offset of its keys.
    void curve(uint32_t at, const AetCurveIn& c)
    {
        // The eight-byte record must already exist, since only the keys are allocated here. An
        // empty curve writes count 0 and leaves the offset as the zero it was allocated with.
        const uint32_t n = uint32_t(c.values.size());
        u32(at, n);
        if (n == 0) return;
        // A single value is stored as one bare float with no frame and no tangent. A frame or
        // tangent given along with it is dropped, so a reader has to look at the count before it
        // reads the keys.
        if (n == 1) {
            const uint32_t keys = alloc(4);
            f32(keys, c.values[0]);
            u32(at + 4, keys);
            return;
        }
        // Twelve bytes per key, but not interleaved per key: first come the n frames, then n pairs
        // of value and tangent. With n = 2 the block is 24 bytes: frames at +0 and +4, the first
        // pair at +8 and the second at +16, its tangent at +20.
        const uint32_t keys = alloc(12 * size_t(n));
        for (uint32_t i = 0; i < n; ++i) {
            // A short frame list is filled up with the key's own index, so values given without
            // frames land on frames 0, 1, 2 and so on. In the same way, missing tangents become 0.
            f32(keys + 4 * i, i < c.frames.size() ? c.frames[i] : float(i));
            f32(keys + 4 * n + 8 * i, c.values[i]);
            f32(keys + 4 * n + 8 * i + 4, i < c.tangents.size() ? c.tangents[i] : 0.0f);
        }
        u32(at + 4, keys);
    }
    Bytes out;
};

// Builds a layer's 72-byte video block and returns its offset. Four bytes of modes are followed by
// eight curve records of 8 bytes, which end at 4 + 64 = 68, where the offset of the optional 3D
// block goes. The keys are allocated as the curves are written, so they follow this block in the
// image.
uint32_t layer_video_block(AetImage& f, const AetLayerVideoIn& v)
{
    const uint32_t at = f.alloc(72);
    f.u8(at, v.transfer_mode);
    f.u8(at + 2, v.track_matte);
    // The place in this array decides the place in the block: curve i is written at 4 + 8 * i, so
    // `opacity`, the eighth, lands at +60. Reordering the entries changes the format.
    const AetCurveIn* curves[] = {&v.anchor_x, &v.anchor_y, &v.position_x, &v.position_y,
                                  &v.rotation, &v.scale_x,  &v.scale_y,    &v.opacity};
    for (int i = 0; i < 8; ++i) f.curve(at + 4 + 8 * i, *curves[i]);
    // Without 3D data the field at +68 keeps its zero. With it, a second block of 64 bytes holds
    // eight more curve records, again in array order and starting at its first byte.
    if (v.has_3d) {
        const uint32_t at3 = f.alloc(64);
        const AetCurveIn* c3[] = {&v.anchor_z,      &v.position_z, &v.orientation_x, &v.orientation_y,
                                  &v.orientation_z, &v.rotation_x, &v.rotation_y,    &v.scale_z};
        for (int i = 0; i < 8; ++i) f.curve(at3 + 8 * i, *c3[i]);
        f.u32(at + 68, at3);
    }
    return at;
}

}  // namespace

// One value and no frames, so `AetImage::curve` takes its single-key path and stores just the
// float.
AetCurveIn aet_value(float v) { return AetCurveIn{{}, {v}, {}}; }

// Splits triples of frame, value and tangent into the three parallel lists that `AetImage::curve`
// reads, which keeps them the same length. An empty list gives a curve with count 0.
AetCurveIn aet_keys(const std::vector<std::array<float, 3>>& keys)
{
    AetCurveIn c;
    for (const auto& k : keys) {
        c.frames.push_back(k[0]);
        c.values.push_back(k[1]);
        c.tangents.push_back(k[2]);
    }
    return c;
}

// Lays out a whole set image. Tables are allocated before the things that point into them are
// written, so links between layers, compositions and videos are computed from table offset plus
// index times record size. `where` collects the offsets in the same nesting as the input.
Bytes aet_set_image(const std::vector<AetSceneIn>& scenes, AetSetPlaces* places)
{
    AetImage f;
    AetSetPlaces where;
    // One entry more than there are scenes: the last one is left at zero after the final scene
    // offset. With no scenes the table is still 4 bytes, so offset 0 is taken before another block
    // can get it.
    const uint32_t table = f.alloc(4 * (scenes.size() + 1));
    for (size_t s = 0; s < scenes.size(); ++s) {
        const AetSceneIn& in = scenes[s];
        // The scene record is 56 bytes. The fields not written below, such as the one at +16, keep
        // the zeros that `alloc` put there.
        const uint32_t at = f.alloc(56);
        f.u32(table + 4 * uint32_t(s), at);
        where.scenes.push_back(at);
        // `text` grows the buffer while the argument is worked out, and `u32` takes the address of
        // its target only afterwards. Passing offsets is what makes this nesting valid; an address
        // taken before the call could be left dangling.
        f.u32(at, f.text(in.name));
        f.f32(at + 4, in.start);
        f.f32(at + 8, in.end);
        f.f32(at + 12, in.fps);
        f.u32(at + 20, in.width);
        f.u32(at + 24, in.height);
        // The camera block has room for 13 curve records of 8 bytes, of which the first three are
        // filled. The other ten read as curves with count 0. A scene without a camera keeps 0 at
        // +28.
        if (in.camera) {
            const uint32_t camera = f.alloc(104);
            for (int i = 0; i < 3; ++i) f.curve(camera + 8 * i, (*in.camera)[i]);
            f.u32(at + 28, camera);
        }
        // Both tables are taken before a layer is written, because layers refer to compositions
        // and videos by offset. An empty list gets offset 0 and no block.
        const uint32_t comps = in.comps.empty() ? 0 : f.alloc(8 * in.comps.size());
        const uint32_t videos = in.videos.empty() ? 0 : f.alloc(20 * in.videos.size());
        f.u32(at + 32, uint32_t(in.comps.size()));
        f.u32(at + 36, comps);
        f.u32(at + 40, uint32_t(in.videos.size()));
        f.u32(at + 44, videos);
        where.comps.emplace_back();
        where.layers.emplace_back();
        where.layer_videos.emplace_back();
        where.videos.emplace_back();
        // The first of two passes over the compositions. It reserves the layer array of each one
        // and remembers the offset, so that the second pass can resolve a parent that lies in a
        // later composition.
        std::vector<uint32_t> layer_arrays;
        for (size_t c = 0; c < in.comps.size(); ++c) {
            const uint32_t comp = comps + 8 * uint32_t(c);
            const size_t count = in.comps[c].layers.size();
            // A composition without layers stores count 0 and offset 0. The 0 is also pushed into
            // `layer_arrays`, which keeps that list in step with the composition index.
            const uint32_t layers = count ? f.alloc(48 * count) : 0;
            f.u32(comp, uint32_t(count));
            f.u32(comp + 4, layers);
            layer_arrays.push_back(layers);
            where.comps.back().push_back(comp);
        }
        // The second pass fills in the layers. Names, markers and video blocks are allocated as
        // they come up, while the 48-byte layer records stay side by side because they were
        // reserved earlier.
        for (size_t c = 0; c < in.comps.size(); ++c) {
            where.layers.back().emplace_back();
            where.layer_videos.back().emplace_back();
            for (size_t i = 0; i < in.comps[c].layers.size(); ++i) {
                const AetLayerIn& l = in.comps[c].layers[i];
                const uint32_t la = layer_arrays[c] + 48 * uint32_t(i);
                where.layers.back().back().push_back(la);
                f.u32(la, f.text(l.name));
                f.f32(la + 4, l.start);
                f.f32(la + 8, l.end);
                f.f32(la + 12, l.offset);
                f.f32(la + 16, l.time_scale);
                f.u16(la + 20, l.flags);
                f.u8(la + 23, l.item_type);
                // A negative item means no source, and the field at +24 stays zero. Type 3 indexes
                // the composition table and type 1 the video table: item 2 of type 3 is `comps` +
                // 16. Other types leave the field at zero. The index is not checked against the
                // table size, so the caller must give one that exists.
                if (l.item >= 0) {
                    if (l.item_type == 3) f.u32(la + 24, comps + 8 * uint32_t(l.item));
                    else if (l.item_type == 1) f.u32(la + 24, videos + 20 * uint32_t(l.item));
                }
                // The parent is a pair of composition index and layer index. It becomes the offset
                // of that layer's 48-byte record, for instance the array of composition 1 plus 96
                // for its layer 2. The target's contents need not have been written yet.
                if (l.parent) f.u32(la + 28, layer_arrays[size_t(l.parent->first)] + 48 * uint32_t(l.parent->second));
                f.u32(la + 32, uint32_t(l.markers.size()));
                if (!l.markers.empty()) {
                    // Markers are records of 8 bytes, a frame and a name offset. The whole array
                    // is taken first so that the records stay contiguous, with the names following
                    // behind them.
                    const uint32_t markers = f.alloc(8 * l.markers.size());
                    for (size_t m = 0; m < l.markers.size(); ++m) {
                        f.f32(markers + 8 * uint32_t(m), l.markers[m].frame);
                        f.u32(markers + 8 * uint32_t(m) + 4, f.text(l.markers[m].name));
                    }
                    f.u32(la + 36, markers);
                }
                // A layer without video data stores 0, and that 0 is also recorded in the places,
                // so that `layer_videos` has the same indices as `layers`.
                const uint32_t video = l.video ? layer_video_block(f, *l.video) : 0;
                f.u32(la + 40, video);
                where.layer_videos.back().back().push_back(video);
                if (l.audio_block) {
                    // The audio block is 32 bytes of zeros; the input says just whether it is
                    // present.
                    const uint32_t audio = f.alloc(32);
                    f.u32(la + 44, audio);
                }
            }
        }
        // Fills the table of 20-byte video records that the layers above already point into. The
        // three colour bytes leave the fourth at zero, and the sizes follow as 16-bit values from
        // +4.
        for (size_t v = 0; v < in.videos.size(); ++v) {
            const AetVideoIn& vi = in.videos[v];
            const uint32_t va = videos + 20 * uint32_t(v);
            where.videos.back().push_back(va);
            f.u8(va, vi.red);
            f.u8(va + 1, vi.green);
            f.u8(va + 2, vi.blue);
            f.u16(va + 4, vi.width);
            f.u16(va + 6, vi.height);
            f.f32(va + 8, vi.source_rate);
            f.u32(va + 12, uint32_t(vi.sprite_ids.size()));
            // A video with no sprites, as the sample scenes use, keeps count 0 and offset 0.
            // Otherwise it gets 8 bytes per sprite, the offset of a made-up name and then the id:
            // id 7 is named "spr_7".
            if (!vi.sprite_ids.empty()) {
                const uint32_t sources = f.alloc(8 * vi.sprite_ids.size());
                for (size_t k = 0; k < vi.sprite_ids.size(); ++k) {
                    f.u32(sources + 8 * uint32_t(k), f.text("spr_" + std::to_string(vi.sprite_ids[k])));
                    f.u32(sources + 8 * uint32_t(k) + 4, vi.sprite_ids[k]);
                }
                f.u32(va + 16, sources);
            }
        }
    }
    // `places` may be null when the caller does not need the offsets. It is written once, after
    // the whole image is complete.
    if (places) *places = where;
    return f.out;
}

// Builds the database image: a 16-byte header with a count and an offset for both tables, 20-byte
// set records and 12-byte scene records. The tables are reserved before the first name is stored,
// so records are contiguous and names come after them. An empty table has count 0 and offset 0.
Bytes aet_db_image(const std::vector<AetDbSetIn>& sets, const std::vector<AetDbSceneIn>& scenes)
{
    AetImage f;
    const uint32_t header = f.alloc(16);
    const uint32_t set_table = sets.empty() ? 0 : f.alloc(20 * sets.size());
    const uint32_t scene_table = scenes.empty() ? 0 : f.alloc(12 * scenes.size());
    f.u32(header, uint32_t(sets.size()));
    f.u32(header + 4, set_table);
    f.u32(header + 8, uint32_t(scenes.size()));
    f.u32(header + 12, scene_table);
    for (size_t i = 0; i < sets.size(); ++i) {
        const uint32_t e = set_table + 20 * uint32_t(i);
        f.u32(e, sets[i].id);
        f.u32(e + 4, f.text(sets[i].name));
        f.u32(e + 8, f.text(sets[i].file_name));
        f.u32(e + 12, sets[i].index);
        f.u32(e + 16, sets[i].sprite_set_id);
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        const uint32_t e = scene_table + 12 * uint32_t(i);
        f.u32(e, scenes[i].id);
        f.u32(e + 4, f.text(scenes[i].name));
        f.u32(e + 8, scenes[i].key);
    }
    return f.out;
}

namespace {

// One set of the sample data. The place of a set in the list and the place of a scene in `scenes`
// go into the database keys, so the order matters as much as the ids.
struct SampleAetSet {
    uint32_t id;
    // Has to start with a four-character prefix such as "AET_", because `set_file_name` cuts four
    // characters off.
    std::string name;
    std::vector<SampleAetScene> scenes;
};

// Layers named `prefix` + each suffix, every one with the same markers.
void add_layers(std::vector<SampleAetLayer>* out, const std::vector<std::string>& names,
                const std::vector<std::string>& markers = {})
{
    // Leaves out the children and the length, so these layers get the defaults of
    // `SampleAetLayer`. Names are appended in the order given, after what the list already holds.
    for (const std::string& name : names) out->push_back({name, markers});
}

std::vector<SampleAetLayer> hud_layers()
{
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"main_base_01", "main_base_02", "time_base_red", "lever_gacha1p_red", "lever_gacha1p_grn",
                    "lever_gacha2p_red", "lever_gacha2p_grn", "main_base_hyoutan_1p", "main_base_hyoutan_2p",
                    "lifegauge1p_end_r", "lifegauge1p_start_l", "lifegauge2p_end_l", "lifegauge2p_start_r",
                    "time_count_lerge_left_c", "time_count_lerge_right_c", "time_count_small_left_c",
                    "time_count_small_right_c", "ringname1p_l", "ringname2p_r", "name_base1p_l", "name_base2p_r",
                    "sake_count10_1p_c", "sake_count10_2p_c", "sake_count01_1p_c", "sake_count01_2p_c",
                    "dan_icon_1p_c", "dan_icon_2p_c", "team_icon_1p_c", "team_icon_2p_c", "tok_icon_1p_c",
                    "tok_icon_2p_c"});
    // The online result's countdown gadget and its digits.
    add_layers(&l, {"time_gadget", "time_count_lerge_left02_c", "time_count_lerge_right02_c",
                    "time_count_small_left02_c", "time_count_small_right02_c"});
    add_layers(&l, {"win_ball_base_1p", "win_ball_base_2p"}, {"win_1", "win_2", "win_3", "win_4", "win_5"});
    for (const char* side : {"1p", "2p"})
        for (int k = 1; k <= 5; ++k)
            l.push_back({std::string("win_ball_") + side + "_0" + std::to_string(k), {"off", "end"}});
    return l;
}

std::vector<SampleAetLayer> caption_layers()
{
    std::vector<SampleAetLayer> l;
    const std::vector<std::string> round_markers = {"round_start", "round_end", "ready_start", "ready_end"};
    add_layers(&l, {"round0", "round1", "round2", "round3", "round4", "round5", "round6", "round7", "round8", "round9",
                    "suddendeath"},
               round_markers);
    add_layers(&l, {"ready", "go", "replay", "winner", "youwin", "youlose", "timeup", "ringout", "draw", "ko",
                    "excellent", "continue", "challenger"});
    return l;
}

std::vector<SampleAetLayer> score_panel_layers()
{
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"score_info_win", "score_info_win_2p", "stage_info_win", "stage_info_win_2p", "score_num_quo_1p",
                    "score_num_quo_2p", "score_num_w_quo_1p", "score_num_w_quo_2p"});
    add_layers(&l, {"stage_count_txt_1p", "stage_count_txt_2p"},
               {"1st", "2nd", "3rd", "4th", "5th", "6th", "final", "bonus"});
    for (int p = 1; p <= 2; ++p) {
        for (int i = 1; i <= 8; ++i)
            l.push_back({"score_count_" + std::to_string(p) + "p_" + std::to_string(i) + "_lt", {}});
        for (int i = 1; i <= 6; ++i)
            l.push_back({"stage_time_" + std::to_string(p) + "p_" + std::to_string(i) + "_lt", {}});
    }
    return l;
}

std::vector<SampleAetLayer> plate_layers()
{
    // The plate keys: the character's number and file code; the name keys: the code alone.
    static const char* const kPlateKeys[] = {"01tor", "07nek", "03hov", "09ogu", "05qil", "02lik", "08pem",
                                             "06ris", "10cim", "04bre", "11ynn", "12wek", "13ilr", "15fnc",
                                             "14zed", "17suv", "16rok", "19bnr", "20gul", "18vxl"};
    std::vector<std::string> plates, names;
    for (const char* key : kPlateKeys) {
        // The two lists are filled together and keep the same order: "01tor" becomes the plate
        // marker "01tor" and the name marker "tor", the pointer moved past the two digits. A key
        // therefore needs exactly two digits in front of its code.
        plates.push_back(key);
        names.push_back(key + 2);
    }
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"chara_plate_1p", "chara_plate_2p"}, plates);
    add_layers(&l, {"chara_name_1p", "chara_name_2p"}, names);
    return l;
}

// The score-attack scene: the score panel of the HUD, the score plates' column slots, plates,
// digit places and the hit-count digits.
std::vector<SampleAetLayer> score_layers()
{
    // The panel layers come first, and the score layers are appended to that copy.
    std::vector<SampleAetLayer> l = score_panel_layers();
    for (const char* side : {"1p_lc", "2p_rc"})
        for (const char* slot : {"area_out_", "area_01_", "area_02_", "area_03_", "area_04_", "area_05_"})
            l.push_back({std::string(slot) + side, {}});
    for (const char* side : {"1p", "2p"})
        for (const char* plate : {"pla_combo01_", "pla_combo10_", "pla_first_", "pla_spe_fin_", "pla_ringout_",
                                  "pla_time_", "pla_energy_", "pla_special_"})
            l.push_back({std::string(plate) + side, {}});
    for (const char* digits : {"p_combo_", "p_first_", "p_spe_fin_", "p_ringout_", "p_time_", "p_energy_", "p_special_"})
        for (const char* place : {"100000_c", "010000_c", "001000_c", "000100_c", "000010_c", "000001_c"})
            l.push_back({std::string(digits) + place, {}});
    l.push_back({"p_cmb_count01_c", {}});
    l.push_back({"p_cmb_count10_c", {}});
    std::vector<std::string> markers;
    // Gives twenty markers, "0", "0_end", "1", "1_end" up to "9_end". The order matters because
    // `sample_scene` turns a marker's place in the list into its frame, so a digit's segment
    // starts before its "_end".
    for (int d = 0; d < 10; ++d) {
        markers.push_back(std::to_string(d));
        markers.push_back(std::to_string(d) + "_end");
    }
    l.push_back({"cmb_count", markers});
    return l;
}

// The waiting screen's loading layers (scenes 8 wide and 9 4:3), with the costume icons.
std::vector<SampleAetLayer> loading_layers()
{
    return {{"load", {}},
            {"stage_name", {"next_stage", "final_stage", "bonus_stage", "special_stage"}},
            {"loop", {}},
            {"match", {}},
            {"p_cos_icon_1p_lt", {}},
            {"p_cos_icon_2p_lt", {}}};
}

// Children laid out in a row, 40 apart.
std::vector<SampleAetChild> row(const std::vector<std::string>& names)
{
    std::vector<SampleAetChild> out;
    // The position depends on the index alone, so the same names in the same order give equal
    // children, and `sample_scene` can then reuse one composition for them.
    for (size_t c = 0; c < names.size(); ++c) out.push_back({names[c], float(40 * c), 0.0f});
    return out;
}

// The training HUD (scene 672): the lever display and input list of both sides, the frame data
// panels with their text points, their icons, and the hit marks.
std::vector<SampleAetLayer> trn_hud_layers()
{
    std::vector<SampleAetLayer> l;
    for (const char* side : {"1p", "2p"}) {
        const std::string s = side;
        add_layers(&l, {"lever_base_" + s, "p_on_" + s, "k_on_" + s, "g_on_" + s, "icon_side_" + s, "icon_back_" + s,
                        "icon_counter_ch_" + s, "icon_counter_chl_" + s, "icon_counter_fh_" + s});
        l.push_back({"lever_" + s, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
        l.push_back({"lev_mark_eff_" + s, {"loop_st", "loop_en"}});
        add_layers(&l, {"p_hit_eff_" + s, "k_hit_eff_" + s}, {"p_st", "p_stay"});
        l.push_back({"g_hit_eff_" + s, {"g_st", "g_stay"}});
        // Seven text points for one side, so `row` puts them at x = 0 to 240. The side is part of
        // the names, which is why the two panels do not share a composition.
        l.push_back({"bg_" + s,
                     {},
                     row({"p_txt_attack_" + s + "_ct", "p_txt_hit_" + s + "_ct", "p_txt_hardened_" + s + "_ct",
                      "p_attack_" + s + "_rt", "p_damage_" + s + "_rt", "p_hit_" + s + "_rt",
                      "p_hardened_" + s + "_rt"})});
    }
    l.push_back({"input_lev_left", {}, row({"p_input_lev_left_lt"})});
    l.push_back({"input_lev_right", {}, row({"p_input_lev_right_rt"})});
    add_layers(&l, {"hit_high", "hit_mid", "hit_low", "hit_ex_high", "hit_ex_mid", "hit_ex_low"});
    return l;
}

// The training's common scene (678): the count window and the life gauge frame.
std::vector<SampleAetLayer> trn_cmn_layers()
{
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"cunt_win", "lifegauge_base", "icon_rec", "icon_play"});
    return l;
}

// Segments "tor" to "tor_end" .. of every character code, and the random cell's.
std::vector<std::string> sel_chara_markers()
{
    // The 21 codes give 42 markers. A code and its "_end" must stay next to each other: frames are
    // given out in list order, so moving an "_end" further back would stretch its segment over
    // other characters.
    std::vector<std::string> m;
    for (const char* code : {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre", "ynn", "wek", "ilr",
                             "fnc", "zed", "suv", "rok", "bnr", "gul", "rnd", "vxl"}) {
        m.push_back(code);
        m.push_back(std::string(code) + "_end");
    }
    return m;
}

// The select screens' common scene (331, wide 332): lights, titles, the grid frames and names,
// the cell anchors of both grids, the costume plates, the cursor effects and the time digits.
std::vector<SampleAetLayer> sel_common_layers()
{
    std::vector<SampleAetLayer> l;
    const std::vector<std::string> loop = {"loop_start", "loop_end"};
    for (const char* name : {"bg_light_in", "bg_light", "bg_light_change"}) l.push_back({name, loop});
    // The guide line's edges under the title.
    l.push_back({"deco_tit_chara_in", {}, {{"p_sousa_win_01_lt", 80.0f, 650.0f}, {"p_sousa_win_02_rb", 1200.0f, 690.0f}}});
    l.push_back({"deco_tit_chara_out_stage_in", {"cha_out_start", "cha_out_end", "stg_in_start", "stg_in_end"}});
    add_layers(&l, {"deco_tit_stage_out", "chara_icon_base_in", "chara_icon_base_in_vxl", "chara_icon_name_in",
                    "chara_icon_name_in_vxl", "chara_end", "chara_end_vxl", "chara_icon_name_out",
                    "chara_icon_name_out_vxl", "fade_black_out", "fix_beta_white_flash"});
    for (const char* code : {"gul", "tor", "lik", "hov", "bre", "qil", "bnr", "suv", "ris", "nek", "pem", "ogu", "cim",
                             "rok", "ynn", "wek", "ilr", "fnc", "zed"})
        l.push_back({std::string("chara_icon_") + code + "_c", {}});
    for (const char* code : {"are", "nyc", "slk", "sin", "cas", "riv", "smo", "gul", "bar", "djo", "rnd", "jin", "ter",
                             "ban", "hai", "tan", "gym", "yuk", "oro", "umi", "vxl"})
        l.push_back({std::string("stage_icon_") + code + "_c", {}});
    for (const char* side : {"1p", "2p"}) {
        const std::string s = side;
        // The layer carries both markers and children. The two text points end up at x = 0 and x =
        // 40 inside a composition of their own, while the markers stay on the layer itself.
        l.push_back({"col_" + s + "_iconmove", {"main", "sub"},
                     row({"col_txt_main_" + s + "_pt_c", "col_txt_sub_" + s + "_pt_c"})});
        add_layers(&l, {"col_" + s + "_sub_err", "col_" + s + "_main_err", "eff_choice_" + s + "_nml_crnt",
                        "eff_choice_" + s + "_nml_idle", "eff_fix_" + s + "_nml"});
        for (const char* dir : {"up", "dw", "lf", "ri"})
            add_layers(&l, {"cursor_nml_in_" + s + "_" + dir, "cursor_nml_out_" + s + "_" + dir});
    }
    add_layers(&l, {"chara_name_l_1p", "chara_name_l_2p"}, sel_chara_markers());
    add_layers(&l, {"eff_choice_1p2p_nml_crnt", "eff_choice_1p2p_nml_idle", "eff_choice_crnt1p_idle2p_nml",
                    "eff_choice_crnt2p_idle1p_nml"});
    std::vector<std::string> digits;
    for (int d = 0; d < 10; ++d) {
        digits.push_back(std::to_string(d));
        digits.push_back(std::to_string(d) + "_end");
    }
    add_layers(&l, {"time_count_10", "time_count_01", "time_count_s_10", "time_count_s_01"}, digits);
    l.push_back({"time_count_in", {}, row({"time_count_in_10_c", "time_count_in_01_c", "time_count_s_in_10_c",
                                           "time_count_s_in_01_c"})});
    return l;
}

// The character graphics and plates (scene 329, wide 330).
std::vector<SampleAetLayer> sel_graph_layers()
{
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"cha_graph_l_1p", "cha_graph_l_2p", "cha_graph_l_normal_1p", "cha_graph_l_normal_2p",
                    "chara_name_l_nml_1p", "chara_name_l_nml_2p", "chara_style_l_nml_1p", "chara_style_l_nml_2p",
                    "chara_style_l_nml_1p_e", "chara_style_l_nml_2p_e"},
               sel_chara_markers());
    return l;
}

// The stage previews and names (scene 335, wide 336).
std::vector<SampleAetLayer> sel_stage_layers()
{
    std::vector<std::string> m;
    // Stages use the suffix "_stay" where the character markers use "_end". The list order decides
    // the frames, not how a marker is looked up by name.
    for (const char* code : {"ban", "ter", "nyc", "cas", "riv", "jin", "sin", "djo", "umi", "hai", "ari", "slk", "yuk",
                             "gul", "aur", "bar", "tan", "vxl", "gym", "smo", "rnd"}) {
        m.push_back(code);
        m.push_back(std::string(code) + "_stay");
    }
    std::vector<SampleAetLayer> l;
    add_layers(&l, {"stage_graph_l_base", "stage_name_l_base", "stage_name_l_base_e"}, m);
    add_layers(&l, {"stage_icon_random_base", "stage_icon_base_in", "stage_icon_base_out", "stage_icon_name_in",
                    "stage_icon_name_in_e", "stage_icon_name_out", "stage_icon_name_out_e"});
    return l;
}

// The select screens' start scene (362, wide 365): the intro with its loop, the hurry digits.
std::vector<SampleAetLayer> sel_start_layers()
{
    std::vector<std::string> hurry;
    // Runs up to and including 10, unlike the digit loops of the other layers, so there are eleven
    // numbers and 22 markers, ending with "10" and "10_end".
    for (int d = 0; d <= 10; ++d) {
        hurry.push_back(std::to_string(d));
        hurry.push_back(std::to_string(d) + "_end");
    }
    return {{"chara_start", {"loop_start", "loop_end"}}, {"sel_out", {}}, {"deco_bg_time_eff", {}},
            {"time_count_hurry_11", hurry}};
}

// The layout sets a run loads and the database scenes of each, in database order (a scene's key
// is its set's index and its place in the set).
// The score-attack result sheet (scenes 327 wide and 328): the background, the seven stage plates
// with their portrait and digit anchors, the totals, the route, the player's character and name,
// the rank stamps, the name-entry slots and countdown.
std::vector<SampleAetLayer> result_sheet_layers()
{
    static const char* const kCodes[21] = {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre", "ynn",
                                           "wek", "ilr", "fnc", "zed", "suv", "rok", "bnr", "gul", "rnd", "vxl"};
    std::vector<std::string> chara_markers;
    for (const char* code : kCodes) {
        chara_markers.push_back(code);
        chara_markers.push_back(std::string(code) + "_end");
    }
    // Returns n strings of n digits, with a single 1 moving from left to right: for n = 2 they are
    // "10" and "01". They name the digit places of the sheet, the leftmost place first.
    auto masks = [](int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            std::string m(size_t(n), '0');
            m[size_t(i)] = '1';
            out.push_back(m);
        }
        return out;
    };
    // Adds eight anchors in a row at height y. `x` is raised before it is used, so they lie at
    // 624, 648 and so on up to 792. It is local, so the next call starts again from 600.
    auto number_anchors = [&](std::vector<SampleAetChild>* c, const std::string& prefix, float y) {
        float x = 600.0f;
        for (const std::string& m : masks(8)) c->push_back({prefix + m + "_lt", x += 24.0f, y});
    };
    // Adds six anchors, two digits for each of three groups. The first push moves `x` and the two
    // after it rely on the new value: mask "10" gives 924, 984 and 1044, mask "01" gives 948, 1008
    // and 1068. Changing the order of the three pushes would shift the groups.
    auto time_anchors = [&](std::vector<SampleAetChild>* c, const std::string& prefix, float y) {
        float x = 900.0f;
        for (const std::string& m : masks(2)) {
            c->push_back({prefix + m + "_00_00_lt", x += 24.0f, y});
            c->push_back({prefix + "00_" + m + "_00_lt", x + 60.0f, y});
            c->push_back({prefix + "00_00_" + m + "_lt", x + 120.0f, y});
        }
    };
    std::vector<SampleAetLayer> l = {{"bg_deco", {"loop_start", "loop_end"}}, {"bg_base", {}}};
    // Plate n sits at y = 80 * n, the seventh at 560. That one has the layer name
    // "pla_stage_final", but its children keep the number 7, as in "p_stagepla_cha7_c". A plate
    // has 15 children: the portrait, eight score digits and six time digits.
    for (int n = 1; n <= 7; ++n) {
        const std::string k = std::to_string(n);
        std::vector<SampleAetChild> c = {{"p_stagepla_cha" + k + "_c", 200.0f, 80.0f * float(n)}};
        number_anchors(&c, "p_score" + k + "_num", 80.0f * float(n));
        time_anchors(&c, "p_time" + k + "_num", 80.0f * float(n));
        l.push_back({n == 7 ? "pla_stage_final" : "pla_stage_" + k, {}, c});
    }
    std::vector<SampleAetChild> totals;
    number_anchors(&totals, "p_total_score_num", 640.0f);
    time_anchors(&totals, "p_total_time_num", 640.0f);
    l.push_back({"total_score_time", {}, totals});
    l.push_back({"p_name_pla_ringname_lt", {}, {{"p_name_pla_ringname_lt", 300.0f, 660.0f}}});
    std::vector<SampleAetChild> eff;
    // The five entry slots are separate layers with one child each, while the matching effect
    // anchors are gathered into one list and become children of the single layer "entry_eff".
    for (const std::string& m : masks(5)) {
        l.push_back({"p_entry_" + m + "_c", {}, {{"p_entry_" + m + "_c", 500.0f, 600.0f}}});
        eff.push_back({"p_entry_eff_" + m + "_c", 500.0f, 600.0f});
    }
    l.push_back({"entry_eff", {}, eff});
    for (const char* layer : {"route_a", "route_b", "route_c", "head_entry", "nintei_han", "ptcl_time", "ptcl_score"})
        l.push_back({layer, {}});
    // The two-digit format gives "rnk_time_01" to "rnk_time_10", so the zero is part of the layer
    // name for ranks below ten.
    for (int r = 1; r <= 10; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d", r);
        l.push_back({std::string("rnk_time_") + name, {}});
        l.push_back({std::string("rnk_score_") + name, {}});
    }
    for (const char* layer : {"stagepla_cha", "name_pla_cha_graph", "name_pla_cha_name"}) l.push_back({layer, chara_markers});
    const std::vector<std::string> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "end"};
    l.push_back({"entry_time_01", digits});
    l.push_back({"entry_time_10", digits});
    return l;
}

// The one-player loading art of every character but the test character 19: one layout set each
// with the picture "gamload_<code>" (and its "_e" variant) in a wide and a 4:3 scene. Characters
// 0, 1, 18 and 20 have the sets and scenes of the tables; the others are numbered from 540 (sets)
// and 600 (scenes), as the loading screen numbers them.
// The card information display's layers: the game-start plates, the name plate's rank icon and
// the generic base plate (scene 5), the card icon (scene 3), the rank gauge and rank messages
// (scene 283) and the card base phases with their text anchors (scenes 331 and 332).
std::vector<SampleAetLayer> card_plate_layers()
{
    std::vector<SampleAetLayer> l;
    for (const char* p : {"1p", "2p"}) {
        const std::string s = p;
        // The second side's plate stops at frame 60: the plates play on past it.
        for (const char* stem : {"game_start_", "game_start_main_"}) {
            // The fourth value is the layer's length, which `sample_scene` uses as the end frame.
            // Marker frames do not depend on it: the lone "out" marker is put at frame 0 even
            // though the layer runs to 120.
            l.push_back({stem + s, {"out"}, {}, 120.0f});
            l.push_back({stem + s + "_star", {"out"}, {}, 120.0f});
        }
        add_layers(&l, {"star_eff_" + s, "card_txt_" + s + "_lt"});
        std::vector<std::string> ranks;
        // Ranks 0 to 45 inclusive make 46 markers. `sample_scene` spreads them over 60 frames in
        // steps of 60 / 47, which is still more than one frame, so no two of them fall on the same
        // frame.
        for (int32_t dan = 0; dan <= 45; ++dan) ranks.push_back(std::to_string(dan));
        add_layers(&l, {"dan_icon" + s, "dan_icon" + s + "_e"}, ranks);
    }
    add_layers(&l, {"gen_base"}, {"0", "1", "2", "3", "4", "5", "6"});
    return l;
}

std::vector<SampleAetLayer> card_gauge_layers()
{
    std::vector<SampleAetLayer> l;
    for (const char* p : {"1p", "2p"}) {
        const std::string s = p;
        // The empty string gives the plain layer and "_e" its variant, so a side gets four gauge
        // window layers, for example "dan_gauge_win1p_in" and "dan_gauge_win1p_in_e".
        for (const char* e : {"", "_e"}) {
            l.push_back({"dan_gauge_win" + s + "_in" + e, {"in_start", "in_end"}});
            l.push_back({"dan_gauge_win" + s + "_out" + e, {"out_start", "out_end"}});
        }
        l.push_back({"dan_mess_win" + s + "_in", {"in_start", "in_end"}});
        l.push_back({"dan_mess_win" + s + "_out", {"out_start", "out_end"}});
        add_layers(&l, {"dan_gauge_bar_" + s + "_l", "dan_waku_hendou_" + s, "dan_eff_down_" + s,
                        "dan_flash_white_" + s, "dan_flash_red_" + s, "dan_mess_txt_" + s + "_c"});
    }
    add_layers(&l, {"dan_eff_up_1p"});
    return l;
}

std::vector<SampleAetLayer> card_base_layers()
{
    std::vector<SampleAetLayer> l;
    for (const char* p : {"1p", "2p"}) {
        const std::string s = p;
        for (const char* phase : {"_open_in", "_close_in", "_out", "_close_out", "_stg"}) {
            add_layers(&l, {"card_base_" + s + phase, "card_base_" + s + phase + "_star"});
        }
        for (const char* v : {"_open", "_close"})
            add_layers(&l, {"star_eff_card_entry_" + s + v, "star_eff_card_loop_" + s + v});
        for (const char* t : {"in", "out", "stg"}) {
            // Some of the names carry "opn_" for "in" and "out" but not for "stg":
            // "card_name_pla_1p_opn_in_lt" against "card_name_pla_1p_stg_lt". Making a std::string
            // compares the text; comparing the two char pointers would not.
            const std::string o = std::string(t) == "stg" ? "" : "opn_";
            add_layers(&l, {"card_txt_kachi" + s + "_" + t + "_l", "card_name_pla_" + s + "_" + o + t + "_lt",
                            "card_cha_name_" + s + "_pst_" + t + "_c", "card_prd_" + s + "_" + o + t + "_lt",
                            "card_prd_" + s + "_" + o + t + "_btm_lt"});
        }
        for (const char* t : {"cls_in", "cls_out"})
            add_layers(&l, {"card_txt_kachi" + s + "_" + t + "_l", "card_name_pla_" + s + "_" + t + "_lt",
                            "card_cha_name_" + s + "_pst_" + t + "_c"});
    }
    return l;
}

// Takes the first list by value, so the caller's list is left as it was. The added layers go
// behind the existing ones.
std::vector<SampleAetLayer> with_layers(std::vector<SampleAetLayer> l, const std::vector<SampleAetLayer>& more)
{
    l.insert(l.end(), more.begin(), more.end());
    return l;
}

// Appends one set per character to the list, in character order. Because a set's index in the list
// is part of its scenes' keys, where this is called decides those keys.
void add_one_player_art(std::vector<SampleAetSet>* sets)
{
    static const char* const kCodes[21] = {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre", "ynn",
                                           "wek", "ilr", "fnc", "zed", "suv", "rok", "bnr", "gul", "rnd", "vxl"};
    struct Given {
        int32_t chara;
        uint32_t set;
        uint32_t wide;
        uint32_t narrow;
    };
    // The characters whose numbers do not follow the formula below. A row replaces the set id and
    // both scene ids together.
    static const Given kGiven[4] = {{0, 254, 289, 290}, {1, 268, 317, 318}, {18, 385, 527, 528}, {20, 257, 295, 296}};
    for (int32_t c = 0; c <= 20; ++c) {
        if (c == 19) continue;
        // The numbers are computed first and then overwritten if the character has a row in
        // `kGiven`. Character 2 has none, so it keeps set 542 with scenes 604 and 605; character
        // 18 ends up with set 385 and scenes 527 and 528.
        Given g{c, uint32_t(540 + c), uint32_t(600 + 2 * c), uint32_t(601 + 2 * c)};
        for (const Given& given : kGiven)
            if (given.chara == c) g = given;
        const std::string code = kCodes[c];
        std::string upper = code;
        // Plain arithmetic on letters, which needs the codes to be lower-case a to z: "hov"
        // becomes "HOV". The layer names keep the lower-case code, and the set name takes the
        // upper-case one.
        for (char& ch : upper) ch = char(ch - 'a' + 'A');
        const std::vector<SampleAetLayer> layers = {{"gamload_" + code, {}}, {"gamload_" + code + "_e", {}}};
        // The wide scene comes first here and so gets place 0 in the set, whereas the versus sets
        // list the 4:3 scene first.
        sets->push_back({g.set, "AET_GAMLOAD_" + upper, {{g.wide, "gamload_wide", layers}, {g.narrow, "gamload", layers}}});
    }
}

// The versus loading art of the characters 2 to 16, which the select screens give when their
// cursors move: one layout set each (50 + character) with the sides' layers "1p" and "2p" in a
// 4:3 scene (700 + 2 x character) and a wide one (the next), as the loading screen numbers them.
// Characters 0, 1, 17 and 18 have the sets of the tables above.
void add_versus_art(std::vector<SampleAetSet>* sets)
{
    static const char* const kCodes[15] = {"HOV", "OGU", "QIL", "LIK", "PEM", "RIS", "CIM", "BRE",
                                           "YNN", "WEK", "ILR", "FNC", "ZED", "SUV", "ROK"};
    // The code table starts at character 2, hence the index c - 2. The last pass, c = 16, gives
    // set 66 with scenes 732 and 733, just below the 67, 734 and 735 that the table holds for BNR.
    for (uint32_t c = 2; c <= 16; ++c) {
        const std::vector<SampleAetLayer> sides = {{"1p", {}}, {"2p", {}}};
        sets->push_back({50 + c, std::string("AET_LOAD_") + kCodes[c - 2],
                         {{700 + 2 * c, "vs", sides}, {701 + 2 * c, "vs_wide", sides}}});
    }
}

// The single source for both the database and the set files. The list is built on the first call,
// and later calls return the same object, so a set's index and address stay the same for the whole
// run.
const std::vector<SampleAetSet>& sample_aet_sets()
{
    static const std::vector<SampleAetSet> sets = [] {
        std::vector<SampleAetSet> list = {
        {1, "AET_CMN",
         [] {
             // The console's common scenes; the training HUD's layers live in the same scenes
             // 672 and 678.
             std::vector<SampleAetScene> scenes = sample_cs_scenes();
             // The extra layers go into the existing scenes 672 and 678, behind the layers those
             // already have, instead of into new scenes with the same ids. Other scenes get an
             // empty list and stay as they are.
             for (SampleAetScene& scene : scenes) {
                 std::vector<SampleAetLayer> more = scene.id == 672 ? trn_hud_layers()
                                                    : scene.id == 678 ? trn_cmn_layers()
                                                                      : std::vector<SampleAetLayer>{};
                 scene.layers.insert(scene.layers.end(), more.begin(), more.end());
             }
             // Scenes pushed from here on come after the common ones. Their place in the set goes
             // into their key, so putting one in between would change the keys of those behind it.
             scenes.push_back({4, "wait", {{"load02", {}}}});
             // The card information display's scenes; the versus result scene also holds the
             // online screens' player bars (its dan icons are the card display's).
             std::vector<SampleAetLayer> panels = card_plate_layers();
             // Both children of a bar share one position, (100, 420) for the first side and (100,
             // 520) for the second. As children they become a composition, which the layer then
             // shows in place of the solid video.
             for (const char* side : {"1p", "2p"}) {
                 const float y = std::string(side) == "1p" ? 420.0f : 520.0f;
                 panels.push_back({std::string("matching_") + side, {},
                                   {{std::string("h_info_bar_") + side + "_lt", 100.0f, y},
                                    {std::string("h_info_txt_") + side + "_lt", 100.0f, y}}});
             }
             scenes.push_back({5, "vs_result", panels});
             scenes.push_back({3, "card_icon", {{"card_icon1p_c", {}}, {"card_icon2p_c", {}}}});
             scenes.push_back({283, "dan_gauge", card_gauge_layers()});
             // The opening caption of a match that can change a rank (wide and 4:3).
             scenes.push_back({272, "dan_opening_wide", {{"opening", {}}, {"opening_e", {}}}});
             scenes.push_back({273, "dan_opening", {{"opening", {}}, {"opening_e", {}}}});
             return scenes;
         }()},
        {241, "AET_GAME_PLATE",
         {{361, "chara_plate", plate_layers()}, {364, "chara_plate_wide", plate_layers()}}},
        {242, "AET_GAME_CMN", {}},
        {246, "AET_GAME_CAPTION",
         {{280, "match", caption_layers()},
          {279, "gameover", {{"gameover_scene", {}}, {"gameover_scene_bg", {}}}}}},
        {247, "AET_GAME_SCORE", {{281, "score", score_layers()}}},
        {2, "AET_WAIT", {{8, "load_wide", loading_layers()}, {9, "load", loading_layers()}}},
        {3, "AET_LOAD_TOR", {{485, "vs", {{"1p", {}}, {"2p", {}}}}, {486, "vs_wide", {{"1p", {}}, {"2p", {}}}}}},
        {43, "AET_LOAD_NEK", {{515, "vs", {{"1p", {}}, {"2p", {}}}}, {516, "vs_wide", {{"1p", {}}, {"2p", {}}}}}},
        {371, "AET_LOAD_GUL", {{520, "vs", {{"1p", {}}, {"2p", {}}}}, {519, "vs_wide", {{"1p", {}}, {"2p", {}}}}}},
        {67, "AET_LOAD_BNR", {{734, "vs", {{"1p", {}}, {"2p", {}}}}, {735, "vs_wide", {{"1p", {}}, {"2p", {}}}}}},
        // Character 20's versus loading art, as the loading screen's table gives it.
        {12, "AET_LOAD_VXL", {{491, "vs", {{"1p", {}}, {"2p", {}}}}, {492, "vs_wide", {{"1p", {}}, {"2p", {}}}}}},
        // The match HUD's main scenes are in the boot's resident sets (300 for 4:3, 303 wide),
        // so that every match kind finds them; 249 is the versus kinds' own set.
        {249, "AET_GAME_HUD", {}},
        {300, "AET_GAME_MAIN", {{270, "main", hud_layers()}}},
        {302, "AET_GAME_SEL", {}},
        {274, "AET_SEL_CHARA", {{329, "graph", sel_graph_layers()}, {330, "graph_wide", sel_graph_layers()}}},
        {275, "AET_SEL_CMN",
         {{331, "sel", with_layers(sel_common_layers(), card_base_layers())},
          {332, "sel_wide", with_layers(sel_common_layers(), card_base_layers())},
          {362, "start", sel_start_layers()},
          {365, "start_wide", sel_start_layers()}}},
        {277, "AET_SEL_STAGE", {{335, "stage", sel_stage_layers()}, {336, "stage_wide", sel_stage_layers()}}},
        {301, "AET_SEL_DECO", {{333, "deco", {{"bg", {}}}}}},
        {304, "AET_SEL_DECO_WIDE", {{334, "deco_wide", {{"bg", {}}}}}},
        {303, "AET_GAME_SEL2", {{271, "main_wide", hud_layers()}}},
        // The full logo after the system start-up, the short one on the later returns (a soft reset).
        {517, "AET_TITLE",
         {{363, "title", {{"logo_xq5", {"loop_start", "loop_end"}}, {"logo_xq5_short", {"loop_start", "loop_end"}}}}}},
        // The boot logo: "logo_jpn" for the Japanese language byte, "logo_usu" for the others.
        {518, "AET_LOGO",
         {{673, "logo",
           {{"logo_jpn", {"ORSEN_s", "ORSEN_e", "INFO_end"}}, {"logo_usu", {"ORSEN_s", "ORSEN_e", "INFO_end"}}}}}},
        {520, "AET_MENU", {}},
        {521, "AET_LC_RESULT", {}},
        {522, "AET_TRN", {}},
        {523, "AET_CUSTOMIZE", {}},
        {273, "AET_RESULT", {{327, "result_wide", result_sheet_layers()}, {328, "result", result_sheet_layers()}}},
        };
        // The generated sets and the two after them are appended behind the table, so the indices
        // of the sets written out above do not depend on how many are generated.
        add_one_player_art(&list);
        // The options' information pages load their own layout set.
        list.push_back({516, "AET_CS_INFO", {}});
        // The online lobby's set, loaded with its background.
        list.push_back({524, "AET_MULTI", {}});
        add_versus_art(&list);
        return list;
    }();
    return sets;
}

// A scene of 60 frames whose root composition holds one layer per name, each showing one
// 32 x 32 solid video, its markers spread over the layer.
AetSceneIn sample_scene(const std::string& name, const std::vector<SampleAetLayer>& layers)
{
    // Turns a list of sample layers into the input of `aet_set_image`. Compositions for children
    // are pushed as they are met and the root is pushed last, so the root's index is the number of
    // distinct child lists.
    AetSceneIn scene;
    scene.name = name;
    // A white video without sprite ids. It is video 0, the one that the layers below refer to with
    // item type 1 and item 0.
    scene.videos.push_back(AetVideoIn{255, 255, 255, 32, 32, 1.0f, {}});
    AetCompIn root;
    std::map<std::string, int32_t> child_comps;  // one composition per distinct list of children
    for (const SampleAetLayer& l : layers) {
        AetLayerIn layer;
        layer.name = l.name;
        layer.item_type = 1;
        layer.item = 0;
        layer.end = l.length;
        if (!l.children.empty()) {
            std::string key;
            // The key holds the names and positions in order, so two lists share a composition if
            // both agree. Markers and length are left out because they belong to the layer, not to
            // the composition.
            for (const SampleAetChild& c : l.children) key += c.name + "@" + std::to_string(c.x) + "," + std::to_string(c.y) + ";";
            // The current size is the index the new composition will get when it is pushed below.
            // If the key is already known, `emplace` changes nothing and `it` leads to the earlier
            // index. The first list gets 0, a repeat of it gets 0 again, and the next different
            // one gets 1.
            auto [it, added] = child_comps.emplace(key, int32_t(scene.comps.size()));
            if (added) {
                AetCompIn comp;
                for (const SampleAetChild& c : l.children) {
                    AetLayerIn child;
                    child.name = c.name;
                    child.item_type = 1;
                    child.item = 0;
                    // Writes through `video` without creating it first, so this relies on a
                    // default `AetLayerIn` coming with a video block.
                    child.video->position_x = aet_value(c.x);
                    child.video->position_y = aet_value(c.y);
                    comp.layers.push_back(child);
                }
                scene.comps.push_back(comp);
            }
            // Replaces the video source set above: type 3 makes the item an index into the
            // compositions.
            layer.item_type = 3;
            layer.item = it->second;
        }
        // The division is done in whole numbers before the conversion to float. Two markers land
        // on frames 0 and 20, five on 0, 10, 20, 30 and 40. Dividing by the count plus one keeps
        // the last marker before frame 60. From 60 markers on, some would share a frame.
        for (size_t m = 0; m < l.markers.size(); ++m)
            layer.markers.push_back({float(m * 60 / (l.markers.size() + 1)), l.markers[m]});
        root.layers.push_back(layer);
    }
    // Ensures that the root composition has at least one layer, named "base". This is the case for
    // sets without scenes, for which `sample_aet_set_files` passes an empty list.
    if (root.layers.empty()) {
        AetLayerIn base;
        base.name = "base";
        base.item_type = 1;
        base.item = 0;
        root.layers.push_back(base);
    }
    scene.comps.push_back(root);
    return scene;
}

// Cuts off the four-character prefix and lower-cases the rest: "AET_SEL_CMN" becomes
// "aet_sel_cmn.bin". The database and the file list both call this, which keeps the names in them
// equal. A name shorter than four characters makes `substr` throw.
std::string set_file_name(const SampleAetSet& set)
{
    std::string name = "aet_" + set.name.substr(4) + ".bin";
    // The cast is needed because `tolower` is undefined for negative values, which a plain char
    // can hold.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

// Lists the sets and their scenes in the order of `sample_aet_sets`. The set's index goes into its
// record and also into the upper 16 bits of its scenes' keys. A set without scenes adds a set
// record but no scene record.
Bytes sample_aet_db()
{
    std::vector<AetDbSetIn> sets;
    std::vector<AetDbSceneIn> scenes;
    for (uint32_t i = 0; i < sample_aet_sets().size(); ++i) {
        const SampleAetSet& set = sample_aet_sets()[i];
        sets.push_back({set.id, set.name, set_file_name(set), i, 0});
        // The key is the set index shifted up by 16 bits with the scene's place below it: scene 1
        // of the set at index 3 gets 0x30001. The place must fit in 16 bits or it would run into
        // the set index.
        for (uint32_t k = 0; k < set.scenes.size(); ++k)
            scenes.push_back({set.scenes[k].id, set.name + "_" + set.scenes[k].name, (i << 16) | k});
    }
    return aet_db_image(sets, scenes);
}

// Describes one file per set: its path, a readable text and a function that builds the bytes. No
// image is made here; the work is done when that function is called.
std::vector<SampleAetSetFile> sample_aet_set_files()
{
    std::vector<SampleAetSetFile> files;
    for (const SampleAetSet& set : sample_aet_sets()) {
        std::string what = "2D layout set " + std::to_string(set.id) + " (" + set.name + ")";
        // The scene ids are added to the text if there are some, as in "2D layout set 301
        // (AET_SEL_DECO): scenes 333". A set without scenes ends after its name.
        if (!set.scenes.empty()) {
            what += ": scenes";
            for (const SampleAetScene& s : set.scenes) what += " " + std::to_string(s.id);
        }
        // Captures the set by reference. That outlives this loop because the set is an element of
        // the static list, not a copy local to the function; a list returned by value would leave
        // the stored functions dangling.
        files.push_back({"rom/2d/" + set_file_name(set), what, [&set] {
                             std::vector<AetSceneIn> scenes;
                             // Keeps the order of the set's scenes, so entry k of the file's scene
                             // table is the scene whose database key ends in k.
                             for (const SampleAetScene& s : set.scenes) scenes.push_back(sample_scene(s.name, s.layers));
                             // A set without scenes still gets a file with one scene, named after
                             // the set and holding the "base" layer, although the database lists
                             // no scene for it.
                             if (scenes.empty()) scenes.push_back(sample_scene(set.name, {}));
                             return aet_set_image(scenes);
                         }});
    }
    return files;
}

}  // namespace datagen
