// The query operations of the node classes that answer through their own query forms
// (query_collision, query_hit, query_intersect, query_bounds, query_collect): each operation
// passes its record, its exclusion word (0 for the plain forms), its mask and, for the collect
// families, the collector, the filter and whether the bounds alone decide. Expanded once in
// each such class's source, after its query forms.
#pragma once

// Turns a wide set of named operations into calls of five templates, so a class writes its query
// logic once. Collision and hit need to accept three record kinds, intersect and bounds seven, and
// collect six, as there is no triangle collection. The query pointer is dereferenced at once and
// must not be null. The parameter types are unqualified and are looked up in the scope of Class,
// which has to know names such as sphere_t and collector_t. Each line but the last must end in a
// backslash, or the macro ends there.
#define KOVRA_CT_NODE_FORWARDS(Class) \
bool Class::collision_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_collision(*q, exclude, mask); }                                                                  \
bool Class::collision_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_collision(*q, exclude, mask); }                                                                \
bool Class::collision_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) { return query_collision(*q, exclude, mask); }                                                                \
bool Class::collision_sphere_hit_excl(hit_t* hit, const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_hit(hit, *q, exclude, mask); }                                                   \
bool Class::collision_capsule_hit_excl(hit_t* hit, const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_hit(hit, *q, exclude, mask); }                                                 \
bool Class::collision_segment_hit_excl(hit_t* hit, const segment_t* q, uint64_t exclude, uint32_t mask) { return query_hit(hit, *q, exclude, mask); }                                                 \
bool Class::collision_sphere(const sphere_t* q, uint32_t mask) { return query_collision(*q, 0, mask); }                                                                                               \
bool Class::collision_capsule(const capsule_t* q, uint32_t mask) { return query_collision(*q, 0, mask); }                                                                                             \
bool Class::collision_segment(const segment_t* q, uint32_t mask) { return query_collision(*q, 0, mask); }                                                                                             \
bool Class::collision_sphere_hit(hit_t* hit, const sphere_t* q, uint32_t mask) { return query_hit(hit, *q, 0, mask); }                                                                                \
bool Class::collision_capsule_hit(hit_t* hit, const capsule_t* q, uint32_t mask) { return query_hit(hit, *q, 0, mask); }                                                                              \
bool Class::collision_segment_hit(hit_t* hit, const segment_t* q, uint32_t mask) { return query_hit(hit, *q, 0, mask); }                                                                              \
bool Class::intersect_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                          \
bool Class::intersect_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                              \
bool Class::intersect_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                                \
bool Class::intersect_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                                \
bool Class::intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                                    \
bool Class::intersect_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                                    \
bool Class::intersect_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_intersect(*q, exclude, mask); }                                                                  \
bool Class::intersect_quadrangle(const quadrangle_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                       \
bool Class::intersect_triangle(const triangle_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                           \
bool Class::intersect_capsule(const capsule_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                             \
bool Class::intersect_segment(const segment_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                             \
bool Class::intersect_orbox(const orbox_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                                 \
bool Class::intersect_aabox(const aabox_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                                 \
bool Class::intersect_sphere(const sphere_t* q, uint32_t mask) { return query_intersect(*q, 0, mask); }                                                                                               \
bool Class::intersect_bounds_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                      \
bool Class::intersect_bounds_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                          \
bool Class::intersect_bounds_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                            \
bool Class::intersect_bounds_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                            \
bool Class::intersect_bounds_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                                \
bool Class::intersect_bounds_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                                \
bool Class::intersect_bounds_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_bounds(*q, exclude, mask); }                                                              \
bool Class::intersect_bounds_quadrangle(const quadrangle_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                   \
bool Class::intersect_bounds_triangle(const triangle_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                       \
bool Class::intersect_bounds_capsule(const capsule_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                         \
bool Class::intersect_bounds_segment(const segment_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                         \
bool Class::intersect_bounds_orbox(const orbox_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                             \
bool Class::intersect_bounds_aabox(const aabox_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                             \
bool Class::intersect_bounds_sphere(const sphere_t* q, uint32_t mask) { return query_bounds(*q, 0, mask); }                                                                                           \
HRESULT Class::collect_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }              \
HRESULT Class::collect_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }        \
HRESULT Class::collect_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }              \
HRESULT Class::collect_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }                  \
HRESULT Class::collect_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }                  \
HRESULT Class::collect_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, false); }                \
HRESULT Class::collect_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                           \
HRESULT Class::collect_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                     \
HRESULT Class::collect_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                           \
HRESULT Class::collect_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                               \
HRESULT Class::collect_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                               \
HRESULT Class::collect_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, false); }                                             \
HRESULT Class::collect_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                              \
HRESULT Class::collect_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                        \
HRESULT Class::collect_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                              \
HRESULT Class::collect_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                                  \
HRESULT Class::collect_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                                  \
HRESULT Class::collect_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, false); }                                \
HRESULT Class::collect_segment(collector_t* c, const segment_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                           \
HRESULT Class::collect_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                     \
HRESULT Class::collect_capsule(collector_t* c, const capsule_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                           \
HRESULT Class::collect_orbox(collector_t* c, const orbox_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                               \
HRESULT Class::collect_aabox(collector_t* c, const aabox_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                               \
HRESULT Class::collect_sphere(collector_t* c, const sphere_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, false); }                                                             \
HRESULT Class::collect_bounds_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }        \
HRESULT Class::collect_bounds_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }  \
HRESULT Class::collect_bounds_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }        \
HRESULT Class::collect_bounds_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }            \
HRESULT Class::collect_bounds_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }            \
HRESULT Class::collect_bounds_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, f, *q, exclude, mask, true); }          \
HRESULT Class::collect_bounds_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                                     \
HRESULT Class::collect_bounds_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                               \
HRESULT Class::collect_bounds_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                                     \
HRESULT Class::collect_bounds_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                                         \
HRESULT Class::collect_bounds_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                                         \
HRESULT Class::collect_bounds_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) { return query_collect(c, f, *q, 0, mask, true); }                                       \
HRESULT Class::collect_bounds_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                        \
HRESULT Class::collect_bounds_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                  \
HRESULT Class::collect_bounds_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                        \
HRESULT Class::collect_bounds_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                            \
HRESULT Class::collect_bounds_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                            \
HRESULT Class::collect_bounds_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) { return query_collect(c, nullptr, *q, exclude, mask, true); }                          \
HRESULT Class::collect_bounds_segment(collector_t* c, const segment_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }                                                     \
HRESULT Class::collect_bounds_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }                                               \
HRESULT Class::collect_bounds_capsule(collector_t* c, const capsule_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }                                                     \
HRESULT Class::collect_bounds_orbox(collector_t* c, const orbox_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }                                                         \
HRESULT Class::collect_bounds_aabox(collector_t* c, const aabox_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }                                                         \
HRESULT Class::collect_bounds_sphere(collector_t* c, const sphere_t* q, uint32_t mask) { return query_collect(c, nullptr, *q, 0, mask, true); }
