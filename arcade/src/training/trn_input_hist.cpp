// The training HUD's input history tasks.
#include "arcade/src/training/trn_input_hist.h"

#include <cstdarg>
#include <cstdio>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_ctrl_disp.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "port/static_objects.h"

namespace {

// Records each player's input byte into a ring of changes and draws it two ways: as a lever with
// lit buttons, and as up to nine lines of glyphs and frame counts. Each control step records
// first, then updates the lever and the list panel from the same state; drawing later reads the
// panel's layout for its anchor. Tasks 0 and 1 follow the players and task 2 the demonstration,
// which stops the other two while it runs. They must be constructed by
// static_objects_trn_input_hist before the entry points use them.
StaticObject<TaskInputHist> g_tasks[3];

struct Direction {
    uint32_t bits;
    const char* marker;
    const char* glyph;
};
// The high four bits are directions and diagonals are their sums: 0x20 is "2" and 0x40 is "4", so
// 0x60 is "1". Opposite pairs such as 0x30 match no entry.
constexpr Direction kDirections[8] = {
    {0x60, "1", "\xEE\x80\x9D"}, {0x20, "2", "\xEE\x80\x9E"}, {0xA0, "3", "\xEE\x80\x9F"}, {0x40, "4", "\xEE\x80\xA0"},
    {0x80, "6", "\xEE\x80\xA1"}, {0x50, "7", "\xEE\x80\xA2"}, {0x10, "8", "\xEE\x80\xA3"}, {0x90, "9", "\xEE\x80\xA4"},
};
#define TRN_P "\xEE\x80\x9A"
#define TRN_K "\xEE\x80\x9B"
#define TRN_G "\xEE\x80\x9C"
// Indexed by the low three bits: 1 is G, 2 is P and 4 is K. Each column is one glyph or two
// spaces, so input 3 shows P, a gap, then G.
const char* const kButtons[8] = {"      ",         "    " TRN_G,      TRN_P "    ",      TRN_P "  " TRN_G,
                                 "  " TRN_K "  ", "  " TRN_K TRN_G, TRN_P TRN_K "  ", TRN_P TRN_K TRN_G};

const Direction* direction_of(uint32_t input)
{
    for (const Direction& d : kDirections)
        if (d.bits == (input & 0xF0)) return &d;
    return nullptr;
}

constexpr uint32_t kTextColor = 0xFFD0C8C6;
// With red in the low byte this is opaque yellow, which sets the counts of held inputs apart from
// the other text.
constexpr uint32_t kCountColor = 0xFF00FFFF;

const char* side_name(uint32_t side, const char* left, const char* right) { return side ? right : left; }

}  // namespace

const char* trn_lever_marker(uint32_t input)
{
    const Direction* d = direction_of(input);
    return d ? d->marker : "5";
}

const char* trn_lever_glyph(uint32_t input)
{
    const Direction* d = direction_of(input);
    return d ? d->glyph : "";
}

const char* trn_button_glyphs(uint32_t input) { return kButtons[input & 7]; }

void TrnButEffBuf::release()
{
    // Zeroing the id makes a second call harmless, which matters because slot reuse, free_effects
    // and the destructor all end up here.
    if (id) aet_free_object(id);
    id = 0;
}

// ---- the glyph list printer ----

void TrnCmdPrintGC::drawLine(uint32_t flags, const char16_t* begin, const char16_t* end, float* out_width,
                             float* out_height)
{
    // The sizes are zeroed before the early return, so a caller gets 0 by 0 when there is no font
    // or a scale is zero.
    if (out_width) *out_width = 0.0f;
    if (out_height) *out_height = 0.0f;
    const app::PrintGCFont* f = font;
    if (!f || f->scale_x == 0.0f || f->scale_y == 0.0f) return;
    const size_t first = vertices.size();
    // The pen runs in unscaled glyph units, so the spacing is divided by the scale here and
    // regains its size when the width is multiplied below.
    const float spacing = f->character_spacing / f->scale_x;
    float pen = 0.0f;
    char16_t previous = 0;
    for (const char16_t* p = begin; p < end; ++p) {
        const char16_t code = *p;
        // Control characters take no width, but they still count as the previous character, so the
        // next glyph gets its spacing.
        if (code < 32 || code == 127) {
            previous = code;
            continue;
        }
        const app::CharMetrics m = f->getCharMetrics(code);
        if (previous != 0) pen += spacing;
        // A glyph over the limit is counted as dropped, yet the pen still moves on, so the
        // reported width stays that of the full text.
        if (vertices.size() / 4 < kMaxQuads) {
            float tx = m.tex_x, ty = m.tex_y, tw = m.width, th = m.height;
            // Samples from texel centres to keep neighbouring glyphs out: a cell at 48 with width
            // 24 is read from 48.5 with width 23. The quad on screen keeps its full size.
            if (flags & app::kPrintTexelInset) {
                tx += 0.5f;
                ty += 0.5f;
                tw -= 1.0f;
                th -= 1.0f;
            }
            // The icon glyphs keep their own colours: white with the print alpha.
            const bool icon = code >= 0xE000 && code <= 0xE029;
            const uint8_t c[4] = {icon ? uint8_t(255) : color[0], icon ? uint8_t(255) : color[1],
                                  icon ? uint8_t(255) : color[2], color[3]};
            const float x0 = pen - m.offset, x1 = x0 + m.width, y0 = 0.0f, y1 = f->glyph_height;
            const SprArgs::Quad q[4] = {{x0, y0, 0.0f, tx, ty, {c[0], c[1], c[2], c[3]}},
                                        {x1, y0, 0.0f, tx + tw, ty, {c[0], c[1], c[2], c[3]}},
                                        {x1, y1, 0.0f, tx + tw, ty + th, {c[0], c[1], c[2], c[3]}},
                                        {x0, y1, 0.0f, tx, ty + th, {c[0], c[1], c[2], c[3]}}};
            vertices.insert(vertices.end(), q, q + 4);
        } else {
            ++dropped;
        }
        pen += m.advance;
        previous = code;
    }
    const float width = pen * f->scale_x;
    const float height = f->display_height;
    // The start is taken before the cursor moves. With the cursor at 100 and a width of 30,
    // advancing draws from 100 and leaves the cursor at 130, while right alignment draws from 70
    // and leaves it at 100. If both flags are set, advancing wins.
    float x = cursor_x;
    if (flags & app::kPrintAdvance)
        cursor_x += width;
    else if (flags & app::kPrintRight)
        x -= width;
    // Only this call's vertices are scaled and moved; those before `first` already stand in screen
    // units.
    for (size_t i = first; i < vertices.size(); ++i) {
        vertices[i].x = x + vertices[i].x * f->scale_x;
        vertices[i].y = cursor_y + vertices[i].y * f->scale_y;
    }
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
}

void TrnCmdPrintGC::flush(std::vector<SprArgs>* capture)
{
    if (!vertices.empty() && font) {
        SprArgs args;
        args.id = int32_t(font->getSpriteId());
        args.priority = priority;
        args.resolution_mode = args.size_resolution_mode = 9;
        if (capture) {
            // The captured record carries the sprite id, priority and resolution modes, and is
            // taken before any vertices are attached.
            capture->push_back(args);
        } else {
            args.set_vertices(vertices.data(), vertices.size());
            spr_put(args);
        }
    }
    // Must stay after spr_put, because the arguments were given a pointer into this list. It also
    // empties the list when there is no font.
    vertices.clear();
}

// ---- the task ----

TaskInputHist::TaskInputHist() { clear_all(); }

TaskInputHist::~TaskInputHist()
{
    delete lever;
    delete list;
}

void TaskInputHist::clear()
{
    ring_index = last_input = new_presses = 0;
    // A fresh entry has frames at -1, which draw_list takes as an empty slot.
    for (TrnInputHistEntry& e : entries) e = TrnInputHistEntry{};
}

void TaskInputHist::free_effects()
{
    for (TrnButEffBuf& e : effects) e.release();
    effect_index = 0;
}

void TaskInputHist::clear_all()
{
    clear();
    free_effects();
}

bool TaskInputHist::init()
{
    clear_all();
    if (!lever) lever = new TrnAet(672);
    if (!list) list = new TrnAet(672);
    set_task_multi_step(this, 1);
    return true;
}

void TaskInputHist::record(int32_t input_word)
{
    const uint32_t input = uint32_t(input_word) & 0xFF;
    // Keeps the bits that are on now and were off before: 0x02 followed by 0x06 gives 0x04.
    const uint32_t pressed = input & ~last_input;
    // Only a change opens a new entry; an unchanged input just lengthens the current one.
    if (input != last_input) {
        ring_index = (ring_index + 1) % kRing;
        TrnInputHistEntry& e = entries[ring_index];
        e.frames = 0;
        e.input = int32_t(input);
        e.new_presses = int32_t(pressed);
        e.prev_input = int32_t(last_input);
        last_input = input;
    }
    TrnInputHistEntry& e = entries[ring_index];
    // A new entry starts at 0 and is counted at once, so an input held for one step shows 1. The
    // cap keeps the count within the three digits the list prints.
    if (e.frames < 999) ++e.frames;
    new_presses = pressed;
    // Directions sit in the high four bits, so moving the lever alone makes no sound.
    if (press_sound && (pressed & 0x0F)) play_sound("button09_19");
}

bool TaskInputHist::ctrl()
{
    // The idle player value 2 gives no handle, so nothing is recorded.
    if (RobCtrlHandle* h = player < 2 ? get_rob_ctrl_handle(int32_t(player)) : nullptr) record(int32_t(h->get_input()));
    if (lever) update_lever_display(true);
    if (list) update_list_panel();
    return false;
}

bool TaskInputHist::dest()
{
    set_task_multi_step(this, 0);
    delete lever;
    delete list;
    // Cleared so that the next init builds both layers again and the destructor has nothing left
    // to delete.
    lever = list = nullptr;
    clear_all();
    player = 2;
    side = 0;
    show_lever = show_list = press_sound = 0;
    return true;
}

void TaskInputHist::disp()
{
    if (!show_list) return;
    // The draw layer is shared state, so it is put back after the list is drawn.
    const int32_t layer = spr_get_draw_layer();
    spr_set_draw_layer(2);
    draw_list();
    spr_set_draw_layer(layer);
}

void TaskInputHist::update_lever_display(bool with_effects)
{
    if (!show_lever) {
        lever->stop_all();
        free_effects();
        return;
    }
    // The base and its looping effect are started only when absent; starting them on every step
    // would keep them at their first frame.
    if (!lever->is_visible_key(0)) {
        lever->play_keyed_layer(0, side_name(side, "lever_base_1p", "lever_base_2p"), 5, 0x10000, nullptr, nullptr,
                                3);
        lever->play_markers_layer(side_name(side, "lev_mark_eff_1p", "lev_mark_eff_2p"), 5, 0x10000, "loop_st",
                                  "loop_en", 3);
    }
    const char* digit = trn_lever_marker(last_input);
    // The digit is both the start and the end marker, so the layer holds the single pose of that
    // direction.
    lever->play_keyed_layer(1, side_name(side, "lever_1p", "lever_2p"), 5, 0x20000, digit, digit, 3);
    static const Button kButtonsOfDisplay[3] = {
        {0x02, 3, "p_st", "p_stay", {"p_on_1p", "p_on_2p"}, {"p_hit_eff_1p", "p_hit_eff_2p"}},
        {0x04, 4, "p_st", "p_stay", {"k_on_1p", "k_on_2p"}, {"k_hit_eff_1p", "k_hit_eff_2p"}},
        {0x01, 5, "g_st", "g_stay", {"g_on_1p", "g_on_2p"}, {"g_hit_eff_1p", "g_hit_eff_2p"}},
    };
    for (const Button& b : kButtonsOfDisplay) update_button(b, with_effects);
    // Frees the effects whose animation has ended; the others keep their slots until the ring
    // comes round.
    for (TrnButEffBuf& e : effects)
        if (e.id && aet_get_object_end(e.id)) e.release();
}

void TaskInputHist::update_button(const Button& b, bool with_effects)
{
    // The new presses stay set until the next record, so a refresh outside the control step passes
    // false to avoid starting the same effect twice.
    if ((new_presses & b.bit) && with_effects) {
        TrnButEffBuf& slot = effects[effect_index];
        // The ten slots are used in turn, so an eleventh press cuts off the oldest effect if it is
        // still playing.
        slot.release();
        const float start = aet_get_marker_frame(672, b.effect[side ? 1 : 0], b.start);
        const float end = aet_get_marker_frame(672, b.effect[side ? 1 : 0], b.end);
        AetObjParam param;
        param.scene_id = 672;
        param.layer_name = b.effect[side ? 1 : 0];
        param.priority = 5;
        param.flags = 0x20000;
        param.sprite_layer = 3;
        param.start_frame = start;
        param.end_frame = end;
        slot.id = aet_create_object(param);
        effect_index = (effect_index + 1) % 10;
    }
    // The light follows the held bit, not the press, and is started only when not yet visible, so
    // holding a button does not restart it.
    if (!(last_input & b.bit))
        lever->stop_key(b.key);
    else if (!lever->is_visible_key(b.key))
        lever->play_keyed_layer(b.key, b.light[side ? 1 : 0], 5, 0x20000, nullptr, nullptr, 3);
}

void TaskInputHist::update_list_panel()
{
    if (!show_list) {
        list->stop_all();
        return;
    }
    const char* panel = side_name(side, "input_lev_left", "input_lev_right");
    if (!list->is_visible_key(9)) list->play_keyed(9, panel, 5, 0x20000, nullptr, nullptr);
    // Evaluated anew on each step, because draw_list looks up its anchor in this layout.
    list->layout.clear();
    list->eval_layout(panel, -1.0f);
}

void TaskInputHist::draw_list()
{
    if (!list) return;
    const LayerStatus* anchor =
        aet_layout_find(list->layout, side_name(side, "p_input_lev_left_lt", "p_input_lev_right_rt"));
    if (!anchor) return;
    app::PrintGCFont font(1);
    font.setSpacingType(0);
    font.setSize(24.0f);
    font.character_spacing = 0.0f;
    const float pitch = 24.0f;
    TrnCmdPrintGC gc;
    gc.font = &font;
    gc.priority = 5;
    const uint32_t align = side ? app::kPrintRight : app::kPrintAdvance;
    auto print = [&](float x, float y, uint32_t color, uint32_t flags, const char* format, ...) {
        char text[64];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // Captured text returns before the printer is touched, so the cursor does not move; the x
        // of the glyphs below allows for that.
        if (capture_text) {
            capture_text->push_back({text, x, y, color, flags});
            return;
        }
        trn_abgr_to_bytes(color, gc.color);
        gc.cursor_x = gc.line_x = x;
        gc.cursor_y = gc.line_y = y;
        gc.printString(flags, text, -1);
    };
    int32_t line = 0;
    bool previous_input = false;
    uint32_t idx = ring_index;
    // Walks from the newest entry to the oldest; adding 31 modulo 32 steps back, so index 0 goes
    // to 31.
    for (int32_t n = 0; n < kRing && line <= 8; ++n, idx = (idx + kRing - 1) % kRing) {
        const TrnInputHistEntry& e = entries[idx];
        const float y = anchor->position[1] + float(8 - line) * pitch;
        if (e.frames == -1) {
            ++line;
            previous_input = false;
            continue;
        }
        // A neutral entry does not start a line of its own after an input. Neutral for 5 steps and
        // then a direction for 12 share one line, with 5 in the first column and 12 in the second;
        // the line is then closed.
        if (e.input == 0) {
            print(anchor->position[0], y, kTextColor, align, "%3d", e.frames);
            ++line;
            previous_input = false;
            continue;
        }
        // Two inputs with no neutral between them need separate lines, so the older one moves up
        // before it is drawn.
        if (previous_input && ++line > 8) break;
        const float at = anchor->position[1] + float(8 - line) * pitch;
        if (line < 8) {
            // What continues from the older entry: the lever, then P, K and G.
            const uint32_t input = uint32_t(e.input), prev = uint32_t(e.prev_input), fresh = uint32_t(e.new_presses);
            std::string cols;
            // A square means the input was already held in the older entry. For 0x82 after 0x80
            // the lever gets a square and P stays blank, because P is new.
            const bool lever_held = (input & 0xF0) && (input & 0xF0) == (prev & 0xF0) && !(fresh & 0xF0);
            cols += lever_held ? "\xE2\x96\xA0" : "  ";
            for (const uint32_t bit : {0x02u, 0x04u, 0x01u}) cols += (input & bit) && !(fresh & bit) ? "\xE2\x96\xA0" : "  ";
            // The seven spaces match the width of the count text, which puts the squares in the
            // glyph columns; on the right side the order is mirrored.
            const std::string marker = side ? cols + "       " : "       " + cols;
            // Half a pitch up places the squares midway between this line and the older one above.
            print(anchor->position[0], at - pitch / 2.0f, kTextColor, align, "%-8s", marker.c_str());
        }
        char text[32];
        // Without a direction the first field becomes two spaces, so the buttons keep their
        // columns.
        std::snprintf(text, sizeof text, "%2s%s", trn_lever_glyph(uint32_t(e.input)),
                      trn_button_glyphs(uint32_t(e.input)));
        if (side == 0) {
            print(anchor->position[0], at, kCountColor, align, "    %3d", e.frames);
            // Printing the count has moved the cursor past it, and the glyphs continue there.
            // Captured text leaves the cursor alone, so seven display widths, one per character of
            // the count text, stand in.
            print(capture_text ? anchor->position[0] + 7.0f * font.display_width : gc.cursor_x, at, kTextColor, align,
                  "%-8s", text);
        } else {
            print(anchor->position[0], at, kCountColor, align, "%3d    ", e.frames);
            print(anchor->position[0] - 3.5f * font.display_width, at, kTextColor, align, "%-8s", text);
        }
        previous_input = true;
    }
    // All lines go out here as one sprite draw; until now they were only collected.
    gc.flush();
}

// ---- entry points ----

void static_objects_trn_input_hist()
{
    for (StaticObject<TaskInputHist>& t : g_tasks) t.construct();
}

TaskInputHist* get_input_hist_task(int32_t index)
{
    // The built check gives null instead of a pointer to a task not yet constructed.
    return index >= 0 && index < 3 && g_tasks[index].built() ? g_tasks[index].ptr() : nullptr;
}

namespace {
void start_player(int32_t i, uint32_t side)
{
    TaskInputHist& t = g_tasks[i].get();
    // The fields are set before the task starts, since its first control step reads the player.
    // Both displays stay off until a later call turns them on.
    t.player = uint32_t(i);
    t.side = side;
    t.show_lever = t.show_list = t.press_sound = 0;
    start_task_pri(&t, "TRN_INPUT_HIST", 4);
}
}  // namespace

void open_input_history()
{
    for (int32_t i = 0; i < 2; ++i) start_player(i, uint32_t(i));
}

void open_input_history_for(int32_t player)
{
    // The chosen player gets side 0 and the other side 1: for player 1, task 1 is on the left and
    // task 0 on the right. A player outside 0 and 1 puts both on side 0.
    for (int32_t i = 0; i < 2; ++i) start_player(i, player == 0 || player == 1 ? uint32_t(i != player) : 0u);
}

void close_trn_hud()
{
    for (StaticObject<TaskInputHist>& t : g_tasks) kill_task(t.ptr());
}

namespace {
void set_hud_of(TaskInputHist& t, bool lever_display, bool list)
{
    t.show_lever = lever_display ? 1 : 0;
    t.show_list = list ? 1 : 0;
    // The layers exist only between init and dest. Before that only the flags are stored, and the
    // control step applies them later.
    if (t.lever && t.list) {
        t.update_lever_display(false);
        t.update_list_panel();
    }
}
}  // namespace

void set_trn_hud_player(int32_t player, bool lever_display, bool list)
{
    // Only players 0 and 1 have a history; a negative player must not index the tasks.
    if (player < 0 || player > 1) return;
    set_hud_of(g_tasks[player].get(), lever_display, list);
}

void set_demo_hud(TrnCtrlDisp* menu, int32_t player, bool on)
{
    if (menu) menu->player = uint32_t(player);
    TaskInputHist& demo = g_tasks[2].get();
    if (on) {
        set_trn_hud_player(player, false, false);
        set_frame_disp_player(0, false);
        set_frame_disp_player(1, false);
        set_yoke_disp_enable(false);
        set_hit_hist_enabled(false);
        // Stopped rather than killed, because their dest would clear the histories and the player
        // and side settings.
        stop_task(g_tasks[0].ptr());
        stop_task(g_tasks[1].ptr());
        if (player == 0 || player == 1) {
            demo.player = uint32_t(player);
            demo.side = 0;
            demo.show_lever = demo.show_list = demo.press_sound = 0;
            start_task_pri(&demo, "TRN_INPUT_HIST", 4);
        }
        // Comes after the start, whose setup has just zeroed these flags; the press sound below is
        // set last for the same reason.
        set_hud_of(demo, true, true);
        demo.press_sound = 1;
    } else {
        kill_task(&demo);
        resume_task(g_tasks[0].ptr());
        resume_task(g_tasks[1].ptr());
        // The players' displays were switched off when the demonstration began, so the menu
        // applies its settings once their tasks run again.
        if (menu) menu->apply();
    }
}

void reset_demo_history()
{
    TaskInputHist& demo = g_tasks[2].get();
    // Empties the ring and the effects but leaves the player, the flags and the layers, so a
    // running demonstration can start afresh.
    demo.clear();
    demo.free_effects();
}
