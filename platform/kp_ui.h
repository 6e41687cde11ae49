// What the stand-in's shell and dialog sources share (inside libkovra-platform.so only).
#pragma once

#include "platform/kovra_ui.h"

// A hidden window of a class private to the stand-in (registered on first use), owned by the
// calling thread; null when it cannot be made.
HWND kp_ui_private_window(const char16_t* class_name, WNDPROC procedure);
