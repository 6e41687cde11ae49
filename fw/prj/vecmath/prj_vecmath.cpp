// Tuple support of the vector math: the misuse report, the byte hash, the colour
// constants and the self-test that runs at load.
#include "fw/prj/vecmath/prj_vecmath.h"

#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_test.h"
#include "fw/prj/vecmath/prj_vecmath_test.h"
#include "port/static_objects.h"

namespace prj {
namespace vecmath {

void report_misuse(const char* unit, int32_t line)
{
#if KOVRA_OPTIMIZED
    // The framework assertion, reported for the fixed site rather than this function.
    prj::assert_fail(unit, line, "0");
#else
    (void)unit;
    (void)line;
#endif
}

int64_t hash_code(const void* bytes, size_t length)
{
    // Unsigned arithmetic: the doubling wraps instead of overflowing.
    uint64_t h = 0;
    const auto* p = static_cast<const signed char*>(bytes);
    for (size_t i = 0; i < length; ++i) h = (h << 1) ^ static_cast<uint64_t>(static_cast<int64_t>(p[i]));
    return static_cast<int64_t>(h);
}

#define PRJ_VECMATH_COLOR4B(name, r, g, b, a) const Color4b Color4b::name(r, g, b, a);
#include "fw/prj/vecmath/prj_vecmath_data_internal_color4b_def.h"
#undef PRJ_VECMATH_COLOR4B

template <> const Color4<float> Color4<float>::BLACK(0, 0, 0, 1);
template <> const Color4<float> Color4<float>::BLUE(0, 0, 1, 1);
template <> const Color4<float> Color4<float>::RED(1, 0, 0, 1);
template <> const Color4<float> Color4<float>::MAGENTA(1, 0, 1, 1);
template <> const Color4<float> Color4<float>::GREEN(0, 1, 0, 1);
template <> const Color4<float> Color4<float>::CYAN(0, 1, 1, 1);
template <> const Color4<float> Color4<float>::YELLOW(1, 1, 0, 1);
template <> const Color4<float> Color4<float>::WHITE(1, 1, 1, 1);
template <> const Color4<float> Color4<float>::GRAY(0.5f, 0.5f, 0.5f, 1);

#define PRJ_VECMATH_COLOR4B(name, r, g, b, a) &Color4b::name,
const Color4b* const kColor4bConstants[9] = {
#include "fw/prj/vecmath/prj_vecmath_data_internal_color4b_def.h"
};
#undef PRJ_VECMATH_COLOR4B

void run_self_test(const Color4b* const constants[9])
{
    static const char kName[] = "`anonymous-namespace'::PrjVecmathTest::PrjVecmathTest";
    prj::TestScope scope(kName);

    Tuple3f t0(1, 2, 3);
    t0 += Tuple3f(4, 5, 6);
    prj::test_check(t0 == Tuple3f(5, 7, 9), "t0 == Tuple3f(5, 7, 9)", kUnitVecmath, 144, kName);

    // One check per entry of the definition list, reported with the entry's own line.
    int entry = 0;
#define PRJ_VECMATH_COLOR4B(name, r, g, b, a)                                                     \
    prj::test_check(Color4b(r, g, b, a) == *constants[entry++], #name " == Color4b::" #name,      \
                    PRJ_VECMATH_COLOR4B_DEF_UNIT, __LINE__, kName);
#include "fw/prj/vecmath/prj_vecmath_data_internal_color4b_def.h"
#undef PRJ_VECMATH_COLOR4B
}

}  // namespace vecmath
}  // namespace prj

namespace {

class PrjVecmathTest {
public:
    PrjVecmathTest() { prj::vecmath::run_self_test(prj::vecmath::kColor4bConstants); }
};

StaticObject<PrjVecmathTest> g_prj_vecmath_test;

}  // namespace

void static_objects_prj_vecmath() { g_prj_vecmath_test.construct(); }
