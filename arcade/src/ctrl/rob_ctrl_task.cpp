// The per-player control tasks, their control blocks and the controller handle.
#include "arcade/src/ctrl/rob_ctrl_task.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/src/aet/debug_text.h"
#include "arcade/src/ctrl/ctrl_file.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "port/static_objects.h"

namespace {

constexpr int32_t kCmnMhdFile = 24;

StaticObject<TaskRobCtrl> g_tasks[2];
// Control switch of player 1, keep-slots switches of players 1 and 2, control switch of player 2.
uint8_t g_ctrl_word[4] = {1, 0, 0, 1};
uint8_t g_debug_display = 0;

bool valid_player(int32_t player) { return player == 0 || player == 1; }

// Does no range check: the caller must pass an offset of at most 116.
int32_t view_word(const RobCtrlStatus& status, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, status.view + offset, 4);
    return value;
}

// Adds the machine of a motion-header file when the file is loaded.
void add_mhd_machine(MonoStmGroup& stm, int32_t file_id)
{
    if (const ScriptImage* image = get_mhd_file_data(file_id))
        stm.add_machine(file_id, image, get_mhd_file_script_size(file_id));
}

}  // namespace

// Builds both tasks and puts the switches back to their starting values: control on for both
// players, keep-slots and the debug display off.
void static_objects_rob_ctrl()
{
    for (StaticObject<TaskRobCtrl>& task : g_tasks) task.construct();
    g_ctrl_word[0] = 1;
    g_ctrl_word[1] = 0;
    g_ctrl_word[2] = 0;
    g_ctrl_word[3] = 1;
    g_debug_display = 0;
}

TaskRobCtrl* get_rob_ctrl_task(int32_t player)
{
    // Null stands for a bad player number as well as for a task not constructed yet, so one null
    // test in the callers covers both.
    return valid_player(player) && g_tasks[player].built() ? g_tasks[player].ptr() : nullptr;
}

RobCtrlHandle* get_rob_ctrl_handle(int32_t player)
{
    TaskRobCtrl* task = get_rob_ctrl_task(player);
    return task ? task->handle : nullptr;
}

// The control switches sit at the two ends of the array, index 0 for player 0 and 3 for player 1,
// with the keep-slots switches at 1 and 2 between them.
bool rob_ctrl_enabled(int32_t player) { return valid_player(player) && g_ctrl_word[player == 0 ? 0 : 3] != 0; }
void set_rob_ctrl_enabled(int32_t player, bool on)
{
    if (valid_player(player)) g_ctrl_word[player == 0 ? 0 : 3] = on ? 1 : 0;
}
bool rob_ctrl_keep_slots(int32_t player) { return valid_player(player) && g_ctrl_word[1 + player] != 0; }
void set_rob_ctrl_keep_slots(int32_t player, bool on)
{
    if (valid_player(player)) g_ctrl_word[1 + player] = on ? 1 : 0;
}
bool rob_ctrl_debug_display() { return g_debug_display != 0; }
void set_rob_ctrl_debug_display(bool on) { g_debug_display = on ? 1 : 0; }

// ---- the key history ----

void reset_key_history(CtrlKeyHistory& history)
{
    history.index = 0;
    history.last_mask = 0;
    // Count -1 marks an entry as unused, and disp() prints only an empty row for it.
    for (CtrlKeyEntry& e : history.entries) e = CtrlKeyEntry{0, -1, 0, -1, 0, {0, 0, 0, 0, 0}};
}

int32_t ctrl_key_state(const RobInputMap& map, const RobInputRecord& record)
{
    // Keeps bits 0 to 5, 8 and 9, so a change in any other bit does not start a new history entry.
    return map.add_relative_bits(record.word) & 0x33f;
}

void note_key_history(CtrlKeyHistory& history, const RobInputMap& map, const RobController& controller)
{
    const RobInputRecord& newest = map.ring[map.get_head() & 63];
    const int32_t state = ctrl_key_state(map, newest);
    // A new entry starts only when the key state changes; otherwise the current one goes on
    // counting. Keys held for ten frames make one entry with count 10. The index wraps at 32, so
    // the newest entry overwrites the oldest.
    if (state != history.last_mask) {
        history.index = (history.index + 1) & 31;
        history.entries[history.index] = CtrlKeyEntry{0, -1, state, 0, -1, {0, 0, 0, 0, 0}};
        history.last_mask = state;
    }
    CtrlKeyEntry& e = history.entries[history.index];
    // An unused entry that continues has count -1: it notes no press.
    if (e.count >= 0 && e.count < 5) e.inputs[e.count] = newest.buffered & 0x33f;
    // Stops at 9999, the widest number that fits the four columns disp() prints it in.
    if (e.count < 9999) ++e.count;
    int32_t request[7];
    controller.request.read(request);
    const int32_t kind = request[0];
    // Kinds 0, 2, 3 and 14 are not noted, so the entry keeps the last other kind posted while the
    // same keys were held.
    if (kind != 0 && kind != 2 && kind != 3 && kind != 14) e.kind = kind;
    switch (kind) {
    case 1: case 4: case 6: case 7: case 8: case 12: case 20: case 21:
        // For these kinds the first request value is kept, and disp() looks it up as a motion
        // name.
        e.value = request[1];
        break;
    default:
        break;
    }
    if (controller.ctrl_flags & 4) e.command_frame = controller.nuke_base;
}

// ---- the block ----

TaskRobCtrl::~TaskRobCtrl()
{
    // The block goes before the handle because free_block() still writes to the handle.
    free_block();
    delete handle;
    handle = nullptr;
}

void TaskRobCtrl::build_block()
{
    auto* b = new RobCtrlBlock{};
    // Stays 0 until everything below is in place; ctrl() does not touch a block that is not
    // active.
    b->active = 0;
    block = b;
    if (handle) {
        // The handle outlives the block. Each rebuild points it at the new block and controller,
        // so callers can keep the same handle across restarts.
        handle->block = b;
        handle->controller = &b->controller;
    }
    RobController& c = b->controller;
    RobManagement* manager = get_rob_management();
    c.player = uint8_t(player);
    c.rob = manager ? manager->get_rob(player) : nullptr;
    c.node_list.previous_copy = &b->previous_state;
    b->map = new RobInputMap;
    b->map->init(b->ring);
    c.input_map = b->map;
    c.stm = new MonoStmGroup;
    const ScriptImage* program = get_ctrl_file_data(player);
    const uint64_t size = get_ctrl_file_size(player);
    // The player's control file serves twice: as the main program and as machine -1, from which
    // the follow-up slot starts its scripts.
    c.stm->set_main(program, size);
    c.stm->add_machine(-1, program, size);
    add_mhd_machine(*c.stm, kCmnMhdFile);
    // Motion-header machines are added for this player's character first and then for the
    // opponent's. A missing row or a file that is not loaded is passed over.
    for (const int32_t p : {player, 1 - player}) {
        const RobCharaData* row = manager ? manager->get_chara_data(p) : nullptr;
        if (row) add_mhd_machine(*c.stm, row->mot_file_a);
    }
    // Until this is set, a post cannot reach the cancel and follow-up slots.
    c.request.set_owner(&c);
    reset_key_history(b->history);
    b->active = 1;
}

bool TaskRobCtrl::free_block()
{
    // Runs even when there is no block, so the handle never keeps pointers to one and its getters
    // return their fallback values. That also makes a second call harmless, as when the task ends
    // after close_rob_control().
    if (handle) {
        handle->block = nullptr;
        handle->controller = nullptr;
    }
    if (!block) return true;
    reset_key_history(block->history);
    delete block->controller.stm;
    delete block->map;
    // previous_state is a copy of the controller and holds the same two pointers, so both are
    // cleared once the objects are deleted.
    block->controller.stm = block->previous_state.stm = nullptr;
    block->controller.input_map = block->previous_state.input_map = nullptr;
    block->active = 0;
    delete block;
    block = nullptr;
    return true;
}

bool TaskRobCtrl::init()
{
    build_block();
    return true;
}

bool TaskRobCtrl::dest() { return free_block(); }

bool TaskRobCtrl::ctrl()
{
    if (!block || !block->active) return true;
    if (!rob_ctrl_enabled(player)) return false;
    RobController& c = block->controller;
    // Mode 0 posts a kind 2 request every frame and mode 1 posts nothing. Both return before the
    // status, the input and the key history are updated.
    if (c.control_mode == 0) {
        c.request.post_kind2(0);
        return false;
    }
    if (c.control_mode == 1) {
        c.request.clear();
        return false;
    }
    RobInputMap& map = *c.input_map;
    // Taken before the request is cleared, so the copy still holds last frame's request, status
    // and slots. The node list reaches it through previous_copy.
    block->previous_state = c;
    c.request.clear();
    if (c.rob) {
        c.self_status.refresh(c.rob);
        // Without an opponent refresh() changes nothing, and opp_status keeps its last values.
        c.opp_status.refresh(c.rob->opponent);
    }
    // Stepped before decide(), so a follow-up triggered since the last frame is already running
    // when this frame's choice is made.
    c.follow_slot.step(&c);
    // When the bit is clear, the list from an earlier frame stays in use.
    if (c.self_status.flag_bits_b[1] & 2)
        set_node_list(c.node_list, c.self_status.command_owner, c.self_status.command_list);
    map.tick_mark2(&c.self_status);
    // Mode 2 runs the whole step but with the input map frozen. The state is chosen before
    // build_input() so that it holds for this frame.
    if (c.control_mode == 2 || (c.self_status.state_bits & 1))
        map.freeze();
    else
        map.unfreeze();
    c.build_input();
    // Which lever bit means up (relative bit 10) and which down (bit 13) for the scripts.
    const int32_t up = map.relative_to_lever(1 << 10), down = map.relative_to_lever(1 << 13);
    std::memcpy(c.self_status.view + 8, &up, 4);
    std::memcpy(c.self_status.view + 12, &down, 4);
    if (c.decide()) c.act();
    // Comes after act() so that the entry notes the request posted in this same frame.
    note_key_history(block->history, map, c);
    return false;
}

void TaskRobCtrl::disp()
{
    if (!g_debug_display || !block) return;
    const CtrlKeyHistory& h = block->history;
    dbg_text_locate(3 + 45 * player, 12);
    // Starts one past the newest entry, which is the oldest, and reaches the newest at i = 32.
    // Unused entries still print a line break, so the newest is always on the bottom row.
    for (int32_t i = 1; i <= 32; ++i) {
        const CtrlKeyEntry& e = h.entries[(h.index + i) & 31];
        if (e.count != -1) {
            std::string lever;
            static const struct {
                int32_t bit;
                const char* name;
            } kLevers[4] = {{0x10, "U"}, {0x20, "D"}, {0x100, "F"}, {0x200, "B"}};
            // Lever letters are added in table order, so 0x120 prints as DF. The plus sign appears
            // only when there is both a lever letter and a button name.
            for (const auto& l : kLevers)
                if (e.mask & l.bit) lever += l.name;
            const char* buttons = input_button_name(uint32_t(e.mask & 15));
            char text[32];
            if (e.mask == 0)
                std::snprintf(text, sizeof(text), "0");
            else
                std::snprintf(text, sizeof(text), "%s%s%s", lever.c_str(),
                              !lever.empty() && buttons[0] ? "+" : "", buttons);
            dbg_text_printf("%4d:%-8s", int(e.count), text);
            if (e.kind != 0) dbg_text_printf("%02d", int(e.kind));
            if (e.command_frame >= 0) dbg_text_printf("[NC%d]", int(e.command_frame));
            if (e.value != -1) {
                const char* name = get_mot_name(uint32_t(e.value));
                dbg_text_printf(" %s", name ? name : "");
            }
        }
        dbg_text_printf("\n");
    }
}

// ---- opening and closing ----

RobCtrlHandle* open_rob_control(int32_t player)
{
    TaskRobCtrl* task = get_rob_ctrl_task(player);
    if (!task) return nullptr;
    // Set before the task starts, because build_block() uses it to pick the files and the fighter.
    task->player = player;
    // An open control is returned as it is, without starting the task a second time.
    if (task->handle) return task->handle;
    // Created before the task starts so that build_block() finds it and can link it. Until then
    // its controller is null and the getters return their fallbacks.
    task->handle = new RobCtrlHandle;
    start_task(task, "ROB_CONTROL");
    set_task_multi_step(task, 1);
    return task->handle;
}

void close_rob_control(int32_t player)
{
    TaskRobCtrl* task = get_rob_ctrl_task(player);
    if (!task) return;
    // The block goes at once: its machines point into the control and motion-header files,
    // which the fighter loader may release before the task's end has run.
    task->free_block();
    kill_task(task);
    // Comes after free_block(), which still writes to the handle. Pointers to the handle kept
    // elsewhere are invalid from here on.
    delete task->handle;
    task->handle = nullptr;
}

void restart_rob_control(int32_t player)
{
    TaskRobCtrl* task = get_rob_ctrl_task(player);
    if (!task) return;
    // Read before the block is freed, since free_block() clears the controller the mode is read
    // from. Without a handle the mode becomes 1, which posts nothing.
    const int32_t mode = task->handle ? task->handle->get_control_mode() : 1;
    if (task->block && task->block->active) {
        task->free_block();
        task->build_block();
    }
    if (task->block) task->block->controller.control_mode = mode;
}

void reset_rob_control(int32_t player)
{
    TaskRobCtrl* task = get_rob_ctrl_task(player);
    if (!task || !task->block || !task->block->active) return;
    // Rebuilds the block as restart_rob_control() does but does not carry the control mode over,
    // so the new controller starts with its initial mode.
    task->free_block();
    task->build_block();
}

// Returns the scripts and both slots to their start without rebuilding the block. The input map,
// the status and the request are not touched.
void restart_controller(RobController* c)
{
    if (!c || !c->stm) return;
    c->stm->restart_main();
    c->cancel_slot.clear();
    c->follow_slot.reset(c, false);
    c->stm->stop_all(0);
}

// ---- the handle ----

int32_t RobCtrlHandle::get_control_mode() const { return controller ? controller->control_mode : 1; }
bool RobCtrlHandle::is_mode4() const { return controller && controller->control_mode == 4; }
void RobCtrlHandle::set_control_mode(int32_t mode)
{
    if (controller) controller->control_mode = mode;
}

void RobCtrlHandle::get_request(int32_t* out) const
{
    if (!out) return;
    // The caller's array must hold seven values; without a controller all seven are set to 0, just
    // as when nothing is pending.
    if (controller)
        controller->request.read(out);
    else
        std::memset(out, 0, 7 * sizeof(int32_t));
}

namespace {

const RobInputRecord* head_record(RobController* c)
{
    if (!c || !c->input_map) return nullptr;
    // Moves the cursor that the idle handlers also read from, so each getter built on this
    // function leaves it at the newest record.
    c->input_map->cursor_to_head();
    return c->input_map->cursor_record();
}

}  // namespace

uint32_t RobCtrlHandle::get_input()
{
    const RobInputRecord* r = head_record(controller);
    return r ? uint32_t(r->word) : 0;
}
uint32_t RobCtrlHandle::get_input_word1()
{
    const RobInputRecord* r = head_record(controller);
    return r ? uint32_t(r->buffered) : 0;
}
uint32_t RobCtrlHandle::get_input_word2()
{
    const RobInputRecord* r = head_record(controller);
    return r ? uint32_t(r->released) : 0;
}
uint8_t RobCtrlHandle::get_input_flag2()
{
    const RobInputRecord* r = head_record(controller);
    return r ? uint8_t((r->extra >> 2) & 1) : 0;
}
uint8_t RobCtrlHandle::get_input_flag3()
{
    const RobInputRecord* r = head_record(controller);
    return r ? uint8_t((r->extra >> 3) & 1) : 0;
}
int32_t RobCtrlHandle::get_previous_input()
{
    if (!controller || !controller->input_map) return 0;
    // Leaves the shared cursor on the previous record.
    controller->input_map->cursor_to_previous();
    return controller->input_map->cursor_record()->word;
}
int32_t RobCtrlHandle::to_relative_keys(int32_t word) const
{
    return controller && controller->input_map ? controller->input_map->add_relative_bits(word) : word;
}
void RobCtrlHandle::test_cmd_flag(int32_t mask)
{
    if (controller) controller->follow_slot.trigger(mask);
}
// No control command, request or slot of the controller names one of the fighter's 64
// command bits, so the set is empty every frame: the contact check's exception and the throw
// follow-up, which test it, do not apply to a fighter under this controller.
uint64_t RobCtrlHandle::get_cmd_bits() const { return 0; }
void RobCtrlHandle::clear_mark2_window()
{
    if (controller && controller->input_map) controller->input_map->clear_mark2_window();
}
void RobCtrlHandle::clear_escape_counters()
{
    if (controller) controller->nuke_base = controller->nuke_count = controller->nuke_max = 0;
}
void RobCtrlHandle::on_motion_start_cancel()
{
    if (controller) controller->follow_slot.on_motion_start();
}
void RobCtrlHandle::follow_drop_unstarted()
{
    if (controller) controller->follow_slot.drop_if_not_started();
}
bool RobCtrlHandle::is_follow_running() const { return controller && controller->follow_slot.state == 4; }
void RobCtrlHandle::resume_bit(int32_t bit)
{
    if (controller && controller->stm) controller->stm->resume_all(bit);
}
void RobCtrlHandle::clear_ctrl_flag1()
{
    if (controller) controller->ctrl_flags &= ~2;
}
uint8_t RobCtrlHandle::get_flag_bit0() const { return controller ? uint8_t(controller->ctrl_flags & 1) : 0; }
uint8_t RobCtrlHandle::get_flag_bit1() const { return controller ? uint8_t((controller->ctrl_flags >> 1) & 1) : 0; }
// This bit comes from flags, while the two getters above read ctrl_flags.
uint8_t RobCtrlHandle::get_flag_bit3() const { return controller ? uint8_t((controller->flags >> 3) & 1) : 0; }
int32_t RobCtrlHandle::get_last_post_motion() const
{
    return controller && controller->stm ? controller->stm->get_last_post_motion() : -1;
}
int32_t RobCtrlHandle::get_transitions() const { return controller && controller->stm ? controller->stm->transitions : 0; }
void RobCtrlHandle::add_vm_counter()
{
    if (controller && controller->stm) ++controller->stm->transitions;
}
// A missing controller or script group counts as halted.
bool RobCtrlHandle::is_vm_halted() const { return !controller || !controller->stm || controller->stm->all_stopped(); }
bool RobCtrlHandle::get_vm_node_flag() const { return controller && controller->stm && controller->stm->last_waits(); }
// Reads the same view word as get_script_value(); only the result without a controller differs, 0
// here and -1 there. build_view() skips these bytes, so a value from set_mhd_value() stays until
// it is written again or the block is rebuilt.
int32_t RobCtrlHandle::get_mhd_value() const { return controller ? view_word(controller->self_status, 16) : 0; }
int32_t RobCtrlHandle::get_script_value() const { return controller ? view_word(controller->self_status, 16) : -1; }
void RobCtrlHandle::set_mhd_value(int32_t value)
{
    if (controller) std::memcpy(controller->self_status.view + 16, &value, 4);
}
uint8_t RobCtrlHandle::get_chgov_flag(int32_t index) const
{
    return controller && index >= 0 && index <= 3 ? controller->chgov_flags[index] : 0;
}
void RobCtrlHandle::set_chgov_flag(int32_t index, uint8_t value)
{
    if (controller && index >= 0 && index <= 3) controller->chgov_flags[index] = value;
}

void RobCtrlHandle::on_rob_event(int32_t kind)
{
    RobController* c = controller;
    if (!c || !c->stm || !c->input_map) return;
    // Kind 0 restarts everything and drops both input marks. Kind 1 does the same but does not
    // reset the follow-up slot, and kind 2 is like 0 but keeps the mark 2 window. Kinds 3 and 4
    // each empty one slot, and other numbers do nothing.
    switch (kind) {
    case 0:
        restart_controller(c);
        c->input_map->mark1 = -1;
        c->input_map->clear_mark2_window();
        break;
    case 1:
        c->stm->restart_main();
        c->stm->stop_all(0);
        c->input_map->mark1 = -1;
        c->input_map->clear_mark2_window();
        c->cancel_slot.clear();
        break;
    case 2:
        restart_controller(c);
        c->input_map->mark1 = -1;
        break;
    case 3:
        c->cancel_slot.clear();
        break;
    case 4:
        c->follow_slot.reset(c, false);
        break;
    default:
        break;
    }
}
