/*
 * Answers sound and movie calls from records kept in maps under their handles, with no engine
 * behind them. A player or movie call looks its handle up through find_player or find_movie, then
 * reads or changes the record; an unknown handle gets a log line and a neutral answer. Starting
 * and preparing only set a status: playback advances in sound_service and media_update, one step
 * per call. A movie needs its file set, a prepare, updates until it is prepared, a start, and a
 * buffer attached before the first lock; after that each unlock lets the next update produce
 * another frame.
 */
#include "host/host_media.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The call log keeps this many lines; later calls are counted as dropped.
constexpr size_t kMaxCallLines = 10000;

// True for a regular file only, so a directory is refused even though stat succeeds on it. Null is
// tested first, as movie_set_file passes its path on unchecked.
bool path_exists(const char* path)
{
    struct stat st {};
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string text_of(const char* text) { return text ? text : "(null)"; }

// Keeps an object under its address, which is the handle the module gets.
template <class T>
MediaHandle keep(std::map<MediaHandle, std::unique_ptr<T>>& objects, std::unique_ptr<T> object)
{
    // The address is read before the move, which leaves the pointer empty. The map owns the object
    // through a pointer, so the handle stays valid until its entry is erased, whatever else is
    // added or removed.
    MediaHandle handle = object.get();
    objects[handle] = std::move(object);
    return handle;
}

// Bytes of the three planes of a frame: luminance, then two chroma planes of half size.
struct PlaneSizes {
    int64_t luminance;
    int64_t chroma;
    int64_t total() const { return luminance + 2 * chroma; }
};

PlaneSizes plane_sizes(int32_t width, int32_t height)
{
    // A size that is zero or negative gives empty planes, so callers never work with negative byte
    // counts.
    if (width <= 0 || height <= 0) return {0, 0};
    // Widening comes before the multiplication, so a large picture does not overflow 32 bits.
    // Chroma halves are rounded down: 5 by 3 gives 15 luminance bytes and 2 * 1 = 2 per chroma
    // plane, 19 in total.
    return {int64_t{width} * height, int64_t{width / 2} * (height / 2)};
}

// The cue names of a cue sheet: "CUES", a 32-bit count, then each name with its zero byte,
// all inside the given size. False for anything else.
bool parse_cuesheet(const void* data, int32_t size, std::vector<std::string>* cues)
{
    // Eight bytes are the tag and the count; testing this first keeps both reads below inside the
    // data.
    if (!data || size < 8) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "CUES", 4) != 0) return false;
    uint32_t count = 0;
    // Copied rather than read through a cast pointer, because the data may start at any address.
    std::memcpy(&count, bytes + 4, 4);
    size_t at = 8;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        // The search for the zero byte is bounded by what remains of the sheet, and an exhausted
        // sheet gives null. A count larger than the names present therefore fails here instead of
        // reading on.
        const void* end = at < size_t(size) ? std::memchr(bytes + at, 0, size_t(size) - at) : nullptr;
        if (!end) return false;
        const size_t length = size_t(static_cast<const uint8_t*>(end) - (bytes + at));
        names.emplace_back(reinterpret_cast<const char*>(bytes + at), length);
        // Steps over the name and its zero byte. In an 11-byte sheet with the one name "ab", the
        // name starts at 8, its zero is at 10, the length is 2 and the position ends at 11.
        at += length + 1;
    }
    // Handed over only after the whole sheet has parsed, so a refused sheet leaves the caller's
    // list untouched. Null asks for the check alone, as sound_cuesheet_work_size does.
    if (cues) *cues = std::move(names);
    return true;
}

}  // namespace

// State of one sound player. A non-empty cue takes precedence over the file when the player
// starts, and status moves on in sound_service except where a start or an immediate stop sets it.
struct HostMedia::SoundPlayer {
    SoundPlayerConfig config{};
    void* work = nullptr;
    std::string cue;
    MediaHandle cuesheet = nullptr;
    std::string file;
    int32_t status = SOUND_STATUS_STOPPED;
    bool paused = false;
    // Set by an ordinary stop and carried out by the next sound_service; a new start or an
    // immediate stop clears it.
    bool stop_pending = false;
    int32_t frames_left = 0;  // -1: until stopped
    float volume = 1.0f;
    float parameter = 0.0f;
    std::map<std::string, float> controls;
    int32_t settings[6] = {};  // format, channels, sample rate, (file), loop, priority
};

// A registered sheet. The names are copies made while parsing, so looking up a cue does not read
// the caller's data again.
struct HostMedia::Cuesheet {
    const void* data = nullptr;
    int32_t size = 0;
    void* work = nullptr;
    std::vector<std::string> cues;
};

// State of one movie player. The script is a copy taken when the file is set, and the buffer
// belongs to the module: it is written to here but not freed.
struct HostMedia::Movie {
    void* work = nullptr;
    std::string path;
    MovieScript script;
    bool found = false;  // a script or an existing file stands behind the path
    int32_t status = MOVIE_STATUS_STOPPED;
    int32_t prepare_left = 0;
    // The number the next decoded frame will get, while current is the number of the frame last
    // decoded, or -1 before the first.
    int32_t next_frame = 0;
    int32_t current = -1;
    // A decoded frame is waiting to be fetched. It stays true while the frame is locked and falls
    // at the unlock, which is what lets media_update go on.
    bool available = false;
    bool locked = false;
    float volume = 1.0f;
    uint8_t* buffer = nullptr;
    int32_t buffer_size = 0;
};

// The call log's room is taken at once, so that a frame that adds a line never moves the log.
HostMedia::HostMedia() { calls_.reserve(kMaxCallLines); }

// Players, sheets and movies are freed by their maps, but blocks_ holds raw pointers from
// media_alloc that need an explicit free. The work memory given at creation is left to its owner.
HostMedia::~HostMedia()
{
    // What the module left allocated goes with the stand-in.
    for (auto& block : blocks_) std::free(block.first);
}

// A second script for the same path replaces the first. Movies copy their script in
// movie_set_file, so a script has to be registered before that call to have an effect on it.
void HostMedia::script_movie(const std::string& path, const MovieScript& script) { scripts_[path] = script; }

void HostMedia::record(const std::string& line)
{
    if (calls_.size() < kMaxCallLines) calls_.push_back(line);
    else ++dropped_calls_;
}

// The quiet lookup behind the const queries: an unknown handle gives null without a log line, so
// inspecting a player does not alter the log.
const HostMedia::SoundPlayer* HostMedia::find_player(MediaHandle player) const
{
    auto it = players_.find(player);
    return it == players_.end() ? nullptr : it->second.get();
}

// The lookup for module calls. A miss is logged under the operation's name and gives null, so
// callers need only return or answer a default.
HostMedia::SoundPlayer* HostMedia::find_player(MediaHandle player, const char* operation)
{
    auto it = players_.find(player);
    if (it != players_.end()) return it->second.get();
    record(std::string(operation) + " unknown player");
    return nullptr;
}

HostMedia::Movie* HostMedia::find_movie(MediaHandle movie, const char* operation)
{
    auto it = movies_.find(movie);
    if (it != movies_.end()) return it->second.get();
    record(std::string(operation) + " unknown movie");
    return nullptr;
}

// The text belongs to the player: the pointer holds only until the cue is changed or the player is
// destroyed.
const char* HostMedia::sound_player_cue(MediaHandle player) const
{
    const SoundPlayer* p = find_player(player);
    return p ? p->cue.c_str() : nullptr;
}

const char* HostMedia::sound_player_file(MediaHandle player) const
{
    const SoundPlayer* p = find_player(player);
    return p ? p->file.c_str() : nullptr;
}

float HostMedia::sound_player_volume(MediaHandle player) const
{
    const SoundPlayer* p = find_player(player);
    return p ? p->volume : 0.0f;
}

// Searches all registered sheets for an exact match, whichever sheet the player was given with its
// cue.
bool HostMedia::holds_cue(const std::string& cue) const
{
    for (const auto& entry : cuesheets_) {
        const auto& cues = entry.second->cues;
        if (std::find(cues.begin(), cues.end(), cue) != cues.end()) return true;
    }
    return false;
}

// ---- sound engine ----------------------------------------------------------------------

int32_t HostMedia::sound_player_work_size(const SoundPlayerConfig* config)
{
    return config ? kPlayerWorkSize : 0;
}

MediaHandle HostMedia::sound_player_create(const SoundPlayerConfig* config, void* work, int32_t work_size)
{
    // The work memory must be at least the size sound_player_work_size answers. It is kept with
    // the player but its contents are not touched; the state lives in the record.
    if (!config || !work || work_size < kPlayerWorkSize) {
        record("sound_player_create refused");
        return nullptr;
    }
    auto player = std::make_unique<SoundPlayer>();
    player->config = *config;
    player->work = work;
    MediaHandle handle = keep(players_, std::move(player));
    record("sound_player_create");
    return handle;
}

void HostMedia::sound_player_destroy(MediaHandle player)
{
    if (!find_player(player, "sound_player_destroy")) return;
    players_.erase(player);
    record("sound_player_destroy");
}

int32_t HostMedia::sound_player_get_status(MediaHandle player)
{
    SoundPlayer* p = find_player(player, "sound_player_get_status");
    return p ? p->status : SOUND_STATUS_STOPPED;
}

// Runs the same parser as registration, so data that would be refused there already answers 0
// here.
int32_t HostMedia::sound_cuesheet_work_size(const void* data, int32_t size, const void*, int32_t)
{
    return parse_cuesheet(data, size, nullptr) ? kCuesheetWorkSize : 0;
}

MediaHandle HostMedia::sound_cuesheet_register(const void* data, int32_t size, const void*, int32_t, void* work,
                                               int32_t work_size)
{
    auto sheet = std::make_unique<Cuesheet>();
    // The work memory is checked before the sheet is parsed. On any refusal the half-built record
    // is dropped and nothing is registered.
    if (!work || work_size < kCuesheetWorkSize || !parse_cuesheet(data, size, &sheet->cues)) {
        record("sound_cuesheet_register refused");
        return nullptr;
    }
    // The data stays the caller's and in place until the sheet is released.
    sheet->data = data;
    sheet->size = size;
    sheet->work = work;
    MediaHandle handle = keep(cuesheets_, std::move(sheet));
    record("sound_cuesheet_register " + std::to_string(size));
    return handle;
}

// Players naming a cue of this sheet are left alone: one already playing runs on, but its next
// start fails unless another registered sheet holds the cue.
void HostMedia::sound_cuesheet_release(MediaHandle cuesheet)
{
    if (cuesheets_.erase(cuesheet) == 0) {
        record("sound_cuesheet_release unknown cue sheet");
        return;
    }
    record("sound_cuesheet_release");
}

void HostMedia::sound_player_attach_control(MediaHandle player, const char* name)
{
    SoundPlayer* p = find_player(player, "sound_player_attach_control");
    if (!p || !name) return;
    // Attaching a name twice keeps the value it already has, since emplace does not overwrite an
    // existing entry.
    p->controls.emplace(name, 0.0f);
    record("sound_player_attach_control " + std::string(name));
}

void HostMedia::sound_player_detach_control(MediaHandle player, const char* name)
{
    SoundPlayer* p = find_player(player, "sound_player_detach_control");
    if (!p || !name) return;
    p->controls.erase(name);
    record("sound_player_detach_control " + std::string(name));
}

// The file set earlier is kept. A null name empties the cue, so the next start falls back to that
// file.
void HostMedia::sound_player_set_cue(MediaHandle player, MediaHandle cuesheet, const char* cue_name)
{
    SoundPlayer* p = find_player(player, "sound_player_set_cue");
    if (!p) return;
    p->cuesheet = cuesheet;
    p->cue = cue_name ? cue_name : "";
    record("sound_player_set_cue " + text_of(cue_name));
}

void HostMedia::sound_player_set_volume(MediaHandle player, float gain)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_volume")) p->volume = gain;
}

void HostMedia::sound_player_start(MediaHandle player)
{
    SoundPlayer* p = find_player(player, "sound_player_start");
    if (!p) return;
    // Without this, a stop requested just before would end the new playback at the next service.
    p->stop_pending = false;
    if (!p->cue.empty() && !holds_cue(p->cue)) {
        // No registered sheet holds the cue: nothing sounds.
        p->status = SOUND_STATUS_STOPPED;
        record("sound_player_start unknown cue " + p->cue);
    } else if (!p->cue.empty()) {
        p->status = SOUND_STATUS_PREPARING;
        // The length is counted down by sound_service only once the player is playing.
        p->frames_left = kCueFrames;
        record("sound_player_start " + p->cue);
    } else if (path_exists(p->file.c_str())) {
        p->status = SOUND_STATUS_PREPARING;
        p->frames_left = -1;
        record("sound_player_start " + p->file);
    } else {
        // Nothing to play: the player stays stopped.
        p->status = SOUND_STATUS_STOPPED;
        record("sound_player_start nothing to play");
    }
}

// Players that are already stopped or ended keep their status; only one preparing or playing gets
// a pending stop.
void HostMedia::sound_player_stop(MediaHandle player)
{
    SoundPlayer* p = find_player(player, "sound_player_stop");
    if (!p) return;
    // The status goes to stopped with the next service.
    if (p->status == SOUND_STATUS_PREPARING || p->status == SOUND_STATUS_PLAYING) p->stop_pending = true;
    record("sound_player_stop");
}

// Unlike the ordinary stop, the status changes within this call, and a stop still pending is
// dropped because nothing is left for it to do.
void HostMedia::sound_player_stop_now(MediaHandle player)
{
    SoundPlayer* p = find_player(player, "sound_player_stop_now");
    if (!p) return;
    p->status = SOUND_STATUS_STOPPED;
    p->stop_pending = false;
    record("sound_player_stop_now");
}

void HostMedia::sound_player_reset_parameters(MediaHandle player)
{
    if (SoundPlayer* p = find_player(player, "sound_player_reset_parameters")) p->parameter = 0.0f;
}

// Parameter values are stored at once by both setters, so no work is left here beyond logging an
// unknown handle.
void HostMedia::sound_player_update(MediaHandle player) { find_player(player, "sound_player_update"); }

void HostMedia::sound_player_set_parameter(MediaHandle player, float value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_parameter")) p->parameter = value;
}

void HostMedia::sound_player_set_parameter_no_update(MediaHandle player, float value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_parameter_no_update")) p->parameter = value;
}

// Pausing leaves the status as it is, so a paused player can still report playing. A start does
// not lift the pause: the player then stays at preparing until it is resumed.
void HostMedia::sound_player_pause(MediaHandle player, int32_t pause)
{
    SoundPlayer* p = find_player(player, "sound_player_pause");
    if (!p) return;
    p->paused = pause != 0;
    record(std::string("sound_player_pause ") + (p->paused ? "1" : "0"));
}

void HostMedia::sound_player_set_control_value(MediaHandle player, const char* name, float value)
{
    SoundPlayer* p = find_player(player, "sound_player_set_control_value");
    if (!p || !name) return;
    auto it = p->controls.find(name);
    // Only a control attached before takes a value; other names are ignored rather than added.
    if (it != p->controls.end()) it->second = value;
}

int32_t HostMedia::sound_player_is_paused(MediaHandle player)
{
    SoundPlayer* p = find_player(player, "sound_player_is_paused");
    return p && p->paused ? 1 : 0;
}

// One service moves each player by at most one step. A cue of 30 frames is preparing after its
// start, playing after the first service, and ended after the 31st.
void HostMedia::sound_service()
{
    for (auto& entry : players_) {
        SoundPlayer& p = *entry.second;
        // Tested before the pause, so a paused player can still be stopped.
        if (p.stop_pending) {
            p.status = SOUND_STATUS_STOPPED;
            p.stop_pending = false;
        } else if (p.paused) {
            continue;
        } else if (p.status == SOUND_STATUS_PREPARING) {
            p.status = SOUND_STATUS_PLAYING;
        } else if (p.status == SOUND_STATUS_PLAYING && p.frames_left > 0 && --p.frames_left == 0) {
            // Reached only when the count falls from 1 to 0. A stream's -1 fails the test above
            // zero, so it is neither counted down nor ended.
            p.status = SOUND_STATUS_ENDED;
        }
    }
}

void HostMedia::reserved_22() { record("reserved_22"); }

void HostMedia::sound_player_set_format(MediaHandle player, int32_t value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_format")) p->settings[0] = value;
}

void HostMedia::sound_player_set_channels(MediaHandle player, int32_t value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_channels")) p->settings[1] = value;
}

void HostMedia::sound_player_set_sample_rate(MediaHandle player, int32_t value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_sample_rate")) p->settings[2] = value;
}

void HostMedia::sound_player_set_file(MediaHandle player, MediaHandle, const char* path)
{
    SoundPlayer* p = find_player(player, "sound_player_set_file");
    if (!p) return;
    p->file = path ? path : "";
    // The cue would otherwise win over the new file at the next start.
    p->cue.clear();
    record("sound_player_set_file " + text_of(path));
}

void HostMedia::sound_player_set_loop(MediaHandle player, int32_t value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_loop")) p->settings[4] = value;
}

void HostMedia::sound_player_set_priority(MediaHandle player, int32_t value)
{
    if (SoundPlayer* p = find_player(player, "sound_player_set_priority")) p->settings[5] = value;
}

// ---- movie player ----------------------------------------------------------------------

int32_t HostMedia::media_work_size() { return kMovieWorkSize; }

MediaHandle HostMedia::movie_create(void* work, int32_t work_size)
{
    if (!work || work_size < kMovieWorkSize) {
        record("movie_create refused");
        return nullptr;
    }
    auto movie = std::make_unique<Movie>();
    movie->work = work;
    MediaHandle handle = keep(movies_, std::move(movie));
    record("movie_create");
    return handle;
}

void HostMedia::movie_destroy(MediaHandle movie)
{
    if (!find_movie(movie, "movie_destroy")) return;
    movies_.erase(movie);
    record("movie_destroy");
}

void HostMedia::movie_set_file(MediaHandle movie, MediaHandle, const char* path)
{
    Movie* m = find_movie(movie, "movie_set_file");
    if (!m) return;
    m->path = path ? path : "";
    // A script is found by the exact path text and needs no file on disk. Without one, the default
    // script is used and the file's existence decides whether prepare can succeed.
    auto script = scripts_.find(m->path);
    if (script != scripts_.end()) {
        m->script = script->second;
        m->found = true;
    } else {
        m->script = MovieScript{};
        m->found = path_exists(path);
    }
    m->status = MOVIE_STATUS_STOPPED;
    record("movie_set_file " + m->path);
}

// Rewinds to the first frame and drops a fetched or waiting one, so a movie that was stopped or
// has ended must come through here before it can play again.
void HostMedia::movie_prepare(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_prepare");
    if (!m) return;
    m->status = MOVIE_STATUS_PREPARING;
    // A path with nothing behind it waits a single update and then reports the error status.
    m->prepare_left = m->found ? m->script.prepare_updates : 1;
    m->next_frame = 0;
    m->current = -1;
    m->available = m->locked = false;
    record("movie_prepare");
}

void HostMedia::movie_start(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_start");
    if (!m) return;
    // A start made while the movie is still preparing is logged but not remembered, so the caller
    // has to wait for the prepared status first.
    if (m->status == MOVIE_STATUS_PREPARED) m->status = MOVIE_STATUS_PLAYING;
    record("movie_start");
}

void HostMedia::movie_stop(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_stop");
    if (!m) return;
    m->status = MOVIE_STATUS_STOPPED;
    m->available = m->locked = false;
    record("movie_stop");
}

void HostMedia::reserved_34() { record("reserved_34"); }
void HostMedia::reserved_36() { record("reserved_36"); }
void HostMedia::reserved_37() { record("reserved_37"); }
void HostMedia::reserved_38() { record("reserved_38"); }
void HostMedia::reserved_42() { record("reserved_42"); }
void HostMedia::reserved_50() { record("reserved_50"); }
void HostMedia::reserved_54() { record("reserved_54"); }

// An unknown movie reports an error, where an unknown sound player reports stopped.
int32_t HostMedia::movie_get_status(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_get_status");
    return m ? m->status : MOVIE_STATUS_ERROR;
}

// Describes the waiting frame without consuming it: it can be asked repeatedly, and the frame
// still has to be locked and unlocked before the next one comes.
int32_t HostMedia::movie_get_frame_info(MediaHandle movie, MovieFrame* frame)
{
    Movie* m = find_movie(movie, "movie_get_frame_info");
    if (!m || !frame || !m->available) return 0;
    *frame = MovieFrame{};
    frame->width = m->script.width;
    frame->height = m->script.height;
    frame->number = m->current;
    return 1;
}

int32_t HostMedia::movie_lock_frame(MediaHandle movie, MovieFrame* frame)
{
    Movie* m = find_movie(movie, "movie_lock_frame");
    // Only one lock at a time, and only on a waiting frame.
    if (!m || !frame || !m->available || m->locked) return 0;
    const PlaneSizes sizes = plane_sizes(m->script.width, m->script.height);
    // The planes lie back to back from the start of the buffer, so their sum is what must fit:
    // 1280 by 720 needs 921600 + 2 * 230400 = 1382400 bytes. A refused frame stays available for
    // another attempt.
    if (!m->buffer || sizes.total() > m->buffer_size) {
        // The frame's planes do not fit the buffer the module attached.
        ++refused_frames_;
        record("movie_lock_frame refused " + std::to_string(m->current));
        return 0;
    }
    // The decoded picture: luminance carries the frame number, chroma is neutral grey.
    uint8_t* luminance = m->buffer;
    uint8_t* chroma_b = luminance + sizes.luminance;
    uint8_t* chroma_r = chroma_b + sizes.chroma;
    // Only the low byte of the number fits a sample, so frame 300 fills the plane with 44.
    std::memset(luminance, m->current & 0xFF, static_cast<size_t>(sizes.luminance));
    // One fill covers both chroma planes, because the second begins where the first ends.
    std::memset(chroma_b, 0x80, static_cast<size_t>(2 * sizes.chroma));

    *frame = MovieFrame{};
    frame->width = m->script.width;
    frame->height = m->script.height;
    frame->number = m->current;
    frame->planes[0] = {luminance, static_cast<uint32_t>(sizes.luminance), 0};
    frame->planes[1] = {chroma_b, static_cast<uint32_t>(sizes.chroma), 0};
    frame->planes[2] = {chroma_r, static_cast<uint32_t>(sizes.chroma), 0};
    m->locked = true;
    record("movie_lock_frame " + std::to_string(m->current));
    return 1;
}

// Ends the use of the frame and clears the way for the next one. Without a lock it does nothing,
// so a waiting frame cannot be skipped this way.
void HostMedia::movie_unlock_frame(MediaHandle movie, MovieFrame*)
{
    Movie* m = find_movie(movie, "movie_unlock_frame");
    if (!m || !m->locked) return;
    m->locked = false;
    m->available = false;
    record("movie_unlock_frame " + std::to_string(m->current));
}

float HostMedia::movie_get_volume(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_get_volume");
    return m ? m->volume : 0.0f;
}

void HostMedia::movie_set_volume(MediaHandle movie, float gain)
{
    Movie* m = find_movie(movie, "movie_set_volume");
    if (!m) return;
    m->volume = gain;
    record("movie_set_volume " + std::to_string(gain));
}

void HostMedia::movie_get_buffer_records(MediaHandle movie, MovieBufferRecord* video, MovieBufferRecord* extra)
{
    Movie* m = find_movie(movie, "movie_get_buffer_records");
    // The records are cleared before the movie is checked, so an unknown movie or a missing file
    // leaves zeroed records instead of old contents.
    if (video) *video = MovieBufferRecord{};
    if (extra) *extra = MovieBufferRecord{};
    if (!m || !m->found) return;
    if (video) *video = MovieBufferRecord{m->script.width, m->script.height, 1, 0};
}

int32_t HostMedia::movie_frame_buffer_size(MediaHandle movie, MovieBufferRecord* video, MovieBufferRecord*)
{
    Movie* m = find_movie(movie, "movie_frame_buffer_size");
    // A cleared record has no frames and so asks for no memory.
    if (!m || !video || video->frame_count <= 0) return 0;
    const int64_t size = plane_sizes(video->width, video->height).total() * video->frame_count;
    // A size beyond the 32-bit result answers 0 rather than a cut-off number.
    return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

void HostMedia::movie_attach_buffer(MediaHandle movie, const MovieBufferRecord*, const MovieBufferRecord*,
                                    void* memory, int32_t size)
{
    Movie* m = find_movie(movie, "movie_attach_buffer");
    if (!m) return;
    if (!memory || size <= 0) {
        record("movie_attach_buffer refused");
        return;
    }
    // Only the pointer is kept, so the memory has to stay in place until it is detached or the
    // movie is destroyed.
    m->buffer = static_cast<uint8_t*>(memory);
    m->buffer_size = size;
    record("movie_attach_buffer " + std::to_string(size));
}

void HostMedia::movie_detach_buffer(MediaHandle movie)
{
    Movie* m = find_movie(movie, "movie_detach_buffer");
    if (!m) return;
    m->buffer = nullptr;
    m->buffer_size = 0;
    // A waiting or locked frame goes with the buffer, since its planes would lie in memory no
    // longer attached.
    m->available = m->locked = false;
    record("movie_detach_buffer");
}

void HostMedia::media_update()
{
    ++update_count_;
    for (auto& entry : movies_) {
        Movie& m = *entry.second;
        if (m.status == MOVIE_STATUS_PREPARING) {
            // With two prepare updates the count goes 2, 1, 0 and the second call settles the
            // status. Zero or less settles at the first.
            if (--m.prepare_left <= 0)
                m.status = m.found && !m.script.error ? MOVIE_STATUS_PREPARED : MOVIE_STATUS_ERROR;
        } else if (m.status == MOVIE_STATUS_PLAYING && !m.locked && !m.available) {
            // The next frame is decoded once the last one has been fetched, at most one per update.
            if (m.next_frame < m.script.frames) {
                m.current = m.next_frame++;
                m.available = true;
            } else {
                // With 60 frames the numbers run from 0 to 59; the update after frame 59 is
                // unlocked comes here and ends the playback.
                m.available = false;
                m.status = MOVIE_STATUS_PLAY_ENDED;
            }
        }
    }
}

void HostMedia::media_sync() { ++sync_count_; }

// ---- memory ----------------------------------------------------------------------------

void* HostMedia::media_alloc(int32_t size, int32_t alignment)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32 and
    // is refused.
    if (size <= 0 || alignment <= 0 || (alignment & (alignment - 1)) != 0) {
        record("media_alloc refused " + std::to_string(size));
        return nullptr;
    }
    const size_t align = alignment < static_cast<int32_t>(sizeof(void*)) ? sizeof(void*) : static_cast<size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at 64 become 128. The log and blocks_ keep the size asked for.
    const size_t rounded = (static_cast<size_t>(size) + align - 1) / align * align;
    void* memory = std::aligned_alloc(align, rounded);
    if (!memory) {
        record("media_alloc failed " + std::to_string(size));
        return nullptr;
    }
    blocks_[memory] = size;
    record("media_alloc " + std::to_string(size));
    return memory;
}

void HostMedia::media_free(void* memory)
{
    if (!memory) return;
    auto it = blocks_.find(memory);
    if (it == blocks_.end()) {
        record("media_free unknown block");
        return;
    }
    // Logged before the erase, which makes the iterator invalid. Only addresses found in blocks_
    // reach free, so a second free of a block is just logged.
    record("media_free " + std::to_string(it->second));
    blocks_.erase(it);
    std::free(memory);
}
