// Writers of the console front end's files.
#include "tools/datagen/cs_writers.h"

#include <cstdio>
#include <cstring>

#include "tools/datagen/farc_writer.h"
#include "tools/datagen/objset_writers.h"

namespace datagen {

std::string sample_string_text(const std::string& language, uint32_t id)
{
    std::string text = language + " " + std::to_string(id);
    switch (id) {
    case 0: return text + " guide";
    case 267: return text + " yes";
    case 268: return text + " no";
    case 271: return text + " ok";
    case 1102: return text + " warning";
    default: return text;
    }
}

Bytes string_array_member(const std::vector<std::string>& texts)
{
    Bytes out((texts.size() + 1) * 4, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        test_support::put_be32(out, i * 4, uint32_t(out.size()));
        out.insert(out.end(), texts[i].begin(), texts[i].end());
        out.push_back(0);
    }
    return out;
}

Bytes sample_string_array_member(const std::string& language)
{
    std::vector<std::string> texts;
    texts.reserve(kStringArrayIds);
    for (uint32_t id = 0; id < kStringArrayIds; ++id) texts.push_back(sample_string_text(language, id));
    return string_array_member(texts);
}

Bytes string_array_archive(size_t keep)
{
    std::vector<test_support::FarcInput> members;
    for (const char* language : {"jp", "en"}) {
        Bytes member = sample_string_array_member(language);
        if (keep > 0 && keep < member.size()) member.resize(keep);
        members.push_back({std::string("string_array_") + language + ".bin", member, false});
    }
    // Stored entries ("FArc"): the file layer knows this archive's header as 60 bytes long.
    return test_support::farc_image(members, false).bytes;
}

Bytes sample_resident_archive()
{
    for (const SampleObjsetFile& f : sample_objset_files())
        if (f.path == "rom/objset/tor_body_obj.bin") return test_support::farc_image({{"tor_body_obj.bin", f.write(), false}}).bytes;
    return {};
}

Bytes licence_challenge_file(const std::vector<LcChallengeIn>& challenges)
{
    Bytes out(8 + 48 * challenges.size(), 0);
    auto put = [&out](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    auto append32 = [&out](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    put(0, uint32_t(challenges.size()));
    put(4, 8);
    // Stage codes go last; their offsets are patched once known.
    std::vector<std::pair<size_t, std::string>> code_slots;
    for (size_t r = 0; r < challenges.size(); ++r) {
        const LcChallengeIn& c = challenges[r];
        const size_t record = 8 + 48 * r;
        put(record, c.id);
        for (int w = 0; w < 11; ++w) {
            const size_t count = w == 8 ? c.codes.size() : c.words[w].size();
            const size_t descriptor = out.size();
            put(record + 4 + 4 * size_t(w), uint32_t(descriptor));
            append32(uint32_t(count));
            append32(uint32_t(descriptor + 8));
            for (size_t i = 0; i < count; ++i) {
                if (w == 8) code_slots.push_back({out.size(), c.codes[i]});
                append32(w == 8 ? 0 : uint32_t(c.words[w][i]));
            }
        }
    }
    for (const auto& [slot, code] : code_slots) {
        put(slot, uint32_t(out.size()));
        out.insert(out.end(), code.begin(), code.end());
        out.push_back(0);
    }
    return out;
}

Bytes sample_licence_challenge_file()
{
    // The stage menu's order: the challenge id and step count of each stage.
    constexpr uint32_t ids[50] = {28, 7,  6,  35, 43, 49, 32, 3,  42, 36, 20, 23, 38, 29, 17, 40, 10,
                                  5,  8,  48, 16, 2,  26, 30, 19, 13, 4,  12, 14, 31, 9,  21, 1,  0,
                                  44, 22, 34, 46, 41, 33, 15, 37, 25, 47, 11, 45, 27, 39, 24, 18};
    constexpr int32_t steps[50] = {5, 5, 5, 5, 3, 5, 5, 3, 5, 6, 5, 5, 5, 5, 3, 5, 5,
                                   3, 5, 7, 5, 5, 5, 5, 5, 5, 5, 4, 5, 8, 5, 5, 5, 5,
                                   1, 5, 5, 4, 5, 9, 5, 5, 5, 5, 4, 5, 5, 4, 5, 10};
    std::vector<LcChallengeIn> challenges;
    for (int n = 0; n < 50; ++n) {
        LcChallengeIn c;
        c.id = ids[n];
        const size_t count = size_t(steps[n]);
        c.words[0].assign(count, 0);    // opponent row 0
        // The opponent's life is half the player's: a one-second step ends at the bell, where the
        // player, hit at most by a lunge or two, still has more life and wins without the
        // sudden-death round that an attacking opponent on one life point would decide.
        c.words[1].assign(count, 110);  // life
        c.words[2].assign(count, 1);    // one-second rounds
        c.words[3].assign(count, 1);    // one round to win
        c.words[4].assign(count, n == 0 ? 21 : -1);
        c.words[5].assign(count, n == 0 ? 0 : -1);
        c.words[6].assign(count, 2);
        c.words[7].assign(count, 3);
        c.codes.assign(count, "STGTST");
        c.words[9].assign(count, 100);
        c.words[10].assign(count, 50);
        challenges.push_back(std::move(c));
    }
    return licence_challenge_file(challenges);
}

Bytes licence_challenges_of_one_table(uint32_t records)
{
    constexpr uint32_t kWords = 11, kSteps = 10;
    // The header, then each step word's count and values, the stage code, and the records.
    constexpr uint32_t kDescriptors = 8, kValues = kDescriptors + 8 * kWords;
    constexpr uint32_t kCode = kValues + 4 * kSteps * kWords, kTable = (kCode + 8 + 3) / 4 * 4;
    Bytes out(size_t(kTable) + size_t(records) * 48, 0);
    auto put = [&out](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    put(0, records);
    put(4, kTable);
    for (uint32_t w = 0; w < kWords; ++w) {
        const uint32_t values = kValues + 4 * kSteps * w;
        put(kDescriptors + 8 * w, kSteps);
        put(kDescriptors + 8 * w + 4, values);
        // Step word 8 names the stage by its code.
        for (uint32_t i = 0; i < kSteps; ++i) put(values + 4 * i, w == 8 ? kCode : 1);
    }
    std::memcpy(&out[kCode], "STGBAN", 7);
    for (uint32_t r = 0; r < records; ++r) {
        const size_t at = size_t(kTable) + size_t(r) * 48;
        put(at, r);
        for (uint32_t w = 0; w < kWords; ++w) put(at + 4 + 4 * w, kDescriptors + 8 * w);
    }
    return out;
}

std::vector<SampleAetScene> sample_cs_scenes()
{
    // The anchors of every frame: the text area, the answer and OK lines, the guide's edges
    // and the small heading.
    const std::vector<SampleAetChild> anchors = {
        {"p_txt_01_lt", 200.0f, 200.0f},       {"p_txt_02_rb", 1000.0f, 400.0f},
        {"p_txt_yes_01_lt", 560.0f, 420.0f},   {"p_txt_ok_01_lt", 600.0f, 420.0f},
        {"p_sousa_win_01_lt", 700.0f, 650.0f}, {"p_sousa_win_02_rb", 1200.0f, 690.0f},
        {"p_small_head_lt", 100.0f, 60.0f},
        // the menus of the main menu's tree: titles, row anchors, value column, list arrows and
        // the best-score panel
        {"head_tit_ct", 640.0f, 60.0f},        {"p_main_head_lt", 100.0f, 40.0f},
        {"p_menutxt_01_lt", 160.0f, 160.0f},   {"p_menutxt_02_rb", 600.0f, 600.0f},
        {"p_txt_03_rt", 1000.0f, 200.0f},      {"p_yaji_up_c", 600.0f, 180.0f},
        {"p_yaji_down_c", 600.0f, 520.0f},     {"p_txt_score_title_lt", 700.0f, 300.0f},
        {"p_txt_score_rc", 1100.0f, 340.0f},   {"p_txt_score_name_lt", 700.0f, 400.0f},
        {"p_icon_route_c", 760.0f, 460.0f},    {"p_term_chara_icon_c", 900.0f, 460.0f},
        {"p_cong_txt_ct", 640.0f, 300.0f},     {"p_txt_center_ct", 640.0f, 360.0f},
        {"p_class_icon_01_c", 760.0f, 300.0f},   {"p_class_icon_02_c", 520.0f, 300.0f},
        // the result screen's best-score window
        {"p_txt_score_title_c", 640.0f, 250.0f}, {"p_txt_score_01_c", 640.0f, 330.0f},
        {"p_txt_score_02_c", 640.0f, 400.0f},
        // the option pages and the data selector: the preset name, the button rows' cursor
        // line, the key line, the how-to heading, the character name and the page arrows
        {"p_ctrl_typesel_ct", 600.0f, 160.0f},   {"p_txt_00_lt", 200.0f, 160.0f},
        {"p_ctrl_come_and_go_ct", 600.0f, 560.0f}, {"p_howto_head_c", 600.0f, 120.0f},
        {"p_ds_charaname_ct", 600.0f, 140.0f},   {"p_yaji_left_c", 180.0f, 300.0f},
        {"p_yaji_right_c", 1020.0f, 300.0f},
    };
    const std::vector<std::string> phases = {"sta_s", "sta_e", "neu_s", "neu_e", "end_s", "end_e"};
    struct Scene {
        uint32_t id;
        const char* name;
        std::vector<std::string> frames;
        std::vector<std::string> plain;  // cursors and icons
    };
    const Scene scenes[] = {
        {671, "cs_bg", {"bg", "xbox_txt_01", "xbox_txt_02", "ps3_txt_03", "ps3_txt_04"}, {}},
        {672, "cs_cmn",
         {"cmn_win_s_01", "cmn_win_s_02", "cmn_win_s_03", "cmn_win_m_01", "cmn_win_m_02", "cmn_win_m_03",
          "cmn_win_l_01", "cmn_win_l_02", "cmn_win_l_03", "cmn_win_xl_01", "cmn_win_xxl_01", "cmn_win_b_01",
          "sousa_win", "choice_win_02", "choice_win_03", "choice_win_04", "choice_win_05", "choice_win_06",
          "choice_win_07", "choice_win_08", "pause_win_ss", "pause_win_s", "pause_win_m", "pause_win_l",
          "pause_win_ll", "head_index", "head_small", "count", "connect_win", "board_win", "replay_sel_win",
          "wazalist_win", "tutorial_sel_win", "datasel_win", "tips_info_win", "disconnect_info_win",
          "howto_win_00_win", "howto_win_01_win", "howto_win_02_win", "howto_win_03_win", "ctrl_edit_win",
          "ctrl_check_win", "promotion_win", "demotion_win"},
         {"cursor_tri_46", "charasel_csr", "board_cursor", "replay_csr", "save_icon", "loading", "clg_mes_success",
          "clg_mes_failed"}},
        {675, "cs_menu",
         {"menu_pla", "main_head", "fade_black", "sp_kumite_win", "challenge_sel", "score_sel", "cong_win",
          "term_win", "bg_base"},
         {}},
        {677, "cs_result", {"rslt", "class", "info_win"}, {}},
        {678, "cs_training",
         {"waza_win_s", "waza_win_m", "waza_win_l", "t_menu_win", "c_menu_win", "f_menu_win", "record_win",
          "detail_set_win", "cpu_set_win", "choice_win_04"},
         {"record_csr"}},
        {679, "cs_custom",
         {"item_sel", "cos_6type_win", "warning_win", "sousa_win_s", "cmn_win_b_01_s", "bg", "cstm_menu_win",
          "help_win"},
         {"item_sel_cursor", "cos_cursor"}},
        {680, "cs_online",
         {"head_room", "menu_win", "menu_rank_personal_pla", "search_win", "room_rank", "room_player", "room_room",
          "z_base", "multi_host_help", "bg_base"},
         {"cursor_search", "room_cursor", "cursor_menu_s"}},
        {681, "cs_score", {"new_score"}, {}},
    };
    std::vector<SampleAetScene> out;
    for (const Scene& s : scenes) {
        SampleAetScene scene{s.id, s.name, {}};
        for (const std::string& frame : s.frames) {
            scene.layers.push_back({frame, phases, anchors});
            // The command list's own anchors: the entries' edge and right column, the title,
            // the category name and the entry arrows.
            if (frame == "record_win")
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_record_win_01_ct", 600.0f, 240.0f},
                                                     {"p_record_win_02_ct", 600.0f, 290.0f},
                                                     {"p_record_win_03_ct", 600.0f, 340.0f}});
            // The command window's name and notation boxes (the two-line boxes are taller).
            if (frame == "waza_win_s" || frame == "waza_win_m" || frame == "waza_win_l") {
                const float w = frame == "waza_win_s" ? 300.0f : frame == "waza_win_m" ? 500.0f : 900.0f;
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_waza_win_hi_00_lt", 100.0f, 100.0f},
                                                     {"p_waza_win_hi_00_rb", 100.0f + w, 140.0f},
                                                     {"p_waza_win_hi_01_lt", 100.0f, 100.0f},
                                                     {"p_waza_win_hi_01_rb", 100.0f + w, 160.0f},
                                                     {"p_waza_win_low_00_lt", 100.0f, 150.0f},
                                                     {"p_waza_win_low_00_rb", 100.0f + w, 190.0f},
                                                     {"p_waza_win_low_01_lt", 100.0f, 150.0f},
                                                     {"p_waza_win_low_01_rb", 100.0f + w, 210.0f}});
            }
            // The online lobby's menu and player frames, the rank-change notices and the
            // disconnection warning.
            if (s.id == 680 && (frame == "menu_win" || frame == "menu_rank_personal_pla"))
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_chara_name_rt", 1000.0f, 520.0f},
                                                     {"p_chara_graph_c", 900.0f, 420.0f},
                                                     {"p_mytag_lt", 200.0f, 560.0f},
                                                     {"p_personal_info_lt", 200.0f, 600.0f},
                                                     {"p_personal_info_rt", 700.0f, 600.0f}});
            if (frame == "promotion_win" || frame == "demotion_win")
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_txt_01_ct", 640.0f, 300.0f}, {"p_rank_icon_c", 640.0f, 400.0f}});
            if (frame == "disconnect_info_win")
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_disconnect_icon01_c", 400.0f, 500.0f},
                                                     {"p_disconnect_icon02_c", 500.0f, 500.0f},
                                                     {"p_disconnect_icon03_c", 600.0f, 500.0f},
                                                     {"p_disconnect_icon04_c", 700.0f, 500.0f}});
            if (frame == "wazalist_win")
                scene.layers.back().children.insert(scene.layers.back().children.end(),
                                                    {{"p_win_edg_lt", 180.0f, 200.0f},
                                                     {"p_waza_chara_txt_ct", 600.0f, 110.0f},
                                                     {"p_waza_category_txt_ct", 600.0f, 150.0f},
                                                     {"p_yaji_up_c", 600.0f, 185.0f},
                                                     {"p_yaji_down_c", 600.0f, 640.0f}});
        }
        for (const std::string& plain : s.plain) scene.layers.push_back({plain, {}, {}});
        if (s.id == 679) {
            // The editor's part window with its opening, closing and category loops (the part
            // positions keep their defaults), the item list's category titles and the cursors.
            std::vector<std::string> part_markers = phases;
            for (const char* key : {"head", "face", "arm", "bust", "lower"}) {
                part_markers.push_back(std::string(key) + "_s");
                part_markers.push_back(std::string(key) + "_e");
            }
            scene.layers.push_back({"part_win", part_markers, {}});
            for (const char* plain : {"itemsel_title_head", "itemsel_title_face", "itemsel_title_arm",
                                      "itemsel_title_bust", "itemsel_title_lower", "sel_cursor_part",
                                      "sel_cursor_category"})
                scene.layers.push_back({plain, {}, {}});
        }
        if (s.id == 678) {
            // The success effect and the demonstration's looping caption.
            scene.layers.push_back({"eff_ok", {}, {}});
            scene.layers.push_back({"font_demo", {"loop_st", "loop_en"}, {}});
        }
        if (s.id == 672) {
            scene.layers.push_back({"newcsr_lr_hit", {"sta", "end", "unact"}, {}});
            scene.layers.push_back({"newcsr_ud_hit", {"sta", "end", "unact"}, {}});
            // The command list's entry backgrounds and cursors by line count.
            for (const char* n : {"waza_head_bg_02", "waza_head_bg_03", "waza_head_bg_04", "waza_cursor_02",
                                  "waza_cursor_03", "waza_cursor_04"})
                scene.layers.push_back({n, {}, {}});
            // The options' anchors and the button assignment's test view; the data selector's
            // anchors and page arrows.
            scene.layers.push_back({"ctrl_point", {}, {{"p_ctrl_center_lt", 300.0f, 120.0f},
                                                       {"p_ctrl_1p_lt", 60.0f, 120.0f},
                                                       {"p_ctrl_2p_lt", 660.0f, 120.0f}}});
            scene.layers.push_back({"datasel_point", {}, {{"p_charasel_lt", 300.0f, 100.0f},
                                                          {"p_datasel_1p_lt", 60.0f, 100.0f},
                                                          {"p_datasel_2p_lt", 660.0f, 100.0f}}});
            scene.layers.push_back({"lever_ctrl", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {}});
            scene.layers.push_back({"lev_mark_eff_ctrl", {"loop_st", "loop_en"}, {}});
            scene.layers.push_back({"lever_base_ctrl", {}, {}});
            for (const char* n : {"p_on_ctrl", "k_on_ctrl", "p_hit_eff_ctrl", "k_hit_eff_ctrl"})
                scene.layers.push_back({n, {"p_st", "p_stay"}, {}});
            for (const char* n : {"g_on_ctrl", "g_hit_eff_ctrl"}) scene.layers.push_back({n, {"g_st", "g_stay"}, {}});
            scene.layers.push_back({"newcsr_lr_large_hit", {"sta", "end", "unact"}, {}});
            // The loading screen's course progress, a layer per course length with the start and
            // end marker of each position; a licence challenge without steps (its file refused)
            // asks for the layer of length 0 at the first position.
            static const char* const kOrdinals[10] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
            for (int n = 0; n <= 10; ++n) {
                char name[24];
                std::snprintf(name, sizeof name, "load_stage_%02d", n);
                std::vector<std::string> markers;
                for (int p = 0; p < (n > 0 ? n : 1); ++p) {
                    markers.push_back(std::string(kOrdinals[p]) + "_s");
                    markers.push_back(std::string(kOrdinals[p]) + "_e");
                }
                scene.layers.push_back({name, markers, {}});
            }
            // The online result's rank animations.
            scene.layers.push_back({"prom_rank_anm", {}, {}});
            scene.layers.push_back({"dem_rank_anm", {}, {}});
        }
        if (s.id == 675)
            scene.layers.push_back(
                {"score_route", {"route_a_s", "route_a_e", "route_b_s", "route_b_e", "route_c_s", "route_c_e"}, {}});
        out.push_back(scene);
    }
    return out;
}

Bytes sample_user_data_block()
{
    Bytes b(20476, 0);
    const auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 0x0A5);   // unlock bits
    put32(12, 1);      // the boss character is unlocked
    b[19240] = 1;      // courses cleared
    b[19241] = 3;
    for (size_t i = 0; i < 40; i += 3) b[19260 + i] = uint8_t(i + 1);  // licence progress
    put32(20364, 123456);  // best score, its character and route
    b[20368] = 4;
    b[20369] = 1;
    // The arcade settings.
    const uint32_t settings[16] = {2, 1, 3, 0, 1, 4, 2, 0, 1, 1, 0, 2, 3, 1, 0, 1};
    for (size_t i = 0; i < 16; ++i) put32(20372 + 4 * i, settings[i]);
    put32(20436, 12);  // effects and music volumes, the stage's music, automatic save
    put32(20440, 15);
    put32(20448, 1);
    put32(20452, 2);  // pad preset, pad flag, the button actions
    b[20456] = 1;
    for (size_t i = 0; i < 8; ++i) b[20458 + 2 * i] = uint8_t(i == 7 ? 99 : i);
    return b;
}

}  // namespace datagen
