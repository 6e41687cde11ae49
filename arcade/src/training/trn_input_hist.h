// The training HUD's input history: per player a ring of the fighter's recent inputs, shown as
// a drawn lever with lit buttons and press effects, and as lines of glyphs with frame counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/spr_args.h"
#include "port/task.h"

class TrnAet;

struct TrnInputHistEntry {
    int32_t new_presses = 0;
    int32_t input = 0;
    int32_t prev_input = 0;
    int32_t frames = -1;  // -1: empty
};

// One press-effect object; freed with the record.
class TrnButEffBuf {
public:
    virtual ~TrnButEffBuf() { release(); }
    void release();
    uint32_t id = 0;
};

// A printer that turns every glyph into four vertices of one list (at most 1024 quads; further
// glyphs are dropped) drawn as one sprite draw by `flush`.
class TrnCmdPrintGC : public app::PrintGC {
public:
    static constexpr size_t kMaxQuads = 1024;
    void drawLine(uint32_t flags, const char16_t* begin, const char16_t* end, float* width, float* height) override;
    // Draws the collected quads (or keeps the record in `capture`) and empties the list.
    void flush(std::vector<SprArgs>* capture = nullptr);
    std::vector<SprArgs::Quad> vertices;
    size_t dropped = 0;
};

// A text printed by the list (the printer seam of the tests).
struct TrnPrintedText {
    std::string text;
    float x, y;
    uint32_t color;  // alpha in the top byte, red in the low byte
    uint32_t flags;
};

class TaskInputHist : public Task {
public:
    static constexpr int32_t kRing = 32;

    TaskInputHist();
    ~TaskInputHist() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    // One control step's recording of an input byte.
    void record(int32_t input);
    void clear();
    void clear_all();
    void free_effects();
    void update_lever_display(bool effects);
    // One button of the lever display: its press effect (a new press, effects wanted) and its
    // light under its key while held.
    struct Button {
        uint32_t bit;
        int32_t key;
        const char* start;
        const char* end;
        const char* light[2];
        const char* effect[2];
    };
    void update_button(const Button& button, bool effects);
    void update_list_panel();
    void draw_list();

    uint32_t player = 2;
    uint32_t side = 0;
    uint8_t show_lever = 0;
    uint8_t show_list = 0;
    uint8_t press_sound = 0;
    uint32_t ring_index = 0;
    uint32_t last_input = 0;
    uint32_t new_presses = 0;
    TrnInputHistEntry entries[kRing];
    TrnAet* lever = nullptr;
    TrnAet* list = nullptr;
    TrnButEffBuf effects[10];
    int32_t effect_index = 0;
    std::vector<TrnPrintedText>* capture_text = nullptr;  // tests: texts instead of glyphs
};

// The marker of the lever layer (numpad digit) and the list glyph of lever bits; "5" and "" for
// a combination outside the table.
const char* trn_lever_marker(uint32_t input);
const char* trn_lever_glyph(uint32_t input);
const char* trn_button_glyphs(uint32_t input);

// The three tasks: player 0, player 1, demonstration.
TaskInputHist* get_input_hist_task(int32_t index);
void open_input_history();
void open_input_history_for(int32_t player);
void close_trn_hud();
void set_trn_hud_player(int32_t player, bool lever_display, bool list);
class TrnCtrlDisp;
// The demonstration's HUD on or off; the display settings menu keeps the player and, when the
// demonstration ends, applies its committed settings again.
void set_demo_hud(TrnCtrlDisp* menu, int32_t player, bool on);
void reset_demo_history();

void static_objects_trn_input_hist();
