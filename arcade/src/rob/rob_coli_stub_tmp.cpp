// Temporary bodies of the collision until its passes land.
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_impl.h"

// Gives six fighter updates empty bodies and the task minimal ones: init reports true, ctrl
// reports false, and dest empties robs before it reports true.
void RobImpl::update_info() {}
void RobImpl::update_relation() {}
void RobImpl::update_situation() {}
void RobImpl::update_screen_side() {}
void RobImpl::update_air_frames() {}
void RobImpl::update_wakeup_window() {}
#include "arcade/src/rob/rob_management.h"
bool TaskRobInfo::init() { return true; }
bool TaskRobInfo::ctrl() { return false; }
bool TaskRobInfo::dest() { robs.clear(); return true; }
