// The in-match score: the task "GAME SCORE", its holder of queued awards, the fight events it
// hears, and the plates that show the awards in a column on the scoring side.
#include "arcade/src/score/game_score.h"

#include <cstdio>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/short_replay.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/select/play_mode.h"
#include "port/hook.h"
#include "port/module_entry.h"
#include "port/static_objects.h"

namespace {

// Fight events reach the holder through the hook handlers; add_hit pays damage points at once,
// while the other awards wait in a list as items with plates. Each frame update calls
// update_display, which sends the oldest item out through the exit slot, and then pays and erases
// the items that are done. Match start chooses the side and reads the slots, round start empties
// the list and notes the score, and round end awards the round or takes it back. flush pays the
// queued items early, while clear drops them unpaid.
constexpr uint32_t kPlayFlags = 0x20000;  // hold on the last frame
constexpr int32_t kPlateMode = 9;
constexpr int32_t kPlatePriority = 2;
constexpr int32_t kPlayModeArcade = 0;
constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeScoreAttack = 1;
constexpr int32_t kComboUnlockHits = 5;
constexpr int32_t kComboUnlockBit = 5;

StaticObject<TaskGameScore> g_task;
// Made in init and deleted in dest. The hooks carry this pointer as their self, so it must outlive
// their registration.
GameScore* g_score = nullptr;

// The row is the side and the column the slot: 0 is where leaving plates go, 1 holds the oldest
// waiting plate, 5 is the last one shown.
constexpr const char* kAreaLayers[2][6] = {
    {"area_out_1p_lc", "area_01_1p_lc", "area_02_1p_lc", "area_03_1p_lc", "area_04_1p_lc", "area_05_1p_lc"},
    {"area_out_2p_rc", "area_01_2p_rc", "area_02_2p_rc", "area_03_2p_rc", "area_04_2p_rc", "area_05_2p_rc"},
};

// digits is a prefix completed by a kDigitSuffixes entry: the thousands of a time award are
// "p_time_001000_c".
struct PlateKind {
    const char* plate[2];
    const char* digits;
};
// Indexed by ScoreKind, so the rows keep the order of that enum.
constexpr PlateKind kPlates[7] = {
    {{"pla_combo01_1p", "pla_combo01_2p"}, "p_combo_"},   {{"pla_first_1p", "pla_first_2p"}, "p_first_"},
    {{"pla_spe_fin_1p", "pla_spe_fin_2p"}, "p_spe_fin_"}, {{"pla_ringout_1p", "pla_ringout_2p"}, "p_ringout_"},
    {{"pla_time_1p", "pla_time_2p"}, "p_time_"},          {{"pla_energy_1p", "pla_energy_2p"}, "p_energy_"},
    {{"pla_special_1p", "pla_special_2p"}, "p_special_"},
};
constexpr const char* kComboPlates10[2] = {"pla_combo10_1p", "pla_combo10_2p"};
// Highest place first, in step with the divisor in build.
constexpr const char* kDigitSuffixes[6] = {"100000_c", "010000_c", "001000_c", "000100_c", "000010_c", "000001_c"};
constexpr const char* kDigitMarkers[10][2] = {{"0", "0_end"}, {"1", "1_end"}, {"2", "2_end"}, {"3", "3_end"},
                                              {"4", "4_end"}, {"5", "5_end"}, {"6", "6_end"}, {"7", "7_end"},
                                              {"8", "8_end"}, {"9", "9_end"}};

// The first sprite of the ten digits of a colour.
int32_t digit_sprite_base(SCORE_COLOR color)
{
    // The ten digits of a colour lie in a row, so a green 7 is sprite 1397 + 7 = 1404.
    switch (color) {
    case SCORE_COLOR_ORANGE: return 1417;
    case SCORE_COLOR_GREEN: return 1397;
    default: return 1407;
    }
}

SCORE_COLOR color_of(int32_t kind, int32_t points)
{
    // First attack and ring-out have one fixed colour; the others are looked up by points, so a
    // combo can change colour as it grows.
    switch (kind) {
    case SCORE_KIND_COMBO: return get_combo_color(points);
    case SCORE_KIND_FIRST: return get_first_color();
    case SCORE_KIND_SPECIAL: return get_special_color(points);
    case SCORE_KIND_RINGOUT: return get_ringout_color();
    case SCORE_KIND_TIME: return get_time_color(points);
    case SCORE_KIND_ENERGY: return get_energy_color(points);
    default: return get_round_color(points);
    }
}

uint32_t hit_digit(int32_t digit)
{
    return aet_create_object_simple(kGameScoreScene, "cmb_count", kPlatePriority, kPlayFlags, kDigitMarkers[digit][0],
                                    kDigitMarkers[digit][1]);
}

int16_t vitality(int32_t side)
{
    RobManagement* robs = get_rob_management();
    return robs ? robs->get_vitality(side) : 0;
}

// 2 is neither side, so a hit without a fighter matches no scoring side of 0 or 1.
int32_t side_of(const RobImpl* rob) { return rob ? int32_t(rob->player_index) : 2; }

// The fight events count only while scoring applies and no short replay plays.
GameScore* listening(void* self)
{
    auto* score = static_cast<GameScore*>(self);
    return score && score->is_active() && short_replay_get_state() == 0 ? score : nullptr;
}

}  // namespace

// ---- Items ----

GameScore::ScoreData::ScoreData(int32_t kind_, int32_t points_, int32_t hits_, int32_t serial_)
    : kind(kind_), points(points_), hits(hits_), serial(serial_)
{
}

GameScore::ScoreData::~ScoreData() { free_objects(); }

void GameScore::ScoreData::free_objects()
{
    // An id of 0 means no object. Clearing it after the free lets build, update_display and the
    // destructor all call this without freeing twice.
    for (uint32_t* id : {&plate, &units, &tens}) {
        if (*id != 0) aet_free_object(*id);
        *id = 0;
    }
}

void GameScore::ScoreData::build(int32_t scoring_side)
{
    side = scoring_side;
    // The side indexes tables of two entries, so 2 (no side yet) builds nothing.
    if (side != 0 && side != 1) return;
    const PlateKind& k = kPlates[kind >= 0 && kind <= SCORE_KIND_ROUND ? kind : SCORE_KIND_ROUND];
    const char* layer = kind == SCORE_KIND_COMBO && hits >= 10 ? kComboPlates10[side] : k.plate[side];
    // A growing combo builds its item again; the old objects must go before their ids are
    // overwritten, or they could no longer be freed.
    free_objects();
    AetObjParam request;
    request.scene_id = kGameScoreScene;
    request.layer_name = layer;
    request.flags = kPlayFlags;
    request.priority = kPlatePriority;
    request.position_mode = kPlateMode;
    const int32_t base = digit_sprite_base(color_of(kind, points));
    int32_t divisor = 100000;
    bool shown = false;
    // Leading zeros get no sprite, but the last place does: 1250 skips two places and sets 1, 2,
    // 5, 0, and a revoked item shows a single 0. From a million up only the lower six digits show.
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t digit = (points / divisor) % 10;
        divisor /= 10;
        if (digit > 0 || shown || i == 5) {
            shown = true;
            request.sprite_by_name[std::string(k.digits) + kDigitSuffixes[i]] = base + digit;
        }
    }
    plate = aet_create_object(request);
    if (kind != SCORE_KIND_COMBO) return;
    AetLayoutMap layout;
    // The placeholders in the plate's own layer give the offsets that set_position adds for the
    // hit digits.
    aet_get_layout(&layout, kGameScoreScene, layer, kPlayFlags, kPlateMode, nullptr, -1.0f);
    if (const LayerStatus* l = aet_layout_find(layout, "p_cmb_count01_c"))
        units_offset = {l->position[0], l->position[1], l->position[2]};
    if (hits >= 10)
        if (const LayerStatus* l = aet_layout_find(layout, "p_cmb_count10_c"))
            tens_offset = {l->position[0], l->position[1], l->position[2]};
    // 23 hits give units 3 and tens 2; above 99 only the last two digits show.
    const int32_t count = hits < 0 ? 0 : hits;
    units = hit_digit(count % 10);
    if (count >= 10) tens = hit_digit((count / 10) % 10);
}

void GameScore::ScoreData::set_position(const Vec3& point)
{
    Vec3 p = point;
    const ScreenMode* mode = get_screen_mode();
    // Outside wide mode the sides shift in opposite directions: x 100 becomes 228 for side 0, x
    // 1100 becomes 972 for side 1.
    if (mode && !mode->wide) p.x += side == 0 ? 128.0f : -128.0f;
    if (plate) aet_set_object_position(plate, p.x, p.y, p.z);
    if (units) aet_set_object_position(units, p.x + units_offset.x, p.y + units_offset.y, p.z + units_offset.z);
    if (tens) aet_set_object_position(tens, p.x + tens_offset.x, p.y + tens_offset.y, p.z + tens_offset.z);
}

// ---- The holder ----

bool GameScore::is_active() const
{
    GameSequence* game = get_game_sequence();
    if (!game) return false;
    const int32_t play_mode = get_play_mode();
    // These two modes need the home console option; the other modes go straight on to the match
    // tests.
    if ((play_mode == kPlayModeArcade || play_mode == kPlayModeChallenge) && !module_option_home_console())
        return false;
    const VersusState* versus = game->get_versus_state();
    const GameState* state = game->get_game_state();
    return versus && state && versus->get_match_kind() == 0 && versus->get_match_variant() == 0 &&
           !state->is_final_stage();
}

void GameScore::add_item(int32_t kind, int32_t points, int32_t hits, int32_t serial)
{
    // This is why a single hit makes no combo plate and a streak of one round no round plate:
    // their scores are 0.
    if (points < 1) return;
    if (kind == SCORE_KIND_COMBO && !items.empty()) {
        ScoreData& last = items.back();
        // Hits 2, 3 and 4 of one combo end as one item showing 4. The points are those of the
        // whole combo, so they replace the old ones, and the wait starts again.
        if (last.kind == SCORE_KIND_COMBO && last.serial == serial) {
            last.points = points;
            last.hits = hits;
            last.timer = kScoreItemTime;
            last.rebuild = true;
            return;
        }
    }
    items.emplace_back(kind, points, hits, serial);
}

void GameScore::add_hit(int32_t side, int32_t damage, int32_t hits, int32_t combo_damage, int32_t strike_flag)
{
    VersusState* versus = get_game_versus_state();
    // match_kind is 5 until on_match_start finds a scoring match, so earlier hits are ignored.
    if (match_kind != 0 || round_over || !versus) return;
    // Only a hit that deals damage takes the round's first attack (a strike may deal none).
    if (!first_attack_taken && damage != 0) {
        // A hit by the other side takes it as well, and then nobody is awarded for it this round.
        first_attack_taken = true;
        if (side == scoring_side) {
            add_item(SCORE_KIND_FIRST, get_first_score(), 0, 0);
            versus->count_score_event_1();
        }
    }
    if (side != scoring_side) return;
    // Paid without a plate; revoke_round takes it back if the round is lost.
    versus->add_match_score(get_damage_score(damage));
    // Decided by the strike that opens the combo and kept until it ends. Throws and the other
    // events pass -1 and leave it as it is.
    if (strike_flag >= 0 && combo_hits == 0) combo_side = hits == 1 && strike_flag != 0;
    const int32_t points = get_combo_score(hits, combo_damage, combo_side);
    combo_hits = hits;
    add_item(SCORE_KIND_COMBO, points, hits, combo_serial);
    // The test is for equality, so hits past the fifth do not ask again; a fifth hit by a throw or
    // wall does not ask at all.
    if (strike_flag >= 0 && hits == kComboUnlockHits) award_play_mode_unlock(kComboUnlockBit, kPlayModeScoreAttack);
}

void GameScore::award_round()
{
    GameSequence* game = get_game_sequence();
    VersusState* versus = game ? game->get_versus_state() : nullptr;
    if (!versus) return;
    const RoundState* round = versus->get_round_state();
    if (special_finish) {
        add_item(SCORE_KIND_SPECIAL, get_special_score(game->get_game_state()->get_stage_index()), 0, 0);
        versus->count_score_event_2();
    }
    const bool fighters = get_rob_management() != nullptr;
    // The value is how far the winner trailed: 40 left against the loser's 100 gives 60, and a
    // winner who led passes a negative one.
    if (fighters && round->get_result_kind() == 3)
        add_item(SCORE_KIND_RINGOUT, get_ringout_score(int32_t(vitality(other_side)) - vitality(scoring_side)), 0, 0);
    add_item(SCORE_KIND_TIME, get_time_score(round->get_time_left()), 0, 0);
    if (fighters) add_item(SCORE_KIND_ENERGY, get_energy_score(vitality(scoring_side), round->get_result_kind() == 1), 0, 0);
    // Raised before the lookup so that this round counts: 3 from earlier matches and the first win
    // here give 4.
    ++match_streak;
    add_item(SCORE_KIND_ROUND, get_round_score(match_streak + earlier_streak), 0, 0);
}

void GameScore::revoke_round()
{
    earlier_streak = 0;
    match_streak = 0;
    if (VersusState* versus = get_game_versus_state()) {
        // Takes back all that was gained since on_round_start: 5600 now against 5000 then adds
        // -600. The 64-bit difference cannot overflow.
        const int64_t gained = int64_t(versus->get_match_score()) - round_start_score;
        if (gained > 0) versus->add_match_score(-int32_t(gained));
    }
    // The items stay queued; their plates are redrawn with 0, leave in turn and pay nothing.
    for (ScoreData& item : items) {
        item.points = 0;
        item.rebuild = true;
    }
}

void GameScore::layout_area()
{
    if (scoring_side == 0 || scoring_side == 1) {
        AetLayoutMap layout;
        aet_get_layout(&layout, kGameScoreScene, nullptr, kPlayFlags, kPlateMode, nullptr, -1.0f);
        for (int32_t i = 0; i < 6; ++i)
            if (const LayerStatus* l = aet_layout_find(layout, kAreaLayers[scoring_side][i]))
                area[i] = {l->position[0], l->position[1], l->position[2]};
    }
    scroll_offset = 0.0f;
    // The height of one row, covered in five steps: slot 1 at y 300 and slot 2 at 250 give a
    // distance of 50 and a step of 10. Plates move by adding to y.
    scroll_distance = area[1].y - area[2].y;
    scroll_step = scroll_distance / 5.0f;
}

void GameScore::on_match_start()
{
    GameSequence* game = get_game_sequence();
    if (!is_active()) return;
    match_kind = game->get_versus_state()->get_match_kind();
    match_streak = 0;
    const int32_t entry = game->get_entry_side();
    // Wins of earlier matches carry over only while the player stays on the same side.
    if (entry != scoring_side) earlier_streak = 0;
    scoring_side = entry;
    other_side = entry == 0 ? 1 : 0;
    layout_area();
}

void GameScore::on_round_start()
{
    VersusState* versus = get_game_versus_state();
    if (!is_active() || !versus) return;
    // Items still queued are lost here, so awards that should count must be flushed before this
    // call.
    clear();
    round_over = false;
    first_attack_taken = false;
    special_finish = false;
    combo_hits = 0;
    // Awards other than combos carry serial 0 too, so a first-attack plate waits until the first
    // combo or the round has ended.
    combo_serial = 0;
    round_start_score = versus->get_match_score();
}

void GameScore::on_round_end()
{
    VersusState* versus = get_game_versus_state();
    if (!is_active() || !versus) return;
    round_over = true;
    if (versus->get_round_state()->get_round_winner() == scoring_side) award_round();
    else revoke_round();
    // Leaves behind the serial of the last combo and the 0 of the awards just queued; without this
    // update_display might hold them back.
    ++combo_serial;
    combo_hits = 0;
    combo_side = false;
}

void GameScore::on_match_end()
{
    GameSequence* game = get_game_sequence();
    if (!game) return;
    VersusState* versus = game->get_versus_state();
    GameState* state = game->get_game_state();
    const bool won = versus->get_winner_side() == scoring_side;
    if (won) report_score_to_host(uint8_t(game->get_chara(0)), uint8_t(state->get_stage_index()));
    // A won match adds its rounds to the streak, 3 + 2 = 5, and a lost one ends it. On the final
    // stage is_active is false and the streaks stay as they are.
    if (is_active()) {
        earlier_streak = won ? earlier_streak + match_streak : 0;
        match_streak = 0;
    }
    if (versus->get_match_kind() != 0 || versus->get_match_variant() != 0) return;
    // The final stage pays by total score whether won or not, with the rounds held to the 2 to 5
    // that get_score_medal accepts. Earlier stages pay only for a win.
    if (state->is_final_stage()) {
        int32_t rounds = versus->get_rounds_to_win();
        rounds = rounds < 2 ? 2 : rounds > 5 ? 5 : rounds;
        versus->add_score_medals(scoring_side, get_score_medal(state->get_total_score(), rounds));
    } else if (won) {
        versus->add_stage_medals(scoring_side, get_stage_medal(state->get_stage_index()));
    }
}

void GameScore::on_combo_end(int32_t side)
{
    if (combo_hits <= 0 || side == scoring_side) return;
    if (VersusState* versus = get_game_versus_state()) versus->count_score_event_4(combo_hits);
    // The finished combo's plate may now leave, and the next combo queues an item of its own.
    ++combo_serial;
    combo_hits = 0;
    combo_side = false;
}

void GameScore::update_display()
{
    for (ScoreData& item : items)
        if (item.timer > 0) --item.timer;
    // With distance 50 and step 10 the offset runs 10, 20, 30, 40 and back to 0. No other item
    // starts to leave before that.
    if (scroll_offset > 0.0f) {
        scroll_offset += scroll_step;
        if (scroll_distance <= scroll_offset) scroll_offset = 0.0f;
    } else {
        // Only the oldest queued item is tried. It holds back those behind it until its wait is
        // over and its combo is no longer the running one.
        for (ScoreData& item : items) {
            if (item.state != SCORE_ITEM_QUEUED) continue;
            if (item.timer == 0 && item.serial != combo_serial) {
                item.state = SCORE_ITEM_LEAVING;
                scroll_offset = scroll_distance <= scroll_step ? 0.0f : scroll_step;
            }
            break;
        }
    }
    const float exit = area[0].y - area[1].y;
    for (ScoreData& item : items) {
        if (item.state == SCORE_ITEM_QUEUED) {
            item.rise = scroll_offset;
        } else if (item.state == SCORE_ITEM_LEAVING) {
            item.rise += scroll_step;
            // A step of 0 or less (slots missing or reversed) would never bring the plate out:
            // it is done at once.
            if (item.rise >= exit || scroll_step <= 0.0f) item.state = SCORE_ITEM_DONE;
        }
    }
    // During a scroll the next plate is drawn from slot 2 plus the offset. When the offset returns
    // to 0 it is drawn from slot 1, which is where the last step would have brought it, so nothing
    // jumps.
    int32_t slot = scroll_offset > 0.0f ? 2 : 1;
    for (ScoreData& item : items) {
        if (item.state == SCORE_ITEM_LEAVING) {
            if (item.plate) item.set_position({area[1].x, area[1].y + item.rise, area[1].z});
        } else if (item.state == SCORE_ITEM_DONE) {
            item.free_objects();
        } else if (slot < 6) {
            // Items beyond slot 5 get no plate until the queue moves up. If build yields no plate,
            // rebuild stays set and the next frame tries again.
            if (!item.plate || item.rebuild) item.build(scoring_side);
            if (item.plate) {
                item.set_position({area[slot].x, area[slot].y + item.rise, area[slot].z});
                item.rebuild = false;
            }
            ++slot;
        }
    }
}

void GameScore::update()
{
    if (!is_active()) return;
    // Outside a scoring match, or while the layout set is not ready, queued awards are dropped
    // unpaid.
    if (match_kind != 0 || !aet_get_set_ready(kGameScoreLayoutSet)) {
        clear();
        return;
    }
    update_display();
    VersusState* versus = get_game_versus_state();
    for (auto it = items.begin(); it != items.end();) {
        if (it->state != SCORE_ITEM_DONE) {
            ++it;
            continue;
        }
        // The erase follows at once, so a later flush cannot pay the item again.
        if (versus) versus->add_match_score(it->points);
        it = items.erase(it);
    }
}

void GameScore::flush()
{
    VersusState* versus = get_game_versus_state();
    // Items on their way out are still in the list and unpaid, so they are paid here too.
    for (ScoreData& item : items)
        if (versus) versus->add_match_score(item.points);
    items.clear();
}

void GameScore::clear() { items.clear(); }

// ---- Hook handlers ----

void GameScore::hook_strike_hit(void* self, void* record)
{
    GameScore* score = listening(self);
    const auto* e = static_cast<const HitEvent*>(record);
    // A strike that dealt no damage still counts in the combo.
    if (!score || !e) return;
    score->add_hit(e->player, e->damage, e->combo[0], e->combo[1], e->side_hit);
}

void GameScore::hook_throw_damage(void* self, void* record)
{
    GameScore* score = listening(self);
    const auto* e = static_cast<const ThrowDamageEvent*>(record);
    if (!score || !e || e->values[0] == 0) return;
    score->add_hit(side_of(e->partner), e->values[0], e->values[1], e->values[2], -1);
}

void GameScore::hook_wall_damage(void* self, void* record)
{
    GameScore* score = listening(self);
    const auto* e = static_cast<const RobWallHitEvent*>(record);
    // Index 2 is neither side; such a hit is skipped before it could take the first attack.
    if (!score || !e || e->slam_damage == 0 || e->opponent_index == 2) return;
    score->add_hit(e->opponent_index, e->slam_damage, int16_t(e->combo_count), int16_t(e->damage_sum_hit), -1);
}

void GameScore::hook_knockout(void* self, void* record)
{
    GameScore* score = listening(self);
    const auto* e = static_cast<const RobKnockOutEvent*>(record);
    // Only noted here; award_round reads it, so the knock-out must be heard before the round end.
    if (score && e && e->flag != 0) score->special_finish = true;
}

void GameScore::hook_combo_end(void* self, void* record)
{
    GameScore* score = listening(self);
    if (score && record) score->on_combo_end(side_of(static_cast<const RobImpl*>(record)));
}

void GameScore::hook_command_damage(void* self, void* record)
{
    GameScore* score = listening(self);
    const auto* e = static_cast<const MhdHitSummary*>(record);
    if (!score || !e || e->damage == 0) return;
    score->add_hit(int8_t(e->player), e->damage, e->hit_count, e->combo_word, -1);
}

void GameScore::hook_replay_start(void* self, void*)
{
    // Does not go through listening, which refuses events once the replay plays.
    if (self) static_cast<GameScore*>(self)->flush();
}

// ---- The task ----

namespace {

struct ScoreHook {
    int32_t event;
    HookFunc func;
};
// init and dest both walk this table, so what is registered is also removed.
constexpr ScoreHook kHooks[7] = {
    {21, GameScore::hook_strike_hit},     {26, GameScore::hook_throw_damage}, {23, GameScore::hook_wall_damage},
    {29, GameScore::hook_knockout},       {30, GameScore::hook_combo_end},    {34, GameScore::hook_command_damage},
    {11, GameScore::hook_replay_start},
};

void reset_streaks(GameScore* score)
{
    score->earlier_streak = 0;
    score->match_streak = 0;
}

}  // namespace

bool TaskGameScore::init()
{
    if (!g_score) g_score = new GameScore();
    // Not a scoring kind: add_hit and update do no scoring until on_match_start stores 0.
    g_score->match_kind = 5;
    reset_streaks(g_score);
    g_score->clear();
    for (const ScoreHook& h : kHooks) hook_add(h.event, h.func, g_score, 0);
    return true;
}

bool TaskGameScore::ctrl()
{
    GameSequence* game = get_game_sequence();
    if (!g_score || !game || game->get_game_state()->is_final_stage()) return false;
    g_score->update();
    return false;
}

bool TaskGameScore::dest()
{
    if (!g_score) return true;
    // The hooks go before the delete, since they hold the pointer.
    for (const ScoreHook& h : kHooks) hook_remove(h.event, h.func, g_score);
    // With the list emptied first, the flush finds nothing and ending the task pays nothing.
    g_score->clear();
    g_score->flush();
    delete g_score;
    g_score = nullptr;
    return true;
}

void static_objects_game_score()
{
    g_task.construct();
    g_score = nullptr;
}

Task* get_game_score_task() { return g_task.built() ? g_task.ptr() : nullptr; }
GameScore* get_game_score() { return g_score; }

void game_score_match_start()
{
    if (g_score) g_score->on_match_start();
}

void game_score_round_start()
{
    if (g_score) g_score->on_round_start();
}

void game_score_round_end()
{
    if (g_score) g_score->on_round_end();
}

void game_score_match_end()
{
    if (g_score) g_score->on_match_end();
}

void game_score_flush()
{
    if (g_score) g_score->flush();
}

void game_score_reset()
{
    if (!g_score) return;
    // Nothing scores again until the next match start.
    g_score->match_kind = 5;
    reset_streaks(g_score);
    g_score->clear();
}

void game_score_clear_streak()
{
    if (g_score) reset_streaks(g_score);
}
