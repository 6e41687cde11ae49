// The sound layer through its load path, on a module started with the host's stand-in sound
// engine as its media interface and its sound layer made ready (as the first frame makes it):
// each input is a cue sheet of the data path ("rom/adx2_/<name>.acb"), asked for under the name
// the game gives it ("rom/sound/<name>.csb") and polled with file control passes until the read
// ends and the sheet goes to the engine; then the input's steps play, stop and query cues from
// it, load, poll and release other sheets (the sample root's) and run frames of the layer. The
// layer is shut down and made ready again after every input, so that each starts alike and the
// engine holds nothing of it. The input's layout is in fuzz/sound_load.h.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arcade/src/sound/sound.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"
#include "fuzz/sound_load.h"
#include "host/host_media.h"
#include "tools/datagen/sound_writers.h"
#include "tools/datagen/stage_samples.h"

namespace {

// Outlives the module: made before it starts, so it ends after the module stops.
HostMedia* g_media = nullptr;
// The sheets by their game names; what the sample root holds under each (empty: none).
std::vector<std::string> g_sheets;
std::vector<std::vector<uint8_t>> g_samples;
// The engine's players and blocks before the layer is made ready: the stream players, made
// with the sound system.
struct {
    size_t players = 0;
    size_t blocks = 0;
} g_kept;

void put_sample(size_t sheet)
{
    if (g_samples[sheet].empty()) fuzz::remove_file(fuzz::sound_load_file(g_sheets[sheet]));
    else fuzz::put_file(fuzz::sound_load_file(g_sheets[sheet]), g_samples[sheet]);
}

// Polls the sheet as the boot does, with a file control pass between polls, until it is done or
// the layer stops.
void wait_for(const char* name)
{
    while (load_sound_cuesheet_wait(name) && !file_layer()->stopped) fuzz::file_pass();
}

struct Step {
    uint8_t kind;
    uint8_t argument;
    uint8_t value;
    std::string text;
};

int32_t port_of(uint8_t argument) { return int32_t(argument % 8) - 1; }

void control(const Step& s, const std::vector<uint32_t>& ids)
{
    SoundPlayerRef* ref = nullptr;
    switch (s.argument % 3) {
    case 0: ref = get_sound_player_ref_id(ids.empty() ? 0 : ids[s.argument / 3 % ids.size()]); break;
    case 1: ref = get_sound_player_ref(s.text.c_str()); break;
    default: ref = get_sound_player_ref_port(port_of(s.argument / 3), s.text.c_str()); break;
    }
    if (!ref) return;
    const float value = float(int32_t(s.value) - 32) / 200.0f;
    const char* name = s.text.c_str();
    switch (s.value % 9) {
    case 0: ref->attach_control(name); break;
    case 1: ref->detach_control(name); break;
    case 2: ref->set_control_value(name, value); break;
    case 3: (void)ref->is_control_attached(name); break;
    case 4: ref->set_parameter(value); break;
    case 5: ref->set_parameter_no_update(value); break;
    case 6: ref->set_volume(value); break;
    // The player slot's own stop, which the reference does not offer.
    case 7: ref->slot->stop(false); break;
    default: ref->slot->stop(true); break;
    }
}

void query(const Step& s, const std::vector<uint32_t>& ids)
{
    volatile int64_t sink = 0;
    const char* cue = s.text.c_str();
    const int32_t slot = int32_t(s.argument % 24) - 2;
    sink = sink + is_sound_id_playing(ids.empty() ? 0 : ids.back()) + is_sound_playing(cue) +
           is_sound_playing_port(port_of(s.argument), cue) + (get_sound_cuesheet_handle(slot) != nullptr) +
           (get_sound_cuesheet_name(slot) != nullptr) + get_sound_cuesheet_loaded(slot) +
           sound_request_slot_is_free(slot) + int64_t(get_sound_port_volume(port_of(s.argument)) * 100.0f) +
           get_sound_level_min() + sound_is_ready();
}

void switch_ports(uint8_t value, int32_t port)
{
    switch (value % 8) {
    case 0: enable_sound_port(port); break;
    case 1: enable_sound_port_all(); break;
    case 2: disable_sound_port(port); break;
    case 3: disable_sound_port_all(); break;
    case 4: enable_sound_stream(port); break;
    case 5: enable_sound_stream_all(); break;
    case 6: disable_sound_stream(port); break;
    default: disable_sound_stream_all(); break;
    }
}

void run(const Step& s, std::vector<uint32_t>& ids)
{
    const size_t sheet = s.argument % (g_sheets.size() + 1);
    const char* sheet_name = sheet < g_sheets.size() ? g_sheets[sheet].c_str() : s.text.c_str();
    switch (s.kind) {
    case fuzz::kSoundPlay:
        ids.push_back(s.value & 1 ? play_sound(s.text.c_str()) : play_sound_port(port_of(s.argument), s.text.c_str()));
        break;
    case fuzz::kSoundFrames:
        for (int frame = 0; frame < s.argument % 64; ++frame) {
            fuzz::file_pass();
            idle_sound();
        }
        break;
    case fuzz::kSoundStopId:
        (void)stop_sound_id(s.argument == 0 || ids.empty() ? 0 : ids[std::min<size_t>(s.argument, ids.size()) - 1]);
        break;
    case fuzz::kSoundStopCue:
        (void)(s.value & 1 ? stop_sound(s.text.c_str()) : stop_sound_port_name(port_of(s.argument), s.text.c_str()));
        break;
    case fuzz::kSoundStopPorts:
        if (s.value % 3 == 0) stop_sound_port(port_of(s.argument));
        else if (s.value % 3 == 1) stop_sound_all();
        else stop_sound_ports_1_4();
        break;
    case fuzz::kSoundVolume: {
        const float volume = float(int32_t(s.value) - 32) / 200.0f;
        if (port_of(s.argument) == 6) set_sound_volume_all(volume);
        else set_sound_port_volume(port_of(s.argument), volume);
        break;
    }
    case fuzz::kSoundSwitch: switch_ports(s.value, port_of(s.argument)); break;
    case fuzz::kSoundPause: pause_sound_all(s.argument & 1); break;
    case fuzz::kSoundControl: control(s, ids); break;
    case fuzz::kSoundQuery: query(s, ids); break;
    case fuzz::kSoundLoad:
        if (load_sound_cuesheet(sheet_name) && (s.value & 1)) wait_for(sheet_name);
        break;
    case fuzz::kSoundRelease: (void)release_sound_cuesheet(sheet_name); break;
    default:
        (void)load_sound_cuesheet_wait(sheet_name);
        fuzz::file_pass();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static HostMedia media;
    g_media = &media;
    fuzz::load_path_up(&media);
    // The streams' media path, as a root has it.
    fuzz::put_file("../kovra_media/.keep", nullptr, 0);
    g_kept.players = media.live_players();
    g_kept.blocks = media.live_blocks();
    init_sound();
    if (!sound_is_ready()) std::abort();
    g_sheets = fuzz::sound_load_sheets();
    g_samples.resize(g_sheets.size());
    auto sample = [](const std::string& root_path, const std::vector<uint8_t>& bytes) {
        for (size_t n = 0; n < g_sheets.size(); ++n)
            if ("kovra_data/" + fuzz::sound_load_file(g_sheets[n]) == root_path) g_samples[n] = bytes;
    };
    for (const datagen::SampleSoundFile& file : datagen::sample_sound_files()) sample(file.path, file.write());
    for (const datagen::SampleStageFile& file : datagen::sample_stage_files())
        if (file.path.find("/adx2_/") != std::string::npos) sample(file.path, file.write());
    for (size_t n = 0; n < g_sheets.size(); ++n) put_sample(n);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const size_t sheet = in.take_u8() % g_sheets.size();
    const int count = in.take_u8() % fuzz::kSoundStepsMax;
    std::vector<Step> steps;
    for (int n = 0; n < count && in.size; ++n) {
        Step s;
        s.kind = in.take_u8() % fuzz::kSoundStepKinds;
        s.argument = in.take_u8();
        s.value = in.take_u8();
        s.text = in.take_text(fuzz::kSoundStepText);
        steps.push_back(std::move(s));
    }
    const std::string& name = g_sheets[sheet];
    fuzz::put_file(fuzz::sound_load_file(name), in.data, in.size);
    if (load_sound_cuesheet(name.c_str())) wait_for(name.c_str());
    std::vector<uint32_t> ids;
    for (const Step& s : steps) run(s, ids);

    // The layer as the module's stop leaves it: no sheet of the engine's left, nor any player or
    // block but the stream players'.
    shutdown_sound();
    if (g_media->live_cuesheets() != 0 || g_media->live_players() != g_kept.players ||
        g_media->live_blocks() != g_kept.blocks)
        std::abort();
    init_sound();
    g_media->clear_calls();
    fuzz::settle_layer();
    put_sample(sheet);
    return 0;
}
