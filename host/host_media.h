// The host's stand-in for its sound engine and movie player. It makes no sound and decodes
// nothing: it keeps what it is asked (cue sheets, cues, players, streams, movies), records
// every call, reports plausible states and plays scripted movies whose frames are planes of
// the announced sizes written into the buffer the module attached.
//
// Its cue sheets are a small format of its own: "CUES", a 32-bit little-endian count, then
// that many cue names, each with its zero byte. A sheet that does not fit its size is
// refused; a cue that no registered sheet holds does not start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/media_interface.h"

class HostMedia final : public MediaInterface {
public:
    // A movie as the stand-in plays it.
    struct MovieScript {
        int32_t width = 1280;
        int32_t height = 720;
        int32_t frames = 60;
        int32_t prepare_updates = 2;  // media_update calls from prepare to prepared
        bool error = false;           // the player reports the error status once prepared
    };

    // Frames of a cue before its player reports the end; streams play until stopped.
    static constexpr int32_t kCueFrames = 30;

    HostMedia();
    ~HostMedia();
    HostMedia(const HostMedia&) = delete;
    HostMedia& operator=(const HostMedia&) = delete;

    // The movie played when a player is given exactly this path. Without a script a file
    // that exists plays the default script and a missing one reports the error status.
    void script_movie(const std::string& path, const MovieScript& script);

    // Every call in order, one line each: the operation's name and its main arguments.
    const std::vector<std::string>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    // Calls past the log's limit, which are counted only.
    uint64_t dropped_calls() const { return dropped_calls_; }
    // Per-frame calls are counted, not logged.
    uint64_t update_count() const { return update_count_; }
    uint64_t sync_count() const { return sync_count_; }
    // Frames whose planes did not fit the attached buffer.
    int32_t refused_frames() const { return refused_frames_; }
    // Blocks of media_alloc not yet freed.
    size_t live_blocks() const { return blocks_.size(); }
    size_t live_players() const { return players_.size(); }
    size_t live_movies() const { return movies_.size(); }
    size_t live_cuesheets() const { return cuesheets_.size(); }
    // What a sound player holds (null for an unknown handle).
    const char* sound_player_cue(MediaHandle player) const;
    const char* sound_player_file(MediaHandle player) const;
    float sound_player_volume(MediaHandle player) const;
    // Whether a registered cue sheet holds the cue.
    bool holds_cue(const std::string& cue) const;

    MediaHandle sound_player_create(const SoundPlayerConfig* config, void* work, int32_t work_size) override;
    void sound_player_destroy(MediaHandle player) override;
    int32_t sound_player_get_status(MediaHandle player) override;
    MediaHandle sound_cuesheet_register(const void* data, int32_t size, const void* extra, int32_t extra_size,
                                        void* work, int32_t work_size) override;
    int32_t sound_cuesheet_work_size(const void* data, int32_t size, const void* extra, int32_t extra_size) override;
    void sound_cuesheet_release(MediaHandle cuesheet) override;
    void sound_player_attach_control(MediaHandle player, const char* name) override;
    void sound_player_detach_control(MediaHandle player, const char* name) override;
    void sound_player_set_cue(MediaHandle player, MediaHandle cuesheet, const char* cue_name) override;
    void sound_player_set_volume(MediaHandle player, float gain) override;
    int32_t sound_player_work_size(const SoundPlayerConfig* config) override;
    void sound_player_start(MediaHandle player) override;
    void sound_player_stop(MediaHandle player) override;
    void sound_player_stop_now(MediaHandle player) override;
    void sound_player_reset_parameters(MediaHandle player) override;
    void sound_player_update(MediaHandle player) override;
    void sound_player_set_parameter(MediaHandle player, float value) override;
    void sound_player_set_parameter_no_update(MediaHandle player, float value) override;
    void sound_player_pause(MediaHandle player, int32_t pause) override;
    void sound_player_set_control_value(MediaHandle player, const char* name, float value) override;
    int32_t sound_player_is_paused(MediaHandle player) override;
    void sound_service() override;
    void reserved_22() override;
    void sound_player_set_format(MediaHandle player, int32_t value) override;
    void sound_player_set_channels(MediaHandle player, int32_t value) override;
    void sound_player_set_sample_rate(MediaHandle player, int32_t value) override;
    void sound_player_set_file(MediaHandle player, MediaHandle binder, const char* path) override;
    void sound_player_set_loop(MediaHandle player, int32_t value) override;
    void sound_player_set_priority(MediaHandle player, int32_t value) override;

    int32_t media_work_size() override;
    MediaHandle movie_create(void* work, int32_t work_size) override;
    void movie_destroy(MediaHandle movie) override;
    void movie_set_file(MediaHandle movie, MediaHandle binder, const char* path) override;
    void movie_start(MediaHandle movie) override;
    void reserved_34() override;
    void movie_stop(MediaHandle movie) override;
    void reserved_36() override;
    void reserved_37() override;
    void reserved_38() override;
    int32_t movie_get_status(MediaHandle movie) override;
    int32_t movie_get_frame_info(MediaHandle movie, MovieFrame* frame) override;
    int32_t movie_lock_frame(MediaHandle movie, MovieFrame* frame) override;
    void reserved_42() override;
    void movie_unlock_frame(MediaHandle movie, MovieFrame* frame) override;
    float movie_get_volume(MediaHandle movie) override;
    void movie_set_volume(MediaHandle movie, float gain) override;
    void movie_get_buffer_records(MediaHandle movie, MovieBufferRecord* video, MovieBufferRecord* extra) override;
    int32_t movie_frame_buffer_size(MediaHandle movie, MovieBufferRecord* video, MovieBufferRecord* extra) override;
    void movie_attach_buffer(MediaHandle movie, const MovieBufferRecord* video, const MovieBufferRecord* extra,
                             void* memory, int32_t size) override;
    void movie_detach_buffer(MediaHandle movie) override;
    void reserved_50() override;
    void movie_prepare(MediaHandle movie) override;
    void media_update() override;
    void media_sync() override;
    void reserved_54() override;

    void* media_alloc(int32_t size, int32_t alignment) override;
    void media_free(void* memory) override;

    // Work sizes the stand-in asks for.
    static constexpr int32_t kPlayerWorkSize = 512;
    static constexpr int32_t kCuesheetWorkSize = 1024;
    static constexpr int32_t kMovieWorkSize = 4096;

private:
    struct SoundPlayer;
    struct Cuesheet;
    struct Movie;

    SoundPlayer* find_player(MediaHandle player, const char* operation);
    const SoundPlayer* find_player(MediaHandle player) const;
    Movie* find_movie(MediaHandle movie, const char* operation);
    void record(const std::string& line);

    std::map<MediaHandle, std::unique_ptr<SoundPlayer>> players_;
    std::map<MediaHandle, std::unique_ptr<Cuesheet>> cuesheets_;
    std::map<MediaHandle, std::unique_ptr<Movie>> movies_;
    std::map<std::string, MovieScript> scripts_;
    std::map<void*, int32_t> blocks_;
    std::vector<std::string> calls_;
    uint64_t dropped_calls_ = 0;
    uint64_t update_count_ = 0;
    uint64_t sync_count_ = 0;
    int32_t refused_frames_ = 0;
};
