// The console session, lock-step exchange, terminal menus and automatic switches this module
// does not carry: fixed answers that keep the console code on its offline paths. A loopback
// session (end of this file) that tests install answers the session functions instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Online session.
bool is_session_active();
bool is_online_busy();
bool is_online_restricted();
bool online_restriction_cleared();
bool online_state_flag();
int32_t online_match_state();
int32_t online_connection_state();
// Reports a side's 24-byte rank record after the match, with whether it won.
bool session_player_result(int32_t player, const void* record, bool won);
// A byte record that nothing writes.
const uint8_t* get_online_rules();
bool session_opponent_flag();

// Lock-step input exchange.
bool session_is_host();
bool session_get_rtt(void* pointer, int32_t* value);
int32_t session_rtt_ms(bool flag);
int32_t session_delay_for_rtt(int32_t milliseconds);
bool session_debug_display();
void session_send_small(const void* data, int32_t size, int32_t extra);
void session_send_large(const void* data, int32_t size);
void session_send_sync(const void* data);
void session_set_round(int32_t round);
void session_finish_a();
void session_finish_b();
void session_idle();
// The exchange broke down.
void net_sync_abort();

// Online versus match.
bool session_sync_ready();
bool session_flag_a();
uint32_t session_random_seed();
void session_match_begin();
void session_setup_note(int32_t value);

// Menus, select screens and switches.
bool is_terminal_menu();
// The end of a terminal sequence; nothing to tell here.
void terminal_menu_end();
// The platform asked the main menu for a match of two local players; resets a player's platform
// state for it.
bool platform_match_requested();
void platform_reset_player(int32_t side);
bool is_return_to_menu();
void* create_online_task(int32_t a, int32_t kind, int32_t b);
bool is_auto_mode();
// Frame counts handed to the platform as the select screens end their character phase.
void port_frames_hook_a(int32_t frames);
void port_frames_hook_b(int32_t frames);
int32_t auto_select_chara(int32_t player);
int32_t auto_select_value(int32_t player);
bool is_debug_unlock();
bool is_platform_busy();
void menu_player_note(int32_t player);
void menu_return_note();
void soft_reset_note();

// Online state notifications.
void online_start_note();
void online_end_note_a();
void online_end_note_b();
void online_error_note();
void online_result_note();

// Matchmaking: starts it with the room rules and the local rank record with its selection; the
// room is complete when net_match_ready answers true.
void net_start_matching(const void* rules, const void* record);
bool net_match_ready();
// The 24-byte rank record in the user's platform storage (version 20120229): the read starts and
// answers true; net_rank_download_done answers true once it has ended, with ok set on success
// (the stub leaves ok untouched); the upload answers true.
bool net_download_rank_record(void* record, int32_t size, int32_t version);
bool net_rank_download_done(bool* ok);
bool net_upload_rank_record(const void* record, int32_t size, int32_t version);
// Leave the session, or keep it for another match.
void net_leave_session();
void net_keep_session();
// The platform's view of a room member, or its action menu.
void net_member_view(const void* member);
void net_member_action(const void* member);

// ---- The loopback session -------------------------------------------------------------------
// No network is carried. With no session installed (the host) every function above gives the
// fixed answer listed with it. A test installs a LoopbackSession: the module's sends go to the
// session's peer end, the peer's messages and the session's events come back as hook events on
// the game thread from platform_system_poll (in posting order, at the first poll after they were
// posted), and the queries answer from `answers`, which the test or its peer changes as its
// script goes. The platform system layer's sign-in and online-service questions answer from
// the same record while a session is installed.

// Hook events of the session.
constexpr int32_t kSessionEventMembers = 49;    // argument: the room member list
constexpr int32_t kSessionEventMatchOver = 50;  // no argument
constexpr int32_t kSessionEventStartSync = 51;  // argument: the 4-byte start-sync message
constexpr int32_t kSessionEventStartAck = 52;   // no argument: one peer acknowledged ours
constexpr int32_t kSessionEventPacket = 53;     // argument: a SessionPacketEvent
constexpr int32_t kSessionEventHistory = 54;    // argument: a SessionPacketEvent
constexpr int32_t kSessionEventSelection = 59;  // argument: a 100-byte selection

// The argument of events 53 and 54: the payload kind (16 or 68) and the payload.
struct SessionPacketEvent {
    uint16_t reserved0;
    uint16_t kind;
    uint32_t reserved4;
    const uint8_t* data;
};
static_assert(offsetof(SessionPacketEvent, kind) == 2);
static_assert(offsetof(SessionPacketEvent, data) == 8);

// The answers of the session queries. The defaults are the fixed answers of the stubs.
struct SessionAnswers {
    bool session_active = false;         // is_session_active
    bool online_busy = false;            // is_online_busy: a session with the opponent exists
    bool restricted = false;             // is_online_restricted
    bool restriction_cleared = false;    // online_restriction_cleared
    bool state_flag = false;             // online_state_flag
    int32_t match_state = 0;             // online_match_state (the matchmaking result)
    int32_t connection_state = 0;        // online_connection_state (the start-up state)
    uint8_t room_rules[64] = {};         // get_online_rules
    bool opponent_flag = false;          // session_opponent_flag
    bool low_rate = false;               // session_is_host (the low-rate mode)
    bool rtt_known = false;              // session_get_rtt answers true with initial_rtt
    int32_t initial_rtt = 0;
    int32_t rtt_ms = 0;                  // session_rtt_ms; 0xFFFF for unknown
    bool debug_display = false;          // session_debug_display
    bool sync_ready = true;              // session_sync_ready
    bool flag_a = false;                 // session_flag_a
    uint32_t random_seed = 0;            // session_random_seed, the same on both consoles
    bool match_ready = false;            // net_match_ready
    bool result_accepted = false;        // session_player_result
    // The user's stored rank record; a read ends at once with ok = rank_read_ok and copies the
    // record when one is stored.
    bool rank_read_done = true;
    bool rank_read_ok = true;
    bool rank_stored = false;
    uint8_t rank_record[24] = {};
    // The platform system layer's questions.
    bool signed_in = false;              // is_user_signed_in (any user)
    bool user_online = false;            // is_user_online
    bool online_capable = false;         // is_online_capable
    bool online_privilege = false;       // has_online_privilege
    bool service_up = false;             // is_online_service_up
    std::string display_name;            // platform_get_user_name; empty: no name
};

// The other end of the session: what the module sends arrives here.
class SessionPeerEnd {
public:
    virtual ~SessionPeerEnd() = default;
    // kind 51: a start-sync message (4 bytes); 53: an input packet (16); 54: a history packet (68).
    virtual void on_module_send(int32_t kind, const uint8_t* data, int32_t size) = 0;
    // At every platform poll, before the posted events are raised.
    virtual void on_poll() {}
};

// What the module reported of a side after a match.
struct SessionReport {
    int32_t player;
    bool won;
    uint8_t record[24];
};

class LoopbackSession {
public:
    SessionAnswers answers;
    SessionPeerEnd* peer = nullptr;

    // Posts an event for the module: the bytes are its argument (none: a null argument). Events
    // 53 and 54 are raised with a SessionPacketEvent of kind = the byte count.
    void post(int32_t event, const void* data = nullptr, size_t size = 0);
    // Events 53 and 54 with the kind given; null data gives a null payload pointer.
    void post_packet(int32_t event, uint16_t kind, const void* data, size_t size);
    // Raises every posted event (platform_system_poll calls it while the session is installed).
    void poll();
    size_t pending() const { return inbox_.size(); }

    // What the module did: the notifications and calls in order ("set_round 1", "finish_a",
    // "abort", "start_matching", "leave", "keep", "member_view", "online_start", ...).
    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> matching_rules;  // the rules of each net_start_matching
    std::vector<std::vector<uint8_t>> uploads;         // every uploaded rank record
    std::vector<SessionReport> reports;                // every session_player_result
    int32_t count(const std::string& call) const;

private:
    struct Pending {
        int32_t event;
        bool packet;
        uint16_t kind;
        bool null_data;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> inbox_;
};

// Installs the session (null: none, the fixed answers).
void session_install(LoopbackSession* session);
LoopbackSession* session_installed();
// The round-trip time in delay frames that the loopback session answers: the one-way time in
// frames, rounded up, plus one frame.
int32_t loopback_delay_for_rtt(int32_t milliseconds);
