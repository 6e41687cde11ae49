// The staff roll.
#include "arcade/src/select/staffroll.h"

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"

namespace {

// Scrolls a generated list of credit lines up the screen from one task object that
// create_staffroll_task makes and destroy_staffroll_task frees. open_staffroll stores the pad mode
// and roll mode before it starts the task, and init waits for the ending's art when there is any.
// After that ctrl advances scroll and disp lays the lines out from it. When the last line has
// passed the top, disp sets finished and ctrl answers true on its next run.
TaskStaffroll* g_roll = nullptr;

constexpr uint32_t kEndingSpriteSet = 37;
constexpr uint32_t kEndingLayoutSet = 273;
constexpr const char* kEndingMusic[3] = {nullptr, "rom/sound/bgm/kovra_bgm_end.adx", "rom/sound/bgm/h_end_mit.adx"};

struct LineKind {
    float size;
    float x;
    float gap;
};

// Names carry no marker, so they take the default row and stand further right, at 197. A line
// moves the next one down by size plus gap: a '*' line takes 36 + 30 = 66 units.
LineKind kind_of(char first)
{
    switch (first) {
    case '*': return {36.0f, 149.0f, 30.0f};
    case '+': return {26.0f, 149.0f, 20.0f};
    case '-': return {32.0f, 149.0f, 15.0f};
    default: return {24.0f, 197.0f, 15.0f};
    }
}

// Our own credits: five sections of 27 roles each, invented names made from syllables.
std::vector<std::string> make_lines()
{
    static const char* const kHeadings[5] = {"PRODUCTION", "DEVELOPMENT", "ART AND ANIMATION", "SOUND", "SUPPORT"};
    static const char* const kRoles[27] = {
        "DIRECTOR",       "PRODUCER",          "PLANNER",          "LEAD PROGRAMMER", "PROGRAMMER",
        "TOOLS",          "CHARACTER DESIGN",  "STAGE DESIGN",     "MOTION",          "EFFECTS",
        "INTERFACE",      "CAMERA",            "LIGHTING",         "TEXTURES",        "MODELS",
        "COMPOSER",       "SOUND EFFECTS",     "VOICE DIRECTION",  "TESTING",         "LOCALISATION",
        "MANUAL",         "PUBLIC RELATIONS",  "COORDINATION",     "SYSTEMS",         "NETWORK",
        "QUALITY CHECK",  "SPECIAL THANKS",
    };
    static const char* const kFirst[16] = {"Tarin", "Mavel", "Oska", "Lurien", "Pemma", "Dovic", "Seraf", "Ilka",
                                           "Brann", "Quilla", "Edro", "Namis", "Corvel", "Yasta", "Fenno", "Runa"};
    static const char* const kLast[13] = {"Vosk",    "Hallern", "Terrimo", "Quade",  "Ombrisk", "Pellay", "Drunwe",
                                          "Astoval", "Kemmer",  "Sulvane", "Ribbet", "Norrow",  "Zaelin"};
    std::vector<std::string> lines;
    int32_t names = 0, sub = 0;
    for (int32_t h = 0; h < 5; ++h) {
        lines.push_back(std::string("*") + kHeadings[h]);
        lines.emplace_back();
        for (int32_t r = 0; r < 27; ++r, ++sub) {
            lines.push_back(std::string("+") + kRoles[r]);
            // sub counts on across the five sections. Of the 135 roles the first 72 get two names
            // and the other 63 get one, 207 names in all.
            const int32_t count = sub < 72 ? 2 : 1;
            // The 16 first and 13 last names give 208 pairs, and this index repeats none within
            // the 207 used. A first name returns after 16 names with its last name moved on by 81
            // % 13 = 3, so name 0 takes last name 0 and name 16 takes last name 3.
            for (int32_t n = 0; n < count; ++n, ++names)
                lines.push_back(std::string(kFirst[names % 16]) + " " + kLast[(names * 5 + names / 16) % 13]);
            lines.emplace_back();
            if (sub < 26) lines.emplace_back();
        }
    }
    lines.push_back("-THANK YOU FOR PLAYING");
    return lines;
}

}  // namespace

std::vector<std::string> staffroll_lines() { return make_lines(); }

void create_staffroll_task()
{
    if (!g_roll) g_roll = new TaskStaffroll;
}

void destroy_staffroll_task()
{
    delete g_roll;
    g_roll = nullptr;
}

TaskStaffroll* get_staffroll() { return g_roll; }

TaskStaffroll* open_staffroll(int32_t pads, int32_t mode)
{
    // The roll modes must be set before start_task, because init and ctrl choose their path by
    // them.
    if (!g_roll) return nullptr;
    g_roll->roll_pads = pads;
    g_roll->roll_mode = mode;
    if (!start_task(g_roll, "STAFFROLL")) return nullptr;
    if (mode != 0) {
        // Interrupts stay off from here until init has seen both ending sets loaded.
        set_interrupt_allowed(0);
        spr_load_set(kEndingSpriteSet);
        aet_load_set(kEndingLayoutSet);
    }
    return g_roll;
}

bool staffroll_is_running() { return is_task_alive(g_roll); }

void staffroll_close() { kill_task(g_roll); }

bool TaskStaffroll::init()
{
    if (roll_mode != 0) {
        // Answering false holds the set-up back; the background layer needs both sets in memory
        // before it is created.
        if (spr_is_set_loading(kEndingSpriteSet) || aet_is_set_loading(kEndingLayoutSet)) return false;
        set_interrupt_allowed(1);
        background_object = aet_create_object_simple(327, "bg_deco", 0x10000, 1, "loop_start", "loop_end");
        if (roll_mode == 1 || roll_mode == 2) play_sound_stream(0, kEndingMusic[roll_mode], false);
    }
    scroll = 0.0f;
    finished = 0;
    set_render_pass_enable(12, 0);
    return true;
}

bool TaskStaffroll::ctrl()
{
    // The roll's own pad mode holds just for the reads below. The function has a single exit so
    // that mode 2 is set again on each path.
    set_pad_enable_mode(roll_pads);
    bool result = false;
    if (finished) {
        result = true;
    } else if (roll_mode == 0) {
        if (get_cancel_pad() >= 0) {
            play_cancel_sound();
            result = true;
        } else {
            // Scroll grows by a fixed step per call, 1 unit or 8 while the pad input is held, so
            // the speed follows the call rate.
            scroll += get_pad_with_held(8) >= 0 ? 8.0f : 1.0f;
        }
    } else if (get_pad_with_buttons(512, false) >= 0) {
        result = true;
    } else {
        scroll += 1.0f;
    }
    set_pad_enable_mode(2);
    return result;
}

bool TaskStaffroll::dest()
{
    if (roll_mode != 0) {
        stop_sound_stream(0);
        // The objects go before the layout set they were made from; this also frees the
        // background, so its id is just cleared.
        aet_free_set_objects(kEndingLayoutSet);
        background_object = 0;
        aet_unload_set(kEndingLayoutSet);
        spr_unload_set(kEndingSpriteSet);
    }
    set_render_pass_enable(12, 1);
    return true;
}

void TaskStaffroll::disp()
{
    const float height = float(get_screen_mode()->height);
    app::PrintGCFont font;
    app::PrintGC gc;
    gc.font = &font;
    gc.priority = 7;
    gc.resolution_mode = 9;
    // With scroll 0 the first line starts at the bottom edge.
    float y = height - scroll;
    for (const std::string& line : lines) {
        if (line.empty()) {
            y += 24.0f;
            continue;
        }
        const LineKind kind = kind_of(line[0]);
        const char* text = line.c_str() + (line[0] == '*' || line[0] == '+' || line[0] == '-' ? 1 : 0);
        // Lines outside the screen are not printed, but y still advances past them, so the rest
        // keep their places and the end test below stays right.
        if (y >= -kind.size && y < height + kind.size) {
            font.setFont(2);
            font.setSize(kind.size);
            const float shift = 9.0f * font.scale_x;
            const uint8_t shadow[4] = {110, 113, 117, 255};
            const uint8_t color[4] = {198, 200, 208, 255};
            // Pass 0 prints the shadow, moved left by 9 scaled units, and pass 1 prints the text
            // over it.
            for (int32_t pass = 0; pass < 2; ++pass) {
                const uint8_t* c = pass == 0 ? shadow : color;
                for (int32_t i = 0; i < 4; ++i) gc.color[i] = c[i];
                gc.area_set = 0;
                gc.cursor_x = gc.line_x = pass == 0 ? kind.x - shift : kind.x;
                gc.cursor_y = gc.line_y = y;
                gc.printString(1, text, -1);
            }
        }
        y += kind.size + kind.gap;
    }
    // y is now the lower end of the whole text, which is 18644 units long. The roll is over once
    // scroll exceeds the screen height plus 18644.
    if (y < 0.0f) finished = 1;
}
