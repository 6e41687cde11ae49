// The long-lived objects of the motion and skeleton, made by the start-up list and freed by the teardown list.
#pragma once

#include "arcade/src/motion/motion_data.h"

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_bone_evaluation();
void static_objects_motion();
void static_objects_mothead();
