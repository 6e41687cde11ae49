// The seed inputs of every fuzz target, one folder per target, from the writers that build the
// tests' fixtures.
#include "fuzz/seeds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tools/datagen/ai_writers.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/backup_writers.h"
#include "tools/datagen/card_writers.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/dds_writer.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/sprite_writers.h"
#include "tools/datagen/font_writers.h"
#include "tools/datagen/gzip_member.h"
#include "tools/datagen/item_writers.h"
#include "tools/datagen/kot_writers.h"
#include "tools/datagen/cloth_writers.h"
#include "tools/datagen/ctrl_writers.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/trn_cmd_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/rob_writers.h"
#include "tools/datagen/score_writers.h"
#include "tools/datagen/shader_writers.h"
#include "tools/datagen/sllz_writer.h"
#include "tools/datagen/trace_writer.h"
#include "tools/datagen/sound_writers.h"
#include "tools/datagen/gct_writer.h"
#include "tools/datagen/gsgm_writer.h"
#include "tools/datagen/gsgt_writer.h"
#include "tools/datagen/image_writers.h"
#include "tools/datagen/light_writers.h"
#include "tools/datagen/wind_writer.h"
#include "tools/datagen/ai_chip_writers.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

fs::path g_root;

void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void seed(const std::string& target, const std::string& name, const std::string& text)
{
    seed(target, name, Bytes(text.begin(), text.end()));
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void parc_seeds()
{
    using parc_fixture::ParcWriter;
    ParcWriter w;
    w.add_file("rom/a.bin", parc_fixture::pattern(300, 1));
    w.add_file("rom/Sub/b.txt", test_support::to_bytes("hello archive"));
    w.add_file("one", parc_fixture::pattern(1, 2));
    w.add_compressed("rom/packed.lz", parc_fixture::compressible(3000, 3), 1);
    w.add_compressed("rom/chunks.lz", parc_fixture::compressible(2500, 4), 2);
    w.add_directory("empty/dir");
    seed("parc", "tree", w.build());
    ParcWriter big = w;
    seed("parc", "tree_big_endian", big.build(true));
    ParcWriter large;
    large.add_file("large.bin", parc_fixture::pattern(5000, 5));  // more than one sector
    large.add_compressed("large.lz", parc_fixture::compressible(9000, 6), 1);
    seed("parc", "large_entries", large.build());
}

void sllz_seeds()
{
    using namespace test_support;
    const Bytes split = {0x11, 0x22, 0x33, 0x44};
    seed("sllz", "lz_literals", cat(split, sllz_lz(lz_literals("literal text, then a match"))));
    seed("sllz", "lz_matches",
         cat(split, sllz_lz({lz_literal('a'), lz_literal('b'), lz_literal('c'), lz_match(18, 3), lz_match(3, 1),
                             lz_literal('z'), lz_match(10, 4), lz_literal('q'), lz_match(5, 2)})));
    const Bytes text = sample_text(3000);
    seed("sllz", "chunks_deflated", cat(split, sllz_chunks({sllz_deflated(text)})));
    seed("sllz", "chunks_mixed", cat(split, sllz_chunks({sllz_stored(noise(100, 1)), sllz_deflated(text)})));
    SllzHeader big;
    big.big_endian = true;
    big.uncompressed = 3;
    seed("sllz", "big_endian", cat(split, sllz_container(big, sllz_lz_body(lz_literals("abc")))));

    // Load buffers: one choice byte (bit 0 unpack, bits 1-2 conversion), then the file.
    seed("load_buffer", "packed", cat({0x01}, sllz_lz(lz_literals("packed text"))));
    seed("load_buffer", "utf16", Bytes{0x02 | 0x08, 0xFF, 0xFE, 'h', 0, 'i', 0, 0x3D, 0xD8, 0x00, 0xDE});
    seed("load_buffer", "utf8", Bytes{0x04 | 0x10, 0xEF, 0xBB, 0xBF, 'x', 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
    seed("load_buffer", "code_page", Bytes{0x06, 'a', 0x82, 0xA0, 'b', 0x81});
}

void farc_seeds()
{
    using namespace test_support;
    const Bytes text = sample_text(5000);
    seed("farc", "mixed", farc_image({{"plain", to_bytes("stored bytes"), false}, {"text", text, true}}).bytes);
    seed("farc", "aligned", farc_image({{"a", text, true}, {"b", to_bytes("b"), false}}, true, 2048, 2048).bytes);
    seed("farc", "lower_magic", farc_image({{"x", to_bytes("x bytes"), false}}, false).bytes);

    GzipHeader header;
    header.name = "name.txt";
    header.comment = "comment";
    header.extra = {1, 2, 3};
    header.header_crc = true;
    seed("gzip", "zlib_writer", cat({0x01, 0x07}, zlib_gzip(text)));
    seed("gzip", "all_fields", cat({0x00, 0x20}, gzip_member(to_bytes("member with every header field"), header)));
}

void text_seeds()
{
    seed("properties", "escaped",
         std::string("\x01") + "# comment\n! other\nkey = value\nspaced\\ key:v\\tx\\u00e9\nmore = a \\\n   b\n"
                               "ref = ${key}/x\nnested = ${a${b}}c\nempty=\n=only value\n");
    seed("properties", "continued", std::string("\x00", 1) + "a\\\n b = c\\\\\nd:\\u12\n");
    seed("properties_canonical", "lines", std::string("a=1\nb=2=3\r\n\n#c\nkey with space=v\\tt\nlast"));
    seed("properties_query", "pairs", std::string("a=x%20y&b=2&&c=&=v&d+e=f%41&g=h=i"));
    seed("scanf", "numbers", std::string("%d %x %o %i %u %n", 17) + std::string("\0-12 ff 17 0x1f 9", 18));
    seed("scanf", "strings", std::string("%s %5c %[a-z] %*d %hhd %lld %f", 30) + std::string("\0word abcde xyz 3 7 -9 1.5e3", 28));
}

// The motion data target takes a kind byte before the file: 0 database, 1 motion file, 2 bone
// database, 3 motion-header file.
void motion_seeds()
{
    const std::pair<const char*, Bytes> files[] = {
        {"mot_db", datagen::sample_mot_db()},
        {"mot_file", datagen::sample_mot_file()},
        {"bone_data", datagen::sample_bone_data()},
        {"mothead", datagen::sample_mhd_file()},
    };
    for (uint8_t kind = 0; kind < 4; ++kind) seed("motion_data", files[kind].first, cat(Bytes{kind}, files[kind].second));
    // The same files packed: tables, lists, records and payloads at any byte.
    const std::pair<const char*, Bytes> packed[] = {
        {"mot_file_packed", datagen::sample_mot_file(true)},
        {"bone_data_packed", datagen::sample_bone_data(true)},
        {"mothead_packed", datagen::sample_mhd_file(true)},
    };
    const uint8_t packed_kinds[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i)
        seed("motion_data", packed[i].first, cat(Bytes{packed_kinds[i]}, packed[i].second));
    // Headers whose lists lie over another list's or field's bytes.
    seed("motion_data", "mothead_short_block_over_commands", cat(Bytes{3}, datagen::mhd_short_block_over_commands(0x10)));
    seed("motion_data", "mothead_blocks_over_empty_commands", cat(Bytes{3}, datagen::mhd_blocks_over_empty_commands(0x10)));
    seed("motion_data", "mothead_blocks_over_script", cat(Bytes{3}, datagen::mhd_blocks_over_script(0x10, true)));
    seed("motion_data", "mothead_short_blocks", cat(Bytes{3}, datagen::mhd_short_blocks(0x10, 64)));
    namespace op = datagen::sop;
    datagen::ScriptAssembler loop;
    loop.data = {'n', '=', '%', 'd', 0};
    loop.op(op::pushi, 3).op(op::pop, 8).label("@top").op(op::push, 8).op(op::jle, "@end");
    loop.op(op::pushi, 0).op(op::push, 8).op(op::output).op(op::push, 8).op(op::sub_i, 1).op(op::pop, 8);
    loop.op(op::jump, "@top").label("@end").op(op::halt);
    seed("script", "loop", loop.image());
    datagen::ScriptAssembler node;
    node.op(op::node_call, "@n").op(op::halt).label("@n").op(op::func_st, "@e").op(op::pushi, 0x10000);
    node.op(op::call_pse, 2).op(op::func_ed, 1).label("@e").op(op::node_ret, 0);
    seed("script", "node", node.image());
    seed("script", "ctrl", datagen::sample_ctrl_file());
    seed("trn_cmd_file", "sample", datagen::sample_trn_cmd_file());
    {
        datagen::TrnCmdFileIn in = datagen::sample_trn_cmd_input();
        in.aux_block_entries = 3;
        in.empty_record_slot = true;
        seed("trn_cmd_file", "wide", datagen::trn_cmd_file_image(in));
    }
    // The control commands: records of {index, count, arguments}: a move, a key scan that
    // steps back, a store and a load through the view, a follow-up and a wait.
    const auto call = [](Bytes& b, uint8_t index, std::vector<int32_t> args) {
        b.push_back(index);
        b.push_back(uint8_t(args.size()));
        for (const int32_t a : args)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(a) >> (8 * i)));
    };
    Bytes commands;
    call(commands, 2, {1, 11, 22, 0, 0});
    call(commands, 23, {3});
    call(commands, 14, {0x100});
    call(commands, 39, {int32_t(20u << 19 | 32u), 7});
    call(commands, 38, {0, int32_t(20u << 19 | 32u)});
    call(commands, 54, {3, 4, 0x40000000, 1});
    call(commands, 26, {int32_t(4u << 19 | 32u), 0x3F800000});
    seed("ctrl_command", "calls", commands);
}

// The shader container target takes a reader byte (0 vertex, 1 pixel, 2 geometry, 3 hull,
// 4 domain, 5 effect); the byte code target a kind byte (0 reflection, 1 unpacking with a room
// of two bytes, 2 packing, 3 vertex-format strings).
void shader_seeds()
{
    namespace ts = test_support;
    auto param = [](const char* name, uint32_t index, uint32_t reg) {
        ts::ShaderParam p;
        p.name = name;
        p.index = index;
        p.reg = reg;
        return p;
    };
    ts::ShaderCodeDesc vs;
    vs.inputs = {param("POSITION", 0, 0), param("TEXCOORD", 0, 1)};
    vs.outputs = {param("SV_POSITION", 0, 0), param("TEXCOORD", 0, 1)};
    ts::StageContainerDesc v;
    v.id[0] = 1;
    v.vertex_format = "GSVTX";
    v.samplers = {0x10012df0};
    v.signature[0] = ts::signature_element(1, 0, 0x7, 0x7);
    v.signature[1] = ts::signature_element(33, 1, 0x3, 0x3);
    v.code = ts::shader_bytecode(vs);
    const Bytes vertex = ts::stage_container(v);
    v.vertex_format.clear();
    const Bytes vertex_from_inputs = ts::stage_container(v);
    Bytes stages[6];
    const char* magics[6] = {"GSPS", "GSVS", "GSGS", "GSHS", "GSDS", ""};
    for (uint32_t stage : {0u, 2u, 3u, 4u}) {
        ts::ShaderCodeDesc c;
        c.stage = stage;
        c.inputs = {param("TEXCOORD", 0, 0)};
        ts::StageContainerDesc s;
        s.magic = magics[stage];
        s.id[0] = uint8_t(stage + 2);
        s.code = ts::shader_bytecode(c);
        stages[stage] = ts::stage_container(s);
    }
    seed("shader_container", "vs", cat(Bytes{0}, vertex));
    seed("shader_container", "vs_inputs", cat(Bytes{0}, vertex_from_inputs));
    seed("shader_container", "ps", cat(Bytes{1}, stages[0]));
    seed("shader_container", "gs", cat(Bytes{2}, stages[2]));
    seed("shader_container", "hs", cat(Bytes{3}, stages[3]));
    seed("shader_container", "ds", cat(Bytes{4}, stages[4]));
    ts::EffectContainerDesc e;
    e.vs = vertex;
    e.ps = stages[0];
    e.gs = stages[2];
    e.hs = stages[3];
    e.ds = stages[4];
    seed("shader_container", "fx", cat(Bytes{5}, ts::effect_container(e)));

    {
        // DDS images: a BC1 chain, a cube of 32-bit texels by masks, a "DX10" volume.
        datagen::DdsImage d;
        d.width = 16;
        d.height = 8;
        d.mips = 3;
        d.surfaces.assign(datagen::dds_chain_bytes(8, true, 16, 8, 0, 3), 0x33);
        seed("dds", "bc1_levels", datagen::dds_file(d));
        datagen::DdsImage c;
        c.width = c.height = 4;
        c.mips = 2;
        c.fourcc_flag = false;
        c.rgb_flag = true;
        c.bit_count = 32;
        c.masks[0] = 0xFF0000;
        c.masks[1] = 0xFF00;
        c.masks[2] = 0xFF;
        c.masks[3] = 0xFF000000;
        c.cube = true;
        c.surfaces.assign(6 * datagen::dds_chain_bytes(4, false, 4, 4, 0, 2), 0x44);
        seed("dds", "cube_argb", datagen::dds_file(c));
        datagen::DdsImage v;
        v.dx10 = true;
        v.dxgi_format = 28;
        v.resource_dimension = 4;
        v.width = v.height = 4;
        v.depth = 2;
        v.mips = 2;
        v.surfaces.assign(datagen::dds_chain_bytes(4, false, 4, 4, 2, 2), 0x55);
        seed("dds", "volume_dx10", datagen::dds_file(v));
        datagen::DdsImage l;
        l.width = l.height = 4;
        l.mips = 3;
        l.fourcc_flag = false;
        l.rgb_flag = true;
        l.bit_count = 16;
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x3E0;
        l.masks[2] = 0x1F;
        l.masks[3] = 0x8000;
        l.surfaces.assign(datagen::dds_chain_bytes(2, false, 4, 4, 0, 3), 0x66);
        seed("dds", "a1r5g5b5_levels", datagen::dds_file(l));
        datagen::DdsImage b4;
        b4.fourcc = datagen::dds_fourcc('B', 'C', '4', 'U');
        b4.width = b4.height = 8;
        b4.mips = 4;
        b4.surfaces.assign(datagen::dds_chain_bytes(8, true, 8, 8, 0, 4), 0x77);
        seed("dds", "bc4_levels", datagen::dds_file(b4));
    }
    seed("shader_bytecode", "reflect_vs", cat(Bytes{0}, v.code));
    ts::ShaderCodeDesc compute;
    compute.stage = ts::STAGE_COMPUTE;
    seed("shader_bytecode", "reflect_cs", cat(Bytes{0}, ts::shader_bytecode(compute)));
    seed("shader_bytecode", "unpack", cat(Bytes{1, 0x00, 0x02, 0x03, 0x85, 0x61, 0x2C, 0x41, 0x11, 0x70, 0xF2, 0x34, 0x56, 0x78,
                                                 0xC1, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes{}));
    seed("shader_bytecode", "unpack_trailer", Bytes{1, 0x10, 0x00, 0x85, 0xAB, 0xCD, 0, 0, 0, 0x32, 0x45, 0x44});
    Bytes odd = v.code;
    odd.resize(odd.size() - 1);
    seed("shader_bytecode", "pack", cat(Bytes{2}, odd));
    for (const char* format : {"GSVTX0", "GSNDVTX2", "GSVTX2_024", "GSNVTX0_GSP4VTX0", "GS2P4hW4hINhTuBsDfShVTX8"})
        seed("shader_bytecode", std::string("fvf_") + format, cat(Bytes{3}, Bytes(format, format + std::strlen(format))));
}

// The stage collision target: the sample stage, one with breakable, layout and angled
// polygons, and one whose records are not aligned.
void trace_seeds()
{
    datagen::TraceFileIn file;
    seed("trace", "no_rounds", datagen::trace_image(file));
    datagen::TraceRoundIn round;
    round.frames = 5;
    round.words[0] = {0x0005, 0x8002, 0x0000, 0x8001, 0xFFFF};
    round.words[1] = {0x0107, 0x8004, 0xFFFF};
    file.rounds = {round};
    round.number = 2;
    round.sudden_death = 1;
    round.replay_length = 30;
    file.rounds.push_back(round);
    file.auth_frames = 12;
    seed("trace", "two_rounds", datagen::trace_image(file));
    file.rounds[0].stream_size[0] = 40;  // read, but not loaded
    file.rounds[0].words[0].resize(20, 0x0001);
    seed("trace", "odd_stream", datagen::trace_image(file));
    // The match set-up: a choice byte (slot, keep intro) before the trace.
    seed("trace_match", "two_rounds", cat(Bytes{0x00}, datagen::trace_image(file)));
    file.match_flags = 1u << 1;  // a team battle
    file.player_side = 0;
    file.chara[0] = 4;
    file.chara[1] = 7;
    seed("trace_match", "team_slot_0", cat(Bytes{0x05}, datagen::trace_image(file)));
}

// The 2D layout database and set files: the sample database, a small one, and sets with a
// nested composition, parents, markers, keys, a camera and 3D layers.
void aet_seeds()
{
    seed("aet_db", "sample", datagen::sample_aet_db());
    seed("aet_db", "two", datagen::aet_db_image({{100, "A", "aet_a.bin", 0, 900}, {200, "B", "aet_b.bin", 1, 901}},
                                                {{1000, "a0", 0}, {2000, "b0", 0x10000}, {1000, "dup", 1}}));
    datagen::AetLayerIn inner;
    inner.name = "a";
    inner.item_type = 1;
    inner.item = 0;
    inner.flags = 0x9;
    inner.markers = {{5, "m"}, {1, "n"}};
    inner.video->position_x = datagen::aet_keys({{0, 0, 1}, {10, 5, 0}, {20, -3, 2}});
    inner.video->track_matte = 1;
    datagen::AetLayerIn nest;
    nest.name = "nest";
    nest.item_type = 3;
    nest.item = 0;
    nest.flags = 0x2003;
    datagen::AetLayerIn child = inner;
    child.name = "child";
    child.parent = std::make_pair(1, 0);
    child.video->has_3d = true;
    child.video->orientation_z = datagen::aet_value(30);
    datagen::AetLayerIn sound;
    sound.name = "s.aif";
    sound.item_type = 2;
    sound.flags = 0x2;
    datagen::AetSceneIn scene;
    scene.comps = {{{inner}}, {{nest, child, sound}}};
    scene.videos = {{255, 0, 0, 16, 16, 2.0f, {1, 2, 3}}};
    scene.camera = std::array<datagen::AetCurveIn, 3>{datagen::aet_value(640), datagen::aet_value(384), {}};
    seed("aet_set", "nested", datagen::aet_set_image({scene, scene}));
    seed("aet_set", "empty", datagen::aet_set_image({}));
    // Layers without a time of their own (an offset and a time scale that are no number) in a
    // scene that plays away from its end.
    datagen::AetSceneIn timeless = scene;
    timeless.fps = -30.0f;
    timeless.comps[1].layers[0].time_scale = std::numeric_limits<float>::quiet_NaN();
    timeless.comps[0].layers[0].offset = std::numeric_limits<float>::quiet_NaN();
    seed("aet_set", "timeless", datagen::aet_set_image({timeless}));
    // Frames that are not finite: a scene without an end at a rate that is no number, a layer
    // over every frame, a marker that is no number.
    datagen::AetSceneIn unbounded = scene;
    unbounded.end = std::numeric_limits<float>::infinity();
    unbounded.fps = std::numeric_limits<float>::quiet_NaN();
    unbounded.comps[1].layers[0].start = -std::numeric_limits<float>::infinity();
    unbounded.comps[1].layers[0].end = std::numeric_limits<float>::infinity();
    unbounded.comps[0].layers[0].markers[0].frame = std::numeric_limits<float>::quiet_NaN();
    seed("aet_set", "unbounded", datagen::aet_set_image({unbounded}));
}

// Collision data files: a written scene of four kinds in groups, big-endian, an older version,
// one without groups, and polygons that repeat a corner or run an edge along their normal.
void gct_seeds()
{
    datagen::GctFileIn scene = datagen::gct_scene(7, 40, 3, 5.0f);
    seed("gct", "scene", datagen::gct_image(scene));
    scene.big_endian = true;
    seed("gct", "big_endian", datagen::gct_image(scene));
    scene.big_endian = false;
    scene.version = 0x10003;
    seed("gct", "old", datagen::gct_image(scene));
    seed("gct", "flat", datagen::gct_image(datagen::gct_scene(8, 9, 0, 2.0f)));
    scene.version = 0x10008;
    scene.packed = true;
    seed("gct", "packed", datagen::gct_image(scene));
    datagen::GctFileIn degenerate;
    datagen::GctShapeIn q;
    q.kind = 2;
    q.corners = {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 4, 0}}};
    degenerate.shapes.push_back(q);
    q.corners = {{{-1, 0, 1}, {3, 0, 1}, {3, 4, 1}, {3, 4, 2}}};
    degenerate.shapes.push_back(q);
    seed("gct", "degenerate_polygons", datagen::gct_image(degenerate));
}

// Mesh files: plain and skinned, 8- and 16-bit palettes, big-endian, an old version, one
// with only a header, and the packed layout (tables at odd offsets in another order) in both
// byte orders, the little-endian one with its texture names inside its bone names; and two
// materials on attribute records of their own whose texture names read as vertex semantics
// (letters after the index, more than 63 letters run together).
void gsgm_seeds()
{
    seed("gsgm", "plain", datagen::gsgm_file(datagen::gsgm_sample()));
    seed("gsgm", "skinned_wide", datagen::gsgm_file(datagen::gsgm_sample(true, true)));
    datagen::GsgmMesh big = datagen::gsgm_sample(true);
    big.platform = 1;
    seed("gsgm", "big_endian", datagen::gsgm_file(big));
    datagen::GsgmMesh old = datagen::gsgm_sample();
    old.version = 0x20003;
    seed("gsgm", "old", datagen::gsgm_file(old));
    seed("gsgm", "bare", datagen::gsgm_file(datagen::GsgmMesh{}));
    datagen::GsgmMesh packed = datagen::gsgm_sample(true);
    packed.texture_names = {"root"};
    packed.packed = true;
    packed.platform = 1;
    seed("gsgm", "big_packed", datagen::gsgm_file(packed));
    packed.platform = 32;
    packed.share_names = true;
    seed("gsgm", "packed_shared_names", datagen::gsgm_file(packed));
    datagen::GsgmMesh two = datagen::gsgm_sample();
    two.materials.resize(2);
    two.materials[0].subset_count = 1;
    two.materials[1].first_subset = 1;
    two.materials[1].subset_count = 1;
    two.materials[1].attribute = 1;
    two.materials[1].bytes[0] = 128;
    two.subsets[1].material = 1;
    two.attributes.resize(2);
    two.attributes[1].bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    two.material_ex.resize(2);
    two.material_ex2.resize(2);
    two.texture_names = {"texcoord3", "blend1weight7", "positiontpositiontpositiont", "normalnormalnormal"};
    seed("gsgm", "two_materials", datagen::gsgm_file(two));
}

// Motion files: the sample in both byte orders, padded and packed (every table at an odd
// offset), one with only a header, and two motions whose nodes are the sample mesh's bones
// (the skeleton the motion sets bind to) and others.
void gsgt_seeds()
{
    datagen::GsgtFile f = datagen::gsgt_sample();
    seed("gsgt", "walk", datagen::gsgt_file(f));
    f.packed = true;
    seed("gsgt", "walk_packed", datagen::gsgt_file(f));
    f.big_endian = true;
    seed("gsgt", "walk_big_packed", datagen::gsgt_file(f));
    f.packed = false;
    seed("gsgt", "walk_big", datagen::gsgt_file(f));
    seed("gsgt", "bare", datagen::gsgt_file(datagen::GsgtFile{}));
    datagen::GsgtFile pair = datagen::gsgt_sample();
    pair.motions.push_back(pair.motions[0]);
    pair.motions[1].name = "run";
    pair.motions[1].node_names = {"child", "root"};
    seed("gsgt", "walk_run", datagen::gsgt_file(pair));
}

void picture_seeds()
{
    const datagen::Picture p = datagen::make_picture(9, 6, [](uint32_t x, uint32_t y) {
        return datagen::rgba(x & 1 ? 255 : 0, y & 1 ? 255 : 0, (x + y) % 3 ? 255 : 0, x < 4 ? 255 : 0);
    });
    datagen::TgaOptions rle;
    rle.type = 10;
    rle.footer = true;
    seed("picture", "tga", datagen::tga_file(p));
    seed("picture", "tga_rle", datagen::tga_file(p, rle));
    datagen::TgaOptions mapped;
    mapped.type = 9;
    mapped.bits = 8;
    seed("picture", "tga_map_rle", datagen::tga_file(p, mapped));
    seed("picture", "bmp", datagen::bmp_file(p));
    datagen::BmpOptions rle8;
    rle8.bits = 8;
    rle8.compression = 1;
    seed("picture", "bmp_rle8", datagen::bmp_file(p, rle8));
    rle8.runs_fill_padding = true;
    seed("picture", "bmp_rle8_padding_runs", datagen::bmp_file(p, rle8));
    datagen::BmpOptions masks;
    masks.bits = 16;
    masks.compression = 3;
    masks.header_size = 56;
    masks.red_mask = 0x0F00;
    masks.alpha_mask = 0xF000;
    seed("picture", "bmp_4444", datagen::bmp_file(p, masks));
    seed("picture", "pic", datagen::pic_file(p, {{0, 0xE0}, {2, 0x10}}));
    const datagen::Picture square = datagen::make_picture(8, 8, [](uint32_t x, uint32_t y) {
        return datagen::rgba(x & 2 ? 255 : 0, y & 2 ? 255 : 0, 0);
    });
    seed("picture", "pvr_twiddled", datagen::pvr_file(square, {true, 1, 1}));
    seed("picture", "pvr_code_book", datagen::pvr_file(square, {false, 16, 0}));
    seed("picture", "pvr_palette", datagen::pvr_file(p, {false, 6, 6}));
    seed("picture", "pvr_rect", datagen::pvr_file(datagen::make_picture(16, 4, [](uint32_t x, uint32_t) { return x * 0x1010101u; }),
                                                   {false, 13, 2}));
    // A picture packed in an "SLLZ" container, which the file loads unpack.
    seed("picture", "tga_packed", test_support::sllz_chunks({test_support::sllz_deflated(datagen::tga_file(p))}));
}

void field_coli_seeds()
{
    seed("field_coli", "sample", datagen::sample_field_coli());
    datagen::FieldColiFileIn file;
    file.polygons = {datagen::field_floor(0, 0x4000 | 0x20000, 0, 0, 5, 0), datagen::field_floor(1, 0x8001, 0, 0, 5, 1),
                     datagen::field_floor(2, 0x4002 | 0x40000, 3, 3, 2, 2)};
    file.polygons[1].wall_slot = 3;
    seed("field_coli", "kinds", datagen::field_coli_image(file));
    file.records_at = 45;
    seed("field_coli", "unaligned", datagen::field_coli_image(file));
}

// The sprite database and set files: the sample's, a one-texture set and an empty database.
void sprite_seeds()
{
    seed("sprite", "sample_db", datagen::sample_spr_db());
    seed("sprite", "sample_set",
         datagen::spr_set_image(datagen::sample_spr_textures(), datagen::sample_spr_sprites()));
    seed("sprite", "one_texture", datagen::spr_set_image({{"T", 4, 4, 0xFFFFFFFFu}}, {{"S", 0, 0, 0, 4, 4, 0, 9}}));
    seed("sprite", "empty_db", datagen::spr_db_image({}, {}));
}

// The font map: the sample's, and one font with a swapped private-use code and an unknown uid.
void string_array_seeds()
{
    seed("string_array", "sample", datagen::sample_string_array_member("en"));
    seed("string_array", "short", datagen::string_array_member({"a", "", "b"}));
}

void fontmap_seeds()
{
    seed("fontmap", "sample", datagen::sample_fontmap());
    seed("fontmap", "odd", datagen::fontmap_image({{0, 32, 32, 33, 33, 2, 1, 1, 16, {{0xE001, 1, 2, 3, 4, 5}}},
                                                   {9, 1, 1, 1, 1, 0, 0, 0, 0, {}}}));
    seed("code_map", "pairs", datagen::code_map_image({{0x82A0, 0x3042}, {0x41, 0x41}, {0xE040, 0xE000}}));
    seed("code_map", "no_end", datagen::code_map_image({{0x889F, 0x4E9C}}, false));
    // The font image face: a text length byte, the text, then the face.
    const auto font_input = [](const std::string& text, const Bytes& face) {
        return cat(cat(Bytes{uint8_t(text.size())}, Bytes(text.begin(), text.end())), face);
    };
    seed("font_cache", "sample", font_input("AZ09 KOVRA", datagen::sample_font_face()));
    seed("font_cache", "short_face",
         font_input("ABC", datagen::font_face_image({{datagen::FaceGlyph::Half, 33}})));
}

// The wind text: the sample breeze, every key once with odd values, and a long line.
void wind_seeds()
{
    seed("wind_params", "sample", datagen::wind_text(datagen::sample_wind()));
    datagen::WindTextIn odd;
    odd.scale = -1e30f;
    odd.cycle = 3.0e-9f;
    odd.rot = {720.0f, -90.0f};
    odd.bias = 0.0f;
    odd.terms = {{15, 1.0f, -1.0f}, {16, 2.0f, 2.0f}, {-1, 3.0f, 3.0f}};
    seed("wind_params", "odd", datagen::wind_text(odd));
    seed("wind_params", "long_line", "bias 1" + std::string(300, ' ') + "\nscale 2\n");
}

// The stand-in engine's cue sheets: those of the sample root and an empty one.
void cuesheet_seeds()
{
    for (const datagen::SampleSoundFile& file : datagen::sample_sound_files()) {
        const std::string path = file.path;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".acb") == 0)
            seed("cuesheet", path.substr(path.rfind('/') + 1), file.write());
    }
    seed("cuesheet", "empty", datagen::cue_sheet_image({}));
}

// The character item tables: the sample member, and one with an object block that fills every
// list, texts and extra records.
void chritm_seeds()
{
    datagen::ChritmTableIn table = datagen::sample_chritm_table();
    seed("chritm_table", "sample", datagen::chritm_table_image(table));
    datagen::ChritmEntryIn& e = table.entries[1];
    e.block.present = true;
    e.block.pairs = {{5 << 16 | 1, 15}, {-1, -1}};
    e.block.transforms.resize(2);
    e.block.texture_pairs = {{1, 2}};
    e.block.texture_records.resize(2);
    e.text = "text";
    e.icon_name = "ICON";
    table.extra_count = 2;
    table.entries[2].block = e.block;
    seed("chritm_table", "full", datagen::chritm_table_image(table));
}

// The fighters' common motion table: the sample archive, and one with every variant-list form
// (terminated by offset 0, by a negative threshold, and running to the member's end).
void rob_seeds()
{
    seed("rob_mot_tbl", "sample", datagen::sample_rob_mot_tbl());
    datagen::YarareIn yarare = datagen::sample_yarare();
    yarare.types.resize(3);
    yarare.types[1].absent = true;
    yarare.variants = {{{0, 0}, {5, 1}, {0, -1}}, {{3, 1}}};
    datagen::CmnMotTblIn cmn = datagen::sample_cmn_mottbl();
    cmn.charas.resize(3);
    cmn.charas[2] = {{1, -1, 0}, -1};
    seed("rob_mot_tbl", "variants",
         datagen::rob_mot_tbl_image(datagen::cmn_mottbl_image(cmn), datagen::yarare_image(yarare)));
}

void auth3d_seeds()
{
    seed("auth3d_db", "sample", datagen::sample_auth3d_db());
    seed("auth3d_db", "entries",
         datagen::auth3d_db_text({"A", "B"}, {{"S1", "A", 10.0f}, {"S2", "C", 5.0f}, {"S3", "", 0.0f, false}}));
    seed("auth3d_scene", "camera", datagen::a3da_camera_scene(120.0f, -2.0f, 2.0f));
    seed("auth3d_scene", "elements",
         std::string("play_control.size=40\ncurve.length=1\ncurve.0.name=C\ncurve.0.cv.type=3\n"
                     "curve.0.cv.max=40\ncurve.0.cv.key.length=2\ncurve.0.cv.key.0.type=3\n"
                     "curve.0.cv.key.0.data=(0,1,2,3)\ncurve.0.cv.key.1.type=2\ncurve.0.cv.key.1.data=(40,5,1)\n"
                     "object.length=2\nobject.0.name=O\nobject.0.pat=C\nobject.0.pat_offset=50\n"
                     "object.0.child.length=1\nobject.0.child.0=O\nobject.1.name=P\nobject.1.tex_pat.length=1\n"
                     "object.1.tex_pat.0.pat=C\nobject_list.length=2\nobject_list.0=O\nobject_list.1=P\n"
                     "light.length=1\nlight.0.id=1\nlight.0.Ambient=\nlight.0.Ambient.r.type=1\n"
                     "chara.length=1\nchara.0.name=X\ncamera_auxiliary.saturate=\ncamera_auxiliary.saturate.type=1\n"
                     "point.length=1\npoint.0.visibility.type=1\n"));
    // Child lists that count more names than the text holds, each on its own within the text.
    seed("auth3d_scene", "unnamed_children", datagen::a3da_unnamed_children(300));
    // The base offsets: the sample's (none), and both sides of a scene of the target's
    // database on stage 0 beside a scene it does not know.
    seed("auth3d_setting", "sample", datagen::sample_auth3d_setting());
    datagen::A3dBaseOffsetIn both;
    both.uid_name = "EFFCMN_CAMERA";
    both.stage_code = "tst";
    both.trans[0] = 1.5f;
    both.rot[1] = 90.0f;
    both.has_reverse = true;
    both.reverse_trans[2] = -2.0f;
    both.reverse_rot[1] = -45.0f;
    datagen::A3dBaseOffsetIn unknown;
    unknown.uid_name = "NONE";
    unknown.stage_code = "tst";
    seed("auth3d_setting", "offsets", datagen::auth3d_setting_text({both, unknown}));
}

// An object data image with a cloth block and extension data, their positions in front.
Bytes cloth_data_input(const datagen::ClothBlockIn& cloth, const std::vector<datagen::ExDataImage::Block>& blocks)
{
    datagen::ExDataImage image;
    const uint32_t block = uint32_t(datagen::put_cloth_block(image, cloth));
    const uint32_t header = uint32_t(image.put_ex_data(blocks));
    Bytes out(8);
    std::memcpy(out.data(), &block, 4);
    std::memcpy(out.data() + 4, &header, 4);
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

// The stage lighting files: the sample image-based lighting file, one with every index out of
// range, and the sample light, fog and glow texts.
void light_seeds()
{
    seed("ibl_file", "sample", datagen::sample_ibl_file());
    seed("ibl_file", "indexes",
         datagen::ibl_file_raw({"VERSION", "1", "LIT_DIR", "9", "1 1 1", "DIFF_COEF", "-1", "LIGHT_MAP", "6",
                                "RGBA16F_CUBE", "1 1", "LIGHT_MAP", "0", "RGBA16F_CUBE", "1 1"},
                               Bytes(48, 0x3C)));
    seed("light_param", "light", datagen::sample_light_text());
    seed("light_param", "fog", datagen::sample_fog_text());
    seed("light_param", "glow", datagen::sample_glow_text());
    seed("envmap_correct", "sample", datagen::sample_envmap_correction_text());
    seed("envmap_correct", "short", std::string("1.5 -2e3 0x10\n nan inf"));
}

// The cloth data: a small sheet, a closed one with embedded parameters and shapes; the
// parameter text: the sample, odd lines and an overlong shape block.
void cloth_seeds()
{
    seed("cloth_data", "sheet", cloth_data_input(datagen::ClothBlockIn{}, {{"OSG", "hair", {}, {}, ""}}));
    datagen::ClothBlockIn closed;
    closed.width = 4;
    closed.height = 5;
    closed.closed = true;
    std::vector<uint8_t> shapes = datagen::osage_coli_entry(1, 0, 0, 0.2f, {0, -1, 3}, {0, 0, 0});
    const std::vector<uint8_t> plane = datagen::osage_coli_entry(3, 1, 0, 0.0f, {0, -4, 0}, {0, 1, 0});
    shapes.insert(shapes.end(), plane.begin(), plane.end());
    const std::vector<uint8_t> param = datagen::osage_param_record({0.02f, 0.9f, 0.9f, 0, 0, 60, 45, 0.05f, 0.5f, 0.3f}, 1);
    seed("cloth_data", "closed",
         cloth_data_input(closed, {{"OSG", "hair", param, shapes, "hair"}, {"ITM", "", {}, {}, ""},
                                   {"CLS", "skirt", param, {}, ""}}));

    seed("osage_param_text", "sample", datagen::osage_param_text(datagen::sample_osage_param_text()));
    std::string many = "param tie 1 1 1 1 1 1\ncoli_begin\n";
    for (int i = 0; i < 12; ++i) many += "BALL 1 a 0 0 0 b 0 0 0\n";
    seed("osage_param_text", "many_shapes", many + "coli_end\nparam2 1\nparam nobody\nparam\ncoli_begin\n");
    seed("osage_param_text", "long_line", "param hair" + std::string(300, ' ') + "1\nparam2 1 2 3 4 5\n");
}

// The texture database with a nameless entry, and texture sets of every level layout: mipmaps,
// a cube map, block-compressed and 3-byte levels, and an entry without levels.
void render_seeds()
{
    seed("tex_db", "three", datagen::tex_db_image({{0x10, "TEX_A"}, {0x05, "tex_b"}, {0x30, ""}}));
    datagen::TxpTexture mips;
    mips.width = 16;
    mips.height = 8;
    mips.levels = 5;
    datagen::TxpTexture cube;
    cube.cube = true;
    cube.format_code = 6;
    cube.width = cube.height = 8;
    cube.levels = 2;
    datagen::TxpTexture rgb;
    rgb.format_code = 1;
    rgb.width = 3;
    rgb.height = 5;
    datagen::TxpTexture none;
    none.levels = 0;
    seed("texture_set", "set", datagen::txp_set({mips, cube, rgb, none}));
    seed("texture_set", "cube_entry", datagen::txp_entry(cube));
    seed("texture_set", "mip_entry", datagen::txp_entry(mips));
    // A few programs of the table, one of them a gzip member.
    const Bytes vp = datagen::shader_program_container(true);
    const Bytes fp = datagen::shader_program_container(false);
    seed("shader_archive", "sun",
         test_support::farc_image({{"sky_default..vp", vp, false}, {"sun..fp", fp, true}, {"sun..vp", vp, false}})
             .bytes);
}

// The object sets: the boot's database, object files (plain, skinned with extension data of
// every node kind, streams at the end, a shared stream) and texture sets (whole and streamed).
void objset_seeds()
{
    seed("objset_db", "sample", datagen::sample_objset_db());
    seed("objset_file", "sample", datagen::sample_objset_file(1));
    datagen::ObjFileIn file = datagen::obj_simple_file(3, 6);
    file.objects[0].meshes[0].submeshes[0].primitive = 5;
    file.objects[0].meshes[0].submeshes[0].indices = {0, 1, 2, 2, 3, 3, 4, 5};
    file.objects[0].meshes[0].submeshes[0].bone_indices = {0, 1};
    datagen::ObjSkinIn skin;
    skin.bone_ids = {0, 0x8001};
    skin.bone_names = {"kl_root", "ex_a"};
    datagen::ExDataIn ex;
    ex.bone_names = {"ex_a", "ex_b"};
    datagen::ExParamIn param;
    param.name = "hair_c_opa";
    param.collision_types = {1, 2};
    datagen::ExNodeIn osg;
    osg.tag = "OSG";
    osg.parent_name = "kl_head";
    osg.children = {{0x8001, 0.5f}};
    osg.params = param;
    datagen::ExNodeIn cls;
    cls.tag = "CLS";
    cls.parent_name = "skirt";
    cls.roots = {{"kl_kosi", "", "", ""}};
    cls.vertex_map = {0, 1};
    cls.params = param;
    datagen::ExNodeIn cns;
    cns.tag = "CNS";
    cns.parent_name = "kl_te";
    cns.type_name = "Position";
    cns.own_name = "ex_b";
    cns.names = {"kl_ude"};
    cns.second_name = "kl_up";
    datagen::ExNodeIn exp;
    exp.tag = "EXP";
    exp.parent_name = "kl_mune";
    exp.own_name = "ex_a";
    exp.names = {"= 1"};
    ex.nodes = {osg, cls, cns, exp};
    ex.links = {{0x8001, 0x8000, 1}};
    skin.ex_data = ex;
    file.objects[0].skin = skin;
    file.texture_ids = {1, 2};
    file.objects[0].materials[0].textures[0] = 2;
    seed("objset_file", "skinned", datagen::obj_file_image(file));
    file.streams_at_end = true;
    seed("objset_file", "streams_at_end", datagen::obj_file_image(file));
    datagen::ObjMeshIn copy = file.objects[0].meshes[0];
    copy.share_streams_of_previous = true;
    file.objects[0].meshes.push_back(copy);
    file.streams_at_end = false;
    seed("objset_file", "shared_stream", datagen::obj_file_image(file));
    seed("objset_texture", "sample", datagen::sample_texture_set());
    seed("objset_texture", "four", datagen::texture_set_image({{}, {8, 8, 6, 3, false}, {4, 4, 2, 1, true}, {16, 2, 9, 2, false}}));
}

// The item table's members, each behind the byte of its slot.
void gm_itm_seeds()
{
    const auto members = datagen::sample_gm_itm_members();
    for (size_t slot = 0; slot < members.size(); ++slot) {
        Bytes input{uint8_t(slot)};
        input.insert(input.end(), members[slot].second.begin(), members[slot].second.end());
        seed("gm_itm_table", members[slot].first, input);
    }
    const std::string patch = datagen::gm_itm_list_text({}, "1.000");
    Bytes input{uint8_t(13)};
    input.insert(input.end(), patch.begin(), patch.end());
    seed("gm_itm_table", "diff.txt", input);
}

// The chip table's text: a sound table, a duplicate id, a chip without its range, a 17-bit id.
void ai_chip_seeds()
{
    using datagen::chip_table_text;
    seed("ai_chip_table", "two", chip_table_text({{"1", "GUARD UP", 0, 0, 4, 1, 20, {}}, {"7", "POWER", 1, 2, 0, 0, 15, {}}}));
    seed("ai_chip_table", "duplicate_and_copy",
         chip_table_text({{"3", "A", 0, 0, 0, 0, 5, {}}, {"3", "B", 0, 0, 7, 2, 5, {}}, {"4", "SUPPORT", 2, 0, 8, 3, 10, {}}}));
    seed("ai_chip_table", "missing_range",
         chip_table_text({{"1", "A", 0, 0, 0, 0, 5, {}}, {"2", "B", 0, 0, 0, 0, 5, {}}, {"3", "C", 0, 0, 0, 0, 5, {".range"}}}));
    seed("ai_chip_table", "negative_length", chip_table_text({{"65537", "WIDE", 0, 0, 0, 0, 1, {}}}, "-1"));
}

// The AI files: the sample text and record, a short record, the 8-byte header alone.
void ai_file_seeds()
{
    const datagen::AiSampleFile text_file = datagen::ai_sample_files().front();
    const datagen::AiSampleFile record_file = {0, 2500, "TOR"};
    seed("ai_file", "text", datagen::ai_sample_file(text_file));
    seed("ai_file", "record", datagen::ai_sample_file(record_file));
    datagen::AiRecordIn short_record;
    short_record.size = 4000;
    seed("ai_file", "short_record", datagen::ai_record_image(short_record));
    seed("ai_file", "header_only", std::string("#AIFTEXT"));
    // The damaged shapes of a text: cut inside a key, 16 bytes inverted over key names, values
    // that are not of their key's kind and a line without its value.
    const datagen::Bytes text = datagen::ai_sample_file(text_file);
    seed("ai_file", "text_cut_half", datagen::Bytes(text.begin(), text.begin() + std::ptrdiff_t(text.size() / 2)));
    datagen::Bytes inverted = text;
    for (size_t i = 0x140; i < 0x150 && i < inverted.size(); ++i) inverted[i] = uint8_t(~inverted[i]);
    seed("ai_file", "text_keys_inverted", inverted);
    datagen::AiTextIn odd;
    odd.chara = "NEK";
    odd.kamae = 1;
    odd.extra = {{"ai_defs.guard_sy", "6x"}, {"ai_rpwk.fr_ttl_len", "1.5e"}, {"ai_stnd.km0.len1.fd03.0", "1"}};
    odd.combos.resize(1);
    std::string odd_text = datagen::ai_text_file(odd) + "ai_rise.low\n";
    const size_t cond = odd_text.find("ai_comb.0.cond=");
    if (cond != std::string::npos) odd_text.replace(cond + 15, 10, "10a");
    seed("ai_file", "text_unreadable_values", odd_text);
}

// The team-battle enemy data: a small world with every section, and one with lengths out of range.
void kot_enemy_data_seeds()
{
    datagen::KotDataIn world;
    world.enemies.resize(3);
    world.enemies[0].equip1 = "1,2,3";
    world.teams.push_back({"t0", 2, "0,1", 2, 1});
    world.areas.push_back({"a0", "0", 2, 1, "boss", 1, 0});
    world.zones.push_back({"z0", "0", 0});
    world.intruder_length = 1;
    world.intruder_member_length = "2";
    world.intruder_members = "1,2";
    world.wanderers.push_back({14, 0, 1, 5, "0", "3,4", 1, 2});
    seed("kot_enemy_data", "world", datagen::kot_enemy_data_text(world));
    world.enemy_length = "-1";
    world.team_length = "100000";
    seed("kot_enemy_data", "bad_lengths", datagen::kot_enemy_data_text(world));
}

// The four backup blocks behind their three lengths: current records, the earlier PrimaryData
// format, and MiscData versions to convert or reset.
void backup_seeds()
{
    const auto blocks = [](const Bytes& primary, const Bytes& close, const Bytes& misc) {
        Bytes input{uint8_t(primary.size()), uint8_t(close.size()), 0};
        input = cat(input, primary);
        input = cat(input, close);
        return cat(input, misc);
    };
    const uint64_t settings = datagen::backup_default_settings_word();
    const Bytes close = datagen::backup_close_image(0, -15, 24, 0);
    seed("backup_records", "current",
         blocks(datagen::backup_primary_image(0x06101212, settings), close,
                datagen::backup_misc_image(0x10051120, 41820)));
    seed("backup_records", "convert",
         blocks(datagen::backup_primary_image(0x06031522, datagen::backup_settings_word({{6, 2}})), close,
                datagen::backup_misc_image(0x05102817, 41820, 7)));
    seed("backup_records", "misc_size",
         blocks(datagen::backup_primary_image(0x06101212, settings), close,
                datagen::backup_misc_image(0x10051120, 41819)));
}

// Card images behind their byte of block counts: a registered card alone, a full card with a
// blank one, and a card whose primary record is damaged and repaired from its backup.
void card_seeds()
{
    datagen::CardImageDesc registered;
    registered.record_patches = {{332, datagen::le16(40)}, {528, {0xFF, 0x01}}, {744, datagen::le32(0x87654321u)}};
    seed("card_image", "registered", cat(Bytes{0x15}, datagen::card_image(registered)));
    datagen::CardImageDesc full = registered;
    full.status = 7;
    full.play_count = 500;
    datagen::CardImageDesc blank;
    blank.status = 5;
    blank.serial = 20002;
    seed("card_image", "full_and_blank", cat(cat(Bytes{0x2A}, datagen::card_image(full)), datagen::card_image(blank)));
    datagen::CardImageDesc damaged = registered;
    damaged.primary_crc_ok = false;
    seed("card_image", "damaged_primary", cat(Bytes{0x3F}, datagen::card_image(damaged)));
}

// The score settings: the sample, an older version, a negative and a huge list length.
void game_score_seeds()
{
    using namespace datagen;
    seed("game_score_setting", "sample", game_score_text(sample_game_score_pairs()));
    seed("game_score_setting", "old_version", game_score_text(sample_game_score_pairs("5.999")));
    ScorePairs lengths = sample_game_score_pairs();
    score_set(&lengths, "score.formula.damage.length", "-1");
    score_set(&lengths, "score.reward.score.length", "2147483647");
    seed("game_score_setting", "lengths", game_score_text(lengths));
}

// The challenge file: the sample, one challenge of two steps with every word set, a step count
// over ten, and a stage code without its zero at the end of the file.
void licence_challenge_seeds()
{
    using datagen::LcChallengeIn;
    seed("licence_challenge", "sample", datagen::sample_licence_challenge_file());
    LcChallengeIn two;
    two.id = 7;
    for (int w = 0; w < 11; ++w)
        if (w != 8) two.words[w] = {w, -1};
    two.codes = {"STGTST", "STG01"};
    seed("licence_challenge", "two_steps", datagen::licence_challenge_file({two}));
    LcChallengeIn many;
    many.id = 3;
    many.words[0] = std::vector<int32_t>(11, 21);
    seed("licence_challenge", "eleven_steps", datagen::licence_challenge_file({many}));
    LcChallengeIn code;
    code.id = 1;
    code.words[0] = {21};
    code.codes = {"STGTST"};
    Bytes cut = datagen::licence_challenge_file({code});
    cut.pop_back();
    seed("licence_challenge", "unterminated_code", cut);
}

}  // namespace

// The seeds already written for one target, each with a prefix, as seeds of another.
void derive(const std::string& from, const std::string& to, const Bytes& prefix)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(g_root / from, ec)) {
        FILE* f = std::fopen(e.path().c_str(), "rb");
        if (!f) continue;
        Bytes bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(f);
        char tag[8];
        std::snprintf(tag, sizeof tag, "_%02x", prefix.empty() ? 0 : prefix[0]);
        seed(to, e.path().filename().string() + tag, cat(prefix, bytes));
    }
}

Bytes text_list(const std::vector<std::string>& texts)
{
    Bytes out;
    for (const std::string& t : texts) {
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

// The targets that read what others read, the way the module reads it: FArC files through the
// file layer (a mode byte first), PARC files registered (a mode byte and paths first), images
// through the texture entry points (a flags byte first).
void reader_path_seeds()
{
    using namespace test_support;
    derive("farc", "file_layer", {0x00});
    derive("farc", "file_layer", {0x01});
    derive("farc", "file_layer", {0x0E, 0x10, 0, 0, 0});
    seed("file_layer", "string_array", cat(Bytes{0x10}, datagen::string_array_archive()));
    seed("file_layer", "resident", cat(Bytes{0x30}, datagen::sample_resident_archive()));
    Bytes cut = farc_image({{"a", sample_text(5000), true}, {"b", to_bytes("b"), false}}, true, 2048, 2048).bytes;
    cut.resize(700);  // cut inside its first sector
    seed("file_layer", "cut_first_sector", cat(Bytes{0x00}, cut));
    derive("farc", "file_layer", {0x80});
    // Members whose index sizes reach into the zero bytes after the file: more than a chunk.
    Bytes spanning = farc_image({{"stored", sample_text(3000), false}, {"packed", sample_text(9000), true}}, true,
                                2048, 2048)
                         .bytes;
    for (const char* name : {"stored", "packed"}) {
        const std::string key = std::string(name) + '\0';
        const auto at = std::search(spanning.begin(), spanning.end(), key.begin(), key.end());
        if (at != spanning.end()) put_be32(spanning, size_t(at - spanning.begin()) + key.size() + 4, 0x90000);
    }
    seed("file_layer", "spanning_chunks", cat(Bytes{0x40}, spanning));
    seed("file_layer", "spanning_chunks_pieces", cat(Bytes{0xC0}, spanning));

    const Bytes paths = text_list({"rom/a.bin", "ROM/Sub/B.TXT", "./rom//one", "rom/../rom/packed.lz", "empty/dir"});
    derive("parc", "parc_registry", cat(Bytes{0x01}, paths));
    derive("parc", "parc_registry", cat(Bytes{0x00}, Bytes{0}));
    // Compressed entries larger than a sector: read from the file, and loaded asynchronously.
    parc_fixture::ParcWriter w;
    w.add_compressed("rom/over_sector.lz", parc_fixture::compressible(30000, 7), 1);
    w.add_compressed("rom/over_sector_chunks.lz", parc_fixture::compressible(20000, 8), 2);
    w.add_file("rom/plain.bin", parc_fixture::pattern(3000, 9));
    const Bytes image = w.build();
    seed("parc_registry", "over_sector_compact", cat(cat(Bytes{0x01}, text_list({"rom/over_sector.lz"})), image));
    seed("parc_registry", "over_sector_cache", cat(Bytes{0x02, 0}, image));
    derive("parc", "parc_registry", cat(Bytes{0x04}, paths));
    seed("parc_registry", "over_sector_memory", cat(cat(Bytes{0x04}, text_list({"rom/over_sector.lz"})), image));
    seed("parc_registry", "over_sector_memory_async", cat(Bytes{0x06, 0}, image));

    // The same archives preloaded through the file cache, registered as the module does or
    // by the preload service.
    derive("parc", "file_cache", {0x00});
    derive("parc", "file_cache", {0x01});
    seed("file_cache", "over_sector", cat(Bytes{0x00}, image));
    seed("file_cache", "over_sector_preloaded", cat(Bytes{0x01}, image));

    derive("picture", "texture_image", {0x00});
    derive("dds", "texture_image", {0x00});
    derive("dds", "texture_image", {0x21});
}

// The save block and the stored replay (a mode byte first), and the online events (a side
// byte, then kind, length and payload per event).
void storage_and_online_seeds()
{
    const Bytes block = datagen::sample_user_data_block();
    datagen::TraceFileIn file;
    datagen::TraceRoundIn round;
    round.frames = 5;
    round.words[0] = {0x0005, 0x8002, 0x0000, 0x8001, 0xFFFF};
    round.words[1] = {0x0107, 0x8004, 0xFFFF};
    file.rounds = {round};
    seed("user_storage", "block_and_replay", cat(cat(Bytes{0x00}, block), datagen::trace_image(file)));
    seed("user_storage", "block_only", cat(Bytes{0x00}, block));
    seed("user_storage", "damaged_block", cat(Bytes{0x01}, block));

    const auto event = [](Bytes& out, uint8_t kind, const Bytes& payload) {
        out.push_back(kind);
        out.push_back(uint8_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    };
    // An input packet: the frame, the header (sender side 1, sync id 0), ten words.
    Bytes input = {3, 0, 0, 0, 0x01, 0x00};
    for (uint8_t w = 0; w < 10; ++w) input.push_back(uint8_t(w * 17));
    // A history packet: the frame, a 32-bit header, sixty words.
    Bytes history = {70, 0, 0, 0, 0x01, 0x00, 0x00, 0x00};
    for (uint8_t w = 0; w < 60; ++w) history.push_back(w);
    Bytes members = {2, 0, 0, 0};
    for (const char* name : {"HOST", "GUEST"}) {
        Bytes m(4, 0);
        m.insert(m.end(), name, name + std::strlen(name));
        m.resize(68, 0);
        members.insert(members.end(), m.begin(), m.end());
    }
    for (uint8_t side : {0, 1}) {
        Bytes exchange = {side};
        event(exchange, 2, {1, uint8_t(1 - side), 0, 0});  // start synchronisation
        event(exchange, 3, {});                         // acknowledged
        event(exchange, 0, input);
        event(exchange, 1, history);
        event(exchange, 4, members);
        event(exchange, 5, Bytes(100, 3));
        event(exchange, 6, {});
        seed("online_packets", side ? "exchange_side_1" : "exchange_side_0", exchange);
    }
    // A ranked online match of side 0 decided for it, ended and over: the member list first
    // (the local member promoted, its record's counts at an unlock), then the match events.
    Bytes ranked_member = {2, 0, 0, 0, 0, 0, 0, 0, 'H', 'O', 'S', 'T'};
    ranked_member.resize(4 + 68, 0);
    const uint8_t record[24] = {100, 0, 0, 0, 10, 0, 0, 0, 6, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0, 0};
    ranked_member.insert(ranked_member.end(), record, record + sizeof record);
    ranked_member.resize(4 + 196, 0);
    ranked_member.insert(ranked_member.end(), {0x11, 0, 0, 0});
    for (uint8_t ranked : {0, 1}) {
        Bytes match = {0};
        event(match, 10, {0x03, ranked, 0, 2, 1});
        event(match, 4, ranked_member);
        event(match, 7, {});
        event(match, 8, {1, 2, 3});
        event(match, 9, {});
        event(match, 10, {0x00, ranked});
        event(match, 7, {});
        event(match, 8, {});
        seed("online_packets", ranked ? "match_ranked" : "match_unranked", match);
    }
}

void write_fuzz_seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    seed(target, name, bytes);
}

void derive_fuzz_seeds(const std::string& from, const std::string& to, const std::vector<uint8_t>& prefix)
{
    derive(from, to, prefix);
}

void write_fuzz_seeds(const std::filesystem::path& root)
{
    g_root = root;
    parc_seeds();
    sllz_seeds();
    farc_seeds();
    write_archive_seeds(root);
    text_seeds();
    motion_seeds();
    field_coli_seeds();
    gct_seeds();
    gsgm_seeds();
    gsgt_seeds();
    aet_seeds();
    trace_seeds();
    wind_seeds();
    light_seeds();
    cloth_seeds();
    cuesheet_seeds();
    rob_seeds();
    chritm_seeds();
    shader_seeds();
    sprite_seeds();
    fontmap_seeds();
    string_array_seeds();
    render_seeds();
    objset_seeds();
    auth3d_seeds();
    gm_itm_seeds();
    ai_chip_seeds();
    ai_file_seeds();
    kot_enemy_data_seeds();
    backup_seeds();
    card_seeds();
    picture_seeds();
    game_score_seeds();
    licence_challenge_seeds();
    // After the seeds they are made of.
    reader_path_seeds();
    storage_and_online_seeds();
    write_load_front_seeds();
    write_load_game_seeds();
    write_load_sound_seeds();
}
