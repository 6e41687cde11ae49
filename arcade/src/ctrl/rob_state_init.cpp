// The starting values of the fighter state's attack work and hit-reaction work. The records
// carry their starting values as member defaults; the initialisers put a record back to them.
#include "arcade/src/rob/rob_impl.h"

void RobImpl::init_attack_slots(RobActionWork* work) { *work = RobActionWork{}; }

void RobImpl::init_hit_work(RobMotionWork* work) { *work = RobMotionWork{}; }
