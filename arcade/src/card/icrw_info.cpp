#include "arcade/src/card/icrw_info.h"

#include <cstring>

#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/player_record.h"
#include "arcade/src/select/play_mode.h"
#include "cs/cs_state.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

const CardInfoMessage kCardInfoMessages[10] = {
    {180, false, 0, {"テストメッセージ１", nullptr, nullptr}},
    {180, false, 0, {"テストメッセージ２", "ブリンクテスト…", nullptr}},
    {180, true, 0, {"カードに書き込んでいます", "カードを抜かないで下さい", "失敗したらどうしましょ…"}},
    {60, true, 2, {"データを書き込んでいます…", "カードを抜かないで下さい！", nullptr}},
    {120, false, 3, {"正しくセーブされました", nullptr, nullptr}},
    {120, false, 3, {"書き込みに失敗しました", "データが破損した恐れがあります", "スタッフにお問合わせ下さい"}},
    {60, true, 1, {"本日はカード受け付けを終了しました", nullptr, nullptr}},
    {60, true, 1, {"間もなくカード受け付け終了の時間です", nullptr, nullptr}},
    {60, true, 1, {"カード受け付けを終了しました", nullptr, nullptr}},
    {60, true, 1, {"間もなくカード受け付けを終了します", nullptr, nullptr}},
};

namespace {

StaticObject<TaskIcrwInfo> g_info_tasks[2];

TaskIcrwInfo* info_task(int32_t side)
{
    if (side < 0 || side > 1 || !g_info_tasks[side].built()) return nullptr;
    return g_info_tasks[side].ptr();
}

TaskIcrwInfo* live_info(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    return task && is_task_alive(task) ? task : nullptr;
}

const PlayerRecord* side_record(int32_t side)
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_versus_state()->get_player_record(side) : nullptr;
}

bool match_kind_2()
{
    GameSequence* game = get_game_sequence();
    return game && game->get_versus_state()->get_match_kind() == 2;
}

// A side whose card is in use: a loaded card; in a match of kind 2, a record with its card flag
// and without its entered flag.
bool card_in_use(int32_t side)
{
    if (!match_kind_2()) return !icrw_is_guest(side);
    const PlayerRecord* record = side_record(side);
    return record && record->has_card && !record->profile_opponent;
}

void start_plate(TaskIcrwInfo* task, int32_t value, bool records)
{
    task->plate_state = 1;
    task->plate_counter = 0;
    task->plate_value = value;
    task->plate_records = records ? 1 : 0;
}

}  // namespace

void static_objects_card_info_tasks()
{
    g_info_tasks[0].construct();
    g_info_tasks[1].construct();
}

TaskIcrwInfo* get_icrw_info_task(int32_t side) { return info_task(side); }

void start_icrw_info_task(TaskIcrwInfo* task, int32_t side)
{
    if (!task) return;
    task->side = side;
    start_task(task, side == 0 ? "ICRW_INFO_1P" : "ICRW_INFO_2P");
}

bool TaskIcrwInfo::init()
{
    plate_state = 0;
    plate_hold_frames = 60;
    plate_counter = 0;
    message_pending = message_current = -1;
    message_frames = message_page = 0;
    gauge_state = gauge_phase = 0;
    changing = 0;
    dan_message_state = 0;
    dan_message_count = 0;
    dan_message_active = 0;
    base_state = 0;
    base_open_variant = 0;
    return true;
}

void TaskIcrwInfo::take_message(int32_t row)
{
    if (row < 0 || row > 9) return;
    if (message_current < 0 || kCardInfoMessages[row].priority > kCardInfoMessages[message_current].priority) {
        message_current = row;
        message_frames = 0;
        message_page = 0;
    }
}

void TaskIcrwInfo::step_message()
{
    if (message_pending >= 0) take_message(message_pending);
    message_pending = -1;
    if (message_current < 0) return;
    const CardInfoMessage& row = kCardInfoMessages[message_current];
    const int32_t before = message_frames++;
    if (before <= row.frames) return;
    message_frames = 0;
    ++message_page;
    if (message_page < 3 && row.pages[message_page]) return;
    message_page = 0;
    if (!row.repeat) message_current = -1;
}

bool TaskIcrwInfo::ctrl()
{
    match_kind_flag = match_kind_2() ? 1 : 0;
    step_message();
    return false;
}

bool TaskIcrwInfo::dest()
{
    plate_state = 0;
    gauge_state = 0;
    dan_message_state = 0;
    base_state = 0;
    return true;
}

void TaskIcrwInfo::disp()
{
    // The game-start plate holds for its frames, then leaves.
    if (is_ranked_online_match() && sys_get_start_up_mode() != 2) {
        switch (plate_state) {
        case 1: plate_state = 2; plate_counter = 0; break;
        case 2:
            if (++plate_counter >= plate_hold_frames) {
                plate_state = 3;
                plate_counter = 0;
            }
            break;
        case 3:
            if (++plate_counter > 60) plate_state = 4;
            break;
        case 4: plate_state = 0; break;
        default: break;
        }
    }
    if (get_play_mode() != 3) {
        // The gauge moves its shown percentage toward the target, then the window leaves.
        if (gauge_state == 2) {
            shown_percent += change_step;
            if ((change_direction == 1 && shown_percent >= target_percent) ||
                (change_direction == 2 && shown_percent <= target_percent) || change_direction == 0) {
                shown_percent = target_percent;
                shown_sprite = target_sprite;
                gauge_state = 3;
            }
        } else if (gauge_state == 1) gauge_state = 2;
        else if (gauge_state == 3 || gauge_state == 4) gauge_state = gauge_state == 3 ? 4 : 0;
        if (dan_message_state == 1) {
            dan_message_state = 2;
        } else if (dan_message_state == 2 && --dan_message_hold <= 0) {
            dan_message_state = 3;
        } else if (dan_message_state == 3) {
            dan_message_state = 4;
        } else if (dan_message_state == 4) {
            dan_message_state = 0;
            dan_message_active = 0;
        }
    }
    switch (base_state) {
    case 2: base_state = 3; break;
    case 3: break;
    case 4: base_state = 5; break;
    case 5: base_state = 1; break;
    case 6: base_state = 7; break;
    case 7: base_open_variant = 0; break;
    case 1: break;
    default: base_state = 1; break;
    }
}

float icrw_info_gauge_percent(int32_t rank, int32_t points)
{
    const int32_t lower = dan_floor_points(rank);
    const int32_t upper = dan_promotion_points(rank);
    if (upper <= lower) return points >= upper ? 100.0f : 0.0f;
    float ratio = static_cast<float>(points - lower) / static_cast<float>(upper - lower);
    if (ratio < 0.0f) ratio = 0.0f;
    if (ratio > 1.0f) ratio = 1.0f;
    return ratio * 100.0f;
}

void TaskIcrwInfo::set_dan(const PlayerRecord* record, bool after_match)
{
    if (!record) return;
    const int32_t rank = record->dan;
    const int32_t points = record->experience;
    int32_t sprite = 1440;
    if (dan_promotion_chance(rank, record->win_chain)) sprite = 1439;
    else if (dan_demotion_risk(rank, record->loss_chain)) sprite = 1441;
    gauge_after_match = after_match ? 1 : 0;
    target_rank = rank;
    target_points = points;
    target_sprite = sprite;
    target_percent = icrw_info_gauge_percent(rank, points);
    const int32_t flags = dan_get_change_flags(side);
    if (after_match) {
        shown_rank = rank;
        shown_points = points;
        shown_sprite = sprite;
        shown_percent = target_percent;
        changing = dan_has_change(side) || (flags & 0x3F) ? 1 : 0;
    } else if (rank == shown_rank && points == shown_points) {
        changing = 0;
    }
    flash_kind = 0;
    if (flags & kDanPromotionMask) {
        flash_kind = 1;
        target_percent = 100.0f;
    } else if (flags & (kDanDemoteByPoints | kDanDemoteByChain)) {
        flash_kind = 2;
        target_percent = 0.0f;
    }
    change_direction = target_percent > shown_percent ? 1 : target_percent < shown_percent ? 2 : 0;
    change_step = (target_percent - shown_percent) * 0.016f;
}

void icrw_info_request_message(int32_t side, int32_t row)
{
    if (TaskIcrwInfo* task = info_task(side)) task->take_message(row);
}

int32_t icrw_info_get_message(int32_t side)
{
    const TaskIcrwInfo* task = live_info(side);
    return task ? task->message_current : -1;
}

bool icrw_info_message_idle(int32_t side) { return icrw_info_get_message(side) < 0; }

void icrw_info_clear_message(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        task->message_current = task->message_pending = -1;
        task->message_frames = task->message_page = 0;
    }
}

void icrw_info_start_game_start(int32_t value)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        if (!task || task->plate_state != 0) continue;
        const PlayerRecord* record = side_record(side);
        const bool carded = match_kind_2() ? record && record->has_card : !icrw_is_guest(side);
        if (carded) start_plate(task, value, false);
    }
}

void icrw_info_start_game_start_records(int32_t value)
{
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        const PlayerRecord* record = side_record(side);
        if (!task || task->plate_state != 0 || !record) continue;
        if (record->profile_opponent || record->team_opponent) start_plate(task, value, true);
        else if (record->has_card) start_plate(task, value, false);
    }
}

void icrw_info_stop_game_start()
{
    for (int32_t side = 0; side < 2; ++side)
        if (TaskIcrwInfo* task = info_task(side)) task->plate_state = 0;
}

void icrw_info_hide_unused()
{
    if (!is_ranked_online_match()) return;
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        if (!task || !card_in_use(side) || !task->dan_message_active) continue;
        task->dan_message_state = 3;
        task->dan_message_hold = 0;
    }
}

void icrw_info_show_dan()
{
    if (!is_ranked_online_match()) return;
    for (int32_t side = 0; side < 2; ++side) {
        TaskIcrwInfo* task = info_task(side);
        if (!task || !card_in_use(side)) continue;
        task->set_dan(side_record(side), true);
        task->gauge_state = 1;
        const int32_t flags = dan_get_change_flags(side);
        const bool alternative = get_option_byte6() != 0;
        task->dan_message_count = 0;
        if (flags == kDanPromoteOnLoss) {
            task->dan_message_sprites[task->dan_message_count++] = alternative ? 55110 : 1447;
        } else {
            if (flags & 0x15) task->dan_message_sprites[task->dan_message_count++] = alternative ? 55108 : 1445;
            if (flags & 0x2A) task->dan_message_sprites[task->dan_message_count++] = alternative ? 55109 : 1446;
        }
        if (task->dan_message_count > 0) {
            task->dan_message_state = 1;
            task->dan_message_hold = 120;
            task->dan_message_active = 1;
        }
    }
}

void icrw_info_reset_dan(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        task->gauge_state = task->gauge_phase = 0;
        task->dan_message_state = 0;
        task->dan_message_active = 0;
    }
}

void icrw_info_base_open(int32_t side, bool open)
{
    TaskIcrwInfo* task = info_task(side);
    if (!task || task->base_state != 1) return;
    task->base_state = 2;
    task->base_open_variant = open ? 1 : 0;
}

int32_t icrw_info_base_close(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    if (!task || (task->base_state != 3 && task->base_state != 7)) return -1;
    const int32_t old = task->base_state;
    task->base_state = 4;
    return old - 3;
}

void icrw_info_base_stage(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    if (task && task->base_state == 3 && task->base_open_variant) task->base_state = 6;
}

void icrw_info_base_reset(int32_t side)
{
    if (TaskIcrwInfo* task = info_task(side)) {
        task->base_state = 1;
        task->base_open_variant = 0;
    }
}

bool icrw_info_base_shown(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    return task && (task->base_state == 3 || task->base_state == 7);
}

bool icrw_info_base_not_closing(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    return task && task->base_state != 4 && task->base_state != 5;
}

bool icrw_info_base_not_staging(int32_t side)
{
    const TaskIcrwInfo* task = info_task(side);
    return task && task->base_state != 6 && task->base_state != 7;
}

bool icrw_info_alive(int32_t side) { return live_info(side) != nullptr; }
bool icrw_info_alive() { return icrw_info_alive(1); }

const CardRecord* icrw_info_card_view(int32_t side)
{
    TaskIcrwInfo* task = info_task(side);
    if (!task) return nullptr;
    if (!task->match_kind_flag && !task->plate_records) {
        const CardPayload* payload = card_get_payload(side, kCardBlockWork, 0);
        return payload ? &payload->record : nullptr;
    }
    std::memset(&task->card_view, 0, sizeof(task->card_view));
    player_record_to_card_record(&task->card_view, side_record(side));
    return &task->card_view;
}
