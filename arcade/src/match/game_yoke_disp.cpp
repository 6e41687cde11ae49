// The evade direction indicator: up, down or both-ways arrows of scene 672 beside each fighter.
#include "arcade/src/match/game_yoke_disp.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/static_objects.h"

namespace {

constexpr uint32_t kArrowScene = 672;
constexpr int32_t kArrowPriority = 27;
constexpr uint32_t kArrowHoldAtEnd = 0x20000;
constexpr float kArrowGap = 200.0f;
constexpr float kArrowReach = 500.0f;
constexpr float kArrowY = 300.0f;
constexpr const char* kArrowLayers[3] = {"arrow_up", "arrow_down", "arrow_both"};

StaticObject<TaskGameYokeDisp> g_yoke_disp;

bool bit64(uint64_t value, int32_t bit) { return (value >> bit) & 1u; }

// Flags lie in 32-bit words, so bit 62 is bit 30 of the second word; a null array reads as all
// clear.
bool motion_flag(const uint32_t* flags, int32_t bit) { return flags && (flags[bit / 32] >> (bit % 32) & 1u); }

float screen_x(const float* position)
{
    if (!position) return 0.0f;
    prj::vecmath::Vector3<float> in{position[0], position[1], position[2]};
    prj::vecmath::Vector3<float> out{0.0f, 0.0f, 0.0f};
    camera_world_to_screen_size(&out, &in, 0.0f, false);
    return out.x;
}

}  // namespace

// What the indicator reads of its fighter.

YokeFighterView yoke_fighter_view(const RobDetail& d)
{
    // Starts all zero, so a fighter without state reports hit_stop_option 0, for which update()
    // creates no arrow.
    YokeFighterView v{};
    const RobDetail* opponent = d.get_opponent();
    v.has_opponent = opponent != nullptr;
    if (opponent) {
        v.x = screen_x(d.get_position_ptr());
        v.opponent_x = screen_x(opponent->get_position_ptr());
    }
    const MhdWork* mhd = d.get_mhd_work();
    v.attack_kind = mhd ? mhd->attack_kind : 0;
    const uint32_t* flags = d.get_motion_flags();
    v.motion_flag_1 = motion_flag(flags, 1);
    v.motion_flag_62 = motion_flag(flags, 62);
    v.motion_id = d.get_motion_id();
    // The attack state, the evade attributes and the hit-stop option of the running motion.
    if (const RobState* s = d.get_state()) {
        v.attack_state = s->head.attack_state;
        v.attribute = s->head.attack.attribute;
        v.hit_stop_option = s->head.hit_stop_option;
    }
    return v;
}

int32_t yoke_arrow_kind(int32_t attack_kind, uint32_t attack_state, uint64_t attribute, bool motion_flag_62)
{
    if (attack_kind == 0 || (attack_kind >= 8 && attack_kind <= 11)) return -1;
    // Tested before the attribute bits, so the both-ways arrow wins even where bit 35 would
    // suppress a single one.
    if ((attack_state & 8u) || motion_flag_62) return 2;
    // Bit 0 is tested before bit 1 and decides alone when both are set. Bit 36 flips the
    // direction: bits 0 and 36 give 1 (down), bits 1 and 36 give 0 (up).
    if (bit64(attribute, 0)) {
        if (bit64(attribute, 35)) return -1;
        return bit64(attribute, 36) ? 1 : 0;
    }
    if (bit64(attribute, 1)) {
        if (bit64(attribute, 35)) return -1;
        return bit64(attribute, 36) ? 0 : 1;
    }
    return -1;
}

void YokeIndicator::reset(int32_t player_)
{
    player = player_;
    RobManagement* rob = get_rob_management();
    detail = rob ? rob->get_rob_detail(player_) : nullptr;
    prev_trigger = 0;
    on_right = 0;
    prev_motion = -1;
    kind = -1;
    prev_kind = -1;
    position[0] = position[1] = position[2] = 0.0f;
    // Only drops the handle; freeing is left to release(), which dest() runs. The enabled flag is
    // not touched, so the last setting survives a restart.
    arrow.object = 0;
    creations = 0;
}

void YokeIndicator::release()
{
    if (arrow.object) aet_free_object(arrow.object);
    arrow.object = 0;
}

void YokeIndicator::update(const YokeFighterView& v, float screen_width)
{
    if (v.has_opponent) {
        const float half = screen_width / 2.0f;
        float x;
        // The arrow goes on the side away from the opponent, at most kArrowReach from the screen
        // middle. With width 1280, x 1000 and the opponent at 500, 1200 is cut to 640 + 500 =
        // 1140. Equal positions take the left side.
        if (v.opponent_x < v.x) {
            x = v.x + kArrowGap;
            on_right = 1;
            if (x > half + kArrowReach) x = half + kArrowReach;
        } else {
            x = v.x - kArrowGap;
            on_right = 0;
            if (x < half - kArrowReach) x = half - kArrowReach;
        }
        position[0] = x;
        position[1] = kArrowY;
        position[2] = 0.0f;

        kind = yoke_arrow_kind(v.attack_kind, v.attack_state, v.attribute, v.motion_flag_62);
        // Up and down swap on the right side, while 2 and -1 stay. Done before the comparison with
        // prev_kind, so a change of side during an attack also counts as a new kind.
        if (on_right && (kind == 0 || kind == 1)) kind = 1 - kind;

        // With option 0 no arrow is created: an existing one follows the fighter until its
        // animation ends, then is freed. With any other option, a kind of -1 removes it at once.
        if (v.hit_stop_option == 0) {
            if (arrow.object && aet_get_object_end(arrow.object)) release();
            if (arrow.object) aet_set_object_position(arrow.object, position[0], position[1], position[2]);
        } else if (kind < 0) {
            release();
        } else {
            if (arrow.object) aet_set_object_position(arrow.object, position[0], position[1], position[2]);
            // Triggers when flag 1 is newly set, or when the motion id changes while the flag
            // stays set.
            const bool triggered = v.motion_flag_1 && (!prev_trigger || v.motion_id != prev_motion);
            // The kind must also differ from the previous step's, so a following attack of the
            // same kind creates no second arrow.
            if (triggered && kind != prev_kind) {
                release();
                arrow.object = aet_create_object_simple(kArrowScene, kArrowLayers[kind], kArrowPriority,
                                                        kArrowHoldAtEnd, nullptr, nullptr);
                ++creations;
                aet_set_object_position(arrow.object, position[0], position[1], position[2]);
            }
        }
    }
    // Stored after the comparisons above, and without an opponent too: kind then keeps its last
    // value.
    prev_kind = kind;
    prev_trigger = v.motion_flag_1 ? 1 : 0;
    prev_motion = v.motion_id;
    // Comes last so that an arrow created in this step follows the setting at once; while
    // disabled, arrows are still created and moved, only hidden.
    if (arrow.object) aet_set_object_visible(arrow.object, enabled != 0);
}

void static_objects_yoke_disp() { g_yoke_disp.construct(); }

TaskGameYokeDisp* get_game_yoke_disp() { return g_yoke_disp.built() ? g_yoke_disp.ptr() : nullptr; }

void start_game_yoke_disp()
{
    if (TaskGameYokeDisp* t = get_game_yoke_disp()) start_task(t, "GAME_YOKE_DISP");
}

void close_game_yoke_disp()
{
    if (TaskGameYokeDisp* t = get_game_yoke_disp(); t && is_task_alive(t)) kill_task(t);
}

void set_yoke_disp_enable(bool enabled)
{
    // Shows at each indicator's next update(), which applies the flag to its object.
    if (TaskGameYokeDisp* t = get_game_yoke_disp())
        for (YokeIndicator& i : t->indicators) i.enabled = enabled ? 1 : 0;
}

bool TaskGameYokeDisp::init()
{
    indicators[0].reset(0);
    indicators[1].reset(1);
    return true;
}

bool TaskGameYokeDisp::ctrl()
{
    const ScreenMode* mode = get_screen_mode();
    const float width = mode ? float(mode->width) : 0.0f;
    for (YokeIndicator& i : indicators)
        if (i.detail) i.update(yoke_fighter_view(*i.detail), width);
    return false;
}

bool TaskGameYokeDisp::dest()
{
    for (YokeIndicator& i : indicators) i.release();
    return true;
}
