// What the console front end reads back from the user's storage, fed fuzz blocks through the
// platform's store as a saved game would come back: the save block (the whole-block load, its
// completion at the platform poll, the clamping of what is taken, the unlocks it reports, the
// licence progress and the arcade settings read from it) and the stored replay (the read into
// the terminal buffer, the length the storage reports, the description of the trace).
//
// The input: a mode byte (bit 0 the block is stored as damaged), then the save block (cut or
// zero-filled to its size), then the stored replay.
#include <algorithm>
#include <cstring>
#include <vector>

#include "arcade/src/select/menu_family.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "fuzz/fuzz_common.h"
#include "port/platform_system.h"

namespace {

constexpr size_t kBlock = sizeof(CsUserData);

// Rows of every value kind, over the sixteen arcade settings.
constexpr MenuValueKind kKinds[] = {MENU_VALUE_LEVEL, MENU_VALUE_ROUNDS, MENU_VALUE_TIME, MENU_VALUE_LIFE,
                                    MENU_VALUE_FLAG};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    (void)fuzz::module_up();
    platform_user_store_install(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    std::vector<uint8_t> block(kBlock, 0);
    const size_t taken = std::min(in.size, kBlock);
    std::memcpy(block.data(), in.data, taken);
    in.data += taken;
    in.size -= taken;

    system_data_poll();
    const int user = get_primary_user();
    platform_save_user_data(user, block.data(), int(kBlock), false);
    // A block changed after its save reads as damaged.
    if (mode & 1) platform_user_store_put(user, block.data(), kBlock);
    if (load_user_data(0, 0, -1)) system_data_poll();
    user_data_file_action(user);
    lc_load_progress();
    volatile int32_t sink = lc_cleared_count(lc_progress_block()) + lc_next_class_threshold();
    for (int32_t stage = 0; stage < 50; ++stage) sink = sink + lc_stage_cleared(stage, 1) + lc_stage_unlocked(stage);
    MenuValueRow rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = {0, kKinds[i % 5]};
    int32_t values[16];
    menu_load_settings(values, rows, 16, 0);
    for (int i = 0; i < 16; ++i) sink = sink + menu_value_of(rows[i].kind, values[i]);
    (void)sink;

    // The stored replay, read into the terminal buffer (an empty input stores none).
    if (in.size > 0 && in.size <= 0x7FFFFFFF) {
        const fuzz::Block replay(in.data, in.size);
        platform_save_replay(user, replay.data(), int(replay.size()), "fuzz");
    }
    term_replay_read();
    (void)term_replay_load();
    char description[128];
    (void)term_replay_description(description, sizeof description);
    term_replay_reset();
    // The next input starts from an empty store.
    platform_user_store_install(true);
    return 0;
}
