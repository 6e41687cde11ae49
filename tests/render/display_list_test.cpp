// Drawing a display list over the GL layer: the state each list stands for during and after
// its walk, the debug selection of one record, billboards; and the debug shapes of object set 1
// entered into the lists of a started module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/render/light.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/input.h"
#include "arcade/src/main/arcade_main.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/debug_draw.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shader.h"
#include "port/gl/gl_program.h"
#include "tests/objset/objset_fixture.h"
#include "tests/support/gl_context_fixture.h"
#include "tests/support/module_heap_suite.h"

namespace {

// The GL state a callback record sees while its list is drawn.
struct Seen {
    uint8_t color_mask = 1;
    uint8_t alpha_test = 0;
    uint32_t alpha_func = 0;
    uint8_t blend = 0;
    uint8_t depth_mask = 1;
    uint32_t cull_mode = 0;
    float modelview[16] = {};
    // No expected row has a reference of -1 or a cull mode of 0, so a callback that never ran
    // fails the comparison.
    float alpha_ref = -1.0f;
};

// Gives the GL layer's own record of the server state by reference, so each use reads the values
// current at that moment.
KtglAttribBlock& server() { return ktgl_get_context()->server.block; }

// Runs while the list is being drawn and copies the state into the Seen behind data, which must
// therefore live until disp_object has returned.
void look(void* data)
{
    auto* s = static_cast<Seen*>(data);
    const KtglAttribBlock& b = server();
    s->color_mask = b.color_mask[0];
    s->alpha_test = b.alpha_test;
    s->alpha_func = b.alpha_func;
    s->blend = b.blend;
    s->depth_mask = b.depth_mask;
    s->cull_mode = b.cull_mode;
    // The transposed query gives the matrix in row order: elements 3, 7 and 11 are the translation
    // and element 5 is the Y scale.
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, s->modelview);
    float ref[4] = {};
    // The reference is read from the fourth component of this program parameter, not from the
    // fixed-function alpha state.
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 21, ref);
    s->alpha_ref = ref[3];
}

// Puts an object manager on top of the base fixture's heap and GL context, so the base is set up
// first and taken down last. Each test begins with empty lists and an identity modelview.
class DisplayListTest : public WithModuleHeap<gl_test::GlContextFixture> {
protected:
    void SetUp() override
    {
        WithModuleHeap<gl_test::GlContextFixture>::SetUp();
        create_object_manager();
        init_object_manager();
        init_object_draw();
        reset_object_lists();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        destroy_object_manager();
        WithModuleHeap<gl_test::GlContextFixture>::TearDown();
    }
};

TEST_F(DisplayListTest, EachListSetsItsStateForTheWalkAndRestoresIt)
{
    struct Case {
        int32_t list;
        uint8_t color_mask, alpha_test;
        uint32_t alpha_func;
        uint8_t depth_mask;
        uint32_t cull_mode;
        // Expected Y scale of the modelview during the walk: 1 leaves it alone, -1 mirrors the
        // picture. The identity set in SetUp makes the element equal to the scale itself.
        float mirror_y;
        float alpha_ref;
    } cases[] = {
        {0, 1, 0, GL_ALWAYS, 1, GL_BACK, 1.0f, 1.0f},
        {1, 1, 1, GL_GREATER, 0, GL_BACK, 1.0f, 0.0f},
        {3, 1, 1, GL_GREATER, 1, GL_BACK, 1.0f, 0.1f},
        {7, 0, 1, GL_GEQUAL, 1, GL_BACK, 1.0f, 0.0f},
        {10, 1, 0, GL_ALWAYS, 1, GL_FRONT, -1.0f, 1.0f},
        {12, 1, 1, GL_GREATER, 1, GL_FRONT, -1.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        reset_object_lists();
        glCullFace(GL_BACK);
        Seen seen;
        entry_object_func(look, &seen, c.list);
        disp_object(c.list, 0, 0);
        EXPECT_EQ(seen.color_mask, c.color_mask);
        EXPECT_EQ(seen.alpha_test, c.alpha_test);
        // With the alpha test off the function has no effect, so it is left out of the comparison.
        if (c.alpha_test) {
            EXPECT_EQ(seen.alpha_func, c.alpha_func);
        }
        EXPECT_EQ(seen.depth_mask, c.depth_mask);
        // Lists 10 and 12 mirror Y, which reverses the winding of the triangles on screen. Culling
        // front faces there drops the same sides that GL_BACK drops in an unmirrored list.
        EXPECT_EQ(seen.cull_mode, c.cull_mode);
        EXPECT_EQ(seen.modelview[5], c.mirror_y);
        EXPECT_EQ(seen.alpha_ref, c.alpha_ref);
        // Afterwards: colour writes on, alpha test off, depth writes on, back faces culled and
        // the modelview as it was.
        const KtglAttribBlock& b = server();
        EXPECT_EQ(b.color_mask[0], 1);
        EXPECT_EQ(b.alpha_test, 0);
        EXPECT_EQ(b.depth_mask, 1);
        EXPECT_EQ(b.cull_mode, GL_BACK);
        float m[16];
        glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[5], 1.0f);
    }
    // An id outside 0..22 enters nothing.
    reset_object_lists();
    Seen seen;
    // 23 and -1 are the nearest ids on either side of the range, so a bound that is off by one
    // would enter a record here.
    entry_object_func(look, &seen, 23);
    entry_object_func(look, &seen, -1);
    EXPECT_EQ(get_objdata_used(), 0);
}

TEST_F(DisplayListTest, ScreenshotsBlendTheListsOfAlphaReferenceZero)
{
    // Options that already exist are used as they are; only those created here are destroyed at
    // the end.
    const bool made = get_arcade_options() == nullptr;
    if (made) create_arcade_options();
    get_arcade_options()->screenshot = 1;
    for (int32_t list : {0, 1, 7, 14, 3}) {
        SCOPED_TRACE(list);
        reset_object_lists();
        Seen seen;
        entry_object_func(look, &seen, list);
        disp_object(list, 0, 0);
        // The expectation follows the reference the walk itself has set. By the table of the test
        // above, lists 1 and 7 have reference 0 and blend, while list 0 (1.0) and list 3 (0.1) do
        // not.
        EXPECT_EQ(seen.blend, seen.alpha_ref == 0.0f ? 1 : 0);
        EXPECT_EQ(server().blend, 0);
    }
    // The options may outlive this test, and a switch left on would make later lists blend.
    get_arcade_options()->screenshot = 0;
    if (made) destroy_arcade_options();
}

struct Drawn {
    std::vector<int32_t> order;
};
// The draw callbacks are plain functions without captures, so they record their order in this
// global; a test clears it before each walk.
Drawn g_drawn;

// The pointer carries a small number instead of an address and must never be dereferenced.
void draw_marker(void* data, const void*) { g_drawn.order.push_back(int32_t(reinterpret_cast<intptr_t>(data))); }
// Adding 100 keeps callback records apart from submeshes: null data gives 100, while the submeshes
// record 1 to 3.
void callback_marker(void* data) { g_drawn.order.push_back(100 + int32_t(reinterpret_cast<intptr_t>(data))); }

// One object of three opaque submeshes, each drawn by a callback that records its number.
struct ThreeSubmeshes {
    ObjectRecord object{};
    MeshRecord mesh{};
    SubmeshRecord submeshes[3]{};
    MaterialRecord material{};

    ThreeSubmeshes()
    {
        object.mesh_count = 1;
        // Records link to each other by a byte distance counted from the link field itself, not by
        // pointer. All parts lie inside this one struct, so the distance is small enough for 32
        // bits.
        object.meshes = int32_t(reinterpret_cast<uint8_t*>(&mesh) - reinterpret_cast<uint8_t*>(&object.meshes));
        object.material_count = 1;
        object.materials =
            int32_t(reinterpret_cast<uint8_t*>(&material) - reinterpret_cast<uint8_t*>(&object.materials));
        mesh.submesh_count = 3;
        mesh.submeshes =
            int32_t(reinterpret_cast<uint8_t*>(submeshes) - reinterpret_cast<uint8_t*>(&mesh.submeshes));
        for (MaterialTextureSlot& s : material.slots) s.texture = 0xFFFFFFFFu;
    }
    // The three entries get the values first, first + 1 and first + 2, so enter(1) makes the
    // callbacks record 1, 2 and 3.
    void enter(intptr_t first)
    {
        // Each submesh is its own entry so that each gets its own callback value.
        for (int32_t i = 0; i < 3; ++i) {
            // The one mesh record is narrowed to a single submesh and pointed at the next one in
            // each turn, replacing the count of three from the constructor. After the loop it is
            // left on the last submesh.
            mesh.submesh_count = 1;
            mesh.submeshes = int32_t(reinterpret_cast<uint8_t*>(&submeshes[i]) -
                                     reinterpret_cast<uint8_t*>(&mesh.submeshes));
            entry_object(&object, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0.0f, 0, nullptr,
                         nullptr, nullptr, draw_marker, reinterpret_cast<void*>(first + i), false, 0);
        }
    }
};

TEST_F(DisplayListTest, DrawOnlyIndexSelectsOneSubmeshAndKeepsCallbacks)
{
    // With culling off, entering does not depend on the camera or on the bounds of the zeroed
    // records.
    set_object_culling(0);
    ThreeSubmeshes object;
    entry_object_func(callback_marker, nullptr, 0);  // index 0
    object.enter(1);                                 // indexes 1, 2, 3
    ASSERT_EQ(object_list_count(0), 4);
    g_drawn.order.clear();
    disp_object(0, 0, 0);
    EXPECT_EQ(g_drawn.order, (std::vector<int32_t>{100, 1, 2, 3}));
    // The index counts entered records, not submeshes. The callback record took index 0, so 3
    // picks the third submesh, and the callback still runs although its index does not match.
    set_object_draw_only_index(3);
    g_drawn.order.clear();
    disp_object(0, 0, 0);
    EXPECT_EQ(g_drawn.order, (std::vector<int32_t>{100, 3}));
    // The selection is global, so it is set back for the lists drawn after this test.
    set_object_draw_only_index(-1);
}

prj::vecmath::Matrix4f g_board;
// Takes the place of the real drawing function and keeps the modelview it would have drawn with.
void capture_matrix(const SubmeshDrawArgs*) { glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, g_board.m); }

TEST_F(DisplayListTest, BillboardTurnsToTheEyeAboutItsUpAxis)
{
    MeshRecord mesh{};
    mesh.mesh_flags = 2;
    SubmeshRecord submesh{};
    SubmeshDrawArgs args{};
    args.mesh = &mesh;
    args.submesh = &submesh;
    // The record faces +X (turned 90 degrees about Y) at (0, 0, -5); the eye is at the origin.
    prj::vecmath::Matrix4f record;
    record.set_identity();
    // In row order, column 0 becomes (0, 0, -1) and column 2 becomes (1, 0, 0): the record's own Z
    // axis, its front, points along +X.
    record.m[0] = 0.0f;
    record.m[2] = 1.0f;
    record.m[8] = -1.0f;
    record.m[10] = 0.0f;
    record.m[11] = -5.0f;
    // Row 1: the X axis goes from (0, 0, -1) to (1, 0, 0), which turns the front to the eye along
    // +Z. Row 2: with flag 1 the X axis comes out as (-1, 0, 0), half a turn from that. Row 3: at
    // the eye's own position there is no direction to turn to, so the record keeps its X axis (0,
    // 0, -1).
    struct Case {
        int32_t flags;
        float translation_z;
        float x_axis_x;  // column 0, row 0 of the drawn matrix
        float x_axis_z;  // column 0, row 2
    } cases[] = {{0, -5.0f, 1.0f, 0.0f}, {1, -5.0f, -1.0f, 0.0f}, {0, 0.0f, 0.0f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        args.billboard_flags = c.flags;
        record.m[11] = c.translation_z;
        draw_object_entry(&args, &record, capture_matrix, 0);
        EXPECT_FLOAT_EQ(g_board.m[0], c.x_axis_x);
        EXPECT_FLOAT_EQ(g_board.m[8], c.x_axis_z);
        EXPECT_FLOAT_EQ(g_board.m[11], c.translation_z);
        // In the third row the distance to the eye is zero, and dividing by that length would fill
        // the matrix with NaN.
        for (float v : g_board.m) EXPECT_TRUE(std::isfinite(v));
    }
}

// ---- debug shapes in a started module ----

class DebugDrawTest : public ::testing::Test {
protected:
    // Builds a small object set from generated images, starts the module on it and loads the set,
    // because the debug shapes are drawn with the objects of set 1. The set must be loaded before
    // a shape is entered.
    void SetUp() override
    {
        datagen::ObjFileIn file = datagen::obj_simple_file(0);
        for (uint32_t number : {1u, 3u, 4u, 5u}) {
            // Object 0 is copied to a local first, since push_back may move the vector's storage.
            // The copies differ only in their number, so the tests tell shapes apart by matrix,
            // colour and count.
            datagen::ObjObjectIn o = file.objects[0];
            o.number = number;
            file.objects.push_back(o);
        }
        root_.put("obj_db.bin",
                  datagen::objset_db_image({{"DEBUG", 1, "dbg_obj.bin", "dbg_tex.bin", ""}}, {}, 1));
        root_.put("dbg_obj.bin", datagen::obj_file_image(file));
        root_.put("dbg_tex.bin", datagen::texture_set_image({}));
        root_.root().put("w64/shader_qel_w64.farc", datagen::shader_archive_image());
        ASSERT_TRUE(root_.start());
        ASSERT_EQ(request_objset(1, 0), 0);
        ASSERT_TRUE(ObjsetRoot::poll(1));
        init_object_manager();
        set_object_culling(0);
        reset_object_lists();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float white[4] = {1, 1, 1, 1};
        // The debug colour is global and may be left over from another test. An alpha of 1 also
        // sends the shapes to list 0, where records() looks.
        dbg_set_color(white);
    }
    void TearDown() override
    {
        // The lists are emptied before the set is freed, so that no record is left that refers to
        // its objects.
        reset_object_lists();
        free_objset(1);
    }
    // The entered records of list 0 by object.
    std::vector<const ObjectData*> records()
    {
        // The pointers lead into the object manager's records, so they are used only until the
        // next reset_object_lists.
        std::vector<const ObjectData*> out;
        for (const ObjectData* r : *get_object_list(0)) out.push_back(r);
        return out;
    }
    ObjsetRoot root_;
};

TEST_F(DebugDrawTest, BoneIsASegmentWithACapAtEachEnd)
{
    const float from[3] = {0, 0, 0};
    const float to[3] = {1, 0, 0};
    dbg_draw_bone(from, to, 0.005f);
    // A bone as thin as 0.005 is skipped whole, caps included.
    EXPECT_EQ(object_list_count(0), 0);

    dbg_draw_bone(from, to, 0.1f);
    const std::vector<const ObjectData*> r = records();
    ASSERT_EQ(r.size(), 3u);
    const float* segment = r[0]->matrix.m;
    // The segment is stretched to the bone's length along X (1.0) and to its radius across (0.1).
    EXPECT_FLOAT_EQ(segment[0], 1.0f);
    EXPECT_FLOAT_EQ(segment[5], 0.1f);
    EXPECT_FLOAT_EQ(segment[10], 0.1f);
    // Both caps are scaled by the radius 0.1. The one at the start is turned round to point away
    // from the bone, so its X scale reads -0.1; the one at the end keeps +0.1 and sits at x = 1.
    const float* start_cap = r[1]->matrix.m;
    EXPECT_NEAR(start_cap[0], -0.1f, 1e-6f);  // turned by 180 degrees
    EXPECT_NEAR(start_cap[3], 0.0f, 1e-6f);
    const float* end_cap = r[2]->matrix.m;
    EXPECT_NEAR(end_cap[0], 0.1f, 1e-6f);
    EXPECT_NEAR(end_cap[3], 1.0f, 1e-6f);
    for (const ObjectData* d : r) EXPECT_TRUE(d->args.has_color);
}

TEST_F(DebugDrawTest, ColoursOfTheDebugShapes)
{
    // The bytes are alpha, red, green, blue: 0x80 is 128 / 255 = 0.502 for alpha, and 0xFF gives a
    // red of 1.
    dbg_set_color_argb(0x80FF0000u);
    float c[4];
    dbg_get_color(c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_NEAR(c[3], 0.502f, 0.001f);
    dbg_draw_sphere(0, 0, 0, 2.0f);
    ASSERT_EQ(object_list_count(1), 1);  // a translucent colour
    EXPECT_NEAR((*get_object_list(1))[0]->args.color[3], 0.502f, 0.001f);

    prj::vecmath::Matrix4f identity;
    identity.set_identity();
    // The axes leave their own last colour as the current one, so a caller that still needs its
    // colour has to set it again.
    dbg_draw_axes(&identity);
    dbg_get_color(c);
    EXPECT_EQ(c[2], 1.0f);  // blue, the last axis
    EXPECT_EQ(c[0], 0.0f);
}

// The developer drawings of the fighters, the head tracking, the lights and the stage
// collision, each through the debug shapes and markers.
TEST_F(DebugDrawTest, TheDevelopersMarkersOfFightersPolygonsAndLights)
{
    // In the row-ordered matrix the translation is the last column, hence elements 3, 7 and 11.
    auto translation = [](const ObjectData* d) { return std::vector<float>{d->matrix.m[3], d->matrix.m[7], d->matrix.m[11]}; };

    // The polygon's marker sits at the mean of its first four vertices, turned to its normal.
    prj::FieldCollision polygon{};
    // A square of side 2 in the XZ plane; its mean is ((0 + 2 + 2 + 0) / 4, 0, (0 + 0 + 2 + 2) /
    // 4) = (1, 0, 1).
    const float corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    std::memcpy(polygon.vertices, corners, sizeof(corners));
    polygon.normal[0] = 1.0f;  // along +X: no turn
    field_coli_debug_draw_polygon(&polygon);
    // A null polygon is accepted and adds nothing, so the count below stays 1.
    field_coli_debug_draw_polygon(nullptr);
    std::vector<const ObjectData*> r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(translation(r[0]), (std::vector<float>{1, 0, 1}));
    EXPECT_FLOAT_EQ(r[0]->matrix.m[0], 1.0f);
    reset_object_lists();

    // The fighter's turn marker only with the header's switch byte; the facing markers three times.
    RobImpl rob;
    rob.state.place.base_position[0] = 3.0f;
    rob_debug_mark_turn(&rob);
    EXPECT_EQ(object_list_count(0), 0);
    rob.state.mhd.b57_byte = 1;
    // Angles are fractions of a turn in 16 bits: 0x10000 would be the full circle, so 0x4000 is 90
    // degrees.
    rob.state.mhd.turn_angle = 0x4000;  // a quarter turn: +Z becomes +X
    rob_debug_mark_turn(&rob);
    r = records();
    ASSERT_EQ(r.size(), 1u);
    // 3.8 is the base position 3.0 plus 0.8 in the turned direction, which is +X here.
    EXPECT_NEAR(r[0]->matrix.m[3], 3.8f, 1e-5f);
    EXPECT_NEAR(r[0]->matrix.m[7], 0.3f, 1e-5f);
    const float* m = r[0]->matrix.m;
    // The squared length of column 0 is the squared scale, 0.4 * 0.4 = 0.16, whatever the turn is.
    EXPECT_NEAR(m[0] * m[0] + m[4] * m[4] + m[8] * m[8], 0.16f, 1e-5f);  // scaled by 0.4
    EXPECT_NEAR(m[0], 0.0f, 1e-5f);
    reset_object_lists();
    rob.state.place.position[2] = 1.0f;
    rob_debug_mark_facing(&rob);
    r = records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(translation(r[0]), (std::vector<float>{0, 0, 1}));
    EXPECT_NEAR(r[1]->matrix.m[0], 0.7f, 1e-6f);
    // The third marker stays at the origin although the fighter's position has moved to z = 1.
    EXPECT_EQ(translation(r[2]), (std::vector<float>{0, 0, 0}));
    EXPECT_NEAR(r[2]->matrix.m[0], 0.5f, 1e-6f);
    reset_object_lists();

    // The head tracking's record: the target's sphere (the axes are screen lines).
    Motion motion;
    motion.draw_look_debug();
    r = records();
    ASSERT_EQ(r.size(), 1u);
    const LookDebugRecord* look = get_look_debug_record(0);
    EXPECT_EQ(translation(r[0]), (std::vector<float>{look->target.x, look->target.y, look->target.z}));
    reset_object_lists();

    // A light: its sphere, the line and the bone to the origin in its diffuse colour; a spot
    // light below 90 degrees adds its cone.
    Light light;
    light_set_type(&light, 2);
    light_set_position(&light, 0.0f, 2.0f, 0.0f);
    light_set_diffuse(&light, 2.0f, 0.5f, 0.0f, 0.3f);
    light_debug_draw(&light);
    const int32_t point_shapes = object_list_count(0);
    EXPECT_EQ(point_shapes, 5);  // sphere, line, bone with its two caps
    float c[4];
    dbg_get_color(c);
    // The diffuse colour went in as (2.0, 0.5, 0.0, 0.3): red is cut to 1 and the light's alpha is
    // replaced by 1. The shapes are therefore opaque, which is why all five were counted in list
    // 0.
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    reset_object_lists();
    light_set_type(&light, 3);
    light_set_spot_angle(&light, 30.0f);
    light_debug_draw(&light);
    // The two lists are added so that the count holds whichever of them the cone is entered in: 5
    // + 1 = 6.
    EXPECT_EQ(object_list_count(0) + object_list_count(1), point_shapes + 1);
    reset_object_lists();
    light_set_spot_angle(&light, 90.0f);
    light_debug_draw(&light);
    EXPECT_EQ(object_list_count(0) + object_list_count(1), point_shapes);
    reset_object_lists();
    light_debug_marker(&light);

    // Moving: nothing without a button; the left button moves it across the view.
    InputState* pad = get_input(0);
    // The input state is shared with the rest of the module, so it is copied here and put back at
    // the end.
    const InputState saved = *pad;
    pad->analog[10] = 40;
    camera_reset();
    camera_set_pose(CameraPose{{0.0f, 1.0f, 10.0f}, {0.0f, 1.0f, 0.0f}, 0.7f, 0.0f});
    camera_update();
    light_set_position(&light, 50.0f, 60.0f, 70.0f);  // away from the camera: a depth to scale by
    light_debug_move(&light);
    float p[3];
    light_get_position(&light, p);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{50.0f, 60.0f, 70.0f}));
    // The analog value is the same as in the call before; the held button alone makes the
    // difference.
    pad->held.set(ACTION_MOUSE_LEFT);
    light_debug_move(&light);
    light_get_position(&light, p);
    EXPECT_NE(std::vector<float>(p, p + 3), (std::vector<float>{50.0f, 60.0f, 70.0f}));
    *pad = saved;
}

TEST_F(DebugDrawTest, BlinnMaterialsBindTheShaderOfTheirLightingKind)
{
    ASSERT_FALSE(is_shader_table_missing());
    MaterialRecord material{};
    for (MaterialTextureSlot& slot : material.slots) slot.texture = 0xFFFFFFFFu;
    const int32_t blinn = 1;
    // The shader is given as a number in the first bytes of the name field, not as text; memcpy
    // writes it without treating the character array as an integer.
    std::memcpy(material.shader_name, &blinn, 4);
    SubmeshRecord submesh{};
    SubmeshDrawArgs args{};
    args.material = &material;
    args.submesh = &submesh;
    args.diffuse_override[0] = -1.0f;
    struct Case {
        uint32_t kind;
        const char* shader;
    } cases[] = {{2, "BLINN"}, {3, "BLINN"}, {1, "LAMBERT"}, {0, "CONSTANT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        // The lighting kind sits in the option bits from bit 4 up, so kind 2 is stored as 0x20 and
        // kind 3 as 0x30.
        material.shader_options = c.kind << 4;
        begin_object_draw();
        set_material_state(&args);
        EXPECT_EQ(get_current_shader(), find_shader_id(c.shader));
        end_object_draw();
    }
    // With an object shader set, it replaces the material's.
    set_object_shader("SIL");
    begin_object_draw();
    set_material_state(&args);
    EXPECT_EQ(get_current_shader(), find_shader_id("SIL"));
    end_object_draw();
    // The object shader is global and would override the materials of whatever is drawn next.
    set_object_shader(nullptr);
}

}  // namespace
