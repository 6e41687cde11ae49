/*
 * Gives the placeholder tasks their fixed answers and carries a few small helpers for drawing,
 * printing and item data. The load pass calls static_objects_port_stubs, which constructs the
 * three tasks in their static holders; the getters then hand out pointers to those same objects,
 * so callers share them and must not delete them. The default rank table is built separately, by
 * its own initializer.
 */
#include "port/port_stubs.h"

#include <cstdarg>
#include <cstring>

#include "arcade/src/aet/print.h"
#include "arcade/src/match/rank_params.h"
#include "fw/prj/prj_printf.h"
#include "port/gl/ktgl.h"
#include "port/static_objects.h"

bool TaskClosing::init() { return true; }
bool TaskClosing::ctrl() { return true; }
bool TaskClosing::dest() { return true; }
void TaskClosing::disp() {}

bool TaskTouchArea::init() { return true; }
bool TaskTouchArea::ctrl() { return true; }
bool TaskTouchArea::dest() { return true; }
void TaskTouchArea::disp() {}

bool DbgSpecialCostumeCtrl::init() { return true; }
bool DbgSpecialCostumeCtrl::ctrl() { return false; }
bool DbgSpecialCostumeCtrl::dest() { return true; }
void DbgSpecialCostumeCtrl::disp() {}
void DbgSpecialCostumeCtrl::disp2() {}

namespace {

StaticObject<DbgSpecialCostumeCtrl> g_debug_costume_task;
StaticObject<TaskClosing> g_closing_task;
StaticObject<TaskTouchArea> g_touch_area_task;

// The game code of this title and the version of its item patch.
constexpr const char kGameCode[] = "ZTEM";
constexpr int32_t kItemPatchVersion = 6000;

}  // namespace

TaskClosing* get_closing_task() { return g_closing_task.ptr(); }
TaskTouchArea* get_touch_area_task() { return g_touch_area_task.ptr(); }
DbgSpecialCostumeCtrl* get_debug_costume_task() { return g_debug_costume_task.ptr(); }

namespace {
// Filling a local through its pointer first lets the finished table be const.
const RankParams g_rank_param_default = [] {
    RankParams params;
    rank_param_table_init(&params);
    return params;
}();
}  // namespace

const RankParams* get_rank_param_default() { return &g_rank_param_default; }

void static_objects_port_stubs()
{
    g_debug_costume_task.construct();
    g_closing_task.construct();
    g_touch_area_task.construct();
}

void glColor3f(float r, float g, float b) { glColor4f(r, g, b, 1.0f); }

void port_enable_attrib_array(int32_t index) { glEnableVertexAttribArray(index); }

void port_attrib_pointer(int32_t index, int32_t size, int32_t type, bool normalized, int32_t stride,
                         const void* pointer)
{
    glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void port_gl_buffer_select(int32_t) {}

int32_t port_print_plain(const char* format, ...)
{
    // Clears the effects for this text; the call after the print leaves the flag word at 0 and
    // does not put back its earlier value.
    print_set_effects(0);
    va_list args;
    va_start(args, format);
    const int32_t result = print_vprintf(format, args);
    va_end(args);
    print_set_effects(0);
    return result;
}

void item_table_clear(uint64_t* table)
{
    // Clears 21 * 32 * 8 = 5376 bytes, so a non-null table must hold all 672 words.
    if (table) std::memset(table, 0, sizeof(uint64_t) * kItemTableCharacters * kItemTableBlockWords);
}

std::string get_item_patch_suffix()
{
    // Room for five digits and the terminator; version 6000 gives the suffix "_ZTEM_6000".
    char number[6];
    prj::snprintf(number, sizeof number, "%d", kItemPatchVersion);
    return std::string("_") + kGameCode + "_" + number;
}

std::string get_data_root_string() { return std::string(); }
