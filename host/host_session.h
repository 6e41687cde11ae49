// One run of a module the way the host drives it: load, start, frames, stop, unload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kovra_d3d11.h"
#include "port/host_record.h"
#include "sl/qel_sl.h"

namespace qel {
namespace sl {
struct shared_state;
struct debug_table;
}  // namespace sl
}  // namespace qel

// The settings of an SDK pair and of the calling thread that the library's start changes and
// its end keeps: saved before qel::sl::initialize and given back after qel::sl::finalize, so
// that every start in a process (the tests make many) begins from the same pair.
struct SdkPairSettings {
    void save(const qel::sl::shared_state* state, const qel::sl::debug_table* debug);
    void restore(qel::sl::shared_state* state, qel::sl::debug_table* debug) const;

    uint32_t float_control = 0;
    qel::sl::library_record_t library_record{};
    uint32_t processor_count = 0;
    uint64_t process_affinity = 0;
    uint64_t init_thread_id = 0;
    uint32_t thread_stack_size = 0;
    uint32_t wide_path = 0;
    uint8_t no_thread_names = 0;
    HANDLE console = nullptr;
    bool (*break_callback)() = nullptr;
};

// The fields of the graphics library's built-in record and debug table that its initialisation
// sets and its finalisation keeps (display, device and timer values, the allocators): taken
// before qel::gs::initialize on that record and put back after qel::gs::finalize, so that a
// record initialised and finalised again in a process (the tests do it many times) reads as
// constructed.
struct GsRecordSettings {
    static GsRecordSettings take();
    void put() const;

    uint32_t device_flags = 0, frames_in_flight = 0, configured_count = 0, adapter_vendor = 0, external_option = 0;
    uint32_t width = 0, height = 0, format = 0, mode = 0;
    float gamma = 0.0f;
    uint8_t loader_switch = 0;
    DXGI_SWAP_CHAIN_DESC chain{};
    void* allocators[3] = {};
    // The debug table's bytes, and the device record's: destroyed, it keeps the values it read
    // from the device.
    std::string debug, device;
};

// The events named `inner` begun inside events named `outer`, in the markers a context recorded
// since its record was last cleared.
uint64_t nested_events(ID3D11DeviceContext* context, const char16_t* outer, const char16_t* inner);

class HostMedia;

// Whether a module file may be a shared library of this machine, told from its bytes before it
// is loaded; false with the line saying why (empty, no ELF file, built for another machine, cut
// short of its segments, headers that run past its end or into other data); *symbols (when
// given) tells whether it has a symbol table.
bool module_file_usable(const std::string& module_path, std::string* error, bool* symbols = nullptr);

class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // dlopen the module and find its two entry points.
    bool load(const std::string& module_path, std::string* error);
    // Builds the start record and calls module_start; its result.
    int32_t start(const std::string& root, uint64_t options);
    // One frame call with the given code; the callback's result (-1 when none was handed back).
    int32_t frame(uint64_t code = kFrameCallbackCode);
    // The fatal data error the module reported in a frame (FRAME_FLAG_DATA_ERROR): the file as
    // the game asked for it and the reason; empty until one is reported. Kept until the next start.
    bool data_error() const { return !data_error_path_.empty(); }
    const std::string& data_error_path() const { return data_error_path_; }
    const std::string& data_error_reason() const { return data_error_reason_; }
    // module_stop; its result.
    int32_t stop();
    void unload();

    FrameRecord& frame_record() { return *frame_; }
    HostRecord& host_record() { return host_; }
    ModuleFrameCallback callback() const { return callback_; }
    ModuleStartFn start_function() const { return start_fn_; }
    bool loaded() const { return handle_ != nullptr; }
    // The host's SDK pair, set up by the library's initialisation when the session is made and
    // current for the session's lifetime; its library record is the module's system block.
    const void* sdk_library_record() const;
    // The frame counter of the host's graphics state (advanced by each frame's present).
    uint32_t graphics_frame_count() const;
    // The host's sound engine and movie player, as the module is given it.
    HostMedia& media();
    // Whether the loaded module's current collision state is the host's (its own
    // get_bind_block answers the block the host handed it).
    bool module_holds_collision_state() const;
    // Whether the loaded module's file has a symbol table: without one (a stripped module) the
    // mode names and whether it holds the host's collision state are unknown.
    bool module_has_symbols() const { return symbols_; }
    // What the graphics stand-in did in the frame calls so far (from the first frame on, the
    // frame end included): calls, draws, clears, resolves, copies, patterns written out, bytes
    // moved and the time spent moving them.
    const KP_D3D11_WORK& frame_work() const { return frame_work_; }
    // The names of the mode and sub-mode the module's mode manager is in, asked of the module's
    // own name functions (found in its symbol table, as a debugger finds them; the module logs no
    // mode change itself). Empty when the module has no such functions or is not started.
    std::string mode_name() const;
    std::string sub_mode_name() const;
    // Live blocks of the host's allocation tracker (the module's allocations included).
    uint64_t sdk_live_blocks() const;
    // Ends the host's SDK library (after module_stop and unload) and reports the blocks still
    // live; their count. The session's end does it when it was not done before.
    uint64_t end_sdk();

private:
    void* handle_ = nullptr;
    ModuleStartFn start_fn_ = nullptr;
    ModuleStopFn stop_fn_ = nullptr;
    ModuleFrameCallback callback_ = nullptr;
    using NameFn = const char* (*)();
    NameFn mode_name_fn_ = nullptr;
    NameFn sub_mode_name_fn_ = nullptr;
    bool symbols_ = false;
    HostRecord host_{};
    std::string root_;
    std::string data_error_path_;
    std::string data_error_reason_;
    std::unique_ptr<FrameRecord> frame_;
    KP_D3D11_WORK frame_work_{};
    // The host's SDK pair and graphics, whose records are handed to the module.
    struct Blocks;
    std::unique_ptr<Blocks> blocks_;
};
