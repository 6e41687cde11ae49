// Placeholders of the scene renderer until it exists.
#include "arcade/src/render/screen_mode.h"

// PENDING(render): no screen mode is selected yet; width and height read 0.
const ScreenMode* get_screen_mode()
{
    static const ScreenMode none{};
    return &none;
}
// PENDING(render): no shader program table yet.
void shader_table_build() {}
