// Small vector helpers shared by the spring-bone chains, their shapes and the cloth.
#pragma once

#include "arcade/src/motion/skeleton.h"

namespace cloth_math {

inline MotVec3 sub(const MotVec3& a, const MotVec3& b) { return MotVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline MotVec3 add(const MotVec3& a, const MotVec3& b) { return MotVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline MotVec3 mul(const MotVec3& a, float s) { return MotVec3(a.x * s, a.y * s, a.z * s); }

// M x (p, 1), M x (v, 0) and the inverse of a rigid M applied to a point.
inline MotVec3 point(const MotMat4& m, const MotVec3& p)
{
    prj::vecmath::Point3<float> out;
    m.transform_point(prj::vecmath::Point3<float>(p), out);
    return MotVec3(out);
}
inline MotVec3 vector(const MotMat4& m, const MotVec3& v)
{
    MotVec3 out;
    m.transform_vector(v, out);
    return out;
}
inline MotVec3 inverse_point(const MotMat4& m, const MotVec3& p)
{
    prj::vecmath::Point3<float> out;
    m.inverse_transform_point(prj::vecmath::Point3<float>(p), out);
    return MotVec3(out);
}
inline MotVec3 translation(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

}  // namespace cloth_math
