// Placeholders of the motion player until they exist.
#include "arcade/src/motion/motion.h"

// PENDING(motion): no per-character post-adjustment yet; the pose stays as evaluated.
void motion_post_adjust(Motion*, int32_t) {}
