// The stage table: one constant row for each of the 41 stages, and the lookups by number.
#include <cstring>

#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_task.h"

namespace {

// Start points and camera vectors of the four orientations.
constexpr float kStartW[6] = {-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
// Each set of six holds x, y, z of side 0 and then of side 1, one unit either side of the centre.
// N is W turned by a quarter: (x, z) becomes (z, -x), so side 0 moves from x = -1 to z = 1. The
// same turn leads from N to E, from E to S and from S back to W.
constexpr float kStartN[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
// The mirror of W: side 0 stands at x = 1 and side 1 at x = -1. The matching angles are 0xC000 and
// 0x4000, the W pair swapped, so the fighters still face each other.
constexpr float kStartE[6] = {1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
// The mirror of N, with side 0 at z = -1. Only stage 29 uses this orientation.
constexpr float kStartS[6] = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};
// The camera vector stands at a right angle to the line between the fighters, here along z while
// they stand along x. Start points, angles and camera of a row must come from the same
// orientation; mixing them would turn the fighters or the view away from the fight line.
constexpr float kCameraW[3] = {0.0f, 0.0f, 4.3f};
// The quarter turn that takes the start points from W to N also takes (0, 0, 4.3) to (4.3, 0, 0),
// so the camera keeps its place relative to side 0 and side 1.
constexpr float kCameraN[3] = {4.3f, 0.0f, 0.0f};
// Opposite to W because the sides are swapped too; with only one of the two reversed, the fighters
// would change places as seen from the camera.
constexpr float kCameraE[3] = {0.0f, 0.0f, -4.3f};
// Completes the turn: applying it once more to (-4.3, 0, 0) gives the vector of W again. The
// length is 4.3 in all four.
constexpr float kCameraS[3] = {-4.3f, 0.0f, 0.0f};

// Reflection pass parameters a, b, c.
constexpr int32_t kReflectR1[3] = {0, 1, 1};
// Used by stage 8 alone; b and c are both 2 where the shared set has 1.
constexpr int32_t kReflectR2[3] = {0, 2, 2};
// Used by stage 10 alone; it differs from the shared set only in a, which is 1 instead of 0.
constexpr int32_t kReflectR3[3] = {1, 1, 1};
// Used by stage 19 alone, and the one set of the five in which b and c are both non-zero yet
// differ.
constexpr int32_t kReflectR4[3] = {0, 1, 2};
// Used by stage 39 alone, and the one set with a b of 0.
constexpr int32_t kReflectR5[3] = {1, 0, 1};

// The unsigned casts check both ends with one comparison: -1 becomes 4294967295 and fails, 40
// passes as the last row and 41 fails. The lookups by number below call this before they index the
// table, so an invalid number, such as the -1 that stands for no stage, never reads outside it.
bool in_table(int32_t number) { return uint32_t(number) < uint32_t(kStageCount); }

}  // namespace

// The row's position is its stage number, so a row inserted or moved in the middle renumbers the
// stages after it, and the numbers used elsewhere, such as in the stage sound table, would no
// longer fit. The values are positional too. In every row the ids written in hex carry the third
// column in their upper 16 bits: stage 4 has 24, which is 0x18, and ids such as 0x180331; stage 25
// has 5529, which is 0x1599, and 0x15990000. Changing that number means changing those ids with
// it.
const StageTableRow stage_table[kStageCount] = {
    // 0
    {"STGTST", "EFFSTGTST", 45, int32_t(0x2d0000), -1, int32_t(0x2d0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGTST_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/h_ban_xq2.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 1
    {"STGTS2", "EFFSTGTS2", 46, int32_t(0x2e0001), -1, int32_t(0x2e0002), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGTS2_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/h_ban_xq2.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 1, 2, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 2
    {"STGTS3", "EFFSTGTS3", 47, int32_t(0x2f0001), -1, int32_t(0x2f0002), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGTS3_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/h_ban_xq2.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 3, 0, 1.7f, 0.4f, 10.0f, 10.0f},
    // 3
    {"STGWHT", "EFFSTGWHT", 49, int32_t(0x310000), -1, int32_t(0x310001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGTST_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 4
    {"STGBAN", "EFFSTGBAN", 24, int32_t(0x180331), int32_t(0x1803ad), int32_t(0x180332), -1, int32_t(0x1803ae), -1, {-1, -1, -1}, 1.0f, 4, -1, "rom/STGBAN_COLI.000.bin", kStartE,
     stage_start_angles[STAGE_ORIENTATION_E], kCameraE, "rom/sound/bgm/kovra_bgm_ban.adx",
     {"rom/sound/bgm/h_ban_xq5.adx", "rom/sound/bgm/h_ban_xq1.adx", "rom/sound/bgm/h_ban_xq2.adx", "rom/sound/bgm/h_ban_xq3.adx", "rom/sound/bgm/h_ban_xq4.adx", "rom/sound/bgm/xq5r_ban.adx"},
     2, 1, 0, kReflectR1, nullptr, 3, 6, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 5
    {"STGTER", "EFFSTGTER", 42, int32_t(0x2a01e8), int32_t(0x2a01eb), int32_t(0x2a01ea), int32_t(0x2a01e9), -1, -1, {9568, 9569, 9570}, 1.0f, 4, -1, "rom/STGTER_COLI.000.bin", kStartE,
     stage_start_angles[STAGE_ORIENTATION_E], kCameraE, "rom/sound/bgm/kovra_bgm_ter.adx",
     {"rom/sound/bgm/h_ter_xqp.adx", "rom/sound/bgm/h_ter_xq1.adx", "rom/sound/bgm/h_ter_xq2.adx", "rom/sound/bgm/h_ter_xq3.adx", "rom/sound/bgm/h_ter_xq4.adx", "rom/sound/bgm/xq5r_ter.adx"},
     0, 0, 0, nullptr, nullptr, 4, 1, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 6
    {"STGNYC", "EFFSTGNYC", 36, int32_t(0x240153), int32_t(0x240157), int32_t(0x240156), int32_t(0x240155), -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGNYC_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_nyc.adx",
     {"rom/sound/bgm/h_nyc_xq5.adx", "rom/sound/bgm/h_nyc_xq1.adx", "rom/sound/bgm/h_nyc_xq2.adx", "rom/sound/bgm/h_nyc_xq3.adx", "rom/sound/bgm/h_nyc_xq4.adx", "rom/sound/bgm/xq5r_nyc.adx"},
     0, 0, 0, nullptr, nullptr, 2, 3, 0, 1.7f, 0.4f, 10.0f, 10.0f},
    // 7
    {"STGCAS", "EFFSTGCAS", 26, int32_t(0x1a0097), int32_t(0x1a00b5), -1, int32_t(0x1a0099), int32_t(0x1a0098), -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGCAS_COLI.000.bin", kStartE,
     stage_start_angles[STAGE_ORIENTATION_E], kCameraE, "rom/sound/bgm/kovra_bgm_cas.adx",
     {"rom/sound/bgm/h_cas_xq5.adx", "rom/sound/bgm/h_cas_xq4ev.adx", "rom/sound/bgm/h_cas_xq2.adx", "rom/sound/bgm/h_cas_xq3.adx", "rom/sound/bgm/h_cas_xq4.adx", "rom/sound/bgm/xq5r_cas.adx"},
     2, 1, 0, kReflectR1, nullptr, 2, 5, 1, 1.7f, 0.4f, 16.0f, 6.0f},
    // 8
    {"STGRIV", "EFFSTGRIV", 37, -1, int32_t(0x250181), int32_t(0x250153), -1, int32_t(0x250152), -1, {-1, -1, -1}, 1.0f, 4, -1, "rom/STGRIV_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_riv.adx",
     {"rom/sound/bgm/h_riv_xq5.adx", "rom/sound/bgm/h_riv_xq4ev.adx", "rom/sound/bgm/h_riv_xq2.adx", "rom/sound/bgm/h_riv_xq3.adx", "rom/sound/bgm/h_riv_xq4.adx", "rom/sound/bgm/xq5r_riv.adx"},
     0, 0, 0, kReflectR2, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 9
    {"STGJIN", "EFFSTGJIN", 35, int32_t(0x2301b6), int32_t(0x2301c3), int32_t(0x2301ba), int32_t(0x2301b9), int32_t(0x2301b7), -1, {7300, 7301, 7302}, 1.0f, 4, -1, "rom/STGJIN_COLI.000.bin", kStartE,
     stage_start_angles[STAGE_ORIENTATION_E], kCameraE, "rom/sound/bgm/kovra_bgm_jin.adx",
     {"rom/sound/bgm/h_jin_xqp.adx", "rom/sound/bgm/h_jin_xq5.adx", "rom/sound/bgm/h_jin_xq4ev.adx", "rom/sound/bgm/h_jin_xq3.adx", "rom/sound/bgm/h_jin_xq4.adx", "rom/sound/bgm/xq5r_jin.adx"},
     2, 0, 0, kReflectR1, nullptr, 4, 1, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 10
    {"STGSIN", "EFFSTGSIN", 38, int32_t(0x2600a7), int32_t(0x2601a0), int32_t(0x2600a9), int32_t(0x2600a8), int32_t(0x2600ab), -1, {-1, -1, -1}, 1.0f, 4, -1, "rom/STGSIN_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_sin.adx",
     {"rom/sound/bgm/h_sin_xq5.adx", "rom/sound/bgm/h_sin_xq4ev.adx", "rom/sound/bgm/h_sin_xq4.adx", "rom/sound/bgm/h_sin_xq4.adx", "rom/sound/bgm/h_sin_xq4.adx", "rom/sound/bgm/xq5r_sin.adx"},
     0, 0, 0, kReflectR3, nullptr, 2, 5, 0, 1.7f, 0.4f, 16.0f, 6.0f},
    // 11
    {"STGDJO", "EFFSTGDJO", 28, int32_t(0x1c0072), int32_t(0x1c0076), int32_t(0x1c0075), int32_t(0x1c0074), int32_t(0x1c0073), -1, {28389, 28390, 28391}, 1.0f, 0, -1, "rom/STGDJO_COLI.000.bin", kStartE,
     stage_start_angles[STAGE_ORIENTATION_E], kCameraE, "rom/sound/bgm/kovra_bgm_djo.adx",
     {"rom/sound/bgm/h_djo_xqp.adx", "rom/sound/bgm/h_djo_xq1.adx", "rom/sound/bgm/h_djo_xq2.adx", "rom/sound/bgm/h_djo_xq3.adx", "rom/sound/bgm/h_djo_xq4.adx", "rom/sound/bgm/xq5r_djo.adx"},
     2, 1, 0, kReflectR1, nullptr, 1, 2, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 12
    {"STGUMI", "EFFSTGUMI", 48, int32_t(0x300098), int32_t(0x300154), int32_t(0x30009a), -1, int32_t(0x300099), -1, {9680, 9681, 9682}, 2.0f, 8, -1, "rom/STGUMI_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_umi.adx",
     {"rom/sound/bgm/h_umi_xq5.adx", "rom/sound/bgm/h_umi_xq1.adx", "rom/sound/bgm/h_umi_xq2.adx", "rom/sound/bgm/h_umi_xq3.adx", "rom/sound/bgm/h_umi_xq4.adx", "rom/sound/bgm/xq5r_umi.adx"},
     0, 0, 0, kReflectR1, nullptr, 1, 8, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 13
    {"STGHAI", "EFFSTGHAI", 34, int32_t(0x22020d), int32_t(0x220244), int32_t(0x22020f), int32_t(0x22020e), -1, -1, {-1, -1, -1}, 1.0f, 4, -1, "rom/STGHAI_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_hai.adx",
     {"rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/h_hai_xq5.adx", "rom/sound/bgm/xq5r_hai.adx"},
     0, 0, 0, nullptr, nullptr, 2, 9, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 14
    {"STGARE", "EFFSTGARE", 22, int32_t(0x16015d), int32_t(0x160160), int32_t(0x16015e), -1, int32_t(0x160181), -1, {-1, -1, -1}, 1.0f, 0, 6107, "rom/STGARE_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_are.adx",
     {"rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/h_are_xq5.adx", "rom/sound/bgm/xq5r_are.adx"},
     2, 1, 0, kReflectR1, nullptr, 2, 4, 1, 1.7f, 0.4f, 10.0f, 7.0f},
    // 15
    {"STGSLK", "EFFSTGSLK", 39, int32_t(0x27006a), int32_t(0x270103), int32_t(0x27006d), int32_t(0x27006c), int32_t(0x27006b), -1, {28603, 28604, 28605}, 1.0f, 0, -1, "rom/STGSLK_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_slk.adx",
     {"rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/h_slk_xq5.adx", "rom/sound/bgm/xq5r_slk.adx"},
     0, 0, 0, kReflectR1, nullptr, 2, 3, 0, 0.1f, -1.0f, 10.0f, 10.0f},
    // 16
    {"STGYUK", "EFFSTGYUK", 50, int32_t(0x320112), int32_t(0x320150), int32_t(0x320114), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGYUK_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_yuk.adx",
     {"rom/sound/bgm/h_yuk_xq5.adx", "rom/sound/bgm/h_yuk_xq1.adx", "rom/sound/bgm/h_yuk_xq2.adx", "rom/sound/bgm/h_yuk_xq3.adx", "rom/sound/bgm/h_yuk_xq4.adx", "rom/sound/bgm/xq5r_yuk.adx"},
     0, 0, 0, nullptr, nullptr, 2, 7, 0, 1.7f, 0.4f, 16.0f, 10.0f},
    // 17
    {"STGGUL", "EFFSTGGUL", 40, int32_t(0x2800ad), int32_t(0x2800ef), int32_t(0x2800ae), int32_t(0x2800b2), -1, -1, {-1, -1, -1}, 2.0f, 8, -1, "rom/STGGUL_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_gul.adx",
     {"rom/sound/bgm/h_gul_xq5.adx", "rom/sound/bgm/h_gul_xq4ev.adx", "rom/sound/bgm/h_gul_xq4.adx", "rom/sound/bgm/h_gul_xq4.adx", "rom/sound/bgm/h_gul_xq4.adx", "rom/sound/bgm/xq5r_gul.adx"},
     0, 0, 0, nullptr, nullptr, 2, 4, 0, 1.7f, 0.4f, 10.0f, 7.0f},
    // 18
    {"STGAUR", "EFFSTGAUR", 23, int32_t(0x17019d), int32_t(0x170256), int32_t(0x17019e), -1, -1, -1, {15385, 15386, 15387}, 1.0f, 4, -1, "rom/STGAUR_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_aur.adx",
     {"rom/sound/bgm/h_aur_xq5.adx", "rom/sound/bgm/h_aur_xq1.adx", "rom/sound/bgm/h_aur_xq2.adx", "rom/sound/bgm/h_aur_xq3.adx", "rom/sound/bgm/h_aur_xq4.adx", "rom/sound/bgm/xq5r_aur.adx"},
     0, 0, 0, nullptr, nullptr, 1, 8, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 19
    {"STGBAR", "EFFSTGBAR", 25, int32_t(0x19012d), int32_t(0x19016b), int32_t(0x190130), int32_t(0x19012f), int32_t(0x19012e), -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGBAR_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_bar.adx",
     {"rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/h_bar_xq5.adx", "rom/sound/bgm/xq5r_bar.adx"},
     2, 0, 0, kReflectR4, nullptr, 1, 2, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 20
    {"STGTAN", "EFFSTGTAN", 41, int32_t(0x290085), int32_t(0x2900fc), int32_t(0x290087), -1, -1, -1, {9463, 9464, 9465}, 1.0f, 0, -1, "rom/STGTAN_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_tan.adx",
     {"rom/sound/bgm/h_tan_xq5.adx", "rom/sound/bgm/h_tan_xq1.adx", "rom/sound/bgm/h_tan_xq2.adx", "rom/sound/bgm/h_tan_xq3.adx", "rom/sound/bgm/h_tan_xq4.adx", "rom/sound/bgm/xq5r_tan.adx"},
     0, 0, 0, nullptr, nullptr, 2, 9, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 21
    {"STGVX1", "EFFSTGVX1", 30, int32_t(0x1e0001), int32_t(0x1e017e), int32_t(0x1e0000), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX1_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_vxl.adx",
     {"rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"},
     0, 0, 0, nullptr, nullptr, 3, 6, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 22
    {"STGVX2", "EFFSTGVX2", 31, int32_t(0x1f0004), int32_t(0x1f00b5), int32_t(0x1f0003), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX2_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_vxl.adx",
     {"rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"},
     0, 0, 0, nullptr, nullptr, 3, 6, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 23
    {"STGVX3", "EFFSTGVX3", 32, int32_t(0x200001), int32_t(0x20019f), int32_t(0x200000), -1, int32_t(0x200003), -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX3_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_vxl.adx",
     {"rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"},
     0, 0, 0, kReflectR1, nullptr, 3, 6, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 24
    {"STGVX4", "EFFSTGVX4", 33, int32_t(0x210001), int32_t(0x2100bd), int32_t(0x210000), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX4_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_vxl.adx",
     {"rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"},
     0, 0, 0, nullptr, nullptr, 3, 6, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 25
    {"STGVX5", "EFFSTGVX5", 5529, int32_t(0x15990000), int32_t(0x15990001), int32_t(0x15990002), -1, -1, -1, {28600, 28601, 28602}, 1.0f, 0, -1, "rom/STGVX5_COLI.000.bin", kStartN,
     stage_start_angles[STAGE_ORIENTATION_N], kCameraN, "rom/sound/bgm/kovra_bgm_vxl.adx",
     {"rom/sound/bgm/h_vxl_xq5.adx", "rom/sound/bgm/h_vxl_xq1.adx", "rom/sound/bgm/h_vxl_xq2.adx", "rom/sound/bgm/h_vxl_xq3.adx", "rom/sound/bgm/h_vxl_xq4.adx", "rom/sound/bgm/xq5r_vxl.adx"},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 26
    {"STGTRM", "EFFSTGTRM", 43, int32_t(0x2b0000), -1, int32_t(0x2b0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX1_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 27
    {"STGCID", "EFFSTGCID", 27, int32_t(0x1b0000), -1, int32_t(0x1b0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX1_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 28
    {"STGTRS", "EFFSTGTRS", 44, int32_t(0x2c0000), -1, int32_t(0x2c0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGVX1_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 29
    {"STGEVO00", "EFFSTGEVO00", 51, int32_t(0x330000), -1, int32_t(0x330001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO00_COLI.000.bin", kStartS,
     stage_start_angles[STAGE_ORIENTATION_S], kCameraS, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 30
    {"STGEVO01", "EFFSTGEVO01", 52, int32_t(0x340000), -1, int32_t(0x340001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO01_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 1, 2, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 31
    {"STGEVO02", "EFFSTGEVO02", 53, int32_t(0x350000), -1, int32_t(0x350001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO02_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 3, 0, 1.7f, 0.4f, 10.0f, 10.0f},
    // 32
    {"STGEVO03", "EFFSTGEVO03", 54, int32_t(0x360000), -1, int32_t(0x360001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO03_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 4, 0, 1.7f, 0.4f, 10.0f, 10.0f},
    // 33
    {"STGEVO04", "EFFSTGEVO04", 55, int32_t(0x370000), -1, int32_t(0x370001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO04_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 1, 1, 0, 1.7f, 0.4f, 14.0f, 14.0f},
    // 34
    {"STGEVO05", "EFFSTGEVO05", 56, int32_t(0x380000), -1, int32_t(0x380001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO05_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 5, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 35
    {"STGEVO06", "EFFSTGEVO06", 57, int32_t(0x390000), -1, int32_t(0x390001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO06_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 1, 8, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 36
    {"STGEVO07", "EFFSTGEVO07", 58, int32_t(0x3a0000), -1, int32_t(0x3a0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO07_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 9, 0, 1.7f, 0.4f, 12.0f, 12.0f},
    // 37
    {"STGEVO08", "EFFSTGEVO08", 59, int32_t(0x3b0000), -1, int32_t(0x3b0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO08_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 7, 0, 1.7f, 0.4f, 16.0f, 16.0f},
    // 38
    {"STGEVO09", "EFFSTGEVO09", 60, int32_t(0x3c0000), -1, int32_t(0x3c0001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGEVO09_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_ban.adx",
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
     0, 0, 0, nullptr, nullptr, 2, 6, 0, 1.7f, 0.4f, 14.0f, 14.0f},
    // 39
    {"STGGYM", "EFFSTGGYM", 2847, int32_t(0xb1f0000), int32_t(0xb1f009e), int32_t(0xb1f0001), -1, int32_t(0xb1f0097), -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGGYM_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_gym.adx",
     {"rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/h_gym_xqp.adx", "rom/sound/bgm/xq5r_gym.adx"},
     2, 1, 0, kReflectR5, nullptr, 2, 7, 0, 1.7f, 0.4f, 16.0f, 10.0f},
    // 40
    {"STGSMO", "EFFSTGSMO", 2848, int32_t(0xb200000), int32_t(0xb200134), int32_t(0xb200001), -1, -1, -1, {-1, -1, -1}, 1.0f, 0, -1, "rom/STGSMO_COLI.000.bin", kStartW,
     stage_start_angles[STAGE_ORIENTATION_W], kCameraW, "rom/sound/bgm/kovra_bgm_smo.adx",
     {"rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/h_smo_xq3.adx", "rom/sound/bgm/xq5r_smo.adx"},
     0, 0, 0, nullptr, nullptr, 0, 0, 0, 1.7f, 0.4f, 16.0f, 16.0f},
};

// Returns null for a number outside 0 to 40, so a caller has to test the result before using it as
// text. The pointer leads to a constant in the table and must not be freed.
const char* stage_table_get_code(int32_t number) { return in_table(number) ? stage_table[number].code : nullptr; }

// The reverse of the lookup by number. It compares whole codes, case included, and returns the
// index of the row, which is the stage number: "STGBAN" gives 4, while "stgban" or "STG" gives -1.
int32_t get_stage_number_by_name(const char* code)
{
    // A null code has to be caught here because strcmp may not be given one; it gets the same
    // answer as an unknown code.
    if (!code) return -1;
    // A plain search from row 0 is enough for 41 rows. No two rows share a code, so the first
    // match is the only one; if a code were ever repeated, the lower number would win.
    for (int32_t i = 0; i < kStageCount; ++i)
        if (std::strcmp(stage_table[i].code, code) == 0) return i;
    // The answer for an unknown code is -1, which the lookups by number reject in turn, so it can
    // be passed on to them without a separate test.
    return -1;
}

// Kinds 0 to 5 pick one of the row's six alternative tunes and kind 6 the main one. A valid kind
// whose own entry is empty still gets music through two fallbacks, first another of the six and
// then the main tune. Null is thus the answer to a bad stage number or a bad kind, not to a
// missing alternative.
const char* stage_table_get_bgm(int32_t number, int32_t kind)
{
    // Has to come before the reference to the row is formed, as that already indexes the table.
    if (!in_table(number)) return nullptr;
    // A reference, so that the large constant row is not copied for one lookup.
    const StageTableRow& row = stage_table[number];
    // Kind 6 is answered before the array is touched, because the array ends at index 5. After
    // this line and the range test below, only 0 to 5 can reach the indexing.
    if (kind == 6) return row.bgm_main;
    // Only kinds 0 to 6 name a column.
    if (kind < 0 || kind > 6) return nullptr;
    // The usual case for a stage with its own alternatives: stage 4 with kind 2 gives
    // "rom/sound/bgm/h_ban_xq2.adx".
    if (row.bgm[kind]) return row.bgm[kind];
    // Takes the first filled entry, in order from 0, whatever kind was asked for. The rows have
    // either all six entries or none, so at present this finds nothing when it is reached; it
    // matters once a row is only partly filled.
    for (const char* bgm : row.bgm)
        if (bgm) return bgm;
    // Reached when all six entries are null, as in stages 0 to 3 and 26 to 38. Stage 29 with kind
    // 0 ends here with "rom/sound/bgm/kovra_bgm_ban.adx", the same file that kind 6 gives.
    return row.bgm_main;
}

// An invalid number gives 0 rather than an error value, so the result alone cannot tell it from a
// row that holds 0. A caller that needs the difference has to check the number first.
int32_t stage_table_get_ring_type(int32_t number) { return in_table(number) ? stage_table[number].ring_type : 0; }
// Follows the same rule as the ring type: the row's value for 0 to 40, and 0 for anything else,
// including the -1 of a failed name lookup.
int32_t stage_table_get_layout(int32_t number) { return in_table(number) ? stage_table[number].layout : 0; }
