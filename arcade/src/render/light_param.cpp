// The light tables of a stage: the six lighting files named after the stage code, loaded through
// the game file layer and handed to their readers, and the line reader of the light, fog and
// glow texts.
#include "arcade/src/render/light.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "arcade/src/cloth/wind.h"
#include "arcade/src/effect/fog.h"
#include "arcade/src/render/light_text.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "fw/prj/prj_assert.h"
#include "arcade/src/render/render_systems.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

namespace {

constexpr int32_t kLightFileCount = 6;
constexpr int32_t kPathSize = 256;
// These values index both paths and files, so their order must match in both and their number must
// equal kLightFileCount.
enum LightFileSlot { kSlotIbl, kSlotLight, kSlotFog, kSlotGlow, kSlotWind, kSlotCorrection };

// The index is the stage number. The bound 40 in request_stage and light_stage_code has to follow
// this array's length.
const char* const kStageCodes[41] = {
    "tst",   "ts2",   "ts3",   "wht",   "ban",   "ter",   "nyc",   "cas",   "riv",   "jin",   "sin",
    "djo",   "umi",   "hai",   "are",   "slk",   "yuk",   "gul",   "aur",   "bar",   "tan",   "du1",
    "du2",   "du3",   "du4",   "du5",   "trm",   "cid",   "trs",   "evo00", "evo01", "evo02", "evo03",
    "evo04", "evo05", "evo06", "evo07", "evo08", "evo09", "gym",   "smo"};

// The state of the one load that can be in progress: set_stage fills the paths, update opens the
// files and later empties them. The cube texture names outlive the individual loads.
struct LightTable {
    uint32_t cube_textures[5] = {};
    int32_t state = 0;  // 0 idle, 1 requested, 2 loading
    // Only the pointer is kept, so the code passed to set_stage must outlive its use here; the
    // entries of kStageCodes do.
    const char* stage_code = nullptr;
    char paths[kLightFileCount][kPathSize] = {};
    File files[kLightFileCount];
};

StaticObject<LightTable> g_table;

// Null while the static object is not built; the callers test for it and then do nothing or return
// a neutral value.
LightTable* table() { return g_table.built() ? g_table.ptr() : nullptr; }

// One line as a stream: the key first, then the values.
struct KeyLine {
    std::istringstream in;
    std::string key;
    explicit KeyLine(const std::string& line) : in(line) { in >> key; }
    // Text that is no number, a missing value and a number out of range all give 0.
    int32_t get_int()
    {
        int32_t v = 0;
        in >> v;
        return in.fail() ? 0 : v;
    }
    // Values missing at the end of the line read as 0.
    void get_floats(float* out, int n)
    {
        for (int i = 0; i < n; ++i) {
            out[i] = 0.0f;
            // After the first failure the stream stays failed, so the rest become 0: "ambient 0.5
            // 0.25" gives 0.5, 0.25, 0, 0.
            if (!in.fail()) in >> out[i];
            if (in.fail()) out[i] = 0.0f;
        }
    }
};

// Runs fn on every line until "EOF" or the end of the data, with the plain allocation handlers.
template <class Fn>
void for_each_key_line(const void* data, uint64_t size, Fn fn)
{
    AllocHandlerScope scope(false);
    {
        // The inner block destroys the reader and the line before the scope is restored, so their
        // memory is released under the same handlers it was allocated with.
        LightTextReader reader(data, size);
        std::string line;
        while (reader.next(&line)) {
            if (line == "EOF") break;
            KeyLine kl(line);
            // Blank lines have no key and are skipped here, so the callbacks can rely on a
            // non-empty one.
            if (!kl.key.empty()) fn(kl);
        }
    }
    scope.restore();
}

}  // namespace

// Null data makes an empty range whatever size says, so the first next returns false.
LightTextReader::LightTextReader(const void* data, uint64_t size)
    : p_(static_cast<const char*>(data)), end_(static_cast<const char*>(data) + (data ? size : 0))
{
}

// Returns true for a blank line too; false means the end of the data or a zero byte. Callers must
// therefore test the result and not whether the line is empty.
bool LightTextReader::next(std::string* line)
{
    line->clear();
    if (!p_ || p_ >= end_ || *p_ == '\0') return false;
    while (p_ < end_ && *p_ != '\0' && *p_ != '\n') {
        // Reached only when a further character follows a full line; a line of exactly
        // kLightLineKeep characters ends normally at its newline. The rest of a longer one comes
        // back as the next line.
        if (line->size() == kLightLineKeep) {
            // The character after the kept part is dropped; reading resumes behind it.
            ++p_;
            return true;
        }
        line->push_back(*p_++);
    }
    // A last line without a newline is still returned.
    if (p_ < end_ && *p_ == '\n') ++p_;
    return true;
}

// group_start and id_start act as a cursor: the lines after them apply to that group and light
// until the next such line. Both start at 0, so a text without them fills light 0.
void light_param_read_light(const void* data, uint64_t size)
{
    int32_t group = 0;
    int32_t id = 0;
    for_each_key_line(data, size, [&](KeyLine& kl) {
        const std::string& key = kl.key;
        if (key == "group_start") {
            group = kl.get_int();
            return;
        }
        if (key == "id_start") {
            id = kl.get_int();
            return;
        }
        if (group != 0 || id < 0 || id > 7) return;
        Light* light = get_light(get_light_set(0), id);
        float v[4];
        if (key == "type") {
            // This also sets the position's w, while the position key leaves w alone, so the two
            // keys may come in either order.
            light_set_type(light, kl.get_int());
        } else if (key == "ambient") {
            kl.get_floats(v, 4);
            light_set_ambient(light, v[0], v[1], v[2], v[3]);
        } else if (key == "diffuse") {
            kl.get_floats(v, 4);
            light_set_diffuse(light, v[0], v[1], v[2], v[3]);
        } else if (key == "specular") {
            kl.get_floats(v, 4);
            light_set_specular(light, v[0], v[1], v[2], v[3]);
        } else if (key == "position") {
            // The fourth value is read but not used, since w follows from the type.
            kl.get_floats(v, 4);
            light_set_position(light, v[0], v[1], v[2]);
        }
    });
}

// Works like the light reader with a single cursor, the group, which selects the fog slot for the
// lines after it.
void light_param_read_fog(const void* data, uint64_t size)
{
    int32_t group = 0;
    for_each_key_line(data, size, [&](KeyLine& kl) {
        const std::string& key = kl.key;
        if (key == "group_start") {
            group = kl.get_int();
            return;
        }
        // A group outside the three slots has no slot: its lines are dropped.
        FogSlot* slot = fog_get_slot(group);
        if (!slot) return;
        float v[4];
        if (key == "type") {
            fog_set_mode(slot, kl.get_int());
        } else if (key == "density") {
            kl.get_floats(v, 1);
            fog_set_density(slot, v[0]);
        } else if (key == "linear") {
            kl.get_floats(v, 2);
            fog_set_start(slot, v[0]);
            fog_set_end(slot, v[1]);
        } else if (key == "color") {
            kl.get_floats(v, 4);
            fog_set_color(slot, v[0], v[1], v[2], v[3]);
        }
    });
}

// The glow text has no groups; each known key goes straight to the post-process, and keys that are
// absent leave its values as they are.
void light_param_read_glow(const void* data, uint64_t size)
{
    PostProcess* pp = get_post_process();
    if (!pp) return;
    for_each_key_line(data, size, [&](KeyLine& kl) {
        const std::string& key = kl.key;
        float v[3];
        if (key == "exposure") {
            kl.get_floats(v, 1);
            pp->set_exposure(v[0]);
        } else if (key == "gamma") {
            kl.get_floats(v, 1);
            pp->set_gamma(v[0]);
        } else if (key == "saturate_power") {
            pp->set_saturate_power(kl.get_int());
        } else if (key == "flare") {
            kl.get_floats(v, 3);
            pp->set_flare(v[0], v[1], v[2]);
        } else if (key == "sigma") {
            kl.get_floats(v, 3);
            pp->set_sigma(v[0], v[1], v[2]);
        } else if (key == "intensity") {
            kl.get_floats(v, 3);
            pp->set_intensity(v[0], v[1], v[2]);
        }
    });
}

// ---- the light table ----

void static_objects_light_table() { g_table.construct(); }

void static_objects_release_light_table()
{
    if (LightTable* t = table()) {
        for (File& f : t->files) f.close(true);
        // An idle state keeps a later update from reading the closed files.
        t->state = 0;
    }
    // The cube textures live in the GL context, which goes with the module.
    LightTableProc::delete_own_cube_textures();
}

// The texture names must exist before the first update, whose image-based-lighting step uploads
// into them. The first pass of the loop opens the files, the second waits for them, reads them and
// ends the loop.
void ibl_init()
{
    LightTable* t = table();
    if (!t) return;
    KTGLtexture::gen_textures(5, t->cube_textures);
    LightTableProc::set_stage(kStageCodes[0]);
    while (LightTableProc::update(true)) {
    }
}

void LightTableProc::request_stage(int32_t stage)
{
    // The cast turns negative numbers into large ones, so one comparison rejects both ends: -1
    // becomes 4294967295.
    if (static_cast<uint32_t>(stage) > 40u) return;
    set_stage(kStageCodes[stage]);
}

const char* light_stage_code(int32_t stage)
{
    return static_cast<uint32_t>(stage) <= 40u ? kStageCodes[stage] : nullptr;
}

// Starts no loading itself; the next update does. A call during a load replaces it, and the
// results of the earlier stage are never read.
void LightTableProc::set_stage(const char* code)
{
    LightTable* t = table();
    if (!t || !code) return;
    if (t->state != 0)
        for (File& f : t->files)
            if (f.is_busy()) f.release(false);
    t->stage_code = code;
    // For the code "riv" the paths are ./rom/ibl/riv.ibl, ./rom/light_param/light_riv.txt and so
    // on.
    std::snprintf(t->paths[kSlotIbl], kPathSize, "%s/%s.ibl", "./rom/ibl", code);
    std::snprintf(t->paths[kSlotLight], kPathSize, "%s/light_%s.txt", "./rom/light_param", code);
    std::snprintf(t->paths[kSlotFog], kPathSize, "%s/fog_%s.txt", "./rom/light_param", code);
    std::snprintf(t->paths[kSlotGlow], kPathSize, "%s/glow_%s.txt", "./rom/light_param", code);
    std::snprintf(t->paths[kSlotWind], kPathSize, "%s/wind_%s.txt", "./rom/light_param", code);
    std::snprintf(t->paths[kSlotCorrection], kPathSize, "%s/envmap_correct_%s.txt", "./rom/light_param", code);
    t->state = 1;
}

// Goes from requested to loading in one call, and from loading to idle in a later one that finds
// every file in. Nothing is applied until then, so a stage's lighting changes in one step rather
// than file by file.
bool LightTableProc::update(bool wait)
{
    LightTable* t = table();
    if (!t) return false;
    if (t->state == 1) {
        for (int i = 0; i < kLightFileCount; ++i) {
            // A file that does not exist is read as empty: no request is made for it, so the
            // file layer's rule for a missing file (it stops) does not apply to optional files.
            // It is named once, and the set keeps its defaults.
            if (file_exists(t->paths[i])) {
                t->files[i].load_file(t->paths[i], 1);
            } else {
                const char* path = t->paths[i];
                prj::print("File::load(): not found(%s).\n", std::strncmp(path, "./", 2) == 0 ? path + 2 : path);
            }
        }
        // Returns true even when no file was found, as the reading, with its defaults for empty
        // files, is left to the next call.
        t->state = 2;
        return true;
    }
    if (t->state != 2) return false;
    for (File& f : t->files) {
        if (wait) {
            f.wait();
        } else if (f.is_busy()) {
            // One busy file is enough to put off the whole set; the next call checks from the
            // first file again.
            return true;
        }
    }
    // Once the fatal data error has stopped the file layer, the requests end without data
    // whatever their files hold: nothing is read from them, and no file is named.
    if (platform_data_error_path()) {
        for (File& f : t->files) f.close(true);
        t->state = 0;
        return false;
    }
    const void* data[kLightFileCount];
    uint64_t size[kLightFileCount];
    for (int i = 0; i < kLightFileCount; ++i) {
        // A file without data gets size 0, which the text readers take as an empty text.
        data[i] = t->files[i].get_data();
        size[i] = data[i] ? t->files[i].get_size() : 0;
    }
    // What a file's read asks of the module heap is asked for that file (its path past "./").
    bool failed = false;
    {
        const ModuleHeapReading reading(t->paths[kSlotLight] + 2);
        light_param_read_light(data[kSlotLight], size[kSlotLight]);
    }
    {
        const ModuleHeapReading reading(t->paths[kSlotFog] + 2);
        light_param_read_fog(data[kSlotFog], size[kSlotFog]);
    }
    {
        const ModuleHeapReading reading(t->paths[kSlotGlow] + 2);
        light_param_read_glow(data[kSlotGlow], size[kSlotGlow]);
    }
    {
        const ModuleHeapReading reading(t->paths[kSlotIbl] + 2);
        // Read after the light text because it also writes lights 0 and 1: where both set the same
        // value, this file's wins.
        failed = set_ibl_file(data[kSlotIbl], size[kSlotIbl], t->paths[kSlotIbl]) != 0;
    }
    {
        AllocHandlerScope scope(false);
        {
            // Without data the parser still runs, on an empty stream. As in for_each_key_line, the
            // inner block ends the stream's life before the scope is restored.
            std::istringstream wind(data[kSlotWind] ? std::string(static_cast<const char*>(data[kSlotWind]),
                                                                  size_t(size[kSlotWind]))
                                                    : std::string());
            parse_wind_params(get_task_wind_params(), wind);
        }
        scope.restore();
    }
    if (!data[kSlotCorrection] || size[kSlotCorrection] == 0) {
        // Unlike the other texts, a missing or empty correction counts as a failure, and the
        // correction in use stays.
        failed = true;
    } else {
        const ModuleHeapReading reading(t->paths[kSlotCorrection] + 2);
        envmap_load_correction(data[kSlotCorrection], size[kSlotCorrection]);
    }
    for (File& f : t->files) f.close(true);
    t->state = 0;
    // Failure changes only how the files are let go: what was already applied stays, the state is
    // idle and the caller gets the same false as after success.
    if (failed)
        for (File& f : t->files) f.release(false);
    return false;
}

// Each call also advances the load, so a requested stage makes no progress unless this or update
// is called repeatedly.
int32_t LightTableProc::poll() { return update(false) ? 1 : 0; }

const char* LightTableProc::get_stage_code()
{
    LightTable* t = table();
    return t ? t->stage_code : nullptr;
}

const uint32_t* LightTableProc::get_cube_textures()
{
    // Five zero names stand in before the table is built, so callers can index the result without
    // a null test.
    static const uint32_t kNone[5] = {};
    LightTable* t = table();
    return t ? t->cube_textures : kNone;
}

void LightTableProc::gen_cube_textures(uint32_t* names) { KTGLtexture::gen_textures(5, names); }

void LightTableProc::delete_cube_textures(const uint32_t* names) { glDeleteTextures(5, names); }

void LightTableProc::delete_own_cube_textures()
{
    if (LightTable* t = table()) {
        glDeleteTextures(5, t->cube_textures);
        // Zeroed names make a second call harmless, because glDeleteTextures ignores 0.
        std::memset(t->cube_textures, 0, sizeof(t->cube_textures));
    }
}

// Applies the correction at once, without touching the table's state or files.
int32_t LightTableProc::load_correction(const void* data, uint64_t size)
{
    if (!data || size == 0) return -1;
    envmap_load_correction(data, size);
    return 0;
}
