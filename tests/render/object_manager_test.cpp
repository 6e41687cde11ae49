// The object manager: routing of entered submeshes into the display lists, submesh groups,
// the entry settings, culling and the per-frame buffer.
#include "arcade/src/render/object_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/objset/objset.h"
#include "tests/support/module_heap_suite.h"
#include "tests/support/region_access.h"

namespace {

// One object with one mesh of n submeshes, each with its own material, laid out as loaded
// object data (self-relative offsets).
struct ObjectImage {
    // Owns the memory that the four pointers below refer to. It must not be resized, and a copied
    // image would still point into the source's bytes.
    std::vector<uint8_t> bytes;
    ObjectRecord* object;
    MeshRecord* mesh;
    SubmeshRecord* submeshes;
    MaterialRecord* materials;

    // Lays out the object, its mesh, n submeshes and n materials back to back, followed by 64
    // spare bytes. The vector zeroes everything, so a field that is not set here or by a test
    // reads as 0.
    explicit ObjectImage(int32_t n)
        : bytes(sizeof(ObjectRecord) + sizeof(MeshRecord) + n * (sizeof(SubmeshRecord) + sizeof(MaterialRecord)) + 64)
    {
        uint8_t* p = bytes.data();
        object = reinterpret_cast<ObjectRecord*>(p);
        mesh = reinterpret_cast<MeshRecord*>(p + sizeof(ObjectRecord));
        submeshes = reinterpret_cast<SubmeshRecord*>(p + sizeof(ObjectRecord) + sizeof(MeshRecord));
        materials = reinterpret_cast<MaterialRecord*>(reinterpret_cast<uint8_t*>(submeshes + n));
        object->mesh_count = 1;
        // The stored offset counts from the address of the offset field itself, not from the start
        // of the image, so the field's own address is passed along.
        object->meshes = offset(&object->meshes, mesh);
        object->material_count = uint32_t(n);
        object->materials = offset(&object->materials, materials);
        // The fourth value is the sphere's radius. RecordCarriesTheEntrySettings finds the same
        // 2.0 again in the display record.
        object->bounding_sphere[3] = 2.0f;
        mesh->submesh_count = uint32_t(n);
        mesh->submeshes = offset(&mesh->submeshes, submeshes);
        std::strcpy(mesh->name, "mesh_a");
        // Submesh i uses material i, so a test can change one submesh's routing without touching
        // the others.
        for (int32_t i = 0; i < n; ++i) submeshes[i].material_index = uint32_t(i);
    }
    static int32_t offset(const int32_t* field, const void* target)
    {
        // A field at byte 100 with its target at byte 160 stores 60. Both pointers must lie in the
        // same image.
        return int32_t(static_cast<const uint8_t*>(target) - reinterpret_cast<const uint8_t*>(field));
    }
    void set_shader(int32_t i, uint32_t id) { std::memcpy(materials[i].shader_name, &id, sizeof id); }
    // Passes just the object, an optional colour and an optional palette. Flags, mode, texture
    // changes and shade come from the manager's settings, which a test must make before this call.
    void enter(const float* color = nullptr, const prj::vecmath::Matrix4f* palette = nullptr)
    {
        entry_object(object, nullptr, nullptr, nullptr, nullptr, 0, color, palette, nullptr, 0.0f, 0, nullptr, nullptr,
                     nullptr, nullptr, nullptr, palette != nullptr, 0);
    }
};

// Comparing the whole set of filled lists catches a record in a wrong extra list as well as one
// that is missing from its own.
std::set<int32_t> lists_holding_records()
{
    std::set<int32_t> out;
    for (int32_t l = 0; l < kObjectListCount; ++l)
        if (object_list_count(l) > 0) out.insert(l);
    return out;
}

class ObjectManagerTest : public ModuleHeapSuite {
protected:
    void SetUp() override
    {
        create_object_manager();
        init_object_manager();
        // The camera as the module's load leaves it (no near plane, no side planes: nothing is
        // culled unless a test asks), whatever an earlier suite's module set; sort depths read
        // straight from world z.
        static_objects_camera();
        // With an identity view, depth in view space equals world z, so the sort test can write
        // depths straight into the matrices.
        camera_get_current()->view.set_identity();
        reset_object_lists();
    }
    void TearDown() override
    {
        // The per-frame buffer is released while the manager that holds it still exists.
        release_object_buffer();
        destroy_object_manager();
    }
};

struct RouteCase {
    const char* name;
    uint32_t attribute_flags;
    uint32_t shader;
    uint32_t submesh_flags;
    uint32_t mesh_flags;
    float alpha;
    // With bit 31 set, the submesh stays out of its ordinary draw list and goes just to the lists
    // that the other bits name.
    uint32_t entry_flags;
    int32_t mode;
    std::set<int32_t> lists;
};

TEST_F(ObjectManagerTest, RoutesSubmeshesByMaterialColourAndEntryFlags)
{
    // Floor reflection 0x100 adds list 10 to list 0, while 0x80000600 fills 13 and 16 alone. The
    // entry mode shifts the shadow list from 4 to 5 or 6. Refraction goes to 16, 17 or 18 for
    // opaque, translucent or punch-through material.
    const RouteCase cases[] = {
        {"opaque", 0, 0, 0, 0, 1.0f, 0, 0, {0}},
        {"alpha below one", 0, 0, 0, 0, 0.99f, 0, 0, {1}},
        {"always opaque", 1u << 28, 0, 0, 0, 0.5f, 0, 0, {0}},
        {"blended", 1, 0, 0, 0, 1.0f, 0, 0, {1}},
        {"translucent submesh", 0, 0, 4, 0, 1.0f, 0, 0, {1}},
        {"punch-through wins over blending", 5, 0, 0, 0, 1.0f, 0, 0, {3}},
        {"translucent mesh to list 2", 1, 0, 0, 4, 1.0f, 0, 0, {2}},
        {"entry flag 12 to list 2", 1, 0, 0, 0, 1.0f, 1u << 12, 0, {2}},
        {"membrane shader", 0, 10, 0, 0, 1.0f, 0, 0, {20}},
        {"glass shader", 0, 11, 0, 0, 1.0f, 0, 0, {20}},
        {"shadow caster only", 0, 0, 0, 0, 1.0f, 0x80000005, 0, {4}},
        {"shadow caster mode 1", 0, 0, 0, 0, 1.0f, 0x80000005, 1, {5}},
        {"shadow caster mode 2 is the depth pre-pass", 0, 0, 0, 0, 1.0f, 0x80000005, 2, {6}},
        {"silhouette occluder", 1, 0, 0, 0, 1.0f, 0x80000080, 1, {9}},
        {"fence", 0, 0, 0, 0, 1.0f, 0x800, 0, {19}},
        {"fence with effect map", 0, 0, 0, 0, 1.0f, 0x800 | (1u << 24), 0, {19, 22}},
        {"floor reflection", 0, 0, 0, 0, 1.0f, 0x100, 0, {0, 10}},
        {"reflection and refraction only", 0, 0, 0, 0, 1.0f, 0x80000600, 0, {13, 16}},
        {"translucent refraction", 1, 0, 0, 0, 1.0f, 0x400, 0, {1, 17}},
        {"punch refraction", 4, 0, 0, 0, 1.0f, 0x400, 0, {3, 18}},
        {"opaque pre-pass", 0, 0, 0, 0, 1.0f, 1u << 5, 0, {0, 6}},
        {"translucent pre-pass", 1, 0, 0, 0, 1.0f, 1u << 6, 0, {1, 7}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the entry flags are set, because the reset clears them. It also drops the
        // records that point into the previous case's image, which is gone by now.
        reset_object_lists();
        ObjectImage image(1);
        image.materials[0].attribute_flags = c.attribute_flags;
        image.set_shader(0, c.shader);
        image.submeshes[0].submesh_flags = c.submesh_flags;
        image.mesh->mesh_flags = c.mesh_flags;
        set_object_entry_flags(c.entry_flags);
        set_object_entry_mode(c.mode);
        const float color[4] = {1, 1, 1, c.alpha};
        image.enter(color);
        EXPECT_EQ(lists_holding_records(), c.lists);
    }
    // The frame reset leaves the mode alone, so the last case's value has to be put back by hand.
    set_object_entry_mode(0);
}

TEST_F(ObjectManagerTest, RecordCarriesTheEntrySettings)
{
    ObjectImage image(2);
    image.submeshes[1].submesh_flags = 8;  // not drawn
    // Each entry pairs a replacement id in the upper half with the id it replaces in the lower: 7
    // becomes 5, and 8 becomes 9.
    const uint64_t changes[2] = {0x0000000500000007ull, 0x0000000900000008ull};
    set_object_texture_change(2, changes);
    // The alpha of 0.75 does not make the submesh translucent: enter() is given no colour of its
    // own, and the record still lands in the opaque list 0.
    const float c2[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    set_object_color(c2);
    set_object_shade_value(0.3f);
    set_object_entry_flags(4);
    image.enter();
    // A single record for two submeshes shows that the one with flag 8 was skipped.
    ASSERT_EQ(object_list_count(0), 1);
    const ObjectData* record = (*get_object_list(0))[0];
    EXPECT_EQ(record->type, kObjectSubmesh);
    EXPECT_FLOAT_EQ(record->radius, 2.0f);
    const SubmeshDrawArgs& a = record->args;
    EXPECT_EQ(a.submesh, &image.submeshes[0]);
    EXPECT_EQ(a.material, &image.materials[0]);
    EXPECT_EQ(a.has_color, 0);
    EXPECT_EQ(a.env_reflection_mode, 1);
    EXPECT_EQ(a.texture_change_count, 2);
    EXPECT_EQ(a.texture_changes[1], changes[1]);
    EXPECT_FLOAT_EQ(a.color_params[0], 0.5f);
    EXPECT_FLOAT_EQ(a.color_params[3], 0.3f);  // the shade value in place of the alpha
    EXPECT_FLOAT_EQ(a.color_params[4], 0.0f);
    EXPECT_FLOAT_EQ(a.diffuse_override[0], -1.0f);
    EXPECT_EQ(a.bone_count, 0);

    // A count outside 0..24 changes nothing; 0 makes every entry unmatchable.
    set_object_texture_change(25, changes);
    set_object_texture_change(-1, changes);
    // Texture changes outlive the frame reset, so the next record shows whether one of the two
    // refused calls altered them.
    reset_object_lists();
    image.enter();
    EXPECT_EQ((*get_object_list(0))[0]->args.texture_change_count, 2);
    set_object_texture_change(0, nullptr);
    for (uint64_t v : get_object_manager()->texture_changes) EXPECT_EQ(v, ~0ull);

    set_object_entry_mode(1);
    // Mode 3 is refused and leaves the earlier mode 1 in force.
    set_object_entry_mode(3);
    EXPECT_EQ(get_object_manager()->entry_mode, 1);
    // The frame reset clears the flags and the buffer, not the mode.
    reset_object_lists();
    EXPECT_EQ(get_object_manager()->entry_flags, 0u);
    EXPECT_EQ(get_objdata_used(), 0);
    EXPECT_EQ(get_object_manager()->entry_mode, 1);
    EXPECT_TRUE(lists_holding_records().empty());
}

TEST_F(ObjectManagerTest, GroupedTranslucentSubmeshesBecomeOneOrderedRecord)
{
    ObjectImage image(4);
    const uint32_t groups[4] = {5, 2, 5, 63};
    // The group number sits in the attribute bits from 21 up, and bit 0 makes the material
    // blended, so that the submeshes are translucent.
    for (int32_t i = 0; i < 4; ++i) image.materials[i].attribute_flags = 1 | (groups[i] << 21);
    image.enter();
    EXPECT_EQ(lists_holding_records(), std::set<int32_t>{1});
    // Submesh 3 with number 63 is not entered on its own either: the group is the one record in
    // the list.
    ASSERT_EQ(object_list_count(1), 1);
    const ObjectData* record = (*get_object_list(1))[0];
    ASSERT_EQ(record->type, kObjectSubmeshGroup);
    ASSERT_EQ(record->group.count, 3u);  // number 63 is left out
    // Submeshes 0 and 2 share number 5 and stand together in entry order, ahead of submesh 1 with
    // number 2, although that one was entered between them.
    EXPECT_EQ(record->group.items[0].submesh, &image.submeshes[0]);
    EXPECT_EQ(record->group.items[1].submesh, &image.submeshes[2]);
    EXPECT_EQ(record->group.items[2].submesh, &image.submeshes[1]);

    reset_object_lists();
    // One submesh more than a group can hold. The overflow is reported, and the group is still
    // entered with the 40 that fit.
    ObjectImage many(41);
    for (int32_t i = 0; i < 41; ++i) many.materials[i].attribute_flags = 1 | (3u << 21);
    ::testing::internal::CaptureStdout();
    many.enter();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("entry_object(): SubMesh group entries overflowed.\n"), std::string::npos);
    ASSERT_EQ(object_list_count(1), 1);
    EXPECT_EQ((*get_object_list(1))[0]->group.count, 40u);
}

// A cull function returns whether the object is visible, so false rejects every sphere.
bool cull_all(const float*) { return false; }

TEST_F(ObjectManagerTest, CullingSkipsUnlessInstancedOrPaletted)
{
    ObjectImage image(1);
    image.submeshes[0].bone_index_count = 1;
    const uint16_t bone = 1;
    // The bone index lives in the spare bytes at the end of the image.
    auto* bones = reinterpret_cast<uint16_t*>(image.bytes.data() + image.bytes.size() - 8);
    *bones = bone;
    // Bone indices use the same self-relative offsets as the rest of the image, measured from the
    // submesh's own field.
    image.submeshes[0].bone_indices = ObjectImage::offset(&image.submeshes[0].bone_indices, bones);
    set_object_cull_func(cull_all);
    image.enter();
    EXPECT_TRUE(lists_holding_records().empty());
    int32_t stats[8];
    // The counts are read after the reset, which closes the frame; the culled object is still
    // reported then.
    reset_object_lists();
    get_object_stats(stats);
    EXPECT_EQ(stats[0], 0);
    EXPECT_EQ(stats[3], 1);  // one object culled

    prj::vecmath::Matrix4f palette[2];
    // Element 3 is the x translation. The submesh's one bone index is 1, so its first bone matrix
    // must be a copy of palette[1] and not of palette[0].
    palette[1].m[3] = 7.0f;
    // The rejecting cull function is still installed, so the record that appears here shows that a
    // palette bypasses culling.
    image.enter(nullptr, palette);
    ASSERT_EQ(object_list_count(0), 1);
    const SubmeshDrawArgs& a = (*get_object_list(0))[0]->args;
    ASSERT_EQ(a.bone_count, 1);
    EXPECT_FLOAT_EQ(a.bone_matrices[0].m[3], 7.0f);  // palette matrix i is the source at bone index i

    // The call returns the previous setting. With culling off, the unpaletted object is entered
    // even though cull_all is still in place.
    EXPECT_EQ(set_object_culling(0), 1);
    reset_object_lists();
    image.enter();
    EXPECT_EQ(object_list_count(0), 1);
}

using ObjectManagerDeathTest = ObjectManagerTest;

// In a child each: a byte written past a record of the per-frame buffer, and a record read
// after the frame's reset.
TEST_F(ObjectManagerDeathTest, PastARecordAndAfterTheResetTheSanitizerReports)
{
    if (!region_probe::present()) GTEST_SKIP() << "not the sanitizer build";
    // In this style the child process runs the test from its start instead of continuing from a
    // fork, which suits a program that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* record = static_cast<uint8_t*>(alloc_objdata(20));
    ASSERT_NE(record, nullptr);
    // Byte 19 is the last of the 20 asked for and must be writable. Together with the death at
    // byte 20 it pins the record's end exactly.
    checked_write_byte(record + 19);
    EXPECT_DEATH(checked_write_byte(record + 20), kPoisonedWrite);
    reset_object_lists();
    // The pointer still holds the same address, but the reset has ended the record's life, so even
    // a read must be reported.
    EXPECT_DEATH(checked_read_byte(record), kPoisonedRead);
}

TEST_F(ObjectManagerTest, FullBufferKeepsEarlierSubmeshesOfTheObject)
{
    ObjectImage image(3);
    image.enter();
    // The size of a record is measured from a full entry of three equal submeshes, which keeps the
    // test valid when the record's layout changes.
    const int32_t record_size = get_objdata_used() / 3;
    reset_object_lists();
    // Room for two and a half records: with a size of 100 the buffer takes 250 bytes, so the third
    // submesh fails after two have been entered.
    get_object_manager()->buffer_size = record_size * 2 + record_size / 2;
    ::testing::internal::CaptureStdout();
    image.enter();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("alloc_objdata():can't allocate memory.\n"), std::string::npos);
    ASSERT_EQ(object_list_count(0), 2);
    EXPECT_EQ((*get_object_list(0))[1]->args.submesh, &image.submeshes[1]);

    // Callbacks and debug shapes: a full buffer enters nothing; an opaque shape goes to list 0
    // and to the shadow list with flag bit 0, any other to list 1.
    get_object_manager()->buffer_size = get_objdata_used();
    ::testing::internal::CaptureStdout();
    // The buffer size was just set to the bytes already used, so not even a small callback record
    // fits.
    entry_object_func(nullptr, nullptr, 21);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(object_list_count(21), 0);
    get_object_manager()->buffer_size = kObjectBufferSize;
    reset_object_lists();
    entry_object_func(nullptr, nullptr, 21);
    EXPECT_EQ(object_list_count(21), 1);
    EtcObject shape{};
    shape.color = 0xFF102030;
    // Set after the reset, which would have cleared it. Bit 0 asks for the shadow list.
    set_object_entry_flags(1);
    entry_object_debug_shape(&shape);
    // The top byte is the alpha: 0xFF was opaque, 0x80 is not. This second shape goes to list 1
    // and adds nothing to list 0.
    shape.color = 0x80102030;
    entry_object_debug_shape(&shape);
    EXPECT_EQ(lists_holding_records(), (std::set<int32_t>{0, 1, 4, 21}));
    EXPECT_EQ(object_list_count(0), 1);
}

}  // namespace

namespace {

std::vector<int32_t> g_called;
// The data pointer carries a small number and not an address. It is converted back and never
// dereferenced.
void record_call(void* data) { g_called.push_back(int32_t(reinterpret_cast<intptr_t>(data))); }

std::vector<int32_t> list_order(int32_t list)
{
    std::vector<int32_t> out;
    // Reads the callback part of each record, so the list must hold nothing but callback records.
    for (const ObjectData* r : *get_object_list(list))
        out.push_back(int32_t(reinterpret_cast<intptr_t>(r->callback.data)));
    return out;
}

TEST_F(ObjectManagerTest, DepthSortIsStableAndOrderedByKind)
{
    // Callbacks at z = -10, -50, -10, -30 (entry order 1..4).
    const float zs[4] = {-10, -50, -10, -30};
    for (int32_t i = 0; i < 4; ++i) {
        // Gives each callback its entry number as data. The depth is written into the record
        // afterwards, through index i, which relies on the list keeping entry order until it is
        // sorted.
        entry_object_func(record_call, reinterpret_cast<void*>(intptr_t(i + 1)), 1);
        (*get_object_list(1))[i]->matrix.m[11] = zs[i];
    }
    disp_object_zsort(1, 0);
    const std::vector<int32_t> near_first = list_order(1);
    disp_object_zsort(1, 1);
    const std::vector<int32_t> far_first = list_order(1);
    // The two equal depths keep entry order in both directions.
    const auto pos = [](const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) - v.begin(); };
    // Callbacks 1 and 3 both lie at -10. If equal depths changed places from frame to frame,
    // overlapping translucent surfaces would flicker.
    EXPECT_LT(pos(near_first, 1), pos(near_first, 3));
    EXPECT_LT(pos(far_first, 1), pos(far_first, 3));
    // Callback 2 at -50 is the extreme depth. If it leads one order it must close the other, which
    // checks that the two kinds are opposite without fixing which of them starts near.
    EXPECT_EQ(near_first.front() == 2, far_first.back() == 2);
    EXPECT_NE(near_first.front(), far_first.front());

    // Kind 2: larger radius first; callbacks keep the radius they were given.
    for (ObjectData* r : *get_object_list(1)) r->radius = r->callback.data == reinterpret_cast<void*>(intptr_t(4)) ? 9.0f : 1.0f;
    disp_object_zsort(1, 2);
    // Callback 4 was given radius 9 and the others 1, so it must come first whatever its depth.
    EXPECT_EQ(list_order(1).front(), 4);

    // The walk draws callbacks in list order with their data.
    g_called.clear();
    // The order is copied before the walk, so the calls are compared with the list as the last
    // sort left it.
    const std::vector<int32_t> order = list_order(1);
    disp_object(1, 0, 0);
    EXPECT_EQ(g_called, order);
}

TEST_F(ObjectManagerTest, MarkedAlphaEntriesTakeTheFirstMarkedItemOfAGroup)
{
    // A group of three whose second and third items are marked, and a lone marked submesh.
    ObjectImage image(4);
    const uint32_t marked = 1u << 30;
    // The first three materials share group number 2 and become one group record. The fourth has
    // number 0 and is entered by itself, which gives two records to search.
    image.materials[0].attribute_flags = 1 | 2u << 21;
    image.materials[1].attribute_flags = 1 | 2u << 21 | marked;
    image.materials[2].attribute_flags = 1 | 2u << 21 | marked;
    image.materials[3].attribute_flags = 1 | marked;
    // The third material is marked too but gets no name, so picking it instead of the second would
    // show up in the result.
    std::strcpy(image.materials[1].material_name, "second");
    std::strcpy(image.materials[3].material_name, "lone");
    image.enter();
    std::vector<MarkedAlphaEntry> out;
    collect_marked_alpha_entries(&out);
    ASSERT_EQ(out.size(), 2u);
    // Compared as a set, so the test does not depend on the order in which the two records are
    // visited.
    std::set<std::string> names{out[0].material_name, out[1].material_name};
    EXPECT_EQ(names, (std::set<std::string>{"second", "lone"}));
}

TEST_F(ObjectManagerTest, TranslucencyRule)
{
    ObjectImage image(1);
    // Bit 28 keeps a submesh opaque against both the submesh flag 4 and an alpha of 0.5. Attribute
    // 2 blends, but 6 adds the punch-through bit 4, and the result is no longer translucent.
    struct Case {
        uint32_t attributes;
        uint32_t submesh_flags;
        float alpha;
        bool translucent;
    } cases[] = {
        {0, 0, 1.0f, false}, {0, 0, 0.99f, true}, {1u << 28, 4, 0.5f, false}, {2, 0, 1.0f, true},
        {6, 0, 1.0f, false}, {0, 4, 1.0f, true},
    };
    for (const Case& c : cases) {
        image.materials[0].attribute_flags = c.attributes;
        image.submeshes[0].submesh_flags = c.submesh_flags;
        EXPECT_EQ(submesh_is_translucent(&image.submeshes[0], &image.materials[0], c.alpha), c.translucent)
            << c.attributes << " " << c.submesh_flags << " " << c.alpha;
    }
}

}  // namespace
