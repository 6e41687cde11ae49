// The load pass of the objects of the game sources, and their exit list.
//
// One object of this file is the only run-time initializer of the machinery: its constructor
// walks the table of source areas below, in order, and each area function constructs the
// objects of its area in declaration order (each one registering its destructor on the exit
// list). Its destructor runs the exit list in reverse when the module is unloaded (dlclose, or
// the end of a process the module's code is linked into). The holders themselves
// (StaticObject<T>) and the exit list are constant-initialized.
#include "port/static_objects.h"

#include "arcade/prj/prj_fnmatch.h"
#include "arcade/prj/prj_time.h"
#include "arcade/prj/prj_vsscanf_test.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/font_image.h"
#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/card/match_event_list.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/main/startup_mode.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/motion/motion_systems.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/score/score_systems.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/stage/stage_systems.h"
#include "arcade/src/training/training_systems.h"
#include "cs/cs_systems.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/prj_vecmath_test.h"
#include "port/cs_pad.h"
#include "port/data_init.h"
#include "port/fade.h"
#include "port/file.h"
#include "port/information.h"
#include "port/module_heap.h"
#include "port/port_stubs.h"
#include "port/static_objects_registry.h"

namespace {

struct StaticObjectsArea {
    const char* name;
    // Null for an area whose objects are constant data, complete before any code runs.
    void (*construct)();
};

// The source areas in link order. Rows without a function hold only constant-initialized
// data; the comment names it.
constexpr StaticObjectsArea kAreas[] = {
    {"closing-service stub", nullptr},  // g_closing_service: no fields, nothing to do
    {"prj glob matching", static_objects_prj_fnmatch},
    {"arcade/prj/prj_time", static_objects_prj_time},
    {"prj formatted input", static_objects_prj_vsscanf},
    {"authored animation (a3d)", static_objects_auth3d},
    {"databank and bookkeeping", static_objects_databank},
    {"operator settings", static_objects_operator_settings},
    {"bone evaluation", static_objects_bone_evaluation},
    {"bone data", static_objects_bone_data},
    {"camera", static_objects_camera},
    {"fight camera control", static_objects_fight_camera},
    {"stubbed per-player interface", nullptr},  // the credit slot: no fields
    {"CPU fighter control", static_objects_rob_ctrl},
    {"module data boot", static_objects_data_init},
    {"debug drawing stubs, debug print", nullptr},  // the default colour word is a constant
    {"random pad input", nullptr},                  // two cleared input-source records
    {"fog and rain effects", static_objects_fog_rain},
    {"leaf effect", static_objects_leaf},
    {"particles", static_objects_particle},
    {"wall and thunder effects", static_objects_wall_thunder},
    {"fade", static_objects_fade},
    {"fog settings", static_objects_fog_settings},
    {"font images", static_objects_font_image},
    {"system frame rate", static_objects_sys_frame_rate},
    {"continue", static_objects_continue},
    {"item ownership", static_objects_item_owner},
    {"in-match play records", static_objects_game_playinfo},
    {"score", static_objects_game_score},
    {"match set-up", nullptr},  // its entry record has no reader
    {"versus task", nullptr},   // the frame-time statistics live in the task, cleared when it is made
    {"match HUD", static_objects_game_vs2d},
    {"replay upload and video prompt", static_objects_replay_upload},
    {"yoke display", static_objects_yoke_disp},
    {"keyboard input", nullptr},  // cleared key, mouse and input-source records
    {"card device", static_objects_card_device},
    {"card tasks", static_objects_card_tasks},
    {"image filters", static_objects_image_filter},
    {"information strip", static_objects_information},
    {"lighting", static_objects_lighting},
    {"light tables", static_objects_light_table},
    {"start-up mode", static_objects_startup_mode},
    {"motion", static_objects_motion},
    {"motion database", static_objects_mot_db},
    {"object sets", nullptr},  // the vertex map comes with the start-up list; the move list lives in one call
    {"frame-time meter", nullptr},  // the meter record with its cleared stopwatch
    {"debug primitives", static_objects_debug_primitive},
    {"text print", static_objects_text_print},
    {"AI data", static_objects_ai_data},
    {"AI learning display", static_objects_ai_learning_display},
    {"fighter display", static_objects_rob_display},
    {"fighter loading and management", static_objects_rob_load},
    {"motion headers", static_objects_mothead},
    {"fighter motion table", static_objects_rob_mot_tbl},
    {"print buffer and screen modes", static_objects_screen_mode},
    {"select screens", static_objects_sel_common},
    {"stage select", static_objects_stage_select},
    {"shader archive", static_objects_shader_load},
    {"skinning", static_objects_skinning},
    {"sprites", static_objects_sprite},
    {"stage", nullptr},  // the fallback stage angles, a constant table
    {"stage sounds", static_objects_stage_sound},
    {"input hub", nullptr},     // cleared per-player action records and settings
    {"frame timing", nullptr},  // the cleared timing state
    {"arcade I/O stubs", nullptr},  // nothing reads its flag pair
    {"waiting screen", static_objects_wait_screen},
    {"tips and play mode", static_objects_play_mode},
    {"console pad layer", static_objects_cs_pad},
    {"customize", static_objects_customize},
    {"data selector", static_objects_data_select},
    {"challenge mode", static_objects_licence_challenge},
    {"UI strings", static_objects_string_array},
    {"training", static_objects_training},
    {"framework heap, date and vector math", static_objects_prj_vecmath},
    {"module entry", nullptr},  // the option word and the archive handle
    {"arcade port stubs", static_objects_port_stubs},
    {"game file layer", static_objects_file},
    {"module heap and allocation hooks", static_objects_module_heap},
    {"file platform layer", nullptr},  // the cleared descriptor slots
};
constexpr size_t kAreaCount = sizeof kAreas / sizeof kAreas[0];

// What module_stop releases of the objects above, in reverse area order; an area whose objects
// hold memory of the module heap or of the GL context adds its step here.
constexpr void (*kReleaseSteps[])() = {
    // The UI string table and the glyph caches made from its texts.
    string_array_free,
    font_image_cache_free,
    system_data_release,
    // The challenge data parsed for a run that the module stops in.
    lc_data_destroy,
    static_objects_release_rob_mot_tbl,
    static_objects_release_mot_db,
    static_objects_release_bone_data,
    static_objects_release_shader_load,
    static_objects_release_light_table,
    static_objects_release_game_score,
    static_objects_release_file,
};

StaticExitList::Entry g_exit_entries[kStaticExitListCapacity];
constinit StaticExitList g_exit_list(g_exit_entries, kStaticExitListCapacity);

const char* g_load_order[kAreaCount];
size_t g_load_count = 0;

// Builds everything at load and takes it down in reverse at unload.
class StaticObjectsLifetime {
public:
    StaticObjectsLifetime()
    {
        for (const StaticObjectsArea& area : kAreas) {
            g_load_order[g_load_count++] = area.name;
            if (area.construct) area.construct();
        }
    }
    ~StaticObjectsLifetime() { g_exit_list.run_reverse(); }
    StaticObjectsLifetime(const StaticObjectsLifetime&) = delete;
    StaticObjectsLifetime& operator=(const StaticObjectsLifetime&) = delete;
};

StaticObjectsLifetime g_lifetime;

}  // namespace

bool StaticExitList::add(void (*fn)(void*), void* object)
{
    if (!fn || count_ >= capacity_) return false;
    entries_[count_++] = Entry{fn, object};
    return true;
}

void StaticExitList::run_reverse()
{
    while (count_ > 0) {
        const Entry entry = entries_[--count_];
        entry.fn(entry.object);
    }
}

void static_objects_at_exit(void (*fn)(void*), void* object)
{
    // A full list leaves the object without its destructor rather than writing past the list.
    if (!g_exit_list.add(fn, object)) prj_trap("static_objects_at_exit: the exit list is full");
}

void static_objects_release()
{
    for (void (*step)() : kReleaseSteps) step();
}

const char* const* static_objects_load_order(size_t* count)
{
    if (count) *count = g_load_count;
    return g_load_order;
}

size_t static_objects_exit_count() { return g_exit_list.count(); }
