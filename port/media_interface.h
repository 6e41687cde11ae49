// The host's media interface: the object through which the module drives the host's sound
// engine (cue players, cue sheets, stream players) and its movie player. The host hands it
// over in HostRecord::media; the module calls it through its table of operations, so every
// operation keeps its fixed place in the table (the slot number in front of it). Slots
// without an operation of ours are held by reserved entries.
//
// The interface has no virtual destructor on purpose: a destructor would take places in the
// table. The host owns and deletes its own object.
#pragma once

#include <cstddef>
#include <cstdint>

// A player, movie player or cue sheet of the host; null when none.
using MediaHandle = void*;

// Sizes and makes an engine player (24 bytes).
struct SoundPlayerConfig {
    int32_t setting_0;       // 0x00 engine setting
    int32_t setting_4;       // 0x04 engine setting: 1 cue player, 4 stream player
    int32_t max_path;        // 0x08 longest file path the player accepts (260 for streams)
    uint8_t control_count;   // 0x0C named controls a player can hold
    uint8_t unused_0d[3];    // 0x0D
    int32_t setting_16;      // 0x10 engine setting
    int32_t setting_20;      // 0x14 engine setting
};
static_assert(sizeof(SoundPlayerConfig) == 24);
static_assert(offsetof(SoundPlayerConfig, setting_0) == 0);
static_assert(offsetof(SoundPlayerConfig, setting_4) == 4);
static_assert(offsetof(SoundPlayerConfig, max_path) == 8);
static_assert(offsetof(SoundPlayerConfig, control_count) == 12);
static_assert(offsetof(SoundPlayerConfig, setting_16) == 16);
static_assert(offsetof(SoundPlayerConfig, setting_20) == 20);

// Player status of the sound engine.
enum SoundPlayerStatus : int32_t {
    SOUND_STATUS_STOPPED = 0,
    SOUND_STATUS_PREPARING = 1,
    SOUND_STATUS_PLAYING = 2,
    SOUND_STATUS_ENDED = 3,
};

// Status of a movie player. The module relies on 2 (prepared) and 6, 7 (ended, error).
enum MovieStatus : int32_t {
    MOVIE_STATUS_STOPPED = 0,
    MOVIE_STATUS_PREPARING = 1,
    MOVIE_STATUS_PREPARED = 2,
    MOVIE_STATUS_PLAYING = 3,
    MOVIE_STATUS_PLAY_ENDED = 6,
    MOVIE_STATUS_ERROR = 7,
};

// One decoded plane of a movie frame: the address and size of its bytes.
struct MoviePlane {
    const uint8_t* address;
    uint32_t size;
    uint32_t unused;
};
static_assert(sizeof(MoviePlane) == 16);

// A movie frame: luminance at full size, then two chroma planes at half width and height.
struct MovieFrame {
    int32_t width;
    int32_t height;
    int32_t number;  // frame number within the movie
    int32_t unused;
    MoviePlane planes[3];
};
static_assert(sizeof(MovieFrame) == 64);

// What a movie player needs of its decoding buffer, as the player reports it.
struct MovieBufferRecord {
    int32_t width;
    int32_t height;
    int32_t frame_count;  // frames the buffer holds
    int32_t unused;
};
static_assert(sizeof(MovieBufferRecord) == 16);

class MediaInterface {
public:
    // Sound engine: cue and stream players, cue sheets.
    /* 0 */ virtual MediaHandle sound_player_create(const SoundPlayerConfig* config, void* work, int32_t work_size) = 0;
    /* 1 */ virtual void sound_player_destroy(MediaHandle player) = 0;
    /* 2 */ virtual int32_t sound_player_get_status(MediaHandle player) = 0;
    /* 3 */ virtual MediaHandle sound_cuesheet_register(const void* data, int32_t size, const void* extra,
                                                        int32_t extra_size, void* work, int32_t work_size) = 0;
    /* 4 */ virtual int32_t sound_cuesheet_work_size(const void* data, int32_t size, const void* extra,
                                                     int32_t extra_size) = 0;
    /* 5 */ virtual void sound_cuesheet_release(MediaHandle cuesheet) = 0;
    /* 6 */ virtual void sound_player_attach_control(MediaHandle player, const char* name) = 0;
    /* 7 */ virtual void sound_player_detach_control(MediaHandle player, const char* name) = 0;
    /* 8 */ virtual void sound_player_set_cue(MediaHandle player, MediaHandle cuesheet, const char* cue_name) = 0;
    /* 9 */ virtual void sound_player_set_volume(MediaHandle player, float gain) = 0;
    /* 10 */ virtual int32_t sound_player_work_size(const SoundPlayerConfig* config) = 0;
    /* 11 */ virtual void sound_player_start(MediaHandle player) = 0;
    /* 12 */ virtual void sound_player_stop(MediaHandle player) = 0;
    /* 13 */ virtual void sound_player_stop_now(MediaHandle player) = 0;
    /* 14 */ virtual void sound_player_reset_parameters(MediaHandle player) = 0;
    /* 15 */ virtual void sound_player_update(MediaHandle player) = 0;
    /* 16 */ virtual void sound_player_set_parameter(MediaHandle player, float value) = 0;
    /* 17 */ virtual void sound_player_set_parameter_no_update(MediaHandle player, float value) = 0;
    /* 18 */ virtual void sound_player_pause(MediaHandle player, int32_t pause) = 0;
    /* 19 */ virtual void sound_player_set_control_value(MediaHandle player, const char* name, float value) = 0;
    /* 20 */ virtual int32_t sound_player_is_paused(MediaHandle player) = 0;
    /* 21 */ virtual void sound_service() = 0;
    /* 22 */ virtual void reserved_22() = 0;
    /* 23 */ virtual void sound_player_set_format(MediaHandle player, int32_t value) = 0;
    /* 24 */ virtual void sound_player_set_channels(MediaHandle player, int32_t value) = 0;
    /* 25 */ virtual void sound_player_set_sample_rate(MediaHandle player, int32_t value) = 0;
    /* 26 */ virtual void sound_player_set_file(MediaHandle player, MediaHandle binder, const char* path) = 0;
    /* 27 */ virtual void sound_player_set_loop(MediaHandle player, int32_t value) = 0;
    /* 28 */ virtual void sound_player_set_priority(MediaHandle player, int32_t value) = 0;

    // Movie player.
    /* 29 */ virtual int32_t media_work_size() = 0;
    /* 30 */ virtual MediaHandle movie_create(void* work, int32_t work_size) = 0;
    /* 31 */ virtual void movie_destroy(MediaHandle movie) = 0;
    /* 32 */ virtual void movie_set_file(MediaHandle movie, MediaHandle binder, const char* path) = 0;
    /* 33 */ virtual void movie_start(MediaHandle movie) = 0;
    /* 34 */ virtual void reserved_34() = 0;
    /* 35 */ virtual void movie_stop(MediaHandle movie) = 0;
    /* 36 */ virtual void reserved_36() = 0;
    /* 37 */ virtual void reserved_37() = 0;
    /* 38 */ virtual void reserved_38() = 0;
    /* 39 */ virtual int32_t movie_get_status(MediaHandle movie) = 0;
    /* 40 */ virtual int32_t movie_get_frame_info(MediaHandle movie, MovieFrame* frame) = 0;
    /* 41 */ virtual int32_t movie_lock_frame(MediaHandle movie, MovieFrame* frame) = 0;
    /* 42 */ virtual void reserved_42() = 0;
    /* 43 */ virtual void movie_unlock_frame(MediaHandle movie, MovieFrame* frame) = 0;
    /* 44 */ virtual float movie_get_volume(MediaHandle movie) = 0;
    /* 45 */ virtual void movie_set_volume(MediaHandle movie, float gain) = 0;
    /* 46 */ virtual void movie_get_buffer_records(MediaHandle movie, MovieBufferRecord* video,
                                                   MovieBufferRecord* extra) = 0;
    /* 47 */ virtual int32_t movie_frame_buffer_size(MediaHandle movie, MovieBufferRecord* video,
                                                    MovieBufferRecord* extra) = 0;
    /* 48 */ virtual void movie_attach_buffer(MediaHandle movie, const MovieBufferRecord* video,
                                              const MovieBufferRecord* extra, void* memory, int32_t size) = 0;
    /* 49 */ virtual void movie_detach_buffer(MediaHandle movie) = 0;
    /* 50 */ virtual void reserved_50() = 0;
    /* 51 */ virtual void movie_prepare(MediaHandle movie) = 0;
    /* 52 */ virtual void media_update() = 0;
    /* 53 */ virtual void media_sync() = 0;
    /* 54 */ virtual void reserved_54() = 0;

    // Memory of the host for the engine's and the players' work areas.
    /* 55 */ virtual void* media_alloc(int32_t size, int32_t alignment) = 0;
    /* 56 */ virtual void media_free(void* memory) = 0;

protected:
    MediaInterface() = default;
    ~MediaInterface() = default;
    MediaInterface(const MediaInterface&) = default;
    MediaInterface& operator=(const MediaInterface&) = default;
};

// Number of operations in the table.
constexpr int32_t kMediaInterfaceSlots = 57;
