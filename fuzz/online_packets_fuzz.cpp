// The bytes an online peer sends, as the loopback session delivers them to the module's
// handlers: the lock-step exchange opened on a side (its rings made by the task's first
// pass), then the events of the input raised at the platform poll (input and history
// packets, the start synchronisation and its acknowledgement, the room member list, the
// peer's selection, an accepted invite, the match decided, ended and over), the task passes
// run between them, and the exchange closed again. The match events find the game in
// progress that the input sets up: the play mode (online versus or none), the room's ranked
// rule, and a game in progress with its winner and round wins, or none.
//
// The input: a side byte, then events, each a kind byte and a length byte followed by that
// many payload bytes. A packet's kind is its byte count, as the session gives it; the other
// events' payloads are records of their fixed size (a short payload is zero-filled). Kind 10
// is no event but the game in progress: byte 0 bit 0 the online versus play mode, bit 1 a
// game in progress (made for the side of bit 2, or let go), byte 1 the ranked rule, byte 2
// the winner side (0, 1, else undecided), bytes 3 and 4 each side's round wins.
#include <algorithm>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "cs/online/online.h"
#include "cs/sync_io.h"
#include "cs/system_data.h"
#include "fuzz/fuzz_common.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/platform_system.h"
#include "port/task.h"

namespace {

constexpr size_t kStartSyncSize = 4;
constexpr size_t kSelectionSize = 100;
constexpr size_t kMatchStateSize = 5;
constexpr int kMaxEvents = 64;
constexpr int32_t kOnlinePlayMode = 5;
constexpr int32_t kNoPlayMode = 10;
// The game's events of a match that the online game mode listens to while it runs.
constexpr int32_t kEventMatchDecided = 9;
constexpr int32_t kEventMatchEnd = 15;

LoopbackSession g_session;

void passes(int n)
{
    for (int i = 0; i < n; ++i) {
        platform_system_poll();
        frame_timer_begin();
        sync_io_input_hook();
        ctrl_task();
    }
}

std::vector<uint8_t> record_of(const uint8_t* bytes, size_t length, size_t record_size)
{
    std::vector<uint8_t> out(record_size, 0);
    std::copy(bytes, bytes + std::min(length, record_size), out.begin());
    return out;
}

// The game in progress that the match events find (kind 10 of the input).
void set_match_state(const std::vector<uint8_t>& r)
{
    set_play_mode((r[0] & 1) ? kOnlinePlayMode : kNoPlayMode);
    online_room_rules()->bytes[kRoomRuleRanked] = r[1];
    if (!(r[0] & 2)) {
        if (get_game_sequence()) destroy_game_sequence();
        return;
    }
    if (!get_game_sequence()) create_game_sequence((r[0] >> 2) & 1);
    GameSequence* game = get_game_sequence();
    VersusState* versus = game ? game->get_versus_state() : nullptr;
    if (!versus) return;
    versus->set_winner(r[2] < 2 ? r[2] : 2);
    versus->set_round_wins(0, r[3]);
    versus->set_round_wins(1, r[4]);
}

void clear_match_state()
{
    kill_multi_rnkchg();
    if (get_game_sequence()) destroy_game_sequence();
    reset_play_mode();
    online_room_rules()->bytes[kRoomRuleRanked] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    (void)fuzz::module_up();
    session_install(&g_session);
    // The online mode's handlers of the room's events, as its start adds them.
    hook_add(kEventMemberList, online_on_member_list, nullptr, 0);
    hook_add(kEventSelection, online_on_selection, nullptr, 0);
    hook_add(kSessionEventMatchOver, online_on_match_over, nullptr, 0);
    // And those of its game sub-mode, which adds them when a match starts.
    hook_add(kEventMatchDecided, online_on_match_decided, nullptr, 0);
    hook_add(kEventMatchEnd, online_on_match_end, nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const int32_t side = in.take_u8() % 3;
    sync_io_open(side, 2);
    passes(2);
    for (int e = 0; e < kMaxEvents && in.size >= 2; ++e) {
        const uint8_t kind = in.take_u8() % 11;
        const size_t length = std::min<size_t>(in.take_u8(), in.size);
        const uint8_t* bytes = in.data;
        in.data += length;
        in.size -= length;
        switch (kind) {
        case 0: g_session.post(kSessionEventPacket, bytes, length); break;
        case 1: g_session.post(kSessionEventHistory, bytes, length); break;
        case 2: {
            const std::vector<uint8_t> r = record_of(bytes, length, kStartSyncSize);
            g_session.post(kSessionEventStartSync, r.data(), r.size());
            break;
        }
        case 3: g_session.post(kSessionEventStartAck); break;
        case 4: {
            const std::vector<uint8_t> r = record_of(bytes, length, sizeof(OnlineMemberTable));
            g_session.post(kSessionEventMembers, r.data(), r.size());
            break;
        }
        case 5: {
            const std::vector<uint8_t> r = record_of(bytes, length, kSelectionSize);
            g_session.post(kSessionEventSelection, r.data(), r.size());
            break;
        }
        case 6: g_session.post(kEventInviteAccepted); break;
        // The match events carry no record of their own: their argument is the payload.
        case 7: g_session.post(kEventMatchDecided, bytes, length); break;
        case 8: g_session.post(kEventMatchEnd, bytes, length); break;
        case 9: g_session.post(kSessionEventMatchOver, bytes, length); break;
        default: set_match_state(record_of(bytes, length, kMatchStateSize)); break;
        }
        // Now and then the events are delivered and the exchange runs.
        if (length & 1) passes(1);
    }
    passes(1);
    sync_io_close();
    passes(2);
    clear_match_state();
    passes(1);
    g_session = LoopbackSession{};
    return 0;
}
