// The seeds of the sound layer's load-path target (fuzz/sound_load.h has the input's layout):
// every cue sheet of the sample root under the name the game asks for, and the system sheet
// with steps that play its cues through a full pool of players, drive the players' controls,
// volumes and ports, fill the sheet slots and release sheets under playing cues; then an empty
// sheet, an empty file, bytes that are no sheet and a sheet whose file is missing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "fuzz/sound_load.h"
#include "tools/datagen/sound_writers.h"
#include "tools/datagen/stage_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The input's head: the sheet, then its steps.
struct Steps {
    Bytes bytes;
    int count = 0;

    Steps& add(fuzz::SoundStep kind, uint8_t argument = 0, uint8_t value = 0, const std::string& text = "")
    {
        bytes.insert(bytes.end(), {uint8_t(kind), argument, value});
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        ++count;
        return *this;
    }
    Bytes input(uint8_t sheet, const Bytes& file) const
    {
        // More steps would be read as fewer.
        if (count >= fuzz::kSoundStepsMax) std::abort();
        Bytes out = {sheet, uint8_t(count)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.insert(out.end(), file.begin(), file.end());
        return out;
    }
};

// A step argument naming a port (see fuzz/sound_load.h: argument % 8 - 1).
uint8_t port(int32_t p) { return uint8_t(p + 1); }

void seed(const std::string& name, const Bytes& bytes) { write_fuzz_seed("sound_load", name, bytes); }

}  // namespace

void write_load_sound_seeds()
{
    const std::vector<std::string>& sheets = fuzz::sound_load_sheets();
    auto sheet_of = [&](const std::string& root_path) {
        for (size_t n = 0; n < sheets.size(); ++n)
            if ("kovra_data/" + fuzz::sound_load_file(sheets[n]) == root_path) return int(n);
        return -1;
    };
    Bytes system;
    auto sample = [&](const std::string& path, const Bytes& bytes) {
        const int n = sheet_of(path);
        if (n < 0) return;
        if (n == 0) system = bytes;
        seed(path.substr(path.rfind('/') + 1), Steps().input(uint8_t(n), bytes));
    };
    for (const datagen::SampleSoundFile& file : datagen::sample_sound_files()) sample(file.path, file.write());
    for (const datagen::SampleStageFile& file : datagen::sample_stage_files()) sample(file.path, file.write());

    // Cues on two ports, their players' controls, parameters and volumes, a pause, the queries,
    // stops by name, id and port, and frames past the end of a cue.
    // The ids queued: the first cue's, the second's, 0 for the cue queued again, the unknown cue's.
    Steps play;
    play.add(fuzz::kSoundPlay, port(0), 0, "sy_charin00st").add(fuzz::kSoundPlay, 0, 1, "sy_select00");
    play.add(fuzz::kSoundPlay, port(0), 0, "sy_charin00st").add(fuzz::kSoundPlay, port(3), 0, "no_such_cue");
    play.add(fuzz::kSoundFrames, 2);
    play.add(fuzz::kSoundControl, 0, 0, "ctl").add(fuzz::kSoundControl, 0, 0, "ctl").add(fuzz::kSoundControl, 0, 2, "ctl");
    play.add(fuzz::kSoundControl, 0, 3, "ctl").add(fuzz::kSoundControl, 1, 4, "sy_select00");
    play.add(fuzz::kSoundControl, 2 + 3 * port(0), 5, "sy_charin00st").add(fuzz::kSoundControl, 1, 6, "sy_select00");
    play.add(fuzz::kSoundControl, 0, 1, "ctl").add(fuzz::kSoundControl, 0, 1, "ctl");
    play.add(fuzz::kSoundControl, 1, 7, "sy_select00").add(fuzz::kSoundControl, 3, 8, "sy_select00");
    play.add(fuzz::kSoundVolume, port(1), 232).add(fuzz::kSoundVolume, port(6), 255).add(fuzz::kSoundVolume, port(0), 0);
    play.add(fuzz::kSoundPause, 1).add(fuzz::kSoundFrames, 1).add(fuzz::kSoundPause, 0);
    play.add(fuzz::kSoundQuery, 2, 0, "sy_select00").add(fuzz::kSoundQuery, port(0), 0, "sy_charin00st");
    play.add(fuzz::kSoundStopCue, 0, 1, "sy_select00").add(fuzz::kSoundStopCue, port(0), 0, "sy_charin00st");
    play.add(fuzz::kSoundPlay, port(4), 0, "sy_cancel00").add(fuzz::kSoundStopId, 9);
    play.add(fuzz::kSoundPlay, port(2), 0, "sy_cursor_move").add(fuzz::kSoundFrames, 1).add(fuzz::kSoundStopId, 9);
    play.add(fuzz::kSoundPlay, port(2), 0, "sy_1").add(fuzz::kSoundStopPorts, port(2), 0);
    play.add(fuzz::kSoundPlay, port(5), 0, "sy_2").add(fuzz::kSoundStopPorts, 0, 1);
    play.add(fuzz::kSoundPlay, port(3), 0, "sy_3").add(fuzz::kSoundStopPorts, 0, 2);
    play.add(fuzz::kSoundPlay, port(0), 0, "sy_4").add(fuzz::kSoundFrames, 40);
    seed("play", play.input(0, system));

    // Every named control of a player taken, one more refused; the player ends with them.
    Steps controls;
    controls.add(fuzz::kSoundPlay, port(1), 0, "sy_select00").add(fuzz::kSoundFrames, 1);
    for (int n = 0; n < 9; ++n) controls.add(fuzz::kSoundControl, 0, 0, "control_" + std::to_string(n));
    controls.add(fuzz::kSoundFrames, 40);
    seed("controls", controls.input(0, system));

    // More cues than players: the oldest of the same cue goes, else the oldest of all.
    Steps pool;
    for (int n = 0; n < 20; ++n)
        pool.add(fuzz::kSoundPlay, port(n % 5), 0, n < 10 ? "sy_kovra_round0" + std::to_string(n) : "sy_" + std::to_string(n - 9));
    // A 21st request while the 20 wait: the queue is full.
    pool.add(fuzz::kSoundPlay, port(0), 0, "sy_kovra_draw");
    pool.add(fuzz::kSoundFrames, 1).add(fuzz::kSoundPlay, port(1), 0, "sy_kovra_round01");
    pool.add(fuzz::kSoundPlay, port(1), 0, "sy_kovra_go").add(fuzz::kSoundFrames, 1);
    pool.add(fuzz::kSoundPlay, port(0), 1, "sy_kovra_ready").add(fuzz::kSoundFrames, 1);
    seed("full_pool", pool.input(0, system));

    // Ports and streams switched off and on again, a cue asked of a switched-off port.
    Steps switches;
    switches.add(fuzz::kSoundSwitch, port(1), 2).add(fuzz::kSoundPlay, port(1), 0, "sy_select00");
    switches.add(fuzz::kSoundSwitch, port(1), 0).add(fuzz::kSoundSwitch, 0, 3).add(fuzz::kSoundSwitch, 0, 1);
    switches.add(fuzz::kSoundSwitch, port(1), 6).add(fuzz::kSoundSwitch, port(1), 4);
    switches.add(fuzz::kSoundSwitch, 0, 7).add(fuzz::kSoundSwitch, 0, 5).add(fuzz::kSoundSwitch, port(6), 2);
    switches.add(fuzz::kSoundPlay, port(6), 0, "sy_select00").add(fuzz::kSoundPlay, port(2), 0, "");
    seed("switches", switches.input(0, system));

    // Every sheet slot taken, one sheet too many, a sheet released under its playing cues, a
    // sheet polled while its read is in flight and one whose file is missing.
    Steps slots;
    slots.add(fuzz::kSoundPlay, port(1), 0, "sy_select00").add(fuzz::kSoundFrames, 1);
    slots.add(fuzz::kSoundLoad, 1).add(fuzz::kSoundPoll, 1).add(fuzz::kSoundPoll, 1).add(fuzz::kSoundFrames, 2);
    slots.add(fuzz::kSoundPoll, 1);
    for (uint8_t n = 2; n < 17 && n < sheets.size(); ++n) slots.add(fuzz::kSoundLoad, n, 1);
    slots.add(fuzz::kSoundQuery, 2 + 15).add(fuzz::kSoundRelease, 0).add(fuzz::kSoundRelease, 0);
    slots.add(fuzz::kSoundRelease, 3).add(fuzz::kSoundLoad, uint8_t(sheets.size()), 1, "rom/sound/se_missing.csb");
    seed("sheet_slots", slots.input(0, system));

    // Sheets the engine does not take, an empty one it does.
    seed("empty_sheet", Steps().input(4, datagen::cue_sheet_image({})));
    seed("empty_file", Steps().input(5, {}));
    seed("no_sheet", Steps().input(3, Bytes{'C', 'U', 'E', 'S', 9, 0, 0, 0, 'a', 0}));
}
