// Temporary bodies of the collision until its passes land.
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_impl.h"

const char* get_coli_part_name(int32_t) { return ""; }
int32_t get_coli_part_bone(int32_t) { return -1; }
const RobColiShape* get_coli_shape_a(int32_t) { return nullptr; }
const RobColiShape* get_coli_shape_b(int32_t) { return nullptr; }
int32_t check_coli_shapes(const RobColiShape*) { return 0; }
void RobShapeBlock::reset() { *this = RobShapeBlock{}; }
void RobShapeBlock::attach_held_objects() {}
void rob_coli_contact(RobImpl*, RobImpl*) {}
void rob_coli_push(RobImpl*, RobImpl*) {}
void rob_coli_far_pull(RobImpl*, RobImpl*) {}
void rob_coli_exchange_wall(RobImpl*, RobImpl*, int32_t) {}
void rob_coli_frame(RobImpl*, RobImpl*) {}
bool rob_free_of_edge(const RobImpl*) { return true; }
const int32_t* get_edge_list_a() { return nullptr; }
const int32_t* get_edge_list_b() { return nullptr; }
const RobSpecialReaction* get_special_reaction_list(int32_t) { return nullptr; }
int32_t get_action_pair(int32_t, int32_t) { return -1; }
void RobImpl::update_coli_spheres() {}
void RobImpl::begin_coli_frame() {}
void RobImpl::shift_coli_spheres(const float*) {}
void RobImpl::apply_coli_displacement() {}
void RobImpl::wall_pass(int32_t) {}
void RobImpl::floor_pass() {}
void RobImpl::probe_walls() {}
void RobImpl::choose_wall_classes() {}
float RobImpl::landing_threshold() const { return 0.0f; }
void RobImpl::ring_event_step() {}
int32_t RobImpl::decide_edge_event() { return 0; }
int32_t RobImpl::decide_edge_hit() { return 0; }
int32_t RobImpl::decide_edge_thrown() { return 0; }
void RobImpl::start_edge_reaction(const int32_t*, int32_t, int32_t) {}
void RobImpl::wall_hit(bool, bool) {}
void RobImpl::end_coli_frame() {}
void RobImpl::get_coli_point(int32_t, float*, float*) const {}
float RobImpl::get_coli_matrix(int32_t, prj::vecmath::Matrix4f*) const { return 0.0f; }
float RobImpl::get_speed_value_a() const { return state.mot.height_ratio; }
void RobImpl::update_info() {}
void RobImpl::update_relation() {}
void RobImpl::update_situation() {}
void RobImpl::update_screen_side() {}
void RobImpl::update_air_frames() {}
void RobImpl::update_wakeup_window() {}
#include "arcade/src/rob/rob_management.h"
bool TaskRobCollision::init() { return true; }
bool TaskRobCollision::ctrl() { return false; }
bool TaskRobCollision::dest() { robs.clear(); return true; }
bool TaskRobInfo::init() { return true; }
bool TaskRobInfo::ctrl() { return false; }
bool TaskRobInfo::dest() { robs.clear(); return true; }
