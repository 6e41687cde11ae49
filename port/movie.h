// The movie task "MOVIE": plays one full-screen movie at a time through the host's movie
// player. Each decoded frame arrives as three 8-bit planes (luminance, then two chroma planes
// at half width and height), goes through two alternating pixel buffers into three textures
// and is drawn as one chained sprite. While a movie plays, render passes 0 and 7 are off.
#pragma once

#include <cstdint>
#include <string>

#include "port/task.h"

class MediaInterface;
struct MovieFrame;
struct SprArgs;
struct TEXTURE;

// The long-lived objects of the movie, made by the start-up list and freed by the teardown list.
void movie_task_create();
void movie_task_destroy();

// What a caller hands to start_movie.
struct MovieRequest {
    std::string file_name;  // the ".sfd" name; empty means no movie
    // Target rectangle in the coordinates of the resolution mode.
    float x = 0.0f;
    float y = 0.0f;
    float width = 1280.0f;
    float height = 768.0f;
    int32_t resolution_mode = 9;
    float scale = -1.0f;  // 0 or below: fill the rectangle
};

enum MoviePhase : int32_t {
    MOVIE_PHASE_OPEN = 0,
    MOVIE_PHASE_PREPARING = 1,
    MOVIE_PHASE_PLAYING = 2,
    MOVIE_PHASE_FINISHED = 3,
};

class TaskMovie : public Task {
public:
    TaskMovie() = default;
    ~TaskMovie() override = default;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override {}

    MovieRequest request;
    int32_t play_phase = MOVIE_PHASE_OPEN;
    int32_t texture_width = 1280;
    int32_t texture_height = 768;
    TEXTURE* planes[2][3] = {};  // per set: luminance, first chroma, second chroma
    int32_t plane_ready[2] = {};
    int32_t current_set = 0;
    uint32_t pixel_buffers[2] = {};
    int32_t buffer_size = 1280 * 768 + 2 * (1280 * 768 / 4);
    void* player = nullptr;       // the host's movie player; null when none
    void* player_work = nullptr;  // host memory of the player
    void* frame_buffer = nullptr; // host memory the player decodes into
    int32_t player_status = 0;
    int32_t shown_width = 1280;
    int32_t shown_height = 768;
    float volume = 1.0f;
    MediaInterface* media = nullptr;  // the host's interface, taken at init

private:
    void open_player();
    void close_player();
    void upload_frame(const MovieFrame& frame);
    void apply_volume();
};

// The player token is the title flow's stand-in object; the task does not look at it.
bool start_movie(void* token, const MovieRequest& request);
bool stop_movie(void* token);
void stop_movie_now();
bool is_movie_playing();
// Sets the movie's volume factor; the first value is not read.
void set_movie_param(float unused, float value);

// The one movie task; null before movie_task_create.
TaskMovie* movie_task();

// The file a movie name is played from: the data path and then the media path joined with
// "/" and the name, the first ".sfd" replaced by ".usm" and the path ended there, whichever
// exists first; the name unchanged when neither does.
std::string movie_find_file(const std::string& name);

// Where the three planes of a frame go in a pixel buffer: one after another from offset 0,
// each copied only while all planes up to it fit into the buffer.
struct MoviePlaneLayout {
    int64_t offset[3];
    bool copied[3];
};
MoviePlaneLayout movie_copy_planes(uint8_t* dest, int32_t buffer_size, const MovieFrame& frame);

// The sprite of one plane (0 luminance, 1 and 2 chroma) of a shown_width x shown_height
// picture, placed in the request's rectangle.
void movie_plane_sprite(const MovieRequest& request, int32_t plane, int32_t shown_width, int32_t shown_height,
                        TEXTURE* texture, SprArgs* out);
