// The SDK log window (put::ctty), as far as the log and its break hook use it.
#pragma once

namespace put {

class ctty {
public:
    // Appends text that is already Shift-JIS.
    void puts(const char* text);
    // Hands pending text to the window.
    void flush();
    void open_window();
    void close_window();
    bool is_open();
};

}  // namespace put
