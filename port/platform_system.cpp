/*
 * Answers the game's questions to the platform, mostly with fixed values, and takes sign-in and
 * online answers from the loopback session while one is installed. Save blocks, replays, unlocks
 * and upload counts go to an in-memory store that ignores requests while it is off. Loads are
 * queued and completed by platform_system_poll, which also drives the session, while replay reads
 * are completed one at a time by their done query. Upload polling shares a cancel flag, and the
 * first data file error is kept until it is cleared.
 */
#include "port/platform_system.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>


#include "arcade/src/main/arcade_main.h"
#include "port/app.h"
#include "port/cs_stubs.h"
#include "port/module_entry.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"

// Index 0 is the data path and 1 the media path; any other index gives null, which callers have to
// expect.
const char* get_root_path(int index)
{
    switch (index) {
    case 0: return module_data_path();
    case 1: return module_media_path();
    default: return nullptr;
    }
}

// Byte 6 is bits 48 to 55 of the option word; the cast drops the byte above it.
uint32_t get_option_byte6() { return static_cast<uint8_t>(module_option_word() >> 48); }
int32_t get_cabinet_kind() { return get_option_byte6() != 0 ? 2 : 0; }

int get_region_code() { return get_option_byte6() != 0 ? 2 : 0; }

int get_cabinet_type_code() { return 13; }

// Outside a frame there is no record to ask, so the answer is 0.
uint32_t get_confirm_swap() { return current_frame_record ? current_frame_record->confirm_swap : 0; }

const char* platform_get_text_input() { return ""; }

int platform_start_game() { return arcade_main(app_argc(), app_argv()); }

// Yields with alertable zero-length sleeps until the performance counter shows the count.
uint32_t platform_wait_microseconds(uint32_t microseconds)
{
    // On a pair whose clock was never started every difference converts to 0 and the wait
    // would never end: sleep the count once instead.
    if (qel::sl::performance_counter_to_time(qel::sl::performance_frequency()) == 0) {
        qel::sl::thread_sleep_us(microseconds);
        return microseconds;
    }
    const uint64_t start = qel::sl::performance_counter();
    for (;;) {
        const uint32_t elapsed = qel::sl::performance_counter_to_time(qel::sl::performance_counter() - start);
        // The result is at least the requested count and usually a little more. A count of 0
        // returns on the first check without yielding.
        if (elapsed >= microseconds) return elapsed;
        qel::sl::thread_yield();
    }
}

void platform_sleep(int microseconds)
{
    // The SDK's wait reads its count as unsigned: a late frame's negative difference must
    // not reach it.
    if (microseconds <= 0) return;
    // The check above matters for this cast: -500 would turn into 4294966796 microseconds, a wait
    // of over 71 minutes.
    platform_wait_microseconds(static_cast<uint32_t>(microseconds));
}

int get_primary_user() { return 0; }
// The user number is ignored: the session gives one answer for all users, and without a session
// nobody is signed in.
bool is_user_signed_in(int)
{
    const LoopbackSession* session = session_installed();
    return session && session->answers.signed_in;
}
bool is_user_online(int)
{
    const LoopbackSession* session = session_installed();
    return session && session->answers.user_online;
}
int platform_get_signin_pad() { return -1; }
void platform_set_primary_pad(int) {}
void platform_set_pad_user(int, int) {}
void platform_signin_start() {}
bool platform_signin_done() { return true; }
int platform_get_user_state() { return 0; }
void platform_user_changed_hook() {}
// Cuts the name to fit and always terminates it on success: a size of 8 keeps at most 7 bytes. On
// failure the buffer is left untouched, so the caller must check the result.
bool platform_get_user_name(int, char* buffer, int size)
{
    const LoopbackSession* session = session_installed();
    if (!session || session->answers.display_name.empty() || !buffer || size <= 0) return false;
    const size_t n = std::min(session->answers.display_name.size(), size_t(size) - 1);
    std::memcpy(buffer, session->answers.display_name.data(), n);
    buffer[n] = '\0';
    return true;
}

bool is_online_capable()
{
    const LoopbackSession* session = session_installed();
    return session && session->answers.online_capable;
}
bool has_online_privilege()
{
    const LoopbackSession* session = session_installed();
    return session && session->answers.online_privilege;
}
namespace {
// Read only while no session is installed; installing one hides the value without changing it.
bool g_online_service_up = false;
}  // namespace
// An installed session answers; otherwise the switch the tests set.
bool is_online_service_up()
{
    const LoopbackSession* session = session_installed();
    return session ? session->answers.service_up : g_online_service_up;
}
void platform_set_online_service_up(bool up) { g_online_service_up = up; }
bool platform_check_online_result(bool*) { return true; }
bool platform_online_storage_read(void*, int, int) { return true; }
bool platform_online_storage_write(const void*, int, int) { return true; }
void platform_end_activity() {}
void platform_set_presence(int) {}
void platform_show_player_card(const void*) {}
void platform_player_action_b(const void*) {}

namespace {

// Only a save updates the checksum. A block put in for a user who never saved keeps checksum 0, so
// its load is expected to report damage.
struct StoredBlock {
    std::vector<uint8_t> bytes;
    uint32_t checksum = 0;
};

// The buffer belongs to the caller and must stay valid until done has been called, since the bytes
// are copied only at the poll.
struct PendingLoad {
    int user;
    void* buffer;
    int size;
    UserDataLoadDone done;
};

struct StoredReplay {
    std::vector<uint8_t> bytes;
    std::string title;
};

// Reads are answered in the order they were asked for, and each buffer must live until its own
// answer.
struct PendingRead {
    int user;
    uint8_t* buffer;
    int capacity;
};

struct UserStore {
    bool on = false;
    std::map<int, StoredBlock> blocks;
    std::map<int, StoredReplay> replays;
    std::vector<PendingRead> reads;
    size_t uploads = 0;
    size_t saves = 0;
    std::vector<PendingLoad> loads;
    std::vector<int> unlocks;
};

UserStore& user_store()
{
    static UserStore store;
    return store;
}

// Each byte is mixed in by exclusive or and then a multiplication that wraps at 32 bits, so the
// order of the bytes counts. Save and load must both use this function, or intact blocks would
// read as damaged.
uint32_t block_checksum(const std::vector<uint8_t>& bytes)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace

void platform_user_store_install(bool on)
{
    // A fresh store gives back every container's memory too (taken from the module heap, which
    // does not outlive module_stop).
    UserStore& store = user_store();
    // Queued loads and reads are dropped here without an answer: their done callbacks are never
    // called. The save and upload counts start again from 0.
    store = UserStore{};
    store.on = on;
}

// The pointer is borrowed from the store and holds only until that user's block is saved or put
// again or the store is reinstalled.
const uint8_t* platform_user_store_block(int user, size_t* size)
{
    auto it = user_store().blocks.find(user);
    if (size) *size = it == user_store().blocks.end() ? 0 : it->second.bytes.size();
    return it == user_store().blocks.end() ? nullptr : it->second.bytes.data();
}

// Works even while the store is off and does not count as a save.
void platform_user_store_put(int user, const void* data, size_t size)
{
    StoredBlock& block = user_store().blocks[user];
    const auto* p = static_cast<const uint8_t*>(data);
    // The checksum stays that of the block as saved, so that a changed block reads as damaged.
    block.bytes.assign(p, p + size);
}

// Lists the bits in the order of their reports, with repeats kept. The pointer may become invalid
// with the next report.
const int* platform_reported_unlocks(size_t* count)
{
    if (count) *count = user_store().unlocks.size();
    return user_store().unlocks.data();
}

bool is_user_data_ready(int) { return user_store().on; }
bool platform_storage_ready() { return true; }
bool platform_storage_read(int*, int, int) { return true; }
bool platform_storage_write_async(int, const void*, int, int) { return true; }
// A request that fails these checks is dropped silently and done is never called, so a caller must
// not wait for it.
void platform_load_user_data(int user, void* buffer, int size, UserDataLoadDone done)
{
    if (user_store().on && buffer && size > 0 && done) user_store().loads.push_back({user, buffer, size, done});
}

// Replaces the user's whole block, whatever its former size, and renews the checksum a later load
// compares.
void platform_save_user_data(int user, const void* data, int size, bool)
{
    if (!user_store().on || !data || size <= 0) return;
    ++user_store().saves;
    StoredBlock& block = user_store().blocks[user];
    const auto* p = static_cast<const uint8_t*>(data);
    block.bytes.assign(p, p + size);
    block.checksum = block_checksum(block.bytes);
}
// Each user has one replay, and a new save replaces it. It does not raise the save count.
void platform_save_replay(int user, const void* data, int size, const char* title)
{
    if (!user_store().on || !data || size <= 0) return;
    StoredReplay& replay = user_store().replays[user];
    const auto* p = static_cast<const uint8_t*>(data);
    replay.bytes.assign(p, p + size);
    replay.title = title ? title : "";
}

void platform_read_replay(int user, void* data, int capacity)
{
    if (user_store().on && data && capacity > 0)
        user_store().reads.push_back({user, static_cast<uint8_t*>(data), capacity});
}

bool platform_read_replay_done(int32_t* length)
{
    // Zeroed first, so that both "no read waiting" (false) and "no replay stored" (true) leave a
    // length of 0.
    if (length) *length = 0;
    UserStore& store = user_store();
    if (store.reads.empty()) return false;
    const PendingRead read = store.reads.front();
    store.reads.erase(store.reads.begin());
    auto it = store.replays.find(read.user);
    if (it == store.replays.end()) return true;
    const size_t n = std::min(it->second.bytes.size(), size_t(read.capacity));
    std::memcpy(read.buffer, it->second.bytes.data(), n);
    // Reports the full stored length, not the copied one: 150 stored bytes read into a capacity of
    // 100 copy 100 and report 150, which tells the caller that the replay was cut.
    if (length) *length = int32_t(it->second.bytes.size());
    return true;
}

// Both pointers are borrowed from the store and end with the next replay save for this user or a
// reinstall.
const uint8_t* platform_user_store_replay(int user, size_t* size, const char** title)
{
    auto it = user_store().replays.find(user);
    const bool found = it != user_store().replays.end();
    if (size) *size = found ? it->second.bytes.size() : 0;
    if (title) *title = found ? it->second.title.c_str() : nullptr;
    return found ? it->second.bytes.data() : nullptr;
}

void platform_upload_replay(int, const void*, int) {}

namespace {
PlatformOperationPoll g_operation_poll = nullptr;
bool g_operation_cancelled = false;
}  // namespace
bool platform_start_upload(int, const void* values, int count, const void* data, int size)
{
    // A cancel left over from an earlier operation must not end the new one at its first poll. The
    // flag is cleared even when the upload is then refused.
    g_operation_cancelled = false;
    if (!user_store().on || !values || count <= 0 || size < 0 || (size > 0 && !data)) return false;
    // Only the count changes; the values and data are checked but not copied.
    ++user_store().uploads;
    return true;
}

size_t platform_uploads() { return user_store().uploads; }
size_t platform_user_store_saves() { return user_store().saves; }
void platform_set_operation_poll(PlatformOperationPoll hook)
{
    g_operation_poll = hook;
    g_operation_cancelled = false;
}
bool platform_poll_operation(void* out1, void*)
{
    // A cancelled operation ends at the next poll, its outputs untouched.
    if (g_operation_cancelled) {
        g_operation_cancelled = false;
        return true;
    }
    // Without a hook the operation ends at once and out1 is not written.
    return g_operation_poll ? g_operation_poll(static_cast<uint8_t*>(out1)) : true;
}
bool is_upload_cancelled() { return false; }
// The request stays set until the next poll uses it up, or until a new upload or hook clears it.
void platform_cancel_operation() { g_operation_cancelled = true; }
bool platform_state_flag() { return false; }
void platform_system_poll()
{
    std::vector<PendingLoad> loads;
    // Taking the queue out first lets a done callback ask for another load: it joins the now empty
    // queue and waits for the next poll, without disturbing this loop.
    loads.swap(user_store().loads);
    for (const PendingLoad& load : loads) {
        // The block is looked up now rather than at the request, so a save made in between is what
        // the load delivers.
        auto it = user_store().blocks.find(load.user);
        if (it == user_store().blocks.end()) {
            load.done(load.user, true, false);
        } else if (it->second.bytes.size() != size_t(load.size) || block_checksum(it->second.bytes) != it->second.checksum) {
            load.done(load.user, false, false);
        } else {
            // The sizes are known to be equal here, so the copy fills exactly the size the caller
            // gave.
            std::memcpy(load.buffer, it->second.bytes.data(), it->second.bytes.size());
            load.done(load.user, true, true);
        }
    }    if (LoopbackSession* session = session_installed()) session->poll();
}
bool platform_plays_own_music() { return false; }

bool platform_check_parental(bool*) { return false; }
void platform_show_keyboard(int, int, char*, const char*) {}
bool platform_text_input_done() { return true; }
bool platform_overlay_active() { return false; }
void platform_open_dialog_b() {}
// The user is not recorded, and a bit reported twice is listed twice.
void platform_report_unlock(int, int bit)
{
    if (user_store().on) user_store().unlocks.push_back(bit);
}
void platform_report_entry(int) {}

namespace {

struct DataError {
    bool recorded = false;
    char path[kDataErrorPathSize] = {};
    char reason[kDataErrorReasonSize] = {};
};
DataError g_data_error;

}  // namespace

// Later errors are ignored until platform_data_error_clear. A null path or reason is kept as empty
// text, so the getters return null only when nothing was recorded.
void platform_file_hook(const char* path, const char* reason)
{
    if (g_data_error.recorded) return;
    g_data_error.recorded = true;
    bounded_copy(g_data_error.path, sizeof(g_data_error.path), path ? path : "");
    bounded_copy(g_data_error.reason, sizeof(g_data_error.reason), reason ? reason : "");
}

const char* platform_data_error_path() { return g_data_error.recorded ? g_data_error.path : nullptr; }
const char* platform_data_error_reason() { return g_data_error.recorded ? g_data_error.reason : nullptr; }
void platform_data_error_clear() { g_data_error = DataError{}; }

void platform_init_hook() {}
bool platform_after_gl_init() { return false; }
void platform_poll() {}
void platform_term() {}
