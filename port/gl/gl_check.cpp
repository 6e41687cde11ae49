// The developer configuration's GL state checker: the state the renderer leaves between its
// passes, compared through the layer's own queries, and a dump of the whole GL state.
#include "port/gl/gl_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/app.h"
#include "port/gl/ktgl.h"

#if KOVRA_OPTIMIZED

namespace {

// ---- expected state ----

struct Check {
    // Printed after "FAILED CHECK STATE:" on a mismatch. It plays no part in the lookup, which
    // goes by id alone, so a wrong name would mislabel a report without changing its outcome.
    const char* name;
    // Passed as it is to the layer's glGet functions, so it has to be the number the layer uses
    // for the state. These are not the values of the standard OpenGL headers: GL_BLEND is 172 here
    // and 0x0BE2 there.
    uint32_t id;
    // Chooses both the query and the comparison: true reads the state with glGetFloatv and
    // compares floats, false reads it with glGetIntegerv and compares integers. Switches such as
    // GL_BLEND go the integer way and are expected as 0 or 1.
    bool is_float;
    // How many leading values of expected are compared, from 1 to 4. It has to agree with what the
    // query writes for the id, because the receiving buffers in gl_check_state hold four values.
    uint8_t count;
    // Integer states are kept as floats too and converted back before comparing. That is exact for
    // whole numbers up to 2^24, so 0xFFFF for the line stipple pattern and enum numbers such as
    // 1131 survive the round trip. Values past count are zero and ignored.
    float expected[4];
};

// Has to equal the id of the GL_VIEWPORT row. That row can't hold its full expectation, since the
// size depends on the window, so gl_check_state recognises the id and fills in the last two of the
// four numbers at run time.
constexpr uint32_t kViewportId = 157;

// In the order of the names (with three pairs the other way round).
const Check kChecks[141] = {
    {"GL_ACTIVE_TEXTURE", 573, false, 1, {541}},
    {"GL_ALPHA_TEST_FUNC", 167, false, 1, {28}},
    {"GL_ALPHA_TEST_REF", 168, true, 1, {0.0f}},
    {"GL_AUTO_NORMAL", 262, false, 1, {0}},
    {"GL_BLEND", 172, false, 1, {0}},
    {"GL_BLEND_COLOR", 973, true, 4, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"GL_BLEND_DST_ALPHA", 638, false, 1, {0}},
    {"GL_BLEND_DST_RGB", 636, false, 1, {0}},
    {"GL_BLEND_EQUATION", 711, false, 1, {974}},
    {"GL_BLEND_SRC_ALPHA", 639, false, 1, {1}},
    {"GL_BLEND_SRC_RGB", 637, false, 1, {1}},
    {"GL_CLIENT_ACTIVE_TEXTURE", 600, false, 1, {541}},
    {"GL_CLIP_PLANE0", 488, false, 1, {0}},
    {"GL_CLIP_PLANE1", 489, false, 1, {0}},
    {"GL_CLIP_PLANE2", 490, false, 1, {0}},
    {"GL_CLIP_PLANE3", 491, false, 1, {0}},
    {"GL_CLIP_PLANE4", 492, false, 1, {0}},
    {"GL_CLIP_PLANE5", 493, false, 1, {0}},
    {"GL_COLOR_ARRAY", 301, false, 1, {0}},
    {"GL_COLOR_LOGIC_OP", 175, false, 1, {0}},
    {"GL_COLOR_MATERIAL", 132, false, 1, {0}},
    {"GL_COLOR_MATERIAL_FACE", 130, false, 1, {46}},
    {"GL_COLOR_MATERIAL_PARAMETER", 131, false, 1, {376}},
    {"GL_COLOR_SUM", 665, false, 1, {0}},
    {"GL_COLOR_TABLE", 1024, false, 1, {0}},
    {"GL_COLOR_WRITEMASK", 184, false, 4, {1, 1, 1, 1}},
    {"GL_CONVOLUTION_1D", 979, false, 1, {0}},
    {"GL_CONVOLUTION_2D", 980, false, 1, {0}},
    {"GL_CULL_FACE", 122, false, 1, {1}},
    {"GL_CULL_FACE_MODE", 123, false, 1, {43}},
    {"GL_CURRENT_COLOR", 93, true, 4, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"GL_CURRENT_RASTER_POSITION_VALID", 101, false, 1, {1}},
    {"GL_CURRENT_SECONDARY_COLOR", 666, true, 4, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"GL_DEPTH_BIAS", 236, true, 1, {0.0f}},
    {"GL_DEPTH_CLEAR_VALUE", 143, true, 1, {1.0f}},
    {"GL_DEPTH_FUNC", 144, false, 1, {24}},
    {"GL_DEPTH_RANGE", 140, true, 2, {0.0f, 1.0f}},
    {"GL_DEPTH_SCALE", 235, true, 1, {1.0f}},
    {"GL_DEPTH_TEST", 141, false, 1, {1}},
    {"GL_DEPTH_WRITEMASK", 142, false, 1, {1}},
    {"GL_DITHER", 169, false, 1, {0}},
    {"GL_EDGE_FLAG", 121, false, 1, {1}},
    {"GL_EDGE_FLAG_ARRAY", 304, false, 1, {0}},
    {"GL_EDGE_FLAG_ARRAY_STRIDE", 318, false, 1, {0}},
    {"GL_FOG", 133, false, 1, {0}},
    {"GL_FOG_COORDINATE_ARRAY", 664, false, 1, {0}},
    {"GL_FOG_COORDINATE_SOURCE", 657, false, 1, {659}},
    {"GL_FOG_HINT", 194, false, 1, {332}},
    {"GL_FRONT_FACE", 124, false, 1, {73}},
    {"GL_GENERATE_MIPMAP_HINT", 656, false, 1, {332}},
    {"GL_GREEN_BIAS", 230, true, 1, {0.0f}},
    {"GL_GREEN_SCALE", 229, true, 1, {1.0f}},
    {"GL_HISTOGRAM", 999, false, 1, {0}},
    {"GL_INDEX_ARRAY", 302, false, 1, {0}},
    {"GL_INDEX_CLEAR_VALUE", 181, false, 1, {0}},
    {"GL_INDEX_LOGIC_OP", 174, false, 1, {0}},
    {"GL_INDEX_OFFSET", 224, false, 1, {0}},
    {"GL_INDEX_SHIFT", 223, false, 1, {0}},
    {"GL_LIGHT0", 496, false, 1, {0}},
    {"GL_LIGHT1", 497, false, 1, {0}},
    {"GL_LIGHT2", 498, false, 1, {0}},
    {"GL_LIGHT3", 499, false, 1, {0}},
    {"GL_LIGHT4", 500, false, 1, {0}},
    {"GL_LIGHT5", 501, false, 1, {0}},
    {"GL_LIGHT6", 502, false, 1, {0}},
    {"GL_LIGHT7", 503, false, 1, {0}},
    {"GL_LIGHTING", 125, false, 1, {0}},
    {"GL_LIGHT_MODEL_COLOR_CONTROL", 537, false, 1, {538}},
    {"GL_LIGHT_MODEL_LOCAL_VIEWER", 126, false, 1, {0}},
    {"GL_LIGHT_MODEL_TWO_SIDE", 127, false, 1, {0}},
    {"GL_LINE_SMOOTH", 107, false, 1, {0}},
    {"GL_LINE_SMOOTH_HINT", 192, false, 1, {332}},
    {"GL_LINE_STIPPLE", 111, false, 1, {0}},
    {"GL_LINE_STIPPLE_PATTERN", 112, false, 1, {0xFFFF}},
    {"GL_LINE_STIPPLE_REPEAT", 113, false, 1, {1}},
    {"GL_LINE_WIDTH", 108, true, 1, {1.0f}},
    {"GL_LIST_BASE", 116, false, 1, {0}},
    {"GL_LIST_INDEX", 117, false, 1, {0}},
    {"GL_LIST_MODE", 114, false, 1, {0}},
    {"GL_LOGIC_OP_MODE", 173, false, 1, {361}},
    {"GL_MATRIX_MODE", 155, false, 1, {378}},
    {"GL_MINMAX", 1009, false, 1, {0}},
    {"GL_MODELVIEW_STACK_DEPTH", 158, false, 1, {1}},
    {"GL_MULTISAMPLE", 574, false, 1, {0}},
    {"GL_NAME_STACK_DEPTH", 261, false, 1, {0}},
    {"GL_NORMAL_ARRAY", 300, false, 1, {0}},
    {"GL_NORMALIZE", 156, false, 1, {0}},
    {"GL_PACK_ALIGNMENT", 220, false, 1, {4}},
    {"GL_PACK_IMAGE_HEIGHT", 511, false, 1, {0}},
    {"GL_PACK_LSB_FIRST", 216, false, 1, {0}},
    {"GL_PACK_ROW_LENGTH", 217, false, 1, {0}},
    {"GL_PACK_SKIP_IMAGES", 510, false, 1, {0}},
    {"GL_PACK_SKIP_PIXELS", 219, false, 1, {0}},
    {"GL_PACK_SKIP_ROWS", 218, false, 1, {0}},
    {"GL_PACK_SWAP_BYTES", 215, false, 1, {0}},
    {"GL_PERSPECTIVE_CORRECTION_HINT", 190, false, 1, {332}},
    {"GL_POINT_FADE_THRESHOLD_SIZE", 640, true, 1, {1.0f}},
    {"GL_POINT_SMOOTH", 103, false, 1, {0}},
    {"GL_POINT_SMOOTH_HINT", 191, false, 1, {332}},
    {"GL_POLYGON_MODE", 118, false, 2, {398, 398}},
    {"GL_POLYGON_OFFSET_FACTOR", 296, true, 1, {0.0f}},
    {"GL_POLYGON_OFFSET_UNITS", 292, true, 1, {0.0f}},
    {"GL_POLYGON_OFFSET_FILL", 295, false, 1, {0}},
    {"GL_POLYGON_OFFSET_LINE", 294, false, 1, {0}},
    {"GL_POLYGON_OFFSET_POINT", 293, false, 1, {0}},
    {"GL_POLYGON_SMOOTH", 119, false, 1, {0}},
    {"GL_POLYGON_SMOOTH_HINT", 193, false, 1, {332}},
    {"GL_POLYGON_STIPPLE", 120, false, 1, {0}},
    {"GL_PROJECTION_STACK_DEPTH", 159, false, 1, {1}},
    {"GL_RED_BIAS", 226, true, 1, {0.0f}},
    {"GL_RED_SCALE", 225, true, 1, {1.0f}},
    {"GL_RENDER_MODE", 189, false, 1, {399}},
    {"GL_RESCALE_NORMAL", 536, false, 1, {0}},
    {"GL_SAMPLE_ALPHA_TO_COVERAGE", 575, false, 1, {0}},
    {"GL_SAMPLE_ALPHA_TO_ONE", 576, false, 1, {0}},
    {"GL_SAMPLE_COVERAGE", 577, false, 1, {0}},
    {"GL_SAMPLE_COVERAGE_VALUE", 580, true, 1, {1.0f}},
    {"GL_SAMPLE_COVERAGE_INVERT", 581, false, 1, {0}},
    {"GL_SCISSOR_TEST", 180, false, 1, {0}},
    {"GL_SECONDARY_COLOR_ARRAY", 671, false, 1, {0}},
    {"GL_SEPARABLE_2D", 981, false, 1, {0}},
    {"GL_SHADE_MODEL", 129, false, 1, {403}},
    {"GL_STENCIL_CLEAR_VALUE", 147, false, 1, {0}},
    {"GL_STENCIL_FAIL", 150, false, 1, {404}},
    {"GL_STENCIL_FUNC", 148, false, 1, {28}},
    {"GL_STENCIL_PASS_DEPTH_FAIL", 151, false, 1, {404}},
    {"GL_STENCIL_PASS_DEPTH_PASS", 152, false, 1, {404}},
    {"GL_STENCIL_REF", 153, false, 1, {0}},
    {"GL_STENCIL_TEST", 146, false, 1, {0}},
    {"GL_UNPACK_ALIGNMENT", 214, false, 1, {1}},
    {"GL_UNPACK_IMAGE_HEIGHT", 513, false, 1, {0}},
    {"GL_UNPACK_LSB_FIRST", 210, false, 1, {0}},
    {"GL_UNPACK_ROW_LENGTH", 211, false, 1, {0}},
    {"GL_UNPACK_SKIP_IMAGES", 512, false, 1, {0}},
    {"GL_UNPACK_SKIP_PIXELS", 213, false, 1, {0}},
    {"GL_UNPACK_SKIP_ROWS", 212, false, 1, {0}},
    {"GL_UNPACK_SWAP_BYTES", 209, false, 1, {0}},
    {"GL_VERTEX_ARRAY", 299, false, 1, {0}},
    {"GL_VIEWPORT", 157, true, 4, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"GL_ZOOM_X", 227, true, 1, {1.0f}},
    {"GL_ZOOM_Y", 228, true, 1, {1.0f}},
};

// Takes the expected values as a separate argument instead of reading check.expected, because the
// caller may have replaced some of them, as it does for the viewport. Just one of ints and floats
// is looked at, chosen by is_float.
bool same(const Check& check, const float* expected, const int32_t* ints, const float* floats)
{
    // Stops at count, so values a query leaves in the later places can't cause a mismatch. For
    // GL_DEPTH_RANGE, with a count of 2, floats[2] and floats[3] are not examined.
    for (uint32_t i = 0; i < check.count; ++i) {
        if (check.is_float) {
            // The comparison is exact, with no tolerance: a line width of 0.9999 fails against
            // 1.0, while -0.0 passes for 0.0. NaN is a mismatch whatever was expected.
            if (std::isnan(floats[i]) || floats[i] != expected[i]) return false;
        } else if (ints[i] != int32_t(expected[i])) {
            // The first differing component settles the row, so a colour mask with two channels
            // off counts as one failed state and not as two.
            return false;
        }
    }
    return true;
}

// ---- names of values ----

struct ValueName {
    // Zero is a real value in some tables (GL_ZERO, GL_NONE), so the id can't mark the end of a
    // table. The last row is recognised by its null name.
    uint32_t id;
    // Null in the closing row and nowhere else: value_name stops at the first null name, and a
    // table without such a row would be read past its end.
    const char* name;
};

// Builds a row from a literal number by adding it to the id of unit 0 and pasting its digits onto
// the name: KTGL_UNIT(3) becomes {544, "GL_TEXTURE3"}. The argument must be a plain literal,
// because #n turns into text exactly what is written.
#define KTGL_UNIT(n) {541 + n, "GL_TEXTURE" #n}
// Covers units 0 to 31, ids 541 to 572. It serves both the active and the client active unit, and
// the checker's expected 541 for those two states is therefore GL_TEXTURE0.
const ValueName k_units[] = {
    KTGL_UNIT(0),  KTGL_UNIT(1),  KTGL_UNIT(2),  KTGL_UNIT(3),  KTGL_UNIT(4),  KTGL_UNIT(5),  KTGL_UNIT(6),
    KTGL_UNIT(7),  KTGL_UNIT(8),  KTGL_UNIT(9),  KTGL_UNIT(10), KTGL_UNIT(11), KTGL_UNIT(12), KTGL_UNIT(13),
    KTGL_UNIT(14), KTGL_UNIT(15), KTGL_UNIT(16), KTGL_UNIT(17), KTGL_UNIT(18), KTGL_UNIT(19), KTGL_UNIT(20),
    KTGL_UNIT(21), KTGL_UNIT(22), KTGL_UNIT(23), KTGL_UNIT(24), KTGL_UNIT(25), KTGL_UNIT(26), KTGL_UNIT(27),
    KTGL_UNIT(28), KTGL_UNIT(29), KTGL_UNIT(30), KTGL_UNIT(31), {0, nullptr}};
#undef KTGL_UNIT
// Shared by the alpha, depth and stencil functions. Read against kChecks, it shows that the
// renderer should leave the alpha and stencil tests at 28, GL_ALWAYS, and the depth test at 24,
// GL_LEQUAL.
const ValueName k_functions[] = {{21, "GL_NEVER"}, {22, "GL_LESS"},     {23, "GL_EQUAL"},  {24, "GL_LEQUAL"},
                                 {25, "GL_GREATER"}, {26, "GL_NOTEQUAL"}, {27, "GL_GEQUAL"}, {28, "GL_ALWAYS"},
                                 {0, nullptr}};
// The first row and the closing row both have id 0. A search for 0 returns GL_ZERO because the
// real row comes first and the closing one is told by its null name. The checker's expected source
// 1 and destination 0 read here as GL_ONE and GL_ZERO, the blend that keeps the source unchanged.
const ValueName k_factors[] = {{0, "GL_ZERO"},
                               {1, "GL_ONE"},
                               {29, "GL_SRC_COLOR"},
                               {30, "GL_ONE_MINUS_SRC_COLOR"},
                               {31, "GL_SRC_ALPHA"},
                               {32, "GL_ONE_MINUS_SRC_ALPHA"},
                               {33, "GL_DST_ALPHA"},
                               {34, "GL_ONE_MINUS_DST_ALPHA"},
                               {35, "GL_DST_COLOR"},
                               {36, "GL_ONE_MINUS_DST_COLOR"},
                               {37, "GL_SRC_ALPHA_SATURATE"},
                               {969, "GL_CONSTANT_COLOR"},
                               {970, "GL_ONE_MINUS_CONSTANT_COLOR"},
                               {971, "GL_CONSTANT_ALPHA"},
                               {972, "GL_ONE_MINUS_CONSTANT_ALPHA"},
                               {0, nullptr}};
// The rows need no numeric order, since the lookup walks them one by one. The checker expects 974,
// GL_FUNC_ADD.
const ValueName k_equations[] = {{975, "GL_MIN"},           {976, "GL_MAX"}, {974, "GL_FUNC_ADD"}, {977, "GL_FUNC_SUBTRACT"},
                                 {978, "GL_FUNC_REVERSE_SUBTRACT"}, {0, nullptr}};
// Names the component types of the vertex, normal, colour, index, fog and texture coordinate
// arrays. The ids jump from 353 to 357, and a type in that gap is printed as "Unknown".
const ValueName k_types[] = {{347, "GL_BYTE"}, {348, "GL_UNSIGNED_BYTE"}, {349, "GL_SHORT"}, {350, "GL_UNSIGNED_SHORT"},
                             {351, "GL_INT"},  {352, "GL_UNSIGNED_INT"},  {353, "GL_FLOAT"}, {357, "GL_DOUBLE"},
                             {0, nullptr}};
// Used for the culled face and for the face that colour material applies to. The checker expects
// 43, GL_BACK, for the first and 46, GL_FRONT_AND_BACK, for the second.
const ValueName k_faces[] = {{42, "GL_FRONT"}, {43, "GL_BACK"}, {46, "GL_FRONT_AND_BACK"}, {0, nullptr}};
// The material property that follows the current colour; the checker expects 376,
// GL_AMBIENT_AND_DIFFUSE.
const ValueName k_materials[] = {{374, "GL_EMISSION"}, {335, "GL_AMBIENT"}, {336, "GL_DIFFUSE"},
                                 {337, "GL_SPECULAR"}, {376, "GL_AMBIENT_AND_DIFFUSE"}, {0, nullptr}};
// Names the draw and read buffers. It repeats 42, 43 and 46 from k_faces but also has values that
// make no sense for a face, such as 0 for GL_NONE, so the two tables stay separate.
const ValueName k_buffers[] = {{0, "GL_NONE"},       {38, "GL_FRONT_LEFT"}, {39, "GL_FRONT_RIGHT"}, {40, "GL_BACK_LEFT"},
                               {41, "GL_BACK_RIGHT"}, {42, "GL_FRONT"},      {43, "GL_BACK"},        {44, "GL_LEFT"},
                               {45, "GL_RIGHT"},      {46, "GL_FRONT_AND_BACK"}, {47, "GL_AUX0"},    {48, "GL_AUX1"},
                               {49, "GL_AUX2"},       {50, "GL_AUX3"},       {0, nullptr}};
// For GL_FEEDBACK_BUFFER_TYPE, which says what data each vertex carries in feedback mode. The
// state is dumped but not checked.
const ValueName k_feedback[] = {{57, "GL_2D"},
                                {58, "GL_3D"},
                                {59, "GL_3D_COLOR"},
                                {60, "GL_3D_COLOR_TEXTURE"},
                                {61, "GL_4D_COLOR_TEXTURE"},
                                {0, nullptr}};
// The checker expects 659, fog taken from the fragment's depth and not from a coordinate given per
// vertex.
const ValueName k_fog_sources[] = {{658, "GL_FOG_COORDINATE"}, {659, "GL_FRAGMENT_DEPTH"}, {0, nullptr}};
// One table for all the hint states, including the texture compression hint dumped per texture
// unit. Each hint in kChecks is expected at 332, GL_DONT_CARE.
const ValueName k_hints[] = {{333, "GL_FASTEST"}, {334, "GL_NICEST"}, {332, "GL_DONT_CARE"}, {0, nullptr}};
// The ids are far apart, 428 for GL_LINEAR against 70 and 71 for the exponential modes, which a
// search handles and an array indexed by id would not.
const ValueName k_fog_modes[] = {{428, "GL_LINEAR"}, {70, "GL_EXP"}, {71, "GL_EXP2"}, {0, nullptr}};
// Winding of front faces. The expected 73 makes counter-clockwise triangles the front ones, which
// together with the expected culling of GL_BACK removes the clockwise ones.
const ValueName k_directions[] = {{72, "GL_CW"}, {73, "GL_CCW"}, {0, nullptr}};
// Tells whether the specular part of lighting is kept apart from the primary colour; 538,
// GL_SINGLE_COLOR, is what the checker expects.
const ValueName k_colour_controls[] = {{539, "GL_SEPARATE_SPECULAR_COLOR"}, {538, "GL_SINGLE_COLOR"}, {0, nullptr}};
// The sixteen operations have consecutive ids from 358 to 373. The expected 361, GL_COPY, writes
// the source as it is, so even with logic operations switched on the colour would come out
// unchanged.
const ValueName k_logic_ops[] = {{358, "GL_CLEAR"},         {359, "GL_AND"},          {360, "GL_AND_REVERSE"},
                                 {361, "GL_COPY"},          {362, "GL_AND_INVERTED"}, {363, "GL_NOOP"},
                                 {364, "GL_XOR"},           {365, "GL_OR"},           {366, "GL_NOR"},
                                 {367, "GL_EQUIV"},         {368, "GL_INVERT"},       {369, "GL_OR_REVERSE"},
                                 {370, "GL_COPY_INVERTED"}, {371, "GL_OR_INVERTED"},  {372, "GL_NAND"},
                                 {373, "GL_SET"},           {0, nullptr}};
// Works like KTGL_UNIT with a suffix after the number: KTGL_MATRIX(5) gives {1136,
// "GL_MATRIX5_ARB"}. Both macros are undefined right after their tables so that they can't be used
// by accident elsewhere.
#define KTGL_MATRIX(n) {1131 + n, "GL_MATRIX" #n "_ARB"}
// Holds the four classic modes and the 32 numbered matrices, ids 1131 to 1162. The checker expects
// 378, GL_MODELVIEW, so a pass that switches the mode has to switch it back.
const ValueName k_matrix_modes[] = {
    {378, "GL_MODELVIEW"}, {379, "GL_PROJECTION"}, {380, "GL_TEXTURE"},   {381, "GL_COLOR"},     KTGL_MATRIX(0),
    KTGL_MATRIX(1),        KTGL_MATRIX(2),         KTGL_MATRIX(3),        KTGL_MATRIX(4),        KTGL_MATRIX(5),
    KTGL_MATRIX(6),        KTGL_MATRIX(7),         KTGL_MATRIX(8),        KTGL_MATRIX(9),        KTGL_MATRIX(10),
    KTGL_MATRIX(11),       KTGL_MATRIX(12),        KTGL_MATRIX(13),       KTGL_MATRIX(14),       KTGL_MATRIX(15),
    KTGL_MATRIX(16),       KTGL_MATRIX(17),        KTGL_MATRIX(18),       KTGL_MATRIX(19),       KTGL_MATRIX(20),
    KTGL_MATRIX(21),       KTGL_MATRIX(22),        KTGL_MATRIX(23),       KTGL_MATRIX(24),       KTGL_MATRIX(25),
    KTGL_MATRIX(26),       KTGL_MATRIX(27),        KTGL_MATRIX(28),       KTGL_MATRIX(29),       KTGL_MATRIX(30),
    KTGL_MATRIX(31),       {0, nullptr}};
#undef KTGL_MATRIX
// GL_POLYGON_MODE answers with two values, for front and back faces, and each is looked up here.
// The checker wants 398, GL_FILL, for both, so a wireframe pass has to restore it.
const ValueName k_polygon_modes[] = {{396, "GL_POINT"}, {397, "GL_LINE"}, {398, "GL_FILL"}, {0, nullptr}};
// The checker expects 399, GL_RENDER; in the selection and feedback modes OpenGL produces no
// pixels.
const ValueName k_render_modes[] = {{399, "GL_RENDER"}, {401, "GL_SELECT"}, {400, "GL_FEEDBACK"}, {0, nullptr}};
// The checker expects 403, GL_SMOOTH, which interpolates colours across a triangle.
const ValueName k_shade_models[] = {{402, "GL_FLAT"}, {403, "GL_SMOOTH"}, {0, nullptr}};
// As in k_factors, id 0 is a real value, GL_ZERO, as well as the id of the closing row. The
// increment and decrement that wrap have ids far from the clamping ones, 647 and 648 against 406
// and 407. The checker expects 404, GL_KEEP, for all three stencil outcomes.
const ValueName k_stencil_ops[] = {{404, "GL_KEEP"}, {0, "GL_ZERO"},      {405, "GL_REPLACE"}, {406, "GL_INCR"},
                                   {647, "GL_INCR_WRAP"}, {407, "GL_DECR"}, {648, "GL_DECR_WRAP"}, {368, "GL_INVERT"},
                                   {0, nullptr}};

// Needs a table that ends in a null name, and the table itself must not be null. Tables are kept
// apart by meaning because one number can have several names: 0 is GL_ZERO for a blend factor and
// GL_NONE for a draw buffer.
const char* value_name(const ValueName* table, int32_t id)
{
    // The first match wins, so of two rows with the same id the earlier one would give the name.
    for (; table->name; ++table)
        if (int32_t(table->id) == id) return table->name;
    // Returned in place of null so that the result can go straight to a %s. An "Unknown" in the
    // dump means that the value is not in the table chosen for that state.
    return "Unknown";
}

// Treats any nonzero byte as true, so it doesn't depend on the query answering with exactly 1.
const char* bool_name(uint8_t value) { return value ? "GL_TRUE" : "GL_FALSE"; }

// ---- the dump ----

enum DumpKind : uint8_t { DUMP_BOOLEAN, DUMP_ENUM, DUMP_INT, DUMP_FLOAT, DUMP_MATRIX };

// One printable state. Unlike Check it carries no expected value, and its kind picks the query as
// well as the format, so the same state can be read differently in the two tables: the viewport is
// compared as floats but dumped as integers.
struct DumpState {
    // Shown in the output, cut to 39 characters by dump_one.
    const char* name;
    // The layer's own number, as in Check. Two rows may share one: 110 is listed as
    // GL_LINE_WIDTH_GRANULARITY and as GL_SMOOTH_LINE_WIDTH_GRANULARITY, so the same value is
    // printed under both names.
    uint32_t id;
    // Has to fit the state. A state with an enum value marked as DUMP_INT would still be read
    // correctly but appear as a bare number of the layer.
    DumpKind kind;
    // Selects the output format and is not passed to the query, so it doesn't limit how many
    // values are written. A count for which dump_one has no format prints just the first value.
    uint8_t count;
    // Set for DUMP_ENUM rows and null for the others. An enum row without a table would make
    // value_name follow a null pointer.
    const ValueName* names;
};

// The number of rows is written out. Adding a row without raising it fails to compile; removing
// one without lowering it leaves a zeroed entry at the end, whose null name dump_one would pass to
// strncpy. Rows can be in any order, which affects the output alone.
const DumpState kDump[239] = {
    {"GL_ACTIVE_TEXTURE", 573, DUMP_ENUM, 1, k_units},
    {"GL_ALPHA_TEST_FUNC", 167, DUMP_ENUM, 1, k_functions},
    {"GL_ALPHA_TEST_REF", 168, DUMP_FLOAT, 1, nullptr},
    {"GL_ATTRIB_STACK_DEPTH", 164, DUMP_INT, 1, nullptr},
    {"GL_AUTO_NORMAL", 262, DUMP_BOOLEAN, 1, nullptr},
    {"GL_AUX_BUFFERS", 176, DUMP_INT, 1, nullptr},
    {"GL_BLEND", 172, DUMP_BOOLEAN, 1, nullptr},
    {"GL_BLEND_COLOR", 973, DUMP_FLOAT, 4, nullptr},
    {"GL_BLEND_DST_ALPHA", 638, DUMP_ENUM, 1, k_factors},
    {"GL_BLEND_DST_RGB", 636, DUMP_ENUM, 1, k_factors},
    {"GL_BLEND_EQUATION", 711, DUMP_ENUM, 1, k_equations},
    {"GL_BLEND_SRC_ALPHA", 639, DUMP_ENUM, 1, k_factors},
    {"GL_BLEND_SRC_RGB", 637, DUMP_ENUM, 1, k_factors},
    {"GL_CLIENT_ACTIVE_TEXTURE", 600, DUMP_ENUM, 1, k_units},
    {"GL_CLIENT_ATTRIB_STACK_DEPTH", 165, DUMP_INT, 1, nullptr},
    {"GL_CLIP_PLANE0", 488, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CLIP_PLANE1", 489, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CLIP_PLANE2", 490, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CLIP_PLANE3", 491, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CLIP_PLANE4", 492, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CLIP_PLANE5", 493, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_ARRAY", 301, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_ARRAY_SIZE", 310, DUMP_INT, 1, nullptr},
    {"GL_COLOR_ARRAY_STRIDE", 312, DUMP_INT, 1, nullptr},
    {"GL_COLOR_ARRAY_TYPE", 311, DUMP_ENUM, 1, k_types},
    {"GL_COLOR_CLEAR_VALUE", 183, DUMP_FLOAT, 4, nullptr},
    {"GL_COLOR_LOGIC_OP", 175, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_MATERIAL", 132, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_MATERIAL_FACE", 130, DUMP_ENUM, 1, k_faces},
    {"GL_COLOR_MATERIAL_PARAMETER", 131, DUMP_ENUM, 1, k_materials},
    {"GL_COLOR_MATRIX", 1013, DUMP_MATRIX, 16, nullptr},
    {"GL_COLOR_MATRIX_STACK_DEPTH", 1014, DUMP_INT, 1, nullptr},
    {"GL_COLOR_SUM", 665, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_TABLE", 1024, DUMP_BOOLEAN, 1, nullptr},
    {"GL_COLOR_WRITEMASK", 184, DUMP_BOOLEAN, 4, nullptr},
    {"GL_COMPRESSED_TEXTURE_FORMATS", 598, DUMP_INT, 1, nullptr},
    {"GL_CONVOLUTION_1D", 979, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CONVOLUTION_2D", 980, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CULL_FACE", 122, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CULL_FACE_MODE", 123, DUMP_ENUM, 1, k_faces},
    {"GL_CURRENT_COLOR", 93, DUMP_FLOAT, 4, nullptr},
    {"GL_CURRENT_FOG_COORDINATE", 660, DUMP_FLOAT, 1, nullptr},
    {"GL_CURRENT_INDEX", 94, DUMP_FLOAT, 1, nullptr},
    {"GL_CURRENT_NORMAL", 95, DUMP_FLOAT, 3, nullptr},
    {"GL_CURRENT_RASTER_COLOR", 97, DUMP_FLOAT, 4, nullptr},
    {"GL_CURRENT_RASTER_DISTANCE", 102, DUMP_FLOAT, 1, nullptr},
    {"GL_CURRENT_RASTER_INDEX", 98, DUMP_FLOAT, 1, nullptr},
    {"GL_CURRENT_RASTER_POSITION", 100, DUMP_FLOAT, 4, nullptr},
    {"GL_CURRENT_RASTER_POSITION_VALID", 101, DUMP_BOOLEAN, 1, nullptr},
    {"GL_CURRENT_RASTER_TEXTURE_COORDS", 99, DUMP_FLOAT, 4, nullptr},
    {"GL_CURRENT_SECONDARY_COLOR", 666, DUMP_FLOAT, 4, nullptr},
    {"GL_CURRENT_TEXTURE_COORDS", 96, DUMP_FLOAT, 4, nullptr},
    {"GL_DEPTH_BIAS", 236, DUMP_FLOAT, 1, nullptr},
    {"GL_DEPTH_BITS", 255, DUMP_INT, 1, nullptr},
    {"GL_DEPTH_CLEAR_VALUE", 143, DUMP_FLOAT, 1, nullptr},
    {"GL_DEPTH_FUNC", 144, DUMP_ENUM, 1, k_functions},
    {"GL_DEPTH_RANGE", 140, DUMP_FLOAT, 2, nullptr},
    {"GL_DEPTH_SCALE", 235, DUMP_FLOAT, 1, nullptr},
    {"GL_DEPTH_TEST", 141, DUMP_BOOLEAN, 1, nullptr},
    {"GL_DEPTH_WRITEMASK", 142, DUMP_BOOLEAN, 1, nullptr},
    {"GL_DITHER", 169, DUMP_BOOLEAN, 1, nullptr},
    {"GL_DOUBLEBUFFER", 187, DUMP_BOOLEAN, 1, nullptr},
    {"GL_DRAW_BUFFER", 177, DUMP_ENUM, 1, k_buffers},
    {"GL_EDGE_FLAG", 121, DUMP_BOOLEAN, 1, nullptr},
    {"GL_EDGE_FLAG_ARRAY", 304, DUMP_BOOLEAN, 1, nullptr},
    {"GL_EDGE_FLAG_ARRAY_STRIDE", 318, DUMP_INT, 1, nullptr},
    {"GL_FEEDBACK_BUFFER_SIZE", 288, DUMP_INT, 1, nullptr},
    {"GL_FEEDBACK_BUFFER_TYPE", 289, DUMP_ENUM, 1, k_feedback},
    {"GL_FOG", 133, DUMP_BOOLEAN, 1, nullptr},
    {"GL_FOG_COORDINATE_ARRAY", 664, DUMP_BOOLEAN, 1, nullptr},
    {"GL_FOG_COORDINATE_ARRAY_STRIDE", 662, DUMP_INT, 1, nullptr},
    {"GL_FOG_COORDINATE_ARRAY_TYPE", 661, DUMP_ENUM, 1, k_types},
    {"GL_FOG_COORDINATE_SOURCE", 657, DUMP_ENUM, 1, k_fog_sources},
    {"GL_FOG_COLOR", 139, DUMP_FLOAT, 4, nullptr},
    {"GL_FOG_DENSITY", 135, DUMP_FLOAT, 1, nullptr},
    {"GL_FOG_END", 137, DUMP_FLOAT, 1, nullptr},
    {"GL_FOG_HINT", 194, DUMP_ENUM, 1, k_hints},
    {"GL_FOG_INDEX", 134, DUMP_FLOAT, 1, nullptr},
    {"GL_FOG_MODE", 138, DUMP_ENUM, 1, k_fog_modes},
    {"GL_FOG_START", 136, DUMP_FLOAT, 1, nullptr},
    {"GL_FRONT_FACE", 124, DUMP_ENUM, 1, k_directions},
    {"GL_GENERATE_MIPMAP_HINT", 656, DUMP_ENUM, 1, k_hints},
    {"GL_GREEN_BIAS", 230, DUMP_FLOAT, 1, nullptr},
    {"GL_GREEN_BITS", 252, DUMP_INT, 1, nullptr},
    {"GL_GREEN_SCALE", 229, DUMP_FLOAT, 1, nullptr},
    {"GL_HISTOGRAM", 999, DUMP_BOOLEAN, 1, nullptr},
    {"GL_INDEX_ARRAY", 302, DUMP_BOOLEAN, 1, nullptr},
    {"GL_INDEX_ARRAY_STRIDE", 314, DUMP_INT, 1, nullptr},
    {"GL_INDEX_ARRAY_TYPE", 313, DUMP_ENUM, 1, k_types},
    {"GL_INDEX_BITS", 250, DUMP_INT, 1, nullptr},
    {"GL_INDEX_CLEAR_VALUE", 181, DUMP_INT, 1, nullptr},
    {"GL_INDEX_LOGIC_OP", 174, DUMP_BOOLEAN, 1, nullptr},
    {"GL_INDEX_MODE", 185, DUMP_BOOLEAN, 1, nullptr},
    {"GL_INDEX_OFFSET", 224, DUMP_INT, 1, nullptr},
    {"GL_INDEX_SHIFT", 223, DUMP_INT, 1, nullptr},
    {"GL_INDEX_WRITEMASK", 182, DUMP_INT, 1, nullptr},
    {"GL_LIGHT0", 496, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT1", 497, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT2", 498, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT3", 499, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT4", 500, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT5", 501, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT6", 502, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT7", 503, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHTING", 125, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT_MODEL_AMBIENT", 128, DUMP_FLOAT, 4, nullptr},
    {"GL_LIGHT_MODEL_COLOR_CONTROL", 537, DUMP_ENUM, 1, k_colour_controls},
    {"GL_LIGHT_MODEL_LOCAL_VIEWER", 126, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LIGHT_MODEL_TWO_SIDE", 127, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LINE_SMOOTH", 107, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LINE_SMOOTH_HINT", 192, DUMP_ENUM, 1, k_hints},
    {"GL_LINE_STIPPLE", 111, DUMP_BOOLEAN, 1, nullptr},
    {"GL_LINE_STIPPLE_PATTERN", 112, DUMP_INT, 1, nullptr},
    {"GL_LINE_STIPPLE_REPEAT", 113, DUMP_INT, 1, nullptr},
    {"GL_LINE_WIDTH", 108, DUMP_FLOAT, 1, nullptr},
    {"GL_LINE_WIDTH_GRANULARITY", 110, DUMP_FLOAT, 1, nullptr},
    {"GL_LINE_WIDTH_RANGE", 109, DUMP_FLOAT, 2, nullptr},
    {"GL_LIST_BASE", 116, DUMP_INT, 1, nullptr},
    {"GL_LIST_INDEX", 117, DUMP_INT, 1, nullptr},
    {"GL_LIST_MODE", 114, DUMP_INT, 1, nullptr},
    {"GL_LOGIC_OP_MODE", 173, DUMP_ENUM, 1, k_logic_ops},
    {"GL_MATRIX_MODE", 155, DUMP_ENUM, 1, k_matrix_modes},
    {"GL_MAX_3D_TEXTURE_SIZE", 518, DUMP_INT, 1, nullptr},
    {"GL_MAX_CLIENT_ATTRIB_STACK_DEPTH", 248, DUMP_INT, 1, nullptr},
    {"GL_MAX_ATTRIB_STACK_DEPTH", 242, DUMP_INT, 1, nullptr},
    {"GL_MAX_CLIP_PLANES", 239, DUMP_INT, 1, nullptr},
    {"GL_MAX_COLOR_MATRIX_STACK_DEPTH", 1015, DUMP_INT, 1, nullptr},
    {"GL_MAX_CUBE_MAP_TEXTURE_SIZE", 591, DUMP_INT, 1, nullptr},
    {"GL_MAX_ELEMENTS_INDICES", 529, DUMP_INT, 1, nullptr},
    {"GL_MAX_ELEMENTS_VERTICES", 528, DUMP_INT, 1, nullptr},
    {"GL_MAX_EVAL_ORDER", 237, DUMP_INT, 1, nullptr},
    {"GL_MAX_LIGHTS", 238, DUMP_INT, 1, nullptr},
    {"GL_MAX_LIST_NESTING", 115, DUMP_INT, 1, nullptr},
    {"GL_MAX_MODELVIEW_STACK_DEPTH", 243, DUMP_INT, 1, nullptr},
    {"GL_MAX_NAME_STACK_DEPTH", 244, DUMP_INT, 1, nullptr},
    {"GL_MAX_PIXEL_MAP_TABLE", 241, DUMP_INT, 1, nullptr},
    {"GL_MAX_PROJECTION_STACK_DEPTH", 245, DUMP_INT, 1, nullptr},
    {"GL_MAX_TEXTURE_LOD_BIAS", 645, DUMP_FLOAT, 1, nullptr},
    {"GL_MAX_TEXTURE_SIZE", 240, DUMP_INT, 1, nullptr},
    {"GL_MAX_TEXTURE_STACK_DEPTH", 246, DUMP_INT, 1, nullptr},
    {"GL_MAX_TEXTURE_UNITS", 601, DUMP_INT, 1, nullptr},
    {"GL_MAX_VIEWPORT_DIMS", 247, DUMP_INT, 2, nullptr},
    {"GL_MINMAX", 1009, DUMP_BOOLEAN, 1, nullptr},
    {"GL_MODELVIEW_MATRIX", 161, DUMP_MATRIX, 16, nullptr},
    {"GL_MODELVIEW_STACK_DEPTH", 158, DUMP_INT, 1, nullptr},
    {"GL_MULTISAMPLE", 574, DUMP_BOOLEAN, 1, nullptr},
    {"GL_NAME_STACK_DEPTH", 261, DUMP_INT, 1, nullptr},
    {"GL_NORMAL_ARRAY", 300, DUMP_BOOLEAN, 1, nullptr},
    {"GL_NORMAL_ARRAY_STRIDE", 309, DUMP_INT, 1, nullptr},
    {"GL_NORMAL_ARRAY_TYPE", 308, DUMP_ENUM, 1, k_types},
    {"GL_NORMALIZE", 156, DUMP_BOOLEAN, 1, nullptr},
    {"GL_NUM_COMPRESSED_TEXTURE_FORMATS", 597, DUMP_INT, 1, nullptr},
    {"GL_PACK_ALIGNMENT", 220, DUMP_INT, 1, nullptr},
    {"GL_PACK_IMAGE_HEIGHT", 511, DUMP_INT, 1, nullptr},
    {"GL_PACK_LSB_FIRST", 216, DUMP_BOOLEAN, 1, nullptr},
    {"GL_PACK_ROW_LENGTH", 217, DUMP_INT, 1, nullptr},
    {"GL_PACK_SKIP_IMAGES", 510, DUMP_INT, 1, nullptr},
    {"GL_PACK_SKIP_PIXELS", 219, DUMP_INT, 1, nullptr},
    {"GL_PACK_SKIP_ROWS", 218, DUMP_INT, 1, nullptr},
    {"GL_PACK_SWAP_BYTES", 215, DUMP_BOOLEAN, 1, nullptr},
    {"GL_PERSPECTIVE_CORRECTION_HINT", 190, DUMP_ENUM, 1, k_hints},
    {"GL_POINT_DISTANCE_ATTENUATION", 654, DUMP_FLOAT, 3, nullptr},
    {"GL_POINT_FADE_THRESHOLD_SIZE", 640, DUMP_FLOAT, 1, nullptr},
    {"GL_POINT_SIZE", 104, DUMP_FLOAT, 1, nullptr},
    {"GL_POINT_SIZE_GRANULARITY", 106, DUMP_FLOAT, 1, nullptr},
    {"GL_POINT_SIZE_MAX", 653, DUMP_FLOAT, 1, nullptr},
    {"GL_POINT_SIZE_MIN", 652, DUMP_FLOAT, 1, nullptr},
    {"GL_POINT_SIZE_RANGE", 105, DUMP_FLOAT, 2, nullptr},
    {"GL_POINT_SMOOTH", 103, DUMP_BOOLEAN, 1, nullptr},
    {"GL_POINT_SMOOTH_HINT", 191, DUMP_ENUM, 1, k_hints},
    {"GL_POLYGON_MODE", 118, DUMP_ENUM, 2, k_polygon_modes},
    {"GL_POLYGON_OFFSET_FACTOR", 296, DUMP_FLOAT, 1, nullptr},
    {"GL_POLYGON_OFFSET_UNITS", 292, DUMP_FLOAT, 1, nullptr},
    {"GL_POLYGON_OFFSET_FILL", 295, DUMP_BOOLEAN, 1, nullptr},
    {"GL_POLYGON_OFFSET_LINE", 294, DUMP_BOOLEAN, 1, nullptr},
    {"GL_POLYGON_OFFSET_POINT", 293, DUMP_BOOLEAN, 1, nullptr},
    {"GL_POLYGON_SMOOTH", 119, DUMP_BOOLEAN, 1, nullptr},
    {"GL_POLYGON_SMOOTH_HINT", 193, DUMP_ENUM, 1, k_hints},
    {"GL_POLYGON_STIPPLE", 120, DUMP_BOOLEAN, 1, nullptr},
    {"GL_PROJECTION_MATRIX", 162, DUMP_MATRIX, 16, nullptr},
    {"GL_PROJECTION_STACK_DEPTH", 159, DUMP_INT, 1, nullptr},
    {"GL_READ_BUFFER", 178, DUMP_ENUM, 1, k_buffers},
    {"GL_RED_BIAS", 226, DUMP_FLOAT, 1, nullptr},
    {"GL_RED_BITS", 251, DUMP_INT, 1, nullptr},
    {"GL_RED_SCALE", 225, DUMP_FLOAT, 1, nullptr},
    {"GL_RENDER_MODE", 189, DUMP_ENUM, 1, k_render_modes},
    {"GL_RESCALE_NORMAL", 536, DUMP_BOOLEAN, 1, nullptr},
    {"GL_RGBA_MODE", 186, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SAMPLE_ALPHA_TO_COVERAGE", 575, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SAMPLE_ALPHA_TO_ONE", 576, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SAMPLE_BUFFERS", 578, DUMP_INT, 1, nullptr},
    {"GL_SAMPLE_COVERAGE", 577, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SAMPLE_COVERAGE_VALUE", 580, DUMP_FLOAT, 1, nullptr},
    {"GL_SAMPLE_COVERAGE_INVERT", 581, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SAMPLES", 579, DUMP_INT, 1, nullptr},
    {"GL_SCISSOR_BOX", 179, DUMP_INT, 4, nullptr},
    {"GL_SCISSOR_TEST", 180, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SECONDARY_COLOR_ARRAY", 671, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SECONDARY_COLOR_ARRAY_SIZE", 667, DUMP_INT, 1, nullptr},
    {"GL_SECONDARY_COLOR_ARRAY_STRIDE", 669, DUMP_INT, 1, nullptr},
    {"GL_SECONDARY_COLOR_ARRAY_TYPE", 668, DUMP_ENUM, 1, k_types},
    {"GL_SELECTION_BUFFER_SIZE", 291, DUMP_INT, 1, nullptr},
    {"GL_SEPARABLE_2D", 981, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SHADE_MODEL", 129, DUMP_ENUM, 1, k_shade_models},
    {"GL_SMOOTH_LINE_WIDTH_RANGE", 109, DUMP_FLOAT, 2, nullptr},
    {"GL_SMOOTH_LINE_WIDTH_GRANULARITY", 110, DUMP_FLOAT, 1, nullptr},
    {"GL_SMOOTH_POINT_SIZE_RANGE", 105, DUMP_FLOAT, 2, nullptr},
    {"GL_SMOOTH_POINT_SIZE_GRANULARITY", 106, DUMP_FLOAT, 1, nullptr},
    {"GL_STENCIL_BITS", 256, DUMP_INT, 1, nullptr},
    {"GL_STENCIL_CLEAR_VALUE", 147, DUMP_INT, 1, nullptr},
    {"GL_STENCIL_FAIL", 150, DUMP_ENUM, 1, k_stencil_ops},
    {"GL_STENCIL_FUNC", 148, DUMP_ENUM, 1, k_functions},
    {"GL_STENCIL_PASS_DEPTH_FAIL", 151, DUMP_ENUM, 1, k_stencil_ops},
    {"GL_STENCIL_PASS_DEPTH_PASS", 152, DUMP_ENUM, 1, k_stencil_ops},
    {"GL_STENCIL_REF", 153, DUMP_INT, 1, nullptr},
    {"GL_STENCIL_TEST", 146, DUMP_BOOLEAN, 1, nullptr},
    {"GL_STENCIL_VALUE_MASK", 149, DUMP_INT, 1, nullptr},
    {"GL_STENCIL_WRITEMASK", 154, DUMP_INT, 1, nullptr},
    {"GL_STEREO", 188, DUMP_BOOLEAN, 1, nullptr},
    {"GL_SUBPIXEL_BITS", 249, DUMP_INT, 1, nullptr},
    {"GL_TRANSPOSE_COLOR_MATRIX", 605, DUMP_MATRIX, 16, nullptr},
    {"GL_TRANSPOSE_MODELVIEW_MATRIX", 602, DUMP_MATRIX, 16, nullptr},
    {"GL_TRANSPOSE_PROJECTION_MATRIX", 603, DUMP_MATRIX, 16, nullptr},
    {"GL_TRANSPOSE_TEXTURE_MATRIX", 604, DUMP_MATRIX, 16, nullptr},
    {"GL_UNPACK_ALIGNMENT", 214, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_IMAGE_HEIGHT", 513, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_LSB_FIRST", 210, DUMP_BOOLEAN, 1, nullptr},
    {"GL_UNPACK_ROW_LENGTH", 211, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_SKIP_IMAGES", 512, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_SKIP_PIXELS", 213, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_SKIP_ROWS", 212, DUMP_INT, 1, nullptr},
    {"GL_UNPACK_SWAP_BYTES", 209, DUMP_BOOLEAN, 1, nullptr},
    {"GL_VERTEX_ARRAY", 299, DUMP_BOOLEAN, 1, nullptr},
    {"GL_VERTEX_ARRAY_SIZE", 305, DUMP_INT, 1, nullptr},
    {"GL_VERTEX_ARRAY_STRIDE", 307, DUMP_INT, 1, nullptr},
    {"GL_VERTEX_ARRAY_TYPE", 306, DUMP_ENUM, 1, k_types},
    {"GL_VIEWPORT", 157, DUMP_INT, 4, nullptr},
    {"GL_ZOOM_X", 227, DUMP_FLOAT, 1, nullptr},
    {"GL_ZOOM_Y", 228, DUMP_FLOAT, 1, nullptr},
};

// Needs sixteen floats and prints them in the order they were returned, without transposing. With
// OpenGL's usual column order, a printed line is one column of the matrix, and a translation
// stands in the last line, in m[12] to m[14].
void print_matrix_line(const char* name, const float* m)
{
    std::printf("%s = \n\t%f, %f, %f, %f\n\t%f, %f, %f, %f\n\t%f, %f, %f, %f\n\t%f, %f, %f, %f\n", name, m[0], m[1], m[2],
                m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
}

// Queries one state and prints it on one line, or on five for a matrix. It changes no GL state
// itself, so a state that belongs to a texture unit is read from whichever unit the caller has
// made active.
void dump_one(const char* full_name, uint32_t id, DumpKind kind, uint8_t count, const ValueName* names)
{
    // Room for 39 characters and the terminator. The table names fit;
    // GL_NUM_COMPRESSED_TEXTURE_FORMATS, for example, has 33.
    char name[40];
    std::strncpy(name, full_name, sizeof name - 1);
    // strncpy writes no terminator when the source fills the whole length it was given, so the
    // last byte is set by hand; otherwise printf could run on past the array.
    name[sizeof name - 1] = 0;
    // The three buffers start at zero, so a state the query doesn't answer is printed as GL_FALSE,
    // as 0 or as the table's name for 0. gl_check_state fills its buffers differently, with the
    // expected values, so an unanswered state can pass the check and still look odd in the dump.
    uint8_t bools[4] = {};
    int32_t ints[4] = {};
    // Sixteen values because the matrix kind shares this buffer with the plain float states, which
    // print four at most.
    float floats[16] = {};
    switch (kind) {
    case DUMP_BOOLEAN:
        glGetBooleanv(id, bools);
        // Four booleans are needed for GL_COLOR_WRITEMASK, one for each colour channel; the other
        // boolean states have a single value.
        if (count == 4)
            std::printf("%s = %s, %s, %s, %s\n", name, bool_name(bools[0]), bool_name(bools[1]), bool_name(bools[2]),
                        bool_name(bools[3]));
        else
            std::printf("%s = %s\n", name, bool_name(bools[0]));
        break;
    // OpenGL has no separate query for enums, so they are read as integers and then turned into
    // names.
    case DUMP_ENUM:
        glGetIntegerv(id, ints);
        // Applies to GL_POLYGON_MODE, with the front face first and the back face second. The
        // other enum states have one value.
        if (count == 2)
            std::printf("%s = %s, %s\n", name, value_name(names, ints[0]), value_name(names, ints[1]));
        else
            std::printf("%s = %s\n", name, value_name(names, ints[0]));
        break;
    case DUMP_INT:
        glGetIntegerv(id, ints);
        // Four integers are a rectangle, as for the viewport and scissor box, and two are the
        // largest viewport size. There is no case for three, so an integer row with a count of 3
        // would lose its last two values.
        if (count == 4)
            std::printf("%s = %d, %d, %d, %d\n", name, ints[0], ints[1], ints[2], ints[3]);
        else if (count == 2)
            std::printf("%s = %d, %d\n", name, ints[0], ints[1]);
        else
            std::printf("%s = %d\n", name, ints[0]);
        break;
    case DUMP_FLOAT:
        glGetFloatv(id, floats);
        // Has a case for three values that the integer branch lacks, used by the current normal
        // and the point distance attenuation.
        if (count == 4)
            std::printf("%s = %f, %f, %f, %f\n", name, floats[0], floats[1], floats[2], floats[3]);
        else if (count == 3)
            std::printf("%s = %f, %f, %f\n", name, floats[0], floats[1], floats[2]);
        else if (count == 2)
            std::printf("%s = %f, %f\n", name, floats[0], floats[1]);
        else
            std::printf("%s = %f\n", name, floats[0]);
        break;
    // The count of 16 in the matrix rows is not consulted here; the kind alone leads to the
    // sixteen-value format.
    case DUMP_MATRIX:
        glGetFloatv(id, floats);
        print_matrix_line(name, floats);
        break;
    }
}

// Prints no name, so the caller prints a heading first. It is the shorter form used by
// gl_dump_matrices, while the full dump goes through print_matrix_line.
void print_plain_matrix(uint32_t id)
{
    // Zeroed so that an unanswered query prints a matrix of zeros and not leftover stack contents.
    float m[16] = {};
    glGetFloatv(id, m);
    // Each line holds four values that are neighbours in memory: row 3 prints m[12] to m[15]. As
    // in print_matrix_line, nothing is transposed.
    for (int row = 0; row < 4; ++row)
        std::printf("  %f %f %f %f\n", m[row * 4], m[row * 4 + 1], m[row * 4 + 2], m[row * 4 + 3]);
}

}  // namespace

// Compares the rows of kChecks with the live state and returns how many differ, 0 when all agree.
// It only reads GL state and corrects nothing, so a state left wrong is reported again at the next
// call.
int32_t gl_check_state()
{
    // Counts rows and not components, so it can't exceed the 141 entries of the table.
    int32_t failed = 0;
    for (const Check& check : kChecks) {
        // Each buffer starts at the expected value: a state the queries do not answer passes.
        float expected[4];
        // A copy, because the table is constant and the viewport row needs two of its numbers
        // replaced for this call.
        std::memcpy(expected, check.expected, sizeof expected);
        // The table gives 0, 0 for the viewport's origin, and those two stay. The last two
        // numbers, which OpenGL defines as width and height, come from the window at each call, so
        // the expectation follows a resize. In a 1280 by 720 window the row would be compared with
        // 0, 0, 1280, 720.
        if (check.id == kViewportId) {
            expected[2] = float(get_window_value(102));
            expected[3] = float(get_window_value(103));
        }
        int32_t ints[4];
        float floats[4];
        // Fills all four places in both arrays, whatever the row's count and type, so neither
        // array is ever passed on uninitialised. The drawback to know about: a mistyped id that
        // the queries ignore will pass silently.
        for (int i = 0; i < 4; ++i) {
            ints[i] = int32_t(expected[i]);
            floats[i] = expected[i];
        }
        // Has to make the same choice as same() does. Reading into one array and comparing the
        // other would always succeed, as the other still holds the expected values.
        if (check.is_float)
            glGetFloatv(check.id, floats);
        else
            glGetIntegerv(check.id, ints);
        // Passes the local expected array and not the one in the table, otherwise the viewport
        // would be compared with a size of 0 by 0.
        if (!same(check, expected, ints, floats)) {
            // Gives the name without the values; the actual value can be found under the same name
            // in the dump that follows.
            std::printf("FAILED CHECK STATE:%s\n", check.name);
            ++failed;
        }
    }
    // The dump comes after the loop, so the failed names stand together at the top and the long
    // listing is printed once, however many states differ. A run without mismatches prints
    // nothing.
    if (failed > 0) {
        std::printf("err_num=%d\n", failed);
        gl_dump_state();
        // Pushes the report out at once, so it isn't left in the buffer if the program stops soon
        // afterwards. gl_dump_state doesn't flush by itself.
        std::fflush(stdout);
    }
    return failed;
}

// Can be called on its own as well as from a failed check. It leaves the output unflushed, so a
// caller who needs it immediately has to flush stdout.
void gl_dump_state()
{
    std::printf("OpenGL State=========================================\n");
    // Some rows, such as the current texture coordinates and the transposed texture matrix, depend
    // on the active texture unit and show that one unit. gl_dump_texture_unit covers the states of
    // a chosen unit.
    for (const DumpState& state : kDump) dump_one(state.name, state.id, state.kind, state.count, state.names);
}

// Takes an index counted from 0, not a GL_TEXTURE enum, and doesn't check its range. The queries
// have no unit argument, so the unit must be made active to be read; the function saves the
// caller's selection, switches, prints and switches back.
void gl_dump_texture_unit(uint32_t unit)
{
    int32_t active = 0, client_active = 0;
    // Both selections must be read before the switch below, or the values restored at the end
    // would be those of the dumped unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_active);
    std::printf("Texture Unit [%2d]===================================\n", int32_t(unit));
    glActiveTexture(GL_TEXTURE0 + unit);
    // OpenGL keeps a second selector for client state. Without this call the texture coordinate
    // array rows would describe the unit the caller had selected and not the one in the heading.
    glClientActiveTexture(GL_TEXTURE0 + unit);
    // States that exist once per texture unit, which is why they are kept out of kDump, where they
    // would be shown for a single unit. They use the same row type, so dump_one prints them in the
    // same way.
    static const DumpState kUnit[19] = {
        {"GL_TEXTURE_1D", 285, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_BINDING_1D", 297, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_2D", 286, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_BINDING_2D", 298, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_3D", 514, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_BINDING_3D", 509, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_BINDING_CUBE_MAP", 583, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_COMPRESSION_HINT", 594, DUMP_ENUM, 1, k_hints},
        {"GL_TEXTURE_COORD_ARRAY", 303, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_COORD_ARRAY_SIZE", 315, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_COORD_ARRAY_STRIDE", 317, DUMP_INT, 1, nullptr},
        {"GL_TEXTURE_COORD_ARRAY_TYPE", 316, DUMP_ENUM, 1, k_types},
        {"GL_TEXTURE_CUBE_MAP", 582, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_GEN_Q", 198, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_GEN_R", 197, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_GEN_S", 195, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_GEN_T", 196, DUMP_BOOLEAN, 1, nullptr},
        {"GL_TEXTURE_MATRIX", 163, DUMP_MATRIX, 16, nullptr},
        {"GL_TEXTURE_STACK_DEPTH", 160, DUMP_INT, 1, nullptr},
    };
    for (const DumpState& state : kUnit) dump_one(state.name, state.id, state.kind, state.count, state.names);
    std::printf("=====================================================\n");
    // Flushes after each unit, so the units already finished are visible if a later one stops the
    // program.
    std::fflush(stdout);
    // The saved values are already full enums and go back without adding GL_TEXTURE0: a saved 544
    // is GL_TEXTURE3 in k_units. Adding the base again would select a unit that doesn't exist.
    glActiveTexture(uint32_t(active));
    glClientActiveTexture(uint32_t(client_active));
}

// Leaves the active units as they were, because each call restores them before the next one
// starts.
void gl_dump_texture_units()
{
    // Stops at 16 units, although k_units has names for 32. A unit from 16 up has to be dumped by
    // calling gl_dump_texture_unit directly.
    for (uint32_t unit = 0; unit < 16; ++unit) gl_dump_texture_unit(unit);
}

// A short view of the two main matrices. Each is queried by its own id, so the matrix mode is read
// for display and doesn't have to be changed and restored.
void gl_dump_matrices()
{
    int32_t mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Prints the layer's number in hexadecimal, not a name: GL_MODELVIEW, 378 in k_matrix_modes,
    // appears as 17a. gl_dump_state prints the same state by name.
    std::printf("mat mode %x\n", uint32_t(mode));
    std::printf("modelview\n");
    print_plain_matrix(GL_MODELVIEW_MATRIX);
    std::printf("projection\n");
    print_plain_matrix(GL_PROJECTION_MATRIX);
}

#else

// Used when KOVRA_OPTIMIZED is zero or undefined. Callers then compile and link unchanged, no
// query is made, and the 0 reads as "no mismatch", so a zero result proves something only where
// the checker is built in.
int32_t gl_check_state() { return 0; }
void gl_dump_state() {}
// Must keep the signature of the full function, since both branches answer to the same callers;
// the parameter is unnamed because nothing uses it.
void gl_dump_texture_unit(uint32_t) {}
void gl_dump_texture_units() {}
void gl_dump_matrices() {}

#endif
