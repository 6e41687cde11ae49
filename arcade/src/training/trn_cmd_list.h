// The command list window "TRN_CMD_LIST": a character's commands by category, name over notation,
// the current entry highlighted, with demonstration and repeat marks. Command training opens it
// selectable; the other pause menus open it browse-only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "arcade/src/training/trn_aet.h"
#include "cs/menu/cs_menu.h"
#include "port/task.h"

struct SprArgs;
struct TrnCmdRecord;

// One visible entry of the list.
struct CmdListParts {
    virtual ~CmdListParts() = default;
    const char* name = nullptr;      // not owned
    const char* notation = nullptr;  // not owned
    int32_t name_lines = 1;
    int32_t notation_lines = 1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t demo = 0;
    uint8_t usable = 0;
};

// Exit kinds read by the owner once the task has gone.
enum TrnCmdListExit : uint32_t {
    TRN_CMD_LIST_CANCELLED = 0,
    TRN_CMD_LIST_CHOSEN = 1,
    TRN_CMD_LIST_DEMO = 2,
    TRN_CMD_LIST_OPEN = 3,
};

class TrnCmdList : public Task {
public:
    TrnCmdList();
    ~TrnCmdList() override;
    TrnCmdList(const TrnCmdList&) = delete;
    TrnCmdList& operator=(const TrnCmdList&) = delete;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    void clear();
    void reset();
    // Fills the categories of a player index's text tables; every entry index back to 0.
    void setup(int32_t player);
    void select_command(int32_t command);
    // The command of the current entry; 0 when there is none.
    int32_t chosen_command() const;
    int32_t current_entry() const;
    int32_t category_size() const;
    // The guide text id of the current state (6, 42 to 46).
    int32_t guide_text() const;
    // Lines an entry takes when added to `lines_so_far` (0: it does not fit or has no texts).
    int32_t entry_lines(int32_t entry, int32_t lines_so_far);
    void build_layout();
    void release_parts();

    uint32_t browse_only = 1;
    uint8_t usability_mode = 0;
    int32_t category = 0;
    std::vector<int32_t> entry_per_category;
    uint32_t state = 0;
    uint32_t exit_kind = 0;
    uint32_t player = 0;
    int32_t category_count = 0;
    std::vector<int32_t> entry_count_per_category;
    uint8_t repeat = 0;
    std::unique_ptr<TrnAet> aet;
    uint8_t layout_valid = 0;
    uint8_t window_ready = 0;
    int32_t first_visible = -1;
    int32_t last_visible = -1;
    uint8_t arrow_up = 0, arrow_down = 0, arrow_left = 0, arrow_right = 0;
    std::vector<std::unique_ptr<CmdListParts>> visible;
    TaskWindowControl guide;
    CsCursor entry_arrows;
    CsCursor category_arrows;
    int32_t pad_mode = 2;

    // Marker sprites go here instead of being put, when set.
    std::vector<SprArgs>* capture_sprites = nullptr;

private:
    void input();
    const TrnCmdRecord* entry_record(int32_t entry) const;
};

// Whether a text printed with the printer takes more than one line, and whether it fits a box
// (width, height).
bool text_wraps(CsTextPrinter& printer, const char* text);
bool text_fits(CsTextPrinter& printer, const char* text, const float box[2]);

// The list font: font 1, proportional, glyph size 24, spacing 3 and 2.
void trn_cmd_list_font(CsTextPrinter& printer);
