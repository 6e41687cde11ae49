/*
 * Collects play statistics in two player slots and one versus game, then adds them to the
 * statistics inside MiscData. Setters fill an active slot during play; ending or continuing the
 * play counts it, and only a real end also offers it to the best tables and empties the slot. A
 * versus game runs the same way from start to end, with events and marks gathered in between. Two
 * clocks add up play and operating seconds. The counts change the working record directly and
 * reach the backup block when save_backup_records runs, which player ends and continues do
 * themselves.
 */
#include "arcade/src/card/bookkeeping.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "arcade/src/card/backup_records.h"
#include "arcade/src/card/system_layer.h"
#include "fw/prj/prj_assert.h"

namespace {

// Lies inside the 0 to 23 range of the record tables, so a range check alone would count it;
// counted_chara excludes it by name.
constexpr int32_t kNoChara = 21;
constexpr int32_t kCharaCount = 24;
constexpr char kNoName[] = "NO NAME";

// One side's play (working record, not saved).
struct PlayerSlot {
    uint8_t active;
    // Set once the player has continued; later ends of the same play are then no longer first
    // plays.
    uint8_t continued;
    uint8_t rank_valid;
    int32_t chara;
    int32_t costume;
    char name[256];
    // Preferred over name in the best tables once entered is set.
    char entered_name[256];
    uint8_t entered;
    int32_t stage_reached;
    int32_t score;
    // In frames; -1 means not set, and then neither time nor score is offered to the best tables.
    int32_t run_time;
    int32_t rank;
    int32_t consecutive_wins;
    int32_t course;
    int32_t value_a;
    int32_t value_b;
    uint8_t flag_c;
    int32_t end_kind;
    // Highest values so far. They start at 0, so a negative value never gets in.
    int32_t fighter_values[4];
    uint8_t spare_flags[2];  // set by their two setters, read by no step
};

PlayerSlot g_slots[2];
VersusGame g_game_vs;
int64_t g_operating_clock = 0;
bool g_operating_started = false;
int64_t g_play_clock = 0;

int64_t system_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
BookkeepClock g_clock = system_seconds;

int64_t now() { return g_clock(); }

// Copies text into a fixed field: zero-filled, at most its size minus one bytes.
void copy_name(char* field, size_t size, const char* text)
{
    // The zero fill supplies the terminator and clears an older, longer name. Null text gives an
    // empty name; longer text is cut by bytes, to 63 in a 64-byte field.
    std::memset(field, 0, size);
    if (text) std::memcpy(field, text, strnlen(text, size - 1));
}

// The gate of the slot setters: a wrong side or a slot without a running play gives null, and the
// setter then does nothing.
PlayerSlot* active_slot(int32_t side)
{
    if (side != 0 && side != 1) return nullptr;
    return g_slots[side].active ? &g_slots[side] : nullptr;
}

// A character with a record: ids are signed, and 21 stands for none.
bool counted_chara(int32_t chara) { return chara >= 0 && chara < kCharaCount && chara != kNoChara; }

Statistics& stats() { return *get_statistics(); }

// Index into the three course rows: 0 for ranks 0 to 10, 1 for higher ranks, 2 when the rank is
// negative or was not marked valid.
int32_t rank_class(const PlayerSlot& slot)
{
    if (!slot.rank_valid || slot.rank < 0) return 2;
    return slot.rank <= 10 ? 0 : 1;
}

// Course 1's stage counters take only plays that reached a stage under the plain rules.
bool course1_plain(const PlayerSlot& slot) { return slot.value_a == 0 && !slot.flag_c && slot.value_b != 9; }
// The limit of 10 matches the 11 stage counters, and the test for 0 keeps out the -1 of a stage
// that was not set.
bool course1_stage_counted(const PlayerSlot& slot)
{
    return course1_plain(slot) && (slot.end_kind == 0 || slot.end_kind == 1) && slot.stage_reached >= 0 &&
           slot.stage_reached <= 10;
}

// Runs once per continue and once at the end. A play with one continue thus adds 2 to plays but 1
// to first_plays, and its final stage is counted only by the last call. A course still at -1
// counts nowhere.
void count_course(const PlayerSlot& slot, bool final)
{
    CourseResults& courses = stats().courses;
    const int32_t rc = rank_class(slot);
    const bool first = !slot.continued;
    if (slot.course == 0) {
        if (first) ++courses.course0[rc].first_plays;
        ++courses.course0[rc].plays;
    } else if (slot.course == 1) {
        CourseRow& row = courses.course1[rc];
        if (first) {
            ++row.first_plays;
            if (course1_stage_counted(slot)) ++row.first_plays_by_stage[slot.stage_reached];
        }
        if (final && course1_stage_counted(slot)) ++row.final_ends_by_stage[slot.stage_reached];
        ++row.plays;
        if (course1_plain(slot) && slot.end_kind >= 0 && slot.end_kind <= 3) ++row.by_end_kind[slot.end_kind];
    }
}

// The stable sort of a best table: highest first, or lowest first.
void sort_best(BestEntry* table, bool highest_first, bool is_signed)
{
    // Stability matters for ties: a new entry starts in the last row and so lands behind older
    // entries of equal value.
    std::stable_sort(table, table + 10, [&](const BestEntry& a, const BestEntry& b) {
        if (is_signed) {
            const auto va = static_cast<int32_t>(a.value), vb = static_cast<int32_t>(b.value);
            return highest_first ? va > vb : va < vb;
        }
        return highest_first ? a.value > b.value : a.value < b.value;
    });
}

// Overwrites the tenth row unconditionally, so callers first check that the value beats it. That
// row is the worst only while the table is sorted, which the closing sort restores.
void enter_best(BestEntry* table, int32_t chara, uint32_t value, const char* name, bool highest_first, bool is_signed)
{
    BestEntry& last = table[9];
    last.chara = chara;
    last.value = value;
    copy_name(last.name, sizeof(last.name), name);
    sort_best(table, highest_first, is_signed);
}

void reset_stage_table(StageRow* rows)
{
    for (uint32_t i = 0; i < 32; ++i) rows[i] = StageRow{i, 0, 0, 0, 0, 0};
}

void reset_best_table(BestEntry* table, uint32_t value)
{
    for (int32_t i = 0; i < 10; ++i) {
        table[i] = BestEntry{};
        // Placeholder ids 0 to 9, with a value that real results can beat.
        table[i].chara = i;
        table[i].value = value;
    }
}

}  // namespace

// Null goes back to the system clock.
void bookkeep_set_clock(BookkeepClock clock) { g_clock = clock ? clock : system_seconds; }

// ---- the statistics reset --------------------------------------------------------------

void reset_character_record(int32_t chara)
{
    if (chara < 0 || chara >= kCharaCount) return;
    CharacterRecord& record = stats().characters[chara];
    std::memset(&record, 0, sizeof(record));
    record.chara = chara;
    // The highest unsigned value, so the first valid time is taken as the best.
    record.best_time = 0xFFFFFFFFu;
    copy_name(record.best_time_name, sizeof(record.best_time_name), kNoName);
    copy_name(record.best_score_name, sizeof(record.best_score_name), kNoName);
}

void reset_best_tables()
{
    Statistics& s = stats();
    reset_best_table(s.best_wins, 0);
    reset_best_table(s.best_scores, 0);
    reset_best_table(s.best_times, 0xFFFFFFFFu);
}

// Leaves the 16 bytes of s.reserved alone, so the fields are reset one by one instead of clearing
// the whole struct.
void reset_statistics()
{
    Statistics& s = stats();
    s.player_end_count = 0;
    s.operating_seconds = 0;
    s.play_seconds = 0;
    for (int32_t chara = 0; chara < kCharaCount; ++chara) reset_character_record(chara);
    reset_stage_table(s.first_stages);
    s.vs_game_count = 0;
    std::memset(s.vs_flag_counts, 0, sizeof(s.vs_flag_counts));
    std::memset(s.event_buckets, 0, sizeof(s.event_buckets));
    std::memset(s.reserved2, 0, sizeof(s.reserved2));
    reset_stage_table(s.vs_stages);
    // The shortest length starts high so that a smaller first sample replaces it; at 0 it would
    // never move.
    s.vs_length = LengthStats{0, 0, 0, 5999};
    for (uint32_t chara = 0; chara < kCharaCount; ++chara) {
        s.vs_rows[chara] = VersusRow{};
        s.vs_rows[chara].chara = chara;
    }
    reset_best_tables();
    s.courses = CourseResults{};
    s.reserved3 = 0;
}

void reset_statistics_and_notify()
{
    reset_statistics();
    sys_statistics_reset_hook();
}

void reset_player_slot(int32_t side)
{
    if (side != 0 && side != 1) return;
    PlayerSlot& slot = g_slots[side];
    // Clears everything, spare flags included; fields where 0 would be a real value then get -1.
    // consecutive_wins stays 0, which never beats a table row.
    slot = PlayerSlot{};
    slot.chara = kNoChara;
    slot.costume = -1;
    copy_name(slot.name, sizeof(slot.name), kNoName);
    slot.stage_reached = slot.score = slot.run_time = slot.rank = -1;
    slot.course = slot.value_a = slot.value_b = slot.end_kind = -1;
}

// ---- the player slots --------------------------------------------------------------------

void bookkeep_player_start(int32_t side)
{
    if (side != 0 && side != 1) return;
    // Tested before this slot becomes active: the play clock starts only with the first player,
    // and a second one joining must not restart it, or the time since its last mark would be lost.
    if (!g_slots[0].active && !g_slots[1].active) g_play_clock = now();
    if (g_slots[side].active) prj::print("Error: %s: twice\n", "bookkeep_player_start");
    // A repeated start is reported but still goes through, so the play under way is dropped
    // without being counted.
    reset_player_slot(side);
    g_slots[side].active = 1;
}

void bookkeep_player_selection(int32_t side, int32_t chara, int32_t costume, const char* name)
{
    PlayerSlot* slot = active_slot(side);
    if (!slot) return;
    slot->chara = chara;
    slot->costume = costume;
    // Null keeps the name already in the slot, "NO NAME" after a start.
    if (name) copy_name(slot->name, sizeof(slot->name), name);
}

void bookkeep_player_name(int32_t side, const char* name)
{
    PlayerSlot* slot = active_slot(side);
    if (!slot) return;
    copy_name(slot->entered_name, sizeof(slot->entered_name), name);
    slot->entered = 1;
}

void bookkeep_set_course0(int32_t side)
{
    if (PlayerSlot* slot = active_slot(side)) slot->course = 0;
}

void bookkeep_set_course1(int32_t side, int32_t value_a, int32_t value_b, int32_t flag_c)
{
    PlayerSlot* slot = active_slot(side);
    if (!slot) return;
    slot->course = 1;
    slot->value_a = value_a;
    slot->value_b = value_b;
    slot->flag_c = flag_c != 0;
}

void bookkeep_set_rank(int32_t side, int32_t rank)
{
    if (PlayerSlot* slot = active_slot(side)) slot->rank = rank;
}

void bookkeep_set_rank_valid(int32_t side)
{
    if (PlayerSlot* slot = active_slot(side)) slot->rank_valid = 1;
}

void bookkeep_set_stage_reached(int32_t side, int32_t stage)
{
    if (PlayerSlot* slot = active_slot(side)) slot->stage_reached = stage;
}

void bookkeep_set_score(int32_t side, int32_t score)
{
    if (PlayerSlot* slot = active_slot(side)) slot->score = score;
}

void bookkeep_set_time(int32_t side, int32_t frames)
{
    if (PlayerSlot* slot = active_slot(side)) slot->run_time = frames;
}

void bookkeep_set_consecutive_wins(int32_t side, int32_t wins)
{
    if (PlayerSlot* slot = active_slot(side)) slot->consecutive_wins = wins;
}

void bookkeep_set_end_kind(int32_t side, int32_t kind)
{
    if (PlayerSlot* slot = active_slot(side)) slot->end_kind = kind;
}

void bookkeep_set_fighter_maxima(int32_t side, int32_t a, int32_t b, int32_t c, int32_t d)
{
    PlayerSlot* slot = active_slot(side);
    if (!slot) return;
    const int32_t values[4] = {a, b, c, d};
    // Keeps the maximum of each value over all calls during the play, so callers can pass current
    // values each time.
    for (int32_t i = 0; i < 4; ++i) slot->fighter_values[i] = std::max(slot->fighter_values[i], values[i]);
}

bool bookkeep_is_active(int32_t side) { return active_slot(side) != nullptr; }

void bookkeep_set_slot_flag_a(int32_t side, int32_t value)
{
    if (PlayerSlot* slot = active_slot(side)) slot->spare_flags[0] = uint8_t(value != 0);
}

void bookkeep_set_slot_flag_b(int32_t side, int32_t value)
{
    if (PlayerSlot* slot = active_slot(side)) slot->spare_flags[1] = uint8_t(value != 0);
}

uint32_t bookkeep_slot_flags(int32_t side)
{
    if (side != 0 && side != 1) return 0;
    // Flag a is bit 0 and flag b bit 1, so both set gives 3. The slot need not be active, but a
    // reset clears the flags.
    return uint32_t(g_slots[side].spare_flags[0]) | uint32_t(g_slots[side].spare_flags[1]) << 1;
}

// ---- the statistics of one play ----------------------------------------------------------

void count_score_bucket(CharacterRecord* record, int32_t score)
{
    // Eight limits make nine buckets, each limit belonging to the bucket above it: 999 goes to 0,
    // 4000 to 2, and 600000 or more to 8.
    static const int32_t kLimits[8] = {1000, 4000, 7000, 10000, 40000, 70000, 100000, 600000};
    if (score < 0) return;
    int32_t bucket = 0;
    while (bucket < 8 && score >= kLimits[bucket]) ++bucket;
    ++record->score_buckets[bucket];
}

void record_best_time(CharacterRecord* record, int32_t frames, const char* name)
{
    // A tie keeps the older holder. The sign is tested before the cast, which would otherwise turn
    // the unset -1 into a huge time.
    if (frames < 0 || static_cast<uint32_t>(frames) >= record->best_time) return;
    record->best_time = static_cast<uint32_t>(frames);
    copy_name(record->best_time_name, sizeof(record->best_time_name), name);
}

void record_best_score(CharacterRecord* record, int32_t score, const char* name)
{
    // The stored best starts at 0, so a score of 0 does not enter a name.
    if (score < 0 || static_cast<uint32_t>(score) <= record->best_score) return;
    record->best_score = static_cast<uint32_t>(score);
    copy_name(record->best_score_name, sizeof(record->best_score_name), name);
}

void record_fighter_maxima(CharacterRecord* record, const int32_t* values)
{
    for (int32_t i = 0; i < 4; ++i)
        record->fighter_maxima[i] = std::max(record->fighter_maxima[i], static_cast<uint32_t>(values[i]));
}

// Counts the play but leaves the slot active and filled, because a continue goes on with it and
// update_best_tables still has to read it.
void bookkeep_player_end_internal(int32_t side, bool final)
{
    PlayerSlot* slot = active_slot(side);
    if (!slot) {
        prj::print("Error: %s: not start, but end\n", "bookkeep_player_end_internal");
        return;
    }
    Statistics& s = stats();
    ++s.player_end_count;
    if (counted_chara(slot->chara)) {
        CharacterRecord& record = s.characters[slot->chara];
        ++record.plays;
        // Costumes 0 to 4 have a counter each, 5 to 9 share the sixth, and others, such as the
        // unset -1, are not counted.
        if (slot->costume >= 0 && slot->costume <= 4) ++record.costume_plays[slot->costume];
        else if (slot->costume >= 5 && slot->costume <= 9) ++record.costume_plays[5];
        // Best score and time come only from the part before the first continue; score buckets and
        // fighter maxima take every part.
        if (!slot->continued) {
            record_best_score(&record, slot->score, slot->name);
            record_best_time(&record, slot->run_time, slot->name);
        }
        count_score_bucket(&record, slot->score);
        record_fighter_maxima(&record, slot->fighter_values);
    }
    count_course(*slot, final);
    bookkeep_update_clocks();
}

// ---- the best tables -----------------------------------------------------------------------

void offer_best_time(int32_t chara, uint32_t frames, const char* name)
{
    BestEntry* table = stats().best_times;
    // Only a strictly better value enters, so a tie with the tenth row changes nothing. The other
    // two offers follow the same rule.
    if (frames < table[9].value) enter_best(table, chara, frames, name, false, false);
}

void offer_best_score(int32_t chara, int32_t score, const char* name)
{
    BestEntry* table = stats().best_scores;
    if (score >= 0 && score > static_cast<int32_t>(table[9].value))
        enter_best(table, chara, static_cast<uint32_t>(score), name, true, true);
}

void offer_best_wins(int32_t chara, uint32_t wins, const char* name)
{
    BestEntry* table = stats().best_wins;
    if (wins > table[9].value) enter_best(table, chara, wins, name, true, false);
}

void update_best_tables(int32_t side)
{
    const PlayerSlot* slot = active_slot(side);
    // Stops at 20, so characters 22 and 23 have character records but no place in the best tables.
    if (!slot || slot->chara < 0 || slot->chara > 20) return;
    char name[64];
    // Cuts the 256-byte slot name to the 63 bytes a table row can hold.
    copy_name(name, sizeof(name), slot->entered ? slot->entered_name : slot->name);
    if (slot->run_time >= 0) {
        offer_best_time(slot->chara, static_cast<uint32_t>(slot->run_time), name);
        offer_best_score(slot->chara, slot->score, name);
    }
    if (slot->consecutive_wins >= 0) offer_best_wins(slot->chara, static_cast<uint32_t>(slot->consecutive_wins), name);
}

void bookkeep_player_continue(int32_t side)
{
    bookkeep_player_end_internal(side, false);
    // Set after the count, so the part just ended still counts as a first play if it was one.
    if (PlayerSlot* slot = active_slot(side)) slot->continued = 1;
    save_backup_records();
}

// The order matters: the tables need the slot that the reset empties. The save comes last so that
// it takes in all of the counts.
int32_t bookkeep_player_end(int32_t side)
{
    bookkeep_player_end_internal(side, true);
    update_best_tables(side);
    reset_player_slot(side);
    return save_backup_records();
}

// ---- the clocks ------------------------------------------------------------------------------

void bookkeep_start_play_clock() { g_play_clock = now(); }

void bookkeep_restart_operating_clock()
{
    g_operating_clock = now();
    g_operating_started = true;
    // With the play clock at 0, bookkeep_player_start or bookkeep_start_play_clock has to set it
    // before play time is added again.
    g_play_clock = 0;
}

void bookkeep_update_operating_clock()
{
    const int64_t t = now();
    // On the very first call the restart reads the clock after t, so the difference is normally 0
    // and nothing is added.
    if (!g_operating_started) bookkeep_restart_operating_clock();
    // If the clock goes back, the mark stays, and counting resumes only once the time has passed
    // it.
    if (t - g_operating_clock > 0) {
        stats().operating_seconds += static_cast<uint32_t>(t - g_operating_clock);
        g_operating_clock = t;
    }
}

// Play seconds are shared, not counted per player. With starts at 100 and 130 and ends at 200 and
// 250, the ends add 100 and 50, making 150.
void bookkeep_update_clocks()
{
    const int64_t t = now();
    if (t - g_play_clock >= 0) stats().play_seconds += static_cast<uint32_t>(t - g_play_clock);
    // Moves even when the clock went back, unlike the operating mark, so counting goes on from the
    // new time.
    g_play_clock = t;
    bookkeep_update_operating_clock();
}

// ---- the versus game -------------------------------------------------------------------------

void bookkeep_game_vs_start()
{
    // A repeated start is reported, then begins anew; the unfinished game is not counted.
    if (g_game_vs.active) prj::print("Error: %s: twice\n", "bookkeep_game_vs_start");
    g_game_vs = VersusGame{};
    g_game_vs.winner_chara = g_game_vs.loser_chara = kNoChara;
    g_game_vs.stage = -1;
    g_game_vs.active = 1;
    g_game_vs.start_time = now();
}

void bookkeep_add_event(int32_t result_kind, int32_t frames)
{
    // Events after the tenth are dropped, which also caps the event counts taken at the end of the
    // game.
    if (!g_game_vs.active || g_game_vs.event_count >= 10) return;
    g_game_vs.events[g_game_vs.event_count++] = {result_kind, frames};
}

void bookkeep_set_match_result(int32_t winner_chara, int32_t loser_chara, int32_t winner_streak)
{
    if (!g_game_vs.active) return;
    g_game_vs.winner_chara = winner_chara;
    g_game_vs.loser_chara = loser_chara;
    g_game_vs.winner_streak = static_cast<uint32_t>(winner_streak);
}

void bookkeep_set_stage(int32_t stage, int32_t value)
{
    if (!g_game_vs.active) return;
    g_game_vs.stage = stage;
    // Keeps only the low eight bits of value.
    g_game_vs.stage_byte = static_cast<uint8_t>(value);
}

namespace {

void mark_game_vs(uint8_t* flag)
{
    if (g_game_vs.active) *flag = 1;
}

}  // namespace

// The first four marks set flags 0 to 3, which the end of the game adds to vs_flag_counts at the
// same index; sudden death goes to the stage row instead.
void bookkeep_mark_match_type2() { mark_game_vs(&g_game_vs.flags[0]); }
void bookkeep_mark_rank_change_a() { mark_game_vs(&g_game_vs.flags[1]); }
void bookkeep_mark_rank_change_b() { mark_game_vs(&g_game_vs.flags[2]); }
void bookkeep_mark_excluded() { mark_game_vs(&g_game_vs.flags[3]); }
void bookkeep_mark_sudden_death() { mark_game_vs(&g_game_vs.sudden_death); }

// Steps of five seconds over ten buckets: 0 to 4 go to bucket 0, 30 to bucket 6, and 45 or more to
// bucket 9.
void count_length_bucket(uint32_t* buckets, uint32_t seconds) { ++buckets[std::min<uint32_t>(seconds / 5, 9)]; }

void add_length_sample(LengthStats* stats_record, uint32_t seconds)
{
    ++stats_record->count;
    stats_record->total += seconds;
    stats_record->longest = std::max(stats_record->longest, seconds);
    stats_record->shortest = std::min(stats_record->shortest, seconds);
}

// An empty record merges without effect only if its shortest holds the high reset value; a zeroed
// one would pull the result to 0.
void merge_length_stats(LengthStats* into, const LengthStats* from)
{
    into->count += from->count;
    into->total += from->total;
    into->longest = std::max(into->longest, from->longest);
    into->shortest = std::min(into->shortest, from->shortest);
}

// Needs 11 counters: 0 to 9 go to the first, and 100 or more to the last.
void count_decade_bucket(uint32_t* counters, uint32_t value) { ++counters[std::min<uint32_t>(value / 10, 10)]; }

// Skips the result unless both characters have a record, so a game whose result was not set adds
// nothing here. With the same character on both sides, its row gains two games and one win over
// itself.
void count_versus_result(int32_t winner_chara, int32_t loser_chara, uint32_t winner_streak)
{
    if (!counted_chara(winner_chara) || !counted_chara(loser_chara)) return;
    VersusRow& winner = stats().vs_rows[winner_chara];
    ++winner.games;
    ++stats().vs_rows[loser_chara].games;
    ++winner.wins_over[loser_chara];
    winner.best_streak = std::max(winner.best_streak, winner_streak);
}

// Adds the game to the statistics but does not save them; they reach the block with the next
// save_backup_records.
void bookkeep_game_vs_end()
{
    if (!g_game_vs.active) {
        prj::print("Error: %s: mismatch.\n", "bookkeep_game_vs_end");
        return;
    }
    Statistics& s = stats();
    ++s.vs_game_count;
    const auto length = static_cast<uint32_t>(now() - g_game_vs.start_time);
    for (int32_t i = 0; i < 4; ++i)
        if (g_game_vs.flags[i]) ++s.vs_flag_counts[i];
    add_length_sample(&s.vs_length, length);
    count_versus_result(g_game_vs.winner_chara, g_game_vs.loser_chara, g_game_vs.winner_streak);
    for (int32_t i = 0; i < g_game_vs.event_count; ++i)
        count_length_bucket(s.event_buckets, static_cast<uint32_t>(g_game_vs.events[i].frames / 60));
    // A stage still at -1 or beyond the table skips only the stage row; the counts above stand.
    if (g_game_vs.stage >= 0 && g_game_vs.stage < 32) {
        StageRow& row = s.vs_stages[g_game_vs.stage];
        ++row.games;
        row.events += static_cast<uint32_t>(g_game_vs.event_count);
        if (g_game_vs.sudden_death) ++row.sudden_death_games;
        for (int32_t i = 0; i < g_game_vs.event_count; ++i)
            if (g_game_vs.events[i].result_kind == 3 || g_game_vs.events[i].result_kind == 6) ++row.events_kind_3_6;
    }
    // Cleared last, since a second end must find no game; the other fields remain until the next
    // start.
    g_game_vs.active = 0;
}

// Points at the one global game, not a copy, so the next start overwrites what the caller sees.
VersusGame* bookkeep_get_game_vs() { return g_game_vs.active ? &g_game_vs : nullptr; }

VersusGame* bookkeep_game_vs_tag(int32_t value)
{
    if (!g_game_vs.active) return nullptr;
    g_game_vs.tag = value;
    return &g_game_vs;
}
