// The static objects the SDK sets up when it is loaded, in this order: the default debug
// table and shared state (the module default pair), the handle table's name for types
// without a name, the xorshift128 seeds, the "center_n" name key, and the graphics layer's
// statics. The pair is made before any other static object of the library can use it.
#include <cstring>
#include <new>

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_statics.h"

namespace qel {
namespace sl {

void set_current_pair(shared_state* state, debug_table* debug);

namespace {

// The debug table lives on its own OS pages; it is destroyed after the shared state. Its
// console output is the process's standard output, so that a module running on its default
// pair (before it binds a host's pair, after it lets go, or without a host) shows its log
// where the host's own log goes.
struct default_debug_holder {
    debug_table* table = make_table();
    static debug_table* make_table()
    {
        debug_table* table = new debug_table();
        if (table) table->console = GetStdHandle(STD_OUTPUT_HANDLE);
        return table;
    }
    ~default_debug_holder()
    {
        delete table;
        set_current_pair(nullptr, nullptr);
    }
};
__attribute__((init_priority(101))) default_debug_holder g_default_debug;

struct default_state_holder {
    shared_state state;
    default_state_holder() { set_current_pair(&state, g_default_debug.table); }
};
__attribute__((init_priority(101))) default_state_holder g_default_state;

}  // namespace

shared_state* default_state() { return &g_default_state.state; }
debug_table* default_debug() { return g_default_debug.table; }

const char g_unnamed_handle_type[16] = "Uknown";
const uint64_t g_xorshift128_seed[2] = {0x159A55E5075BCD15ull, 0x054913331F123BB5ull};
const name_key32 g_center_n_key("center_n");

}  // namespace sl

namespace gs {

namespace {

// The graphics layer's default library object: 0x202240 bytes on its own OS pages.
struct default_library_holder {
    default_library_t* object;
    default_library_holder()
    {
        void* block = VirtualAlloc(nullptr, sizeof(default_library_t), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        object = block ? new (block) default_library_t() : nullptr;
    }
    ~default_library_holder()
    {
        if (!object) return;
        object->~default_library_t();
        VirtualFree(object, 0, MEM_RELEASE);
    }
};
default_library_holder g_default_library;

constexpr uint32_t kFieldMasks[3] = {0x3FF00000u, 0x000FFC00u, 0x000003FFu};
constexpr float kFieldScales[3] = {1.0f / 1073741824.0f, 1.0f / 1048576.0f, 1.0f / 1024.0f};

rotation_dequant_t make_dequant(uint32_t dropped)
{
    rotation_dequant_t entry{};
    uint32_t field = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
        if (lane == dropped) {
            entry.lane_mask[lane] = 0xFFFFFFFFu;
            continue;
        }
        entry.field_mask[lane] = kFieldMasks[field];
        entry.field_scale[lane] = kFieldScales[field];
        ++field;
    }
    return entry;
}

}  // namespace

default_library_t::default_library_t()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    magic = 0x7367424C;  // "LBgs"
    version = sl::kLibraryVersion;
    size = sizeof(default_library_t);
    new (allocator_object) csl_allocator();
}

default_library_t* default_library() { return g_default_library.object; }

alignas(16) uint8_t g_records[8][16] = {};
const name_key32 g_unique_key("<unique>");
alignas(16) const float g_identity_template[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
alignas(16) uint8_t g_table_1536[1536] = {};
alignas(16) const rotation_dequant_t g_rotation_dequant[4] = {make_dequant(0), make_dequant(1), make_dequant(2),
                                                                make_dequant(3)};

}  // namespace gs
}  // namespace qel
