// Small helpers shared by the collision's sources.
#pragma once

#include <cmath>

#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_impl.h"

inline bool coli_down(const RobState& s) { return (s.flags0 & kRobDown) != 0; }
inline bool coli_airborne(const RobState& s) { return (s.flags0 & kRobAirborne) != 0; }
inline float coli_len(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
inline float coli_dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Whether any of the hold flags (the edge events) is set.
inline bool coli_held_by_edge(const RobState& s)
{
    const RobResults& r = s.results;
    return r.edge_event_a || r.edge_stagger || r.ring_out || r.edge_event_b || r.edge_land || r.edge_event_c;
}
// Whether the masks hold any of the spheres of `bits`.
inline bool coli_any(uint32_t mask, uint32_t bits) { return (mask & bits) != 0; }
// Frames of the running motion's header.
inline float coli_landing_frame(const RobState& s) { return s.mhd.move_frames[2]; }
