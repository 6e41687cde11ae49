// The how-to pages "OPTION HOWTO" and the information pages "OPTION INFO": page viewers that
// step a framed window through their pages on decide and close on cancel or after the last page.
#include <cstdio>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/screen_mode.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/mode.h"
#include "port/platform_system.h"

namespace {

constexpr uint32_t kInfoSpriteSet = 612;
constexpr uint32_t kInfoAetSet = 516;
constexpr int32_t kInfoRenderPass = 12;
constexpr uint32_t kBlack = 0xFF000000;

// One page: the window frame to open, its heading and body strings, up to five item captions and
// two wrapped info blocks. N marks an entry that is not drawn.
struct HowtoPage {
    uint32_t frame;
    int32_t heading;
    int32_t body;
    int32_t items[5];
    int32_t info[2];
};
constexpr int32_t N = kStringArrayNone;
constexpr HowtoPage kHowtoPages[3] = {
    {37, 877, 878, {879, 880, N, N, N}, {N, N}},
    {38, 881, 890, {882, 883, 884, 885, 887}, {889, N}},
    {39, 891, 896, {892, 893, N, N, N}, {894, 895}},
};
constexpr uint32_t kInfoFrames[3] = {86, 87, 11};

// The clamp matters after the last page, when turn_page() leaves page at 3: the lookup still gives
// the last entry.
const HowtoPage& howto_page(int32_t page) { return kHowtoPages[page < 0 ? 0 : page > 2 ? 2 : page]; }

// A text wrapped to the rectangle between two layers of the window and centred vertically in it.
void print_block(CsWindow& window, const char* top_left, const char* bottom_right, int32_t id, float line_spacing)
{
    if (id == kStringArrayNone) return;
    CsLayerPos lt{}, rb{};
    if (!window.get_layer_pos(&lt, top_left, true, nullptr) || !window.get_layer_pos(&rb, bottom_right, true, nullptr))
        return;
    CsTextPrinter printer(18, kCsColorNormal, lt.opacity);
    // A negative spacing keeps the font's own value.
    if (line_spacing >= 0.0f) printer.font.line_spacing = line_spacing;
    const float width = rb.x - lt.x;
    const char* text = string_array_get(id);
    // The height is measured with the same width that print_in() wraps to; otherwise the centring
    // would be off.
    const float height = printer.measure_height(text, width);
    // Half of the spare height goes above the text: in a rectangle 200 high, a text of 80 starts
    // 60 below the top.
    printer.print_in(lt.x, lt.y + (rb.y - lt.y - height) * 0.5f, width, height, app::kPrintWrap, text);
}

// The paging shared by both viewers: decide turns the page (closing after the last one), cancel
// closes at once. Returns whether the viewer closes now.
bool turn_page(TaskCsMenu* menu, int32_t* page, int32_t last_page, int32_t pad)
{
    // The qualified call bypasses the override. A virtual call would re-enter the viewer's
    // on_decide(), which is what called this function.
    menu->TaskCsMenu::on_decide(pad);
    // The page number moves on before the old window has closed; ctrl() opens the new page once it
    // has.
    ++*page;
    if (*page > last_page) {
        // ctrl() takes decided together with a closed window as the order to open a page, so it is
        // cleared when there is none left. With last_page 2, deciding on page 2 makes page 3 and
        // ends here.
        menu->decided = 0;
        return true;
    }
    return false;
}

}  // namespace

// ---- how-to -------------------------------------------------------------------------------

bool TaskOptionHowto::init()
{
    set_explain_framed(false);
    set_control_framed(get_mode_state()->mode != MODE_MENU);
    TaskCsMenu::init();
    page = 0;
    last_page = 2;
    closing = 0;
    window.init();
    window.set_priority(14);
    window.open(howto_page(0).frame);
    return true;
}

bool TaskOptionHowto::ctrl()
{
    window.update();
    set_pad_enable_mode(pad);
    // Between two pages the window itself is closed for a moment, and only windows_busy() keeps
    // the viewer alive. That is why the base windows are closed on the final exit but not on a
    // page turn.
    const bool busy = windows_busy() || !window.is_closed();
    if (busy && decided && window.is_closed()) {
        // Cleared so that the next page is opened only once.
        decided = 0;
        window.open(howto_page(page).frame);
    }
    if (!closing) {
        TaskCsMenu::ctrl();
        // The help string is 29 while another page follows and 8 on the last one, where deciding
        // closes the viewer.
        set_control_id(page < last_page ? 29 : 8);
    }
    set_pad_enable_mode(2);
    return !busy;
}

void TaskOptionHowto::on_decide(int32_t pad_index)
{
    // Presses are ignored while the window is not open, so one page turn has to finish before the
    // next can begin.
    if (!window.is_open()) return;
    if (turn_page(this, &page, last_page, pad_index)) {
        close_windows();
        window.close();
        // Stops ctrl() from running the menu while the windows close.
        closing = 1;
    } else {
        window.close();
    }
}

void TaskOptionHowto::on_cancel(int32_t pad_index)
{
    if (!window.is_open()) return;
    TaskCsMenu::on_cancel(pad_index);
    close_windows();
    window.close();
    closing = 1;
}

bool TaskOptionHowto::dest()
{
    TaskCsMenu::dest();
    window.reset();
    return true;
}

void TaskOptionHowto::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    const HowtoPage& p = howto_page(page);
    CsLayerPos pos{};
    if (window.get_layer_pos(&pos, "p_howto_head_c", true, nullptr)) {
        CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
        printer.print_at(pos.x, pos.y, app::kPrintCentreCursor, string_array_get(p.heading));
    }
    // Body 878 is set with a line spacing of 18; the other bodies keep the font's default.
    print_block(window, "p_txt_01_lt", "p_txt_02_rb", p.body, p.body == 878 ? 50.0f - 32.0f : -1.0f);
    for (int32_t n = 1; n <= 5; ++n) {
        if (p.items[n - 1] == kStringArrayNone) continue;
        char name[32];
        // Caption n belongs to the layer with its two-digit number, so the third item looks for
        // "p_txt_howto_03_c" and is skipped if the frame has no such layer.
        std::snprintf(name, sizeof name, "p_txt_howto_%02d_c", n);
        if (!window.get_layer_pos(&pos, name, true, nullptr)) continue;
        CsTextPrinter printer(18, page == 0 ? kCsColorNormal : kBlack, pos.opacity);
        printer.font.setSize(24.0f);
        printer.print_at(pos.x, pos.y, app::kPrintCentreCursor, string_array_get(p.items[n - 1]));
    }
    for (int32_t k = 1; k <= 2; ++k) {
        char lt[40], rb[40];
        // Each block takes two consecutive layer numbers, top left then bottom right: block 2 lies
        // between 03_lt and 04_rb.
        std::snprintf(lt, sizeof lt, "p_txt_howto_info_%02d_lt", 2 * k - 1);
        std::snprintf(rb, sizeof rb, "p_txt_howto_info_%02d_rb", 2 * k);
        print_block(window, lt, rb, p.info[k - 1], -1.0f);
    }
}

// ---- information ----------------------------------------------------------------------------

void TaskOptionInfo::open_page()
{
    page_window.open(kInfoFrames[page < 0 ? 0 : page > 2 ? 2 : page]);
    // Page 2 has its window hidden but still open, because disp() takes the position of the
    // printed text from its layers.
    page_window.set_visible(page < 2);
}

bool TaskOptionInfo::init()
{
    // Nothing is set up until both resource sets have finished loading; until then init() returns
    // false with no state changed.
    if (spr_is_set_loading(kInfoSpriteSet) || aet_is_set_loading(kInfoAetSet)) return false;
    set_interrupt_allowed(1);
    // The pass stays off for as long as the viewer lives; dest() turns it on again.
    set_render_pass_enable(kInfoRenderPass, 0);
    set_windows_framed(false);
    TaskCsMenu::init();
    last_page = 2;
    // A non-zero cabinet kind starts on the last page, so the first decide already closes the
    // viewer.
    page = get_cabinet_kind() != 0 ? 2 : 0;
    closing = 0;
    page_window.init();
    page_window.set_priority(25);
    open_page();
    background_window.init();
    background_window.set_priority(21);
    // The background has its own window and stays open across page turns, while page_window closes
    // and reopens.
    background_window.open(85);
    return true;
}

bool TaskOptionInfo::ctrl()
{
    page_window.update();
    background_window.update();
    set_pad_enable_mode(pad);
    // The background counts too, so the viewer cannot end before it has closed.
    const bool busy = windows_busy() || !page_window.is_closed() || !background_window.is_closed();
    if (busy && decided && page_window.is_closed()) {
        decided = 0;
        open_page();
    }
    // No help string is set here, unlike in the how-to viewer; disp() prints it itself.
    if (!closing) TaskCsMenu::ctrl();
    set_pad_enable_mode(2);
    return !busy;
}

void TaskOptionInfo::on_decide(int32_t pad_index)
{
    if (!page_window.is_open()) return;
    if (turn_page(this, &page, last_page, pad_index)) {
        close_windows();
        page_window.close();
        background_window.close();
        closing = 1;
    } else {
        page_window.close();
    }
}

void TaskOptionInfo::on_cancel(int32_t pad_index)
{
    if (!page_window.is_open()) return;
    TaskCsMenu::on_cancel(pad_index);
    close_windows();
    page_window.close();
    background_window.close();
    closing = 1;
}

bool TaskOptionInfo::dest()
{
    TaskCsMenu::dest();
    page_window.reset();
    background_window.reset();
    // The set's objects are freed before the sets they draw from are unloaded.
    aet_free_set_objects(kInfoAetSet);
    spr_unload_set(kInfoSpriteSet);
    aet_unload_set(kInfoAetSet);
    set_render_pass_enable(kInfoRenderPass, 1);
    return true;
}

void TaskOptionInfo::disp()
{
    if (!page_window.is_open()) return;
    CsDrawLayer2 layer;
    const ScreenMode* screen = get_screen_mode();
    // Only the last page has its text printed from strings.
    if (page == 2) {
        CsLayerPos lt{};
        if (page_window.get_layer_pos(&lt, "p_txt_01_lt", true, nullptr)) {
            std::string text = string_array_get(941);
            text += "\n";
            text += string_array_get(942);
            CsTextPrinter printer(25, kCsColorNormal, lt.opacity);
            // The text wraps between the layer's left edge and the right edge of the screen, and
            // is centred on the screen height: 720 high with a text of 120 starts at 300.
            const float right = float(screen->x + screen->width);
            const float height = printer.measure_height(text.c_str(), right - lt.x);
            printer.print_in(lt.x, (float(screen->height) - height) * 0.5f, right - lt.x, height, app::kPrintWrap,
                             text.c_str());
        }
    }
    // The layout is fetched only for the position of the help line; nothing of it is drawn here.
    AetLayoutMap guide;
    aet_get_layout(&guide, 672, "sousa_win", 0, 9, "neu_s", -1.0f);
    const LayerStatus* top = aet_layout_find(guide, "p_sousa_win_01_lt");
    const LayerStatus* right = aet_layout_find(guide, "p_sousa_win_02_rb");
    if (top && right) {
        CsTextPrinter printer(25, kCsColorNormal, 1.0f);
        // The corner is put together from two layers, x from the bottom-right one and y from the
        // top-left one, so both must be found.
        printer.print_at(right->position[0], top->position[1], app::kPrintRight,
                         string_array_get(page < last_page ? 29 : 8));
    }
}
