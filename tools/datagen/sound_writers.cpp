// Writers of the sound files of the host's stand-in engine.
#include "tools/datagen/sound_writers.h"

#include "tools/datagen/motion_writers.h"

namespace datagen {

Bytes cue_sheet_image(const std::vector<std::string>& cues)
{
    ByteWriter w;
    w.raw(Bytes{'C', 'U', 'E', 'S'});
    w.u32(uint32_t(cues.size()));
    for (const std::string& cue : cues) w.text(cue);
    return w.bytes;
}

Bytes stream_file_image()
{
    ByteWriter w;
    w.raw(Bytes{'S', 'T', 'R', 'M'});
    w.zeros(60);
    return w.bytes;
}

namespace {
// The system sounds: the title's, menu's and select screens', and the match's announcer (round numbers, the
// calls of a round's start and end), continue countdown, command training's success and the
// tutorial's lesson success.
Bytes system_sheet()
{
    std::vector<std::string> cues = {"sy_charin00st", "sy_select00", "sy_cancel00", "sy_cursor_move", "sy_select_kettei_B"};
    for (int round = 0; round <= 9; ++round) cues.push_back("sy_kovra_round0" + std::to_string(round));
    for (const char* cue : {"sy_kovra_ready", "sy_kovra_go", "sy_kovra_draw", "sy_kovra_excellent", "sy_kovra_game_over",
                            "sy_kovra_knockout", "sy_kovra_ringout", "sy_kovra_sudden_death", "sy_kovra_times_up",
                            "sy_xqxse_continue_count", "xq5r_deshi_charge", "kovra_soudatsu_box_g"})
        cues.push_back(cue);
    for (int count = 1; count <= 9; ++count) cues.push_back("sy_" + std::to_string(count));
    return cue_sheet_image(cues);
}
// The fighters' common sounds: a fall, a wall, and every swing, guard, hit and damage cue that the
// fighters' sound sets give a punch or a kick (normal and counter hits, by build).
Bytes fighter_sheet()
{
    std::vector<std::string> cues = {"fd_down0244", "xqx_wall2_building", "xq5r_s_swing01", "fd_xqv_new01_hit22",
                                     "ch_xqxse_damage_high_h"};
    for (const char* cue :
         {"xq5r_swing01", "xq5r_swing02", "ch_xqxse_kaze_hand", "ch_xqxse_kaze_foot", "ch_xqxse_guard_hand",
          "ch_xqxse_guard_foot", "kovra_guard23", "xq5r_guard06", "fd_xqv_hit_pierce", "ch_xqxse_punch_ka",
          "ch_xqxse_punch", "kovra_attack11", "fd_xqv_new02_hit4", "ch_xqxse_punch_counter_ka", "ch_xqxse_punch_counter",
          "fd_xqv_new01_hit31", "fd_xqv_new02_hit1", "fd_xqv_new04_hit36", "ch_xqxse_kick_ka", "ch_xqxse_kick",
          "fd_xqv_new02_hit35", "ch_xqxse_kick_counter_ka", "ch_xqxse_kick_counter", "fd_xqv_new02_hit22"})
        cues.push_back(cue);
    for (const char* height : {"high", "mid", "low"})
        for (const char* build : {"_l", "_m", "_h", "_ka", "", "_c", "_v"}) {
            const std::string cue = std::string("ch_xqxse_damage_") + height + build;
            if (cue != "ch_xqxse_damage_high_h") cues.push_back(cue);
        }
    return cue_sheet_image(cues);
}
Bytes satellite_sheet() { return cue_sheet_image({"st_coin00", "st_start00"}); }
// The menu sounds, and the rank letters' cue of the course menu and the result windows.
Bytes console_sheet() { return cue_sheet_image({"button02_09", "button05_04", "button06_05", "kovra_dani_moji01"}); }
Bytes tv_sheet() { return cue_sheet_image({"tv_cmn00"}); }
Bytes terminal_sheet() { return cue_sheet_image({"terminal00"}); }
}  // namespace

const std::vector<SampleSoundFile>& sample_sound_files()
{
    static const std::vector<SampleSoundFile> files = {
        {"kovra_data/rom/adx2_/se_system.acb", "cue sheet of the system sounds and voices", system_sheet},
        {"kovra_data/rom/adx2_/se_fd.acb", "cue sheet of the fighters' common sounds", fighter_sheet},
        {"kovra_data/rom/adx2_/se_satellite.acb", "cue sheet of the cabinet sounds", satellite_sheet},
        {"kovra_data/rom/adx2_/se_cs.acb", "cue sheet of the menu sounds", console_sheet},
        {"kovra_data/rom/adx2_/se_tv_cmn.acb", "cue sheet of the television start-up", tv_sheet},
        {"kovra_data/rom/adx2_/se_terminal.acb", "cue sheet of the terminal start-up", terminal_sheet},
        {"kovra_media/rom/sound/voice/orsen441.adx", "stream: the boot voice", stream_file_image},
    };
    return files;
}

}  // namespace datagen
