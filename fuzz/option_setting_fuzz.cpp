// The option pages over what the user's storage gives back: the module started once on a scratch
// root, then per input the save block stored for the primary user and loaded as the option
// screen's reload loads it (the completion at the platform poll keeps its settings in range),
// and the game settings page and the save data page run on it as the player moves through them:
// each page opened, then per step a row and a move of the cursor, a frame of its control and of
// its drawing, the decide button; then closed (the settings page stores what it shows and saves
// when something changed).
//
// The input: a mode byte (bit 0 the block is stored as damaged, bit 1 the page is opened from
// the pause menu, bit 2 the save data page), a step count byte, that many step bytes (bits 0-1
// the row, bit 2 the direction, bits 3-4 the action: move up or down, move left or right, a
// frame, decide or with bit 5 cancel), then the save block (cut or zero-filled to its size).
#include <algorithm>
#include <cstring>
#include <vector>

#include "cs/option/option.h"
#include "cs/system_data.h"
#include "fuzz/fuzz_common.h"
#include "port/platform_system.h"

namespace {

constexpr size_t kBlock = sizeof(CsUserData);

template <class Page>
void run_steps(Page& page, const uint8_t* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t s = steps[i];
        const int32_t delta = s & 4 ? 1 : -1;
        switch (s >> 3 & 3) {
        case 0:
            page.row = std::clamp(page.row + delta, 0, page.last_row);
            (void)page.on_cursor_v(delta);
            break;
        case 1:
            page.column = std::clamp(page.column + delta, 0, std::max(page.last_column, 0));
            (void)page.on_cursor_h(delta);
            break;
        case 2:
            platform_system_poll();
            (void)page.ctrl();
            page.disp();
            break;
        default:
            if (s & 0x20) page.on_cancel(0);
            else page.on_decide(0);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    (void)fuzz::module_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const size_t step_count = std::min<size_t>(in.take_u8(), in.size);
    const uint8_t* steps = in.data;
    in.data += step_count;
    in.size -= step_count;
    std::vector<uint8_t> block(kBlock, 0);
    std::memcpy(block.data(), in.data, std::min(in.size, kBlock));

    platform_user_store_install(true);
    system_data_poll();
    const int user = get_primary_user();
    platform_save_user_data(user, block.data(), int(kBlock), false);
    // A block changed after its save reads as damaged.
    if (mode & 1) platform_user_store_put(user, block.data(), kBlock);
    if (load_user_data(1, 0, -1)) platform_system_poll();

    TaskOption* hub = get_option_task();
    if (!hub) __builtin_trap();
    option_open_mode = mode & 2 ? 1 : 0;
    if (mode & 4) {
        TaskOptionFile& page = hub->file;
        page.pad = 0;
        (void)page.init();
        run_steps(page, steps, step_count);
        (void)page.dest();
    } else {
        TaskOptionSetting& page = hub->setting;
        page.pad = 0;
        (void)page.init();
        run_steps(page, steps, step_count);
        (void)page.dest();
    }
    platform_system_poll();
    // The next input starts from an empty store and the defaults.
    platform_user_store_install(true);
    user_data_reset(&get_system_data()->users[0]);
    return 0;
}
