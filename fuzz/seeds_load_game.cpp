// The seeds of the load-path targets of the game's loaders: the files of the sample root as
// those targets take them (a choice byte first where the target has one), and variants that
// reach the compressed members and the other forms of each file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/item_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/score_writers.h"
#include "tools/datagen/trace_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes with_mode(uint8_t mode, const Bytes& file)
{
    Bytes out{mode};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

void write_load_game_seeds()
{
    const auto seed = write_fuzz_seed;
    // Character tables: character 0's member stored, character 20's compressed, and every
    // character's member requested as the boot requests them.
    const Bytes table = datagen::chritm_table_image(datagen::sample_chritm_table());
    seed("chritm_table_load", "chara_0", with_mode(0, table));
    seed("chritm_table_load", "chara_20_packed", with_mode(0x80 | 20, table));
    seed("chritm_table_load", "every_table", with_mode(0x40 | 3, table));
    // Items whose offsets lead somewhere (texts, icon names, object blocks with each of their
    // four lists, extra records): the sample table has none, so without these the accessors that
    // follow an offset inside a member find nothing to read.
    datagen::ChritmTableIn full = datagen::sample_chritm_table();
    for (size_t i = 1; i < full.entries.size(); ++i) {
        datagen::ChritmEntryIn& e = full.entries[i];
        e.kind = int32_t(i % 2);
        e.display_flags = 0x2F;
        e.text = "ITEM_" + std::to_string(i);
        e.icon_name = "SPR_ICON_" + std::to_string(i);
        e.block.present = true;
        e.block.pairs = {{int32_t(i << 16), 1}, {-1, -1}};
        e.block.transforms = {{e.slot, int32_t(i), {0, 1, 0, 0, 90, 0, 1, 1, 1}}};
        e.block.texture_pairs = {{uint32_t(i), uint32_t(i + 100)}};
        e.block.texture_records = {{uint32_t(i), 1, {}}};
    }
    full.extra_count = 2;
    const Bytes full_table = datagen::chritm_table_image(full);
    seed("chritm_table_load", "items_with_blocks", with_mode(5, full_table));
    seed("chritm_table_load", "every_table_with_blocks", with_mode(0x40 | 0x80, full_table));
    full.version = 0;
    seed("chritm_table_load", "wrong_version", with_mode(7, datagen::chritm_table_image(full)));

    // Game item table: each member in its place, a few of them compressed, and the patch.
    const auto members = datagen::sample_gm_itm_members();
    for (size_t slot = 0; slot < members.size(); ++slot)
        seed("gm_itm_table_load", members[slot].first, with_mode(uint8_t(slot), members[slot].second));
    seed("gm_itm_table_load", "color_packed", with_mode(0x80 | 8, members[8].second));
    seed("gm_itm_table_load", "capsule_packed", with_mode(0x80, members[0].second));
    seed("gm_itm_table_load", "diff.txt", with_mode(13, text_bytes(datagen::gm_itm_list_text({}, "1.000"))));

    // The object-set database, polled and waited for.
    const Bytes db = datagen::sample_objset_db();
    seed("objset_db_load", "polled", with_mode(0, db));
    seed("objset_db_load", "waited", with_mode(1, db));

    // Object sets by request: the loose set's files and the archived set's members, stored and
    // compressed (a compressed texture set is streamed to its chunk callbacks), with each of the
    // load's forms; a file of two skinned objects and four textures.
    const Bytes loose_object = datagen::sample_objset_file(1), archived_object = datagen::sample_objset_file(20);
    const Bytes texture_set = datagen::sample_texture_set();
    seed("objset_load", "loose_object", with_mode(0, loose_object));
    seed("objset_load", "loose_texture", with_mode(1, texture_set));
    seed("objset_load", "archived_object", with_mode(2, archived_object));
    seed("objset_load", "archived_texture_streamed", with_mode(4 | 3, texture_set));
    seed("objset_load", "archived_packed", with_mode(6, archived_object));
    seed("objset_load", "compacted_released", with_mode(0x18 | 2, archived_object));
    seed("objset_load", "vector_buffers", with_mode(0x20, loose_object));
    seed("objset_load", "texture_read_again", with_mode(0x40 | 4 | 3, texture_set));
    seed("objset_load", "cancelled", with_mode(0x80 | 2, archived_object));
    datagen::ObjFileIn two = datagen::obj_simple_file(0, 6);
    two.texture_ids = {0x20000, 0x20001, 0x20002, 0x20003};
    two.objects[0].materials[0].textures[0] = 0x20001;
    two.objects[0].skin = datagen::ObjSkinIn{{0, 1}, {}, {"n0", "n1"}, std::nullopt};
    two.objects.push_back(two.objects[0]);
    two.objects[1].number = 3;
    seed("objset_load", "two_objects", with_mode(2, datagen::obj_file_image(two)));
    seed("objset_load", "four_textures",
         with_mode(3, datagen::texture_set_image({{}, {8, 8, 6, 3, false}, {4, 4, 2, 1, true}, {16, 2, 9, 2, false}})));

    seed("game_score_setting_load", "sample", text_bytes(datagen::game_score_text(datagen::sample_game_score_pairs())));
    seed("game_score_setting_load", "old_version",
         text_bytes(datagen::game_score_text(datagen::sample_game_score_pairs("5.999"))));

    // A database of the resident categories and three scenes (the sample root's is over the
    // inputs' length limit).
    const std::vector<std::string>& categories = datagen::sample_auth3d_categories();
    seed("auth3d_db_load", "db",
         with_mode(0, text_bytes(datagen::auth3d_db_text(categories, {{"CAMERA_A", categories.front(), 1.0f},
                                                                      {"CAMERA_B", categories.back(), 2.0f},
                                                                      {"UNUSED", "", 0.0f, false}}))));
    seed("auth3d_db_load", "setting", with_mode(1, datagen::sample_auth3d_setting()));
    // A category archive of two scenes (the sample root's are over the inputs' length limit).
    seed("auth3d_db_load", "category",
         with_mode(2, datagen::auth3d_category_archive({{"CAMERA_A", datagen::a3da_camera_scene(1.0f, 0.0f, 2.0f)},
                                                        {"CAMERA_B", datagen::a3da_camera_scene(2.0f, 1.0f, 3.0f)}})));

    // Scenes by request: the camera scene's text in each request form, played reversed, in a
    // repeat and by two handles; the sample category's archive whole.
    const Bytes camera = text_bytes(datagen::a3da_camera_scene(30.0f, -2.0f, 2.0f));
    seed("auth3d_load", "by_handle", with_mode(0, camera));
    seed("auth3d_load", "by_slot_reversed", with_mode(1 | 4, camera));
    seed("auth3d_load", "by_uid_repeat", with_mode(2 | 8, camera));
    seed("auth3d_load", "by_uid_record_packed", with_mode(3 | 0x10, camera));
    seed("auth3d_load", "two_handles", with_mode(0x20, camera));
    seed("auth3d_load", "archive", with_mode(0x80, datagen::sample_auth3d_category(categories.front())));
    // A scene of objects and events: patterns, morphs and texture patterns on curves, children
    // named twice, in a cycle and listed nowhere else, and an event of every kind and parameter
    // (references found and not), played forward, reversed in a repeat and with its debug
    // display on; and the hierarchies that reach their objects over and over.
    datagen::A3dObjectSceneIn scene;
    scene.size = 8.0f;  // the target plays ten frames
    scene.points = {"P0"};
    scene.charas = {"C0"};
    scene.ramps = {"PAT", "MORPH", "TEX"};
    scene.objects = {{"top", "OBJ_TOP_000", {"kid", "kid", "hidden"}, true, "PAT", "", {}},
                     {"kid", "OBJ_KID_000", {"top"}, true, "", "MORPH", {{"TEX_KID_000", "TEX"}, {"T", "TEX"}}},
                     {"hidden", "OBJ_HIDDEN_000", {}, false, "", "", {}},
                     {"plain", "NO_SUCH_OBJECT", {"nobody"}, true, "NO_CURVE", "", {}}};
    const float size = scene.size;
    for (const char* fade : {"FADEIN", "FADEOUT", "WHITEIN", "WHITEOUT", "TIMESTOP", "fadein"})
        scene.events.push_back({1, fade, 0.0f, size / 2, fade, ""});
    for (const auto& [fx, ref] : std::vector<std::pair<const char*, const char*>>{
             {"DOWN", "P0"}, {"KABEHIT1", "P0"}, {"HIT", "NONE"}, {"PAPER1", "P0"}, {"THUNDER", ""}, {"SMOOTH", "CAM"},
             {"SMOOTH", "C0"}, {"SMOOTH", "NONE"}, {"OTHER", ""}})
        scene.events.push_back({2, fx, 1.0f, size - 1, fx, ref});
    scene.events.push_back({3, "voice", 2.0f, size, "vo_test_adx", ""});
    scene.events.push_back({3, "cue", 0.0f, 1.0f, "se_test", ""});
    scene.events.push_back({4, "motion", 0.0f, size, "NO_SUCH_MOTION", "C0"});
    scene.events.push_back({4, "motion", 0.0f, size, "NO_SUCH_MOTION", "NONE"});
    scene.events.push_back({5, "layout", 0.0f, size, "NONE", "layer"});
    scene.events.push_back({0, "misc", size / 2, size / 4, "", ""});
    scene.events.push_back({9, "unknown", 0.0f, 0.0f, "", ""});
    const Bytes objects = text_bytes(datagen::a3da_object_scene(scene));
    seed("auth3d_load", "objects_events", with_mode(0, objects));
    seed("auth3d_load", "objects_events_reversed_repeat", with_mode(4 | 8, objects));
    seed("auth3d_load", "objects_events_debug_display", with_mode(0x40, objects));
    seed("auth3d_load", "doubled_chain", with_mode(0, text_bytes(datagen::a3da_object_scene(datagen::a3da_doubled_chain(16)))));
    seed("auth3d_load", "full_web", with_mode(0, text_bytes(datagen::a3da_object_scene(datagen::a3da_full_web(8)))));
    seed("auth3d_load", "unnamed_children", with_mode(0, text_bytes(datagen::a3da_unnamed_children(300))));

    // Motion files: the database plain and as a member, the motion file plain, as a member and
    // packed and compressed, and its headers.
    seed("motion_load", "mot_db", with_mode(0, datagen::sample_mot_db()));
    seed("motion_load", "mot_db_member", with_mode(0x80, datagen::sample_mot_db()));
    seed("motion_load", "mot_cmn", with_mode(1, datagen::sample_mot_file()));
    seed("motion_load", "mot_cmn_member", with_mode(0x80 | 1, datagen::sample_mot_file()));
    seed("motion_load", "mot_cmn_packed_compressed", with_mode(0xC0 | 1, datagen::sample_mot_file(true)));
    seed("motion_load", "mothead_cmn", with_mode(2, datagen::sample_mhd_file()));
    seed("motion_load", "mothead_cmn_packed", with_mode(2, datagen::sample_mhd_file(true)));
    seed("motion_load", "mothead_short_block_over_commands", with_mode(2, datagen::mhd_short_block_over_commands(0x10)));
    seed("motion_load", "mothead_blocks_over_empty_commands", with_mode(2, datagen::mhd_blocks_over_empty_commands(0x10)));
    seed("motion_load", "mothead_blocks_over_script", with_mode(2, datagen::mhd_blocks_over_script(0x10, true)));

    // A trace of two rounds as written, and one with its seal to be made right by the target.
    datagen::TraceFileIn trace;
    datagen::TraceRoundIn round;
    round.frames = 5;
    round.words[0] = {0x0005, 0x8002, 0x0000, 0x8001, 0xFFFF};
    round.words[1] = {0x0107, 0x8004, 0xFFFF};
    trace.rounds = {round, round};
    trace.rounds[1].number = 2;
    seed("trace_load", "two_rounds", with_mode(0, datagen::trace_image(trace)));
    Bytes unsealed = datagen::trace_image(trace);
    datagen::trace_put32(unsealed, 300, 0);
    seed("trace_load", "resealed", with_mode(1, unsealed));

    // A few programs of the table, stored and compressed (the sample root's archive is over the
    // inputs' length limit).
    const Bytes vp = datagen::shader_program_container(true);
    const Bytes fp = datagen::shader_program_container(false);
    const Bytes stored =
        test_support::farc_image({{"sky_default..vp", vp, false}, {"sun..fp", fp, false}, {"sun..vp", vp, false}}).bytes;
    const Bytes packed =
        test_support::farc_image({{"sky_default..vp", vp, true}, {"sun..fp", fp, true}, {"sun..vp", vp, false}}).bytes;
    seed("shader_load", "table_stored", with_mode(0, stored));
    seed("shader_load", "table_packed", with_mode(0, packed));
    seed("shader_load", "task_stored", with_mode(1, stored));
    seed("shader_load", "task_packed", with_mode(1, packed));
}
