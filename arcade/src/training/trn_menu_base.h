// The base of every training settings menu: rows of a label and a value chosen from an option
// table, with current, committed and default choices, a window of a layout scene, a cursor,
// value arrows, a question before changes are dropped and an open and close state machine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "arcade/src/training/trn_aet.h"
#include "cs/menu/cs_menu.h"
#include "cs/window_information.h"

struct TrnMenuOption {
    int32_t label_id;
    int32_t help_id;
    int32_t value;  // what the owner applies; -1 where the row is a switch read by its index
};

struct TrnMenuDesc {
    int32_t current = 0;
    int32_t committed = 0;
    int32_t default_choice = 0;
    int32_t count = 0;
    uint8_t disabled = 0;
    uint8_t greyed = 0;
    uint8_t value_hidden = 0;
    int32_t lines = 1;
    uint8_t changed = 0;
    int32_t label_id = 23052;
    int32_t guide_id = 4;
    int32_t group = 0;
    const TrnMenuOption* options = nullptr;
};

// The animated cursor of a menu: the layer "cursor_tri_46" of scene 672 under key 0.
class TrnMenuCursor {
public:
    virtual ~TrnMenuCursor() = default;
    // Shows the cursor at the entry plus the offsets; nothing without a player or entry.
    void place(const LayerStatus* entry, int32_t priority, float x_offset, float y_offset);

    std::unique_ptr<TrnAet> aet;
    int32_t scene = 672;
    const char* layer = "cursor_tri_46";
};

class TrnMenuBase : public TaskCsMenu {
public:
    TrnMenuBase();
    ~TrnMenuBase() override;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    bool on_cursor_h(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;
    virtual void update_guide();
    virtual void on_init() {}
    virtual void on_frame() {}
    virtual void on_dest() {}
    virtual bool on_button_a(int32_t) { return false; }
    virtual bool on_button_b(int32_t) { return false; }
    virtual void reset_all();
    virtual void commit();
    virtual void revert();
    virtual void load_defaults();
    virtual void begin_interlude() {}
    virtual bool interlude_done() { return true; }

    // Restarts the help-line and button-guide windows with the menu's flags.
    void start_windows() { start_window_tasks(); }

    void add_item(int32_t index, const TrnMenuOption* options, int32_t count, int32_t default_choice);
    void set_last_item_label(int32_t id);
    void set_last_item_guide(int32_t id);
    // The row; an empty static row for an index out of range.
    const TrnMenuDesc& get_item(int32_t i) const;
    bool is_item_disabled(int32_t i) const;
    void set_item_disabled(int32_t i, bool disabled, bool greyed);
    void set_item_value_hidden(int32_t i, bool hidden);
    void set_item_lines(int32_t i, int32_t n);
    void set_item_group1(int32_t i);
    void set_item_choice(int32_t i, int32_t choice);
    void clear_item(TrnMenuDesc* item);
    void set_row(int32_t r);
    int32_t item_current_index(int32_t i) const;
    int32_t item_committed_index(int32_t i) const;
    int32_t item_current_value(int32_t i) const;
    int32_t item_committed_value(int32_t i) const;
    bool item_was_changed(int32_t i) const;
    bool is_changed() const;
    void set_first_item_default_by_count();
    void open_windows();
    void close_windows();
    bool windows_busy() const;
    bool is_showing() const;

    int32_t state = 0;
    int32_t result = 0;
    uint8_t keep_window = 0;
    uint8_t keep_windows = 0;
    int32_t interlude_arg = -1;
    uint8_t cancel_allowed = 0;
    uint8_t pause_closes = 0;
    uint32_t window_scene = 672;
    uint32_t next_group = 0;
    std::unique_ptr<TrnAet> window;
    int32_t title_id = 23052;
    const char* title_layer = nullptr;
    uint8_t framed_title = 0;
    const char* window_layer = nullptr;
    const char* label_layer = nullptr;
    const char* value_layer = nullptr;
    int32_t group1_line = -1;
    TrnMenuCursor cursor;
    CsCursor arrows;
    TaskWindowInformation dialog;
    CsWindow title_frame;
    uint32_t pad_mode = 0;
    uint32_t player = 2;
    std::vector<TrnMenuDesc> items;
    int32_t saved_row = 0;

protected:
    bool valid(int32_t i) const { return i >= 0 && size_t(i) < items.size(); }

private:
    void reset_fields();
    void update_arrows(const TrnMenuDesc& item);
    void setup_dialog();
};

// The option table's value code of a choice: -1 outside the table.
int32_t trn_menu_option_value(const TrnMenuDesc& item, int32_t choice);
