// Placeholders of the effect layer until it exists.
#include "arcade/src/effect/effect.h"

// PENDING(effect): the effect layer's in-scene draw is not built yet; nothing is drawn.
void effect_disp_before_alpha() {}
// PENDING(effect): the effect layer's draw after the translucent lists is not built yet.
void effect_disp_after_alpha() {}
