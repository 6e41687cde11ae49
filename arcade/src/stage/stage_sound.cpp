// The stage's sounds.
#include "arcade/src/stage/stage_sound.h"

#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_systems.h"
#include "port/crt_rand.h"
#include "port/hook.h"
#include "port/static_objects.h"

namespace {

// Gives the running stage its sounds, from one shared record that the free functions at the end
// forward to. Opening a stage picks its row from a constant table, requests the row's cue sheet
// and hooks three match events. Those events start and stop the ambience and the small ambient
// tasks, while wall, landing, cheer and thunder sounds are played by direct calls. Closing undoes
// the opening, so the two calls belong in pairs. The record has to be constructed at load before
// it is used.
StaticObject<StageSound> g_stage_sound;

constexpr int32_t kEventRoundOpen = 2;
constexpr int32_t kEventFightStart = 6;
constexpr int32_t kEventMatchEnd = 15;

constexpr const char* kWallCue = "xqx_wall2_building";
constexpr const char* kDownCue = "fd_down0244";
constexpr const char* kSeagullLoop = "stg_xqv_kamome";

// Gives 0 to n - 1; n must be above 0, since the remainder by zero is undefined.
int32_t random_below(int32_t n) { return crt_rand() % n; }
// Gives 120 to 299 steps: the fixed 120 is the shortest gap between two ambient cues.
int32_t next_countdown() { return 120 + random_below(180); }

// Counts one frame down; true when the countdown has run out.
bool count_down(int32_t& countdown) { return --countdown <= 0; }

// The step of the traffic, fire-fall and space-light tasks: when the countdown runs out, the
// common cue, or the rare one (when there is one) for a random number that is a multiple of 4,
// then the next countdown.
void ambient_step(int32_t& countdown, const char* common, const char* rare)
{
    // The countdown drops by one even on the steps that leave here, and because the test is <= 0,
    // start values of 0 and 1 both fire on the very first step.
    if (!count_down(countdown)) return;
    // The null test comes first, so a task without a rare cue draws no random number here; with
    // one, the rare cue has a chance of one in four.
    play_sound(rare && random_below(4) == 0 ? rare : common);
    countdown = next_countdown();
}

// The texts are positional: cue sheet, wall, first wall break, second wall break, landing,
// ambience. A null in the wrong place would silently move a cue to another event.
const StageSoundRow kBan{"rom/sound/se_stage_ban.csb", "stg_xq5r_wallbreak_stn1", nullptr, nullptr,
                         "stg_xqv_landing_water", nullptr};
const StageSoundRow kTer{"rom/sound/se_stage_ter.csb", "xqxse_wall_cave", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kNyc{"rom/sound/se_stage_nyc.csb", "xqxse_wall_building2", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kCas{"rom/sound/se_stage_cas.csb", "xqxse_wall_building2", nullptr, nullptr, nullptr, nullptr};
// With no wall cue of its own, a wall hit here plays just the common wall cue.
const StageSoundRow kRiv{"rom/sound/se_stage_riv.csb", nullptr, nullptr, nullptr, "stg_xqv_landing_water", nullptr};
const StageSoundRow kJin{"rom/sound/se_stage_jin.csb", "xqxse_wall_religious4", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kSin{"rom/sound/se_stage_sin.csb", "xqxse_wall_religious4", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kDjo{"rom/sound/se_stage_djo.csb", "xqxse_wall_religious3", nullptr, nullptr,
                         "stg_xqvse_floor_kishimi", nullptr};
const StageSoundRow kUmi{"rom/sound/se_stage_umi.csb", "xqxse_wall_religious", "stg_xq5r_wallbreak_wod2",
                         "stg_xq5r_wallbreak_wod3", nullptr, "stg_xqv_wave"};
const StageSoundRow kHai{"rom/sound/se_stage_hai.csb", "xqxse_wall_religious", "stg_xq5r_wallbreak_wod2",
                         "stg_xq5r_wallbreak_wod3", "stg_xqvse_floor_tatami", "kovra_stg_fire"};
const StageSoundRow kAre{"rom/sound/se_stage_are.csb", "xqxse_wall_building2", nullptr, nullptr,
                         "stg_xqvse_floor_kanaami", "xqxse_cheer4"};
const StageSoundRow kSlk{"rom/sound/se_stage_slk.csb", "stg_xqv_wall_cave", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kYuk{"rom/sound/se_stage_yuk.csb", "xqxse_wall_building2", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kGul{"rom/sound/se_stage_gul.csb", "xqxse_wall_building2", nullptr, nullptr, nullptr, "stg_xqv_taki"};
const StageSoundRow kAur{"rom/sound/se_stage_aur.csb", "stg_xq5r_wallbreak_stn1", "stg_xq5r_wallbreak_stn2",
                         "stg_xq5r_wallbreak_stn3", nullptr, nullptr};
const StageSoundRow kBar{"rom/sound/se_stage_bar.csb", "stg_xqvse_glass_crash", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kTan{"rom/sound/se_stage_tan.csb", "xqxse_wall_building2", "stg_xq5r_wallbreak_mtl2",
                         "stg_xq5r_wallbreak_mtl3", nullptr, "kovra_stg_wind"};
const StageSoundRow kVx1{"rom/sound/se_stage_vx1.csb", "stg_xq5r_wall_vexal", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kVx2{"rom/sound/se_stage_vx2.csb", "stg_xq5r_wall_vexal", nullptr, nullptr, nullptr,
                         "se_stage_fallstart_vx2"};
const StageSoundRow kVx3{"rom/sound/se_stage_vx3.csb", "stg_xq5r_wall_vexal", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kVx4{"rom/sound/se_stage_vx4.csb", "stg_xq5r_wall_vexal", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kVx5{"rom/sound/se_stage_vx5.csb", "stg_xq5r_wall_vexal", nullptr, nullptr, nullptr,
                         "se_stage_fallstart_vx5"};
const StageSoundRow kGym{"rom/sound/se_stage_gym.csb", "xqxse_wall_building2", nullptr, nullptr, nullptr, nullptr};
const StageSoundRow kSmo{"rom/sound/se_stage_smo.csb", nullptr, nullptr, nullptr, nullptr, "xqxse_cheer4"};

}  // namespace

// Used for a stage number that the table lacks. It shares the cue sheet of kAre but has neither
// its landing cue nor its ambience.
const StageSoundRow stage_sound_default_row{"rom/sound/se_stage_are.csb", "xqxse_wall_building2", nullptr, nullptr,
                                            nullptr, nullptr};

// Searched from the top and not sorted by number, so new pairs may go anywhere before the last
// one. The closing pair is recognised by its null row, not by its 0, and stage 0 therefore gets
// the default row.
const StageSoundPair stage_sound_table[] = {
    {4, &kBan},  {6, &kNyc},  {7, &kCas},  {10, &kSin}, {11, &kDjo}, {5, &kTer},  {13, &kHai}, {14, &kAre},
    {20, &kTan}, {16, &kYuk}, {19, &kBar}, {15, &kSlk}, {17, &kGul}, {12, &kUmi}, {18, &kAur}, {8, &kRiv},
    {39, &kGym}, {9, &kJin},  {40, &kSmo}, {21, &kVx1}, {22, &kVx2}, {23, &kVx3}, {24, &kVx4}, {25, &kVx5},
    {0, nullptr},
};

// ---- the ambient tasks ----

bool StageSoundTraffic::init()
{
    // Starts at 0 to 59, so the first car comes sooner than the 120 to 299 steps between later
    // ones.
    countdown = random_below(60);
    return true;
}

bool StageSoundTraffic::ctrl()
{
    ambient_step(countdown, "stg_car_passing", "xqxse_traffic2");
    return false;
}

bool StageSoundTraffic::dest() { return true; }

bool StageSoundBird::init()
{
    fight_started = 0;
    // The mode has to be set before the task starts, because it decides here whether the seagull
    // loop plays and how long the first wait is.
    if (mode == 0) {
        play_sound(kSeagullLoop);
        countdown = 300;
    } else {
        countdown = 120;
    }
    return true;
}

bool StageSoundBird::ctrl()
{
    if (mode == 0) {
        // The && keeps the countdown still until the fight has started, so the first single cry
        // comes 300 steps after that, not after the round opening.
        if (fight_started && count_down(countdown)) {
            play_sound((random_below(2) & 1) == 0 ? "stg_xqv_kamome2" : "stg_xqv_kamome3");
            // The next cry follows after 600 to 899 steps.
            countdown = 600 + random_below(300);
        }
    } else if (count_down(countdown)) {
        play_sound("stg_xqv_taki_bird");
        // The waterfall birds do not wait for the fight start: first after 120 steps, then every
        // 400 to 799.
        countdown = 400 + random_below(400);
    }
    return false;
}

bool StageSoundBird::dest()
{
    // Ends the loop if the task is killed before the fight start has stopped it; mode 1 never
    // started one.
    if (mode == 0) stop_sound(kSeagullLoop);
    return true;
}

bool StageSoundFireFall::init()
{
    countdown = random_below(60);
    return true;
}

bool StageSoundFireFall::ctrl()
{
    ambient_step(countdown, "se_stage_fire_fall", "se_stage_fire_fall2");
    return false;
}

bool StageSoundFireFall::dest() { return true; }

bool StageSoundSpaceLight::init()
{
    countdown = random_below(60);
    return true;
}

bool StageSoundSpaceLight::ctrl()
{
    ambient_step(countdown, "se_stage_space_light", nullptr);
    return false;
}

bool StageSoundSpaceLight::dest() { return true; }

// ---- the record ----

void StageSound::open(int32_t stage_number)
{
    // Set first so that row is valid even when the search finds nothing. In that case stage is not
    // written and stays at -1 after a close, which keeps the sounds tied to a stage number silent.
    row = &stage_sound_default_row;
    for (const StageSoundPair* p = stage_sound_table; p->row; ++p) {
        if (p->stage != stage_number) continue;
        row = p->row;
        stage = stage_number;
        break;
    }
    load_sound_cuesheet(row->cuesheet);
    hook_add(kEventRoundOpen, stage_sound_on_round_open, nullptr, 0);
    hook_add(kEventFightStart, stage_sound_on_fight_start, nullptr, 0);
    hook_add(kEventMatchEnd, stage_sound_on_match_end, nullptr, 0);
}

// Without an open stage this is false, as there is no sheet to wait for.
bool StageSound::is_loading() const { return row && load_sound_cuesheet_wait(row->cuesheet); }

void StageSound::close()
{
    // Must come before row is cleared, since the cue to stop is read from it. The same holds for
    // the release of the sheet below, and the traffic test needs stage before it becomes -1.
    if (ambience_playing) {
        stop_sound(row ? row->ambience : nullptr);
        ambience_playing = 0;
    }
    if (stage == 6) kill_task(&traffic);
    kill_task(&bird);
    if (row) release_sound_cuesheet(row->cuesheet);
    row = nullptr;
    stage = -1;
    hook_remove(kEventRoundOpen, stage_sound_on_round_open, nullptr);
    hook_remove(kEventFightStart, stage_sound_on_fight_start, nullptr);
    hook_remove(kEventMatchEnd, stage_sound_on_match_end, nullptr);
}

void StageSound::play_wall_sound() const
{
    play_rob_se(kWallCue);
    if (row && row->wall) play_rob_se(row->wall);
}

// A breaking cue replaces both wall sounds; without one the plain wall sound is the fallback. On
// stage 12 the first hit plays only "stg_xq5r_wallbreak_wod2", while on stage 6 it plays the
// common cue and "xqxse_wall_building2".
void StageSound::play_wall_hit_sound(bool second) const
{
    const char* cue = row ? (second ? row->wall_break_b : row->wall_break_a) : nullptr;
    if (cue) play_rob_se(cue);
    else play_wall_sound();
}

void StageSound::play_down_sound() const
{
    play_rob_se(kDownCue);
    if (row && row->landing) play_rob_se(row->landing);
}

void StageSound::play_cheer_sound() const
{
    // Stage 14 is the one paired with kAre in the table.
    if (stage == 14) play_rob_se("xqxse_cheer3");
}

void StageSound::play_thunder_sound(int32_t kind) const
{
    // Only stages 13 and 24 have thunder; there, a kind other than 0 or 1 plays nothing.
    if (stage != 13 && stage != 24) return;
    if (kind == 0) play_sound("xqxse_thunder_fame");
    else if (kind == 1) play_sound("xqxse_thunder_fame_far");
}

void StageSound::on_round_open()
{
    // The flag is set only when a cue was really started, so the later stops never act on a row
    // without ambience.
    if (row && row->ambience) {
        play_sound(row->ambience);
        ambience_playing = 1;
    }
    if (stage == 12 || stage == 17) {
        // Written before start_task because the task's init reads the mode.
        bird.mode = stage == 12 ? 0 : 1;
        start_task(&bird, "BIRD_SOUND");
    }
}

void StageSound::on_fight_start()
{
    // The row's ambience belongs to the opening only: it ends here, and the flag is cleared so
    // that close does not stop it a second time.
    if (ambience_playing) {
        stop_sound(row ? row->ambience : nullptr);
        ambience_playing = 0;
    }
    if (stage == 6) start_task(&traffic, "TRAFFIC_SOUND");
    if (bird.mode == 0) stop_sound(kSeagullLoop);
    // Releases the seagull countdown, which the task's ctrl holds until this is set.
    bird.fight_started = 1;
    if (stage == 22) start_task(&fire_fall, "FIREFALL_SOUND");
    if (stage == 25) start_task(&space_light, "SPACELIGHT_SOUND");
}

void StageSound::on_match_end()
{
    if (stage == 6) kill_task(&traffic);
    kill_task(&bird);
    if (stage == 22) kill_task(&fire_fall);
    if (stage == 25) kill_task(&space_light);
}

// ---- the module's instance ----

void static_objects_stage_sound() { g_stage_sound.construct(); }

StageSound& get_stage_sound() { return g_stage_sound.get(); }

void open_stage_sound(int32_t stage_number) { get_stage_sound().open(stage_number); }
bool stage_sound_is_loading() { return get_stage_sound().is_loading(); }
void close_stage_sound() { get_stage_sound().close(); }
void play_stage_wall_sound() { get_stage_sound().play_wall_sound(); }
void play_stage_wall_hit_sound(bool second) { get_stage_sound().play_wall_hit_sound(second); }
void play_stage_down_sound() { get_stage_sound().play_down_sound(); }
void play_stage_cheer_sound() { get_stage_sound().play_cheer_sound(); }
void play_stage_thunder_sound(int32_t kind) { get_stage_sound().play_thunder_sound(kind); }

// The hooks are added with a null object, so these three handlers ignore both arguments and go to
// the one shared record.
void stage_sound_on_round_open(void*, void*) { get_stage_sound().on_round_open(); }
void stage_sound_on_fight_start(void*, void*) { get_stage_sound().on_fight_start(); }
void stage_sound_on_match_end(void*, void*) { get_stage_sound().on_match_end(); }
