// Object drawing and the material state over the GL layer: the draws of a submesh and their
// counters, instances, draw callbacks, the vertex layout of a mesh, bone palettes on vertex
// slot 10, the alpha texture of the no-material path, and the material's blend, textures,
// colours and shader parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/objset/objset.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "port/gl/ogl_buffer_object.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace {

// Written into the texture word of each slot by the Submesh constructor, so a slot names no
// texture of the set until slot() replaces the word.
constexpr uint32_t kEmpty = 0xFFFFFFFFu;

// One submesh of a mesh with its material, the mesh's vertex and element buffers, and the
// draw args that point at them.
struct Submesh {
    SubmeshRecord submesh{};
    MeshRecord mesh{};
    MaterialRecord material{};
    // Plain numbers that no GL call generated. They are enough where a test compares resolved
    // names; ObjectDrawTest::textures() overwrites them with generated names where a test checks
    // real bindings.
    uint32_t textures[4] = {11, 12, 13, 14};
    SubmeshDrawArgs args{};
    VertexBuffer vb{};
    uint32_t ib = 0;

    // The args point at members of this same object, so a Submesh has to stay where it was built.
    // A copy would carry pointers into the source and draw with the source's records.
    Submesh()
    {
        for (MaterialTextureSlot& s : material.slots) {
            s.texture = kEmpty;
            // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, which gives each slot an
            // identity diagonal.
            for (int32_t i = 0; i < 16; i += 5) s.texture_matrix[i] = 1.0f;
        }
        const uint32_t shader = 1;
        // The first four bytes of shader_name are used here as a shader number, not as text.
        // Copying bytes avoids an aliasing cast.
        std::memcpy(material.shader_name, &shader, 4);
        mesh.vertex_format = 3;  // position and normal
        mesh.vertex_stride = 24;
        submesh.primitive = 4;
        submesh.index_format = 1;
        args.submesh = &submesh;
        args.mesh = &mesh;
        args.material = &material;
        args.textures = textures;
        args.texture_count = 4;
        // A red of -1 leaves the material's diffuse colour in place, while 0 already counts as an
        // override; DiffuseOverrideAndSpecularStrength checks both.
        args.diffuse_override[0] = -1.0f;
        for (float& c : args.color) c = 1.0f;
    }
    ~Submesh()
    {
        // Both buffers are optional, because a test may skip buffers() altogether. A Submesh is
        // local to the test body, so this runs before the fixture's TearDown, while GL is still
        // set up.
        if (vb.current_name()) vb.release();
        if (ib) free_index_buffer(ib);
    }
    // Four vertices of the mesh's stride and count indices 0, 1, 2, 3, ...
    void buffers(int32_t count)
    {
        // The stride and the format are read here, so a test that changes the vertex layout must
        // do so before calling buffers().
        std::vector<uint8_t> vertices(4 * mesh.vertex_stride);
        ASSERT_EQ(vb.create(uint32_t(vertices.size()), vertices.data(), 1, mesh.vertex_format), 0);
        std::vector<uint16_t> indices(static_cast<size_t>(count));
        // The indices wrap at four vertices, so any count stays within the buffer and max_index
        // can be 3 throughout. A count of 6 gives 0, 1, 2, 3, 0, 1.
        for (int32_t i = 0; i < count; ++i) indices[size_t(i)] = uint16_t(i % 4);
        ib = create_index_buffer(uint32_t(count * 2), indices.data());
        args.vertex_buffer = vb.current_name();
        args.index_buffer = int32_t(ib);
        submesh.index_count = uint32_t(count);
        submesh.max_index = 3;
    }
    // The word holds an index into the set's texture names from bit 20 up and a texture id below
    // it: 3u << 20 | 7 is id 7 at set index 3, which resolves to textures[3].
    void slot(int32_t k, uint32_t kind, uint32_t word, uint32_t sampler_flags = 0)
    {
        material.slots[k].kind = kind;
        material.slots[k].texture = word;
        material.slots[k].sampler_flags = sampler_flags;
    }
};

class ObjectDrawTest : public gl_test::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        init_object_draw();
        // Shader parameters are shared state outside the fixture, so they are reset here to keep
        // one test's values out of the next one's checks.
        reset_shader_state();
    }

    // The draw counters of the frame so far.
    std::vector<int32_t> counters()
    {
        // Starting a frame makes the counts gathered so far readable. Tests therefore call
        // counters() once before drawing, to drop older counts, and once after, to get just the
        // draws in between.
        object_draw_frame_begin();
        std::vector<int32_t> out(8);
        get_draw_stats(out.data());
        return out;
    }
    // Four textures of 4 x 4 pixels as the set's names of s.
    void textures(Submesh& s)
    {
        KTGLtexture::gen_textures(4, s.textures);
        for (uint32_t name : s.textures) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // Submesh frees its buffers but not its textures, so the names are collected here and
        // deleted in TearDown.
        made_.insert(made_.end(), s.textures, s.textures + 4);
    }
    void TearDown() override
    {
        // The deletion goes before the base TearDown, since it still needs the GL state which that
        // call takes down.
        if (!made_.empty()) glDeleteTextures(int32_t(made_.size()), made_.data());
        DrawFixture::TearDown();
    }
    std::vector<uint32_t> made_;

    // The texture bound on a unit (the layer's query answers the last binding of any unit).
    int32_t bound_2d(uint32_t unit)
    {
        const KtglTexture* e = gl_->textures.unit_entry[unit];
        // Names start at 1 and entries at 0, so the entry at index 4 is texture name 5. Zero is
        // left to mean that nothing is bound.
        return e ? int32_t(e - gl_->textures.entries) + 1 : 0;
    }
    // The inverse of the mapping in bound_2d(). The name must not be 0, which would index before
    // the first entry.
    const KtglTexture& entry(uint32_t name) { return gl_->textures.entries[name - 1]; }
};

TEST_F(ObjectDrawTest, SubmeshDrawsCountIndicesAndTrianglesByPrimitive)
{
    struct Case {
        uint32_t primitive;
        int32_t count;
        int32_t triangles;
    } cases[] = {{4, 9, 3}, {5, 6, 4}, {1, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive);
        Submesh s;
        s.submesh.primitive = c.primitive;
        s.buffers(c.count);
        counters();
        begin_object_draw();
        put_submesh(&s.args);
        put_submesh_no_material(&s.args);
        end_object_draw();
        const std::vector<int32_t> n = counters();
        EXPECT_EQ(n[0], 1);
        EXPECT_EQ(n[1], 1);
        // The submesh is drawn twice, once with its material and once without, and both passes add
        // to the same index and triangle totals. The strip gives 12 indices and 8 triangles.
        EXPECT_EQ(n[5], 2 * c.count);
        EXPECT_EQ(n[6], 2 * c.triangles);
        EXPECT_EQ(get_draw_args(), nullptr);
    }
    // Without an index format nothing is drawn.
    Submesh s;
    s.buffers(3);
    // The buffers are valid and filled at this point, so the missing index format alone is what
    // stops the draw.
    s.submesh.index_format = 0;
    counters();
    put_submesh_no_material(&s.args);
    EXPECT_EQ(counters()[5], 0);
}

TEST_F(ObjectDrawTest, InstancesDrawOncePerMatrixAndParameter19EndsAtZero)
{
    Submesh s;
    s.buffers(6);
    prj::vecmath::Matrix4f m[3];
    for (int32_t i = 0; i < 3; ++i) m[i].set_translation(prj::vecmath::Vector3<float>(float(i), 0.0f, 0.0f));
    s.args.instance_count = 3;
    // The args keep a pointer to this local array, so it has to outlive the draw.
    s.args.instance_matrices = m;
    counters();
    begin_object_draw();
    put_submesh(&s.args);
    end_object_draw();
    // Six indices for each of three matrices: 6 * 3 = 18.
    EXPECT_EQ(counters()[5], 18);
    EXPECT_EQ(get_shader_param(19), 0);
}

struct CallbackSeen {
    const SubmeshDrawArgs* args = nullptr;
    const void* material = nullptr;
    int32_t calls = 0;
    // Starts at a value that neither of the expected states has, so a callback that did not run
    // cannot pass for one that read the parameter.
    int32_t blend_param = -1;
};

void record_callback(void* data, const void* material)
{
    auto* seen = static_cast<CallbackSeen*>(data);
    // The args and parameter 15 have to be read inside the callback. After the draw the parameter
    // is back at 0, and end_object_draw() leaves no current args.
    seen->args = get_draw_args();
    seen->material = material;
    seen->blend_param = get_shader_param(15);
    ++seen->calls;
}

TEST_F(ObjectDrawTest, DrawCallbackReplacesTheGeometryWithTheMaterialSet)
{
    Submesh s;
    s.material.attribute_flags = 1u | 4u << 5 | 5u << 9;  // blended, standard factors
    CallbackSeen seen;
    s.args.draw_callback = record_callback;
    s.args.draw_callback_data = &seen;
    s.args.vertex_buffer = 77;  // never bound: the callback draws
    counters();
    begin_object_draw();
    put_submesh(&s.args);
    end_object_draw();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.args, &s.args);
    EXPECT_EQ(seen.material, &s.material);
    EXPECT_EQ(seen.blend_param, 1);
    EXPECT_EQ(get_shader_param(15), 0);
    EXPECT_EQ(counters()[5], 0);
}

// A draw routine that draws the mesh itself (the snow ring's floor with its light map) sets the
// geometry up, draws the submesh's elements and resets it: one indexed draw of its indices.
void draw_own_geometry(void*, const void*)
{
    const SubmeshDrawArgs* args = get_draw_args();
    // The callback takes over the whole geometry step, so it has to bind the vertex and index
    // state before drawing and undo it afterwards, for the same args.
    set_geometry_state(args);
    draw_indices(args);
    reset_geometry_state(args);
}

TEST_F(ObjectDrawTest, ADrawRoutineDrawsTheSubmeshElementsItself)
{
    Submesh s;
    s.buffers(6);
    s.args.draw_callback = draw_own_geometry;
    begin_object_draw();
    put_submesh(&s.args);
    end_object_draw();
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, 2u);
    EXPECT_EQ(d[0].count, 6u);
}

TEST_F(ObjectDrawTest, VertexLayoutOfTangentsTwoCoordinateSetsAndColour)
{
    Submesh s;
    // Position and normal take 24 bytes and tangents 16, so the first coordinate set starts at 40.
    // Each set is 8 bytes, which puts the second at 48 and the colour at 56.
    s.mesh.vertex_format = 0x137;  // bits 0, 1, 2, 4, 5, 8
    s.mesh.vertex_stride = objset_vertex_stride(s.mesh.vertex_format);
    // Makes the second colour texture read the second coordinate set. Both colour slots below are
    // filled so that both sets are in use.
    s.submesh.uv_selectors[1] = 1;
    s.slot(0, 1, 0);
    s.slot(1, 1, 1u << 20);
    s.buffers(3);
    begin_object_draw();
    set_geometry_state(&s.args);
    EXPECT_EQ(gl_->client.slots[8].pointer, 40u);
    EXPECT_EQ(gl_->client.slots[9].pointer, 48u);
    EXPECT_EQ(gl_->client.slots[3].pointer, 56u);
    EXPECT_TRUE(gl_->client.slots[3].enabled);
    reset_geometry_state(&s.args);
    EXPECT_FALSE(gl_->client.slots[3].enabled);
    EXPECT_FALSE(gl_->client.slots[8].enabled);
    end_object_draw();
}

TEST_F(ObjectDrawTest, BonePaletteUploadsThreeRowsPerMatrixUpToSixtyFour)
{
    // One matrix more than the limit, so the rejected call further down still gets a pointer to as
    // many matrices as it claims.
    std::vector<prj::vecmath::Matrix4f> palette(65);
    for (int32_t i = 0; i < 65; ++i) palette[size_t(i)].set_translation(prj::vecmath::Vector3<float>(float(i), 2.0f * float(i), 0.5f));
    set_mtx_pal(palette.data(), 64);
    ID3D11Buffer* bound = ctx_.applied_cb[0][10];
    ASSERT_NE(bound, nullptr);
    // 64 matrices of three rows make 192 rows of four floats. A matrix spans 12 floats, so matrix
    // 63 starts at float 756 and its x translation is at 759.
    const std::vector<float> rows = read_floats(bound, 0, 192 * 4);
    EXPECT_EQ(rows[3], 0.0f);
    EXPECT_EQ(rows[63 * 12 + 3], 63.0f);   // row 0 of matrix 63: its x translation
    EXPECT_EQ(rows[63 * 12 + 7], 126.0f);  // row 1: y
    EXPECT_EQ(rows[63 * 12 + 11], 0.5f);   // row 2: z

    ::testing::internal::CaptureStdout();
    set_mtx_pal(palette.data(), 65);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("set_mtx_pal(): Upper bounds of the number of matrices were exceeded.\n"),
              std::string::npos);
    // A palette over the limit is refused as a whole, not cut to 64: the buffer from the earlier
    // call stays bound.
    EXPECT_EQ(ctx_.applied_cb[0][10], bound);
}

TEST_F(ObjectDrawTest, NoMaterialPathBindsTheAlphaTexture)
{
    struct Case {
        uint32_t shader_flags;
        uint32_t kind7_sampler;
        uint32_t unit;
        // An index into the set's texture names, or -1 where the unit must end up with nothing
        // bound.
        int32_t name;
    } cases[] = {
        {0x40, 0, 4, 2},        // kind-7 slot (set index 2) on unit 4, kept there
        {0x40, 1u << 29, 4, -1},  // disabled kind-7 slot: none
        {0, 0, 0, -1},          // colour slot on unit 0, unbound afterwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader_flags);
        Submesh s;
        textures(s);
        s.buffers(3);
        s.material.attribute_flags = 1;
        s.material.shader_flags = c.shader_flags;
        s.slot(0, 1, 1u << 20);
        s.slot(1, 7, 2u << 20, c.kind7_sampler);
        begin_object_draw();
        glActiveTexture(GL_TEXTURE4);
        // The first case leaves its texture on unit 4. Without this unbind the second case would
        // find that name and fail, although its own slot binds nothing.
        glBindTexture(GL_TEXTURE_2D, 0);
        put_submesh_no_material(&s.args);
        EXPECT_EQ(bound_2d(c.unit), c.name < 0 ? 0 : int32_t(s.textures[c.name]));
        EXPECT_EQ(bound_2d(0), 0);
        end_object_draw();
    }
}

TEST_F(ObjectDrawTest, TextureWordsResolveThroughChangesThenTheSetsNames)
{
    init_texture_manager();
    TEXTURE* replacement = create_texture_2d(200, GL_RGBA8, 4, 4, 0, nullptr);
    ASSERT_NE(replacement, nullptr);
    Submesh s;
    s.args.texture_change_count = 2;
    // The upper 32 bits are the id of the replacement and the lower 32 bits the id being replaced.
    s.args.texture_changes[0] = uint64_t(300) << 32 | 101;  // 300 is not loaded
    s.args.texture_changes[1] = uint64_t(200) << 32 | 100;
    // Id 100 matches the second change, which leads to texture 200. That one is loaded, so its GL
    // name wins over the name 12 at set index 1.
    EXPECT_EQ(resolve_texture_name(&s.args, 1u << 20 | 100), int32_t(replacement->gl_name));
    EXPECT_EQ(resolve_texture_name(&s.args, 1u << 20 | 101), 12);  // falls back to the set's name
    EXPECT_EQ(resolve_texture_name(&s.args, 3u << 20 | 7), 14);
    EXPECT_EQ(resolve_texture_name(&s.args, 4u << 20 | 7), -1);  // beyond the set's four names
    s.args.textures = nullptr;
    EXPECT_EQ(resolve_texture_name(&s.args, 7), -1);
    // The texture belongs to the manager's set, so it is released before the manager goes.
    release_texture(replacement);
    dest_texture_manager();
}

// The material state with its shader parameters as the draw leaves them before clearing.
class MaterialStateTest : public ObjectDrawTest {
protected:
    // Leaves the object draw open so that the test can read the parameters. The caller has to
    // finish with end_object_draw() after its checks.
    void apply(Submesh& s)
    {
        begin_object_draw();
        set_material_state(&s.args);
    }
};

TEST_F(MaterialStateTest, BlendFactorsAndAlphaMode)
{
    // The source factor sits in the attribute bits from 5 up and the destination factor from 9 up:
    // 4 gives source alpha, 5 one minus source alpha, and 1 one.
    struct Case {
        uint32_t attributes;
        uint32_t src, dst;
        int32_t param15;
    } cases[] = {
        {1u | 4u << 5 | 5u << 9, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1},
        {1u | 4u << 5 | 1u << 9, GL_SRC_ALPHA, GL_ONE, 0},
        {2u | 4u << 5 | 5u << 9 | 1u << 27 | 1u << 29, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 3},
        {1u | 4u << 5 | 5u << 9 | 1u << 20, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Submesh s;
        s.material.attribute_flags = c.attributes;
        // Sets factors that no case expects, so a value left over from the previous case cannot
        // satisfy the checks.
        glBlendFuncSeparate(GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO);
        apply(s);
        int32_t v[4] = {};
        glGetIntegerv(GL_BLEND_SRC_RGB, &v[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &v[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
        EXPECT_EQ(uint32_t(v[0]), c.src);
        EXPECT_EQ(uint32_t(v[1]), c.dst);
        // The alpha channel gets one and one in every case, whatever factors the material asks for
        // in colour.
        EXPECT_EQ(uint32_t(v[2]), GL_ONE);
        EXPECT_EQ(uint32_t(v[3]), GL_ONE);
        EXPECT_EQ(get_shader_param(15), c.param15);
        end_object_draw();
    }
}

TEST_F(MaterialStateTest, TexturesOnTheirUnitsWithWrapModes)
{
    Submesh s;
    textures(s);
    s.slot(0, 1, 0u << 20, 1u | 4u);  // repeat and mirrored on S: mirrored wins
    s.slot(1, 1, 1u << 20, 2u);
    s.slot(2, 1, 2u << 20);           // a third colour slot is ignored
    s.slot(3, 2, 3u << 20, 1u << 29);  // disabled kind 2
    s.material.shader_flags = 1u << 8;  // kind 2 present: parameter 41
    apply(s);
    EXPECT_EQ(bound_2d(0), int32_t(s.textures[0]));
    EXPECT_EQ(bound_2d(1), int32_t(s.textures[1]));
    EXPECT_EQ(bound_2d(2), 0);
    // The shader flag says that the material has a kind-2 texture, yet the parameter stays 0
    // because the slot itself is disabled.
    EXPECT_EQ(get_shader_param(41), 0);
    EXPECT_EQ(entry(s.textures[0]).wrap_given[0], GL_MIRRORED_REPEAT);
    EXPECT_EQ(entry(s.textures[1]).wrap_given[1], GL_REPEAT);
    end_object_draw();
}

TEST_F(MaterialStateTest, DiffuseOverrideAndSpecularStrength)
{
    // With option bits 4 and up at 2, a specular of 0.5 gives class 1 and 0.1 gives class 2. With
    // 1 in those bits, the same 0.5 gives class 0.
    struct Case {
        float override_red;
        float specular;
        uint32_t options;
        float shade;
        float diffuse_red;
        int32_t param34;
    } cases[] = {
        {-1.0f, 0.5f, 2u << 4 | 1u << 20, 0.0f, 0.25f, 1},
        {0.0f, 0.1f, 2u << 4 | 1u << 20, 0.0f, 0.0f, 2},
        {-1.0f, 0.0f, 2u << 4, 0.1f, 0.25f, 0},
        {-1.0f, 0.5f, 1u << 4, 0.0f, 0.25f, 0},  // Lambert: no specular class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Submesh s;
        s.material.shader_options = c.options;
        s.material.diffuse[0] = 0.25f;
        for (int32_t i = 0; i < 3; ++i) s.material.specular[i] = c.specular;
        s.args.diffuse_override[0] = c.override_red;
        s.args.color_params[3] = c.shade;
        apply(s);
        float diffuse[4] = {};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        EXPECT_FLOAT_EQ(diffuse[0], c.diffuse_red);
        EXPECT_EQ(get_shader_param(34), c.param34);
        end_object_draw();
    }
}

TEST_F(ObjectDrawTest, CheapPathOfGlassDrawsInFullWithoutTheObjectShader)
{
    Submesh s;
    s.buffers(3);
    const uint32_t glass = 11;
    std::memcpy(s.material.shader_name, &glass, 4);
    set_object_shader("SIL");
    // The number is taken before the draw, so the test can tell that the cheap path left the
    // selected object shader in place.
    const int32_t sil = get_object_shader();
    counters();
    begin_object_draw();
    put_submesh_cheap(&s.args);
    end_object_draw();
    const std::vector<int32_t> n = counters();
    // The first counter is the one put_submesh() raises, so the glass submesh took the full
    // material path although the cheap one was called.
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[2], 0);
    EXPECT_EQ(get_object_shader(), sil);
    // The selected shader is shared state, so it is cleared to keep later tests from drawing with
    // it.
    set_object_shader(nullptr);
}

}  // namespace
