// The ONLINE mode: start-up checks, the character, the lobby, matchmaking, the lock-step match and
// what follows it; the room member table the platform delivers, the local rank record kept in the
// platform's storage and uploaded around ranked matches, and the start-up error window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/match_bookkeeping.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/cs_state.h"
#include "cs/cs_systems.h"
#include "cs/menu/cs_menu.h"
#include "cs/online/online.h"
#include "cs/string_array.h"
#include "cs/sync_io.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "cs/window_information.h"
#include "fw/prj/prj_assert.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/platform_system.h"
#include "port/task.h"

namespace {

// Runs the ONLINE mode as a chain of sub-modes: start-up, character selector, lobby, matchmaking,
// match and aftermath, which leads back to matchmaking or the lobby. Each has init, ctrl and dest
// steps that return false to be called again and true when done. They share one state block
// holding the member table, the local entry and the room rules. Platform hooks fill the table, and
// the match hooks write the results into it for the result screens. In ranked play the local
// record is uploaded when the match is set up and again when it is over, so the order of these
// handlers matters.
constexpr int32_t kEventMatchDecided = 9;
constexpr int32_t kEventMatchEnd = 15;
constexpr int32_t kInfoKindInGame = 3;
constexpr int32_t kInfoKindOver = 4;
constexpr int32_t kOnlinePlayMode = 5;
// Valid ids are 0 to 20; sanitize_member turns anything higher into 0.
constexpr int32_t kCharaCount = 21;
// This costume value is accepted whatever the character's costume count is.
constexpr uint8_t kCostumeLastRow = 12;

struct OnlineState {
    OnlineMemberTable members;
    OnlineLocalEntry local;
    OnlineRoomRules rules;
};

// The result menu, the lobby menu and the rank record transfers are given pointers into this
// block, so it must stay at one address for the life of the program. online_init clears the
// members and the local entry.
OnlineState g_online{};
const OnlineMember g_no_member{};
TaskWindowInformation* g_error_window = nullptr;

// Returns a reference, so assigning to the call changes the mode's work word. Its meaning differs
// by sub-mode: a step number in the init functions, a note that the result menu was opened in
// online_game_ctrl.
int32_t& sub_step() { return get_mode_state()->sub_step; }

void set_info_kind(int32_t kind) { set_task_kind(information_task(), kind); }

int32_t local_index() { return g_online.members.local_index; }

// The local console plays (members 0 and 1) and its member is in the table.
bool local_is_player() { return local_index() < 2 && local_index() < g_online.members.count; }

void clear_local()
{
    std::memset(&g_online.local, 0, sizeof g_online.local);
    // Has to follow the memset, which leaves 0, a score a real record can have; -1 marks that no
    // record is known.
    g_online.local.record.points = -1;
}

void prepare_error_window()
{
    if (!g_error_window) return;
    g_error_window->setup();
    g_error_window->priority = 14;
}

void show_error(int32_t id)
{
    close_tips();
    // online_startup_ctrl waits for the warning to be done before it looks at the error window, so
    // closing it here lets the error be handled at once. Both closings happen even without a
    // window object.
    close_multi_warning();
    if (!g_error_window) return;
    g_error_window->text = string_array_get(id);
    g_error_window->pads = 0;
    start_task(g_error_window, "CS_ONLINE_STARTUP_ERR");
}

bool error_window_registered() { return g_error_window && is_task_registered(g_error_window); }

void kill_error_window() { kill_task(g_error_window); }

// online_startup_init reads the connection state as 0 for still waiting and below 0 for failed, so
// only a positive state counts as connected.
bool online_service_ready() { return is_online_service_up() && online_connection_state() > 0; }

void stop_online_sounds()
{
    stop_sound_ports_1_4();
    for (int32_t stream = 0; stream < 3; ++stream) stop_sound_stream(stream);
}

// A costume value with an item row of the character's table; any other reads as row 0.
uint8_t costume_with_row(int32_t chara, uint8_t costume)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    if (!table || costume == kCostumeLastRow) return costume;
    // With a costume count of 10, values up to 8 are kept, 9 becomes 0, and 12 was already
    // accepted above. The 64-bit signed arithmetic lets a count below 2 give a negative limit
    // instead of wrapping to a huge one.
    return int64_t(costume) <= int64_t(table->costume_count) - 2 ? costume : 0;
}

// A member record as the platform delivered it, made safe to use alike on both consoles: the
// name ends inside its field, the character is one of the roster, the costumes have item rows.
void sanitize_member(OnlineMember* m)
{
    // Later code reads the name up to its zero, so the last byte is forced to zero even if the
    // sender filled the field.
    m->name[sizeof m->name - 1] = 0;
    OnlineSelection& s = m->selection;
    int32_t chara = online_selection_chara(s);
    if (chara >= kCharaCount) {
        chara = 0;
        // Only the character bits are cleared; bit 7 still picks the same costume byte. 0x95 is
        // character 21 with bit 7 set and becomes 0x80.
        s.chara = static_cast<uint8_t>(s.chara & 0x80);
    }
    // Uses the corrected character, since the item table depends on it. Both bytes are checked,
    // not just the one that bit 7 picks.
    s.costume[0] = costume_with_row(chara, s.costume[0]);
    s.costume[1] = costume_with_row(chara, s.costume[1]);
}

// The player record of a member: card-less defaults, then its name, rank and items.
void member_player_record(const OnlineMember& m, PlayerRecord* out)
{
    out->reset();
    size_t n = 0;
    // Stops one short of the destination size to leave room for the closing zero; a name too long
    // for the record is cut.
    while (n + 1 < sizeof out->name && m.name[n]) {
        out->name[n] = m.name[n];
        ++n;
    }
    out->name[n] = 0;
    const OnlineRankRecord& r = m.record;
    // Negative counts would turn into huge numbers in the unsigned fields. 10 matches with 4 wins
    // give 6 losses, and more wins than matches give 0.
    out->wins = static_cast<uint32_t>(std::max(r.wins, 0));
    out->losses = static_cast<uint32_t>(std::max(r.matches - r.wins, 0));
    out->dan = r.dan;
    out->experience = r.experience;
    out->experience_range = r.experience_range;
    out->win_chain = r.win_chain;
    out->loss_chain = r.loss_chain;
    // Bits 0 and 1 have to match the order copy_rank_fields packs them in.
    out->promotion_chance = r.flags & 1;
    out->demotion_risk = (r.flags >> 1) & 1;
    // The member record carries equipped items but no list of owned ones, so every item is marked
    // as owned.
    for (uint64_t& word : out->owned_items) word = ~0ull;
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < 24; ++i) out->equipment[c][i] = static_cast<uint16_t>(m.selection.items[c][i]);
}

// The rank fields of a player record into a rank record.
void copy_rank_fields(const PlayerRecord& p, OnlineRankRecord* r)
{
    // Covers only what the match itself changes in the player record. Points, matches, wins and
    // the start count are left for the caller to update.
    r->dan = p.dan;
    r->experience = p.experience;
    r->experience_range = p.experience_range;
    r->win_chain = p.win_chain;
    r->loss_chain = p.loss_chain;
    r->flags = static_cast<uint8_t>((p.promotion_chance ? 1 : 0) | (p.demotion_risk ? 2 : 0));
}

void online_setup_match()
{
    GameSequence* game = get_game_sequence();
    ItemMain* items = get_item_main();
    // Without these objects nothing is set up, and the start record is not uploaded either.
    if (!game || !items) return;
    for (int32_t side = 0; side < 2; ++side) {
        // Members 0 and 1 take the two sides on every console, observers included. A side without
        // a member gets the all-zero record, which means character 0.
        const OnlineMember& m = *online_member(side);
        game->enter_player(side, 1, 0);
        game->set_selection(side, online_selection_chara(m.selection), online_selection_costume(m.selection), 0, 0);
        icrw_set_card_loaded(side, 1);
        PlayerRecord record;
        member_player_record(m, &record);
        // The record has no card behind it, yet it is marked as having one, in line with the
        // card-loaded mark set for the side above.
        record.has_card = 1;
        items->store_player_record(&record, side);
    }
    const uint8_t* room = get_online_rules();
    // The versus set-up judges the pair's dans in a ranked match and opens the loading screen.
    setup_versus_match(game, room[11], room[15]);
    // Observers and unranked matches set up the sides as usual but leave the stored rank record
    // alone.
    if (!is_ranked_online_match() || !local_is_player()) return;
    OnlineRankRecord& r = g_online.local.record;
    // Raising both counts keeps their difference, which counts finished matches, unchanged. From
    // 12 matches and start count 5 this uploads 13 and 6, still 7 apart; a finished match then
    // uploads 13 and 5, which is 8.
    r.matches += 1;
    r.start_count += 1;
    if (dan_get_change_flags(local_index()) & 0x2A) {
        // A loss in a match that can demote: the stored record is the demoted one until the
        // match-over upload replaces it.
        const int32_t dan = r.dan > 0 ? r.dan - 1 : 0;
        // Dan 25 becomes 24, with experience taken from dan_floor_points(23). Dan 0 stays 0, and
        // results below 21 or above 40 start at experience 0.
        r.dan = static_cast<uint8_t>(dan);
        r.experience = static_cast<int16_t>(dan >= 21 && dan <= 40 ? dan_floor_points(dan - 1) : 0);
        r.experience_range = static_cast<int16_t>(dan_range(dan));
        r.win_chain = r.loss_chain = 0;
        r.flags = 0;
    }
    // Uploaded before play begins, so a match that is broken off still leaves this record in
    // storage.
    net_upload_rank_record(&r, sizeof r, kOnlineRankVersion);
    prj::print("UPLOAD LIVE STORAGE(START)\n");
}

}  // namespace

// ---- queries ---------------------------------------------------------------------------------

OnlineMemberTable* online_member_table() { return &g_online.members; }
OnlineLocalEntry* online_local_entry() { return &g_online.local; }
OnlineRoomRules* online_room_rules() { return &g_online.rules; }

const OnlineMember* online_member(int32_t index)
{
    // Tests the array size as well as the count, so the read stays inside the table whatever the
    // count says.
    if (index < 0 || index >= g_online.members.count || index >= kOnlineMemberMax) return &g_no_member;
    return &g_online.members.members[index];
}

// The rule byte counts only while the play mode is the online one, so leftover rules mean nothing
// elsewhere. online_dest resets the play mode last of all for this reason among the sub-modes'
// uses of it.
bool is_ranked_online_match() { return get_play_mode() == kOnlinePlayMode && g_online.rules.bytes[kRoomRuleRanked] != 0; }

int32_t online_rounds_of(uint8_t index) { return 1 + std::min<int32_t>(index, 4); }

int32_t online_round_time_of(uint8_t index)
{
    static const int32_t kSeconds[3] = {30, 45, 60};
    return kSeconds[std::min<int32_t>(index, 2)];
}

int32_t online_match_points(bool winner, bool won_a_round) { return winner ? 4 : won_a_round ? 2 : 1; }

uint32_t online_unlocks_for(int32_t matches, int32_t start_count)
{
    if (matches <= start_count) return 0;
    // 15 matches against a start count of 5 give 10 and so both bits; 14 give only the first. The
    // subtraction is done in 64 bits so that extreme values cannot overflow.
    return int64_t(matches) - start_count >= 10 ? 3u : 1u;
}

void disp_online_rank_info(int32_t member, float x, float y, int32_t priority, float alpha)
{
    if (!is_ranked_online_match() || member < 0 || member >= g_online.members.count) return;
    const OnlineMember& m = *online_member(member);
    char labels[256];
    const char* a = string_array_get(509);
    const char* b = string_array_get(510);
    // A missing string becomes an empty one, because printing a null with %s is undefined.
    std::snprintf(labels, sizeof labels, "%s\n%s", a ? a : "", b ? b : "");
    CsTextPrinter label(priority, 0xFFFFFFFFu, alpha);
    label.print_at(x + 4.0f, y + 4.0f, 0, labels);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d\n%d", m.record.points, m.record.matches);
    CsTextPrinter value(priority, 0xFFFFFFFFu, alpha);
    value.font.setSpacingType(0);
    // Labels and numbers are two separate two-line blocks, which lets the numbers line up at a
    // right edge 429 units from x while sharing the labels' line height.
    value.print_at(x + 429.0f, y + 4.0f, app::kPrintRight, numbers);
}

// ---- hook handlers ---------------------------------------------------------------------------

void online_on_member_list(void*, void* argument)
{
    if (!argument) return;
    // The argument is laid out like OnlineMemberTable: count, local index, two unused bytes, then
    // the member records from byte 4.
    const auto* in = static_cast<const uint8_t*>(argument);
    OnlineMemberTable& t = g_online.members;
    // More members than the table holds would run past it.
    t.count = std::min<uint8_t>(in[0], kOnlineMemberMax);
    // Taken as delivered, since 2 or more is a valid value meaning observer. local_is_player
    // compares it with the count before it is used to pick a record.
    t.local_index = in[1];
    // Records past the count keep their old contents, which online_member will not hand out. The
    // copied ones lose any earlier result flags, as those are part of the record.
    std::memcpy(t.members, in + 4, sizeof(OnlineMember) * t.count);
    // Done right after the copy, so the match set-up and the screens only meet corrected records.
    for (int32_t i = 0; i < t.count; ++i) sanitize_member(&t.members[i]);
}

void online_on_selection(void*, void* argument)
{
    if (!argument) return;
    OnlineSelection s;
    std::memcpy(&s, argument, sizeof s);
    // A selection of character 20 is dropped and the earlier choice stays.
    if (online_selection_chara(s) != 20) g_online.local.selection = s;
}

void online_on_match_decided(void*, void*)
{
    bookkeep_match_events();
    // The bookkeeping above runs on every call; the results below are written only for a decided
    // match.
    if (!game_vs_is_match_decided()) return;
    GameSequence* game = get_game_sequence();
    VersusState* versus = game ? game->get_versus_state() : nullptr;
    if (!versus) return;
    // The result has to be recorded and the player records synchronised before the loop reads
    // them, or it would compare the old dan with itself.
    versus->record_match_result();
    versus->sync_player_records(1);
    const bool ranked = is_ranked_online_match();
    const int32_t winner = versus->get_winner_side();
    for (int32_t side = 0; side < 2 && side < g_online.members.count; ++side) {
        OnlineMember& m = g_online.members.members[side];
        const PlayerRecord* p = versus->get_player_record(side);
        if (!p) continue;
        // Saved before copy_rank_fields overwrites it; afterwards a promotion or demotion could no
        // longer be told.
        const uint8_t old_dan = m.record.dan;
        const bool promoted = p->dan > old_dan;
        const bool demoted = p->dan < old_dan;
        copy_rank_fields(*p, &m.record);
        const bool won = side == winner;
        int32_t points = 0;
        // Outside ranked play the totals stay as they were and the award is 0, but the winner flag
        // below is still set for the result menu.
        if (ranked) {
            m.record.matches += 1;
            points = online_match_points(won, versus->get_round_wins(side) > 0);
            if (won) m.record.wins += 1;
            m.record.points += points;
        }
        // Doubling moves the points into bits 1 to 3, just above the winner bit; the largest
        // award, 4, gives 8. A loser who won a round has 2 points and flags 4.
        m.result_flags = static_cast<uint32_t>(points * 2) | (won ? kMemberWinner : 0) |
                         (promoted ? kMemberPromoted : 0) | (demoted ? kMemberDemoted : 0);
        // Comes after the totals are raised, so the record passed on is the finished one.
        session_player_result(side, &m.record, won);
    }
    if (ranked) icrw_info_hide_unused();
}

void online_on_match_end(void*, void*)
{
    bookkeep_match_end();
    set_info_kind(kInfoKindOver);
    if (!is_ranked_online_match() || !local_is_player()) return;
    const OnlineMember& m = *online_member(local_index());
    // Relies on online_on_match_decided having filled in the flags and the new dan for this match.
    if (m.result_flags & (kMemberPromoted | kMemberDemoted))
        open_multi_rnkchg(m.record.dan, (m.result_flags & kMemberPromoted) != 0);
}

void online_on_match_over(void*, void*)
{
    if (!is_ranked_online_match() || !local_is_player()) return;
    // Takes the member's record, which holds the real result, and not the local one, which still
    // has the provisional values uploaded at the start.
    const OnlineRankRecord& r = online_member(local_index())->record;
    net_upload_rank_record(&r, sizeof r, kOnlineRankVersion);
    prj::print("UPLOAD LIVE STORAGE(END)\n");
    // Replaces the provisional record, so the next matchmaking and the next start upload build on
    // the finished match.
    g_online.local.record = r;
    const uint32_t unlocks = online_unlocks_for(r.matches, r.start_count);
    if (unlocks & 1) award_play_mode_unlock(9, kOnlinePlayMode);
    if (unlocks & 2) award_play_mode_unlock(10, kOnlinePlayMode);
}

// ---- the mode ----------------------------------------------------------------------------------

bool online_init()
{
    set_interrupt_allowed(0);
    clear_local();
    // Drops members of an earlier visit, so the count is 0 until the platform delivers a new list.
    std::memset(&g_online.members, 0, sizeof g_online.members);
    TaskRobLoad::start();
    reset_multi_menu_rules();
    // These three handlers stay for the whole mode, while the two match handlers exist only during
    // the match sub-mode. online_dest has to remove them with the same event, function and object.
    hook_add(kEventMemberList, online_on_member_list, nullptr, 0);
    hook_add(kEventMatchOver, online_on_match_over, nullptr, 0);
    hook_add(kEventSelection, online_on_selection, nullptr, 0);
    platform_set_presence(-1);
    return true;
}

bool online_ctrl()
{
    const int32_t sub = get_mode_state()->sub_mode;
    const bool soft_reset = take_soft_reset();
    // The invite is not even taken in a frame with a soft reset, so the reset wins.
    const bool invite = !soft_reset && take_invite_accept();
    if (soft_reset) {
        if (sub == SUB_ONLINE_GAME) {
            // A running match is not cut off here. If the result menu was open, online_game_ctrl
            // sees it gone and moves on to the aftermath.
            kill_multi_result();
        } else if (sub != SUB_ONLINE_OVER) {
            // The aftermath is left out because it already has its own way to the title, in
            // online_over_dest.
            request_mode(MODE_STARTUP);
            request_sub_mode(SUB_CS_TITLE);
            stop_online_sounds();
            kill_error_window();
        }
        soft_reset_note();
        prj::print("\n*** SOFT RESET ***\n");
    } else if (invite) {
        // Matchmaking, match and aftermath are not interrupted; there the invite is only noted
        // below.
        if (sub != SUB_ONLINE_MATCHING && sub != SUB_ONLINE_GAME && sub != SUB_ONLINE_OVER) {
            kill_error_window();
            // With these conditions met the mode can carry on by itself. The start-up and selector
            // steps are left to run, since online_menu_init later passes a signed-in primary user
            // straight to matchmaking.
            if (online_connection_state() > 0 && online_choice() == 2 && is_user_signed_in(get_primary_user())) {
                if (sub == SUB_ONLINE_MENU) {
                    if (get_mode_state()->mode_change_pending) request_mode(MODE_MENU);
                    else request_sub_mode(SUB_ONLINE_MATCHING);
                }
            } else {
                request_mode(MODE_MENU);
            }
        }
        soft_reset_note();
        prj::print("\n*** INVITE ACCEPT ***\n");
    }
    return false;
}

bool online_dest()
{
    // Nothing is torn down while the session is busy, so the handlers can still take its last
    // events; the step is simply called again.
    if (is_online_busy()) return false;
    hook_remove(kEventMemberList, online_on_member_list, nullptr);
    hook_remove(kEventMatchOver, online_on_match_over, nullptr);
    hook_remove(kEventSelection, online_on_selection, nullptr);
    TaskRobLoad::reset_requests();
    TaskRobLoad::end();
    if (get_game_sequence()) destroy_game_sequence();
    online_end_note_a();
    reset_play_mode();
    kill_multi_bg();
    close_multi_warning();
    close_tips();
    return true;
}

// ---- ONLINE_STARTUP ----------------------------------------------------------------------------

bool online_startup_init()
{
    // Step 0 opens the windows, step 1 waits for the connection, step 2 waits for the rank record.
    // Returning true hands over to online_startup_ctrl, also after an error.
    switch (sub_step()) {
    case 0:
        // Choice 0 is ranked play, the one case that shows the warning.
        if (online_choice() == 0) open_multi_warning();
        prepare_error_window();
        online_start_note();
        sub_step() = 1;
        return false;
    case 1: {
        const int32_t state = online_connection_state();
        if (state == 0) {
            // Without the online service the connection never comes: back to the menu rather
            // than waiting for ever.
            if (is_online_service_up()) return false;
            request_mode(MODE_MENU);
            return true;
        }
        if (state < 0) {
            request_mode(MODE_MENU);
            return true;
        }
        if (!is_online_capable()) {
            platform_end_activity();
            // Returns true with the window open; online_startup_ctrl then waits for it and goes
            // back to the menu after the answer.
            show_error(111);
            return true;
        }
        // Only ranked play needs the stored record. The other choices keep the points at -1.
        if (online_choice() != 0) return true;
        // The platform may write here some time after the call, so the target has to be lasting
        // storage and not a local variable.
        net_download_rank_record(&g_online.local.record, sizeof(OnlineRankRecord), kOnlineRankVersion);
        sub_step() = 2;
        return false;
    }
    default: {
        // A read the platform leaves unanswered counts as failed.
        bool ok = false;
        if (!net_rank_download_done(&ok)) return false;
        if (!ok) show_error(1033);
        return true;
    }
    }
}

bool online_startup_ctrl()
{
    if (!multi_warning_done()) return false;
    if (error_window_registered()) {
        // A sign-in makes the error moot: the window is killed unanswered, and the next call goes
        // on to the sign-in test at the end.
        if (is_user_signed_in(-1)) kill_error_window();
        return false;
    }
    // An answer of 0 or more means the player closed the window, which leads back to the menu.
    if (g_error_window && g_error_window->get_answer() >= 0) {
        request_mode(MODE_MENU);
        return true;
    }
    // Choice 2 goes on with a user signed in; for the other choices a sign-in at this point ends
    // the online start.
    if (!is_user_signed_in(-1) || online_choice() == 2) return true;
    request_mode(MODE_MENU);
    return true;
}

bool online_startup_dest()
{
    kill_error_window();
    return true;
}

// ---- ONLINE_SELECTOR ---------------------------------------------------------------------------

bool online_selector_init()
{
    set_info_kind(0);
    open_wait_screen();
    prepare_error_window();
    // The sequence comes before the selector opens and a player enters it. Slot 0 alone is used,
    // as one local player chooses here.
    create_game_sequence(0);
    TaskSelector::open();
    TaskSelector::player_entered(0);
    return true;
}

bool online_selector_ctrl()
{
    if (is_task_alive(get_selector_task())) {
        // A lost connection is acted on only when interruptions are allowed; until then the
        // selector goes on.
        if (online_service_ready() || !interrupt_allowed()) return false;
        TaskSelector::close();
        stop_sound_stream(0);
        open_wait_screen();
        request_mode(MODE_MENU);
        return false;
    }
    // The selector ended with its result flag set, so there is no choice to read and the mode
    // returns to the menu.
    if (TaskSelector::get_result_flag()) {
        stop_sound_stream(0);
        request_mode(MODE_MENU);
        return false;
    }
    const int32_t chara = TaskSelector::get_chara(0);
    if (chara == kCharaNone) return false;
    // Reloaded before the equipment is read below, so the items sent to the other console are the
    // current ones.
    if (ItemMain* items = get_item_main()) items->reload_player_records();
    OnlineSelection& s = g_online.local.selection;
    std::memset(&s, 0, sizeof s);
    // Bit 7 tells which of the two costume bytes applies. Character 5 with the second choice is
    // stored as 0x85.
    s.chara = static_cast<uint8_t>((chara & 0x7F) | (TaskSelector::get_player_select(0) ? 0x80 : 0));
    s.costume[0] = static_cast<uint8_t>(TaskSelector::get_select_value(0, 0));
    s.costume[1] = static_cast<uint8_t>(TaskSelector::get_select_value(0, 1));
    ItemMain* items = get_item_main();
    const PlayerRecord* record = items ? items->get_player_record(0) : nullptr;
    // Both item rows are filled, since either costume may be picked later. A card supplies its
    // equipment, otherwise the character's table does, and a missing table leaves the zeros from
    // the memset.
    for (int32_t c = 0; c < 2; ++c) {
        if (record && record->has_card) {
            for (int32_t i = 0; i < 24; ++i) s.items[c][i] = static_cast<int16_t>(record->equipment[c][i]);
        } else if (const int32_t* row = item_table(chara, s.costume[c])) {
            for (int32_t i = 0; i < 24; ++i) s.items[c][i] = static_cast<int16_t>(row[i] & 0xFFFF);
        }
    }
    // Opened here because online_menu_init does not go on until the background runs.
    open_multi_bg();
    return true;
}

bool online_selector_dest()
{
    if (error_window_registered()) return false;
    clear_unused_card(0);
    clear_unused_card(1);
    TaskSelector::close();
    if (get_game_sequence()) destroy_game_sequence();
    return true;
}

// ---- ONLINE_MENU -------------------------------------------------------------------------------

bool online_menu_init()
{
    if (!multi_bg_running()) return false;
    // With the primary user already signed in the lobby is skipped and matchmaking starts
    // directly.
    if (is_user_signed_in(get_primary_user())) {
        request_sub_mode(SUB_ONLINE_MATCHING);
        return true;
    }
    // The lobby's character change reports its choice through event 59, so its handler stays
    // enabled while the lobby runs.
    open_multi_menu(&g_online.local);
    prepare_error_window();
    return true;
}

bool online_menu_ctrl()
{
    if (online_service_ready()) {
        // A menu that closed with a decision leads on to matchmaking; one that closed without it
        // leads back to the main menu.
        if (multi_menu_alive()) return false;
        if (multi_menu_decided()) return true;
        request_mode(MODE_MENU);
        return false;
    }
    kill_multi_menu();
    request_mode(MODE_MENU);
    return false;
}

bool online_menu_dest()
{
    if (error_window_registered()) return false;
    kill_multi_menu();
    return true;
}

// ---- ONLINE_MATCHING ---------------------------------------------------------------------------

bool online_matching_init()
{
    // Matchmaking has been asked for; this waits until the session reports busy, because
    // online_matching_ctrl takes a session that is not busy for a failed one.
    if (sub_step() == 1) return is_online_busy();
    if (!multi_bg_running()) return false;
    // A session kept from the last match or joined already is used as it is, without building new
    // rules.
    if (is_online_busy()) return true;
    build_room_rules(&g_online.rules);
    net_start_matching(g_online.rules.bytes, &g_online.local);
    sub_step() = 1;
    return false;
}

bool online_matching_ctrl()
{
    if (is_online_busy()) {
        // Busy but not ready means still looking for a match. Once ready, the background is
        // removed before the match loads.
        if (!net_match_ready()) return false;
        kill_multi_bg();
        return true;
    }
    const OnlineRoomRules& rules = g_online.rules;
    // From here on the session ended without a match. The service test is skipped for rooms with
    // the platform rule, which do not depend on it.
    if (!rules.bytes[kRoomRulePlatform] && !online_service_ready()) {
        request_mode(MODE_MENU);
    } else if (is_user_signed_in(-1)) {
        if (online_choice() == 2 && is_user_signed_in(get_primary_user())) request_sub_mode(SUB_ONLINE_MATCHING);
        else request_mode(MODE_MENU);
    } else if (rules.bytes[kRoomRuleInvited]) {
        // The rules came from an invitation, so the lobby menus go back to their defaults instead
        // of showing them.
        reset_multi_menu_rules();
        request_sub_mode(SUB_ONLINE_MENU);
    } else if (online_match_state() == 3) {
        // State 3 starts matchmaking over without a stop in the lobby.
        request_sub_mode(SUB_ONLINE_MATCHING);
    } else {
        request_sub_mode(SUB_ONLINE_MENU);
    }
    return false;
}


// ---- ONLINE_GAME -------------------------------------------------------------------------------

bool online_game_init()
{
    if (sub_step() == 0) {
        sync_io_open(local_index(), 2);
        const uint8_t* room = get_online_rules();
        PlayModeRequest request;
        // Rule bytes 10 and 9 are indexes, not values: 1 and 2 mean 45 seconds and 3 rounds.
        request.set(220, 220, static_cast<uint8_t>(online_round_time_of(room[10])),
                    static_cast<uint8_t>(online_rounds_of(room[9])));
        // Must come before online_setup_match, which checks is_ranked_online_match and so needs
        // the online play mode in place.
        start_play_mode_reset(kOnlinePlayMode, request, 0);
        online_setup_match();
        hook_add(kEventMatchDecided, online_on_match_decided, nullptr, 0);
        hook_add(kEventMatchEnd, online_on_match_end, nullptr, 0);
        sub_step() = 1;
        return false;
    }
    // The second step waits here until loading is over, because the match records and the versus
    // task need the finished set-up.
    if (wait_screen_busy()) return false;
    set_info_kind(kInfoKindInGame);
    TaskRobLoad::reset_requests();
    GameSequence* game = get_game_sequence();
    if (game) game->load_match_records();
    bookkeep_match_selection();
    start_game_vs("GAME_VS", game ? game->get_versus_state() : nullptr);
    // Index 2 or more is an observer, who gets the overlay as the way out of a running match.
    if (local_index() >= 2) open_multi_observer(session_opponent_flag());
    term_replay_reset();
    // online_game_ctrl reads the same work word as its note that the result menu was opened, so it
    // has to start at 0.
    sub_step() = 0;
    return true;
}

bool online_game_ctrl()
{
    set_info_kind(kInfoKindInGame);
    // Tested before the connection, so a match that finished still shows its result when the
    // session has gone by then.
    if (game_vs_is_finished()) {
        // The work word notes that the result screen was opened.
        if (sub_step() == 0) {
            open_multi_result(&g_online.members);
            sub_step() = 1;
        } else if (!multi_result_running()) {
            request_sub_mode(SUB_ONLINE_OVER);
        }
        return false;
    }
    // A session that is no longer busy ends the match unless the lock-step link is just closing; a
    // failed link ends it in any case.
    if ((!is_online_busy() && !sync_io_closing()) || sync_io_failed()) {
        request_sub_mode(SUB_ONLINE_OVER);
        return false;
    }
    if (multi_observer_alive() && multi_observer_exit_chosen()) {
        // The link is finished before the session under it is left.
        sync_io_finish();
        net_leave_session();
        request_sub_mode(SUB_ONLINE_OVER);
    }
    return false;
}

bool online_game_dest()
{
    // Taken off first, so closing the versus task cannot write results or open the rank notice
    // again.
    hook_remove(kEventMatchDecided, online_on_match_decided, nullptr);
    hook_remove(kEventMatchEnd, online_on_match_end, nullptr);
    close_game_vs();
    set_info_kind(kInfoKindOver);
    sync_io_close();
    clear_unused_card(0);
    clear_unused_card(1);
    kill_multi_observer();
    kill_multi_rnkchg();
    kill_multi_result();
    open_wait_screen();
    return true;
}

// ---- ONLINE_OVER -------------------------------------------------------------------------------

bool online_over_init()
{
    if (GameSequence* game = get_game_sequence()) {
        // Both players leave while the sequence still exists; it is destroyed right after.
        game->leave_player(0);
        game->leave_player(1);
        destroy_game_sequence();
    }
    open_multi_bg();
    return true;
}

bool online_over_ctrl()
{
    OnlineRoomRules& rules = g_online.rules;
    rules.again = 0;
    if (!multi_bg_running()) return false;
    // Unranked rooms play again in the same session, while a ranked match returns to the lobby.
    rules.again = is_ranked_online_match() ? 0 : 1;
    // Without a session there is nothing to play again in. A ranked session that is still up is
    // left here.
    if (!is_online_busy()) rules.again = 0;
    else if (!rules.again) net_leave_session();
    const bool ok = rules.bytes[kRoomRulePlatform] ? is_user_online(get_primary_user()) : online_service_ready();
    if (ok) {
        close_wait_screen();
        // With again set, online_over_dest keeps the session, and online_matching_init then finds
        // it busy and skips a new search.
        request_sub_mode(rules.again ? SUB_ONLINE_MATCHING : SUB_ONLINE_MENU);
    } else {
        open_wait_screen();
        rules.again = 0;
        net_leave_session();
        request_mode(MODE_MENU);
    }
    return false;
}

bool online_over_dest()
{
    // The work word limits this block to one run, although the step is called again while it
    // returns false.
    if (sub_step() == 0) {
        if (!is_user_online(get_primary_user())) {
            request_mode(MODE_STARTUP);
            request_sub_mode(SUB_CS_TITLE);
        }
        if (g_online.rules.again) net_keep_session();
        sub_step() = 1;
    }
    if (is_online_restricted()) {
        // Holds the mode here until the restriction is cleared, then returns to the main menu
        // instead of the sub-mode chosen earlier.
        if (!online_restriction_cleared()) return false;
        request_mode(MODE_MENU);
    }
    return !is_online_busy();
}

// ---- the error window ----------------------------------------------------------------------------

void create_online_error_window()
{
    // Keeps an existing window, so repeated calls do not leak one or replace one that is showing.
    if (!g_error_window) g_error_window = new TaskWindowInformation();
}

void destroy_online_error_window()
{
    delete g_error_window;
    g_error_window = nullptr;
}

TaskWindowInformation* online_error_window() { return g_error_window; }
