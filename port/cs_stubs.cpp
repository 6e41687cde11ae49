/*
 * Answers the session, menu and matchmaking calls with fixed values while no LoopbackSession is
 * installed. Once session_install has set g_session, the session queries read its answers record,
 * and many notifications append a line of text to its calls log. Module sends pass through
 * send_to_peer to the session's peer, while traffic the other way is queued by post or post_packet
 * and raised through hook_call when poll runs.
 */
#include "port/cs_stubs.h"

#include <algorithm>
#include <cstring>

#include "port/hook.h"

namespace {
// Read at bytes 9, 10 and 15 by the online states; every byte stays 0.
const uint8_t kOnlineRules[64] = {};

// Borrowed, not owned: nothing here deletes it, so whoever installs a session must keep it alive
// until another pointer or null is installed.
LoopbackSession* g_session = nullptr;

void note(const char* call)
{
    if (g_session) g_session->calls.emplace_back(call);
}

void send_to_peer(int32_t kind, const void* data, int32_t size)
{
    // A send without a session, a peer, data or a positive size is dropped and leaves no entry in
    // calls.
    if (!g_session || !g_session->peer || !data || size <= 0) return;
    g_session->peer->on_module_send(kind, static_cast<const uint8_t*>(data), size);
}
}  // namespace

bool is_session_active() { return g_session && g_session->answers.session_active; }
bool is_online_busy() { return g_session && g_session->answers.online_busy; }
bool is_online_restricted() { return g_session && g_session->answers.restricted; }
bool online_restriction_cleared() { return g_session && g_session->answers.restriction_cleared; }
bool online_state_flag() { return g_session && g_session->answers.state_flag; }
int32_t online_match_state() { return g_session ? g_session->answers.match_state : 0; }
int32_t online_connection_state() { return g_session ? g_session->answers.connection_state : 0; }
bool session_player_result(int32_t player, const void* record, bool won)
{
    if (!g_session) return false;
    SessionReport report{player, won, {}};
    // Copies 24 bytes, the size of the report's record, so a non-null record must have that many
    // readable. A null one leaves the zeros set above.
    if (record) std::memcpy(report.record, record, sizeof report.record);
    g_session->reports.push_back(report);
    return g_session->answers.result_accepted;
}
// With a session the pointer leads into its live answers, so the caller sees later changes to
// room_rules and must not use it after the session is gone.
const uint8_t* get_online_rules() { return g_session ? g_session->answers.room_rules : kOnlineRules; }
bool session_opponent_flag() { return g_session && g_session->answers.opponent_flag; }

bool session_is_host() { return g_session && g_session->answers.low_rate; }
// The value is written only when the answer is true; otherwise the caller's variable keeps what it
// held.
bool session_get_rtt(void*, int32_t* value)
{
    if (!g_session || !g_session->answers.rtt_known) return false;
    if (value) *value = g_session->answers.initial_rtt;
    return true;
}
int32_t session_rtt_ms(bool) { return g_session ? g_session->answers.rtt_ms : 0; }
int32_t session_delay_for_rtt(int32_t milliseconds) { return g_session ? loopback_delay_for_rtt(milliseconds) : 0; }
bool session_debug_display() { return g_session && g_session->answers.debug_display; }
void session_send_small(const void* data, int32_t size, int32_t) { send_to_peer(kSessionEventPacket, data, size); }
void session_send_large(const void* data, int32_t size) { send_to_peer(kSessionEventHistory, data, size); }
void session_send_sync(const void* data) { send_to_peer(kSessionEventStartSync, data, 4); }
void session_set_round(int32_t round)
{
    if (g_session) g_session->calls.push_back("set_round " + std::to_string(round));
}
void session_finish_a() { note("finish_a"); }
void session_finish_b() { note("finish_b"); }
void session_idle() {}
void net_sync_abort() { note("abort"); }

// True without a session, matching the default of sync_ready, so a caller waiting on it is not
// held up.
bool session_sync_ready() { return !g_session || g_session->answers.sync_ready; }
bool session_flag_a() { return g_session && g_session->answers.flag_a; }
uint32_t session_random_seed() { return g_session ? g_session->answers.random_seed : 0; }
void session_match_begin() { note("match_begin"); }
void session_setup_note(int32_t) {}

bool is_terminal_menu() { return false; }
bool platform_match_requested() { return false; }
void platform_reset_player(int32_t) {}
bool is_return_to_menu() { return false; }
void* create_online_task(int32_t, int32_t, int32_t) { return nullptr; }
bool is_auto_mode() { return false; }
void port_frames_hook_a(int32_t frames)
{
    if (g_session) g_session->calls.push_back("frames_hook_a " + std::to_string(frames));
}
void port_frames_hook_b(int32_t frames)
{
    if (g_session) g_session->calls.push_back("frames_hook_b " + std::to_string(frames));
}
int32_t auto_select_chara(int32_t) { return 0; }
int32_t auto_select_value(int32_t) { return 0; }
bool is_debug_unlock() { return false; }
void terminal_menu_end() {}
bool is_platform_busy() { return false; }
void menu_player_note(int32_t) {}
void menu_return_note() {}
void soft_reset_note() {}

void online_start_note() { note("online_start"); }
void online_end_note_a() { note("online_end_a"); }
void online_end_note_b() { note("online_end_b"); }
void online_error_note() { note("online_error"); }
void online_result_note() { note("online_result"); }

void net_start_matching(const void* rules, const void*)
{
    if (!g_session) return;
    note("start_matching");
    // Null rules still add an entry, an empty one, which keeps matching_rules in step with the
    // "start_matching" notes.
    const auto* bytes = static_cast<const uint8_t*>(rules);
    // The 34 bytes of the room rules.
    g_session->matching_rules.emplace_back(bytes, bytes ? bytes + 34 : bytes);
}
bool net_match_ready() { return g_session && g_session->answers.match_ready; }
bool net_download_rank_record(void* record, int32_t size, int32_t)
{
    // The copy happens here, at the request, and does not look at rank_read_done or rank_read_ok.
    // It is capped at 24 bytes: a size of 100 fills the first 24 and leaves the rest of the buffer
    // alone.
    if (g_session && g_session->answers.rank_stored && record && size > 0)
        std::memcpy(record, g_session->answers.rank_record,
                    std::min<size_t>(size_t(size), sizeof g_session->answers.rank_record));
    note("download_rank");
    return true;
}
bool net_rank_download_done(bool* ok)
{
    if (!g_session) return true;
    if (!g_session->answers.rank_read_done) return false;
    if (ok) *ok = g_session->answers.rank_read_ok;
    return true;
}
bool net_upload_rank_record(const void* record, int32_t size, int32_t)
{
    if (!g_session || !record || size <= 0) return true;
    const auto* bytes = static_cast<const uint8_t*>(record);
    g_session->uploads.emplace_back(bytes, bytes + size);
    // The uploads log keeps the full bytes, but the stored record takes at most 24. A shorter
    // upload, say 16 bytes, replaces the first 16 and leaves the last 8 as they were; later
    // downloads return that mix.
    const size_t kept = std::min<size_t>(size_t(size), sizeof g_session->answers.rank_record);
    std::memcpy(g_session->answers.rank_record, bytes, kept);
    g_session->answers.rank_stored = true;
    return true;
}
void net_leave_session() { note("leave"); }
void net_keep_session() { note("keep"); }
void net_member_view(const void*) { note("member_view"); }
void net_member_action(const void*) { note("member_action"); }

// ---- the loopback session ---------------------------------------------------------------------

void LoopbackSession::post(int32_t event, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // These two events reach their hook wrapped in a SessionPacketEvent; others get the bytes
    // directly. The bytes are copied, so the caller's buffer may go once post returns.
    const bool packet = event == kSessionEventPacket || event == kSessionEventHistory;
    inbox_.push_back({event, packet, static_cast<uint16_t>(size), data == nullptr,
                      std::vector<uint8_t>(bytes, bytes ? bytes + size : bytes)});
}

// The kind is independent of the size, so a script can post a packet whose kind disagrees with its
// length.
void LoopbackSession::post_packet(int32_t event, uint16_t kind, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    inbox_.push_back({event, true, kind, data == nullptr, std::vector<uint8_t>(bytes, bytes ? bytes + size : bytes)});
}

void LoopbackSession::poll()
{
    // The peer goes first so that events it posts from on_poll are raised in this same poll.
    if (peer) peer->on_poll();
    std::vector<Pending> due;
    // Emptying the inbox before any hook runs lets a hook post again: the new event waits for the
    // next poll and cannot disturb the loop over due.
    due.swap(inbox_);
    for (Pending& p : due) {
        void* payload = p.null_data ? nullptr : p.bytes.data();
        if (p.packet) {
            // The record lasts for this call only and its payload until poll returns, so a hook
            // must copy what it wants to keep.
            SessionPacketEvent record{0, p.kind, 0, static_cast<const uint8_t*>(payload)};
            hook_call(p.event, &record);
        } else {
            hook_call(p.event, payload);
        }
    }
}

// Matches whole entries: after session_set_round(1), "set_round 1" counts one and "set_round"
// counts none.
int32_t LoopbackSession::count(const std::string& call) const
{
    return static_cast<int32_t>(std::count(calls.begin(), calls.end(), call));
}

void session_install(LoopbackSession* session) { g_session = session; }
LoopbackSession* session_installed() { return g_session; }

int32_t loopback_delay_for_rtt(int32_t milliseconds)
{
    if (milliseconds <= 0) return 1;
    // Half the round trip in 60 Hz frames: ms / 2 / (1000 / 60) = ms * 3 / 100.
    const int64_t one_way = (int64_t{milliseconds} * 3 + 99) / 100;
    // For 100 ms, (300 + 99) / 100 gives 3 frames one way, and the extra frame makes 4. The 64-bit
    // product cannot overflow for large inputs, and the result stops at 1000.
    return static_cast<int32_t>(std::min<int64_t>(one_way + 1, 1000));
}
