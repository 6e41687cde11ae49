// Placeholders of the motion and skeleton until it exists.
#include "arcade/src/motion/motion_systems.h"

// PENDING(motion): not built yet; nothing is created.
void create_bone_data_indexes() {}
// PENDING(motion): not built yet; nothing to destroy.
void destroy_bone_data_indexes() {}

// PENDING(motion): not built yet; nothing is created.
void create_mot_db_indexes() {}
// PENDING(motion): not built yet; nothing to destroy.
void destroy_mot_db_indexes() {}

// PENDING(motion): not built yet; nothing is created.
void create_mhd_file_map() {}
// PENDING(motion): not built yet; nothing to destroy.
void destroy_mhd_file_map() {}
