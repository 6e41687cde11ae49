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

    // Motion files: the database plain and as a member, the motion file plain, as a member and
    // packed and compressed, and its headers.
    seed("motion_load", "mot_db", with_mode(0, datagen::sample_mot_db()));
    seed("motion_load", "mot_db_member", with_mode(0x80, datagen::sample_mot_db()));
    seed("motion_load", "mot_cmn", with_mode(1, datagen::sample_mot_file()));
    seed("motion_load", "mot_cmn_member", with_mode(0x80 | 1, datagen::sample_mot_file()));
    seed("motion_load", "mot_cmn_packed_compressed", with_mode(0xC0 | 1, datagen::sample_mot_file(true)));
    seed("motion_load", "mothead_cmn", with_mode(2, datagen::sample_mhd_file()));
    seed("motion_load", "mothead_cmn_packed", with_mode(2, datagen::sample_mhd_file(true)));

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
