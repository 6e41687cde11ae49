// Where the weather effects read the fighters' bones.
#include "arcade/src/effect/effect_bones.h"

#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_management.h"

const float* effect_fighter_bone_matrix(int32_t slot, int32_t bone)
{
    RobManagement* m = get_rob_management();
    // A negative bone is turned away before the cast to uint64_t, where -1 would become a huge
    // index. The slot must hold an active fighter before its motion is fetched.
    if (!m || bone < 0 || !m->get_rob(slot) || !m->is_rob_active(slot)) return nullptr;
    Motion* motion = m->get_motion(slot);
    if (!motion) return nullptr;
    const MotMat4* mat = motion->get_bone_matrix(uint64_t(bone));
    return mat ? mat->data() : nullptr;
}
