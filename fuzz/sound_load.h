// The input of the sound layer's load-path target (fuzz/sound_load_fuzz.cpp), shared with the
// writer of its seeds: a byte naming the cue sheet the rest of the file is read as, a count of
// steps, the steps, then the cue sheet's bytes.
//
// A step is four parts: its kind (taken modulo kSoundStepKinds), an argument byte, a value byte
// and a text ended by a zero byte (at most kSoundStepText bytes; a cue or control name).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/stage/stage_sound.h"

namespace fuzz {

enum SoundStep : uint8_t {
    kSoundPlay,        // value odd: play_sound(text); else play_sound_port(argument % 8 - 1, text)
    kSoundFrames,      // argument % 64 frames: a file control pass and idle_sound each
    kSoundStopId,      // stop_sound_id of the argument-th id queued (0: none; past the last: the last)
    kSoundStopCue,     // value odd: stop_sound(text); else stop_sound_port_name(argument % 8 - 1, text)
    kSoundStopPorts,   // value % 3: stop_sound_port(argument % 8 - 1), stop_sound_all, stop_sound_ports_1_4
    kSoundVolume,      // argument % 8 - 1 a port (6: all ports) at (value - 32) / 200
    kSoundSwitch,      // value % 8 picks an enable or disable of a port, a stream or all; argument % 8 - 1 the port
    kSoundPause,       // pause_sound_all(argument odd)
    kSoundControl,     // value % 9 picks a call of the player reference or a stop of its slot; argument % 3 picks
                       // the reference: by the (argument / 3)-th id queued, by the text on port 1, or by
                       // the text on port argument / 3 % 8 - 1
    kSoundQuery,       // every query, with the argument for slots and ports and the text for cues
    kSoundLoad,        // load_sound_cuesheet(sheet of the argument); value odd: waited for as the boot waits
    kSoundRelease,     // release_sound_cuesheet(sheet of the argument)
    kSoundPoll,        // load_sound_cuesheet_wait(sheet of the argument) once, then a file control pass
    kSoundStepKinds
};

constexpr uint8_t kSoundStepText = 40;
// The count of steps is taken modulo this.
constexpr uint8_t kSoundStepsMax = 48;

// The sheets the boot loads, as it names them. The sheets the first byte and a step's argument
// name (taken modulo their count): these, then the stages' sheets in the order of the stage
// table; a step's argument past them (its count plus one) names the step's text.
constexpr const char* kSoundBootSheets[] = {"rom/sound/se_system.csb",    "rom/sound/se_fd.csb",
                                            "rom/sound/se_satellite.csb", "rom/sound/se_cs.csb",
                                            "rom/sound/se_tv_cmn.csb",    "rom/sound/se_terminal.csb"};

// Those sheets' names in that order, each once.
inline const std::vector<std::string>& sound_load_sheets()
{
    static const std::vector<std::string> sheets = [] {
        std::vector<std::string> out(std::begin(kSoundBootSheets), std::end(kSoundBootSheets));
        for (const StageSoundPair* p = stage_sound_table; p->row; ++p)
            if (std::find(out.begin(), out.end(), p->row->cuesheet) == out.end()) out.push_back(p->row->cuesheet);
        return out;
    }();
    return sheets;
}

// The file a sheet is read from, under the data path, as the sound layer names it: the first
// "/sound/" becomes "/adx2_/" and the first ".csb" ".acb".
inline std::string sound_load_file(const std::string& sheet)
{
    std::string path = sheet;
    if (size_t at = path.find("/sound/"); at != std::string::npos) path.replace(at + 1, 5, "adx2_");
    if (size_t at = path.find(".csb"); at != std::string::npos) path.replace(at, 4, ".acb");
    return path;
}

}  // namespace fuzz
