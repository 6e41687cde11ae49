// The data selector: the owner window with its character row and card list, the paging of the
// list, new cards and erasing in card mode, and the four resident selectors with their results.
#include <cstring>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/select/play_mode.h"
#include "cs/cs_systems.h"
#include "cs/data_select/data_select_task.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "fw/prj/prj_test.h"
#include "port/cs_pad.h"

namespace {

// These selectors are null until their create functions run at start-up. The entry points below
// either check for null or pass it on to selector_result and selector_choice, which do.
TaskDataSelector* g_card_selector = nullptr;
TaskDataSelector* g_char_selector = nullptr;
TaskDataSelector* g_side_selectors[2] = {nullptr, nullptr};

constexpr int32_t kScene = 672;
// Distance between list rows. The row texts and the triangle cursor both use it, so they stay
// aligned.
constexpr float kLineStep = 36.0f;
constexpr int32_t kTestRow = 19;  // the roster's test row, never chosen
constexpr uint32_t kEraseButton = 0x8;
constexpr uint32_t kDumpButton = 0x1;

// A side other than 0 or 1 gives null instead of reading past the array.
TaskDataSelector* side_selector(int32_t side) { return side == 0 || side == 1 ? g_side_selectors[side] : nullptr; }

// 0 while registered, 2 after a decision, 1 after a cancel.
int32_t selector_result(const TaskDataSelector* s)
{
    // A null selector also reads as 0, the same as one still running.
    if (!s || is_task_registered(s)) return 0;
    return s->decided ? 2 : 1;
}

int32_t selector_choice(const TaskDataSelector* s)
{
    // The choice can be read only after the task has ended with a decision. Until then, and after
    // a cancel, it is -1.
    if (!s || is_task_registered(s) || !s->decided) return -1;
    const int32_t card = s->data_select.current_card();
    // In card mode a decision on the header row made a new card, which is not under the cursor, so
    // its slot comes from new_card. Without card mode -1 is returned, and only the result tells it
    // from a cancel.
    if (card < 0 && (s->flags & DATA_SELECT_CARD_MODE)) return s->new_card;
    return card;
}

// A card's name as stored: read to its field's end when it has no zero.
std::string card_name(const uint8_t* record)
{
    // The record is copied into a real Card before its name is read. DataSelector::build copies
    // the full 128-byte field out of a Card and this copies sizeof(Card) back, so Card has to be
    // exactly 128 bytes.
    customize::Card card;
    std::memcpy(&card, record, sizeof card);
    char name[22];
    return customize_card_name(&card, name);
}

}  // namespace

// ---- the pager ----------------------------------------------------------------------------

int32_t DataPager::page_entries() const
{
    // With 12 entries, pages of 5 and page_base 10, 2 are left and 2 is returned. At page_base 0
    // the 12 left are capped to 5.
    const int32_t left = count - page_base;
    return left <= 0 ? 0 : left < page_len ? left : page_len;
}

bool DataPager::next(int32_t* offset)
{
    if (!next_ok()) return false;
    page_base += page_len;
    const int32_t last = page_entries() - 1;
    // Only an offset past the new page's last entry is lowered. The header row arrives as -1 and
    // passes unchanged, so the cursor stays on the header while paging.
    if (offset && *offset > last) *offset = last < 0 ? 0 : last;
    return true;
}

bool DataPager::prev()
{
    if (!prev_ok()) return false;
    // No offset is needed here: page_base moves in whole pages, so a page before another one is
    // full and the row is still valid on it.
    page_base -= page_len;
    return true;
}

// ---- the character row ----------------------------------------------------------------------

bool CharSelector::ctrl()
{
    if (active) {
        // The pads are narrowed to this selector's own for the menu step only, and mode 2 is put
        // back straight after. An inactive row skips the step and takes no input.
        set_pad_enable_mode(pads);
        TaskCsMenu::ctrl();
        set_pad_enable_mode(2);
    }
    return false;
}

bool CharSelector::dest()
{
    arrows.release();
    return TaskCsMenu::dest();
}

bool CharSelector::on_cursor_h(int32_t delta)
{
    // A disabled column, which setup makes of the roster's test row, is refused without an arrow
    // hit or a sound.
    if (column < 0 || column >= kDataSelectCharaCount || disabled[column]) return false;
    arrows.hit_arrow(delta);
    play_cursor_sound();
    return true;
}

void CharSelector::disp()
{
    if (!frame || !frame->is_open()) return;
    CsLayerPos pos{};
    if (!frame->get_layer_pos(&pos, "p_ds_charaname_ct", true, nullptr)) return;
    name_pos[0] = pos.x;
    name_pos[1] = pos.y;
    name_pos[2] = pos.opacity;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, active ? kCsColorSelected : kCsColorNormal, pos.opacity);
    // Names lie in the string table in column order: column 0 is string 272, column 20 is string
    // 292.
    const char* name = string_array_get(272 + column);
    printer.print_at(pos.x, pos.y, app::kPrintCentreCursor, name);
    if (active) {
        float w = 0.0f, h = 0.0f;
        // The name is measured with the printer that drew it, so the arrows are spaced to the real
        // width of the current name.
        if (name) printer.gc.measureString(name, -1, 0.0f, &w, &h);
        arrows.update_lr(pos.x, pos.y, 4, 18, w);
        frame->put_cursor(pos.x, pos.y);
    }
}

// ---- the card list ----------------------------------------------------------------------------

void DataSelector::make_cursor()
{
    // Does nothing while the object exists, so disp may call it on each frame.
    if (cursor_object) return;
    AetObjParam request;
    request.scene_id = kScene;
    request.layer_name = "cursor_tri_46";
    request.priority = 16;
    request.flags = 0x10000;
    request.sprite_layer = 2;
    cursor_object = aet_create_object(request);
}

void DataSelector::free_cursor()
{
    if (cursor_object) aet_free_object(cursor_object);
    // Clearing the id makes a second call harmless and lets make_cursor build the object again.
    cursor_object = 0;
}

bool DataSelector::init()
{
    make_cursor();
    // The list has one visible column. Left and right turn its pages in on_cursor_h instead.
    last_column = 1;
    wrap_columns = 1;
    return true;
}

bool DataSelector::ctrl()
{
    if (active) {
        set_pad_enable_mode(pads);
        TaskCsMenu::ctrl();
        set_pad_enable_mode(2);
    }
    return false;
}

bool DataSelector::dest()
{
    free_cursor();
    arrows.release();
    return TaskCsMenu::dest();
}

void DataSelector::on_decide(int32_t pad)
{
    // With no cards and no header row there is nothing to decide on, so the press is dropped.
    if (list_count > 0 || header) TaskCsMenu::on_decide(pad);
}

bool DataSelector::on_cursor_h(int32_t delta)
{
    // The offset counts from the page's first card and is -1 on the header row. With a header,
    // pages of 4, 6 cards and row 4, the offset is 3; the second page holds 2 cards, so it drops
    // to 1 and the row becomes 2.
    int32_t offset = row - header;
    bool moved = false;
    if (delta > 0) {
        moved = pager.next(&offset);
        if (moved) row = header + offset;
    } else {
        moved = pager.prev();
    }
    if (moved) {
        arrows.hit_arrow(delta);
        play_cursor_sound();
        update_arrows();
    }
    // False is returned even after a page turn. The sound, the arrow hit and the new row limits
    // have already been handled above.
    return false;
}

int32_t DataSelector::current_card() const
{
    if (list_count <= 0 || row < header) return -1;
    // With a header, page_base 4 and row 2, the index is 4 + 2 - 1 = 5, the sixth card.
    const int32_t index = pager.page_base + row - header;
    return index >= 0 && index < list_count ? list[index].slot : -1;
}

void DataSelector::build(int32_t chara)
{
    // The count is cleared before the range check, so a character out of range leaves an empty
    // list. The pager is not touched: the caller sets pager.count from list_count and then calls
    // update_arrows.
    list_count = 0;
    if (chara < 0 || chara >= kDataSelectCharaCount) return;
    // Entries come out in slot order. The list has as many places as there are slots, so it cannot
    // overflow.
    for (int32_t slot = 0; slot < kDataSelectCardCount; ++slot) {
        const customize::Card* card = get_customize_card(slot);
        if (!card || !card->in_use || card->chara != chara) continue;
        list[list_count].slot = slot;
        // This is a snapshot. After a card is erased the list must be built again to match the
        // store.
        std::memcpy(list[list_count].card, card, sizeof list[list_count].card);
        ++list_count;
    }
}

void DataSelector::update_arrows()
{
    // The header adds one row: with 2 cards on the page last_row is 2, and with no cards it is 0,
    // the header itself.
    last_row = header + pager.page_entries() - 1;
    arrows.set_arrow(-1, pager.prev_ok());
    arrows.set_arrow(1, pager.next_ok());
}

void DataSelector::disp()
{
    if (!frame || !frame->is_open()) return;
    CsLayerPos lt{}, rb{};
    if (!frame->get_layer_pos(&lt, "p_txt_01_lt", true, nullptr) || !frame->get_layer_pos(&rb, "p_txt_02_rb", true, nullptr))
        return;
    const bool has_rows = header || pager.page_entries() > 0;
    if (active && has_rows) {
        // The cursor is made on demand, since focus changes and message windows free it.
        make_cursor();
        if (cursor_object) {
            aet_set_object_position(cursor_object, lt.x, lt.y + kLineStep * float(row), 0.0f);
            aet_set_object_visible(cursor_object, true);
        }
    } else if (active) {
        // An active list without a header or cards has nothing to point at, so its cursor is
        // removed.
        free_cursor();
    }
    // Arrows are shown only when the cards need more than one page.
    if (active && pager.count > pager.page_len) {
        CsLayerPos left{}, right{};
        frame->get_layer_pos(&left, "p_yaji_left_c", true, nullptr);
        frame->get_layer_pos(&right, "p_yaji_right_c", true, nullptr);
        arrows.update(left.x, left.y, right.x, right.y, 16, "newcsr_lr_large_hit", false);
    } else {
        arrows.release();
    }
    CsDrawLayer2 layer;
    const float middle = (lt.x + rb.x) * 0.5f;
    // Five rows are drawn whatever the number of cards. This matches the page length of 5 - header
    // set in TaskDataSelector::ctrl: a header and 4 cards, or 5 cards.
    for (int32_t r = 0; r < 5; ++r) {
        const float y = lt.y + kLineStep * float(r);
        std::string text;
        bool beyond = false;
        if (header && r == 0) {
            text = string_array_get(card_mode ? 676 : 677);
        } else {
            const int32_t index = pager.page_base + r - header;
            if (index < list_count) {
                // The name comes from the copied record, so the text shows the card as it was when
                // the list was built.
                text = card_name(list[index].card);
            } else if (list_count == 0 && r == header) {
                text = string_array_get(678);
                beyond = true;
            } else {
                text = "---";
                beyond = true;
            }
        }
        uint32_t color = kCsColorNormal;
        float alpha = lt.opacity;
        // Rows without a card are dimmed, and so is the whole list while it lacks the focus. The
        // selected colour therefore appears only on a usable row of an active list.
        if (beyond || !active) alpha = 127.0f / 255.0f;
        else if (r == row) color = kCsColorSelected;
        CsTextPrinter printer(18, color, alpha);
        printer.print_at(middle, y, app::kPrintCentreCursor, text.c_str());
    }
}

// ---- the owner --------------------------------------------------------------------------------

void TaskDataSelector::setup(int32_t chara, int32_t with_flags, int32_t with_side)
{
    // Only the low four bits, the DataSelectFlag values, are replaced.
    flags = uint8_t((flags & 0xF0) | (with_flags & 0x0F));
    side = with_side;
    chara_select.pads = data_select.pads = with_side;
    chara_select.frame = data_select.frame = &window;
    // The boss flag extends the row to column 20. Column 19 lies inside that range but is disabled
    // below, so on_cursor_h still refuses it.
    chara_select.last_column = (flags & DATA_SELECT_BOSS) ? 20 : 18;
    chara_select.wrap_columns = 1;
    chara_select.column = chara >= 0 && chara < kDataSelectCharaCount ? chara : 0;
    for (uint8_t& d : chara_select.disabled) d = 0;
    chara_select.disabled[kTestRow] = 1;
    data_select.header = (flags & DATA_SELECT_DATA_ONLY) ? 0 : 1;
    data_select.card_mode = flags & DATA_SELECT_CARD_MODE;
}

bool TaskDataSelector::init()
{
    set_windows_framed(false);
    TaskCsMenu::init();
    AetLayoutMap layout;
    aet_get_layout(&layout, kScene, "datasel_point", 0, 9, nullptr, -1.0f);
    const char* anchor = "p_charasel_lt";
    if (flags & DATA_SELECT_DATA_ONLY) {
        // In play mode 4 the side picks the anchor directly. In other modes the position follows
        // the player found for that pad row.
        if (get_play_mode() == 4) anchor = side == 0 ? "p_datasel_1p_lt" : "p_datasel_2p_lt";
        else anchor = find_player_by_pad_row(side) == 1 ? "p_datasel_1p_lt" : "p_datasel_2p_lt";
    }
    // If the layout lacks the anchor, the window is placed at 0, 0.
    float x = 0.0f, y = 0.0f;
    if (const LayerStatus* status = aet_layout_find(layout, anchor)) {
        x = status->position[0];
        y = status->position[1];
    }
    window.init();
    window.set_priority(14);
    window.set_offset(x, y);
    window.open(33);
    start_child_task(&chara_select, this, "CHAR SELECT");
    start_child_task(&data_select, this, "DATA SELECT");
    if (flags & DATA_SELECT_CHARA_FIRST) focus_chara();
    else focus_data();
    ending = 0;
    // 21 is one past the last character and so matches no column. The first ctrl therefore sees a
    // change and builds the list.
    shown_chara = kDataSelectCharaCount;
    erase_card = -1;
    new_card = -1;
    changed = 0;
    last_column = 18;
    wrap_columns = 1;
    return true;
}

// Exactly one child holds the focus. The one losing it also gives up its arrows or cursor, which
// would otherwise stay on screen.
void TaskDataSelector::focus_data()
{
    chara_select.active = 0;
    chara_select.arrows.release();
    data_select.active = 1;
    // The press that moved the focus is not seen again by the list.
    data_select.skip_frame = 1;
    data_select.make_cursor();
    focus = &data_select;
}

void TaskDataSelector::focus_chara()
{
    data_select.active = 0;
    data_select.free_cursor();
    data_select.arrows.release();
    chara_select.active = 1;
    // As in focus_data, the press that caused the change is kept from the row that receives the
    // focus.
    chara_select.skip_frame = 1;
    focus = &chara_select;
    wrap_columns = 1;
}

// Used while a message window is open. Unlike focus_chara it leaves focus on the list, which is
// how erase_step knows to wake the list once the window has gone.
void TaskDataSelector::deactivate_list()
{
    data_select.active = 0;
    data_select.free_cursor();
    data_select.arrows.release();
}

// Returns true when the owner's menu step must be skipped this frame. erase_card holds the state:
// -1 when no question is open, otherwise the slot waiting for an answer.
bool TaskDataSelector::erase_step()
{
    if (!(flags & DATA_SELECT_CARD_MODE)) return false;
    if (erase_card < 0) {
        // With no erase pending, a registered window is the "DATA FULL" notice from on_decide.
        // Input is held until it closes.
        if (is_task_registered(&info)) return true;
        if (focus != &data_select) return false;
        // The notice has closed, so the list that was put to sleep for it is woken here.
        if (!data_select.active) {
            data_select.active = 1;
            data_select.skip_frame = 1;
            data_select.make_cursor();
        }
        const int32_t card = data_select.current_card();
        if (card < 0) return false;
        if (get_pad_with_buttons(kEraseButton, false) == 0) {
            // The slot is remembered now and used for the deletion once the question is answered.
            erase_card = card;
            info.setup();
            info.set_yes_no(1);
            info.text = string_array_get(1054);
            info.pads = 0;
            info.show_guide = 0;
            start_task(&info, "ERASE_CONFIRM");
            deactivate_list();
            return true;
        }
        if (get_pad_with_buttons(kDumpButton, false) == 0) customize_card_dump_file(card);
        return false;
    }
    if (is_task_registered(&info)) return true;
    data_select.active = 1;
    data_select.skip_frame = 1;
    data_select.make_cursor();
    // Answer 0 is the one that erases. Any other answer only wakes the list.
    if (info.get_answer() == 0) {
        DataPager& pager = data_select.pager;
        // The index is taken before the deletion, while the list still contains the card.
        const int32_t index = pager.page_base + data_select.row - data_select.header;
        customize_card_delete(erase_card);
        // Only erasing the last card moves the cursor; otherwise the next card slides into the
        // row. With 5 cards, page_base 4 and row 1, the index is 4, so the page goes back to 0 and
        // the row to 4, which is index 3, the new last card. Erasing the only card puts the cursor
        // on the header.
        if (index == data_select.list_count - 1) {
            if (data_select.row > data_select.header) {
                --data_select.row;
            } else if (pager.page_base == 0) {
                data_select.row = 0;
            } else {
                pager.page_base -= pager.page_len;
                data_select.row = 4;
            }
        }
        // The order matters: build reads the store after the deletion, pager.count follows the new
        // list, and update_arrows works from that count.
        data_select.build(shown_chara);
        pager.count = data_select.list_count;
        data_select.update_arrows();
        changed = 1;
    }
    erase_card = -1;
    return false;
}

bool TaskDataSelector::ctrl()
{
    window.update();
    set_pad_enable_mode(side);
    if (flags & DATA_SELECT_DATA_ONLY) {
        control_id = kStringArrayNone;
        set_control_text(nullptr);
    } else if (is_task_registered(&info)) {
        set_control_id(0);
    } else if ((flags & DATA_SELECT_CARD_MODE) && focus == &data_select && data_select.current_card() >= 0) {
        set_control_id(40);
    } else {
        set_control_id(3);
    }
    // erase_step runs before the menu step, so an open question or notice also stops decide and
    // cancel. Once ending is set, neither runs.
    if (!ending && !erase_step()) {
        TaskCsMenu::ctrl();
        // The character row moves its own column as a child task. The owner notices the difference
        // here and starts the new character's list at its first row and page.
        if (chara_select.column != shown_chara) {
            shown_chara = chara_select.column;
            data_select.row = 0;
            data_select.build(shown_chara);
            // The header takes one of the five rows, so pages hold 4 cards with it and 5 without.
            data_select.pager.page_len = 5 - data_select.header;
            data_select.pager.count = data_select.list_count;
            data_select.pager.page_base = 0;
            data_select.update_arrows();
        }
    }
    set_pad_enable_mode(2);
    // The task ends only when its windows have finished closing.
    return ending && !windows_busy();
}

void TaskDataSelector::on_decide(int32_t)
{
    // Deciding on a character only passes the focus to the list; the selector itself is not
    // decided yet.
    if (focus == &chara_select) {
        focus_data();
        return;
    }
    if (data_select.current_card() < 0) {
        if (!(flags & DATA_SELECT_CARD_MODE)) {
            // Here the list is empty, as there is no header row, so the press is ignored. The
            // plain character selector goes on and is decided with no card.
            if (flags & DATA_SELECT_DATA_ONLY) return;
        } else {
            const int32_t slot = customize_card_free_slot();
            // With no free slot nothing is created and the selector stays open behind a notice.
            if (slot < 0) {
                info.setup();
                info.text = string_array_get(1055);
                info.pads = 0;
                info.show_guide = 0;
                start_task(&info, "DATA FULL");
                deactivate_list();
                return;
            }
            customize_card_create(slot, shown_chara);
            // The cursor is still on the header row, so the new slot is kept here for
            // selector_choice to return.
            new_card = slot;
            changed = 1;
        }
    }
    decided = 1;
    close_windows();
    ending = 1;
}

void TaskDataSelector::on_cancel(int32_t)
{
    // From the list, cancel first goes back to the character row. A cancel there, or in a selector
    // that starts on the list, closes the window without setting decided.
    if (focus == &data_select && (flags & DATA_SELECT_CHARA_FIRST)) {
        focus_chara();
        return;
    }
    close_windows();
    ending = 1;
}

bool TaskDataSelector::dest()
{
    TaskCsMenu::dest();
    window.reset();
    // Creating and erasing only set changed, so a run saves here at most once, and not at all if
    // no card was created or erased.
    if (changed) save_user_data(true, -1);
    return true;
}

void TaskDataSelector::disp()
{
    if (!window.is_open()) return;
    int32_t title = 672;
    // Data-only selectors in play mode 4 have a title for each side; in other modes they share
    // one.
    if (flags & DATA_SELECT_DATA_ONLY) title = get_play_mode() == 4 ? (side == 1 ? 675 : 674) : 673;
    CsLayerPos pos{};
    if (!window.get_layer_pos(&pos, "p_small_head_lt", true, nullptr)) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
    printer.print_at(pos.x, pos.y, 0, string_array_get(title));
}

// ---- the resident selectors ---------------------------------------------------------------------

void create_card_selector_task()
{
    // An existing selector is kept, so a repeated call neither leaks nor replaces it.
    if (!g_card_selector) g_card_selector = new TaskDataSelector();
}

void destroy_card_selector_task()
{
    delete g_card_selector;
    g_card_selector = nullptr;
}

void create_data_selector_task()
{
    if (!g_char_selector) g_char_selector = new TaskDataSelector();
}

void destroy_data_selector_task()
{
    delete g_char_selector;
    g_char_selector = nullptr;
}

void create_data_selector_pair()
{
    // The loop takes references to the pointers, so the new objects are stored in the array
    // itself.
    for (TaskDataSelector*& s : g_side_selectors)
        if (!s) s = new TaskDataSelector();
}

void destroy_data_selector_pair()
{
    for (TaskDataSelector*& s : g_side_selectors) {
        delete s;
        s = nullptr;
    }
}

TaskDataSelector* get_card_selector() { return g_card_selector; }
TaskDataSelector* get_char_selector() { return g_char_selector; }
TaskDataSelector* get_side_data_selector(int32_t side) { return side_selector(side); }

Task* open_card_selector(bool keep)
{
    if (!g_card_selector) return nullptr;
    // With keep, the flags and the character column stay as they were last set. At least one call
    // without keep must come first, since the children have no frame until setup has run.
    if (!keep) g_card_selector->setup(0, DATA_SELECT_CARD_MODE | DATA_SELECT_CHARA_FIRST, 0);
    start_task(g_card_selector, "CARD SELECTOR");
    return g_card_selector;
}

void open_char_selector(int32_t chara, bool boss_allowed)
{
    if (!g_char_selector) return;
    // 6 is DATA_SELECT_CHARA_FIRST with DATA_SELECT_BOSS, 2 is the first alone. The boss needs
    // both the caller's permission and the user's unlock.
    const int32_t flags = boss_allowed && user_boss_unlocked() ? 6 : 2;
    g_char_selector->setup(chara, flags, 0);
    start_task(g_char_selector, "CHAR SELECTOR");
}

void open_data_selector(int32_t side, int32_t chara, int32_t value)
{
    TaskDataSelector* s = side_selector(side);
    if (!s) return;
    // side picks the resident object, while value becomes its side inside setup, so pads, anchor
    // and title follow value.
    s->setup(chara, DATA_SELECT_DATA_ONLY, value);
    start_task(s, "DATA SELECTOR");
}

void close_data_selector(int32_t side) { kill_task(side_selector(side)); }
bool data_selector_alive(int32_t side) { return is_task_alive(side_selector(side)); }
bool is_card_selector(const Task* task) { return task && task == g_card_selector; }

int32_t card_selector_result() { return selector_result(g_card_selector); }
int32_t char_selector_result() { return selector_result(g_char_selector); }
int32_t data_selector_result(int32_t side) { return selector_result(side_selector(side)); }
int32_t card_selector_choice() { return selector_choice(g_card_selector); }
int32_t data_selector_choice(int32_t side) { return selector_choice(side_selector(side)); }

int32_t char_selector_choice(int32_t* chara)
{
    const int32_t choice = selector_choice(g_char_selector);
    // The character is written only after a decision and is otherwise left alone. It is valid even
    // when the choice is -1, which means the header row was decided.
    if (chara && g_char_selector && !is_task_registered(g_char_selector) && g_char_selector->decided)
        *chara = g_char_selector->chara_select.column;
    return choice;
}

bool data_selector_on_card(int32_t side)
{
    // Unlike the choice functions this also answers while the selector is running, from the
    // current cursor row.
    const TaskDataSelector* s = side_selector(side);
    return s && s->data_select.current_card() >= 0;
}

void reset_card_selector_decided()
{
    // Once cleared, a finished selector reads like a cancelled one: result 1 and choice -1.
    if (g_card_selector) g_card_selector->decided = 0;
}

void reset_data_selector_decided(int32_t side)
{
    if (TaskDataSelector* s = side_selector(side)) s->decided = 0;
}

// ---- the pager's self-test at load -----------------------------------------------------------

namespace {

constexpr char kPagerUnit[] = "cs/data_select";

// Walks one pager through a sequence of states. Later checks depend on the page that earlier next
// and prev calls left, so their order matters.
void run_pager_test()
{
    static const char kName[] = "`anonymous-namespace'::PagerTest::PagerTest";
    prj::TestScope scope(kName);
    constexpr int32_t PAGE_LEN = 5;
    // The last argument is the check's running number, 1 to 19, passed in the place of a source
    // line.
    auto check = [&](bool passed, const char* condition, int32_t line) {
        prj::test_check(passed, condition, kPagerUnit, line, kName);
    };
    DataPager pager;
    pager.page_len = PAGE_LEN;
    pager.count = 0;
    check(pager.next_ok() == false, "pager.next_ok() == false", 1);
    check(pager.prev_ok() == false, "pager.prev_ok() == false", 2);
    check(pager.get_page_base() == 0, "pager.get_page_base() == 0", 3);
    // Exactly one full page: 0 + 5 < 5 is false, so there is no next page.
    pager.count = 5;
    check(pager.next_ok() == false, "pager.next_ok() == false", 4);
    check(pager.prev_ok() == false, "pager.prev_ok() == false", 5);
    check(pager.get_page_base() == 0, "pager.get_page_base() == 0", 6);
    pager.count = 6;
    check(pager.next_ok() == true, "pager.next_ok() == true", 7);
    check(pager.prev_ok() == false, "pager.prev_ok() == false", 8);
    // Offset 3 on the first page: next moves page_base to 5, where only one of the 6 entries is
    // left, so the offset is lowered to 0.
    int32_t new_ofs = 3;
    check(pager.next(&new_ofs) == true, "pager.next(&new_ofs) == true", 9);
    check(pager.get_page_base() == PAGE_LEN, "pager.get_page_base() == PAGE_LEN", 10);
    check(new_ofs == 0, "new_ofs == 0", 11);
    check(pager.next_ok() == false, "pager.next_ok() == false", 12);
    check(pager.prev_ok() == true, "pager.prev_ok() == true", 13);
    check(pager.prev() == true, "pager.prev() == true", 14);
    check(pager.get_page_base() == 0, "pager.get_page_base() == 0", 15);
    check(pager.next_ok() == true, "pager.next_ok() == true", 16);
    check(pager.prev_ok() == false, "pager.prev_ok() == false", 17);
    // Back on the first page 6 entries remain, capped to the page length of 5.
    check(pager.page_entries() == PAGE_LEN, "pager.page_entries() == PAGE_LEN", 18);
    check(pager.prev() == false, "pager.prev() == false", 19);
}

}  // namespace

void static_objects_data_select() { run_pager_test(); }
