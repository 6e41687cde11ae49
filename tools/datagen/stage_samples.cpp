// The stages of the sample root.
#include "tools/datagen/stage_samples.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/light_writers.h"
#include "tools/datagen/sound_writers.h"
#include "tools/datagen/wind_writer.h"

namespace datagen {

// The rows are built on the first call and live for the rest of the program, so callers may hold
// the reference and references into it. Row order matters to sample_stage_files: row 0 gets the
// collision of sample_field_coli, and where rows name the same file, the first one settles its
// contents and its description. A row that borrows a collision file should therefore repeat the
// ring size and floor kind of the row that introduced it, as STGTRM, STGCID and STGTRS do with
// STGVX1's 16.0f and Walls; their own values never reach the file.
const std::vector<SampleStage>& sample_stages()
{
    // clang-format off
    static const std::vector<SampleStage> stages = {
        {"STGTST", 45, {0, 1}, "rom/STGTST_COLI.000.bin", {"rom/sound/bgm/h_ban_xq2.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGTS2", 46, {1, 2}, "rom/STGTS2_COLI.000.bin", {"rom/sound/bgm/h_ban_xq2.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 12.0f, StageFloor::Walls},
        {"STGTS3", 47, {1, 2}, "rom/STGTS3_COLI.000.bin", {"rom/sound/bgm/h_ban_xq2.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 10.0f, StageFloor::Walls},
        {"STGWHT", 49, {0, 1}, "rom/STGTST_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGBAN", 24, {817, 818, 941, 942}, "rom/STGBAN_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx", "rom/sound/bgm/h_ban_xq5.adx", "rom/sound/bgm/h_ban_xq1.adx", "rom/sound/bgm/h_ban_xq2.adx", "rom/sound/bgm/h_ban_xq3.adx", "rom/sound/bgm/h_ban_xq4.adx", "rom/sound/bgm/xq5r_ban.adx"}, "se_stage_ban", {"stg_xq5r_wallbreak_stn1", "stg_xqv_landing_water"}, {691, 692}, 16.0f, StageFloor::Water},
        {"STGTER", 42, {488, 489, 490, 491, 9568, 9569, 9570}, "rom/STGTER_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ter.adx", "rom/sound/bgm/h_ter_xqp.adx", "rom/sound/bgm/h_ter_xq1.adx", "rom/sound/bgm/h_ter_xq2.adx", "rom/sound/bgm/h_ter_xq3.adx", "rom/sound/bgm/h_ter_xq4.adx", "rom/sound/bgm/xq5r_ter.adx"}, "se_stage_ter", {"xqxse_wall_cave"}, {733, 734}, 16.0f, StageFloor::Walls},
        {"STGNYC", 36, {339, 341, 342, 343}, "rom/STGNYC_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_nyc.adx", "rom/sound/bgm/h_nyc_xq5.adx", "rom/sound/bgm/h_nyc_xq1.adx", "rom/sound/bgm/h_nyc_xq2.adx", "rom/sound/bgm/h_nyc_xq3.adx", "rom/sound/bgm/h_nyc_xq4.adx", "rom/sound/bgm/xq5r_nyc.adx"}, "se_stage_nyc", {"xqxse_wall_building2", "stg_car_passing", "xqxse_traffic2"}, {715, 716}, 10.0f, StageFloor::Walls},
        {"STGCAS", 26, {151, 152, 153, 181}, "rom/STGCAS_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_cas.adx", "rom/sound/bgm/h_cas_xq5.adx", "rom/sound/bgm/h_cas_xq4ev.adx", "rom/sound/bgm/h_cas_xq2.adx", "rom/sound/bgm/h_cas_xq3.adx", "rom/sound/bgm/h_cas_xq4.adx", "rom/sound/bgm/xq5r_cas.adx"}, "se_stage_cas", {"xqxse_wall_building2"}, {697, 698}, 16.0f, StageFloor::Walls},
        {"STGRIV", 37, {338, 339, 385}, "rom/STGRIV_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_riv.adx", "rom/sound/bgm/h_riv_xq5.adx", "rom/sound/bgm/h_riv_xq4ev.adx", "rom/sound/bgm/h_riv_xq2.adx", "rom/sound/bgm/h_riv_xq3.adx", "rom/sound/bgm/h_riv_xq4.adx", "rom/sound/bgm/xq5r_riv.adx"}, "se_stage_riv", {"stg_xqv_landing_water"}, {718, 719}, 16.0f, StageFloor::Water},
        {"STGJIN", 35, {438, 439, 441, 442, 451, 7300, 7301, 7302}, "rom/STGJIN_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_jin.adx", "rom/sound/bgm/h_jin_xqp.adx", "rom/sound/bgm/h_jin_xq5.adx", "rom/sound/bgm/h_jin_xq4ev.adx", "rom/sound/bgm/h_jin_xq3.adx", "rom/sound/bgm/h_jin_xq4.adx", "rom/sound/bgm/xq5r_jin.adx"}, "se_stage_jin", {"xqxse_wall_religious4"}, {712, 713}, 16.0f, StageFloor::Walls},
        {"STGSIN", 38, {167, 168, 169, 171, 416}, "rom/STGSIN_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_sin.adx", "rom/sound/bgm/h_sin_xq5.adx", "rom/sound/bgm/h_sin_xq4ev.adx", "rom/sound/bgm/h_sin_xq4.adx", "rom/sound/bgm/xq5r_sin.adx"}, "se_stage_sin", {"xqxse_wall_religious4"}, {721, 722}, 16.0f, StageFloor::Walls},
        {"STGDJO", 28, {114, 115, 116, 117, 118, 28389, 28390, 28391}, "rom/STGDJO_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_djo.adx", "rom/sound/bgm/h_djo_xqp.adx", "rom/sound/bgm/h_djo_xq1.adx", "rom/sound/bgm/h_djo_xq2.adx", "rom/sound/bgm/h_djo_xq3.adx", "rom/sound/bgm/h_djo_xq4.adx", "rom/sound/bgm/xq5r_djo.adx"}, "se_stage_djo", {"xqxse_wall_religious3", "stg_xqvse_floor_kishimi"}, {703, 704}, 12.0f, StageFloor::Walls},
        {"STGUMI", 48, {152, 153, 154, 340, 9680, 9681, 9682}, "rom/STGUMI_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_umi.adx", "rom/sound/bgm/h_umi_xq5.adx", "rom/sound/bgm/h_umi_xq1.adx", "rom/sound/bgm/h_umi_xq2.adx", "rom/sound/bgm/h_umi_xq3.adx", "rom/sound/bgm/h_umi_xq4.adx", "rom/sound/bgm/xq5r_umi.adx"}, "se_stage_umi", {"xqxse_wall_religious", "stg_xq5r_wallbreak_wod2", "stg_xq5r_wallbreak_wod3", "stg_xqv_wave", "stg_xqv_kamome", "stg_xqv_kamome2", "stg_xqv_kamome3"}, {736, 737}, 12.0f, StageFloor::Water},
        {"STGHAI", 34, {525, 526, 527, 580}, "rom/STGHAI_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_hai.adx", "rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/xq5r_hai.adx"}, "se_stage_hai", {"xqxse_wall_religious", "stg_xq5r_wallbreak_wod2", "stg_xq5r_wallbreak_wod3", "stg_xqvse_floor_tatami", "kovra_stg_fire", "xqxse_thunder_fame", "xqxse_thunder_fame_far"}, {709, 710}, 12.0f, StageFloor::Walls},
        {"STGARE", 22, {349, 350, 352, 385}, "rom/STGARE_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_are.adx", "rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/xq5r_are.adx"}, "se_stage_are", {"xqxse_wall_building2", "stg_xqvse_floor_kanaami", "xqxse_cheer4"}, {685, 686}, 10.0f, StageFloor::Walls},
        {"STGSLK", 39, {106, 107, 108, 109, 259, 28603, 28604, 28605}, "rom/STGSLK_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_slk.adx", "rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/xq5r_slk.adx"}, "se_stage_slk", {"stg_xqv_wall_cave"}, {724, 725}, 10.0f, StageFloor::Walls},
        {"STGYUK", 50, {274, 276, 336}, "rom/STGYUK_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_yuk.adx", "rom/sound/bgm/h_yuk_xq5.adx", "rom/sound/bgm/h_yuk_xq1.adx", "rom/sound/bgm/h_yuk_xq2.adx", "rom/sound/bgm/h_yuk_xq3.adx", "rom/sound/bgm/h_yuk_xq4.adx", "rom/sound/bgm/xq5r_yuk.adx"}, "se_stage_yuk", {"xqxse_wall_building2", "stg_xq5r_wall_snow_on01", "stg_xq5r_wall_snow_off01"}, {739, 740}, 16.0f, StageFloor::Walls},
        {"STGGUL", 40, {173, 174, 178, 239}, "rom/STGGUL_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_gul.adx", "rom/sound/bgm/h_gul_xq5.adx", "rom/sound/bgm/h_gul_xq4ev.adx", "rom/sound/bgm/h_gul_xq4.adx", "rom/sound/bgm/xq5r_gul.adx"}, "se_stage_gul", {"xqxse_wall_building2", "stg_xqv_taki", "stg_xqv_taki_bird"}, {727, 728}, 10.0f, StageFloor::Walls},
        {"STGAUR", 23, {413, 414, 598, 15385, 15386, 15387}, "rom/STGAUR_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_aur.adx", "rom/sound/bgm/h_aur_xq5.adx", "rom/sound/bgm/h_aur_xq1.adx", "rom/sound/bgm/h_aur_xq2.adx", "rom/sound/bgm/h_aur_xq3.adx", "rom/sound/bgm/h_aur_xq4.adx", "rom/sound/bgm/xq5r_aur.adx"}, "se_stage_aur", {"stg_xq5r_wallbreak_stn1", "stg_xq5r_wallbreak_stn2", "stg_xq5r_wallbreak_stn3"}, {688, 689}, 12.0f, StageFloor::Walls},
        {"STGBAR", 25, {301, 302, 303, 304, 363}, "rom/STGBAR_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_bar.adx", "rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/xq5r_bar.adx"}, "se_stage_bar", {"stg_xqvse_glass_crash"}, {694, 695}, 12.0f, StageFloor::OpenEdge},
        {"STGTAN", 41, {133, 135, 252, 9463, 9464, 9465}, "rom/STGTAN_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_tan.adx", "rom/sound/bgm/h_tan_xq5.adx", "rom/sound/bgm/h_tan_xq1.adx", "rom/sound/bgm/h_tan_xq2.adx", "rom/sound/bgm/h_tan_xq3.adx", "rom/sound/bgm/h_tan_xq4.adx", "rom/sound/bgm/xq5r_tan.adx"}, "se_stage_tan", {"xqxse_wall_building2", "stg_xq5r_wallbreak_mtl2", "stg_xq5r_wallbreak_mtl3", "kovra_stg_wind"}, {730, 731}, 12.0f, StageFloor::Walls},
        {"STGVX1", 30, {0, 1, 382}, "rom/STGVX1_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_vxl.adx", "rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"}, "se_stage_vx1", {"stg_xq5r_wall_vexal"}, {706, 707}, 16.0f, StageFloor::Walls},
        {"STGVX2", 31, {3, 4, 181}, "rom/STGVX2_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_vxl.adx", "rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"}, "se_stage_vx2", {"stg_xq5r_wall_vexal", "se_stage_fallstart_vx2", "se_stage_fire_fall", "se_stage_fire_fall2"}, {706, 707}, 16.0f, StageFloor::Walls},
        {"STGVX3", 32, {0, 1, 3, 415}, "rom/STGVX3_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_vxl.adx", "rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"}, "se_stage_vx3", {"stg_xq5r_wall_vexal"}, {706, 707}, 16.0f, StageFloor::Walls},
        {"STGVX4", 33, {0, 1, 189}, "rom/STGVX4_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_vxl.adx", "rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"}, "se_stage_vx4", {"stg_xq5r_wall_vexal", "xqxse_thunder_fame", "xqxse_thunder_fame_far"}, {706, 707}, 16.0f, StageFloor::Walls},
        {"STGVX5", 5529, {0, 1, 2, 28600, 28601, 28602}, "rom/STGVX5_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_vxl.adx", "rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"}, "se_stage_vx5", {"stg_xq5r_wall_vexal", "se_stage_fallstart_vx5", "se_stage_space_light"}, {706, 707}, 16.0f, StageFloor::Walls},
        {"STGTRM", 43, {0, 1}, "rom/STGVX1_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGCID", 27, {0, 1}, "rom/STGVX1_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGTRS", 44, {0, 1}, "rom/STGVX1_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGEVO00", 51, {0, 1}, "rom/STGEVO00_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGEVO01", 52, {0, 1}, "rom/STGEVO01_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 12.0f, StageFloor::Walls},
        {"STGEVO02", 53, {0, 1}, "rom/STGEVO02_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 10.0f, StageFloor::Walls},
        {"STGEVO03", 54, {0, 1}, "rom/STGEVO03_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 10.0f, StageFloor::Walls},
        {"STGEVO04", 55, {0, 1}, "rom/STGEVO04_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 14.0f, StageFloor::Walls},
        {"STGEVO05", 56, {0, 1}, "rom/STGEVO05_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGEVO06", 57, {0, 1}, "rom/STGEVO06_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 12.0f, StageFloor::Walls},
        {"STGEVO07", 58, {0, 1}, "rom/STGEVO07_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 12.0f, StageFloor::Walls},
        {"STGEVO08", 59, {0, 1}, "rom/STGEVO08_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 16.0f, StageFloor::Walls},
        {"STGEVO09", 60, {0, 1}, "rom/STGEVO09_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_ban.adx"}, "se_stage_are", {"xqxse_wall_building2"}, {}, 14.0f, StageFloor::Walls},
        {"STGGYM", 2847, {0, 1, 151, 158}, "rom/STGGYM_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_gym.adx", "rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/xq5r_gym.adx"}, "se_stage_gym", {"xqxse_wall_building2", "stg_xq5r_wall_gym_on01", "stg_xq5r_wall_gym_off01"}, {2017, 2030}, 16.0f, StageFloor::Walls},
        {"STGSMO", 2848, {0, 1, 308}, "rom/STGSMO_COLI.000.bin", {"rom/sound/bgm/kovra_bgm_smo.adx", "rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/xq5r_smo.adx"}, "se_stage_smo", {"xqxse_cheer4"}, {2086, 2127}, 16.0f, StageFloor::OpenEdge},
    };
    // clang-format on
    return stages;
}

// Gives the part of the light_param and ibl file names that stands for a stage. "STGTST" becomes
// "tst", "STGEVO00" becomes "evo00" and "STGVX3" becomes "du3". No two codes of the table give the
// same name; if two did, sample_stage_files would write one set of lighting files for both.
std::string stage_light_code(const std::string& code)
{
    // rfind with position 0 can match only at the start, so this is a prefix test: a "STG" further
    // in is kept, and a code without the prefix goes on whole. The VX test below relies on the
    // prefix being gone, since it looks for exactly three characters, and on the letters still
    // being upper case.
    std::string light = code.rfind("STG", 0) == 0 ? code.substr(3) : code;
    // The five VX stages share the lighting names "du1" to "du5".
    if (light.size() == 3 && light.compare(0, 2, "VX") == 0) light = "du" + light.substr(2);
    // The cast matters where char is signed: std::tolower is undefined for negative values other
    // than EOF.
    for (char& c : light) c = char(std::tolower(static_cast<unsigned char>(c)));
    return light;
}

// Builds the collision of one stage as a square ring centred on the origin, plus one set of four
// surrounding polygons chosen by the floor kind. The ring takes id 0 and the surrounding set ids 1
// to 4. Strips and walls use the same ids, which stay unique because a floor kind adds either
// strips or walls and not both. ring_size is the full side and has to be positive; the table uses
// 10 to 16.
Bytes stage_field_coli(StageFloor floor, float ring_size)
{
    // Half the side, so the ring's edges lie at -e and e on x and z: a ring of 16 reaches from -8
    // to 8.
    const float e = ring_size * 0.5f;
    FieldColiFileIn file;
    // The ring goes in first, so it is the first polygon of the file for each floor kind.
    file.polygons.push_back(field_floor(0, 0x4000, 0.0f, 0.0f, e, 0.0f));
    // Four strips round the ring, 4 units wide, of the given kind and height.
    auto surround = [&](uint32_t flags, float y) {
        // Outer edge of the strips. For a ring of 16, e is 8 and w is 12, so the surround reaches
        // from -12 to 12.
        const float w = e + 4.0f;
        // Takes the low corner and then the high corner: x0 < x1 and z0 < z1 are needed, as
        // swapping one pair reverses the winding of the corners below.
        auto strip = [&](int32_t id, float x0, float z0, float x1, float z1) {
            FieldPolygonIn p;
            p.id = id;
            p.flags = flags;
            // The corners run along z first and then along x, which by the right-hand rule makes
            // the polygon face up (+y). The normal is not set here and keeps the default of
            // FieldPolygonIn, unlike the walls below.
            p.corners = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
            file.polygons.push_back(p);
        };
        // The first two strips run the full width and take in the corners; the last two fill only
        // the sides between them, so nothing overlaps and no gap is left. With e = 8 and w = 12,
        // strip 1 covers x -12 to 12 and z 8 to 12, while strip 4 covers x 8 to 12 and z -8 to 8.
        strip(1, -w, e, w, w);
        strip(2, -w, -w, w, -e);
        strip(3, -w, -e, -e, e);
        strip(4, e, -e, w, e);
    };
    // The bed of the water round the ring, half a unit lower.
    if (floor == StageFloor::Water) surround(0x4000, -0.5f);
    // Past the open edge, the ground a unit below the ring, of a kind that is no fighting floor
    // (bit 10): a fighter whose body is over it is out of the ring.
    if (floor == StageFloor::OpenEdge) surround(0x400, -1.0f);
    // Walls stand right on the ring's edge and there is no ground beyond them, so this kind needs
    // no surround.
    if (floor == StageFloor::Walls) {
        // Walls facing the centre, two units high.
        auto wall = [&](int32_t id, std::array<float, 3> n, std::array<float, 3> a, std::array<float, 3> b) {
            // a and b are the two ends of the wall's foot. Both are given at height 0, because the
            // top corners take the fixed height 2 and not a height above the foot.
            FieldPolygonIn p;
            p.id = id;
            p.flags = 0x200;
            p.normal = n;
            // Going up at a, across and down at b gives a winding whose right-hand normal is the n
            // passed in. Exchanging a and b turns the face outwards, so n would have to be negated
            // with it.
            p.corners = {a, {a[0], 2.0f, a[2]}, {b[0], 2.0f, b[2]}, b};
            file.polygons.push_back(p);
        };
        // The walls form a closed loop: each one starts at the corner where the one before ended,
        // and the fourth ends where the first began. Each normal points from its wall towards the
        // origin, such as (0, 0, -1) for the wall at z = e.
        wall(1, {0, 0, -1}, {-e, 0, e}, {e, 0, e});
        wall(2, {-1, 0, 0}, {e, 0, e}, {e, 0, -e});
        wall(3, {0, 0, 1}, {e, 0, -e}, {-e, 0, -e});
        wall(4, {1, 0, 0}, {-e, 0, -e}, {-e, 0, e});
    }
    return field_coli_image(file);
}

// Lists the files that the stage table calls for, each path once however many stages name it.
// Contents are given as functions, so this call only gathers names and descriptions; the images
// are made when those functions are run. STGBAN, for example, adds 13 files: its collision, six
// for lighting, a cue sheet and five of its seven music streams, the other two having come with
// STGTST and STGWHT. STGTRM adds only its six lighting files.
std::vector<SampleStageFile> sample_stage_files()
{
    const std::string data = "kovra_data/";
    // Copies the characters as they are, with no terminating zero. The entries below capture this
    // helper by value because they run after this function has returned.
    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    // A cue sheet shared by stages holds the cues of all of them.
    std::map<std::string, std::vector<std::string>> sheets;
    // This pass has to finish before any file is listed, because an entry copies its cue list when
    // it is made. "se_stage_are" is listed at STGTST, which names one cue, yet STGARE adds two
    // more further down the table; with a single pass the sheet would lack them.
    for (const SampleStage& s : sample_stages()) {
        // Indexing creates an empty list at a sheet's first use, so a stage without cues would
        // still get a sheet.
        std::vector<std::string>& cues = sheets[s.sound_sheet];
        // Cues keep the order in which the table first names them, and a repeated name is dropped.
        // The linear search is fine for lists this short.
        for (const std::string& cue : s.cues)
            if (std::find(cues.begin(), cues.end(), cue) == cues.end()) cues.push_back(cue);
    }
    std::vector<SampleStageFile> files;
    // One set serves four kinds of key: collision paths, lighting names, sheet names and music
    // paths. They cannot be mistaken for each other, since the paths start with "rom/", the sheets
    // with "se_stage_" and the lighting names are short codes such as "ban". A new kind of key
    // must stay as distinct, or its file would be silently left out.
    std::set<std::string> taken;
    for (size_t n = 0; n < sample_stages().size(); ++n) {
        const SampleStage& s = sample_stages()[n];
        // The number is the row in the table, not the stage's id: STGBAN is "stage 4" although its
        // id is 24. A shared file carries the name of the first stage that uses it.
        const std::string which = "stage " + std::to_string(n) + " (" + s.code + ")";
        // insert reports true only for a path not seen before, so STGWHT, which names the
        // collision file of STGTST, adds none. In the entry below, sample_field_coli is wrapped in
        // std::function because a plain function and a capturing lambda have no common type for
        // the conditional operator.
        if (taken.insert(s.collision).second) {
            // Only wording for the description; the shape comes from stage_field_coli. A new floor
            // kind needs a case in both places, as this one would call it an open edge.
            const char* kind = s.floor == StageFloor::Walls   ? "a walled floor"
                               : s.floor == StageFloor::Water ? "a floor in shallow water"
                                                              : "a floor with an open edge over lower ground";
            // The test stage keeps the sample floor of 20 x 20 with its four walls.
            files.push_back({data + s.collision, "field collision of " + which + ": " + kind,
                             n == 0 ? std::function<Bytes()>(sample_field_coli)
                                    : [floor = s.floor, ring = s.ring_size] { return stage_field_coli(floor, ring); }});
        }
        const std::string light = stage_light_code(s.code);
        // The six lighting files go together under one key. Their contents do not depend on the
        // stage; just the names and descriptions differ.
        if (taken.insert(light).second) {
            const std::string dir = data + "rom/light_param/";
            files.push_back({data + "rom/ibl/" + light + ".ibl",
                             "image-based lighting of " + which + ": two lights and six small cube images", sample_ibl_file});
            files.push_back({dir + "light_" + light + ".txt", "lights 0 and 1 of " + which,
                             [text] { return text(sample_light_text()); }});
            files.push_back({dir + "fog_" + light + ".txt", "linear fog of " + which, [text] { return text(sample_fog_text()); }});
            files.push_back({dir + "glow_" + light + ".txt", "glow and tone of " + which,
                             [text] { return text(sample_glow_text()); }});
            files.push_back({dir + "wind_" + light + ".txt", "wind of " + which,
                             [text] { return text(wind_text(sample_wind())); }});
            files.push_back({dir + "envmap_correct_" + light + ".txt", "environment-map colour correction of " + which,
                             [text] { return text(sample_envmap_correction_text()); }});
        }
        // The finished cue list is captured as a copy, since sheets is gone by the time the entry
        // runs.
        if (taken.insert(s.sound_sheet).second)
            files.push_back({data + "rom/adx2_/" + s.sound_sheet + ".acb", "cue sheet of the stage sounds of " + which,
                             [cues = sheets[s.sound_sheet]] { return cue_sheet_image(cues); }});
        // Streams go under "kovra_media/" and not under the data root. They all get the same
        // contents from stream_file_image, whatever the track. The five VX stages list the same
        // seven tracks, so those are added once, at STGVX1.
        for (const std::string& m : s.music)
            if (taken.insert(m).second) files.push_back({"kovra_media/" + m, "stream: music of " + which, stream_file_image});
    }
    return files;
}

}  // namespace datagen
