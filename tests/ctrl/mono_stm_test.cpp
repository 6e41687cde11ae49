// The script machine: instructions and run results of one machine, the bounds of its image
// and memory, and the run rules of a group of machines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/ctrl/mono_stm.h"
#include "tools/datagen/motion_writers.h"

namespace {

using datagen::Bytes;
using datagen::ScriptAssembler;
namespace op = datagen::sop;

// Gives the bit pattern of a float, not its rounded value, so that a float operand can travel
// through the integer operand of `pushi`; flt() is the inverse for results read back from memory.
int32_t bits(float f)
{
    // The copy through memcpy keeps every bit, NaN patterns included; reading the float through an
    // int32_t pointer would break the aliasing rules.
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float flt(int32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// What the machine printed while `body` ran.
template <class Body>
std::string printed(Body body)
{
    ::testing::internal::CaptureStdout();
    // The capture has to start before the body runs, and GetCapturedStdout() both ends it and
    // returns the text. Captures cannot be nested, so a body must not call printed() itself.
    body();
    return ::testing::internal::GetCapturedStdout();
}

// The image bytes kept aligned, as a loaded file keeps them.
struct Image {
    // The storage is rounded up to whole words while `size` keeps the exact byte count: 5 bytes
    // take (5 + 3) / 4 = 2 words, and the three spare bytes stay zero. Bounds checks are given
    // `size`, not the rounded length.
    explicit Image(const Bytes& bytes) : words((bytes.size() + 3) / 4), size(bytes.size())
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    // Points into the vector's storage, so the result is usable only while this Image lives and
    // its vector is not resized.
    const ScriptImage* get() const { return reinterpret_cast<const ScriptImage*>(words.data()); }
    std::vector<uint32_t> words;
    uint64_t size;
};

// One machine loaded with an assembled program.
struct Machine {
    // `image` is declared before `core`, so the bytes are in place when the constructor body loads
    // them and are destroyed after the core.
    explicit Machine(const ScriptAssembler& a) : image(a.image()) { core.load(image.get(), image.size); }
    // Reads four raw bytes of data memory with no range check of its own; the address must be 0 to
    // 4092, unlike addresses inside a script, which the machine itself maps.
    int32_t word(int32_t address) const
    {
        int32_t v;
        std::memcpy(&v, core.data + address, 4);
        return v;
    }
    Image image;
    MonoStmCore core;
};

// Pushes a and b, applies the instruction, stores the result at data address 0 and halts.
int32_t binary(uint8_t instr, int32_t a, int32_t b, int32_t* result_code = nullptr)
{
    // Ends in `a_` because the parameter `a` is the first operand.
    ScriptAssembler a_;
    a_.op(op::pushi, a).op(op::pushi, b).op(instr).op(op::pop, 0).op(op::halt);
    Machine m(a_);
    // When the run ends early, as on a zero divisor, the `pop` to address 0 is never reached and
    // the returned word is not a result; such callers look at `result_code` instead.
    const int32_t r = m.core.execute(false);
    if (result_code) *result_code = r;
    return m.word(0);
}

// Like binary(), but the second operand is carried by the instruction. Instructions with a single
// operand, such as `neg`, are given 0 here. A failed run is reported by the helper and the word is
// still returned.
int32_t immediate(uint8_t instr, int32_t a, int32_t d)
{
    ScriptAssembler a_;
    a_.op(op::pushi, a).op(instr, d).op(op::pop, 0).op(op::halt);
    Machine m(a_);
    EXPECT_EQ(m.core.execute(false), 0);
    return m.word(0);
}

TEST(MonoStmCore, IntegerArithmeticWrapsAndNeverTraps)
{
    // `a` is pushed first and is therefore the left operand: `sub` with 2 and 3 gives -1. The edge
    // rows are those where plain C++ arithmetic is undefined or may trap. 0x10000 * 0x10000 is
    // 2^32, whose low 32 bits are 0, and a shift by 33 counts as 33 mod 32 = 1, giving 2.
    struct Case {
        const char* name;
        uint8_t instr;
        int32_t a, b, expected;
    } cases[] = {
        {"+", op::add, 2, 3, 5},
        {"+ wraps", op::add, INT_MAX, 1, INT_MIN},
        {"-", op::sub, 2, 3, -1},
        {"*", op::mul, -4, 3, -12},
        {"* wraps", op::mul, 0x10000, 0x10000, 0},
        {"/ truncates", op::div, -7, 2, -3},
        {"/ INT_MIN by -1", op::div, INT_MIN, -1, INT_MIN},
        {"% takes the sign of next", op::mod, -7, 2, -1},
        {"% by -1", op::mod, INT_MIN, -1, 0},
        {"&", op::band, 0xF0, 0x3C, 0x30},
        {"|", op::bor, 0xF0, 0x0F, 0xFF},
        {"<<", op::shl, 1, 33, 2},
        {">> is arithmetic", op::shr, -8, 1, -4},
        {"comp less", op::comp, 3, 7, -1},
        {"comp greater", op::comp, 7, 3, 1},
        {"comp equal", op::comp, 7, 7, 0},
    };
    // A new machine runs each case, so no stack or memory contents carry over to the next one.
    for (const Case& c : cases) EXPECT_EQ(binary(c.instr, c.a, c.b), c.expected) << c.name;
    // The forms with a built-in operand are separate opcodes, so the overflow edges are tried
    // again for them. INT_MIN has no positive counterpart in 32 bits, which is why `neg` returns
    // it unchanged.
    EXPECT_EQ(immediate(op::add_i, INT_MAX, 1), INT_MIN);
    EXPECT_EQ(immediate(op::div_i, INT_MIN, -1), INT_MIN);
    EXPECT_EQ(immediate(op::mod_i, INT_MIN, -1), 0);
    EXPECT_EQ(immediate(op::band_i, 0xFF, 0x0F), 0x0F);
    EXPECT_EQ(immediate(op::shl_i, 3, 2), 12);
    EXPECT_EQ(immediate(op::compi, 5, 9), -1);
    EXPECT_EQ(immediate(op::neg, INT_MIN, 0), INT_MIN);
}

TEST(MonoStmCore, FloatInstructionsAndConversions)
{
    // Exact comparison is fine because these operands and results are representable in binary
    // without rounding.
    EXPECT_EQ(flt(binary(op::add_d, bits(1.5f), bits(2.0f))), 3.5f);
    EXPECT_EQ(flt(binary(op::div_d, bits(1.0f), bits(4.0f))), 0.25f);
    EXPECT_EQ(binary(op::dcomp, bits(1.0f), bits(2.0f)), -1);
    // A NaN is neither less nor greater, and `dcomp` then yields 0, the same value as for equal
    // operands.
    EXPECT_EQ(binary(op::dcomp, bits(std::nanf("")), bits(2.0f)), 0);
    EXPECT_EQ(flt(immediate(op::neg_d, bits(2.0f), 0)), -2.0f);
    EXPECT_EQ(flt(immediate(op::int_dbl, 7, 0)), 7.0f);
    // Conversion drops the fraction toward zero, so -2.9 becomes -2 and not -3. NaN and values
    // beyond the int32_t range, such as 3e9 against a maximum of 2147483647, become INT_MIN
    // instead of reaching an undefined C++ cast.
    EXPECT_EQ(immediate(op::dbl_int, bits(-2.9f), 0), -2);
    EXPECT_EQ(immediate(op::dbl_int, bits(std::nanf("")), 0), INT_MIN);
    EXPECT_EQ(immediate(op::dbl_int, bits(3e9f), 0), INT_MIN);
}

TEST(MonoStmCore, DivisionByZeroEndsTheRun)
{
    // The first element fixes the pair type for the braced ones after it. The float divisor
    // 0.0000005 is not zero, yet it is small enough for `div_d` to treat it as zero.
    for (auto [instr, b] : {std::pair{op::div, 0}, {op::mod, 0}, {op::div_d, bits(0.0000005f)}}) {
        int32_t result = 0;
        // `result` is filled through the pointer while the output is captured, so the run code and
        // the message come from the same run.
        const std::string out = printed([&] { binary(instr, 5, b, &result); });
        EXPECT_EQ(result, -3);
        EXPECT_NE(out.find("zero divide\n"), std::string::npos);
    }
}

TEST(MonoStmCore, StoreLeavesTheValueOnTheStack)
{
    ScriptAssembler a;
    // `store` takes the address from below the value, so 8 is pushed before 5. Two pushes and one
    // `store` leave a single entry.
    a.op(op::pushi, 8).op(op::pushi, 5).op(op::store).op(op::halt);
    Machine m(a);
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(8), 5);
    EXPECT_EQ(m.core.sp, 1);
    // The stack counts from 1: with `sp` at 1 the top is stack[1], that is stack[sp].
    EXPECT_EQ(m.core.stack[1], 5);
}

TEST(MonoStmCore, ComparisonDrivesAConditionalJump)
{
    ScriptAssembler a;
    // 3 against 7 makes `comp` leave -1, which `jlt` takes as a reason to jump. Both branches
    // write address 0, 1 on the fall-through and 2 at the label, so the stored word tells which
    // one ran.
    a.op(op::pushi, 3).op(op::pushi, 7).op(op::comp).op(op::jlt, "@less");
    a.op(op::pushi, 1).op(op::pop, 0).op(op::halt);
    a.label("@less").op(op::pushi, 2).op(op::pop, 0).op(op::halt);
    Machine m(a);
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(0), 2);
}

TEST(MonoStmCore, RunResultsOfTheEndingInstructions)
{
    // Each row is a whole program given as opcode and operand pairs. In the stack overflow row the
    // jump back to instruction 0 repeats the push without a matching pop until the stack is full.
    // In the row without a hook the run ends with 0 at the call; going on would have run off the
    // end and given -1.
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, int32_t>> code;
        int32_t result;
    } cases[] = {
        {"halt", {{op::halt, 0}}, 0},
        {"falls off the end", {{op::nop, 0}}, -1},
        {"jump outside", {{op::jump, 100}}, -1},
        {"&&", {{op::land, 0}}, -6},
        {"||", {{op::lor, 0}}, -6},
        {"opcode 71", {{71, 0}}, -6},
        {"setfr at the data size", {{op::setfr, 16}}, -5},
        {"setfr above 4096", {{op::setfr, 4097}}, -4},
        {"node_ret without node_call", {{op::node_ret, 0}}, -100},
        {"node_halt", {{op::node_halt, 0}}, 3},
        {"stack overflow", {{op::pushi, 1}, {op::jump, 0}}, -2},
        {"no command hook", {{op::pushi, 0}, {op::call_pse, 1}}, 0},
        {"return with no function open", {{op::pushi, 0}, {op::pushi, 0}, {op::call_pse, 3}}, -1},
    };
    // The 16 data bytes matter for `setfr`: a frame at 16, the very end of the data, is refused
    // with -5, while one above 4096 gets -4. Of the rows expecting -1 only the last has three
    // instructions, and that is how it is picked out to receive a hook.
    for (const Case& c : cases) {
        ScriptAssembler a;
        a.data = Bytes(16, 0);
        for (auto [o, d] : c.code) a.op(o, d);
        Machine m(a);
        // A hook that leaves the function, for the last case.
        if (c.result == -1 && c.code.size() == 3) m.core.command_hook = +[](int32_t, int32_t, const int32_t*) { return 2; };
        EXPECT_EQ(m.core.execute(false), c.result) << c.name;
    }
}

TEST(MonoStmCore, FramePointerOperandsAndTheFrameCheck)
{
    ScriptAssembler a;
    a.data = Bytes(16, 0);
    // The third argument `true` makes an operand relative to the frame: 4 with the frame at 100 is
    // address 104. The value goes out and back through that address before the plain `pop` puts it
    // at 0, so both directions are covered.
    a.op(op::setfr, 100).op(op::pushi, 9).op(op::pop, 4, true).op(op::push, 4, true).op(op::pop, 0).op(op::halt);
    Machine m(a);
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(104), 9);
    EXPECT_EQ(m.word(0), 9);
    EXPECT_EQ(m.core.min_fp, 100);
}

// Addresses outside the memory are address 0; a word must fit entirely, so 4093 to 4095 are
// address 0 too.
TEST(MonoStmCore, AddressesOutsideTheMemoryAreAddressZero)
{
    // Each program first reads through the bad address into 8, which must bring the 0x2A kept at
    // 0, and then writes 7 through it, which must land on 0. The order matters, since the write
    // replaces the value the read depends on.
    for (int32_t address : {5000, -1, 4093, 4095}) {
        ScriptAssembler a;
        a.data = {0x2A, 0, 0, 0};
        a.op(op::push, address).op(op::pop, 8).op(op::pushi, 7).op(op::pop, address).op(op::halt);
        Machine m(a);
        EXPECT_EQ(m.core.execute(false), 0);
        EXPECT_EQ(m.word(8), 0x2A) << address;
        EXPECT_EQ(m.word(0), 7) << address;
    }
    ScriptAssembler a;
    // 4092 is the highest address at which a word fits, 4092 + 4 = 4096, so it has to be used as
    // it is. The value `store` leaves on the stack stays beneath the later push and does not
    // disturb the result.
    a.op(op::pushi, 4092).op(op::pushi, -1).op(op::store).op(op::push, 4092).op(op::pop, 0).op(op::halt);
    Machine m(a);
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(0), -1);
}

TEST(MonoStmCore, BytesAreSignExtended)
{
    ScriptAssembler a;
    // The byte 0xF0 is 240 unsigned; with its sign extended it is 240 - 256 = -16.
    a.data = {0xF0};
    a.op(op::cpush, 0).op(op::pop, 4).op(op::halt);
    Machine m(a);
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(4), -16);
}

// The hook is a plain function pointer and cannot capture, so tests talk to record_hook() through
// these globals. They outlast a test, so each test sets the ones it relies on.
int32_t g_hook_command = 0;
std::vector<int32_t> g_hook_args;
int32_t g_hook_result = 0;
MonoStmCore* g_hook_core = nullptr;

// Notes the command and a copy of its arguments, then answers with `g_hook_result`: 0 lets the
// script go on, 2 makes it leave the function. When a core is set, 77 is placed in its
// `cmd_result` for the script to receive.
int32_t record_hook(int32_t command, int32_t count, const int32_t* args)
{
    g_hook_command = command;
    g_hook_args.assign(args, args + count);
    if (g_hook_core) g_hook_core->cmd_result = 77;
    return g_hook_result;
}

TEST(MonoStmCore, CallPsePassesArgumentsInPushOrderAndPushesTheResult)
{
    ScriptAssembler a;
    // The word pushed just before `call_pse` describes the arguments: its low half, 2, is how many
    // the hook gets, and the first one pushed becomes args[0]. With 0x10000 added, the 77 left by
    // the hook is pushed, and the `pop` stores it.
    a.op(op::pushi, 10).op(op::pushi, 20).op(op::pushi, 0x10002).op(op::call_pse, 5).op(op::pop, 0).op(op::halt);
    Machine m(a);
    m.core.command_hook = record_hook;
    g_hook_core = &m.core;
    g_hook_result = 0;
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(g_hook_command, 5);
    EXPECT_EQ(g_hook_args, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(m.word(0), 77);

    ScriptAssembler many;
    // A count of 32 is refused before the hook is reached. The jump would start the program over,
    // so the result 0 also shows that the run ended at the call.
    many.op(op::pushi, 32).op(op::call_pse, 6).op(op::jump, 0);
    Machine refused(many);
    refused.core.command_hook = record_hook;
    // The marker -1 replaces the 5 of the first half, so that an untouched value proves the hook
    // was not called.
    g_hook_command = -1;
    EXPECT_EQ(refused.core.execute(false), 0);
    EXPECT_EQ(g_hook_command, -1);
    // The core it points to is destroyed with this test, and a later call of record_hook() would
    // write through the pointer.
    g_hook_core = nullptr;
}

// Hook result 2 leaves the function for its end address and, inside a node, asks the next
// "return" to do the same.
TEST(MonoStmCore, LeavingAFunctionFromANode)
{
    // `func_st` gives "@end" as the place to leave for. The hook's 2 sends the run there, so
    // address 0 keeps its 0 while address 8 receives 9. No `ret` follows, which is why
    // `pending_return` is still 1 after the run.
    ScriptAssembler a;
    a.op(op::node_call, "@node").op(op::halt);
    a.label("@node").op(op::func_st, "@end").op(op::pushi, 0).op(op::call_pse, 1);
    a.op(op::pushi, 5).op(op::pop, 0);  // skipped
    a.label("@end").op(op::func_ed, 1).op(op::pop, 4).op(op::pushi, 9).op(op::pop, 8).op(op::halt);
    Machine m(a);
    g_hook_result = 2;
    g_hook_core = nullptr;
    m.core.command_hook = record_hook;
    EXPECT_EQ(m.core.execute(false), 0);
    EXPECT_EQ(m.word(0), 0);
    EXPECT_EQ(m.word(8), 9);
    EXPECT_EQ(m.core.pending_return, 1);
    g_hook_result = 0;

    ScriptAssembler b;
    b.op(op::node_call, "@node").op(op::halt);
    b.label("@node").op(op::func_st, "@end").op(op::call, "@sub").op(op::pushi, 5).op(op::pop, 0);
    b.label("@end").op(op::func_ed, 0).op(op::pushi, 9).op(op::pop, 8).op(op::halt);
    b.label("@sub").op(op::ret);
    Machine n(b);
    n.core.pending_return = 0;
    // The request of a command (as the group's request_return makes it) before the call.
    n.core.command_hook = nullptr;
    n.core.execute(false);
    EXPECT_EQ(n.word(0), 5);  // without a pending return, "return" goes back to the caller
    MonoStmGroup group;
    group.set_slot_enabled(0, true);
    // A lambda without captures is needed to convert to a function pointer, and it can still use a
    // static local; the pointer is set anew on each entry to the test.
    static MonoStmGroup* g;
    g = &group;
    group.set_command_hook(+[](int32_t, int32_t, const int32_t*) {
        // The hook answers 0, so the script carries on and calls "@sub". The request is honoured
        // only at the `ret` there, which goes to "@end" instead of back to the caller, and the 5
        // is never stored.
        g->request_return();
        return 0;
    });
    ScriptAssembler c;
    c.op(op::node_call, "@node").op(op::halt);
    c.label("@node").op(op::func_st, "@end").op(op::pushi, 0).op(op::call_pse, 1).op(op::call, "@sub");
    c.op(op::pushi, 5).op(op::pop, 0);
    c.label("@end").op(op::func_ed, 0).op(op::pushi, 9).op(op::pop, 8).op(op::halt);
    c.label("@sub").op(op::ret);
    Image image(c.image());
    group.set_main(image.get(), image.size);
    EXPECT_EQ(group.run(false), 0);
    // Covers addresses 0, 4 and 8, so stored[2] is the word at address 8.
    int32_t stored[3];
    std::memcpy(stored, group.main->core.data, sizeof(stored));
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[2], 9);
}

TEST(MonoStmCore, ImagesAreCheckedAgainstTheirSize)
{
    ScriptAssembler a;
    a.op(op::halt);
    // 4096 data bytes fill the memory exactly and pass; one more byte must fail.
    a.data = Bytes(4096, 1);
    const Bytes fits = a.image();
    // The temporary Image lives until the end of the full expression, which is long enough for the
    // check. `big` has a name because it is also loaded further down.
    EXPECT_TRUE(script_image_check(Image(fits).get(), fits.size()));
    a.data.push_back(1);
    const Bytes too_much = a.image();
    Image big(too_much);
    EXPECT_FALSE(script_image_check(big.get(), too_much.size()));
    EXPECT_FALSE(script_image_check(Image(fits).get(), fits.size() - 1));
    EXPECT_FALSE(script_image_check(Image(fits).get(), 20));
    MonoStmCore core;
    core.load(big.get(), too_much.size());
    EXPECT_EQ(core.status, 1);
    // A rejected image leaves the core stopped with status 1, and reset() must not make it
    // runnable again.
    core.reset();
    EXPECT_EQ(core.status, 1);
}

TEST(MonoStmCore, OutputFormatsOneIntegerAndOutstrStaysInTheMemory)
{
    ScriptAssembler a;
    // With its terminator "v=%d" takes data addresses 0 to 4, so the second string starts at 5,
    // the address pushed for the second `output`.
    const std::string format = "v=%d";
    a.data.assign(format.begin(), format.end());
    a.data.push_back(0);
    // Only one integer is at hand, so `%s` would make a printf read pointers that do not exist;
    // the text has to come out unchanged.
    const std::string bad = "%s%s";
    a.data.insert(a.data.end(), bad.begin(), bad.end());
    a.data.push_back(0);
    a.op(op::pushi, 0).op(op::pushi, 12).op(op::output);
    a.op(op::pushi, 5).op(op::pushi, 3).op(op::output);
    // Puts 'A' in the last byte of the memory, leaving no room for a terminator, so `outstr` must
    // stop at the end of the memory. `store_c` leaves its value on the stack, and `remove` drops
    // it before the address is pushed.
    a.op(op::pushi, 4095).op(op::pushi, 0x41).op(op::store_c).op(op::remove).op(op::pushi, 4095).op(op::outstr);
    a.op(op::halt);
    Machine m(a);
    int32_t result = -9;
    const std::string out = printed([&] { result = m.core.execute(false); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find("v=12"), std::string::npos) << out;
    EXPECT_NE(out.find("%s%s"), std::string::npos) << out;
    EXPECT_NE(out.find("A"), std::string::npos) << out;
}

// Found by fuzzing: "output" prints its top as a float, whatever its size.
TEST(MonoStmCore, OutputPrintsAHugeTop)
{
    ScriptAssembler a;
    // The value is far above the 64-bit maximum of about 9.22e18, so its whole part is printed as
    // that maximum instead of overflowing the conversion.
    a.op(op::pushi, 0).op(op::pushi, bits(1.21833e23f)).op(op::output).op(op::halt);
    Machine m(a);
    int32_t result = -9;
    const std::string out = printed([&] { result = m.core.execute(false); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find("(9223372036854775807.0)"), std::string::npos) << out;
}

// ---- groups ----

Bytes yield_then_halt()
{
    // Stores 1, yields through the hook, stores 2, halts.
    ScriptAssembler a;
    a.op(op::pushi, 1).op(op::pop, 0).op(op::pushi, 0).op(op::call_pse, 0);
    a.op(op::pushi, 2).op(op::pop, 0).op(op::halt);
    return a.image();
}

// Result 3 suspends the machine just after the call; the group's run then returns 2.
int32_t yield_hook(int32_t, int32_t, const int32_t*) { return 3; }

// `image` is declared before `group`, so the program bytes exist before set_main() loads them and
// outlast the machines.
struct Group {
    explicit Group(const Bytes& program) : image(program)
    {
        group.set_command_hook(yield_hook);
        group.set_slot_enabled(0, true);
        group.set_main(image.get(), image.size);
    }
    int32_t word(const MonoStm* m) const
    {
        int32_t v;
        std::memcpy(&v, m->core.data, 4);
        return v;
    }
    Image image;
    MonoStmGroup group;
};

TEST(MonoStmGroup, AYieldContinuesAndAHaltStartsAgain)
{
    Group g(yield_then_halt());
    MonoStm* main = g.group.main;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->priority, 30);
    // The first run stops at the hook with 1 stored and status 2, which marks a machine to be
    // resumed. The second starts behind the call instead of at the entry; otherwise it would store
    // 1 and yield again. After the halt, status 0 and `pc` at the entry mean a third run starts
    // over.
    EXPECT_EQ(g.group.run(false), 2);
    EXPECT_EQ(g.word(main), 1);
    EXPECT_EQ(main->core.status, 2);
    EXPECT_EQ(g.group.run(false), 0);  // continues after the call, halts
    EXPECT_EQ(g.word(main), 2);
    EXPECT_EQ(main->core.status, 0);
    EXPECT_EQ(main->core.pc, main->core.entry);
}

TEST(MonoStmGroup, AddMachineStopsAtFive)
{
    Group g(yield_then_halt());
    // The main machine already takes one of the five places, so four additions fill the group and
    // the next returns null without growing it.
    for (int i = 0; i < 4; ++i) EXPECT_NE(g.group.add_machine(i, g.image.get(), g.image.size), nullptr);
    EXPECT_EQ(g.group.add_machine(9, g.image.get(), g.image.size), nullptr);
    EXPECT_EQ(g.group.machines.size(), 5u);
    EXPECT_EQ(g.group.start_machine(42, 0, 20, 0, 0), -1);
    EXPECT_TRUE(g.group.has_idle(2));
}

// A commit of a machine resets the others unless it keeps them; the committer takes the main
// priority and slot.
TEST(MonoStmGroup, ACommitResetsTheOtherMachines)
{
    ScriptAssembler node;
    node.op(op::node_call, "@n").op(op::halt).label("@n").op(op::pushi, 0).op(op::call_pse, 0).op(op::node_ret, 0);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping" : "not keeping");
        Group g(yield_then_halt());
        Image second(node.image());
        g.group.add_machine(7, second.get(), second.size);
        static bool keep_flag;
        static MonoStmGroup* group;
        keep_flag = keep;
        group = &g.group;
        // The hook serves both machines and tells them apart by `current`: machine 7 asks for a
        // node, anything else yields. The run result 4 reports the commit.
        g.group.set_command_hook([](int32_t, int32_t, const int32_t*) {
            if (group->current && group->current->id == 7) {
                group->request_node(1);
                if (keep_flag) group->keep_others();
                return 0;
            }
            return 3;
        });
        const int32_t index = g.group.start_machine(7, 0, 20, 0, 0);
        ASSERT_EQ(index, 1);
        EXPECT_EQ(g.group.run(false), 4);
        MonoStm& committed = g.group.machines[1];
        EXPECT_EQ(g.group.last, &committed);
        EXPECT_EQ(committed.priority, 30);
        EXPECT_EQ(committed.slot, 0);
        // A machine that was reset is stopped with status 1. A kept one is still at 0, ready; had
        // it run and yielded, it would be at 2.
        EXPECT_EQ(g.group.main->core.status, keep ? 0 : 1);
    }
}

TEST(MonoStmGroup, EqualPrioritiesKeepTheExchangeOrder)
{
    Group g(yield_then_halt());
    for (int i = 0; i < 3; ++i) g.group.add_machine(i, g.image.get(), g.image.size);
    // The third argument is the priority, and lower numbers come first in the list. Ids 0 and 2
    // share 20, so their relative order depends only on how the sorting exchanges entries.
    g.group.start_machine(0, 0, 20, 0, 0);
    g.group.start_machine(1, 0, 10, 0, 0);
    g.group.start_machine(2, 0, 20, 0, 0);
    g.group.run(false);
    std::vector<int32_t> order;
    for (MonoStm* m = g.group.head; m; m = m->next) order.push_back(m->id);
    // Array order -1 (30), 0 (20), 1 (10), 2 (20): the exchanges give 1, 0, 2, -1.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 2, -1}));
}

TEST(MonoStmGroup, AnErrorRestartsTheMainMachine)
{
    ScriptAssembler a;
    // `land` is an instruction the machine refuses with -6. The group passes the code on, counts
    // one transition and puts the main machine back to status 0, ready to run.
    a.op(op::land);
    Group g(a.image());
    const int32_t before = g.group.transitions;
    EXPECT_EQ(g.group.run(false), -6);
    EXPECT_EQ(g.group.transitions, before + 1);
    EXPECT_EQ(g.group.main->core.status, 0);
}

TEST(MonoStmGroup, WaitsHoldUntilTheirFrame)
{
    Group g(yield_then_halt());
    MonoStm* main = g.group.main;
    EXPECT_EQ(g.group.run(false), 2);
    // set_wait() applies to the current machine, which is normally set while a script runs;
    // outside a run the test has to set it.
    g.group.current = main;
    g.group.set_wait(10.0f);
    // A wait until frame 10 still holds at 5 and ends at exactly 10. Ending it resets `wait_until`
    // to -1 and turns on the exclusive state, which has to be cleared before a later check reports
    // 0.
    EXPECT_EQ(g.group.check_waits(5.0f, 60.0f), 1);
    EXPECT_EQ(g.group.check_waits(10.0f, 60.0f), 2);
    EXPECT_EQ(main->wait_until, -1.0f);
    EXPECT_TRUE(g.group.exclusive_mode);
    EXPECT_TRUE(main->exclusive);
    g.group.clear_exclusive();
    EXPECT_EQ(g.group.check_waits(11.0f, 60.0f), 0);
}

TEST(MonoStmGroup, AMissingProgramGivesAStoppedMachine)
{
    MonoStmGroup group;
    group.set_slot_enabled(0, true);
    // A null image of size 0 still gives a main machine, but one with status 1. Running the group
    // then skips it and returns 0, not an error code.
    group.set_main(nullptr, 0);
    ASSERT_NE(group.main, nullptr);
    EXPECT_EQ(group.main->core.status, 1);
    EXPECT_EQ(group.run(false), 0);
    EXPECT_TRUE(group.all_stopped());
}

}  // namespace
