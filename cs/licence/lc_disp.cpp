// "LICENCE CHALLENGE 2D": the condition before the fight ("START" with "HEAD WINDOW"), its
// progress during each round ("GAME" with "PROGRESS") and the message after the match ("END"),
// driven by the versus task's state requests; it owns the analysis that gives the verdict.
#include "cs/licence/lc_disp.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/match/game_sequence.h"
#include "cs/cs_systems.h"
#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"
#include "cs/string_array.h"

namespace lc::a2d {
namespace {

// Shows a fight's condition, its running progress and the closing message as child tasks of one
// display task. CDispTask moves through numbered states: the module functions at the end request a
// state, and its ctrl carries out that state's work on the next update, often moving on to a
// waiting state. Each update refreshes the analysis, and the resulting count and target pass
// through CGameTask to the progress window. The verdict is taken only during state 7 and later
// picks the closing message. The display object must be created before it is opened, and requests
// made without one return false.
constexpr int32_t kScene = 672;
constexpr int32_t kHeadTitle = 453;
constexpr int32_t kLabelNone = 23036;
constexpr float kTextSize = 32.0f;
constexpr uint32_t kFrameBody = 13;
constexpr uint32_t kFrameBodyTall = 14;
constexpr uint32_t kFrameHead = 26;
constexpr uint32_t kFrameProgress = 27;

// Indexed by condition kind: head text id, whether the head takes the target number, progress
// label id, whether the label takes it. Kind 10, for example, uses texts 23014 and 23039 and puts
// the target in both.
const ConditionText kTexts[26] = {
    {23004, true, 23030, false}, {23005, true, 23031, false}, {23006, true, 23032, false},
    {23007, true, 23047, false}, {23008, true, 23033, false}, {23009, true, 23034, false},
    {23010, true, 23035, false}, {23011, false, 23036, false}, {23012, true, 23037, false},
    {23013, true, 23038, false}, {23014, true, 23039, true},   {23015, true, 23040, true},
    {23016, true, 23041, false}, {23017, true, 23042, false}, {23018, true, 23032, false},
    {23019, false, 23036, false}, {23020, false, 23036, false}, {23021, true, 23043, false},
    {23022, true, 23044, false}, {23023, false, 23045, false}, {23024, true, 23046, false},
    {23025, false, 23048, false}, {23026, false, 23049, false}, {23027, false, 23050, false},
    {23028, false, 23051, false}, {23029, false, 23036, false},
};

// Sole owner of the display; null before creation and after destruction, so the module functions
// test it first.
std::unique_ptr<CDispTask> g_disp;

// The step being fought.
DB::SParameter fought() { return lc_step_param(lc_fought_step()); }

// Exactly one integer conversion ("%d" or "%i", with flags, width and "%%" escapes around).
bool one_integer_conversion(const char* text)
{
    // Checks a text before it reaches snprintf with a single int argument. "%3d of 100%%" counts
    // one conversion and passes; "%s", "%ld" and a lone "%" at the end return false at once, and
    // two "%d" fail the final count.
    int32_t conversions = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0123456789", *p)) ++p;
        if (*p != 'd' && *p != 'i') return false;
        ++conversions;
    }
    return conversions == 1;
}

// The box between the anchors "p_txt_01_lt" and "p_txt_02_rb" of a window.
bool text_box(CsWindow& window, CsLayerPos* top_left, CsLayerPos* bottom_right)
{
    // False when either anchor is missing. The corners may then be only partly filled, so callers
    // use them only on true.
    return window.get_layer_pos(top_left, "p_txt_01_lt", true, nullptr) &&
           window.get_layer_pos(bottom_right, "p_txt_02_rb", false, nullptr);
}

}  // namespace

// Any kind outside 0 to 25, including -1 for no condition, reads row 0, which keeps the index
// inside the table.
ConditionText condition_text(int32_t kind) { return kTexts[kind >= 0 && kind <= 25 ? kind : 0]; }

std::string format_with_value(const char* text, int32_t value, bool with_value)
{
    if (!text) return std::string();
    if (!with_value || !one_integer_conversion(text)) return std::string(text);
    // The first pass only measures. "Hit %d times" with 12 gives n = 12, so 13 bytes are reserved
    // for the terminator and the string is then cut back to 12.
    const int n = std::snprintf(nullptr, 0, text, value);
    if (n < 0) return std::string(text);
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), text, value);
    out.resize(size_t(n));
    return out;
}

CDispTask* get_disp_task() { return g_disp.get(); }

// ---- the head window ------------------------------------------------------------------------

bool CTaskHeadWindow::init()
{
    const DB::SParameter step = fought();
    const ConditionText row = condition_text(step.condition);
    text = std::make_shared<std::string>(format_with_value(string_array_get(row.head), step.target, row.target_in_head));
    TaskCsMenu::init();
    head.init();
    body.init();
    // A text of more than two lines takes the tall body frame.
    CsLayerPos top_left{}, bottom_right{};
    // A temporary window with the normal body frame supplies the wrap width, because the frame
    // must be chosen before the real body opens. Without anchors the width stays 0 and 800 is used
    // instead. The limit is 2 * 32 = 64, so a height of 96 selects the tall frame.
    CsWindow measure;
    measure.open(kFrameBody);
    float width = 0.0f;
    if (text_box(measure, &top_left, &bottom_right)) width = bottom_right.x - top_left.x;
    measure.reset();
    const float height = CsTextPrinter(8, kCsColorNormal).measure_height(text->c_str(), width > 0.0f ? width : 800.0f);
    body.set_priority(8);
    body.open(height > 2.0f * kTextSize ? kFrameBodyTall : kFrameBody);
    head.set_priority(10);
    head.open(kFrameHead);
    return true;
}

bool CTaskHeadWindow::ctrl()
{
    // Both windows are updated into locals first; joining the calls with && could skip the second
    // update.
    const bool head_up = head.update();
    const bool body_up = body.update();
    TaskCsMenu::ctrl();
    return !head_up && !body_up;
}

bool CTaskHeadWindow::dest()
{
    text.reset();
    head.reset();
    body.reset();
    return TaskCsMenu::dest();
}

void CTaskHeadWindow::disp()
{
    CsDrawLayer2 layer;
    if (head.is_open()) {
        CsLayerPos at{};
        if (head.get_layer_pos(&at, "p_small_head_lt", true, nullptr))
            CsTextPrinter(11, kCsColorTitle, at.opacity).print_at(at.x, at.y, app::kPrintAdvance, string_array_get(kHeadTitle));
    }
    if (body.is_open() && text && !text->empty()) {
        CsLayerPos top_left{}, bottom_right{};
        if (text_box(body, &top_left, &bottom_right))
            CsTextPrinter(9, kCsColorNormal, top_left.opacity)
                .print_in(top_left.x + text_offset, top_left.y, bottom_right.x - top_left.x,
                          bottom_right.y - top_left.y, app::kPrintWrap, text->c_str());
    }
}

// ---- the progress window --------------------------------------------------------------------

bool CTaskProgressWindow::init()
{
    TaskCsMenu::init();
    window.init();
    window.set_priority(8);
    window.open(kFrameProgress);
    label.clear();
    progress.clear();
    // A negative value means the label is shown as it stands, without number formatting.
    value = -1;
    closing = 0;
    return true;
}

bool CTaskProgressWindow::ctrl()
{
    const bool up = window.update();
    TaskCsMenu::ctrl();
    return !up;
}

bool CTaskProgressWindow::dest()
{
    window.reset();
    return TaskCsMenu::dest();
}

void CTaskProgressWindow::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    CsLayerPos top_left{}, bottom_right{};
    if (!text_box(window, &top_left, &bottom_right)) return;
    // Only the label goes through the formatter; the progress part is appended afterwards,
    // unformatted.
    const std::string shown = format_with_value(label.c_str(), value, value >= 0) + progress;
    CsTextPrinter(9, kCsColorNormal, top_left.opacity)
        .print_in(top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y,
                  app::kPrintCentreArea | app::kPrintMiddleArea, shown.c_str());
}

// ---- START, GAME and END --------------------------------------------------------------------

bool CStartTask::init()
{
    start_task(&head, "HEAD WINDOW");
    return true;
}

bool CStartTask::dest()
{
    kill_task(&head);
    return true;
}

bool CGameTask::init()
{
    // The same task object is started again for each round, so what the previous round left is
    // cleared here.
    phase = 0;
    count = target = 0;
    label.clear();
    progress.clear();
    return true;
}

bool CGameTask::ctrl()
{
    // Phase 0 decides once per round whether the window appears: 2 means shown and kept up to
    // date, 1 means nothing to show.
    if (phase == 0) {
        const bool shown = lc_step_exists() || lc_judge_running();
        if (shown) start_task(&window, "PROGRESS");
        phase = shown ? 2 : 1;
        return false;
    }
    if (phase != 2) return false;
    // A special judgement of kind 8 or 20 takes precedence over the step's own condition when
    // choosing the label.
    const int32_t kind = lc_judge_is_kind(8) ? 8 : lc_judge_is_kind(20) ? 20 : fought().condition;
    const ConditionText row = condition_text(kind);
    const char* text = string_array_get(row.label);
    if (!text || !is_task_alive(&window)) return false;
    label = text;
    // Kinds with the 23036 label show no counter. Kind 10 reduces the count to done or not done: 3
    // of 5 reads " : 0/1" and 5 of 5 reads " : 1/1". Other kinds show the plain numbers, such as "
    // : 3/5".
    if (row.label == kLabelNone) progress.clear();
    else if (kind == 10) progress = std::string(" : ") + (count >= target ? "1" : "0") + "/1";
    else progress = " : " + std::to_string(count) + "/" + std::to_string(target);
    window.label = label;
    window.progress = progress;
    window.value = row.target_in_label ? fought().target : -1;
    return false;
}

bool CGameTask::dest()
{
    kill_task(&window);
    return true;
}

bool CEndTask::init()
{
    AetObjParam request;
    request.scene_id = kScene;
    // The layer is picked here, so success has to be set before the task is started.
    request.layer_name = success ? "clg_mes_success" : "clg_mes_failed";
    request.flags = 0x20000;
    request.priority = 2;
    object = aet_create_object(request);
    return true;
}

bool CEndTask::ctrl()
{
    started = 1;
    return false;
}

bool CEndTask::dest()
{
    if (object) aet_free_object(object);
    // Clearing the handle keeps a second dest from freeing the object again.
    object = 0;
    return true;
}

// ---- the display ----------------------------------------------------------------------------

bool CDispTask::init()
{
    const int32_t i = lc_fought_step();
    // State 1 means nothing to display: ctrl has no case for it, and request refuses to leave it
    // unless the judge is active.
    state = !lc_step_has_condition(i) && !lc_judge_running() ? 1 : 0;
    lc_judge_arm(lc_step_type(i), lc_step_target(i));
    analysis = va::lc_analysis_create();
    count = 0;
    verdict = 0;
    return true;
}

bool CDispTask::request(int32_t next)
{
    if (state == 1 && !lc_judge_active()) return false;
    state = next;
    return true;
}

bool CDispTask::ctrl()
{
    if (analysis) {
        analysis->update();
        const bool judged = analysis->judge(&count, &target);
        // Outside state 7 the verdict is frozen, so state 9 uses the last judgement made while the
        // round was running. Within state 7 it can still fall back to 0.
        if (state == 7) verdict = judged ? 1 : 0;
    }
    switch (state) {
    // State 2 waits for a request, as do 4, 5, 7 and 10.
    case 0: state = 2; break;
    case 3:
        if (lc_step_exists()) start_task(&start, "START");
        state = 4;
        break;
    case 6:
        kill_task(&start);
        start_task(&game, "GAME");
        state = 7;
        break;
    case 7:
        game.count = count;
        game.target = target;
        break;
    case 8:
        if (analysis) analysis->on_round_end();
        kill_task(&game);
        state = 2;
        break;
    case 9: {
        // The match can end straight from state 7, so the progress is closed here as well as in
        // state 8.
        kill_task(&game);
        GameSequence* seq = get_game_sequence();
        const bool lost = seq && seq->get_versus_state()->get_loser_side() == seq->get_entry_side();
        // The message appears for an ordinary condition without an active judge, when the judge
        // has been reached, or when the entry side lost. Otherwise the match ends without one.
        if ((lc_step_exists() && !lc_judge_active()) || lc_judge_reached() || lost) {
            end.success = verdict;
            start_task(&end, "END");
        }
        // Comes after the judge has been queried above.
        lc_judge_finish();
        state = 10;
        break;
    }
    case 11: kill_task(&end); break;
    default: break;
    }
    return false;
}

bool CDispTask::dest()
{
    // Closing can happen in any state, so all three children are ended before the analysis is
    // freed.
    kill_task(&start);
    kill_task(&game);
    kill_task(&end);
    analysis.reset();
    return true;
}

void CDispTask::disp()
{
    if (analysis) analysis->disp();
}

}  // namespace lc::a2d

// ---- module functions ----------------------------------------------------------------------

void create_lc_disp_task()
{
    // A repeated call keeps the existing display and its state.
    if (!lc::a2d::g_disp) lc::a2d::g_disp = std::make_unique<lc::a2d::CDispTask>();
}

void destroy_lc_disp_task() { lc::a2d::g_disp.reset(); }

void lc_disp_open()
{
    if (lc::a2d::g_disp) start_task(lc::a2d::g_disp.get(), "LICENCE CHALLENGE 2D");
}

void lc_close_disp()
{
    if (lc::a2d::g_disp) kill_task(lc::a2d::g_disp.get());
}

bool lc_disp_verdict() { return lc::a2d::g_disp && lc::a2d::g_disp->verdict != 0; }

bool lc_disp_show_head() { return lc::a2d::g_disp && lc::a2d::g_disp->request(3); }
bool lc_disp_round_start() { return lc::a2d::g_disp && lc::a2d::g_disp->request(6); }
// Steps out of a waiting state: 4 to 5 after the head, 7 to 8 at a round's end, 10 to 11 to remove
// the message.
bool lc_disp_advance() { return lc::a2d::g_disp && lc::a2d::g_disp->request(lc::a2d::g_disp->state + 1); }
bool lc_disp_winner() { return lc::a2d::g_disp && lc::a2d::g_disp->request(9); }
