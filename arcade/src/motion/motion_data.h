// The motion database, the motion files, the motion-header files and the bone database.
#pragma once

#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
