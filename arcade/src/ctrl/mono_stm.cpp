// The script machine: execution of one program and the group of machines of a controller.
#include "arcade/src/ctrl/mono_stm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_printf.h"
#include "fw/prj/prj_round.h"

// Runs compiled control scripts as small stack machines and schedules up to five of them for one
// controller. An image is checked for its bounds before a core points at its code in place and
// copies its data; execute then steps from pc until the script ends, yields or fails, and returns
// a result code. MonoStmGroup::run walks the machines in ascending priority, stores that code as
// the machine's status and decides from it whether the next machine gets a turn, the others are
// reset or the main script restarts. Scripts act through the command hook, and the group's methods
// on `current` leave requests in the core that execute reads once the hook returns. A slot must be
// enabled before its machines get a turn, since both start disabled.
const ScriptOpcode g_scode[kScriptOpcodeCount] = {
    {0, "[nop]", 0},      {1, " =(c)", 0},     {2, " =", 0},         {3, " =(d)", 0},      {4, " +", 0},
    {5, " +(d)", 0},      {6, " +i", 1},       {7, " -", 0},         {8, " -(d)", 0},      {9, " -i", 1},
    {10, " *", 0},        {11, " *(d)", 0},    {12, " *i", 1},       {13, " /", 0},        {14, " /(d)", 0},
    {15, " /i", 1},       {16, " %", 0},       {17, " %i", 1},       {18, " &", 0},        {19, " &(i)", 0},
    {20, " |", 0},        {21, " |(i)", 0},    {22, " &&", 0},       {23, " ||", 0},       {24, " <<", 0},
    {25, " <<(i)", 0},    {26, " >>", 0},      {27, " >>(i)", 0},    {28, " -'", 0},       {29, " -'(d)", 0},
    {30, "comp", 0},      {31, "dcomp", 0},    {32, "compi", 1},     {33, "copy", 0},      {34, "cpush", 1},
    {35, "push", 1},      {36, "dpush", 1},    {37, "pushi", 1},     {38, "crval", 0},     {39, "rval", 0},
    {40, "drval", 0},     {41, "remove", 0},   {42, "cpop", 1},      {43, "pop", 1},       {44, "dpop", 1},
    {45, "setfr", 1},     {46, "++fr", 1},     {47, "--fr", 1},      {48, "int-dbl", 0},   {49, "dbl-int", 0},
    {50, "jump", 1},      {51, "<0 ?", 1},     {52, "<=0 ?", 1},     {53, "==0 ?", 1},     {54, "!=0 ?", 1},
    {55, ">=0 ?", 1},     {56, ">0 ?", 1},     {57, "call", 1},      {58, "return", 0},    {59, "halt", 0},
    {60, "input", 0},     {61, "output", 0},   {62, "outstr", 0},    {63, "call_pse", 0},  {64, "func_st", 1},
    {65, "func_ed", 1},   {66, "nfunc_st", 1}, {67, "nfunc_ed", 1},  {68, "node_call", 1}, {69, "node_ret", 1},
    {70, "node_halt", 1},
};

namespace {

// Equal to the execute result 1, so run stops a machine just by storing that result as its status.
constexpr int32_t kStatusStopped = 1;
constexpr int32_t kPriorityMain = 30;
// Lower numbers run earlier in a pass, so idle machines sort last; start_machine also takes this
// value as the sign that a machine is free.
constexpr int32_t kPriorityIdle = 255;
// A float divisor whose magnitude is at or below this counts as zero.
constexpr float kZero = 0.000001f;
constexpr size_t kOutputSize = 1024;

// These statuses keep pc and the stack, so the next execute goes on where the last one stopped.
bool yielded(int32_t status) { return status >= 2 && status <= 4; }

// Stack and data words carry floats as their bit pattern: 1.0f is the word 0x3F800000. Copying the
// bytes avoids the undefined behaviour of reading a float through an integer pointer.
int32_t as_int(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float as_float(int32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Wrapping 32-bit integer arithmetic.
int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }
// The sum is formed unsigned because signed overflow is undefined in C++: 2147483647 + 1 gives
// -2147483648 here.
int32_t add(int32_t a, int32_t b) { return wrap(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return wrap(uint32_t(a) - uint32_t(b)); }
int32_t mul(int32_t a, int32_t b) { return wrap(uint32_t(a) * uint32_t(b)); }
// -2147483648 / -1 does not fit in 32 bits and can trap, so division by -1 is a wrapping negation.
// The caller must rule out b == 0.
int32_t quotient(int32_t a, int32_t b) { return b == -1 ? wrap(0u - uint32_t(a)) : a / b; }
// The same overflow applies to %, and a remainder by -1 is 0 for any a. The caller must rule out b
// == 0.
int32_t remainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
// Only the low five bits of the count are used, as a shift by 32 or more is undefined: a count of
// 33 shifts by 1.
int32_t shift_left(int32_t a, int32_t n) { return wrap(uint32_t(a) << (n & 31)); }
int32_t shift_right(int32_t a, int32_t n) { return a >> (n & 31); }
int32_t compare(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// True when `text` is a format that takes one integer argument at most (flags, width and
// precision digits, an optional h or hh), so that it can be formatted with one int.
bool integer_format(const char* text)
{
    int32_t conversions = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // "%%" prints a percent sign and takes no argument, so it is not counted.
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == 'h') ++p;
        if (*p == 'h') ++p;
        // Refuses "%s", "%ld", "%*d", the second conversion of "%d %d" and a lone % at the end of
        // the text, none of which match the single int that execute passes.
        if (!*p || !std::strchr("diouxXc", *p) || ++conversions > 1) return false;
    }
    return true;
}

}  // namespace

bool script_image_check(const ScriptImage* image, uint64_t size)
{
    // The header and the instruction array are read in place as 32-bit values, hence the alignment
    // test on the address here and on code_offset below.
    if (!image || size < sizeof(ScriptImage) || reinterpret_cast<uintptr_t>(image) % 4 != 0) return false;
    const int64_t code = image->code_offset;
    const int64_t count = image->code_count;
    const int64_t data = image->data_offset;
    const int64_t bytes = image->data_size;
    // The fields are 32-bit, so the 64-bit sum cannot wrap. With code_offset 24 and code_count 2
    // the image needs 24 + 16 = 40 bytes.
    if (code < 0 || code % 4 != 0 || count < 0 || uint64_t(code) + 8 * uint64_t(count) > size) return false;
    // The data offset may be unaligned because load copies the bytes. The entry is not looked at
    // here; execute returns -1 when it lies outside the code.
    if (bytes < 0 || bytes > kScriptDataSize || data < 0 || uint64_t(data) + uint64_t(bytes) > size) return false;
    return true;
}

bool script_image_runnable(const ScriptImage* image, uint64_t size)
{
    // A code_count of 0 lets any entry from 0 up pass, but a negative entry is refused even then.
    if (!script_image_check(image, size) || image->entry < 0 ||
        (image->entry >= image->code_count && image->code_count != 0))
        return false;
    const auto* code = reinterpret_cast<const ScriptInstr*>(reinterpret_cast<const uint8_t*>(image) + image->code_offset);
    // Opcodes 22 and 23 are below the count and pass, although execute answers them with -6.
    for (int32_t i = 0; i < image->code_count; ++i)
        if (code[i].op >= kScriptOpcodeCount) return false;
    return true;
}

// ---- one machine's core ----

void MonoStmCore::load(const ScriptImage* image, uint64_t size)
{
    if (!script_image_check(image, size)) {
        // With code_base null, a later reset or restart_at keeps the machine stopped instead of
        // making it ready.
        code = code_base = nullptr;
        code_count = entry = data_size = 0;
        status = kStatusStopped;
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    // The code is not copied, so the image must stay in memory and unmoved for as long as the
    // machine may run.
    code = code_base = reinterpret_cast<const ScriptInstr*>(bytes + image->code_offset);
    code_count = image->code_count;
    entry = image->entry;
    data_size = image->data_size;
    // Only the first data_size bytes are written; the rest of the data memory keeps what it held.
    std::memcpy(data, bytes + image->data_offset, size_t(data_size));
    reset();
}

// Puts the registers back for a fresh start at the entry. The data memory is not reloaded, so
// values a script stored there survive a restart, and the counters such as executed and max_sp go
// on.
void MonoStmCore::reset()
{
    code = code_base;
    pc = entry;
    // A machine without a program never runs.
    status = code_base ? 0 : kStatusStopped;
    // Slot 0 is the empty-stack position: the first push raises sp to 1 and writes slot 1.
    sp = 0;
    fp = 0;
    block_level = -1;
    node_depth = 0;
    resume_pc = -1;
    resume_level = -1;
}

void MonoStmCore::restart_at(int32_t new_pc)
{
    // The new entry replaces the image's own, so every later reset of this core comes back to it
    // too.
    entry = new_pc;
    reset();
}

void MonoStmCore::list_head(int32_t index) const
{
    if (!code || index < 0 || index >= code_count) return;
    const ScriptInstr& instr = code[index];
    const ScriptOpcode* row = instr.op < kScriptOpcodeCount ? &g_scode[instr.op] : nullptr;
    // Rows are found by opcode, so g_scode must stay in opcode order; this reports a row that is
    // out of place.
    if (!row || row->code != instr.op) prj::print("g_scode table error\n");
    prj::print("%5d  %-8s ", int(index), row ? row->name : "?");
    if (row && row->has_operand) {
        prj::print("%7d%4s", int(instr.operand), (instr.flags & 1) ? "[fp]" : " ");
    } else {
        // Eleven blanks match the "%7d%4s" of an operand, which keeps the trace columns aligned.
        prj::print("%11c", ' ');
    }
}

void MonoStmCore::list_instruction(int32_t index) const { list_head(index); }

// Shows the state before the instruction acts, with the operand after fp has been added.
void MonoStmCore::trace_line(int32_t index, const ScriptInstr&, int32_t operand) const
{
    list_head(index);
    // Indexes outside the stack show slot 0 instead of reading beyond the array.
    const int32_t top = stack[sp >= 0 && sp < kScriptStackSize ? sp : 0];
    const int32_t next = stack[sp >= 1 && sp <= kScriptStackSize ? sp - 1 : 0];
    prj::print("%15d %5d %12d %12d\n", int(operand), int(sp), int(top), int(next));
}

// Results of 0 and above are ordinary: 0 ended, 1 stopped at a node return, 2 yielded, 3 node
// halted, 4 node left. Negative ones are errors: -1 pc outside the code or no function to leave,
// -2 stack range, -3 zero divide, -4 and -5 frame pointer, -6 opcode, -100 node return without an
// open node.
int32_t MonoStmCore::execute(bool trace)
{
    // Addresses and stack indexes outside the memory are taken as 0; a word must fit entirely.
    auto slot = [](int32_t index) { return index >= 0 && index < kScriptStackSize ? index : 0; };
    auto byte_at = [](int32_t address) { return address >= 0 && address < kScriptDataSize ? address : 0; };
    // Address 4092 is the last that holds a whole word; 4093 would read past the memory and
    // becomes 0.
    auto word_at = [](int32_t address) { return address >= 0 && address <= kScriptDataSize - 4 ? address : 0; };
    // Bytes are signed: a stored 0x90 reads back as -112.
    auto load_byte = [&](int32_t address) { return int32_t(int8_t(data[byte_at(address)])); };
    auto load_word = [&](int32_t address) {
        int32_t value;
        std::memcpy(&value, data + word_at(address), 4);
        return value;
    };
    auto store_byte = [&](int32_t address, int32_t value) { data[byte_at(address)] = uint8_t(value); };
    auto store_word = [&](int32_t address, int32_t value) { std::memcpy(data + word_at(address), &value, 4); };
    auto top = [&]() -> int32_t& { return stack[slot(sp)]; };
    auto next = [&]() -> int32_t& { return stack[slot(sp - 1)]; };
    // A push at sp 127 lands in slot 0 and leaves sp at 128, which the range test at the top of
    // the loop turns into -2 before another instruction runs.
    auto push = [&](int32_t value) {
        ++sp;
        stack[slot(sp)] = value;
    };
    auto pop = [&]() {
        const int32_t value = top();
        --sp;
        return value;
    };
    // A text of the data memory, ended at the end of the memory when it has no zero byte.
    auto text_at = [&](int32_t address, char* out) {
        const int32_t from = byte_at(address);
        const size_t length = strnlen(reinterpret_cast<const char*>(data + from), size_t(kScriptDataSize - from));
        std::memcpy(out, data + from, length);
        out[length] = '\0';
    };
    // Leaving the innermost function goes to its end address; false when none is open.
    auto leave_function = [&]() {
        if (block_level < 0) return false;
        pc = block_end[block_level];
        return true;
    };
    // Frames share the data memory with the initial data, and the lower bound keeps fp above it:
    // with data_size 100, values 101 to 4096 pass. fp already holds the refused value when an
    // error is returned.
    auto frame_check = [&]() {
        if (fp > kScriptDataSize) return -4;
        if (fp <= data_size) return -5;
        if (fp < min_fp) min_fp = fp;
        return 0;
    };

    // Requests last for one run at most. Anything set on the core between runs, such as next_mode
    // or pending_return, is cleared here before the script can see it.
    left_by_command = 0;
    request = 0;
    next_mode = 0;
    pending_return = 0;
    return_cancel = 0;
    while (code && pc >= 0 && pc < code_count) {
        // Tested once per instruction, so an instruction may leave sp out of range for a moment;
        // the slot clamping covers its accesses meanwhile.
        if (sp < 0 || sp >= kScriptStackSize) return -2;
        const int32_t index = pc;
        // pc moves on first, so a jump simply overwrites it and a call pushes the index of the
        // instruction after itself.
        const ScriptInstr& instr = code[pc++];
        // With fp 4096 and operand -4 the frame-relative operand is 4092. The sum wraps like the
        // script's own arithmetic.
        const int32_t d = (instr.flags & 1) ? add(instr.operand, fp) : instr.operand;
        ++executed;
        if (sp > max_sp) max_sp = sp;
        if (trace) trace_line(index, instr, d);

        switch (instr.op) {
        case 0:
            break;
        case 1:
            // The address lies under the value, and the value stays on the stack as the result of
            // the assignment. It stays whole: storing 300 writes the byte 44 but leaves 300.
            store_byte(next(), top());
            next() = top();
            --sp;
            break;
        case 2:
        case 3:
            store_word(next(), top());
            next() = top();
            --sp;
            break;
        // Two-operand instructions write the result over the left operand, one below the top, and
        // then drop the right one.
        case 4: next() = add(next(), top()); --sp; break;
        case 5: next() = as_int(as_float(next()) + as_float(top())); --sp; break;
        case 6: top() = add(top(), d); break;
        case 7: next() = sub(next(), top()); --sp; break;
        case 8: next() = as_int(as_float(next()) - as_float(top())); --sp; break;
        case 9: top() = sub(top(), d); break;
        case 10: next() = mul(next(), top()); --sp; break;
        case 11: next() = as_int(as_float(next()) * as_float(top())); --sp; break;
        case 12: top() = mul(top(), d); break;
        case 13:
            if (top() == 0) {
                prj::print("zero divide\n");
                return -3;
            }
            next() = quotient(next(), top());
            --sp;
            break;
        case 14:
            // A NaN divisor fails this comparison and goes on to the division.
            if (std::fabs(as_float(top())) <= kZero) {
                prj::print("zero divide\n");
                return -3;
            }
            next() = as_int(as_float(next()) / as_float(top()));
            --sp;
            break;
        case 15:
            if (d == 0) {
                prj::print("zero divide\n");
                return -3;
            }
            top() = quotient(top(), d);
            break;
        case 16:
            if (top() == 0) {
                prj::print("zero divide\n");
                return -3;
            }
            next() = remainder(next(), top());
            --sp;
            break;
        case 17:
            if (d == 0) {
                // The tests for zero come before the helpers, which do not guard against it.
                prj::print("zero divide\n");
                return -3;
            }
            top() = remainder(top(), d);
            break;
        case 18: next() &= top(); --sp; break;
        case 19: top() &= d; break;
        case 20: next() |= top(); --sp; break;
        case 21: top() |= d; break;
        case 24: next() = shift_left(next(), top()); --sp; break;
        case 25: top() = shift_left(top(), d); break;
        case 26: next() = shift_right(next(), top()); --sp; break;
        case 27: top() = shift_right(top(), d); break;
        case 28: top() = wrap(0u - uint32_t(top())); break;
        // Flipping the top bit negates a float without touching its magnitude, so 0.0 becomes
        // -0.0.
        case 29: top() = wrap(uint32_t(top()) ^ 0x80000000u); break;
        // Leaves -1, 0 or 1 for the conditional jumps 51 to 56, which test one value against zero.
        case 30: next() = compare(next(), top()); --sp; break;
        case 31: {
            const float a = as_float(next());
            const float b = as_float(top());
            // A NaN on either side is neither less nor greater and so compares as equal.
            next() = a < b ? -1 : (a > b ? 1 : 0);
            --sp;
            break;
        }
        case 32: top() = compare(top(), d); break;
        case 33: push(top()); break;
        case 34: push(load_byte(d)); break;
        case 35:
        case 36: push(load_word(d)); break;
        case 37: push(d); break;
        case 38: top() = load_byte(top()); break;
        case 39:
        case 40: top() = load_word(top()); break;
        case 41: --sp; break;
        case 42: store_byte(d, top()); --sp; break;
        case 43:
        case 44: store_word(d, top()); --sp; break;
        case 45:
        case 46:
        case 47: {
            // Plain 45 sets fp absolutely; 46 and 47 move it by the operand.
            fp = instr.op == 45 ? d : (instr.op == 46 ? add(fp, d) : sub(fp, d));
            if (const int32_t error = frame_check()) return error;
            break;
        }
        case 48: top() = as_int(float(top())); break;
        case 49: top() = prj::truncate_to_int32(as_float(top())); break;
        case 50: pc = d; break;
        case 51: if (pop() < 0) pc = d; break;
        case 52: if (pop() <= 0) pc = d; break;
        case 53: if (pop() == 0) pc = d; break;
        case 54: if (pop() != 0) pc = d; break;
        case 55: if (pop() >= 0) pc = d; break;
        case 56: if (pop() > 0) pc = d; break;
        case 57:
            // The return index shares the stack with the values, so it must be on top again when
            // opcode 58 pops it.
            push(pc);
            ++calls;
            pc = d;
            break;
        case 58: pc = pop(); break;
        case 59: return 0;
        case 60: --sp; break;
        case 61: {
            prj::print("(%.1f)", double(as_float(top())));
            char format[kScriptDataSize + 1];
            text_at(next(), format);
            // Text from the script serves as a format only after this test; otherwise it is
            // printed unchanged as an argument of "%s".
            if (integer_format(format)) {
                char text[kOutputSize];
                prj::snprintf(text, sizeof(text), format, int(top()));
                prj::print("%s", text);
            } else {
                prj::print("%s", format);
            }
            sp -= 2;
            break;
        }
        case 62: {
            char text[kScriptDataSize + 1];
            text_at(top(), text);
            prj::print("%s", text);
            --sp;
            break;
        }
        case 63: {
            const int32_t word = pop();
            // The low half is the argument count and a nonzero high half asks for a result:
            // 0x10002 means two arguments and a result.
            const int32_t count = word & 0xFFFF;
            if (count >= kScriptMaxArgs) return 0;
            int32_t args[kScriptMaxArgs];
            // Arguments come off in reverse, so args[0] is the one pushed first.
            for (int32_t i = count - 1; i >= 0; --i) args[i] = pop();
            if (!command_hook) return 0;
            // Cleared so that a command that calls no set_result yields 0 instead of an older
            // result.
            cmd_result = 0;
            left_by_command = 0;
            const int32_t result = command_hook(d, count, args);
            // Pushed before the hook's answer is acted on, so the stack is complete even if the
            // script yields here and resumes later.
            if ((uint32_t(word) >> 16) != 0) push(cmd_result);
            if (result == 0) break;
            if (result == 2) {
                // Inside a node, leaving one function carries on outwards until the node returns,
                // unless the command called cancel_return.
                if (!return_cancel && node_depth > 0) pending_return = 1;
                return_cancel = 0;
                left_by_command = 1;
                if (!leave_function()) return -1;
                break;
            }
            if (result == 3) {
                request = 1;
                break;
            }
            return 0;
        }
        case 64:
        case 66:
            // At 32 open blocks the level stays at 31 and the newest end address replaces the one
            // held there.
            if (block_level < kScriptBlockDepth - 1) ++block_level;
            block_end[block_level] = d;
            if (func_start_hook) func_start_hook();
            ++func_depth;
            break;
        case 67:
            // While an open wait is held in a node, reaching the end of the function goes back to
            // the instruction after the wait command and yields. The block stays open, and this
            // repeats in later runs until close_wait or a reset clears resume_pc.
            if (resume_pc > 0) {
                pc = resume_pc;
                request = 1;
                break;
            }
            [[fallthrough]];
        case 65:
            --func_depth;
            if (func_end_hook) func_end_hook();
            // After a leave by command, a nonzero operand asks for a 0 on the stack.
            if (d != 0 && left_by_command) push(0);
            if (block_level >= 0) --block_level;
            left_by_command = 0;
            return_cancel = 0;
            break;
        case 68:
            next_mode = 0;
            pending_return = 0;
            // An operand of -2 means no node to call: the script goes straight on, with older node
            // requests cleared.
            if (d != -2) {
                push(pc);
                ++node_depth;
                pc = d;
            }
            break;
        case 69:
            if (node_depth-- <= 0) return -100;
            // A command called request_node during this run. The node then goes on to the
            // successor in the operand instead of its caller; with -2 or mode 3 the run ends with
            // 1, which stops the machine.
            if (next_mode != 0) {
                if (d == -2 || next_mode == 3) return 1;
                // Drops the return index that node_call pushed, since the caller is not going to
                // be resumed.
                --sp;
                pc = d;
                // Mode 1 gives up the run at the successor's first instruction with result 4;
                // another mode such as 2 enters it within the same run.
                if (next_mode == 1) request = 2;
            } else {
                pc = pop();
            }
            break;
        case 70:
            request = 3;
            // pc is set before the run ends with 3, so the next run starts at the operand.
            pc = d;
            break;
        default:  // 22, 23 and opcodes above 70 cannot be executed
            return -6;
        }

        // Unwinds a node: each function return is redirected to the end address of the innermost
        // open block, overriding the index just popped, until the node return clears the request.
        if (pending_return) {
            if (instr.op == 69) {
                pending_return = 0;
            } else if (instr.op == 58) {
                left_by_command = 1;
                if (!leave_function()) return -1;
            }
        }
        // Tested after the instruction is complete, so pc already points to where the next run
        // must continue.
        if (request == 1) return 2;
        if (request == 2) return 4;
        if (request == 3) return 3;
    }
    return -1;
}

// ---- the group ----

int32_t MonoStmGroup::index_of(const MonoStm* machine) const
{
    for (size_t i = 0; i < machines.size(); ++i) {
        if (&machines[i] == machine) return int32_t(i);
    }
    return -1;
}

MonoStm* MonoStmGroup::add_machine(int32_t id, const ScriptImage* program, uint64_t size)
{
    if (machines.size() >= size_t(kStmMaxMachines)) return nullptr;
    // Room for every machine at once: the machines link to each other by address.
    if (machines.capacity() < size_t(kStmMaxMachines)) machines.reserve(kStmMaxMachines);
    MonoStm& machine = machines.emplace_back();
    machine.id = id;
    if (program) machine.core.load(program, size);
    for (MonoStm& m : machines) {
        m.core.command_hook = command_hook;
        m.core.func_start_hook = func_start_hook;
        m.core.func_end_hook = func_end_hook;
    }
    // The new machine is not linked yet; the next pass rebuilds the order before walking it.
    resort = 1;
    return &machine;
}

void MonoStmGroup::set_main(const ScriptImage* program, uint64_t size)
{
    // Only the first successful call counts; a later program is ignored.
    if (main) return;
    MonoStm* machine = add_machine(-1, program, size);
    if (!machine) return;
    main = machine;
    main->priority = kPriorityMain;
    main->slot = 0;
    main->run_state = main->run_state == 1 ? 2 : (main->run_state == 3 ? 4 : 0);
    main->keep_others = 0;
    restart_main();
}

void MonoStmGroup::start_main_core()
{
    main->enabled = 1;
    main->core.reset();
}

// Brings the group back to the main script alone: the others become idle and main starts at its
// entry.
void MonoStmGroup::restart_main()
{
    ++transitions;
    if (!main) return;
    last = main;
    head = main;
    for (MonoStm& m : machines) {
        if (&m == main) continue;
        reset_state(m);
    }
    reset_state(*main);
    start_main_core();
}

// While main is still the last machine, only main starts over and the others keep their state;
// otherwise the whole group restarts, which leaves transitions at 1.
void MonoStmGroup::rewind_main()
{
    transitions = 0;
    if (!main) return;
    if (main != last) {
        restart_main();
        return;
    }
    reset_state(*main);
    start_main_core();
}

int32_t MonoStmGroup::start_machine(int32_t id, int32_t entry, int32_t priority, int32_t slot, int32_t hold)
{
    for (size_t i = 0; i < machines.size(); ++i) {
        MonoStm& m = machines[i];
        // A busy machine with the same id is passed over; -1 is returned if none is free.
        if (m.priority != kPriorityIdle || m.id != id) continue;
        reset_state(m);
        m.priority = priority;
        m.slot = slot;
        m.enabled = 1;
        // State 2 lets the machine go on through stop_all with a nonzero hold.
        m.run_state = hold ? 2 : 0;
        m.core.restart_at(entry);
        resort = 1;
        return int32_t(i);
    }
    return -1;
}

// Takes a machine out of the schedule. pc and the stack are left to core.reset, and main keeps its
// priority and slot, so it needs start_main_core before it can run again.
void MonoStmGroup::reset_state(MonoStm& m)
{
    m.enabled = 0;
    m.exclusive = 0;
    m.suspend_mask = 0;
    m.in_wait = 0;
    m.run_state = 0;
    m.keep_others = 0;
    m.core.status = kStatusStopped;
    m.wait_until = -1.0f;
    m.post_motion = -1;
    if (&m != main) {
        m.priority = kPriorityIdle;
        m.slot = 0;
    }
    resort = 1;
}

void MonoStmGroup::reset_machine(int32_t index)
{
    if (index < 0 || size_t(index) >= machines.size()) return;
    MonoStm& m = machines[size_t(index)];
    // The machine in last is left alone, which lets run clear the rest of the group around the
    // script that has just taken over.
    if (&m == last) return;
    reset_state(m);
}

void MonoStmGroup::reset_all()
{
    for (size_t i = 0; i < machines.size(); ++i) reset_machine(int32_t(i));
}

void MonoStmGroup::reset_others(int32_t keep)
{
    for (size_t i = 0; i < machines.size(); ++i) {
        if (int32_t(i) != keep) reset_machine(int32_t(i));
    }
}

void MonoStmGroup::reset_slot(int32_t slot)
{
    for (size_t i = 0; i < machines.size(); ++i) {
        // Idle machines also have slot 0; resetting them again changes nothing that matters. Main
        // is in slot 0 as well and gets disabled unless it is last.
        if (machines[i].slot == slot) reset_machine(int32_t(i));
    }
}

void MonoStmGroup::reset_current() { reset_machine(index_of(current)); }
void MonoStmGroup::reset_last() { reset_machine(index_of(last)); }
void MonoStmGroup::reset_main_machine() { reset_machine(index_of(main)); }

void MonoStmGroup::drop_last()
{
    if (last && !yielded(last->core.status)) reset_last();
}

bool MonoStmGroup::has_idle(int32_t id) const
{
    for (const MonoStm& m : machines) {
        if (m.id == id && m.priority == kPriorityIdle) return true;
    }
    return false;
}

bool MonoStmGroup::all_stopped() const
{
    for (const MonoStm& m : machines) {
        // Disabled machines count as stopped whatever their status, and an empty group is stopped
        // too.
        if (m.enabled && m.core.status != kStatusStopped) return false;
    }
    return true;
}

void MonoStmGroup::stop_all(int32_t hold)
{
    if (!hold) {
        restart_main();
        // restart_main has just made main ready, so the stop must come after it; main then rests
        // at its entry.
        for (MonoStm& m : machines) m.core.status = kStatusStopped;
        return;
    }
    for (MonoStm& m : machines) {
        // With hold, states 2, 4 and 5 keep running. A 4 becomes 5, which makes the next
        // request_node stop the machine at its node return.
        if (m.run_state == 4) {
            m.run_state = 5;
        } else if (m.run_state != 2 && m.run_state != 5) {
            m.core.status = kStatusStopped;
        }
    }
}

void MonoStmGroup::rebuild_order()
{
    MonoStm* order[kStmMaxMachines] = {};
    const size_t count = std::min(machines.size(), size_t(kStmMaxMachines));
    for (size_t i = 0; i < count; ++i) order[i] = &machines[i];
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            // Equal priorities need not keep their order: A 50, B 50, C 30 becomes C, B, A.
            if (order[j]->priority < order[i]->priority) std::swap(order[i], order[j]);
        }
    }
    for (size_t i = 0; i < count; ++i) order[i]->next = i + 1 < count ? order[i + 1] : nullptr;
    head = count > 0 ? order[0] : nullptr;
    resort = 0;
}

bool MonoStmGroup::can_run(const MonoStm& m) const
{
    // Comes first because slot indexes the two-entry slot_enabled.
    if (m.slot != 0 && m.slot != 1) return false;
    if (!slot_enabled[m.slot] || m.suspend_mask != 0 || !m.enabled) return false;
    return !exclusive_mode || m.exclusive;
}

// Gives machines their turn in priority order until one returns something other than 0 or 3, and
// returns that result. A full pass returns 0.
int32_t MonoStmGroup::run(bool trace)
{
    // Resets and starts made by commands during a pass take effect in the order at the next pass
    // or check_waits.
    if (resort) rebuild_order();
    for (MonoStm* m = head; m; m = m->next) {
        m->keep_others = 0;
        int32_t result = 0;
        if (can_run(*m) && m->core.status != kStatusStopped) {
            current = m;
            result = m->core.execute(trace);
            m->core.status = result;
            // An ended script goes back to its entry as ready and runs again in the next pass;
            // results 1 to 4 keep their position.
            if (result < 1 || result > 4) m->core.reset();
        }
        if (result == 0 || result == 3) continue;
        if (result == 1 || result == 4) {
            // Must precede reset_others, which spares last. This machine now takes over the main
            // priority and slot.
            last = m;
            if (!m->keep_others) reset_others(index_of(m));
            m->priority = kPriorityMain;
            m->slot = 0;
            // States 1 and 3 advance to 2 and 4 only at this point; any other state falls back to
            // 0.
            m->run_state = m->run_state == 1 ? 2 : (m->run_state == 3 ? 4 : 0);
            m->keep_others = 0;
            return result;
        }
        if (result == 2) {
            last = m;
            if (m->run_state != 2 && m->run_state != 4 && m->run_state != 5) m->run_state = 0;
            return 2;
        }
        // Errors drop all other scripts and start the main one afresh.
        restart_main();
        return result;
    }
    // Reached after a full pass only. On an early return current keeps pointing to the machine
    // that ended the pass, so methods acting on current still reach it.
    current = nullptr;
    return 0;
}

// Looks at the first runnable, yielded machine with a wait: 1 means keep waiting, 2 that this
// machine alone may run now, 0 that none waits.
int32_t MonoStmGroup::check_waits(float frame, float limit)
{
    if (resort) rebuild_order();
    for (MonoStm* m = head; m; m = m->next) {
        if (!can_run(*m) || !(m->wait_until > 0.0f) || !yielded(m->core.status)) continue;
        if (!m->in_wait) {
            // With a target of 20 and a limit of 30, frame 10 waits and frame 20 resumes. A limit
            // of 15 resumes at frame 15 although the target is not reached.
            if (frame < m->wait_until && frame < limit) return 1;
            m->wait_until = -1.0f;
            m->in_wait = 0;
            m->post_motion = -1;
        }
        // Clears older marks first so that a single machine is exclusive. The mode stays on until
        // clear_exclusive is called.
        clear_exclusive();
        exclusive_mode = 1;
        m->exclusive = 1;
        return 2;
    }
    return 0;
}

void MonoStmGroup::clear_exclusive()
{
    for (MonoStm& m : machines) m.exclusive = 0;
    exclusive_mode = 0;
}

void MonoStmGroup::set_slot_enabled(int32_t slot, bool on)
{
    if (slot == 0 || slot == 1) slot_enabled[slot] = on ? 1 : 0;
}

void MonoStmGroup::clear_slots() { slot_enabled[0] = slot_enabled[1] = 0; }

void MonoStmGroup::set_command_hook(MonoStmCommandHook hook)
{
    command_hook = hook;
    for (MonoStm& m : machines) m.core.command_hook = hook;
}

void MonoStmGroup::set_function_hooks(MonoStmFunctionHook start, MonoStmFunctionHook end)
{
    func_start_hook = start;
    func_end_hook = end;
    for (MonoStm& m : machines) {
        m.core.func_start_hook = start;
        m.core.func_end_hook = end;
    }
}

void MonoStmGroup::suspend_current(int32_t bit)
{
    // Each bit is a separate reason to pause; can_run needs the whole mask to be 0, and resume_all
    // lifts one bit.
    if (current && bit >= 0 && bit < 32) current->suspend_mask |= 1u << bit;
}

void MonoStmGroup::resume_all(int32_t bit)
{
    if (bit < 0 || bit >= 32) return;
    for (MonoStm& m : machines) m.suspend_mask &= ~(1u << bit);
}

void MonoStmGroup::resume_current()
{
    if (current) current->suspend_mask = 0;
}

void MonoStmGroup::set_state_current(int32_t state)
{
    if (current) current->run_state = state;
}

void MonoStmGroup::request_node(int32_t mode)
{
    if (current) {
        // State 5 was set by stop_all, so the requested mode gives way to 3, which ends the script
        // at the node return.
        if (current->run_state == 5) {
            current->core.next_mode = 3;
        } else {
            current->core.next_mode = mode;
            current->run_state = 0;
        }
    }
    ++transitions;
}

void MonoStmGroup::request_return()
{
    if (current && current->core.node_depth > 0) current->core.pending_return = 1;
}

void MonoStmGroup::cancel_return()
{
    if (current) current->core.return_cancel = 1;
}

void MonoStmGroup::keep_others()
{
    // Holds for the present run only, as run clears it before each turn.
    if (current) current->keep_others = 1;
}

void MonoStmGroup::set_result(int32_t value)
{
    // Counts only when set from within the hook: execute clears it just before the call and reads
    // it just after.
    if (current) current->core.cmd_result = value;
}

void MonoStmGroup::set_post_motion(int32_t motion)
{
    if (current) current->post_motion = motion;
}

int32_t MonoStmGroup::get_last_post_motion() const { return last ? last->post_motion : -1; }

void MonoStmGroup::open_wait()
{
    if (!current) return;
    // Any value above 0 marks a pending wait; in_wait makes check_waits skip the frame comparison,
    // so the script runs each time to decide for itself.
    current->wait_until = 9999.0f;
    current->in_wait = 1;
    if (current->core.node_depth > 0) {
        // During a command pc is already past the calling instruction, so the script resumes right
        // behind it.
        current->core.resume_pc = current->core.pc;
        current->core.resume_level = current->core.block_level;
    }
}

void MonoStmGroup::close_wait()
{
    if (!current) return;
    // Without a resume point the next node function end closes normally instead of yielding again.
    current->core.resume_pc = -1;
    current->core.resume_level = -1;
    current->wait_until = -1.0f;
    current->in_wait = 0;
    current->post_motion = -1;
}

void MonoStmGroup::set_wait(float frame)
{
    if (!current) return;
    current->wait_until = frame;
    current->in_wait = 0;
}

void MonoStmGroup::clear_wait()
{
    if (!current) return;
    current->wait_until = -1.0f;
    current->in_wait = 0;
    current->post_motion = -1;
}

bool MonoStmGroup::current_in_wait() const { return current && current->in_wait; }

bool MonoStmGroup::current_runnable_suspended() const
{
    return current && current->enabled && current->suspend_mask != 0;
}

bool MonoStmGroup::last_yielded() const { return last && yielded(last->core.status); }

bool MonoStmGroup::last_has_wait() const { return last && last->wait_until > 0.0f; }

// last_has_wait has already ruled out a null last.
bool MonoStmGroup::last_waits() const { return last_has_wait() && yielded(last->core.status); }
