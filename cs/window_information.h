// The console front end's message window: a framed text with a confirm line or two answer
// lines, and a button guide under it.
#pragma once

#include <cstdint>

#include "cs/menu/cs_window.h"
#include "port/task.h"

class TaskWindowInformation : public Task {
public:
    // The values of a fresh request; called before every start (a window object is reused).
    void setup();
    // A yes/no question with its default answer (0 yes, 1 no).
    void set_yes_no(int32_t default_answer);
    // -1 until the window was decided and its task is gone; then the answer (a notice gives 0).
    int32_t get_answer() const;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t layout = 0;     // frame size: 0 by the text, 1 small, 2 medium, 3 large
    int32_t size_index = 0;
    int32_t yes_no = 0;     // 1: a yes/no question; 0: a notice
    int32_t answer = 0;     // 0 yes, 1 no
    uint8_t decided = 0;
    const char* text = nullptr;  // UTF-8 message
    float text_width = 0.0f;
    float text_height = 0.0f;
    float margin = 0.0f;    // left inset of the message inside the text area
    int32_t priority = 21;
    int32_t pads = 2;       // pad enable mode while the window reads input
    uint8_t show_guide = 1;
    uint8_t guide_visible = 1;
    CsWindow message_window;
    CsWindow guide_window;  // row 12, "sousa_win"
};

// Where a window's message sits: the centre of its text area and the opacity of its anchor.
using WindowTextPos = CsLayerPos;
