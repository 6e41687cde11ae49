// The control commands with arbitrary operands: the input is a run of calls, each an index
// byte, an argument count byte and that many 32-bit arguments (a short tail is read as zeros),
// dispatched on a controller of its own with an input ring of a few records, a running machine
// and status views; the state carries over from call to call.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/ctrl/ctrl_command.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RobInputRecord ring[kInputRingSize];
    std::memset(ring, 0, sizeof(ring));
    RobInputMap map;
    map.init(ring);
    map.set_side_masks(false, false, false);
    for (int32_t word : {0x10, 0x12, 0x80, 0x81, 0}) map.push(word, false, false);
    MonoStmGroup stm;
    stm.add_machine(-1, nullptr, 0);
    stm.current = &stm.machines[0];
    RobController c;
    c.input_map = &map;
    c.stm = &stm;
    c.player = 0;
    c.request.set_owner(&c);
    init_key_scan(&c);
    bind_ctrl_commands(&c);
    size_t at = 0;
    for (int calls = 0; at + 2 <= size && calls < 64; ++calls) {
        const int32_t index = int8_t(data[at]);
        const int32_t count = data[at + 1] % 8;
        at += 2;
        int32_t args[8] = {};
        for (int32_t i = 0; i < count && at < size; ++i) {
            const size_t n = size - at < 4 ? size - at : 4;
            std::memcpy(&args[i], data + at, n);
            at += n;
        }
        stm.current = &stm.machines[0];
        dispatch_ctrl_command(index, count, args);
    }
    return 0;
}
