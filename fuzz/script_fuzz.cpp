// Compiled script images: the image checked against its size and loaded into a machine, every
// instruction listed, then the program run. So that every run ends, control only moves
// forward: a jump, call or node call to an index not after its own, and every instruction
// that takes its target from the stack, becomes a halt. A command hook answers each result
// in turn and ends the run after a few commands.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/ctrl/mono_stm.h"
#include "fuzz/fuzz_common.h"

namespace {

int32_t g_commands = 0;

int32_t command_hook(int32_t, int32_t, const int32_t*)
{
    ++g_commands;
    return g_commands > 8 ? 1 : g_commands % 4;
}

bool moves_back(const ScriptInstr& instr, int32_t index)
{
    const bool jumps = (instr.op >= 50 && instr.op <= 57) || instr.op == 68;
    if (jumps) return (instr.flags & 1) != 0 || instr.operand <= index;
    return instr.op == 58 || instr.op == 67 || instr.op == 69;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image lies in aligned memory, as a loaded file leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    static MonoStmCore core;
    core = MonoStmCore{};
    core.load(reinterpret_cast<const ScriptImage*>(block.as<uint32_t>()), size);
    if (core.status == 1) return 0;
    for (int32_t i = 0; i < core.code_count && i < 64; ++i) core.list_instruction(i);
    std::vector<ScriptInstr> code(core.code_base, core.code_base + core.code_count);
    for (int32_t i = 0; i < int32_t(code.size()); ++i) {
        // A command that leaves its function goes to the function's end: functions end after
        // they open, and the hook ends the run after a few commands.
        if (moves_back(code[size_t(i)], i)) code[size_t(i)].op = 59;
        if ((code[size_t(i)].op == 64 || code[size_t(i)].op == 66) && code[size_t(i)].operand <= i) code[size_t(i)].op = 59;
    }
    core.code = core.code_base = code.data();
    core.command_hook = command_hook;
    g_commands = 0;
    core.execute(false);
    return 0;
}
