/*
 * Works out how one match moves each player through the dans and writes the outcome to the player
 * records. A prepare function runs before play: it clears the shared match state, copies in the
 * standing of both sides and calculates for each eligible side what a win and a loss would bring,
 * with flags for any promotion or demotion. After play, dan_apply_result reads that prepared
 * state, not the record's own standing, picks the branch that happened and overwrites the record.
 * The rules differ by tier, and the numbers come from a fixed table that a RankParams record can
 * replace for dans 44 and 45. The penalty works apart from the match state, directly on the values
 * passed to it.
 */
#include "arcade/src/match/dan.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/item/item_rewards.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/render/screen_mode.h"
#include "cs/cs_state.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/platform_system.h"

namespace {

// Limits at the ends of the int16 range, marking a way up or down that the dan does not offer.
// Callers compare against them like ordinary numbers, so no separate test for "no limit" is
// needed.
constexpr int16_t kNoPoints = 32767;
constexpr int16_t kNoThreshold = -32768;
// Points of a player demoted from 41 to 40.
constexpr int32_t kDan40Entry = 16300;

// One dan's limits. Points or a win chain lead up, points or a loss chain lead down, and reaching
// either one of a pair is enough.
struct DanRow {
    int16_t promotion_points;
    int16_t win_chain;
    int16_t demotion_threshold;
    int16_t loss_chain;
};

constexpr DanRow kTier0 = {100, kNoPoints, kNoThreshold, kNoPoints};

// Indexed by dan. Below 20 and from 41 up, points start again at 0 in each new dan, while dans 20
// to 40 share one running total. Neighbouring ranges there overlap on purpose of the limits: dan
// 21 is left upwards at 1000 and dan 22 downwards below 700, so a newly promoted player has 300
// points to lose first.
constexpr DanRow kDanTable[kDanMax + 1] = {
    kTier0, kTier0, kTier0, kTier0, kTier0, kTier0, kTier0, kTier0, kTier0, kTier0,
    {300, 3, kNoThreshold, kNoPoints}, {400, 3, kNoThreshold, kNoPoints}, {400, 3, kNoThreshold, kNoPoints},
    {500, 4, kNoThreshold, kNoPoints}, {500, 4, kNoThreshold, kNoPoints}, {500, 4, kNoThreshold, kNoPoints},
    {500, 5, kNoThreshold, kNoPoints}, {500, 5, kNoThreshold, kNoPoints}, {500, 5, kNoThreshold, kNoPoints},
    {600, 6, kNoThreshold, kNoPoints},
    {500, kNoPoints, kNoThreshold, kNoPoints}, {1000, kNoPoints, 250, kNoPoints}, {1600, kNoPoints, 700, kNoPoints},
    {2200, kNoPoints, 1300, kNoPoints}, {2800, kNoPoints, 1900, kNoPoints}, {3500, kNoPoints, 2450, kNoPoints},
    {4200, kNoPoints, 3150, kNoPoints}, {4900, kNoPoints, 3850, kNoPoints}, {5700, kNoPoints, 4500, kNoPoints},
    {6500, kNoPoints, 5300, kNoPoints}, {7300, kNoPoints, 6100, kNoPoints}, {8200, kNoPoints, 6850, kNoPoints},
    {9100, kNoPoints, 7750, kNoPoints}, {10000, kNoPoints, 8650, kNoPoints}, {11000, kNoPoints, 9500, kNoPoints},
    {12000, kNoPoints, 10500, kNoPoints}, {13000, kNoPoints, 11500, kNoPoints}, {14100, kNoPoints, 12450, kNoPoints},
    {15200, kNoPoints, 13550, kNoPoints}, {16300, kNoPoints, 14650, kNoPoints}, {17500, kNoPoints, 15700, kNoPoints},
    {10, 10, -3, 4}, {15, 15, -3, 3}, {20, 20, -3, 3}, {25, 20, -3, 3}, {30, kNoPoints, -3, 3},
};

constexpr int32_t kDan45ExperienceCap = 20;

constexpr const char* kDanNames[kDanMax + 1] = {
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15",
    "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31",
    "32", "33", "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44", "45",
};

// Valid from a prepare call until the next clear. Both sides must be filled before flags are
// computed, because each side's gains depend on the other's standing.
DanMatchState g_state = {};

bool valid_dan(int32_t dan) { return dan >= 0 && dan <= kDanMax; }
bool is_side(int32_t side) { return side == 0 || side == 1; }

// The override of dan 44 (index 0) or 45 (index 1), when a RankParams record is in force.
const RankParams* override_for(int32_t dan, int32_t* index)
{
    if (dan != 44 && dan != 45) return nullptr;
    *index = dan - 44;
    return get_rank_param_table();
}

// A column of the dan table; dans 44 and 45 take the RankParams record in force.
int32_t table_value(int32_t dan, int16_t DanRow::*column, int16_t (RankParams::*override)[2], int16_t unreachable)
{
    // Read only when override_for returns a record, and by then it has been set.
    int32_t index;
    if (const RankParams* params = override_for(dan, &index)) return (params->*override)[index];
    // The range check guards the array index; a dan outside the table gets a limit at the far end
    // of the range.
    return valid_dan(dan) ? kDanTable[dan].*column : unreachable;
}

// The tier-1 experience floor that the penalty raises a carded player to.
int32_t tier1_penalty_floor(int32_t dan)
{
    if (dan == 11 || dan == 12) return -600;
    if (dan == 19) return -400;
    return -500;
}

// Groups dans 20 to 40 in threes: 20 to 22 are class 0, 23 to 25 class 1, and 38 to 40 class 6.
// Only meaningful for tier 2.
int32_t dan_class(int32_t dan) { return (dan - 20) / 3; }

// The loss change of a tier-2 player against one of the same class.
int32_t same_class_loss(int32_t own, int32_t other) { return std::clamp((other - own) / 50 - 100, -150, -50); }

void print_context()
{
    const DanSideState& a = g_state.side[0];
    const DanSideState& b = g_state.side[1];
    prj::print("SHOUDAN FLAG        %d/%d\n", a.change_flags, b.change_flags);
    prj::print("TOTAL EXP(1P/2P)    %d/%d\n", a.experience, b.experience);
    prj::print("EXP RANGE(1P/2P)    %d/%d\n", a.experience_range, b.experience_range);
    prj::print("WIN  EXP(1P/2P)     %d/%d\n", a.win_gain, b.win_gain);
    prj::print("LOSE EXP(1P/2P)     %d/%d\n", a.loss_change, b.loss_change);
    prj::print("CHAIN WIN (1P/2P)   %d/%d\n", a.win_chain, b.win_chain);
    prj::print("CHAIN LOSE (1P/2P)  %d/%d\n", a.loss_chain, b.loss_chain);
}

// Copies the standing before the match, so later calculations do not depend on the record staying
// unchanged.
void take_record(DanSideState* side, const PlayerRecord* record)
{
    side->dan = record->dan;
    side->experience = record->experience;
    side->experience_range = record->experience_range;
    side->win_chain = record->win_chain;
    side->loss_chain = record->loss_chain;
}

// The rank item of a side that would be promoted: the unlock step of the dan it would reach.
void look_up_rank_item(int32_t side, const PlayerRecord* record)
{
    DanSideState& s = g_state.side[side];
    // The dan is stepped with the win gain added, since in tier 2 the points decide how far the
    // step goes. In tier 0 a step is one dan whatever the points, so the result also fits a
    // promotion on a loss.
    const int32_t reached = dan_step(s.dan, s.experience + s.win_gain, true);
    const int32_t step = rankup_next_value(record, reached);
    if ((s.change_flags & kDanPromotionMask) && step != -1) {
        s.rank_item_flag = 1;
        s.rank_item_id = step;
    }
}

// The points a promoted player keeps in its new dan.
int32_t points_after_promotion(int32_t dan, int32_t points)
{
    // The tier is that of the new dan, not the one left. For example, 80 points plus a gain of 41
    // at dan 3 make 121, and dan 4 starts with 21. Entering tier 1, dan 20 or tier 3 starts from
    // 0, while moves within 21 to 40 keep the running total.
    switch (dan_tier(dan)) {
    case 0:
        if (points >= 100) points -= 100;
        return std::min(points, 100);
    case 1:
    case 3: return 0;
    case 2: return dan == 20 ? 0 : points;
    default: return points;
    }
}

void grant_rank_item(PlayerRecord* record, int32_t side, int32_t dan)
{
    DanSideState& s = g_state.side[side];
    // With a deferred grant nothing is unlocked here; the id arrives later through
    // dan_set_rank_item.
    if (!s.rank_item_flag || g_state.deferred_item_grant) return;
    // The id found before the match is replaced by what the unlock really returned, and the flag
    // is dropped if that was nothing.
    s.rank_item_id = item_unlock_by_count(record, dan);
    if (s.rank_item_id == -1) s.rank_item_flag = 0;
}

}  // namespace

int32_t dan_promotion_points(int32_t dan)
{
    return table_value(dan, &DanRow::promotion_points, &RankParams::promotion_points, kNoPoints);
}

int32_t dan_win_chain_needed(int32_t dan)
{
    return table_value(dan, &DanRow::win_chain, &RankParams::win_chain, kNoPoints);
}

int32_t dan_demotion_threshold(int32_t dan)
{
    return table_value(dan, &DanRow::demotion_threshold, &RankParams::demotion_threshold, kNoThreshold);
}

int32_t dan_loss_chain_limit(int32_t dan)
{
    return table_value(dan, &DanRow::loss_chain, &RankParams::loss_chain, kNoPoints);
}

int32_t dan_experience_cap(int32_t dan)
{
    // Only the top dan has a real cap; for the others the int16 maximum leaves the points as they
    // are.
    if (dan != kDanMax) return kNoPoints;
    int32_t index;
    if (const RankParams* params = override_for(dan, &index)) return params->experience_cap[index];
    return kDan45ExperienceCap;
}

int32_t dan_tier(int32_t dan)
{
    // Tier 4 stands for a dan outside the table, and the switches on the tier send it to their
    // default branch.
    if (dan < 0) return 4;
    if (dan < 10) return 0;
    if (dan < 20) return 1;
    if (dan <= 40) return 2;
    if (dan <= kDanMax) return 3;
    return 4;
}

// Dan 20 has no demotion threshold, so its range starts at 0 instead of at the table's extreme
// negative value.
int32_t dan_floor_points(int32_t dan) { return dan > 20 ? dan_demotion_threshold(dan) : 0; }

int32_t dan_range(int32_t dan)
{
    if (dan < 20) return 0;
    // The width of the dan's point range. Dan 21 gives 1000 - 250 = 750, and dan 20 gives 500.
    return std::max(dan_promotion_points(dan) - dan_floor_points(dan), 0);
}

int32_t dan_relative_experience(int32_t dan, int32_t experience)
{
    if (dan < 20) return experience;
    if (dan == 20) return std::max(experience, 0);
    // Distance above the dan's floor: 600 points in dan 21 become 350.
    return std::max(experience - dan_demotion_threshold(dan), 0);
}

int32_t dan_absolute_experience(int32_t dan, int32_t relative, int16_t* range)
{
    if (dan < 20) {
        *range = 0;
        return relative;
    }
    // Rescales a relative value to the present width of the dan, since the limits may differ from
    // those it was saved with. In dan 21, 250 out of a stored range of 500 becomes 250 + 750 * 250
    // / 500 = 625.
    const int32_t floor = dan_floor_points(dan);
    const int32_t current = dan_range(dan);
    int32_t points = floor;
    // A stored range of 0 leaves the points at the floor and keeps the division from being by
    // zero.
    if (*range > 0 && relative < *range) points = floor + current * relative / *range;
    points = std::min(points, dan == kDanMax ? dan_experience_cap(dan) : dan_promotion_points(dan));
    *range = static_cast<int16_t>(current);
    return points;
}

int32_t dan_step(int32_t dan, int32_t points, bool up)
{
    switch (dan_tier(dan)) {
    case 0: return up ? dan + 1 : dan;
    case 1: return up ? dan + 1 : std::max(dan - 1, 10);
    case 2:
        // The running total may pass several limits at once: 1050 points at dan 20 pass 500 and
        // 1000 and end at dan 22. Going down works alike, so 1250 at dan 23 falls below 1300 and
        // stops at 22. Moving above 40 always lands on 41, and tier 2 is never left downwards.
        if (up) {
            while (dan <= 40 && points >= dan_promotion_points(dan)) ++dan;
            return dan > 40 ? 41 : dan;
        }
        while (dan >= 20 && points < dan_demotion_threshold(dan)) --dan;
        return dan < 20 ? 20 : dan;
    // Points play no part here: one step either way, and down from 41 leads back to 40.
    case 3: return up ? std::min(dan + 1, kDanMax) : dan - 1;
    default: return dan;
    }
}

bool dan_promotion_chance(int32_t dan, int32_t win_chain)
{
    const int32_t tier = dan_tier(dan);
    // The +1 stands for the coming win: at dan 10, which needs 3, a chain of 2 is enough. Dan 45
    // is left out because there is no dan above it, whatever limit an override holds.
    return (tier == 1 || tier == 3) && dan <= 44 && win_chain + 1 >= dan_win_chain_needed(dan);
}

bool dan_demotion_risk(int32_t dan, int32_t loss_chain)
{
    const int32_t tier = dan_tier(dan);
    // Dan 10 is left out because dan_step does not let tier 1 fall below it.
    return (tier == 1 || tier == 3) && dan != 10 && loss_chain + 1 >= dan_loss_chain_limit(dan);
}

const char* dan_get_name_text(int32_t dan) { return valid_dan(dan) ? kDanNames[dan] : kDanNames[0]; }

const char* dan_icon_layer_name(int32_t side)
{
    const bool english = get_option_byte6() != 0;
    if (side == 0) return english ? "dan_icon1p_e" : "dan_icon1p";
    return english ? "dan_icon2p_e" : "dan_icon2p";
}

uint32_t dan_open_opening_layer()
{
    const ScreenMode* mode = get_screen_mode();
    // Without a screen mode the scene of the non-wide layout is used.
    const int32_t scene = mode && mode->wide ? 272 : 273;
    const char* layer = get_option_byte6() != 0 ? "opening_e" : "opening";
    return aet_create_object_simple(scene, layer, 3, 0x20000, nullptr, nullptr);
}

void dan_clear_state()
{
    std::memset(&g_state, 0, sizeof(g_state));
    // Zero bytes would read as item id 0, so "no item" has to be set after the clear.
    g_state.side[0].rank_item_id = -1;
    g_state.side[1].rank_item_id = -1;
}

const DanMatchState* dan_get_state() { return &g_state; }

void dan_change_flags(int32_t side)
{
    // Fills in both outcomes for one side before the match is decided, so promotion and demotion
    // flags can be set together; dan_apply_result uses only those that fit the result.
    if (!is_side(side)) return;
    DanSideState& p = g_state.side[side];
    const DanSideState& q = g_state.side[1 - side];
    const int32_t d = p.dan;
    const int32_t qd = q.dan;
    const int32_t exp = p.experience;
    int32_t win = 0;
    int32_t loss = 0;
    int32_t flags = 0;
    // A dan of 46 or more takes the tier-0 rules for its own test.
    switch (d >= 46 ? 0 : dan_tier(d)) {
    case 0: {
        // The gain shrinks as the dan rises: 50 at dan 0 and 23 at dan 9, doubled against an
        // opponent of dan 20 or more, with 100 as the limit.
        win = 3 * (10 - d) + 20;
        if (qd >= 20) win *= 2;
        win = std::min(win, 100);
        // A loss in tier 0 still earns points, from 34 at dan 0 down to the minimum of 10. Dan 4
        // gets 36 * 0.01 * 34 = 12.24, cut to 12, and this can be enough for a promotion.
        const float consolation = static_cast<float>((10 - d) * (10 - d)) * 0.01f * 34.0f;
        loss = static_cast<int32_t>(consolation);
        if (loss < 10) loss = 10;
        if (loss >= 34) loss = 34;
        if (exp + win >= 100) flags |= kDanPromoteByPoints;
        if (exp + loss >= 100) flags |= kDanPromoteOnLoss;
        break;
    }
    case 1:
        // Losing costs no points in this tier, so loss stays 0. Against a tier-1 opponent an equal
        // dan pays most (100), a higher one 50 and a lower one 25.
        if (qd < 10) win = 25;
        else if (qd < 20) win = qd > d ? 50 : qd == d ? 100 : 25;
        else if (qd <= kDanMax) win = 100;
        // The chain is tested first and only against an equal dan, because dan_apply_result
        // lengthens it only then. Points are the second way up.
        if (qd == d && p.win_chain + 1 >= dan_win_chain_needed(d)) flags |= kDanPromoteByChain;
        else if (exp + win >= dan_promotion_points(d)) flags |= kDanPromoteByPoints;
        if (d != 10) {
            if (p.loss_chain + 1 >= dan_loss_chain_limit(d)) flags |= kDanDemoteByChain;
            else if (exp - 1 <= dan_demotion_threshold(d)) flags |= kDanDemoteByPoints;
        }
        break;
    case 2: {
        // An opponent outside tier 2 changes nothing: gain, loss and flags all stay 0.
        if (qd < 20 || qd > 40) break;
        // Negative when the opponent is in a higher class. Within one class the gap in points
        // counts: 3000 against 4000 wins 1000 / 50 + 100 = 120, but loses only 80.
        const int32_t c = dan_class(d) - dan_class(qd);
        if (c < 0) win = 30;
        else if (c == 0) win = std::clamp((q.experience - exp) / 50 + 100, 50, 150);
        else if (c == 1) win = 20;
        else if (c == 2) win = 15;
        else if (c == 3) win = 10;
        else win = 5;
        if (c < -3) loss = -5;
        else if (c == -3) loss = -10;
        else if (c == -2) loss = -15;
        else if (c == -1) loss = -20;
        else if (c == 0) loss = same_class_loss(exp, q.experience);
        else loss = -30;
        if (dan_step(d, exp + win, true) > d && exp + win >= dan_promotion_points(d)) flags |= kDanPromoteByPoints;
        // Being exactly on the threshold is still enough to stay. At dan 21, 300 points less 100
        // leave 200, which is below 250 and sets the flag.
        if (dan_step(d, exp + loss, false) < d && exp + loss < dan_demotion_threshold(d)) flags |= kDanDemoteByPoints;
        break;
    }
    case 3:
        // Only a match between equal dans counts in this tier, and it moves one point.
        if (qd != d) break;
        win = 1;
        loss = -1;
        if (d < kDanMax) {
            if (p.win_chain + 1 >= dan_win_chain_needed(d)) flags |= kDanPromoteByChain;
            else if (exp + 1 >= dan_promotion_points(d)) flags |= kDanPromoteByPoints;
        }
        // Here reaching the threshold already demotes, unlike in tier 2: at dan 42, a loss at -2
        // points gives -3 and sets the flag.
        if (p.loss_chain + 1 >= dan_loss_chain_limit(d)) flags |= kDanDemoteByChain;
        else if (exp - 1 <= dan_demotion_threshold(d)) flags |= kDanDemoteByPoints;
        break;
    default: break;
    }
    p.win_gain = static_cast<int16_t>(win);
    p.loss_change = static_cast<int16_t>(loss);
    p.change_flags = flags;
}

bool dan_prepare_versus(const PlayerRecord* record0, const PlayerRecord* record1, int32_t value, bool grant_now)
{
    // Cleared before any check, so a match that does not count stays inactive and dan_apply_result
    // leaves the records alone. The deferral flag is set before the early return and so outlives
    // it.
    dan_clear_state();
    if (!grant_now) g_state.deferred_item_grant = 1;
    if (!record0 || !record1 || !is_ranked_online_match() || record0->profile_opponent || record1->profile_opponent)
        return false;
    g_state.active = 1;
    take_record(&g_state.side[0], record0);
    take_record(&g_state.side[1], record1);
    g_state.value = value;
    const PlayerRecord* records[2] = {record0, record1};
    // A player without a card gets no gains or flags, but the dan copied above still counts for
    // the opponent's calculation.
    for (int32_t side = 0; side < 2; ++side)
        if (records[side]->has_card) dan_change_flags(side);
    const bool any = g_state.side[0].change_flags != 0 || g_state.side[1].change_flags != 0;
    if (any) {
        g_state.item_evaluated = 1;
        for (int32_t side = 0; side < 2; ++side) look_up_rank_item(side, records[side]);
    }
    print_context();
    return any;
}

bool dan_prepare_cpu(int32_t side, const PlayerRecord* record, int32_t cpu_dan, bool check_card)
{
    dan_clear_state();
    if (!check_card) g_state.deferred_item_grant = 1;
    else if (card_system_ready() != 1) return false;
    // Matches against the CPU count only below dan 20.
    if (!is_side(side) || !record || !record->has_card || record->dan >= 20) return false;
    g_state.active = 1;
    take_record(&g_state.side[side], record);
    // The dan is all the CPU side needs, since the rules of tiers 0 and 1 do not look at the
    // opponent's points.
    g_state.side[1 - side].dan = static_cast<uint8_t>(cpu_dan);
    g_state.cpu_match = 1;
    dan_change_flags(side);
    if (g_state.side[side].change_flags != 0) {
        g_state.item_evaluated = 1;
        look_up_rank_item(side, record);
    }
    print_context();
    return g_state.side[side].change_flags != 0;
}

void dan_apply_result(PlayerRecord* record, int32_t side, bool won)
{
    if (!g_state.active || !record || !is_side(side)) return;
    const DanSideState& s = g_state.side[side];
    const bool same = s.dan == g_state.side[1 - side].dan;
    const int32_t d0 = s.dan;
    const int32_t tier0 = dan_tier(d0);
    int32_t dan = d0;
    int32_t points = s.experience;
    int32_t win_chain = s.win_chain;
    int32_t loss_chain = s.loss_chain;
    bool promoted = false;
    bool demoted = false;

    if (won) {
        // Chains grow only in tiers 1 and 3 and only against an equal dan; other wins leave them
        // as they were.
        if ((tier0 == 1 || tier0 == 3) && same) {
            loss_chain = 0;
            ++win_chain;
        }
        points += s.win_gain;
        if (s.change_flags & (kDanPromoteByPoints | kDanPromoteByChain)) {
            // The step needs the full total, so the points are reduced only afterwards, and by the
            // rule of the new dan. At dan 9, 90 + 23 = 113 leads to dan 10 with 0 points.
            dan = dan_step(dan, points, true);
            points = points_after_promotion(dan, points);
            win_chain = 0;
            loss_chain = 0;
            promoted = true;
            grant_rank_item(record, side, dan);
        }
    } else {
        const int32_t changed = points + s.loss_change;
        switch (tier0) {
        case 0:
            points = std::max(changed, 0);
            win_chain = 0;
            break;
        case 1:
            // Dan 10 cannot be left downwards, so its points stop at 0; the other dans of this
            // tier may go negative.
            points = d0 == 10 ? std::max(changed, 0) : changed;
            if (same && d0 != 10) ++loss_chain;
            if (same) win_chain = 0;
            break;
        case 2: points = std::max(changed, 0); break;
        case 3:
            points = changed;
            if (same) {
                ++loss_chain;
                win_chain = 0;
            }
            break;
        default: points = changed; break;
        }
        // Set only by the tier-0 rules, where the points given for a loss may complete the 100.
        if (s.change_flags & kDanPromoteOnLoss) {
            dan = dan_step(dan, points, true);
            win_chain = 0;
            loss_chain = 0;
            points = points_after_promotion(dan, points);
            grant_rank_item(record, side, dan);
            promoted = true;
        } else if (s.change_flags & (kDanDemoteByPoints | kDanDemoteByChain)) {
            dan = dan_step(dan, points, false);
            const int32_t tier = dan_tier(dan);
            // Tier 3 starts each dan afresh, while a demotion within tier 2 keeps the running
            // total.
            if (tier == 1 || tier == 3) {
                points = 0;
                win_chain = 0;
                loss_chain = 0;
            }
            // A demotion ends at 40 only when it comes from 41. Tier 3 points are tiny beside the
            // running total, so a value inside dan 40's range of 15700 to 17500 has to replace
            // them.
            if (dan == 40) points = kDan40Entry;
            demoted = true;
        }
    }

    // No promotion leads out of the top dan, so no win chain is kept there.
    if (dan == kDanMax) win_chain = 0;
    record->dan = static_cast<uint8_t>(dan);
    record->experience = static_cast<int16_t>(std::min(points, dan_experience_cap(dan)));
    record->experience_range = static_cast<int16_t>(dan_range(dan));
    record->win_chain = static_cast<uint8_t>(win_chain);
    record->loss_chain = static_cast<uint8_t>(loss_chain);
    const int32_t tier = dan_tier(dan);
    // Both hints look ahead to the next match, so they use the new dan and the new chains.
    record->promotion_chance = (tier == 1 || tier == 3) && dan < kDanMax && win_chain + 1 >= dan_win_chain_needed(dan);
    record->demotion_risk = (tier == 1 || tier == 3) && dan != 10 && loss_chain + 1 >= dan_loss_chain_limit(dan);
    record->promoted = promoted;
    record->demoted = demoted;
}

void dan_set_rank_item(int32_t side, int32_t item_id)
{
    // Accepted only after a prepare call that deferred the grant, so it cannot replace an item
    // that dan_apply_result has already unlocked.
    if (!g_state.deferred_item_grant || !is_side(side) || item_id == -1) return;
    g_state.side[side].rank_item_flag = 1;
    g_state.side[side].rank_item_id = item_id;
}

// The experience passed in and out is relative to the dan's floor for tiers 2 and 3. The result
// tells whether the dan fell; tier 0 is left untouched.
bool dan_apply_penalty(uint8_t* dan, int16_t* experience, int16_t* range, uint8_t* win_chain, uint8_t* loss_chain)
{
    const int32_t d = *dan;
    switch (dan_tier(d)) {
    case 1:
        if (d == 10) *experience = std::max<int16_t>(*experience, 0);
        else *experience = static_cast<int16_t>(std::max<int32_t>(*experience, tier1_penalty_floor(d)));
        return false;
    case 2: {
        int32_t points = dan_absolute_experience(d, *experience, range);
        // The first dan of the player's class, whose floor stands in for the opponent's points. At
        // dan 24 with 2500 points this is dan 23 with 1300, so the loss is -24 - 100 = -124. The
        // 2376 left are above 1900, so the dan stays and 476 is stored as the relative value.
        const int32_t floor_dan = d - (d - 20) % 3;
        points = std::max(points + same_class_loss(points, dan_floor_points(floor_dan)), 0);
        const int32_t next = dan_step(d, points, false);
        *dan = static_cast<uint8_t>(next);
        *experience = static_cast<int16_t>(dan_relative_experience(next, points));
        *range = static_cast<int16_t>(dan_range(next));
        return next < d;
    }
    case 3: {
        int32_t points = dan_absolute_experience(d, *experience, range) - 1;
        *win_chain = 0;
        // Counted before the test, so the limit is compared without the +1 used elsewhere.
        ++*loss_chain;
        int32_t next = d;
        if (*loss_chain >= dan_loss_chain_limit(d) || points <= dan_demotion_threshold(d)) {
            next = dan_step(d, points, false);
            *loss_chain = 0;
            // Dan 40 gets its entry points, stored as 16300 - 15700 = 600. A fall to 41 or above
            // stores 3, the distance from the threshold of -3 to 0 in the built-in table.
            points = next == 40 ? kDan40Entry : 0;
        }
        *dan = static_cast<uint8_t>(next);
        *experience = static_cast<int16_t>(dan_relative_experience(next, points));
        *range = static_cast<int16_t>(dan_range(next));
        return next != d;
    }
    default: return false;
    }
}

int32_t dan_get_change_flags(int32_t side) { return is_side(side) ? g_state.side[side].change_flags : 0; }

// Points into the shared state, so what it shows changes with the next prepare or clear.
const DanSideState* dan_get_side_snapshot(int32_t side) { return is_side(side) ? &g_state.side[side] : nullptr; }

int32_t dan_get_win_gain(int32_t side) { return is_side(side) ? g_state.side[side].win_gain : 0; }

int32_t dan_get_loss_change(int32_t side) { return is_side(side) ? g_state.side[side].loss_change : 0; }

// Tells whether points can move, not whether the dan would change; dan 42 against 41 gives false.
bool dan_has_change(int32_t side) { return dan_get_win_gain(side) != 0 || dan_get_loss_change(side) != 0; }

bool dan_any_change() { return dan_has_change(0) || dan_has_change(1); }

bool dan_is_inactive() { return !g_state.active; }

int32_t dan_get_rank_item(int32_t side)
{
    // The flag decides, because an id may be left in place after a failed unlock has cleared it.
    if (!is_side(side) || !g_state.side[side].rank_item_flag) return -1;
    return g_state.side[side].rank_item_id;
}
