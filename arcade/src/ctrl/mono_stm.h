// The script machine of the control scripts: up to five small stack machines per controller
// (`MonoStmGroup`), each with its registers, a 4096-byte data memory and a 128-slot stack,
// running one compiled program (`ScriptImage`) read in place from a control file or a
// motion-header file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A compiled script image; offsets from its first byte, all values little-endian.
struct ScriptImage {
    uint32_t reserved;
    int32_t code_offset;  // the instruction array
    int32_t code_count;   // instructions; the machine runs while 0 <= pc < code_count
    int32_t entry;        // the program counter at start and at every restart
    int32_t data_offset;  // the initial data image
    int32_t data_size;    // at most 4096 bytes
};
static_assert(sizeof(ScriptImage) == 24);
static_assert(offsetof(ScriptImage, data_size) == 20);

// One instruction (8 bytes).
struct ScriptInstr {
    uint8_t op;     // 0 to 70
    uint8_t flags;  // bit 0: the operand is relative to the frame pointer
    uint16_t reserved;
    int32_t operand;
};
static_assert(sizeof(ScriptInstr) == 8);

// The opcode descriptions of the listings, one row per opcode.
struct ScriptOpcode {
    int32_t code;
    const char* name;
    int32_t has_operand;
};
constexpr int32_t kScriptOpcodeCount = 71;
extern const ScriptOpcode g_scode[kScriptOpcodeCount];

constexpr int32_t kScriptDataSize = 4096;
constexpr int32_t kScriptStackSize = 128;
constexpr int32_t kScriptBlockDepth = 32;
constexpr int32_t kScriptMaxArgs = 32;
constexpr int32_t kStmMaxMachines = 5;

// True when `size` bytes hold the image, its instruction array and a data image of at most
// 4096 bytes.
bool script_image_check(const ScriptImage* image, uint64_t size);
// True when the image also runs as loaded: it passes script_image_check, its entry lies in its
// code (any entry for an image without code), and every instruction is one the machine knows.
// A file that carries a script (a control file, a motion-header file's module) is refused
// otherwise.
bool script_image_runnable(const ScriptImage* image, uint64_t size);

// The command hook returns 0 go on, 1 end the run, 2 leave the function, 3 yield.
using MonoStmCommandHook = int32_t (*)(int32_t command, int32_t count, const int32_t* args);
using MonoStmFunctionHook = void (*)();

// The registers and memory of one machine.
class MonoStmCore {
public:
    // Runs from pc until the run ends; returns the run result.
    int32_t execute(bool trace);
    // Back to the entry (a machine without a program stays stopped).
    void reset();
    void restart_at(int32_t new_pc);
    // Loads a program: a missing or malformed image leaves the machine stopped.
    void load(const ScriptImage* image, uint64_t size);
    // Prints the index and name, then the operand or a blank, of one instruction.
    void list_instruction(int32_t index) const;

    int32_t status = 1;  // 0 ready, 1 stopped, 2 to 4 yielded
    int32_t pc = 0;
    int32_t sp = 0;
    int32_t fp = 0;
    const ScriptInstr* code = nullptr;
    uint8_t data[kScriptDataSize] = {};
    int32_t stack[kScriptStackSize] = {};
    const ScriptInstr* code_base = nullptr;
    int32_t code_count = 0;
    int32_t entry = 0;
    int32_t data_size = 0;
    MonoStmCommandHook command_hook = nullptr;
    MonoStmFunctionHook func_start_hook = nullptr;
    MonoStmFunctionHook func_end_hook = nullptr;
    int32_t cmd_result = 0;
    int32_t block_end[kScriptBlockDepth] = {};
    int32_t block_level = -1;
    uint8_t left_by_command = 0;
    int32_t request = 0;    // 0 none, 1 yield, 2 node left, 3 node halted
    int32_t next_mode = 0;  // set from outside while the script runs inside a node
    uint8_t pending_return = 0;
    uint8_t return_cancel = 0;
    int32_t node_depth = 0;
    int32_t resume_pc = -1;
    int32_t resume_level = -1;
    int32_t executed = 0;
    int32_t max_sp = 0;
    int32_t min_fp = kScriptDataSize;
    int32_t calls = 0;
    int32_t func_depth = 0;

private:
    void trace_line(int32_t index, const ScriptInstr& instr, int32_t operand) const;
    void list_head(int32_t index) const;
};

// One script machine.
class MonoStm {
public:
    float wait_until = -1.0f;
    uint8_t in_wait = 0;
    int32_t post_motion = -1;
    int32_t run_state = 0;
    uint8_t keep_others = 0;
    uint8_t enabled = 0;
    uint8_t exclusive = 0;
    uint32_t suspend_mask = 0;
    int32_t priority = 255;
    int32_t slot = 0;
    int32_t id = -1;
    MonoStmCore core;
    MonoStm* next = nullptr;
};

// The machines of one controller.
class MonoStmGroup {
public:
    MonoStmGroup() = default;
    MonoStmGroup(const MonoStmGroup&) = delete;
    MonoStmGroup& operator=(const MonoStmGroup&) = delete;

    // `size`: the bytes available at `program`, against which the image is checked.
    MonoStm* add_machine(int32_t id, const ScriptImage* program, uint64_t size);
    void set_main(const ScriptImage* program, uint64_t size);
    int32_t run(bool trace);
    void restart_main();
    void rewind_main();
    int32_t start_machine(int32_t id, int32_t entry, int32_t priority, int32_t slot, int32_t hold);
    void reset_machine(int32_t index);
    void reset_all();
    void reset_others(int32_t keep);
    void reset_slot(int32_t slot);
    void reset_current();
    void reset_last();
    void reset_main_machine();
    void drop_last();
    bool has_idle(int32_t id) const;
    bool all_stopped() const;
    void stop_all(int32_t hold);
    int32_t check_waits(float frame, float limit);
    void clear_exclusive();
    void set_slot_enabled(int32_t slot, bool on);
    void clear_slots();
    void set_command_hook(MonoStmCommandHook hook);
    void set_function_hooks(MonoStmFunctionHook start, MonoStmFunctionHook end);
    void suspend_current(int32_t bit);
    void resume_all(int32_t bit);
    void resume_current();
    void set_state_current(int32_t state);
    void request_node(int32_t mode);
    void request_return();
    void cancel_return();
    void keep_others();
    void set_result(int32_t value);
    void set_post_motion(int32_t motion);
    int32_t get_last_post_motion() const;
    void open_wait();
    void close_wait();
    void set_wait(float frame);
    void clear_wait();
    static bool wait_allows(float frame, float limit, float target) { return frame < target && frame < limit; }
    bool current_in_wait() const;
    bool current_runnable_suspended() const;
    bool last_yielded() const;
    bool last_has_wait() const;
    bool last_waits() const;

    std::vector<MonoStm> machines;
    uint8_t resort = 1;
    uint8_t exclusive_mode = 0;
    uint8_t slot_enabled[2] = {};
    MonoStm* main = nullptr;
    MonoStm* last = nullptr;
    MonoStm* head = nullptr;
    MonoStm* current = nullptr;
    MonoStmCommandHook command_hook = nullptr;
    MonoStmFunctionHook func_start_hook = nullptr;
    MonoStmFunctionHook func_end_hook = nullptr;
    int32_t transitions = 0;

private:
    void rebuild_order();
    bool can_run(const MonoStm& machine) const;
    void reset_state(MonoStm& machine);
    void start_main_core();
    int32_t index_of(const MonoStm* machine) const;
};
