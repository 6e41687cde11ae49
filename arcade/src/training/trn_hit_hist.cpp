// The hit history display: a height mark at the screen point of each hit, at most six, and a
// counter icon per player.
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "port/hook.h"

namespace cs_game_info {

namespace {

// Hook 21 feeds each hit into on_attack, which projects the contact point to a screen mark and,
// for some results, replaces the player's counter icon. The ctrl step ages both kinds and frees
// whatever has ended or run out of frames. The list owns its marks as raw pointers, so a mark is
// released and deleted wherever it leaves the list. One task lives behind g_hist, and the free
// functions at the end create, destroy, enable and clear it.
TaskHitHist* g_hist = nullptr;

const char* const kMarkLayers[6] = {"hit_high", "hit_mid", "hit_low", "hit_ex_high", "hit_ex_mid", "hit_ex_low"};

// The mark of an attack level: -1 makes none.
int32_t mark_kind(int32_t level, uint32_t attribute)
{
    // The result indexes kMarkLayers. The 0x200 bit counts only for levels 2 and 4: level 2 with
    // it gives 4, "hit_ex_mid", and without it 1, "hit_mid".
    switch (level) {
    case 1:
        return 0;
    case 2:
    case 4:
        return (attribute & 0x200) ? 4 : 1;
    case 3:
    case 5:
    case 13:
        return 2;
    case 6:
        return 5;
    case 7:
        return 3;
    default:
        return -1;
    }
}

uint32_t counter_kind(int32_t result)
{
    // The result indexes kStems in on_attack, and 0 means no icon. Result 12 gives 1, so player 1
    // gets "icon_counter_ch_2p".
    switch (result) {
    case 2:
    case 3:
    case 6:
    case 12:
    case 13:
        return 1;
    case 4:
    case 7:
    case 14:
        return 2;
    case 8:
    case 10:
        return 3;
    default:
        return 0;
    }
}

void on_attack(void* object, void* argument)
{
    // The cast to a signed byte turns a player of 0xFF into -1, which both player checks in the
    // method reject.
    const HitEvent& e = *static_cast<const HitEvent*>(argument);
    static_cast<TaskHitHist*>(object)->on_attack(int8_t(e.player), e.kind, e.contact_point);
}

}  // namespace

void TaskHitHist::clear_list()
{
    for (TrnHitHistBuf* b : list) {
        b->holder.release();
        delete b;
    }
    list.clear();
}

void TaskHitHist::on_attack(int32_t player, int32_t result, const float* point)
{
    // Only the marks depend on recording; the counter icon below is made either way.
    if (result >= 1 && result <= 17 && recording) {
        RobManagement* robs = get_rob_management();
        // A missing manager, fighter or work record carries through as null to a kind of -1, so no
        // mark is made.
        RobDetail* d = robs && (player == 0 || player == 1) ? robs->get_rob_detail(player) : nullptr;
        const MhdWork* w = d ? d->get_mhd_work() : nullptr;
        const int32_t kind = w ? mark_kind(w->attack_kind, uint32_t(w->attack_flags)) : -1;
        if (kind >= 0) {
            auto* b = new TrnHitHistBuf;
            b->kind = uint32_t(kind);
            const prj::vecmath::Vector3<float> world{point[0], point[1], point[2]};
            prj::vecmath::Vector3<float> screen{};
            camera_world_to_screen(&screen, &world, true);
            b->position[0] = screen.x;
            b->position[1] = screen.y;
            b->position[2] = screen.z;
            b->holder.create(672, kMarkLayers[kind], 27, 0x20000, nullptr, nullptr);
            float at[2] = {};
            // Only x and y are converted; the depth from the projection goes to set_position
            // unchanged.
            screen_mode_convert_pos(at, get_screen_mode()->mode, b->position, 9);
            b->holder.set_position(at[0], at[1], b->position[2]);
            list.push_back(b);
        }
    }
    // New marks go to the back, so a seventh drops the oldest at the front.
    while (list.size() >= 7) {
        list.front()->holder.release();
        delete list.front();
        list.pop_front();
    }
    const uint32_t kind = counter_kind(result);
    if (kind == 0 || (player != 0 && player != 1)) return;
    static const char* const kStems[4] = {"", "icon_counter_ch_", "icon_counter_chl_", "icon_counter_fh_"};
    HitHistCounter& c = counters[player];
    c.kind = kind;
    c.frames_left = 70;
    // Releasing first lets a new counter replace the one still showing, with its 70 frames
    // starting again.
    c.holder.release();
    const std::string layer = std::string(kStems[kind]) + (player ? "2p" : "1p");
    c.holder.create(672, layer.c_str(), 28, 0x20000, nullptr, nullptr);
}

bool TaskHitHist::init()
{
    clear_list();
    for (HitHistCounter& c : counters) {
        c.kind = 0;
        c.frames_left = 0;
        c.holder.release();
    }
    // The dest step must pass the same number, function and object to take this hook out again.
    hook_add(21, cs_game_info::on_attack, this, 0);
    set_task_multi_step(this, 1);
    return true;
}

bool TaskHitHist::ctrl()
{
    for (TrnHitHistBuf* b : list) --b->frames_left;
    for (auto it = list.begin(); it != list.end();) {
        TrnHitHistBuf* b = *it;
        if (b->holder.wait_end(false) || b->frames_left < 0) {
            b->holder.release();
            delete b;
            // The erase call returns the next mark, so the iterator advances only in the other
            // branch.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (HitHistCounter& c : counters) {
        // Kind 0 marks an idle slot, whose frame count must not run down.
        if (c.kind == 0) continue;
        --c.frames_left;
        if (c.holder.wait_end(false) || c.frames_left < 0) {
            c.kind = 0;
            c.frames_left = 0;
            c.holder.release();
        }
    }
    return false;
}

bool TaskHitHist::dest()
{
    set_task_multi_step(this, 0);
    hook_remove(21, cs_game_info::on_attack, this);
    clear_list();
    for (HitHistCounter& c : counters) {
        c.kind = 0;
        c.frames_left = 0;
        c.holder.release();
    }
    recording = 0;
    return true;
}

TaskHitHist* get_hit_hist_task() { return g_hist; }

}  // namespace cs_game_info

void create_hit_hist_task()
{
    if (!cs_game_info::g_hist) cs_game_info::g_hist = new cs_game_info::TaskHitHist;
}

void destroy_hit_hist_task()
{
    if (cs_game_info::g_hist) cs_game_info::g_hist->clear_list();
    delete cs_game_info::g_hist;
    cs_game_info::g_hist = nullptr;
}

void set_hit_hist_enabled(bool on)
{
    cs_game_info::TaskHitHist* t = cs_game_info::g_hist;
    if (!t) return;
    // Only a real change empties the list; enabling it twice keeps the marks on screen.
    if (t->recording != (on ? 1 : 0)) t->clear_list();
    t->recording = on ? 1 : 0;
}

void clear_hit_hist()
{
    if (cs_game_info::g_hist) cs_game_info::g_hist->clear_list();
}
