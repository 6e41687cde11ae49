// Online versus: the records the ONLINE mode shares with its screens and the platform (the rank
// record, the local selection, the room rules and the room member table), the lobby screens
// (background, lobby menu, rule menu, character change, warning), the result, rank-change and
// observer screens, and the queries the rest of the game asks of the online state.
#pragma once

#include <cstddef>
#include <cstdint>

class Task;
class TaskWindowInformation;

// The rank record kept in the platform's per-user storage (24 bytes, little-endian).
struct OnlineRankRecord {
    int32_t points;        // -1 in the local copy until a record is known
    int32_t matches;
    int32_t wins;
    int32_t start_count;   // raised with matches in the record uploaded at a match's start
    int16_t experience;
    int16_t experience_range;
    uint8_t dan;
    uint8_t win_chain;
    uint8_t loss_chain;
    uint8_t flags;         // bits 0 and 1: the two dan flags of the player record
};
static_assert(sizeof(OnlineRankRecord) == 24);
static_assert(offsetof(OnlineRankRecord, experience) == 16);
static_assert(offsetof(OnlineRankRecord, dan) == 20);
static_assert(offsetof(OnlineRankRecord, flags) == 23);

// The version value passed with every transfer of the rank record.
constexpr int32_t kOnlineRankVersion = 20120229;

// The local player's choice (100 bytes).
struct OnlineSelection {
    uint8_t reserved;      // cleared
    uint8_t chara;         // bits 0-6 the character, bit 7 picks the costume byte
    uint8_t costume[2];
    int16_t items[2][24];  // one item row per costume value
};
static_assert(sizeof(OnlineSelection) == 100);
static_assert(offsetof(OnlineSelection, items) == 4);

// The character of a selection (bits 0-6) and the costume byte its bit 7 picks.
inline int32_t online_selection_chara(const OnlineSelection& s) { return s.chara & 0x7F; }
inline int32_t online_selection_costume(const OnlineSelection& s) { return s.costume[(s.chara >> 7) & 1]; }

// What matchmaking is started with: the local record and the selection that follows it.
struct OnlineLocalEntry {
    OnlineRankRecord record;
    OnlineSelection selection;
};
static_assert(sizeof(OnlineLocalEntry) == 124);

// The room rules built by the lobby (34 bytes), and the flag that the next sub-mode after a match
// is matching again.
struct OnlineRoomRules {
    uint8_t bytes[34];
    uint8_t again;
};
constexpr int32_t kRoomRuleRanked = 30;
constexpr int32_t kRoomRuleInvited = 31;
constexpr int32_t kRoomRulePlatform = 33;

// One room member (200 bytes).
struct OnlineMember {
    uint8_t reserved0[4];
    char name[64];             // zero-terminated; 31 characters are used
    OnlineRankRecord record;   // offset 68
    uint8_t reserved1[4];
    OnlineSelection selection;  // offset 96
    uint32_t result_flags;     // bit 0 winner, bits 1-3 points x 2, bit 4 promoted, bit 5 demoted
};
static_assert(sizeof(OnlineMember) == 200);
static_assert(offsetof(OnlineMember, name) == 4);
static_assert(offsetof(OnlineMember, record) == 68);
static_assert(offsetof(OnlineMember, selection) == 96);
static_assert(offsetof(OnlineMember, result_flags) == 196);

constexpr int32_t kOnlineMemberMax = 8;

// The room member table (1604 bytes), filled by hook event 49.
struct OnlineMemberTable {
    uint8_t count;
    uint8_t local_index;  // 2 or more: the local console watches as an observer
    uint8_t reserved[2];
    OnlineMember members[kOnlineMemberMax];
};
static_assert(sizeof(OnlineMemberTable) == 1604);

// Result flag bits of a member.
constexpr uint32_t kMemberWinner = 1u;
constexpr uint32_t kMemberPromoted = 0x10u;
constexpr uint32_t kMemberDemoted = 0x20u;

// Hook events of the platform's online services.
constexpr int32_t kEventMemberList = 49;
constexpr int32_t kEventMatchOver = 50;
constexpr int32_t kEventSelection = 59;

// ---- the online state ----------------------------------------------------------------------

// The member table, the local entry and the room rules of the ONLINE mode.
OnlineMemberTable* online_member_table();
OnlineLocalEntry* online_local_entry();
OnlineRoomRules* online_room_rules();
// The member record at an index; an index at or beyond the member count gives an all-zero record.
const OnlineMember* online_member(int32_t index);

// In a ranked online match, for a member index below the member count: the member's ranked
// points and matches under their labels (strings 509 and 510).
void disp_online_rank_info(int32_t member, float x, float y, int32_t priority, float alpha);

// Hook handlers of the ONLINE mode (the object is unused).
void online_on_member_list(void* object, void* argument);
void online_on_match_over(void* object, void* argument);
void online_on_selection(void* object, void* argument);
void online_on_match_decided(void* object, void* argument);
void online_on_match_end(void* object, void* argument);

// The rounds and round time of a room: rounds {1, 2, 3, 4, 5} by rule byte 9 (at most 4), seconds
// {30, 45, 60} by rule byte 10 (at most 2).
int32_t online_rounds_of(uint8_t index);
int32_t online_round_time_of(uint8_t index);

// The points of a decided match: 4 to the winner, 2 to a loser who won a round, else 1.
int32_t online_match_points(bool winner, bool won_a_round);

// The unlocks a match-over upload awards: matches above the start count give 9, ten or more
// above it 10 as well. Bit 0 for unlock 9, bit 1 for unlock 10.
uint32_t online_unlocks_for(int32_t matches, int32_t start_count);

// ---- the lobby screens -------------------------------------------------------------------

// The online choice of the multi-player menu: 0 and 1 its first two rows (0 ranked), 2 its third
// row or no choice.
int32_t online_choice();

// Holds the console requests and starts "MULTI_BG".
void open_multi_bg();
void kill_multi_bg();
bool multi_bg_running();
// Stores the entry and starts "MULTI MENU"; the menu task or null.
Task* open_multi_menu(OnlineLocalEntry* entry);
void kill_multi_menu();
bool multi_menu_alive();
// The lobby menu or its rule menu is decided.
bool multi_menu_decided();
// Starts "RULE MENU" for hosting or searching (a change of kind loads that kind's values).
void open_rule_menu(bool host);
// Lobby menu: row 0, column 1, not decided; rule menu: row 0, not decided, rules 0 and 2 to 5 at
// their host defaults, host kind.
void reset_multi_menu_rules();
void open_multi_warning();
void close_multi_warning();
// The warning is not alive or its countdown has run out.
bool multi_warning_done();

// The room rules from the lobby menu and the rule menu.
void build_room_rules(OnlineRoomRules* rules);

// The character picture sprite of a character id (any id outside 0-20 gives 54895).
int32_t online_chara_sprite(int32_t chara);
// The music file of a music index of the lobby background (null for 24, silence).
const char* online_music_file(int32_t index);

// ---- the result and observer screens -----------------------------------------------------

// Kills the observer and rank-change screens, keeps the terminal replay when the state keeps
// matches, stores the table and starts "MULTI RESULT".
void open_multi_result(OnlineMemberTable* members);
bool multi_result_alive();
bool multi_result_running();
void kill_multi_result();
void open_multi_rnkchg(uint8_t dan, bool promoted);
void kill_multi_rnkchg();
void open_multi_observer(bool observer_only);
bool multi_observer_alive();
// The observer screen's exit question was answered yes while the screen is not observer-only.
bool multi_observer_exit_chosen();
void kill_multi_observer();

// The rank animation of a member's result flags: "prom_rank_anm" for a promotion (bit 4, also with
// bit 5), "dem_rank_anm" for a demotion, null for neither.
const char* online_rank_anm_layer(uint32_t result_flags);

// The countdown of the result menu in seconds and hundredths (99.99 above 5999 frames).
void online_time_digits(int32_t frames, int32_t* seconds, int32_t* hundredths);

// ---- the start-up error window -----------------------------------------------------------

TaskWindowInformation* online_error_window();
