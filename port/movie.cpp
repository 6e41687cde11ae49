/*
 * Plays one movie at a time through a single task object that start_movie restarts with a new
 * request. The task's ctrl steps through the phases open, preparing, playing and finished, driving
 * the media interface's player and copying each decoded picture through a pixel buffer into three
 * textures, one per plane. Its disp then draws the set last uploaded as three linked sprites, so
 * the two share current_set, plane_ready and the shown size. movie_task_create has to come before
 * start_movie, and dest gives back what init and open_player obtained.
 */
#include "port/movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/sound/sound.h"
#include "fw/prj/prj_fs.h"
#include "port/gl/ktgl.h"
#include "port/media_interface.h"
#include "port/module_entry.h"
#include "port/platform_system.h"

namespace {

// Null before movie_task_create and after movie_task_destroy, so the functions below test it
// first.
TaskMovie* g_movie = nullptr;

// The first of six ids, counted as set * 3 + plane: set 1, plane 2 gets 0x24000005.
constexpr uint32_t kMovieTextureId = 0x24000000;
constexpr int32_t kMovieAlignment = 16;
// Levels are in tenths of a decibel (see apply_volume), so this is -96 dB; it and anything lower
// count as silence.
constexpr int32_t kSilentLevel = -960;
// The stream port whose level the movie follows.
constexpr int32_t kMovieSoundPort = 0;
// Sprite set-up of the planes: centred, mirrored vertically, behind the menus, in the
// colour-conversion draw mode.
constexpr uint32_t kMovieSpriteFlags = SPR_ANCHOR_C | SPR_FLIP_Y;
constexpr int32_t kMovieDrawLayer = 3;
constexpr int32_t kMovieDrawMode = 46;

bool is_end_status(int32_t status) { return status == MOVIE_STATUS_PLAY_ENDED || status == MOVIE_STATUS_ERROR; }

// Plane size of a picture: the chroma planes are half in each direction.
void plane_size(int32_t plane, int32_t width, int32_t height, int32_t* w, int32_t* h)
{
    *w = plane == 0 ? width : width / 2;
    *h = plane == 0 ? height : height / 2;
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------

void movie_task_create()
{
    if (!g_movie) g_movie = new TaskMovie();
}

void movie_task_destroy()
{
    delete g_movie;
    g_movie = nullptr;
}

TaskMovie* movie_task() { return g_movie; }

// Refuses an empty name and a movie already running. The request is stored only once the task has
// started, so a refused start leaves the earlier request and volume as they were.
bool start_movie(void*, const MovieRequest& request)
{
    if (!g_movie || request.file_name.empty() || is_task_alive(g_movie)) return false;
    if (!start_task(g_movie, "MOVIE")) return false;
    g_movie->request = request;
    g_movie->volume = 1.0f;
    return true;
}

// Answers true even when there was nothing to stop.
bool stop_movie(void*)
{
    stop_movie_now();
    return true;
}

void stop_movie_now()
{
    if (g_movie) kill_task(g_movie);
}

bool is_movie_playing() { return g_movie && is_task_alive(g_movie); }

// The first argument is ignored. The value only decides between silence (about 0) and sound; the
// loudness itself comes from the sound stream's level in apply_volume.
void set_movie_param(float, float value)
{
    if (g_movie) g_movie->volume = value;
}

// ---- file and planes -------------------------------------------------------------------

std::string movie_find_file(const std::string& name)
{
    // The first root that has the file wins. A name with ".sfd" is looked up as ".usm": "a.sfd"
    // becomes root/a.usm. When neither root has it, the name goes back unchanged, with its own
    // extension.
    for (int index = 0; index < 2; ++index) {
        const char* root = get_root_path(index);
        if (!root) continue;
        std::string path = std::string(root) + "/" + name;
        const size_t at = path.find(".sfd");
        if (at != std::string::npos) {
            path.resize(at);
            path += ".usm";
        }
        if (prj::file_exists(path)) return path;
    }
    return name;
}

// Lays the planes end to end. Offsets are worked out even for a plane that is not copied or with a
// null dest, so the caller can test them against the buffer. Sizes 100, 25 and 25 give offsets 0,
// 100 and 125; in a buffer of 130 the third plane would end at 150 and is left out.
MoviePlaneLayout movie_copy_planes(uint8_t* dest, int32_t buffer_size, const MovieFrame& frame)
{
    MoviePlaneLayout layout{};
    int64_t end = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const MoviePlane& source = frame.planes[plane];
        layout.offset[plane] = end;
        end += source.size;
        // A plane is copied only when it and every plane before it fit into the buffer.
        if (dest && source.address && end <= buffer_size) {
            std::memcpy(dest + layout.offset[plane], source.address, source.size);
            layout.copied[plane] = true;
        }
    }
    return layout;
}

void movie_plane_sprite(const MovieRequest& request, int32_t plane, int32_t shown_width, int32_t shown_height,
                        TEXTURE* texture, SprArgs* out)
{
    int32_t w = 0;
    int32_t h = 0;
    plane_size(plane, shown_width, shown_height, &w, &h);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);

    float scale = 0.0f;
    float source[4] = {0.0f, 0.0f, fw, fh};
    if (request.scale <= 0.0f) {
        // Fill the rectangle: the larger scale covers it, the plane is cut to it, centred.
        scale = std::max(request.height / fh, request.width / fw);
        source[2] = request.width / scale;
        source[3] = request.height / scale;
        source[0] = (fw - source[2]) * 0.5f;
        source[1] = (fh - source[3]) * 0.5f;
    } else {
        // Chroma planes have half the size, so they need twice the scale to lie exactly over the
        // luminance.
        scale = plane == 0 ? request.scale : request.scale * 2.0f;
    }

    SprArgs args;
    args.texture = texture;
    std::memcpy(args.tex_rect, source, sizeof source);
    args.size[0] = source[2];
    args.size[1] = source[3];
    args.state |= 3;
    // The sprite is anchored at its centre, so it is placed at the middle of the rectangle.
    args.position[0] = request.x + request.width * 0.5f;
    args.position[1] = request.y + request.height * 0.5f;
    args.scale[0] = scale;
    args.scale[1] = scale;
    args.resolution_mode = request.resolution_mode;
    args.size_resolution_mode = request.resolution_mode;
    args.flags = kMovieSpriteFlags;
    args.layer = kMovieDrawLayer;
    args.shader = kMovieDrawMode;
    *out = args;
}

// ---- the task --------------------------------------------------------------------------

bool TaskMovie::init()
{
    // Passes 0 and 7 stay off while the task holds its resources; dest turns them on again.
    set_render_pass_enable(0, 0);
    set_render_pass_enable(7, 0);
    // With an unpack buffer bound, GL reads a texture's data pointer as an offset into it, so a
    // null would no longer mean "no data".
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (int32_t set = 0; set < 2; ++set) {
        for (int32_t plane = 0; plane < 3; ++plane) {
            int32_t w = 0;
            int32_t h = 0;
            plane_size(plane, texture_width, texture_height, &w, &h);
            planes[set][plane] =
                create_texture_rect(kMovieTextureId + static_cast<uint32_t>(set * 3 + plane), GL_LUMINANCE8, w, h, 0, nullptr);
        }
    }
    KTGLtexture::gen_buffers(2, pixel_buffers);
    for (uint32_t buffer : pixel_buffers) {
        // Only reserves the storage; upload_frame fills it for each picture.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, buffer_size, nullptr, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Keeps disp from drawing a set before its first upload.
    plane_ready[0] = plane_ready[1] = 0;
    shown_width = texture_width;
    shown_height = texture_height;
    current_set = 0;
    player_status = 0;
    play_phase = MOVIE_PHASE_OPEN;
    media = module_media_interface();
    return true;
}

// Leaves the open phase on every path. After a failure the phase is finished, and close_player
// later frees whatever was obtained up to then.
void TaskMovie::open_player()
{
    if (request.file_name.empty()) {
        // Nothing to open: the first playing frame ends the task.
        play_phase = MOVIE_PHASE_PLAYING;
        return;
    }
    if (!media) {
        play_phase = MOVIE_PHASE_FINISHED;
        return;
    }
    const int32_t work_size = media->media_work_size();
    player_work = work_size > 0 ? media->media_alloc(work_size, kMovieAlignment) : nullptr;
    player = media->movie_create(player_work, work_size);
    if (!player) {
        play_phase = MOVIE_PHASE_FINISHED;
        return;
    }
    const std::string path = movie_find_file(request.file_name);
    media->movie_set_file(player, nullptr, path.c_str());
    media->movie_prepare(player);
    play_phase = MOVIE_PHASE_PREPARING;
}

// Does one phase's work per call and returns true in the same call that reaches the finished
// phase. The preparing phase is entered only with media and player set, so it uses both unchecked.
bool TaskMovie::ctrl()
{
    switch (play_phase) {
    case MOVIE_PHASE_OPEN:
        open_player();
        break;

    case MOVIE_PHASE_PREPARING: {
        const int32_t status = media->movie_get_status(player);
        // The buffer's size is known only from the prepared player's records. It must be attached
        // before the player starts.
        if (status == MOVIE_STATUS_PREPARED && !frame_buffer) {
            MovieBufferRecord video{};
            MovieBufferRecord extra{};
            media->movie_get_buffer_records(player, &video, &extra);
            const int32_t size = media->movie_frame_buffer_size(player, &video, &extra);
            frame_buffer = size > 0 ? media->media_alloc(size, kMovieAlignment) : nullptr;
            if (frame_buffer) {
                media->movie_attach_buffer(player, &video, &extra, frame_buffer, size);
                media->movie_start(player);
                play_phase = MOVIE_PHASE_PLAYING;
            } else {
                play_phase = MOVIE_PHASE_FINISHED;
            }
        } else if (is_end_status(status)) {
            // A movie that cannot be prepared (missing file, bad data) ends here.
            play_phase = MOVIE_PHASE_FINISHED;
        }
        media->media_update();
        media->media_sync();
        break;
    }

    case MOVIE_PHASE_PLAYING: {
        // Must come before any use of media: a request with an empty name arrives here with no
        // player and possibly no media interface.
        if (!planes[1][2] || request.file_name.empty() || !player) {
            play_phase = MOVIE_PHASE_FINISHED;
            break;
        }
        media->media_update();
        media->media_sync();
        MovieFrame frame{};
        // Without a new picture nothing changes, and disp goes on drawing the previous one. The
        // lock is held across the upload because the planes are read from the frame's own
        // addresses.
        if (media->movie_get_frame_info(player, &frame) == 1 && media->movie_lock_frame(player, &frame) == 1) {
            // Keeps the picture within the size the textures and buffers were set up for.
            shown_width = std::clamp(frame.width, 0, texture_width);
            shown_height = std::clamp(frame.height, 0, texture_height);
            upload_frame(frame);
            media->movie_unlock_frame(player, &frame);
        }
        player_status = media->movie_get_status(player);
        apply_volume();
        if (is_end_status(player_status)) play_phase = MOVIE_PHASE_FINISHED;
        break;
    }

    default:
        break;
    }
    return play_phase == MOVIE_PHASE_FINISHED;
}

void TaskMovie::upload_frame(const MovieFrame& frame)
{
    // Switches between 0 and 1, so the set drawn until now is left intact while the other is
    // filled. The first picture goes to set 1.
    current_set ^= 1;
    const int32_t set = current_set;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixel_buffers[set]);
    auto* memory = static_cast<uint8_t*>(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY));
    const MoviePlaneLayout layout = movie_copy_planes(memory, buffer_size, frame);
    plane_ready[set] = 1;
    // GL refuses to read texture data from a buffer that is still mapped, so this precedes the
    // uploads.
    if (memory) glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);

    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t w = 0;
        int32_t h = 0;
        plane_size(plane, shown_width, shown_height, &w, &h);
        // A texture is defined only from bytes inside the buffer.
        if (layout.offset[plane] + int64_t{w} * h > buffer_size) continue;
        TEXTURE* texture = planes[set][plane];
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture ? texture->gl_name : 0);
        // The last argument is a byte offset into the bound buffer, not an address. For tightly
        // packed 1280x720 planes the offsets are 0, 921600 and 1152000.
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, static_cast<int32_t>(GL_LUMINANCE8), w, h, 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(static_cast<uintptr_t>(layout.offset[plane])));
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    // Left bound, it would turn the data pointers of later texture uploads into offsets.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

// Turns the stream's level into a linear gain, 10 to the power level / 200: 0 gives 1, -60 about
// 0.5, -960 gives 0. Levels above 0 are cut to 0, so the movie is never amplified. The player is
// told only when the gain differs.
void TaskMovie::apply_volume()
{
    int32_t level = kSilentLevel;
    if (std::fabs(volume) > 0.000001f) level = std::max(get_sound_stream_level(kMovieSoundPort), kSilentLevel);
    if (level > 0) level = 0;
    const float gain = level <= kSilentLevel ? 0.0f : std::pow(10.0f, static_cast<float>(level) / 200.0f);
    if (gain != media->movie_get_volume(player)) media->movie_set_volume(player, gain);
}

void TaskMovie::disp()
{
    if (play_phase != MOVIE_PHASE_PLAYING || !plane_ready[current_set]) return;
    if (shown_width < 2 || shown_height < 2) return;  // no picture to scale
    SprArgs* stored[3] = {};
    for (int32_t plane = 0; plane < 3; ++plane) {
        SprArgs args;
        movie_plane_sprite(request, plane, shown_width, shown_height, planes[current_set][plane], &args);
        stored[plane] = spr_put(args);
    }
    // The chroma sprites ride on the luminance sprite: one quad with three textures.
    if (stored[1] && stored[2]) stored[1]->link(stored[2]);
    if (stored[0] && stored[1]) stored[0]->link(stored[1]);
}

// The order matters: the player is stopped and detached before its frame buffer is freed, and
// destroyed before the work memory it was created on. The work memory is tested separately because
// it can exist without a player when creation failed. Clearing the pointers makes a second call
// harmless.
void TaskMovie::close_player()
{
    if (media && player) {
        media->movie_stop(player);
        if (frame_buffer) {
            media->movie_detach_buffer(player);
            media->media_free(frame_buffer);
        }
        media->movie_destroy(player);
    }
    if (media && player_work) media->media_free(player_work);
    player = nullptr;
    player_work = nullptr;
    frame_buffer = nullptr;
}

// The player is closed first, then the textures and buffers go, and last the render passes come
// back on.
bool TaskMovie::dest()
{
    close_player();
    for (auto& set : planes) {
        for (TEXTURE*& texture : set) {
            release_texture(texture);
            texture = nullptr;
        }
    }
    glDeleteBuffers(2, pixel_buffers);
    pixel_buffers[0] = pixel_buffers[1] = 0;
    set_render_pass_enable(7, 1);
    set_render_pass_enable(0, 1);
    return true;
}
