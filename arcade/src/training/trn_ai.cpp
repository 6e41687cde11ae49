// The training dummy: the map of dummies by player, the input queue, the per-frame update and
// the count window; what the fighter chain, the input builder and the training managers call.
#include "arcade/src/training/trn_ai.h"

#include <map>
#include <new>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_setup.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_state_ctrl.h"
#include "port/random_stream.h"

namespace {

using TrnAIMap = std::map<int32_t, TrnAIMain*>;
// Owns the dummies it points to. It is null before create_trn_ai_map and after destroy_trn_ai_map,
// so the functions here test it and then do nothing or report no dummy.
TrnAIMap* g_map = nullptr;

// Deletes the dummies but keeps the map itself, so new ones can be bound afterwards.
void clear_map()
{
    if (!g_map) return;
    for (auto& e : *g_map) delete e.second;
    g_map->clear();
}

// The brains' replay-start, round-start and fight-start hooks, run without a record.
void ai_replay_start() { ai_on_replay_start(nullptr, nullptr); }
void ai_round_and_fight_start()
{
    ai_on_round_start(nullptr, nullptr);
    ai_on_fight_start(nullptr, nullptr);
}

// A routine that keeps asking to run again (an action 25 whose recovery setting pushes
// nothing while bit 0x1000 holds) stops after this many runs of one update.
constexpr int32_t kMaxRuns = 8;

}  // namespace

// A repeated call keeps the existing map and its dummies. If the allocation fails the pointer
// stays null and trn_ai_bind makes no dummies.
void create_trn_ai_map()
{
    if (!g_map) g_map = new (std::nothrow) TrnAIMap;
}

void destroy_trn_ai_map()
{
    // The map holds plain pointers, so deleting it alone would leak the dummies and their count
    // windows.
    clear_map();
    delete g_map;
    g_map = nullptr;
}

TrnAIMain* trn_ai_find(int32_t player)
{
    if (!g_map) return nullptr;
    auto it = g_map->find(player);
    return it == g_map->end() ? nullptr : it->second;
}

// ---- the input queue ----

bool TrnAICswQueue::push_sequence(int32_t index, int32_t times)
{
    return push_entries(trn_ai_get_sequence(index), times);
}

// Appends the whole sequence `times` times, up to its first negative count. For example {5, 3},
// {0, 2}, {0, -1} played twice adds four entries lasting ten frames.
bool TrnAICswQueue::push_entries(const TrnAISeq* seq, int32_t times)
{
    if (!seq || seq[0].frames == -1 || seq[0].frames == 0) return false;
    for (int32_t t = 0; t < times; ++t)
        for (const TrnAISeq* e = seq; e->frames >= 0; ++e)
            entries.push_back({int32_t(e->input), int32_t(e->frames)});
    return true;
}

// Entries with a negative input word are left out, and their frames with them; the list still
// counts as accepted.
bool TrnAICswQueue::push_list(const TrnAICsw* list)
{
    if (!list || list[0].frames < 1) return false;
    for (const TrnAICsw* e = list; e->frames >= 0; ++e)
        if (e->input >= 0) entries.push_back(*e);
    return true;
}

// Plays one frame of the front entry. The recorded mark and its two flags stay set through later
// plain entries and are cleared when a step finds the queue empty or by clear().
void TrnAICswQueue::step()
{
    if (entries.empty()) {
        output = 0;
        flag_a = flag_b = recorded = 0;
        return;
    }
    const TrnAICsw& front = entries.front();
    // Unpacks a recorded frame: 0x50000021 has bits 30 and 28 set, giving output 0x21, flag_a 1
    // and flag_b 0.
    if (front.input & 0x40000000) {
        output = front.input & 0xFF;
        flag_a = uint8_t((front.input >> 28) & 1);
        flag_b = uint8_t((front.input >> 29) & 1);
        recorded = 1;
    } else {
        output = front.input;
    }
    // An entry of 3 frames is output by three steps and removed in the third. Its output stays
    // readable until the next step, and entries right behind it with no frames are dropped at
    // once.
    if (++played < front.frames) return;
    entries.pop_front();
    played = 0;
    while (!entries.empty() && entries.front().frames <= 0) entries.pop_front();
}

void TrnAICswQueue::clear()
{
    entries.clear();
    played = output = 0;
    flag_a = flag_b = recorded = 0;
}

// Order 1 goes round the lists, so three lists give 0, 1, 2, 0; any other order draws at random.
// The empty test also protects the modulo.
const TrnAICsw* TrnAIExtCmd::pick()
{
    if (lists.empty()) return nullptr;
    if (order == 1) {
        if (next < 0 || size_t(next) >= lists.size()) next = 0;
        return lists[size_t(next++)];
    }
    return lists[random_u32(0) % lists.size()];
}

// ---- the dummy ----

TrnAIMain::TrnAIMain(RobImpl* rob) : fighter(rob)
{
    // Without a fighter both pointers stay null, and update() then returns at once.
    own = rob ? rob->detail : nullptr;
    opponent = own ? own->get_opponent() : nullptr;
    reset(0);
}

TrnAIMain::~TrnAIMain() { free_count_window(); }

void TrnAIMain::free_count_window()
{
    if (count_window) {
        aet_set_object_visible(count_window, false);
        aet_free_object(count_window);
        count_window = 0;
    }
}

// Returns the dummy to the start of a mode. The menu settings from guard to special_mash and the
// counter kinds survive, but the extra command lists and their order do not, so those must be
// given again after a mode change.
void TrnAIMain::reset(int32_t new_mode)
{
    queue.clear();
    mode = new_mode;
    sequence_index = 0;
    expected_stance = 0;
    extra1 = 0;
    update_count = 0;
    status |= kTrnIdle;
    action = step = 0;
    frames = 0;
    flag_word = 0;
    pick_a = pick_b = -1;
    free_count_window();
    count_value = -1;
    count_pos[0] = count_pos[1] = count_pos[2] = 0.0f;
    ext.lists.clear();
    ext.order = ext.next = 0;
    ai_replay_start();
    // In mode 11 the fighter gets control kind 0, in the others, mode 0 included, kind 1.
    if (fighter) fighter->control_kind = new_mode == 11 ? 0 : 1;
}

// Ends the current action without touching the mode or the queue; a caller that also wants pending
// input gone clears the queue itself.
void TrnAIMain::reset_action()
{
    status |= kTrnIdle;
    action = step = 0;
    frames = 0;
    flag_word = 0;
    pick_a = pick_b = -1;
    free_count_window();
}

void TrnAIMain::update()
{
    // In these cases the queue is not stepped either, so its last output stays as it was.
    if (mode == 0 || mode == 11 || mode == 18 || !own || own->get_control_mode() != 4) return;
    // Cleared anew in each update, so the count shows only while something sets it again every
    // frame.
    count_value = -1;
    ++update_count;
    ++frames;
    // Saved before update_status so that the old and new situation can be compared.
    prev_status = status;
    update_status();
    // Action 1, a list started by trn_ai_play_list, is exempt: it plays on through the test below,
    // which drops other actions.
    if (action != 1) {
        const RobDetail* opp = own->get_opponent();
        const uint32_t attr = opp ? *opp->get_hit_attr() : 0;
        if (attr & 0x405) {
            // The opponent's bit 0 together with bit 17 of its third motion flag word keeps the
            // action going; otherwise any of the bits 0x405 empties the queue and ends it. `opp`
            // is not null here, because attr would be 0 without it.
            const bool held = (attr & 1) && (opp->get_motion_flags()[2] & (1u << 17));
            if (!held) {
                queue.clear();
                reset_action();
            }
        }
    }
    // Cleared first so that only a request made during this update counts. It grants one further
    // pass, never a third.
    status &= ~kTrnRepeat;
    run();
    if (status & kTrnRepeat) {
        status &= ~kTrnRepeat;
        run();
    }
    // Stepped last, so input pushed by this update's action is already output in the same frame.
    queue.step();
}

void TrnAIMain::run()
{
    decide();
    TrnAIActCtx ctx{fighter, own, own ? own->get_opponent() : nullptr, this, uint8_t(fighter && own ? 1 : 0),
                    fighter ? fighter->chara_id : 21};
    // The action is read again each round, so a routine that switches the action and returns 1 has
    // the new one run at once. The limit holds per call, so an update with a repeat pass can reach
    // 16 routine runs.
    for (int32_t i = 0; i < kMaxRuns && ctx.run(action) == 1; ++i) {
    }
}

// The window object is freed and made again on each draw, which lets it follow the fighter and
// vanish on the first draw without a count.
void TrnAIMain::draw_count()
{
    free_count_window();
    if (count_value == -1) {
        count_pos[0] = count_pos[1] = count_pos[2] = 0.0f;
        return;
    }
    // A skeleton without bone 8 gives no place for the window: none is made.
    const MotMat4* bone = fighter && fighter->motion ? fighter->motion->get_bone_matrix(8) : nullptr;
    if (!bone) return;
    // The bone's place is the last column of its matrix, elements 3, 7 and 11.
    const prj::vecmath::Vector3<float> world{bone->m[3], bone->m[7], bone->m[11]};
    prj::vecmath::Vector3<float> screen{};
    camera_world_to_screen(&screen, &world, false);
    const float in[2] = {screen.x, screen.y};
    float at[2] = {};
    screen_mode_convert_pos(at, get_screen_mode()->mode, in, 9);
    // The shift is applied after the conversion, so the 90 is in the converted units. From (640,
    // 360) the window goes to (640, 270) with status bit 0x02, else to (730, 360) with side flag
    // 0x08, else to (550, 360).
    if (status & 0x02)
        at[1] -= 90.0f;
    else if (own && (*own->get_side_flags() & 0x08))
        at[0] += 90.0f;
    else
        at[0] -= 90.0f;
    count_pos[0] = at[0];
    count_pos[1] = at[1];
    count_pos[2] = screen.z;

    AetObjParam param;
    param.scene_id = 678;
    param.layer_name = "cunt_win";
    param.priority = 9;
    param.flags = AET_LOOP;
    param.sprite_layer = 2;
    param.position[0] = count_pos[0];
    param.position[1] = count_pos[1];
    param.position[2] = count_pos[2];
    count_window = aet_create_object(param);

    // The draw layer is shared state, so it is saved here and put back after printing; otherwise
    // later sprites would land on layer 2.
    const int32_t layer = spr_get_draw_layer();
    spr_set_draw_layer(2);
    app::PrintGCFont font(2);
    font.setSpacingType(0);
    font.setSizeWH(32.0f, 32.0f);
    app::PrintGC gc;
    gc.font = &font;
    gc.priority = 11;
    gc.resolution_mode = 9;
    gc.line_x = gc.cursor_x = count_pos[0];
    gc.line_y = gc.cursor_y = count_pos[1];
    gc.printf_flags(0x28, "%d", count_value);
    spr_set_draw_layer(layer);
}

// ---- the fighter chain and the input builder ----

void trn_ai_init()
{
    // Old dummies have to go first, because trn_ai_bind keeps an existing one and it would go on
    // pointing to its earlier fighter.
    clear_map();
    trn_state_ctrl_bind();
}

void trn_ai_bind(int32_t player, RobImpl* rob)
{
    if (!g_map || g_map->count(player)) return;  // an existing dummy is kept
    (*g_map)[player] = new TrnAIMain(rob);
}

void trn_ai_update()
{
    // Runs before the dummies, so a mode or setting it changes takes effect in the same frame.
    trn_state_ctrl_update();
    if (!g_map) return;
    for (auto& e : *g_map) e.second->update();
}

void trn_ai_dest()
{
    // The state control is unbound while the dummies are deleted and bound again once the map is
    // empty.
    trn_state_ctrl_unbind();
    clear_map();
    trn_state_ctrl_bind();
}

bool trn_ai_active(int32_t player)
{
    const TrnAIMain* ai = trn_ai_find(player);
    if (!ai || ai->mode == 0 || ai->mode == 11 || ai->mode == 18) return false;
    // In mode 10 the dummy drives the player only while an action runs; with action 0 the answer
    // is false. Other modes that pass the test above drive it even when idle.
    return ai->mode != 10 || ai->action != 0;
}

bool trn_ai_get_command(int32_t player, int32_t* word, uint8_t* side, uint8_t* own)
{
    const TrnAIMain* ai = trn_ai_find(player);
    // On false the output arguments are left untouched; on true any of them may be null.
    if (!ai || !ai->queue.recorded) return false;
    if (word) *word = ai->queue.output;
    if (side) *side = ai->queue.flag_a;
    if (own) *own = ai->queue.flag_b;
    return true;
}

uint32_t trn_ai_get_input_bits(int32_t player)
{
    const TrnAIMain* ai = trn_ai_find(player);
    return ai ? uint32_t(ai->queue.output) : 0;
}

int32_t trn_ai_query(int32_t player)
{
    const TrnAIMain* ai = trn_ai_find(player);
    return ai ? ai->extra1 : 0;
}

int32_t trn_ai_query2(int32_t player)
{
    const TrnAIMain* ai = trn_ai_find(player);
    return ai ? ai->extra2 : 0;
}

// ---- the training managers and menus ----

void trn_ai_set_mode(int32_t player, int32_t mode, int32_t index, int32_t expected_stance, uint8_t extra1,
                     uint8_t extra2)
{
    TrnAIMain* ai = trn_ai_find(player);
    if (!ai) return;
    // Has to come before the assignments below, since it clears the sequence index, the expected
    // stance and extra1.
    ai->reset(mode);
    if (mode == 10 || mode == 18) {
        static const int32_t kLevels[5] = {0, 8, 16, 23, 31};
        // Index 3 selects level 23; an index outside 0 to 4 selects level 0.
        if (ai->fighter) ai_set_level(int8_t(ai->fighter->player_index), index >= 0 && index < 5 ? kLevels[index] : 0);
        // reset has already run the replay-start hook, so the order is replay start, level, round
        // start, fight start.
        ai_round_and_fight_start();
    }
    ai->sequence_index = index;
    ai->expected_stance = expected_stance;
    ai->extra1 = extra1;
    ai->extra2 = extra2;
}

// A player without a dummy is ignored, so settings must be made after trn_ai_bind; the external
// order must also follow trn_ai_set_mode, whose reset puts it back to 0.
#define TRN_AI_SETTER(name, field)                                  \
    void name(int32_t player, int32_t value)                        \
    {                                                               \
        if (TrnAIMain* ai = trn_ai_find(player)) ai->field = value; \
    }
TRN_AI_SETTER(trn_ai_set_guard, guard)
TRN_AI_SETTER(trn_ai_set_reaction, reaction)
TRN_AI_SETTER(trn_ai_set_recovery, recovery)
TRN_AI_SETTER(trn_ai_set_throw_escape, throw_escape)
TRN_AI_SETTER(trn_ai_set_tech, tech)
TRN_AI_SETTER(trn_ai_set_rise_attack, rise_attack)
TRN_AI_SETTER(trn_ai_set_stun_mash, stun_mash)
TRN_AI_SETTER(trn_ai_set_crumple, crumple)
TRN_AI_SETTER(trn_ai_set_special_mash, special_mash)
TRN_AI_SETTER(trn_ai_set_ext_order, ext.order)
#undef TRN_AI_SETTER

void trn_ai_set_counter_kind(int32_t player, int32_t mask)
{
    TrnAIMain* ai = trn_ai_find(player);
    if (!ai) return;
    // Bit n switches kind n: mask 5 enables kinds 0 and 2 and disables the other four. Higher bits
    // are ignored.
    for (int32_t n = 0; n < 6; ++n) ai->counter_kinds[n] = uint8_t((mask >> n) & 1);
}

bool trn_ai_play_list(int32_t player, const TrnAICsw* list)
{
    TrnAIMain* ai = trn_ai_find(player);
    if (!ai) return false;
    // Pending input is dropped even when the list is then refused.
    ai->queue.clear();
    if (!list || list[0].frames <= 0) return false;
    ai->queue.push_list(list);
    ai->start_action(1);
    return true;
}

bool trn_ai_is_playing_list(int32_t player)
{
    const TrnAIMain* ai = trn_ai_find(player);
    return ai && ai->action == 1;
}

void trn_ai_add_ext_cmd(int32_t player, const TrnAICsw* list)
{
    TrnAIMain* ai = trn_ai_find(player);
    // A list beyond the eleventh is ignored without notice. Only the pointer is stored, so the
    // list must stay alive until the dummy's next reset.
    if (ai && list && ai->ext.lists.size() < 11) ai->ext.lists.push_back(list);
}

void trn_ai_reset_all()
{
    ai_replay_start();
    ai_round_and_fight_start();
    if (!g_map) return;
    for (auto& e : *g_map) {
        TrnAIMain& ai = *e.second;
        // reset_action leaves the queue alone, so it is emptied here; the mode and settings stay
        // and the dummy decides afresh at its next update.
        ai.queue.clear();
        ai.reset_action();
    }
}

void trn_ai_draw()
{
    if (!g_map) return;
    for (auto& e : *g_map) e.second->draw_count();
}
