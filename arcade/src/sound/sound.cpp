// The sound layer: ports, requests, cue players and cue sheets over the host's sound engine.
#include "arcade/src/sound/sound.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "arcade/src/sound/sound_systems.h"
#include "fw/prj/prj_assert.h"
#include "port/file.h"
#include "port/module_entry.h"
#include "port/module_heap.h"
#include "port/platform_system.h"

namespace {

// Queues sounds by name and plays them from a fixed pool of engine players, with all state held in
// the one SoundSystem behind g_sound. A play call only fills a request slot; idle_sound later
// moves it into a player slot, reads the engine's status back and recycles slots whose sound has
// ended. Cue sheets take their own path: a load starts a file read, and polling the wait call
// registers the finished data with the engine. The calls belong in the order create_sound_system,
// init_sound, use, shutdown_sound, destroy_sound_system, since most entry points do nothing until
// init_sound sets ready.
SoundSystem* g_sound = nullptr;

constexpr int32_t kFileAllocKind = 1;
constexpr int32_t kAlignment = 16;

MediaInterface* media() { return module_media_interface(); }

// The control count equals the length of SoundPlayerSlot::attached, so the name table and the
// engine player have room for the same number of controls. The same config must go to both the
// work size query and the create call.
SoundPlayerConfig cue_player_config()
{
    SoundPlayerConfig config{};
    config.setting_4 = 1;
    config.control_count = kSoundAttachedNames;
    config.setting_16 = 1;
    return config;
}

// kSoundPortNone is 6, one past the last port, so a slot that has been reset fails this test.
bool valid_port(int32_t port) { return port >= 0 && port < kSoundPortCount; }
bool has_text(const char* text) { return text && text[0] != '\0'; }
bool ready() { return g_sound && g_sound->ready; }
float clamp_volume(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Clearing the cue is what frees the slot; the other fields are put back so that no old id or port
// can match later.
void empty_request(SoundRequestSlot& r)
{
    r.id = 0;
    r.port = kSoundPortNone;
    r.cue.clear();
    r.volume = 0.0f;
    r.port_volume = 0.0f;
}

// Stops the players of `port` (every port but 0 when `all`) and empties their queued requests.
void stop_ports(int32_t port, bool all)
{
    if (!ready()) return;
    // With `all` set the port argument is ignored and port 0 is spared, so system voices go on
    // through stop_sound_all.
    auto match = [&](int32_t p) { return all ? p != 0 : p == port; };
    // The stop is the engine's ordinary one, not the immediate one. The slot keeps its cue until
    // finish_if_ended sees a stopped or ended status in a later idle_sound.
    for (SoundPlayerSlot& s : g_sound->players)
        if (!s.cue.empty() && s.player && match(s.port)) media()->sound_player_stop(s.player);
    for (SoundRequestSlot& r : g_sound->requests)
        if (!r.cue.empty() && match(r.port)) empty_request(r);
}

// The first player of the port with the cue (any port when port is -1), or null.
SoundPlayerSlot* find_player(int32_t port, const char* cue)
{
    if (!ready() || !cue) return nullptr;
    // Slots are searched in pool order, not by age, so with two players on the same cue the lower
    // slot index wins.
    for (SoundPlayerSlot& s : g_sound->players)
        if (!s.cue.empty() && (port < 0 || s.port == port) && s.cue == cue) return &s;
    return nullptr;
}

// The result tells whether the layer is ready, not whether something was stopped: a bad port, a
// null cue or a cue that is not sounding also gives true.
bool stop_port_cue(int32_t port, const char* cue)
{
    if (!ready()) return false;
    if (!valid_port(port) || !cue) return true;
    if (SoundPlayerSlot* s = find_player(port, cue); s && s->player) media()->sound_player_stop(s->player);
    // Queued requests must go too, or the next idle_sound would start the cue that was just
    // stopped.
    for (SoundRequestSlot& r : g_sound->requests)
        if (!r.cue.empty() && r.port == port && r.cue == cue) empty_request(r);
    return true;
}

// Reads g_sound without a check, so callers test ready() first. The match is on the name as
// requested, not on the converted file path.
SoundCueSheetSlot* find_cuesheet(const char* name)
{
    if (!has_text(name)) return nullptr;
    for (SoundCueSheetSlot& c : g_sound->cuesheets)
        if (!c.name.empty() && c.name == name) return &c;
    return nullptr;
}

// The file a cue sheet is read from: the first "/sound/" becomes "/adx2_/" and the first
// ".csb" ".acb".
std::string cuesheet_path(const std::string& name)
{
    std::string path = name;
    // The replacement starts one past the match to keep the leading slash: "rom/sound/a.csb"
    // matches at 3, characters 4 to 8 are swapped, and the result is "rom/adx2_/a.acb". A name
    // starting with "sound/" has no slash before it and keeps its folder.
    if (size_t at = path.find("/sound/"); at != std::string::npos) path.replace(at + 1, 5, "adx2_");
    if (size_t at = path.find(".csb"); at != std::string::npos) path.replace(at, 4, ".acb");
    return path;
}

// Works on a slot in any stage, from a read still under way to a registered sheet, because each
// resource is tested before it is given back. Clearing the name makes the slot free for
// load_sound_cuesheet.
void release_cuesheet_slot(SoundCueSheetSlot& c)
{
    if (c.cuesheet) {
        // Whatever sounds may come from this sheet: every player goes at once.
        for (SoundPlayerSlot& s : g_sound->players) {
            if (s.player && !s.cue.empty()) media()->sound_player_stop_now(s.player);
            // The reset runs on silent slots as well, so no slot keeps a cue, id or attached
            // control from before the release.
            s.reset();
        }
        // The sheet was registered over c.data and c.work, so it is released before either block
        // is freed. The two blocks also come from different allocators: data from the module heap,
        // work from the engine.
        media()->sound_cuesheet_release(c.cuesheet);
        c.cuesheet = nullptr;
    }
    if (c.data) module_heap_free(kFileAllocKind, c.data);
    c.data = nullptr;
    if (c.work) media()->media_free(c.work);
    c.work = nullptr;
    c.name.clear();
    c.loaded = 0;
    c.file.close(true);
}

// A sheet the engine cannot take: the file is named and the run ends, as for a missing one.
void refuse_cuesheet(const SoundCueSheetSlot& c, const char* reason)
{
    if (platform_data_error_path()) return;  // said once, when the read ended
    std::string asked = c.file.asked_path();
    // rfind with position 0 can match only at the start, so this tests for a prefix: "./rom/a.acb"
    // is reported as "rom/a.acb", while a "./" further inside the path is left alone.
    if (asked.rfind("./", 0) == 0) asked.erase(0, 2);
    prj::print("%s: broken data, cue sheet refused\n", asked.c_str());
    file_fatal_data_error(asked.c_str(), reason);
}

// As the read ends (the boot may poll its sheets much later): a file the engine will not take
// is refused then.
void check_loaded_cuesheet(void* user, void* data)
{
    // The user pointer is the slot itself. Slots sit in an array inside SoundSystem, so the
    // address stays the same for as long as the system exists.
    const auto& c = *static_cast<const SoundCueSheetSlot*>(user);
    MediaInterface* m = media();
    const uint64_t size = c.file.get_size();
    if (!m) return;
    if (!data || size == 0) return refuse_cuesheet(c, "refused: an empty file");
    // The size test guards the cast to int32_t. A larger file is not refused here;
    // complete_cuesheet later marks it loaded without a sheet.
    if (size <= uint64_t(std::numeric_limits<int32_t>::max()) &&
        m->sound_cuesheet_work_size(data, int32_t(size), nullptr, 0) <= 0)
        refuse_cuesheet(c, "refused: not a cue sheet the sound engine takes");
}

// Registers the sheet from a copy of the file's bytes; without a sheet when anything fails.
void complete_cuesheet(SoundCueSheetSlot& c)
{
    // This pointer belongs to the file object, which is closed at the end of the function; the
    // engine is therefore given the copy in c.data.
    const void* bytes = c.file.get_data();
    const uint64_t size = c.file.get_size();
    MediaInterface* m = media();
    // An empty file is no cue sheet.
    if (m && (!bytes || size == 0) && c.file.state != kFileStateFailed) refuse_cuesheet(c, "refused: an empty file");
    // The engine takes 32-bit sizes: a larger file stays without a sheet.
    if (m && bytes && size > 0 && size <= uint64_t(std::numeric_limits<int32_t>::max())) {
        const ModuleHeapReading reading(c.file.get_archive_name(), c.file.get_name());
        c.data = module_heap_alloc(kFileAllocKind, size, "sound_cuesheet", kAlignment);
        if (c.data) {
            std::memcpy(c.data, bytes, size);
            const int32_t work_size = m->sound_cuesheet_work_size(c.data, int32_t(size), nullptr, 0);
            if (work_size <= 0) refuse_cuesheet(c, "refused: not a cue sheet the sound engine takes");
            // The code goes on after a refusal, so a size of zero or less must not reach the
            // allocator. A null work block then skips the registration and leads to the cleanup
            // below.
            c.work = work_size > 0 ? m->media_alloc(work_size, kAlignment) : nullptr;
            if (c.work) c.cuesheet = m->sound_cuesheet_register(c.data, int32_t(size), nullptr, 0, c.work, work_size);
        }
        // Covers a failure at any step: both blocks go back and their pointers are nulled, so
        // release_cuesheet_slot will not free them a second time.
        if (!c.cuesheet) {
            if (c.work) m->media_free(c.work);
            if (c.data) module_heap_free(kFileAllocKind, c.data);
            c.work = nullptr;
            c.data = nullptr;
        }
    }
    c.file.close(true);
    // Set on failure as well. It means that the work on this sheet is over and polling can end;
    // whether there is a sheet is told by c.cuesheet.
    c.loaded = 1;
}

}  // namespace

// ---- player slots ----

bool SoundPlayerSlot::attach_control(const char* name)
{
    // A name already attached is turned down, so each name takes at most one entry and one detach
    // is enough to undo it.
    if (!player || !name || is_control_attached(name)) return false;
    // Takes the first empty entry. With all eight in use the loop runs out and the engine is not
    // called, so the table and the engine stay in step.
    for (std::string& entry : attached) {
        if (!entry.empty()) continue;
        media()->sound_player_attach_control(player, name);
        entry = name;
        return true;
    }
    return false;
}

bool SoundPlayerSlot::detach_control(const char* name)
{
    if (!player || !name) return false;
    for (std::string& entry : attached) {
        if (entry.empty() || entry != name) continue;
        media()->sound_player_detach_control(player, name);
        entry.clear();
        return true;
    }
    return false;
}

bool SoundPlayerSlot::set_control_value(const char* name, float value)
{
    // Values are accepted only for names in the attached table; a control must go through
    // attach_control first, and again after a reset, which drops them all.
    if (!player || !name || !is_control_attached(name)) return false;
    media()->sound_player_set_control_value(player, name, value);
    // The update follows the setter here and in the volume, pause and parameter calls, so the
    // change is passed on to a sound already playing.
    media()->sound_player_update(player);
    return true;
}

bool SoundPlayerSlot::is_control_attached(const char* name) const
{
    if (!player || !name) return false;
    return std::any_of(std::begin(attached), std::end(attached),
                       [&](const std::string& e) { return !e.empty() && e == name; });
}

bool SoundPlayerSlot::set_parameter(float value)
{
    if (!player) return false;
    media()->sound_player_set_parameter(player, value);
    media()->sound_player_update(player);
    return true;
}

// Leaves out the update call, so a caller can set a parameter and let a later call that does
// update the player carry it along.
bool SoundPlayerSlot::set_parameter_no_update(float value)
{
    if (!player) return false;
    media()->sound_player_set_parameter_no_update(player, value);
    return true;
}

// The engine volume is always the sound's own volume times its port's.
bool SoundPlayerSlot::set_volume(float value) { return player && apply_volume(value, port_volume); }

bool SoundPlayerSlot::set_port_volume(float value) { return player && apply_volume(volume, value); }

// Both factors are stored, so either can change without losing the other: an own volume of 0.5 on
// a port at 0.8 gives 0.4, and moving the port to 0.4 gives 0.2. Callers check player first.
bool SoundPlayerSlot::apply_volume(float own, float of_port)
{
    volume = own;
    port_volume = of_port;
    media()->sound_player_set_volume(player, volume * port_volume);
    media()->sound_player_update(player);
    return true;
}

bool SoundPlayerSlot::pause(bool flag)
{
    if (!player) return false;
    media()->sound_player_pause(player, flag ? 1 : 0);
    media()->sound_player_update(player);
    return true;
}

// Asks the engine to stop but leaves the slot occupied; finish_if_ended frees it once the status
// shows the end.
bool SoundPlayerSlot::stop(bool immediately)
{
    if (!player || cue.empty()) return false;
    if (immediately) media()->sound_player_stop_now(player);
    else media()->sound_player_stop(player);
    return true;
}

// Caches the engine's status in the slot. is_busy and finish_if_ended read this copy, so they see
// the state as of the last refresh.
bool SoundPlayerSlot::refresh_status()
{
    if (!player || cue.empty()) return false;
    status = media()->sound_player_get_status(player);
    return true;
}

bool SoundPlayerSlot::finish_if_ended()
{
    // The result says that the slot held a sound on entry, so it is true even when the slot has
    // just been emptied.
    if (!player || cue.empty()) return false;
    if (status == SOUND_STATUS_STOPPED || status == SOUND_STATUS_ENDED) {
        media()->sound_player_stop_now(player);
        reset();
    }
    return true;
}

// Expects a slot that is free or was just reset, as it overwrites the fields without stopping
// anything. The cached status is left alone until idle_sound refreshes it.
bool SoundPlayerSlot::start_request(const SoundRequestSlot& request)
{
    if (!player) return true;
    id = request.id;
    port = request.port;
    cue = request.cue;
    volume = request.volume;
    port_volume = request.port_volume;
    media()->sound_player_set_cue(player, nullptr, cue.c_str());
    // The volume is set between cue and start, so the sound begins at its proper loudness.
    media()->sound_player_set_volume(player, volume * port_volume);
    media()->sound_player_start(player);
    return true;
}

// Empties the slot for the next sound but keeps player, work and ref. It does not stop the engine
// player, so callers with a sound running stop it first.
void SoundPlayerSlot::reset()
{
    port = kSoundPortNone;
    id = 0;
    cue.clear();
    volume = 0.0f;
    port_volume = 0.0f;
    // Controls are detached one by one so that they do not carry over to the next sound played in
    // this slot.
    for (std::string& entry : attached) {
        if (entry.empty()) continue;
        if (player) media()->sound_player_detach_control(player, entry.c_str());
        entry.clear();
    }
    if (player) {
        media()->sound_player_reset_parameters(player);
        status = media()->sound_player_get_status(player);
    }
}

bool SoundPlayerSlot::destroy()
{
    if (!player) return false;
    if (!cue.empty()) media()->sound_player_stop_now(player);
    // Clears the table here, so the loop in reset finds nothing left to detach.
    for (std::string& entry : attached) {
        if (!entry.empty()) media()->sound_player_detach_control(player, entry.c_str());
        entry.clear();
    }
    reset();
    // The player lives in the work memory, so it is destroyed before that memory is freed. The ref
    // survives and is deleted by destroy_sound_system.
    media()->sound_player_destroy(player);
    media()->media_free(work);
    player = nullptr;
    work = nullptr;
    return true;
}

// A failure at any step leaves player null. is_free requires a player, so idle_sound never picks
// such a slot as a free one.
void SoundPlayerSlot::make_anew()
{
    MediaInterface* m = media();
    for (std::string& entry : attached) entry.clear();
    if (!m) return;
    const SoundPlayerConfig config = cue_player_config();
    const int32_t size = m->sound_player_work_size(&config);
    work = size > 0 ? m->media_alloc(size, kAlignment) : nullptr;
    player = work ? m->sound_player_create(&config, work, size) : nullptr;
    if (!player && work) {
        m->media_free(work);
        work = nullptr;
    }
}

// ---- references ----

namespace {
// The shared gate of the SoundPlayerRef methods: without a slot or an engine player they return
// false and the slot is not touched.
SoundPlayerSlot* ref_slot(const SoundPlayerRef* ref) { return ref && ref->slot && ref->slot->player ? ref->slot : nullptr; }
}  // namespace

bool SoundPlayerRef::attach_control(const char* name) { return ref_slot(this) && slot->attach_control(name); }
bool SoundPlayerRef::detach_control(const char* name) { return ref_slot(this) && slot->detach_control(name); }
bool SoundPlayerRef::set_control_value(const char* name, float value)
{
    return ref_slot(this) && slot->set_control_value(name, value);
}
bool SoundPlayerRef::is_control_attached(const char* name) { return ref_slot(this) && slot->is_control_attached(name); }
bool SoundPlayerRef::set_parameter(float value) { return ref_slot(this) && slot->set_parameter(value); }
bool SoundPlayerRef::set_parameter_no_update(float value)
{
    return ref_slot(this) && slot->set_parameter_no_update(value);
}
bool SoundPlayerRef::set_volume(float value) { return ref_slot(this) && slot->set_volume(value); }

// Finds sounds that already hold a player; one still in the request queue gives null until
// idle_sound has started it. The ref names the slot, not the sound, so a ref kept after the sound
// ends will act on whatever the slot plays next.
SoundPlayerRef* get_sound_player_ref_id(uint32_t id)
{
    if (!ready() || id == 0) return nullptr;
    for (SoundPlayerSlot& s : g_sound->players)
        if (!s.cue.empty() && s.id == id) return s.ref;
    return nullptr;
}

SoundPlayerRef* get_sound_player_ref(const char* cue_name) { return get_sound_player_ref_port(1, cue_name); }

SoundPlayerRef* get_sound_player_ref_port(int32_t port, const char* cue_name)
{
    SoundPlayerSlot* s = valid_port(port) ? find_player(port, cue_name) : nullptr;
    return s ? s->ref : nullptr;
}

// ---- life cycle ----

SoundSystem* get_sound_system() { return g_sound; }

// Builds the slots only. ready stays 0 until init_sound, so play and load calls are turned down in
// between.
void create_sound_system()
{
    if (g_sound) return;
    g_sound = new (std::nothrow) SoundSystem;
    if (!g_sound) return;
    for (SoundPlayerSlot& s : g_sound->players) s.ref = new (std::nothrow) SoundPlayerRef{&s};
}

// Frees the slots and refs but gives nothing back to the engine; that is the work of
// shutdown_sound, which needs g_sound and so comes first.
void destroy_sound_system()
{
    if (!g_sound) return;
    for (SoundPlayerSlot& s : g_sound->players) delete s.ref;
    delete g_sound;
    g_sound = nullptr;
}

void init_sound()
{
    if (!g_sound) return;
    // ready is lowered first and raised last, so it is 1 only once players, requests, ids and port
    // switches are all set up.
    g_sound->ready = 0;
    // Without the host's engine there is nothing to drive: the layer stays not ready.
    if (!media()) return;
    for (SoundPlayerSlot& s : g_sound->players) s.make_anew();
    for (SoundRequestSlot& r : g_sound->requests) empty_request(r);
    g_sound->next_id = 1;
    std::fill(std::begin(g_sound->port_volume), std::end(g_sound->port_volume), 1.0f);
    std::fill(std::begin(g_sound->port_enabled), std::end(g_sound->port_enabled), uint8_t(1));
    std::fill(std::begin(g_sound->stream_enabled), std::end(g_sound->stream_enabled), uint8_t(1));
    g_sound->ready = 1;
}

void shutdown_sound()
{
    if (!ready()) return;
    // Players go before the sheets they may be playing from; release_cuesheet_slot then finds no
    // engine players left to stop.
    for (SoundPlayerSlot& s : g_sound->players) s.destroy();
    for (SoundCueSheetSlot& c : g_sound->cuesheets) release_cuesheet_slot(c);
}

void idle_sound()
{
    if (!ready()) return;
    MediaInterface* m = media();
    // Ended sounds are cleared before the queue is read, so their slots can take requests in this
    // same call.
    for (SoundPlayerSlot& s : g_sound->players) s.finish_if_ended();

    for (SoundRequestSlot& r : g_sound->requests) {
        if (r.cue.empty()) continue;
        SoundPlayerSlot* target = nullptr;
        for (SoundPlayerSlot& s : g_sound->players) {
            if (s.is_free()) {
                target = &s;
                break;
            }
        }
        if (!target) {
            prj::print("idle_sound(): port empty.(%s)\n", r.cue.c_str());
            // The oldest sound of the same cue goes, else the oldest of all.
            for (SoundPlayerSlot& s : g_sound->players)
                if (s.cue == r.cue && (!target || s.id <= target->id)) target = &s;
            if (!target)
                for (SoundPlayerSlot& s : g_sound->players)
                    if (!target || s.id < target->id) target = &s;
            prj::print("idle_sound(): port overwrite.");
            prj::print("(%s)", target->cue.c_str());
            prj::print("\n");
            if (target->player && !target->cue.empty()) m->sound_player_stop_now(target->player);
            target->reset();
        }
        target->start_request(r);
        // Every queued request is emptied in the call that handles it, so the queue starts the
        // next frame empty.
        empty_request(r);
    }

    // Must come after the starts. A slot that kept its old stopped status would be taken for ended
    // by finish_if_ended on the next call, and the new sound would be cut.
    for (SoundPlayerSlot& s : g_sound->players) s.refresh_status();
    m->sound_service();
    service_sound_streams();
}

// Acts on sounds already in players; queued requests are not held back and still start in
// idle_sound.
void pause_sound_all(bool pause)
{
    if (!g_sound || !media()) return;
    for (SoundPlayerSlot& s : g_sound->players)
        if (s.player && s.is_busy() && valid_port(s.port)) s.pause(pause);
}

// ---- queueing ----

uint32_t play_sound_port(int32_t port, const char* cue_name)
{
    if (!ready() || !valid_port(port) || !has_text(cue_name)) return 0;
    if (!g_sound->port_enabled[port]) {
        prj::print("play_sound(): port is disable.(%d)\n", port);
        return 0;
    }
    // The same cue on the same port is queued once at a time: a second call before the next
    // idle_sound returns 0, while the same cue on another port gets its own request.
    for (const SoundRequestSlot& r : g_sound->requests)
        if (!r.cue.empty() && r.port == port && r.cue == cue_name) return 0;
    for (SoundRequestSlot& r : g_sound->requests) {
        if (!r.cue.empty()) continue;
        r.id = g_sound->next_id;
        r.port = port;
        r.cue = cue_name;
        r.volume = 1.0f;
        // Copied now, so the sound starts with the port volume in force when it was queued.
        r.port_volume = g_sound->port_volume[port];
        // After 4294967295 the counter wraps to 0, which stands for no sound, so it moves on to 1.
        if (++g_sound->next_id == 0) g_sound->next_id = 1;
        return r.id;
    }
    return 0;
}

uint32_t play_sound(const char* cue_name) { return play_sound_port(1, cue_name); }

// ---- stopping ----

void stop_sound_port(int32_t port)
{
    if (valid_port(port)) stop_ports(port, false);
}

void stop_sound_all() { stop_ports(0, true); }

void stop_sound_ports_1_4()
{
    for (int32_t port = 1; port <= 4; ++port) stop_sound_port(port);
}

// A true result means the layer was ready, even for id 0 or an id that is no longer known. The id
// may be in a player or still in the queue, so both are searched.
bool stop_sound_id(uint32_t id)
{
    if (!ready()) return false;
    if (id == 0) return true;
    for (SoundPlayerSlot& s : g_sound->players) {
        if (s.id != id || s.cue.empty()) continue;
        if (s.player) media()->sound_player_stop(s.player);
        break;
    }
    for (SoundRequestSlot& r : g_sound->requests)
        if (!r.cue.empty() && r.id == id) empty_request(r);
    return true;
}

bool stop_sound(const char* cue_name) { return stop_port_cue(1, cue_name); }

bool stop_sound_port_name(int32_t port, const char* cue_name) { return stop_port_cue(port, cue_name); }

// ---- queries ----

bool sound_is_ready() { return ready(); }

// True from the start in idle_sound until the slot is emptied, so a sound that is fading out after
// a stop still counts as playing.
bool is_sound_id_playing(uint32_t id) { return get_sound_player_ref_id(id) != nullptr; }

bool is_sound_playing(const char* cue_name) { return is_sound_playing_port(1, cue_name); }

bool is_sound_playing_port(int32_t port, const char* cue_name)
{
    return valid_port(port) && find_player(port, cue_name) != nullptr;
}

// ---- cue sheets ----

bool load_sound_cuesheet(const char* name)
{
    // False also covers a name that already has a slot, so a second load of the same sheet starts
    // no second read.
    if (!ready() || !has_text(name) || find_cuesheet(name)) return false;
    for (SoundCueSheetSlot& c : g_sound->cuesheets) {
        if (!c.name.empty()) continue;
        if (c.cuesheet) release_cuesheet_slot(c);
        // The name is stored before the read starts; it marks the slot as taken, and
        // load_sound_cuesheet_wait finds the slot by it.
        c.name = name;
        c.loaded = 0;
        c.file.load_file(cuesheet_path(c.name).c_str(), kFileAllocKind);
        c.file.set_callback(kFileCallbackFinished, check_loaded_cuesheet, &c);
        return true;
    }
    prj::print("load_sound_cuesheet(): port empty.(%s)\n", name);
    return false;
}

// True means the file is still being read and the caller should ask again. False ends the polling
// and covers success, failure and an unknown name alike; get_sound_cuesheet_handle tells whether a
// sheet was registered.
bool load_sound_cuesheet_wait(const char* name)
{
    if (!ready()) return false;
    SoundCueSheetSlot* c = find_cuesheet(name);
    if (!c || c->loaded) return false;
    // A read that failed (a missing file) or that a stopped file layer will never finish counts
    // as done without data.
    if (c->file.is_busy() && !c->file.is_waiting()) return true;
    // Registration happens in this poll and not when the read ends, so a sheet that is never
    // polled stays unregistered.
    complete_cuesheet(*c);
    return false;
}

bool release_sound_cuesheet(const char* name)
{
    if (!ready()) return false;
    SoundCueSheetSlot* c = find_cuesheet(name);
    if (!c) return false;
    release_cuesheet_slot(*c);
    return true;
}

MediaHandle get_sound_cuesheet_handle(int32_t slot)
{
    return g_sound && slot >= 0 && slot < kSoundCueSheetCount ? g_sound->cuesheets[slot].cuesheet : nullptr;
}

// The pointer leads into the slot's own string, so it must not be kept past a release of that
// sheet.
const char* get_sound_cuesheet_name(int32_t slot)
{
    if (!g_sound || slot < 0 || slot >= kSoundCueSheetCount || g_sound->cuesheets[slot].name.empty()) return nullptr;
    return g_sound->cuesheets[slot].name.c_str();
}

bool get_sound_cuesheet_loaded(int32_t slot)
{
    return g_sound && slot >= 0 && slot < kSoundCueSheetCount && g_sound->cuesheets[slot].loaded;
}

bool sound_request_slot_is_free(int32_t slot)
{
    return g_sound && slot >= 0 && slot < kSoundRequestCount && g_sound->requests[slot].cue.empty();
}

// ---- volume ----

void set_sound_volume_all(float volume)
{
    for (int32_t port = 0; port < kSoundPortCount; ++port) set_sound_port_volume(port, volume);
}

// The value is clamped to 0 to 1 and stored even without an engine, so later requests pick it up.
// Only sounds of the port that are busy by their cached status are changed at once.
void set_sound_port_volume(int32_t port, float volume)
{
    if (!g_sound || !valid_port(port)) return;
    volume = clamp_volume(volume);
    g_sound->port_volume[port] = volume;
    if (!media()) return;
    for (SoundPlayerSlot& s : g_sound->players)
        if (s.player && s.is_busy() && s.port == port) s.set_port_volume(volume);
}

float get_sound_port_volume(int32_t port) { return g_sound && valid_port(port) ? g_sound->port_volume[port] : 0.0f; }

int32_t get_sound_level_min() { return kSoundLevelMin; }

// ---- port switches ----

void enable_sound_port(int32_t port)
{
    if (g_sound && valid_port(port)) g_sound->port_enabled[port] = 1;
}

void enable_sound_port_all()
{
    for (int32_t port = 0; port < kSoundPortCount; ++port) enable_sound_port(port);
}

void disable_sound_port(int32_t port)
{
    if (!g_sound || !valid_port(port)) return;
    // Stops what is sounding or queued before the switch goes off. Enabling the port again
    // restarts nothing.
    stop_sound_port(port);
    g_sound->port_enabled[port] = 0;
}

void disable_sound_port_all()
{
    for (int32_t port = 0; port < kSoundPortCount; ++port) disable_sound_port(port);
}

void enable_sound_stream(int32_t port)
{
    if (g_sound && port >= 0 && port < kSoundStreamPortCount) g_sound->stream_enabled[port] = 1;
}

void enable_sound_stream_all()
{
    for (int32_t port = 0; port < kSoundStreamPortCount; ++port) enable_sound_stream(port);
}

void disable_sound_stream(int32_t port)
{
    if (!g_sound || port < 0 || port >= kSoundStreamPortCount) return;
    // Leaves a stop request that the stream service carries out on a later call; the cleared
    // switch turns down new plays from now on.
    if (g_sound->ready) stop_sound_stream(port);
    g_sound->stream_enabled[port] = 0;
}

void disable_sound_stream_all()
{
    for (int32_t port = 0; port < kSoundStreamPortCount; ++port) disable_sound_stream(port);
}
