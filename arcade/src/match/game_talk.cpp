// The voice lines of equipment items.
#include "arcade/src/match/game_talk.h"

#include <cstdio>
#include <new>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs_task.h"
#include "fw/prj/prj_assert.h"
#include "port/random_stream.h"

namespace {

// Caps the candidate array in game_talk; matching entries after the hundredth are never drawn.
constexpr int32_t kMaxCandidates = 100;

GameTalkItem* g_talk = nullptr;

bool owns(const PlayerRecord* record, int32_t item) { return item_bit_test(record->owned_items, item); }

}  // namespace

void GameTalkItem::reset()
{
    talked[0] = talked[1] = 0;
    stock_jingle = 1;
    music_allowed = 1;
}

void game_talk_create()
{
    // A second call keeps the existing instance and its flags. If the allocation fails, g_talk
    // stays null and the other functions do nothing or return defaults.
    if (!g_talk) g_talk = new (std::nothrow) GameTalkItem;
}

void game_talk_destroy()
{
    delete g_talk;
    g_talk = nullptr;
}

GameTalkItem* game_talk_get() { return g_talk; }

void game_talk_reset()
{
    if (g_talk) g_talk->reset();
}

// Draws twice: first one entry among those the side qualifies for, then one line from that entry's
// list. Every early return leaves talked and music_allowed as they were.
void game_talk(int32_t side, VersusState* versus, int32_t kind)
{
    if (!g_talk || !versus || side < 0 || side > 1) return;
    VsWorld* world = vs_world();
    const PlayerRecord* record = versus->get_player_record(side);
    const int32_t chara = versus->get_chara(side);
    int32_t count = 0;
    const TalkItem* voices = world->chara_voices(chara, &count);
    if (!voices) return;

    const TalkItem* candidates[kMaxCandidates];
    int32_t found = 0;
    for (int32_t n = 0; n < count && found < kMaxCandidates; ++n) {
        const TalkItem& entry = voices[n];
        // A profile opponent skips the ownership test but must still pass has_item below.
        if (!record->profile_opponent && !owns(record, entry.id)) continue;
        if (!world->has_item(side, entry.id)) continue;
        candidates[found++] = &entry;
    }
    // Without this return, found - 1 would become 4294967295 in the unsigned cast; the
    // list.empty() test guards the second draw likewise.
    if (found == 0) return;
    const TalkItem* entry = candidates[random_range(0, static_cast<uint32_t>(found - 1), 4)];

    const std::vector<std::string>& list = entry->voices[kind == 1 ? kTalkKo : kTalkWin];
    uint8_t music = 1;
    // For a match win, a non-empty kTalkWinSpA list makes the line depend on stock_jingle: 0 drops
    // it, otherwise it plays and music_allowed becomes 0.
    if (kind == 2 && !entry->voices[kTalkWinSpA].empty()) {
        if (!g_talk->stock_jingle) return;
        music = 0;
    }
    if (list.empty()) return;
    const int32_t index = static_cast<int32_t>(random_range(0, static_cast<uint32_t>(list.size() - 1), 4));
    char path[160];
    std::snprintf(path, sizeof(path), "rom/sound/voice/%s", list[size_t(index)].c_str());
    world->play_stream(1, path);
    prj::print("%s\n", path);
    prj::print("%s %d\n", list[size_t(index)].c_str(), index);
    g_talk->talked[side] = 1;
    g_talk->music_allowed = music;
}

void game_talk_round_lost(VersusState* versus)
{
    if (!g_talk || !versus) return;
    const int32_t winner = versus->get_round_state()->get_round_winner();
    // The loser speaks: winner 0 gives side 1. A draw (2) gives no line.
    if (winner == 0 || winner == 1) game_talk(other_side_of(winner), versus, 1);
}

void game_talk_match_won(VersusState* versus, uint8_t stock_jingle)
{
    if (!g_talk || !versus) return;
    const int32_t winner = versus->get_winner_side();
    if (winner != 0 && winner != 1) return;
    // Must be stored before the call, because game_talk reads it.
    g_talk->stock_jingle = stock_jingle;
    game_talk(winner, versus, 2);
}

// True without an instance. A 0 lasts until a reset or a later line that stores 1.
bool game_talk_music_allowed() { return !g_talk || g_talk->music_allowed; }

uint8_t game_talk_get_talked(int32_t side) { return g_talk && side >= 0 && side < 2 ? g_talk->talked[side] : 0; }

void game_talk_set_talked(int32_t side, uint8_t value)
{
    if (g_talk && side >= 0 && side < 2) g_talk->talked[side] = value;
}
