// The shader table in its compact form: 48 shaders, each with the shader parameters that select
// its programs and one or two sub-shaders, each naming a vertex and a fragment program family by
// base name, the largest parameter value per digit that selects a distinct program (a digit
// string in parameter order), the number of programs and how many of them (the first ones in
// index order) are loaded when the table is built. Program member names follow from it:
// "<base>.<digits>.vp" / ".fp", one decimal digit per parameter, the program index being the
// mixed-radix number of the digits with the first parameter least significant.
//
// The shader archive writer of the sample data reads the same table, so the archive and the
// loader always agree on the member names.
#pragma once

#include <cstdint>
#include <string>

struct ShaderProgramDesc {
    const char* base;
    const char* maxima;  // one digit per parameter; "" for a shader without parameters
    int32_t count;
    int32_t preload;  // programs 0 .. preload - 1 are loaded when the table is built
};

struct ShaderVariantDef {
    int32_t sub_id;
    ShaderProgramDesc vp;
    ShaderProgramDesc fp;
};

struct ShaderDef {
    const char* name;
    int32_t id;
    int32_t param_count;
    int32_t params[11];
    int32_t variant_count;
    ShaderVariantDef variants[2];
};

constexpr int32_t kShaderCount = 48;
constexpr int32_t kShaderNone = 49;

inline constexpr ShaderDef kShaderRows[kShaderCount] = {
    {"BLINN", 1, 11, {37, 46, 41, 47, 38, 15, 23, 22, 24, 49, 19}, 2, {{1, {"blinn_per_vert", "01000311011", 128, 5}, {"blinn_per_vert", "21011300100", 192, 16}}, {2, {"blinn_per_frag", "01000311001", 64, 2}, {"blinn_per_frag", "21111300100", 384, 3}}}},
    {"ITEM", 2, 10, {32, 23, 34, 47, 41, 37, 38, 28, 16, 15}, 1, {{3, {"item_blinn", "1111111011", 512, 43}, {"item_blinn", "0011111110", 128, 29}}}},
    {"STAGE", 3, 8, {23, 22, 37, 38, 46, 41, 15, 24}, 1, {{4, {"stage_blinn", "11001030", 32, 2}, {"stage_blinn", "00211131", 192, 8}}}},
    {"SKIN", 4, 8, {32, 34, 47, 41, 38, 28, 16, 15}, 1, {{5, {"skin_default", "10010011", 16, 2}, {"skin_default", "02111110", 96, 24}}}},
    {"HAIR", 5, 11, {32, 34, 47, 41, 42, 40, 1, 28, 16, 15, 37}, 2, {{6, {"hair_default", "10011130110", 256, 11}, {"hair_default", "02111101101", 384, 29}}, {7, {"hair_default", "10011130110", 256, 11}, {"hair_aniso", "00101101100", 32, 6}}}},
    {"CLOTH", 6, 10, {32, 34, 47, 41, 42, 38, 28, 16, 15, 23}, 1, {{8, {"cloth_default", "1001100111", 64, 5}, {"cloth_default", "0211111100", 192, 34}}}},
    {"SKY", 7, 0, {}, 1, {{9, {"sky_default", "", 1, 1}, {"sky_default", "", 1, 1}}}},
    {"EYEBALL", 8, 6, {32, 47, 38, 28, 16, 15}, 1, {{10, {"eye_ball", "100011", 8, 1}, {"eye_ball", "011110", 16, 3}}}},
    {"EYELENS", 9, 5, {32, 47, 38, 28, 16}, 1, {{11, {"eye_lens", "10101", 8, 1}, {"eye_lens", "01111", 16, 2}}}},
    {"MEMBRAN", 10, 5, {32, 41, 21, 23, 16}, 1, {{12, {"membrane", "11011", 16, 1}, {"membrane", "01301", 16, 1}}}},
    {"GLASS", 11, 4, {32, 41, 23, 16}, 1, {{13, {"glass", "1111", 16, 0}, {"glass", "0101", 4, 0}}}},
    {"SHDMAP", 12, 5, {32, 37, 42, 24, 29}, 1, {{14, {"shadowmap", "11100", 8, 8}, {"shadowmap", "01115", 48, 48}}}},
    {"SIMPLE", 13, 5, {32, 37, 41, 19, 30}, 1, {{15, {"simple", "10010", 4, 4}, {"simple", "02003", 12, 12}}}},
    {"SIL", 14, 5, {32, 42, 37, 23, 22}, 1, {{16, {"silhouette", "11111", 32, 32}, {"silhouette", "01100", 4, 4}}}},
    {"LAMBERT", 15, 8, {37, 46, 15, 23, 22, 24, 49, 19}, 1, {{17, {"lambert", "01311111", 256, 38}, {"lambert", "21300100", 48, 20}}}},
    {"CONSTANT", 16, 6, {37, 15, 23, 22, 49, 19}, 1, {{18, {"constant", "031111", 64, 9}, {"constant", "230000", 12, 4}}}},
    {"PEEL", 17, 2, {9, 32}, 1, {{19, {"depth_peel", "01", 2, 0}, {"depth_peel", "10", 2, 0}}}},
    {"TONEMAP", 18, 5, {48, 14, 12, 35, 17}, 1, {{20, {"tone_map", "02000", 3, 3}, {"tone_map", "42111", 120, 120}}}},
    {"REDUCE", 19, 1, {27}, 1, {{21, {"reduce_tex", "9", 10, 10}, {"reduce_tex", "9", 10, 10}}}},
    {"MAGNIFY", 20, 3, {20, 36, 17}, 1, {{22, {"magnify", "700", 8, 2}, {"magnify", "711", 32, 8}}}},
    {"GAUSS", 21, 1, {18}, 1, {{23, {"pp_gauss", "0", 1, 1}, {"pp_gauss", "1", 2, 2}}}},
    {"SUN", 22, 0, {}, 1, {{24, {"sun", "", 1, 1}, {"sun", "", 1, 1}}}},
    {"FADE", 23, 1, {13}, 1, {{25, {"fade", "5", 6, 6}, {"fade", "5", 6, 6}}}},
    {"WATER01", 24, 10, {23, 22, 37, 41, 43, 44, 38, 47, 49, 15}, 1, {{26, {"water01", "1101000011", 32, 2}, {"water01", "0021111101", 192, 4}}}},
    {"WATER02", 25, 0, {}, 1, {{27, {"water02", "", 1, 1}, {"water02", "", 1, 1}}}},
    {"WATRING", 26, 3, {49, 46, 24}, 1, {{28, {"water_ring", "110", 4, 2}, {"water_ring", "011", 4, 4}}}},
    {"W_PTCL", 27, 0, {}, 1, {{29, {"water_particle", "", 1, 1}, {"water_particle", "", 1, 1}}}},
    {"SNOW_PT", 28, 1, {33}, 1, {{30, {"snow_particle", "1", 2, 2}, {"snow_particle", "0", 1, 1}}}},
    {"SNORING", 29, 6, {37, 41, 47, 49, 46, 24}, 1, {{31, {"snow_ring", "000110", 4, 0}, {"snow_ring", "211011", 48, 0}}}},
    {"SN_FOOT", 30, 0, {}, 1, {{32, {"snow_footprint", "", 1, 1}, {"snow_footprint", "", 1, 1}}}},
    {"SN_TSL", 31, 0, {}, 1, {{33, {"snow_tex_space_light", "", 1, 1}, {"snow_tex_space_light", "", 1, 1}}}},
    {"SN_NRM", 32, 0, {}, 1, {{34, {"snow_calc_normal", "", 1, 1}, {"snow_calc_normal", "", 1, 1}}}},
    {"FLOOR", 33, 4, {41, 46, 24, 15}, 1, {{35, {"floor", "0103", 8, 2}, {"floor", "1110", 8, 8}}}},
    {"PUDDLE", 34, 3, {41, 46, 24}, 1, {{36, {"puddle", "010", 2, 2}, {"puddle", "111", 8, 4}}}},
    {"S_REFL", 35, 4, {32, 25, 23, 22}, 1, {{37, {"simple_reflect", "1111", 16, 16}, {"simple_reflect", "0000", 1, 1}}}},
    {"S_REFR", 36, 4, {32, 42, 38, 37}, 1, {{38, {"simple_refract", "1000", 2, 2}, {"simple_refract", "0112", 12, 12}}}},
    {"RIPEMIT", 37, 2, {39, 11}, 1, {{39, {"ripple_emit", "00", 1, 1}, {"ripple_emit", "11", 4, 4}}}},
    {"RAIN", 38, 0, {}, 1, {{40, {"rain", "", 1, 1}, {"rain", "", 1, 1}}}},
    {"VOLLIT", 39, 0, {}, 1, {{41, {"volume_light", "", 1, 0}, {"volume_light", "", 1, 0}}}},
    {"FENCE", 40, 2, {19, 15}, 1, {{42, {"fence_alpha", "13", 8, 8}, {"fence_alpha", "03", 4, 4}}}},
    {"RIPPLE", 41, 1, {39}, 1, {{43, {"ripple", "0", 1, 1}, {"ripple", "1", 2, 2}}}},
    {"FOGPTCL", 42, 0, {}, 1, {{44, {"fog_ptcl", "", 1, 1}, {"fog_ptcl", "", 1, 1}}}},
    {"PARTICL", 43, 1, {26}, 1, {{45, {"particle", "1", 2, 2}, {"particle", "1", 2, 2}}}},
    {"SHOWVEC", 44, 2, {32, 31}, 1, {{46, {"show_vector", "13", 8, 8}, {"show_vector", "00", 1, 1}}}},
    {"FONT", 45, 0, {}, 1, {{47, {"font", "", 1, 1}, {"font", "", 1, 1}}}},
    {"MOVIE", 46, 0, {}, 1, {{48, {"movie", "", 1, 1}, {"movie", "", 1, 1}}}},
    {"DEFAULT", 47, 5, {8, 7, 4, 5, 6}, 1, {{49, {"default", "40000", 5, 5}, {"default", "41111", 80, 80}}}},
    {"CORRECT", 48, 0, {}, 1, {{50, {"color_correct", "", 1, 0}, {"color_correct", "", 1, 0}}}},
};

// Program index -> digit string of that program (first parameter least significant).
inline std::string shader_program_digits(const char* maxima, int32_t index)
{
    std::string digits;
    for (const char* m = maxima; *m; ++m) {
        const int32_t radix = *m - '0' + 1;
        digits.push_back(char('0' + index % radix));
        index /= radix;
    }
    return digits;
}

// The archive member of program index of a family: "<base>.<digits>.vp" or ".fp".
inline std::string shader_program_member(const ShaderProgramDesc& desc, int32_t index, bool vertex)
{
    return std::string(desc.base) + "." + shader_program_digits(desc.maxima, index) + (vertex ? ".vp" : ".fp");
}
