// The sound layer over the host's sound engine: cues queued by name on six player ports and
// handed once a frame to a pool of 20 cue players, cue sheets read from the game files and
// registered with the engine, and three stream players for music and long voices.
//
// Player ports 0 to 5 (0 system voices, 1 general effects, 2 fighter effects, 3 and 4 the
// fighters' voices, 5 from 2D layout data); stream ports 0 to 2 (0 music, 1 and 2 voices).
// Request ids count up from 1 and skip 0; 0 means nothing was queued. Stream levels are in
// tenths of a decibel, -960 (silence) to 0.
#pragma once

#include <cstdint>
#include <string>

#include "port/file.h"
#include "port/media_interface.h"
#include "sl/qel_sl_string.h"

constexpr int32_t kSoundPortCount = 6;
constexpr int32_t kSoundPortNone = 6;
constexpr int32_t kSoundStreamPortCount = 3;
constexpr int32_t kSoundCueSheetCount = 16;
constexpr int32_t kSoundPlayerCount = 20;
constexpr int32_t kSoundRequestCount = 20;
constexpr int32_t kSoundAttachedNames = 8;
constexpr int32_t kSoundLevelMin = -960;

struct SoundPlayerSlot;

// Hands out a player slot to code outside the layer; valid while the sound system lives.
struct SoundPlayerRef {
    SoundPlayerSlot* slot;

    bool attach_control(const char* name);
    bool detach_control(const char* name);
    bool set_control_value(const char* name, float value);
    bool is_control_attached(const char* name);
    bool set_parameter(float value);
    bool set_parameter_no_update(float value);
    bool set_volume(float value);
};

struct SoundCueSheetSlot {
    std::string name;  // as requested; empty while free
    MediaHandle cuesheet = nullptr;
    void* work = nullptr;  // engine memory
    void* data = nullptr;  // 16-byte aligned copy in the module heap
    uint8_t loaded = 0;
    File file;
};

struct SoundRequestSlot {
    uint32_t id = 0;
    int32_t port = kSoundPortNone;
    std::string cue;  // empty while free
    float volume = 0.0f;
    float port_volume = 0.0f;
};

struct SoundPlayerSlot {
    MediaHandle player = nullptr;
    void* work = nullptr;
    int32_t status = SOUND_STATUS_STOPPED;
    uint32_t id = 0;
    int32_t port = kSoundPortNone;
    std::string cue;  // empty while free
    float volume = 0.0f;
    float port_volume = 0.0f;
    SoundPlayerRef* ref = nullptr;
    std::string attached[kSoundAttachedNames];

    bool attach_control(const char* name);
    bool detach_control(const char* name);
    bool set_control_value(const char* name, float value);
    bool is_control_attached(const char* name) const;
    bool set_parameter(float value);
    bool set_parameter_no_update(float value);
    bool set_volume(float value);
    bool set_port_volume(float value);
    bool pause(bool flag);
    bool stop(bool immediately);
    bool refresh_status();
    bool finish_if_ended();
    bool start_request(const SoundRequestSlot& request);
    bool destroy();
    void make_anew();
    void reset();
    bool is_free() const { return player && cue.empty(); }
    bool apply_volume(float own, float of_port);
    bool is_busy() const { return status != SOUND_STATUS_STOPPED && status != SOUND_STATUS_ENDED; }
};

struct SoundSystem {
    uint8_t ready = 0;
    SoundCueSheetSlot cuesheets[kSoundCueSheetCount];
    SoundPlayerSlot players[kSoundPlayerCount];
    SoundRequestSlot requests[kSoundRequestCount];
    uint32_t next_id = 0;
    uint8_t port_enabled[kSoundPortCount] = {};
    float port_volume[kSoundPortCount] = {};
    uint8_t stream_enabled[kSoundStreamPortCount] = {};
};

// The sound system; null while it does not exist.
SoundSystem* get_sound_system();

// Life cycle.
void init_sound();
void shutdown_sound();
void idle_sound();
void pause_sound_all(bool pause);

// Queueing: the request id, 0 when nothing was queued.
uint32_t play_sound_port(int32_t port, const char* cue_name);
uint32_t play_sound(const char* cue_name);

// Stopping.
void stop_sound_port(int32_t port);
void stop_sound_all();
void stop_sound_ports_1_4();
bool stop_sound_id(uint32_t id);
bool stop_sound(const char* cue_name);
bool stop_sound_port_name(int32_t port, const char* cue_name);

// Queries.
bool sound_is_ready();
bool is_sound_id_playing(uint32_t id);
bool is_sound_playing(const char* cue_name);
bool is_sound_playing_port(int32_t port, const char* cue_name);
SoundPlayerRef* get_sound_player_ref_id(uint32_t id);
SoundPlayerRef* get_sound_player_ref(const char* cue_name);
SoundPlayerRef* get_sound_player_ref_port(int32_t port, const char* cue_name);

// Cue sheets.
bool load_sound_cuesheet(const char* name);
bool load_sound_cuesheet_wait(const char* name);
bool release_sound_cuesheet(const char* name);
MediaHandle get_sound_cuesheet_handle(int32_t slot);
const char* get_sound_cuesheet_name(int32_t slot);
bool get_sound_cuesheet_loaded(int32_t slot);
bool sound_request_slot_is_free(int32_t slot);

// Volume.
void set_sound_volume_all(float volume);
void set_sound_port_volume(int32_t port, float volume);
float get_sound_port_volume(int32_t port);
int32_t get_sound_level_min();

// Port switches.
void enable_sound_port(int32_t port);
void enable_sound_port_all();
void disable_sound_port(int32_t port);
void disable_sound_port_all();
void enable_sound_stream(int32_t port);
void enable_sound_stream_all();
void disable_sound_stream(int32_t port);
void disable_sound_stream_all();

// ---- streams ----

struct SoundStreamSlot {
    qel::t_string<char> name;  // relative to the media path
    MediaHandle player = nullptr;
    void* work = nullptr;
    int32_t base_level = 0;
    int32_t level = 0;
    uint8_t start_paused = 0;
    int32_t fade_target = 0;
    int32_t fade_frames = 0;
    float fade_accumulated = 0.0f;
    float fade_step = 0.0f;
    int32_t request = 0;  // 0 none, 1 start the named file, 2 stop
    int32_t active = 0;
    uint8_t missing_reported = 0;  // the named file was found missing and said so once
};

struct SoundStreamSet {
    SoundStreamSlot slots[kSoundStreamPortCount];
};

// What get_sound_stream_info reports of a stream.
struct SoundStreamInfo {
    int32_t reserved[2];
    qel::t_string<char> name;
};

SoundStreamSet* get_sound_streams();

bool play_sound_stream(int32_t port, const char* file_name, bool start_paused);
bool stop_sound_stream(int32_t port);
bool sound_stream_is_busy(int32_t port);
bool sound_stream_set_level(int32_t port, int32_t level);
bool sound_stream_fade(int32_t port, int32_t target, int32_t frames);
int32_t get_sound_stream_level(int32_t port);
bool get_sound_stream_info(SoundStreamInfo* info, int32_t port);
void service_sound_streams();
void service_sound_stream(SoundStreamSlot* slot);
