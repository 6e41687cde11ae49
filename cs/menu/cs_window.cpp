// Framed windows and arrow pairs of the console front end.
#include "cs/menu/cs_window.h"

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"

// Frames of rows 0 to 83 draw on sprite layer 2, the rest on the default layer.
namespace {
// Compared with the row index in play_phase(), so the order of the table matters. A row inserted
// earlier would move this boundary and also every fixed index, such as 11 and 12 for the help line
// and the button guide.
constexpr uint32_t kLayer2Rows = 84;
constexpr int32_t kArrowScene = 672;
// Space between the edge of an item and the arrow's position, the same on both sides.
constexpr float kArrowGap = 24.0f;

void free_window_object(uint32_t* id)
{
    // Id 0 stands for no object. Clearing the id after the free lets the callers release the same
    // slot repeatedly.
    if (*id) aet_free_object(*id);
    *id = 0;
}
}  // namespace

// Each row gives a scene, a layer and an index into cursor_table, with -1 for no cursor. Row 29,
// "board_win", has index 5 and so gets "board_cursor". A row with a null layer creates no object.
const CsWindowFrame window_frame_table[kCsWindowFrameCount] = {
    {672, "cmn_win_s_01", 0}, {672, "cmn_win_s_02", 0}, {672, "cmn_win_s_03", 0}, {672, "cmn_win_m_01", 0},
    {672, "cmn_win_m_02", 0}, {672, "cmn_win_m_03", 0}, {672, "cmn_win_l_01", 0}, {672, "cmn_win_l_02", 0},
    {672, "cmn_win_l_03", 0}, {672, "cmn_win_xl_01", 0}, {672, "cmn_win_xxl_01", 0},
    // 11, 12: the help line and the button guide
    {672, "cmn_win_b_01", -1}, {672, "sousa_win", -1},
    // 13 to 19
    {672, "choice_win_02", 0}, {672, "choice_win_03", 0}, {672, "choice_win_04", 0}, {672, "choice_win_05", 0},
    {672, "choice_win_06", 0}, {672, "choice_win_07", 0}, {672, "choice_win_08", 0},
    // 20 to 24
    {672, "pause_win_ss", 0}, {672, "pause_win_s", 0}, {672, "pause_win_m", 0}, {672, "pause_win_l", 0},
    {672, "pause_win_ll", 0},
    // 25 to 28
    {672, "head_index", -1}, {672, "head_small", -1}, {672, "count", -1}, {672, "connect_win", -1},
    // 29 to 35
    {672, "board_win", 5}, {672, "replay_sel_win", 6}, {672, "wazalist_win", -1}, {672, "tutorial_sel_win", 0},
    {672, "datasel_win", 4}, {672, "tips_info_win", -1}, {672, "disconnect_info_win", -1},
    // 36 to 41
    {672, "howto_win_00_win", -1}, {672, "howto_win_01_win", -1}, {672, "howto_win_02_win", -1},
    {672, "howto_win_03_win", -1}, {672, "ctrl_edit_win", 0}, {672, "ctrl_check_win", -1},
    // 42 to 49
    {675, "menu_pla", 0}, {675, "main_head", -1}, {675, "fade_black", -1}, {675, "sp_kumite_win", 0},
    {675, "challenge_sel", 0}, {675, "score_sel", 0}, {675, "cong_win", -1}, {675, "term_win", 0},
    // 50 to 53
    {681, "new_score", -1}, {677, "rslt", -1}, {677, "class", -1}, {677, "info_win", -1},
    // 54 to 62
    {678, "waza_win_s", -1}, {678, "waza_win_m", -1}, {678, "waza_win_l", -1}, {678, "t_menu_win", 0},
    {678, "c_menu_win", 0}, {678, "f_menu_win", 0}, {678, "record_win", 1}, {678, "detail_set_win", 0},
    {678, "cpu_set_win", 0},
    // 63 to 70
    {679, "item_sel", 2}, {679, "cos_6type_win", 3}, {679, "warning_win", 0}, {679, "sousa_win_s", -1},
    {679, "cmn_win_b_01_s", -1}, {679, "bg", -1}, {679, "cstm_menu_win", 0}, {679, "help_win", 0},
    // 71, 72: unused
    {-1, nullptr, -1}, {-1, nullptr, -1},
    // 73 to 81
    {680, "head_room", -1}, {680, "menu_win", 9}, {680, "menu_rank_personal_pla", -1}, {680, "search_win", 7},
    {680, "room_rank", 8}, {680, "room_player", 8}, {680, "room_room", 8}, {680, "z_base", -1},
    {680, "multi_host_help", -1},
    // 82, 83
    {672, "promotion_win", -1}, {672, "demotion_win", -1},
    // 84 to 89: on the default layer
    {680, "bg_base", -1}, {671, "bg", -1}, {671, "xbox_txt_01", -1}, {671, "xbox_txt_02", -1},
    {671, "ps3_txt_03", -1}, {671, "ps3_txt_04", -1},
    // 90: none
    {672, "cmn_win_s_01", -1},
};

// Indexed by the third value of a frame row. play_phase() limits that index to 9, so the limit has
// to follow if the table changes size.
const CsCursorKind cursor_table[10] = {
    {672, "cursor_tri_46"}, {678, "record_csr"},  {679, "item_sel_cursor"}, {679, "cos_cursor"},
    {672, "charasel_csr"},  {672, "board_cursor"}, {672, "replay_csr"},     {680, "cursor_search"},
    {680, "room_cursor"},   {680, "cursor_menu_s"},
};

// ---- CsWindow ----------------------------------------------------------------------------

bool CsWindow::init()
{
    // Forgets the object ids without freeing them, so a window that may still hold objects needs
    // reset() first. The offset isn't touched and carries over.
    state = CS_WINDOW_CLOSED;
    frame = kCsWindowNone;
    visible = 1;
    speed = 1.0f;
    frame_object = 0;
    cursor_object = 0;
    cursor_shown = 0;
    priority = 10;
    return true;
}

void CsWindow::open(uint32_t row)
{
    // Only records the request; the object is made by the next update(). A window still in use is
    // dropped at once without its closing phase, and this must precede the new state because
    // reset() sets the state to closed.
    if (!is_closed()) reset();
    state = CS_WINDOW_OPEN_REQUESTED;
    frame = row;
}

bool CsWindow::update()
{
    // Meant to run once a frame, since each call advances at most one state. The result turns
    // false in the call that finishes closing and stays false while the window is closed.
    bool result = true;
    switch (state) {
    case CS_WINDOW_OPEN_REQUESTED:
        play_phase(0);
        state = CS_WINDOW_OPENING;
        break;
    case CS_WINDOW_OPENING:
        // A frame the layout player did not make is no wait: it is taken as opened.
        if (aet_object_wait_over(frame_object)) {
            // The opening object is replaced by the looping one in the same call that finds it
            // finished, so no update passes between the two phases without a frame.
            play_phase(1);
            state = CS_WINDOW_OPEN;
        }
        break;
    case CS_WINDOW_OPEN:
        break;
    case CS_WINDOW_CLOSE_REQUESTED:
        play_phase(2);
        state = CS_WINDOW_CLOSING;
        break;
    case CS_WINDOW_CLOSING:
        if (aet_object_wait_over(frame_object)) {
            // Frees the cursor too, which has been kept hidden since the window left the open
            // state.
            reset();
            result = false;
        }
        break;
    default:
        result = false;
        break;
    }
    // Applied on every call because each phase makes a new object, which knows nothing of the
    // window's flag.
    if (frame_object) aet_set_object_visible(frame_object, visible != 0);
    if (cursor_object) aet_set_object_visible(cursor_object, cursor_shown != 0);
    // A cursor placement lasts for one update(), so put_cursor() has to be called again before
    // each one or the cursor disappears.
    cursor_shown = 0;
    return result;
}

void CsWindow::close()
{
    // Only a fully open window closes with its animation. In any other state it is dropped at
    // once, so a second close() during the closing phase cuts that phase short.
    if (!try_close()) reset();
}

bool CsWindow::try_close()
{
    // Returns false while opening, already closing or closed, which lets a caller such as
    // TaskWindowText::dest() wait and ask again.
    if (state != CS_WINDOW_OPEN) return false;
    state = CS_WINDOW_CLOSE_REQUESTED;
    return true;
}

bool CsWindow::reset()
{
    // The row index in `frame` is kept, so a layer can still be looked up by marker after the
    // window has closed.
    free_window_object(&frame_object);
    free_window_object(&cursor_object);
    state = CS_WINDOW_CLOSED;
    layers.clear();
    return true;
}

const LayerStatus* CsWindow::find_layer(const char* layer, bool refresh, const char* marker)
{
    if (frame >= kCsWindowNone || !window_frame_table[frame].layer) return nullptr;
    // The layout is cached whatever marker it was read for. After a lookup at "neu_s", one at
    // "end_s" without refresh still answers from "neu_s", so pass refresh when the marker changes
    // or the frame is moving.
    if (refresh) layers.clear();
    if (layers.empty()) {
        const CsWindowFrame& row = window_frame_table[frame];
        // Without a marker the layout is taken at the frame the object is playing now; with one,
        // -1 leaves the position to the marker.
        const float at = marker ? -1.0f : aet_get_object_frame(frame_object);
        aet_get_layout(&layers, row.scene, row.layer, 0, 9, marker, at);
    }
    return aet_layout_find(layers, layer);
}

bool CsWindow::get_layer_pos(CsLayerPos* out, const char* layer, bool refresh, const char* marker)
{
    const LayerStatus* status = find_layer(layer, refresh, marker);
    if (!status || !out) return false;
    // The layout doesn't know the window's offset, so it is added here: a layer at (100, 200) with
    // offset (0, -40) is reported at (100, 160). On failure `out` is left unwritten.
    out->x = status->position[0] + offset_x;
    out->y = status->position[1] + offset_y;
    out->opacity = status->opacity;
    return true;
}

bool CsWindow::get_layer_rect(LayerStatus* out, const char* layer, bool refresh, const char* marker)
{
    const LayerStatus* status = find_layer(layer, refresh, marker);
    if (!status || !out) return false;
    *out = *status;
    // Added to the caller's copy and not to the cached layer, or repeated lookups would add the
    // offset again and again.
    out->position[0] += offset_x;
    out->position[1] += offset_y;
    return true;
}

void CsWindow::put_cursor(float x, float y)
{
    // Ignored while the window isn't open or its row has no cursor. The position is used as given,
    // without the offset, which get_layer_pos() has already added.
    if (!is_open() || cursor_object == 0) return;
    aet_set_object_position(cursor_object, x, y, 0.0f);
    cursor_shown = 1;
}

void CsWindow::set_offset(float x, float y)
{
    // An object already on screen keeps its place until the next phase creates a new one, while
    // layer lookups use the new offset at once. Set it before the window opens to keep frame and
    // contents together.
    offset_x = x;
    offset_y = y;
}

void CsWindow::play_phase(int32_t phase)
{
    // Indexed by phase: 0 opens, 1 is the open state, 2 closes. Each pair is the start and end
    // marker to play.
    static const char* const kMarkers[3][2] = {{"sta_s", "sta_e"}, {"neu_s", "neu_e"}, {"end_s", "end_e"}};
    // Freed before the checks, so a row that can't be drawn leaves no old frame behind.
    free_window_object(&frame_object);
    if (frame >= kCsWindowFrameCount || phase < 0 || phase > 2) return;
    const CsWindowFrame& row = window_frame_table[frame];
    if (!row.layer) return;
    AetObjParam request;
    request.scene_id = row.scene;
    request.layer_name = row.layer;
    request.start_marker = kMarkers[phase][0];
    request.end_marker = kMarkers[phase][1];
    // The open state lasts until someone closes the window, so its phase loops. The other two play
    // through once and update() waits for their end.
    request.flags = phase == 1 ? AET_LOOP : AET_HOLD;
    request.priority = priority;
    if (frame < kLayer2Rows) request.sprite_layer = 2;
    request.speed = speed;
    frame_object = aet_create_object(request);
    if (frame_object) aet_set_object_position(frame_object, offset_x, offset_y, 0.0f);

    // The cursor is made once, at opening, and outlives the change to the later phases; only
    // reset() or another opening frees it.
    if (phase != 0 || row.cursor < 0) return;
    free_window_object(&cursor_object);
    const CsCursorKind& kind = cursor_table[row.cursor > 9 ? 9 : row.cursor];
    AetObjParam cursor;
    cursor.scene_id = kind.scene;
    cursor.layer_name = kind.layer;
    cursor.priority = priority + 1;
    cursor.flags = AET_LOOP;
    cursor_object = aet_create_object(cursor);
    // Hidden until put_cursor() gives it a position.
    if (cursor_object) aet_set_object_visible(cursor_object, false);
}

// ---- CsCursor ----------------------------------------------------------------------------

void CsCursor::init()
{
    // Clears the ids without freeing, so release() comes first if arrows may exist.
    left_object = right_object = extra_object = 0;
    left_shown = right_shown = 1;
    hit = 0;
    left_created = right_created = 0;
    left_x = left_y = right_x = right_y = 0.0f;
}

void CsCursor::init_lr()
{
    init();
    item_x = item_y = item_width = 0.0f;
}

void CsCursor::update(float lx, float ly, float rx, float ry, int32_t priority, const char* layer, bool vertical)
{
    // The created values hold the shown flag an arrow was built with. Writing -1, which matches
    // neither 0 nor 1, makes put_arrows() build the arrow again at its new place.
    if (lx != left_x || ly != left_y) left_created = -1;
    if (rx != right_x || ry != right_y) right_created = -1;
    left_x = lx;
    left_y = ly;
    right_x = rx;
    right_y = ry;
    static const float kPlain[2] = {1.0f, 1.0f};
    static const float kMirrorX[2] = {-1.0f, 1.0f};
    static const float kMirrorY[2] = {1.0f, -1.0f};
    // One layer serves both arrows by mirroring: the second is flipped vertically in a vertical
    // pair, the first horizontally in a horizontal pair.
    if (vertical) put_arrows(priority, layer, kPlain, kMirrorY);
    else put_arrows(priority, layer, kMirrorX, kPlain);
}

void CsCursor::update_lr(float x, float y, int32_t anchor, int32_t priority, float width)
{
    if (x != item_x || y != item_y || width != item_width) left_created = right_created = -1;
    item_x = x;
    item_y = y;
    item_width = width;
    // Anchor 1 means x is the item's left edge, 4 its right edge, anything else its centre. With x
    // 100, width 200 and anchor 1 the centre is 200, and the arrows stand at 76 and 324.
    const float centre = anchor == 1 ? x + width / 2.0f : anchor == 4 ? x - width / 2.0f : x;
    left_x = centre - width / 2.0f - kArrowGap;
    right_x = centre + width / 2.0f + kArrowGap;
    left_y = right_y = y;
    static const float kPlain[2] = {1.0f, 1.0f};
    static const float kMirrorX[2] = {-1.0f, 1.0f};
    put_arrows(priority, "newcsr_lr_hit", kMirrorX, kPlain);
}

void CsCursor::put_arrows(int32_t priority, const char* layer, const float left_scale[2], const float right_scale[2])
{
    struct Arrow {
        uint32_t* object;
        int32_t* created;
        uint8_t shown;
        bool flash;
        float x, y;
        const float* scale;
    } arrows[2] = {
        {&left_object, &left_created, left_shown, hit < 0, left_x, left_y, left_scale},
        {&right_object, &right_created, right_shown, hit > 0, right_x, right_y, right_scale},
    };
    for (Arrow& a : arrows) {
        // An arrow is kept while it exists, isn't asked to flash and was built with the current
        // shown flag. A flashing arrow is rebuilt once and then falls under this test, so its
        // animation plays on undisturbed.
        if (*a.object && !a.flash && *a.created == a.shown) continue;
        free_window_object(a.object);
        *a.created = a.shown;
        AetObjParam request;
        request.scene_id = kArrowScene;
        request.layer_name = layer ? layer : "newcsr_lr_hit";
        request.flags = AET_HOLD;
        request.sprite_layer = 2;
        request.priority = priority;
        request.position_mode = 9;
        request.position[0] = a.x;
        request.position[1] = a.y;
        request.scale[0] = a.scale[0];
        request.scale[1] = a.scale[1];
        // A shown arrow stands still on "sta", or runs from "sta" to "end" when it flashes. A
        // hidden one rests on "unact", and a hidden one that flashes runs from "sta" to "unact".
        request.start_marker = a.shown ? "sta" : a.flash ? "sta" : "unact";
        request.end_marker = a.shown ? (a.flash ? "end" : "sta") : "unact";
        *a.object = aet_create_object(request);
    }
    // The hit is used up by one call; left set, it would restart the flash every frame.
    hit = 0;
}

void CsCursor::set_arrow(int32_t direction, bool shown)
{
    // Direction 0 changes nothing. The object itself is swapped by the next put_arrows(), which
    // sees that the flag differs from the created value.
    if (direction < 0) left_shown = shown ? 1 : 0;
    else if (direction > 0) right_shown = shown ? 1 : 0;
}

void CsCursor::release()
{
    // Positions and shown flags are kept, so the next update builds the same arrows again because
    // their ids are 0.
    free_window_object(&left_object);
    free_window_object(&right_object);
    free_window_object(&extra_object);
    left_created = right_created = 0;
    hit = 0;
}
