// The shader table (its rows, program names and indices) and the binder on a module started on
// a root with the shader archive: preloading, late loads into "shader_used.txt", variant
// selection and its failure messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/shader.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_suite.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/render_writers.h"

namespace {

int32_t program_count(const char* maxima)
{
    int32_t n = 1;
    for (const char* m = maxima; *m; ++m) n *= *m - '0' + 1;
    return n;
}

TEST(ShaderTable, RowsAgreeWithTheirCountsAndNameEveryProgramOnce)
{
    int32_t programs = 0;
    int32_t preloaded = 0;
    int32_t next_sub_id = 1;
    std::set<std::string> names;
    for (int32_t i = 0; i < kShaderCount; ++i) {
        const ShaderDef& row = kShaderRows[i];
        EXPECT_EQ(row.id, i + 1);
        for (int32_t v = 0; v < row.variant_count; ++v) {
            const ShaderVariantDef& d = row.variants[v];
            EXPECT_EQ(d.sub_id, next_sub_id++) << row.name;
            for (const ShaderProgramDesc* p : {&d.vp, &d.fp}) {
                EXPECT_EQ(int32_t(std::strlen(p->maxima)), row.param_count) << p->base;
                EXPECT_EQ(p->count, program_count(p->maxima)) << p->base;
                EXPECT_LE(p->preload, p->count) << p->base;
                programs += p->count;
                preloaded += p->preload;
                for (int32_t k = 0; k < p->count; ++k) names.insert(shader_program_member(*p, k, p == &d.vp));
            }
        }
    }
    EXPECT_EQ(next_sub_id, 51);
    EXPECT_EQ(programs, 4206);
    EXPECT_EQ(preloaded, 788);
    // The two hair sub-shaders share their 256 vertex programs.
    EXPECT_EQ(names.size(), 4206u - 256u);
    EXPECT_EQ(shader_program_member(kShaderRows[0].variants[0].vp, 2, true), "blinn_per_vert.00000100000.vp");
    EXPECT_EQ(shader_program_member(kShaderRows[21].variants[0].fp, 0, false), "sun..fp");
}

TEST(ShaderTable, NamesAndParameters)
{
    EXPECT_EQ(find_shader_id("BLINN"), 1);
    EXPECT_EQ(find_shader_id("CORRECT"), 48);
    EXPECT_EQ(find_shader_id("blinn"), kShaderNone);
    EXPECT_EQ(find_shader_id(""), kShaderNone);
    // A name is found by its text, whatever was asked from the same buffer before.
    char name[16] = "SIL";
    const int32_t sil = find_shader_id(name);
    EXPECT_NE(sil, kShaderNone);
    EXPECT_EQ(find_shader_id(name), sil);
    std::strcpy(name, "BLINN");
    EXPECT_EQ(find_shader_id(name), 1);
    std::strcpy(name, "SILX");
    EXPECT_EQ(find_shader_id(name), kShaderNone);
    std::strcpy(name, "SIL");
    EXPECT_EQ(find_shader_id(name), sil);

    set_shader_param(0, 7);
    set_shader_param(50, 7);
    set_shader_param(49, 3);
    EXPECT_EQ(get_shader_param(0), 0);
    EXPECT_EQ(get_shader_param(49), 3);
    EXPECT_EQ(get_shader_param(50), 0);
    EXPECT_EQ(get_shader_param(-1), 0);
    set_shader_param(49, 0);
}

// The shader load task builds the same table from the archive image read whole, inflating
// compressed members and refusing oversized ones.
class ShaderLoadTask : public ModuleHeapSuite {};

TEST_F(ShaderLoadTask, BuildsTheTableFromTheArchiveImage)
{
    datagen::Bytes big = datagen::shader_program_container(true);
    big.resize(40000);
    const test_support::FarcImage image = test_support::farc_image(
        {{"sky_default..vp", datagen::shader_program_container(true), true}, {"sun..vp", big, false}});
    TaskShaderLoad task;
    ASSERT_TRUE(task.list.parse(image.bytes.data(), image.bytes.size()));
    MotionRoot::output();
    EXPECT_TRUE(task.ctrl());
    EXPECT_TRUE(task.dest());
    const std::string out = MotionRoot::output();
    EXPECT_NE(out.find("'sun..vp' too large shader code.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("shader load end\n"), std::string::npos) << out;
    EXPECT_FALSE(is_shader_table_missing());
    EXPECT_EQ(get_shader_entry(7)->variants[0].vertex_count, 1);
    static_objects_release_shader_load();
    EXPECT_TRUE(is_shader_table_missing());
}

// The program bound for a target, and the length of the string loaded into a program.
uint32_t bound_program(uint32_t target)
{
    int32_t id = -1;
    glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &id);
    return uint32_t(id);
}
int32_t program_length(uint32_t target, uint32_t id)
{
    glBindProgramARB(target, id);
    int32_t length = -1;
    glGetProgramivARB(target, GL_PROGRAM_LENGTH_ARB, &length);
    return length;
}

// One member for every preloaded program, named as the table names it.
std::vector<std::pair<std::string, datagen::Bytes>> preloaded_members()
{
    const datagen::Bytes vp = datagen::shader_program_container(true);
    const datagen::Bytes fp = datagen::shader_program_container(false);
    std::vector<std::pair<std::string, datagen::Bytes>> members;
    for (const ShaderDef& row : kShaderRows)
        for (int32_t v = 0; v < row.variant_count; ++v)
            for (const ShaderProgramDesc* p : {&row.variants[v].vp, &row.variants[v].fp})
                for (int32_t k = 0; k < p->preload; ++k) {
                    const bool vertex = p == &row.variants[v].vp;
                    members.emplace_back(shader_program_member(*p, k, vertex), vertex ? vp : fp);
                }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

// The module started on a root that holds the whole shader archive; the current directory is
// a scratch one for "shader_used.txt".
class ShaderBinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_shader_XXXXXX";
        scratch_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_);
    }
    void TearDown() override
    {
        root_.stop();
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
    void start(const datagen::Bytes& archive)
    {
        root_.put("w64/shader_qel_w64.farc", archive);
        ASSERT_EQ(root_.BootModule::start(), 0);
        start_output_ = MotionRoot::output();
        reset_shader_state();  // the parameters of earlier tests go
    }
    std::string used_list() const
    {
        std::ifstream in(std::filesystem::path(scratch_) / kShaderUsedList);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    MotionRoot root_;
    std::string scratch_;
    std::filesystem::path previous_;
    std::string start_output_;  // what module start printed
};

TEST_F(ShaderBinder, StartBuildsTheTableAndLoadsThePreloadedPrograms)
{
    // Each member one byte longer than the one before it, so that a program's length names the
    // member loaded into it.
    std::vector<std::pair<std::string, datagen::Bytes>> members = preloaded_members();
    std::map<std::string, int32_t> lengths;
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].second.resize(members[i].second.size() + i);
        lengths[members[i].first] = int32_t(members[i].second.size());
    }
    EXPECT_TRUE(is_shader_table_missing());
    start(datagen::shader_archive_image(members));
    ASSERT_FALSE(is_shader_table_missing());
    const ShaderEntry* blinn = get_shader_entry(1);
    ASSERT_NE(blinn, nullptr);
    EXPECT_STREQ(blinn->name, "BLINN");
    EXPECT_EQ(blinn->variant_count, 2);
    EXPECT_EQ(blinn->variants[1].sub_id, 2);
    EXPECT_EQ(blinn->variants[1].fragment_count, 384);
    EXPECT_EQ(get_current_shader(), kShaderNone);
    EXPECT_EQ(start_output_.find("shader"), std::string::npos) << start_output_;
    EXPECT_EQ(start_output_.find("farc"), std::string::npos) << start_output_;

    // Programs are named in table order, each variant's vertex programs before its fragment
    // programs, after the layer's two default programs; the others wait unnamed.
    uint32_t next = 2;
    int32_t preloaded = 0;
    for (int32_t id = 1; id <= kShaderCount; ++id) {
        const ShaderEntry* e = get_shader_entry(id);
        for (int32_t v = 0; v < e->variant_count; ++v) {
            const ShaderVariant& sv = e->variants[v];
            for (const bool vertex : {true, false}) {
                const ShaderProgramDesc& d = vertex ? sv.desc->vp : sv.desc->fp;
                const uint32_t* ids = vertex ? sv.vertex_ids : sv.fragment_ids;
                const uint32_t target = vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
                for (int32_t k = 0; k < d.count; ++k) {
                    const std::string member = shader_program_member(d, k, vertex);
                    if (k >= d.preload) {
                        EXPECT_EQ(ids[k], 0u) << member;
                        continue;
                    }
                    ++preloaded;
                    EXPECT_EQ(ids[k], next++) << member;
                    EXPECT_EQ(program_length(target, ids[k]), lengths[member]) << member;
                }
            }
        }
    }
    EXPECT_EQ(preloaded, 788);
}

// The effect selector pair picks the ripple emitter's fragment program: selector a from
// parameter 39, b from parameter 11.
TEST_F(ShaderBinder, TheEffectSelectorsPickTheRippleEmitterVariant)
{
    start(datagen::shader_archive_image());
    const ShaderVariant& v = get_shader_entry(find_shader_id("RIPEMIT"))->variants[0];
    struct Case {
        int32_t a, b, program;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{1, 1, 3}}) {
        shader_set_selectors(c.a, c.b);
        EXPECT_EQ(get_shader_param(39), c.a);
        EXPECT_EQ(get_shader_param(11), c.b);
        bind_shader_by_name("RIPEMIT");
        EXPECT_EQ(bound_program(GL_FRAGMENT_PROGRAM_ARB), v.fragment_ids[c.program]) << c.a << c.b;
    }
    shader_set_selectors(0, 0);
    MotionRoot::output();
}

TEST_F(ShaderBinder, LateLoadPrintsTheProgramAndListsItOnce)
{
    start(datagen::shader_archive_image());
    // BLINN with parameter 41 selects the per-fragment sub-shader; its fragment program with
    // digit 1 for parameter 41 is not preloaded.
    set_shader_param(41, 1);
    bind_shader(1);
    EXPECT_EQ(get_current_shader(), 1);
    std::string out = MotionRoot::output();
    EXPECT_NE(out.find("blinn_per_frag.00100000000.fp\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("blinn_per_vert"), std::string::npos) << out;
    EXPECT_NE(used_list().find("blinn_per_frag.00100000000.fp\n"), std::string::npos);
    const ShaderVariant& per_frag = get_shader_entry(1)->variants[1];
    int32_t slot = 0;
    while (shader_program_member(per_frag.desc->fp, slot, false) != "blinn_per_frag.00100000000.fp") ++slot;
    const uint32_t late = bound_program(GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_NE(late, 0u);
    EXPECT_EQ(late, per_frag.fragment_ids[slot]);
    EXPECT_EQ(program_length(GL_FRAGMENT_PROGRAM_ARB, late),
              int32_t(datagen::shader_program_container(false).size()));

    set_shader_param(41, 0);
    bind_shader_by_name("BLINN");
    out = MotionRoot::output();
    EXPECT_EQ(out.find("blinn_per_frag"), std::string::npos) << out;

    // Loaded once: the second bind of the variant loads nothing.
    set_shader_param(41, 1);
    bind_shader(1);
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ(used_list(), "blinn_per_frag.00100000000.fp\n");
    EXPECT_EQ(bound_program(GL_FRAGMENT_PROGRAM_ARB), late);
}

TEST_F(ShaderBinder, RebindingTheCurrentShaderBindsNoProgram)
{
    start(datagen::shader_archive_image());
    const ShaderEntry* sun = get_shader_entry(22);
    const uint32_t vertex = sun->variants[0].vertex_ids[0];
    const uint32_t fragment = sun->variants[0].fragment_ids[0];
    set_shader_param(2, 3);
    bind_shader(22);
    EXPECT_EQ(bound_program(GL_VERTEX_PROGRAM_ARB), vertex);
    EXPECT_EQ(bound_program(GL_FRAGMENT_PROGRAM_ARB), fragment);
    float mode[4] = {};
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 23, mode);
    EXPECT_EQ(std::vector<float>(mode, mode + 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));

    // Programs bound behind the binder's back stay bound: binding the current shader again
    // issues no glBindProgramARB.
    const uint32_t other_vertex = get_shader_entry(7)->variants[0].vertex_ids[0];
    const uint32_t other_fragment = get_shader_entry(7)->variants[0].fragment_ids[0];
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, other_vertex);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, other_fragment);
    set_shader_param(2, 0);
    bind_shader(22);
    EXPECT_EQ(bound_program(GL_VERTEX_PROGRAM_ARB), other_vertex);
    EXPECT_EQ(bound_program(GL_FRAGMENT_PROGRAM_ARB), other_fragment);
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 23, mode);
    EXPECT_EQ(mode[0], 0.0f);

    // After an unbind the binder binds both programs again.
    bind_shader(0);
    bind_shader(22);
    EXPECT_EQ(bound_program(GL_VERTEX_PROGRAM_ARB), vertex);
    EXPECT_EQ(bound_program(GL_FRAGMENT_PROGRAM_ARB), fragment);
}

TEST_F(ShaderBinder, ParametersOutsideAVariantAndIdsOutsideTheTableBindNothing)
{
    start(datagen::shader_archive_image());
    bind_shader(7);  // "SKY"
    EXPECT_EQ(get_current_shader(), 7);
    MotionRoot::output();

    set_shader_param(37, -1);
    bind_shader(1);
    const std::string out = MotionRoot::output();
    EXPECT_NE(out.find("shader 'BLINN' for param '-1','-1' is not found.\n"), std::string::npos) << out;
    set_shader_param(37, 0);

    // The "no shader" id, a name no program has (named where the name was read), binds nothing
    // and reports nothing on the draw: the previous shader and programs stay. An id past it is
    // reported.
    const int32_t current = get_current_shader();
    const uint32_t vertex = bound_program(GL_VERTEX_PROGRAM_ARB);
    bind_shader(49);
    bind_shader_by_name("NOPE");
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ(get_current_shader(), current);
    EXPECT_EQ(bound_program(GL_VERTEX_PROGRAM_ARB), vertex);
    bind_shader(50);
    EXPECT_NE(MotionRoot::output().find("ShaderName [50] out of range.\n"), std::string::npos);

    bind_shader(0);
    EXPECT_EQ(get_current_shader(), kShaderNone);
}

TEST_F(ShaderBinder, MemberNamesClampEachDigitToItsMaximum)
{
    start(datagen::shader_archive_image());
    ShaderEntry* sun = get_shader_entry(22);
    char vp[64], fp[64];
    make_shader_program_names(sun, &sun->variants[0], vp, fp, sizeof(vp));
    EXPECT_STREQ(vp, "sun..vp");
    EXPECT_STREQ(fp, "sun..fp");

    // BLINN per-vertex: parameter 37 has vertex maximum 0 and fragment maximum 2.
    ShaderEntry* blinn = get_shader_entry(1);
    set_shader_param(37, 9);
    set_shader_param(46, 1);
    make_shader_program_names(blinn, &blinn->variants[0], vp, fp, sizeof(vp));
    EXPECT_STREQ(vp, "blinn_per_vert.01000000000.vp");
    EXPECT_STREQ(fp, "blinn_per_vert.21000000000.fp");
    set_shader_param(37, 0);
    set_shader_param(46, 0);
}

TEST_F(ShaderBinder, MembersOf32KiBAreRefused)
{
    std::vector<std::pair<std::string, datagen::Bytes>> members = preloaded_members();
    for (auto& [name, bytes] : members) {
        if (name == "sun..vp") bytes.resize(32768);
        if (name == "sun..fp") bytes.resize(32767);
    }
    start(datagen::shader_archive_image(members));
    const std::string& out = start_output_;
    EXPECT_NE(out.find("'sun..vp' too large shader code.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("'sun..fp' too large"), std::string::npos) << out;
    const ShaderEntry* sun = get_shader_entry(22);
    EXPECT_EQ(program_length(GL_VERTEX_PROGRAM_ARB, sun->variants[0].vertex_ids[0]), 0);
    EXPECT_EQ(program_length(GL_FRAGMENT_PROGRAM_ARB, sun->variants[0].fragment_ids[0]), 32767);
}

}  // namespace
