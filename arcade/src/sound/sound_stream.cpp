// The three stream players: music and long voices streamed from the media path.
#include <cmath>
#include <new>
#include <string>

#include "arcade/src/sound/sound.h"
#include "arcade/src/sound/sound_systems.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fs.h"
#include "port/file.h"
#include "port/module_entry.h"

namespace {

// Plays up to three files at a time from the media path, one per stream port. The public calls
// record a request, level or fade in a slot; service_sound_stream, run through idle_sound,
// compares that with the engine's status and starts, stops or changes the volume of the player.
// Only resuming a paused stream reaches the engine directly. The set hangs on g_streams and must
// be created before use, and the port calls also need a ready SoundSystem.
SoundStreamSet* g_streams = nullptr;

constexpr int32_t kAlignment = 16;
constexpr int32_t kMaxPath = 260;  // the longest path a stream player accepts

MediaInterface* media() { return module_media_interface(); }

SoundPlayerConfig stream_player_config()
{
    SoundPlayerConfig config{};
    config.setting_4 = 4;
    // The path limit is part of the config, so the engine's work size takes it into account;
    // start_stream checks against the same constant.
    config.max_path = kMaxPath;
    return config;
}

// The slot of a stream port while the sound system is ready; null otherwise.
SoundStreamSlot* slot_of(int32_t port)
{
    const SoundSystem* sound = get_sound_system();
    if (!g_streams || !sound || !sound->ready || port < 0 || port >= kSoundStreamPortCount) return nullptr;
    return &g_streams->slots[port];
}

int32_t clamp_level(int32_t level) { return level > 0 ? 0 : (level < kSoundLevelMin ? kSoundLevelMin : level); }

// Levels are tenths of a decibel, so the divisor is 200: 0 gives 1.0, -200 gives 0.1 and -400
// gives 0.01. The lowest level is made true silence instead of the small gain the formula would
// leave.
float gain_of(int32_t level)
{
    return level <= kSoundLevelMin ? 0.0f : std::pow(10.0f, static_cast<float>(level) / 200.0f);
}

bool start_stream(SoundStreamSlot& s)
{
    MediaInterface* m = media();
    // The pause state is set before the start, so a stream asked to start paused does not sound
    // first. It also clears a pause left over from the previous file.
    m->sound_player_pause(s.player, s.start_paused ? 1 : 0);
    const char* dir = get_data_dir(1);
    const std::string path = std::string(dir ? dir : "") + "/" + s.name.c_str();
    // A path the player could not take whole fails like a missing file: it is never cut.
    // The request stays and is tried again every frame: the file is reported missing once.
    if (path.size() > size_t(kMaxPath) || !prj::file_exists(path)) {
        if (!s.missing_reported) prj::print("Error: [%s] not found.\n", s.name.c_str());
        s.missing_reported = 1;
        return false;
    }
    m->sound_player_set_file(s.player, nullptr, path.c_str());
    m->sound_player_set_format(s.player, 1);
    m->sound_player_set_channels(s.player, 2);
    m->sound_player_set_sample_rate(s.player, 48000);
    m->sound_player_set_loop(s.player, -1);
    m->sound_player_set_priority(s.player, 255);
    m->sound_player_start(s.player);
    return true;
}

}  // namespace

SoundStreamSet* get_sound_streams() { return g_streams; }

void create_sound_streams()
{
    if (g_streams) return;
    g_streams = new (std::nothrow) SoundStreamSet;
    if (!g_streams) return;
    MediaInterface* m = media();
    // Without an engine the set still exists with null players; requests are then stored, but the
    // service skips the slots.
    if (!m) return;
    const SoundPlayerConfig config = stream_player_config();
    for (SoundStreamSlot& s : g_streams->slots) {
        const int32_t size = m->sound_player_work_size(&config);
        s.work = size > 0 ? m->media_alloc(size, kAlignment) : nullptr;
        s.player = s.work ? m->sound_player_create(&config, s.work, size) : nullptr;
        if (!s.player && s.work) {
            m->media_free(s.work);
            s.work = nullptr;
        }
    }
}

void destroy_sound_streams()
{
    if (!g_streams) return;
    if (MediaInterface* m = media()) {
        for (SoundStreamSlot& s : g_streams->slots) {
            // The player is destroyed before the work memory it was created in is freed.
            if (s.player) m->sound_player_destroy(s.player);
            if (s.work) m->media_free(s.work);
        }
    }
    delete g_streams;
    g_streams = nullptr;
}

bool play_sound_stream(int32_t port, const char* file_name, bool start_paused)
{
    SoundStreamSlot* s = slot_of(port);
    if (!s || !file_name) return false;
    if (!get_sound_system()->stream_enabled[port]) {
        prj::print("play_sound_stream(): port is disable.(%d)\n", port);
        return false;
    }
    // A paused stream of the same file is resumed rather than started again.
    if (!start_paused && s->player && s->name.length() > 0 && std::string(s->name.c_str()) == file_name &&
        (s->active || s->request == 1) && media()->sound_player_is_paused(s->player) == 1) {
        media()->sound_player_pause(s->player, 0);
        s->start_paused = 0;
        return true;
    }
    // The flag is cleared only for a new name, so asking again for the same missing file does not
    // print the message again.
    if (std::string(s->name.c_str()) != file_name) s->missing_reported = 0;
    s->name = qel::t_string<char>(file_name);
    // A new start drops the effect of an earlier fade: the level returns to the base and no offset
    // remains.
    s->level = s->base_level;
    s->request = 1;
    s->start_paused = start_paused ? 1 : 0;
    s->fade_target = 0;
    s->fade_frames = 0;
    s->fade_accumulated = 0.0f;
    s->fade_step = 0.0f;
    return true;
}

bool stop_sound_stream(int32_t port)
{
    SoundStreamSlot* s = slot_of(port);
    if (!s) return false;
    // Replaces a start that is still waiting, so the last call before the service runs decides.
    s->request = 2;
    return true;
}

bool sound_stream_is_busy(int32_t port)
{
    const SoundStreamSlot* s = slot_of(port);
    // A waiting start counts as busy, so a caller does not take a stream just requested for one
    // that has finished.
    return s && (s->active || s->request == 1);
}

bool sound_stream_set_level(int32_t port, int32_t level)
{
    SoundStreamSlot* s = slot_of(port);
    if (!s) return false;
    s->base_level = clamp_level(level);
    s->level = s->base_level;
    return true;
}

// The target is an offset added to the base level, not a level of its own. With base -100, target
// -600 and 60 frames the step is -10; after 30 services the level is -400, and it ends at -700.
bool sound_stream_fade(int32_t port, int32_t target, int32_t frames)
{
    SoundStreamSlot* s = slot_of(port);
    if (!s) return false;
    // A count of zero or less becomes one, which avoids dividing by zero and makes the change in
    // the next service of an active stream.
    if (frames <= 0) frames = 1;
    s->fade_target = clamp_level(target);
    s->fade_frames = frames;
    s->fade_accumulated = 0.0f;
    s->fade_step = static_cast<float>(s->fade_target) / static_cast<float>(frames);
    return true;
}

int32_t get_sound_stream_level(int32_t port)
{
    const SoundStreamSlot* s = slot_of(port);
    return s ? s->level : 0;
}

bool get_sound_stream_info(SoundStreamInfo* info, int32_t port)
{
    const SoundStreamSlot* s = slot_of(port);
    if (!s || !info) return false;
    info->reserved[0] = 0;
    info->reserved[1] = 0;
    info->name = s->name;
    return true;
}

void service_sound_stream(SoundStreamSlot* s)
{
    MediaInterface* m = media();
    if (!s || !s->player || !m) return;
    if (s->active) {
        // Once the frames are used up the target stays as a lasting offset, so a faded stream
        // keeps its level.
        int32_t offset = s->fade_target;
        if (s->fade_frames > 0) {
            s->fade_accumulated += s->fade_step;
            --s->fade_frames;
            // The last frame takes the exact target, so rounding in the accumulated float cannot
            // leave the level slightly off.
            offset = s->fade_frames == 0 ? s->fade_target : static_cast<int32_t>(s->fade_accumulated);
        }
        // Base and offset can add up past the range: -500 and -600 give -1100, held at -960.
        s->level = clamp_level(offset + s->base_level);
    }
    const int32_t status = m->sound_player_get_status(s->player);
    // Rebuilt from the engine's status on each call; the fade step above has to read the value of
    // the previous call first.
    s->active = 0;
    if (status == SOUND_STATUS_STOPPED || status == SOUND_STATUS_ENDED) {
        if (s->request == 1) {
            // The request is cleared only on success, so a failed start is tried again on the next
            // call.
            if (start_stream(*s)) {
                s->active = 1;
                s->request = 0;
            } else {
                m->sound_player_stop(s->player);
            }
        } else {
            // The player has come to rest, so a stop request is fulfilled here.
            s->request = 0;
            m->sound_player_stop(s->player);
        }
    } else if (status == SOUND_STATUS_PREPARING || status == SOUND_STATUS_PLAYING) {
        s->active = 1;
        m->sound_player_set_volume(s->player, gain_of(s->level));
        m->sound_player_update(s->player);
        // A new file cannot replace a running one directly. The player is stopped while the
        // request stays at 1, and a later call that finds it stopped starts the new file.
        if (s->request == 1 || s->request == 2) m->sound_player_stop(s->player);
    }
}

void service_sound_streams()
{
    if (!g_streams) return;
    for (SoundStreamSlot& s : g_streams->slots) service_sound_stream(&s);
}
