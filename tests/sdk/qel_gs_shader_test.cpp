// Shader objects from their containers: vertex, pixel, geometry, hull and domain shaders,
// their stage objects, and the input layouts of vertex shaders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "gs_shader_fixture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/sllz_writer.h"

namespace {

using gs_test::ShaderFixture;
using gs_test::stage_desc;
using gs_test::vs_desc;
using test_support::Bytes;
using test_support::put_le32;
using test_support::stage_container;

// Both helpers pass the container's real size. A test that has to state a size of its own calls
// the create function directly.
class GsShader : public ShaderFixture {
protected:
    uint32_t vs(const Bytes& c, const char* name = nullptr) { return qel::gs::vs_create(c.data(), c.size(), name); }
    uint32_t ps(const Bytes& c, const char* name = nullptr) { return qel::gs::ps_create(c.data(), c.size(), name); }
};

// Reads back the name stored on a device object. `size` goes in as the buffer's capacity and comes
// back as the number of bytes stored, so the string is built from that length and needs no
// terminator. Any result but S_OK, such as no name set or one longer than 128 bytes, gives an
// empty string.
std::string debug_name(ID3D11DeviceChild* object)
{
    char text[128] = {};
    UINT size = sizeof text;
    if (object->GetPrivateData(WKPDID_D3DDebugObjectName, &size, text) != S_OK) return "";
    return std::string(text, size);
}

TEST_F(GsShader, SameIdentifierGivesOneShaderWithTwoReferences)
{
    const Bytes c = stage_container(vs_desc(1));
    // Baseline for the last check of the test: once the final reference is gone, everything the
    // creates made on the device must be gone too.
    const uint64_t objects = kp_d3d11_live_objects();
    const uint32_t h = vs(c);
    EXPECT_EQ(h, 1u);
    const uint64_t after_first = kp_d3d11_live_objects();
    EXPECT_GT(after_first, objects);
    EXPECT_EQ(vs(c), h);
    EXPECT_EQ(kp_d3d11_live_objects(), after_first);  // only the first read makes a device shader
    EXPECT_EQ(qel::gs::vs_get(h)->ref_count, 2);
    // The same identifier over other byte code: the check fails, the shader is shared all the same.
    EXPECT_EQ(vs(stage_container(vs_desc(1, "GSVTX", 2))), h);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_vs(47): (ASSERT)"), std::string::npos);
    // Three creates took three references, the one with different byte code included. Each release
    // returns what is left, so the count runs 2, 1, 0.
    EXPECT_EQ(qel::gs::vs_release(h), 2);
    EXPECT_EQ(qel::gs::vs_release(h), 1);
    EXPECT_EQ(qel::gs::vs_release(h), 0);
    EXPECT_EQ(qel::gs::vs_release(h), 0);  // names no shader now
    EXPECT_EQ(kp_d3d11_live_objects(), objects);
}

TEST_F(GsShader, VersionsMagicsAndSamplerWords)
{
    test_support::StageContainerDesc old = vs_desc(1);
    old.version = 0x00050000;
    EXPECT_EQ(vs(stage_container(old)), 0u);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::cgs_vs::create() version error 00050000\n");
    log_.clear();
    EXPECT_EQ(ps(stage_container(vs_desc(1))), 0u);  // a vertex container is no pixel container
    // A wrong magic is refused without a message, while a wrong version in a container of the
    // right kind is reported.
    EXPECT_EQ(log_.text(), "");

    test_support::StageContainerDesc two = vs_desc(2);
    two.samplers = {0x10012df0, 0x10012df1};
    const uint32_t a = vs(stage_container(two));
    const uint32_t b = vs(stage_container(vs_desc(3)));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(qel::gs::vs_get(a)->samplers, nullptr);
    EXPECT_EQ(qel::gs::vs_get(a)->samplers[0], 0x10012df0u);
    EXPECT_EQ(qel::gs::vs_get(a)->samplers[1], 0x10012df1u);
    // The shift binds tighter than the mask, so this reads bits 32 to 35 of the flags, which hold
    // the number of sampler words: two here.
    EXPECT_EQ(qel::gs::vs_get(a)->flags >> 32 & 15, 2u);
    // Without sampler words the pointer itself is null, so a reader has to test it before
    // indexing.
    EXPECT_EQ(qel::gs::vs_get(b)->samplers, nullptr);
    test_support::StageContainerDesc pix = stage_desc("GSPS", test_support::STAGE_PIXEL, 2);
    pix.samplers = {0x20, 0x31, 0x42};
    const uint32_t p = ps(stage_container(pix));
    // Pixel handles live in bits 16 to 31 of a program word, so the first pixel slot reads
    // 0x00010000, where the first vertex slot reads 1.
    ASSERT_EQ(p, 1u << 16);
    EXPECT_EQ(qel::gs::ps_get(p)->samplers[2], 0x42u);
    // Three words were given; the entry behind the last one reads as 0.
    EXPECT_EQ(qel::gs::ps_get(p)->samplers[3], 0u);
    qel::gs::vs_release(a);
    qel::gs::vs_release(b);
    // A whole program word: the pixel release reads bits 16-31, the vertex one bits 0-15.
    EXPECT_EQ(qel::gs::vs_release(0xFFFF0000u), 0);
    // The word is 0x0001FFFF. Its low half would be a vertex handle and is ignored; the high half
    // is 1, the pixel shader made above, whose only reference goes here.
    EXPECT_EQ(qel::gs::ps_release(0x0000FFFFu | p), 0);
    EXPECT_EQ(qel::gs::ps_get(p), nullptr);
}

TEST_F(GsShader, FormatFromTheStringBringsAnInputLayout)
{
    // The two containers differ in identifier, so they make two records, and in format string,
    // which decides whether a layout is built during the create.
    const uint32_t with = vs(stage_container(vs_desc(1, "GSVTX")));
    const uint32_t without = vs(stage_container(vs_desc(2, "")));
    ASSERT_NE(with, 0u);
    ASSERT_NE(without, 0u);
    qel::cgs_vs* a = qel::gs::vs_get(with);
    qel::cgs_vs* b = qel::gs::vs_get(without);
    // Same signature block: one signature with two references.
    EXPECT_EQ(a->signature, b->signature);
    EXPECT_EQ(a->signature->ref_count, 2);
    ASSERT_NE(a->input_layout, nullptr);
    // The key holds the format's id in its low half and the signature's hash in its high half. The
    // hash is widened before the shift because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(a->input_layout_key, a->vertex_format->id() | uint64_t(a->signature->hash) << 32);
    EXPECT_EQ(a->input_layout->slot_mask, 1u);
    EXPECT_EQ(a->input_layout->reserved, 0xFFFFFFFFu);
    EXPECT_TRUE(a->input_layout->device_layout.flags & 0x80000000u);
    D3D11_INPUT_ELEMENT_DESC e[4];
    // An assertion rather than an expectation, since the lines below read the two elements this
    // call fills in.
    ASSERT_EQ(kp_d3d11_input_layout_elements(a->input_layout->device_layout.layout, e, 4), 2u);
    EXPECT_STREQ(e[0].SemanticName, "POSITION");
    EXPECT_EQ(e[0].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_STREQ(e[1].SemanticName, "TEXCOORD");
    EXPECT_EQ(e[1].SemanticIndex, 0u);
    // The position before it takes three 32-bit floats, 12 bytes.
    EXPECT_EQ(e[1].AlignedByteOffset, 12u);
    // The string's format holds position and one set; the other shader's comes from its inputs.
    EXPECT_EQ(a->vertex_format->stream_words[0], uint64_t(3) | uint64_t(1) << 28);
    EXPECT_EQ(b->input_layout, nullptr);
    EXPECT_EQ(b->input_layout_key, 0u);
    // 12 bytes of position and 8 of one texture coordinate pair make a stride of 20.
    EXPECT_EQ(b->vertex_format->strides[0], 12u + 8u);
    // Outputs: SV_POSITION, TEXCOORD0 and COLOR0.
    ASSERT_EQ(a->output_semantics.size(), 3u);
    // The ids are a base for the semantic plus its index: 33 for TEXCOORD0 and 25 for COLOR0. The
    // pixel test below relies on the same numbering, where TEXCOORD9 is 42 and COLOR1 is 26.
    EXPECT_EQ(a->output_semantics[0], 1u);
    EXPECT_EQ(a->output_semantics[1], 33u);
    EXPECT_EQ(a->output_semantics[2], 25u);

    // The cached pair answers at once; another format over the same signature is a second
    // entry of its tree, and asking again for a pair gives the same entry.
    EXPECT_EQ(qel::gs::input_layout_get(a->input_layout_key, a->vertex_format, a), a->input_layout);
    qel::cgs_vf* other = qel::gs::vf_create_from_fvf_string("GSNVTX");
    const uint64_t key = other->id() | uint64_t(a->signature->hash) << 32;
    // Shader b is passed although the key was built from a. Both point to the same signature, so
    // the entry lands in the same tree.
    qel::cgs_input_layout* l = qel::gs::input_layout_get(key, other, b);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(l, a->input_layout);
    EXPECT_EQ(qel::gs::input_layout_get(key, other, b), l);
    // One reference is the test's own from the create call, the other belongs to the new layout.
    EXPECT_EQ(other->ref_count, 2);  // the layout holds one
    // Both shaders have to go before the signature does, as each holds one of its two references.
    qel::gs::vs_release(with);
    qel::gs::vs_release(without);
    // The signature went with its layouts, which released the format.
    EXPECT_EQ(other->ref_count, 1);
    // Drops the test's own reference, the last one left after the layouts are gone.
    qel::cgs_vf::release(other);
}

TEST_F(GsShader, LayoutsOfEmptyAndGappedSignatures)
{
    // No inputs at all: an empty layout.
    test_support::StageContainerDesc none = vs_desc(1, "GSP0VTX0");
    // The signature in the container and the inputs in the byte code are emptied together, so that
    // the two still agree.
    std::memset(none.signature, 0, sizeof none.signature);
    test_support::ShaderCodeDesc code = gs_test::vs_code();
    code.inputs.clear();
    none.code = test_support::shader_bytecode(code);
    const uint32_t h = vs(stage_container(none));
    ASSERT_NE(h, 0u);
    qel::cgs_vs* s = qel::gs::vs_get(h);
    EXPECT_EQ(s->signature->count, 0u);
    ASSERT_NE(s->input_layout, nullptr);
    // A null array with room for 0 elements asks for the count alone.
    EXPECT_EQ(kp_d3d11_input_layout_elements(s->input_layout->device_layout.layout, nullptr, 0), 0u);
    EXPECT_TRUE(s->input_layout->device_layout.flags & 0x80000000u);

    // Registers 0, 1 and 3: the empty description 2 is refused by the device layer, which
    // is reported; the shader keeps the entry without a device layout.
    test_support::StageContainerDesc gap = vs_desc(2, "GSVTX2");
    // Moves the third element to register 3, which leaves register 2 without a description.
    gap.signature[2] = test_support::signature_element(34, 3, 0x3, 0x3);
    const uint32_t g = vs(stage_container(gap));
    ASSERT_NE(g, 0u);
    EXPECT_NE(log_.text().find("sdk/qel_lib4/source/gs/qel_gs_input_layout(142): (ASSERT)"), std::string::npos);
    // A layout entry can therefore exist without a device layout; its presence alone does not mean
    // there is something to bind.
    EXPECT_EQ(qel::gs::vs_get(g)->input_layout->device_layout.layout, nullptr);

    // An input register of 32: no layout, so no shader.
    log_.clear();
    test_support::StageContainerDesc far = vs_desc(3, "GSVTX2");
    // Direct3D 11 vertex inputs use registers 0 to 31, so 32 is the first one out of range.
    far.signature[2] = test_support::signature_element(34, 32, 0x3, 0x3);
    // Unlike the gap above, which costs only the device layout, this fails the whole create and
    // returns 0.
    EXPECT_EQ(vs(stage_container(far)), 0u);
    EXPECT_NE(log_.text().find("qel_gs_vs(192): (ASSERT)"), std::string::npos);
    qel::gs::vs_release(h);
    qel::gs::vs_release(g);
}

TEST_F(GsShader, PixelInputsDropATrailingPosition)
{
    // Inputs as the byte code declares them, and the ids expected from them. In the first case the
    // position comes last and is dropped, leaving 33. In the second it comes first and stays as 1,
    // followed by 25 + 1 = 26 for COLOR1. In the third the front-face flag yields no id and
    // TEXCOORD9 gives 33 + 9 = 42.
    struct Case {
        std::vector<test_support::ShaderParam> inputs;
        std::vector<uint8_t> ids;
    } cases[] = {
        {{gs_test::param("TEXCOORD", 0, 0), gs_test::param("SV_Position", 0, 1, 1)}, {33}},
        {{gs_test::param("SV_Position", 0, 0, 1), gs_test::param("COLOR", 1, 1)}, {1, 26}},
        {{gs_test::param("SV_IsFrontFace", 0, 0, 9), gs_test::param("TEXCOORD", 9, 1)}, {42}},
    };
    uint8_t id = 1;
    for (const Case& c : cases) {
        // Each case gets a new identifier, because containers with equal identifiers share one
        // shader while it lives.
        test_support::StageContainerDesc s = stage_desc("GSPS", test_support::STAGE_PIXEL, id++);
        test_support::ShaderCodeDesc code;
        code.stage = test_support::STAGE_PIXEL;
        code.inputs = c.inputs;
        s.code = test_support::shader_bytecode(code);
        const uint32_t h = ps(stage_container(s));
        ASSERT_NE(h, 0u);
        const qel::cgs_ps* p = qel::gs::ps_get(h);
        // Copying the ids into a vector compares their number as well as their values, so an id
        // too many fails too.
        EXPECT_EQ(std::vector<uint8_t>(p->input_semantics.data, p->input_semantics.data + p->input_semantics.size()), c.ids);
        qel::gs::ps_release(h);
    }
}

TEST_F(GsShader, SeventeenOutputsKeepSixteenIds)
{
    test_support::StageContainerDesc s = vs_desc(1);
    test_support::ShaderCodeDesc code = gs_test::vs_code();
    code.outputs.clear();
    // TEXCOORD0 to TEXCOORD16 would need the ids 33 to 49. The list has room for sixteen, so the
    // last one finds no place.
    for (uint32_t i = 0; i < 17; ++i) code.outputs.push_back(gs_test::param("TEXCOORD", i, i));
    s.code = test_support::shader_bytecode(code);
    const uint32_t h = vs(stage_container(s));
    ASSERT_NE(h, 0u);
    const qel::cgs_vs* v = qel::gs::vs_get(h);
    ASSERT_EQ(v->output_semantics.size(), 16u);
    // The last id kept is 33 + 15 = 48, which belongs to TEXCOORD15.
    EXPECT_EQ(v->output_semantics[15], 48u);
    // Storing at index 16 is refused and logged, but the create still succeeds with the shortened
    // list.
    EXPECT_NE(log_.text().find("[!qel_lib         !]qel::t_static_vector<unsigned char,16>::set failed arrays = 16 index = 16\n"
                               "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_static_vector(34): "
                               "(NRETAIL_BREAK)"),
              std::string::npos);
    qel::gs::vs_release(h);
}

TEST_F(GsShader, NamesOnTheRecordAndTheDeviceObject)
{
    const uint32_t a = vs(stage_container(vs_desc(1)));
    // Longer than the name field of the record, which keeps 31 characters, while the device object
    // gets all 40.
    const std::string forty(40, 'n');
    const uint32_t b = vs(stage_container(vs_desc(2)), forty.c_str());
    // A create without a name falls back to this text, on the record and on the device object
    // alike.
    EXPECT_STREQ(qel::gs::vs_get(a)->name, "<qel::shader>");
    EXPECT_EQ(debug_name(qel::gs::vs_get(a)->object.shader), "<qel::shader>");
    EXPECT_EQ(std::string(qel::gs::vs_get(b)->name), forty.substr(0, 31));
    EXPECT_EQ(debug_name(qel::gs::vs_get(b)->object.shader), forty);
    qel::gs::vs_release(a);
    qel::gs::vs_release(b);
}

// Containers damaged in every field that says where something lies.
TEST_F(GsShader, CorruptContainersAreRefused)
{
    // The cases start from a valid container and spoil one thing each, so a refusal can be traced
    // to that one field or length.
    const Bytes good = stage_container(vs_desc(1));
    const Bytes good_ps = stage_container(stage_desc("GSPS", test_support::STAGE_PIXEL, 1));
    struct Case {
        // Also picks the call: a case whose text contains "pixel" goes to the pixel create, any
        // other to the vertex one.
        const char* what;
        Bytes bytes;
        size_t size;  // what the caller says it holds
    };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes(), 0});
    cases.push_back({"magic only", Bytes(good.begin(), good.begin() + 4), 4});
    // One byte short of 0x180, where the code of this vertex container starts.
    cases.push_back({"header cut", Bytes(good.begin(), good.begin() + 0x17F), 0x17F});
    // The header is whole and its fields are untouched, but the code they describe now ends one
    // byte past the data.
    cases.push_back({"code cut", Bytes(good.begin(), good.end() - 1), good.size() - 1});
    Bytes b = good;
    // The header keeps the offset of the code at 0x18 and its size at 0x1C, both little-endian
    // 32-bit words.
    put_le32(b, 0x18, 0x40);  // code inside the header
    cases.push_back({"code offset in header", b, b.size()});
    b = good;
    // Added in 32 bits, this offset and a code size of 0x100, for example, would give 0xF0 and
    // look in range. The bounds check must not let the sum wrap.
    put_le32(b, 0x18, 0xFFFFFFF0u);  // the sum passes 32 bits
    cases.push_back({"code offset wraps", b, b.size()});
    b = good;
    // The offset stays valid here, so the size has to be caught on its own.
    put_le32(b, 0x1C, 0xFFFFFFFFu);
    cases.push_back({"code size too large", b, b.size()});
    b = good_ps;
    put_le32(b, 0x18, 0x7C);
    cases.push_back({"pixel code offset in header", b, b.size()});
    for (const Case& c : cases) {
        // Cleared for each case, because a damaged container has to be refused without any
        // message.
        log_.clear();
        // For the empty case the pointer may be null, so the size has to be checked before the
        // magic is read.
        const uint32_t h = std::strstr(c.what, "pixel") ? ps(c.bytes) : qel::gs::vs_create(c.bytes.data(), c.size);
        EXPECT_EQ(h, 0u) << c.what;
        EXPECT_EQ(log_.text(), "") << c.what;
    }
    // Byte code the device refuses: the failure is logged and nothing stays behind.
    b = good;
    // The first byte of the code. Offsets and sizes remain correct, so the container passes its
    // own checks and the device is the one to refuse it.
    b[0x180] = 'X';
    log_.clear();
    EXPECT_EQ(vs(b, "broken"), 0u);
    // 80070057 is E_INVALIDARG, the device's result printed in hexadecimal.
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::cgs_vs::initialize() 'broken' create failed = 80070057 \n");
    EXPECT_NE(device_messages().find("CreateVertexShader: no byte-code header"), std::string::npos);
    // A format string of 128 characters without a terminator is read within its block (and
    // does not parse).
    test_support::StageContainerDesc full = vs_desc(2, std::string(128, 'G'));
    log_.clear();
    // A format string that does not parse fails the create, whereas an empty one gives a shader
    // without a layout.
    EXPECT_EQ(vs(stage_container(full)), 0u);
    EXPECT_NE(log_.text().find("qel_gs_vs(160): (ASSERT)"), std::string::npos);
}

TEST_F(GsShader, GeometryHullAndDomainShadersTakeTheirLanes)
{
    const Bytes g = stage_container(stage_desc("GSGS", test_support::STAGE_GEOMETRY, 1));
    const Bytes h = stage_container(stage_desc("GSHS", test_support::STAGE_HULL, 1));
    const Bytes d = stage_container(stage_desc("GSDS", test_support::STAGE_DOMAIN, 1));
    const uint64_t gh = qel::gs::gs_create(g.data(), g.size());
    const uint64_t hh = qel::gs::hs_create(h.data(), h.size(), "hull");
    const uint64_t dh = qel::gs::ds_create(d.data(), d.size());
    // The three stages share one 64-bit word: geometry in bits 0 to 15, hull in 16 to 31 and
    // domain in 32 to 47. Each has a table of its own, so each first handle is a 1 in its lane.
    EXPECT_EQ(gh, 1u);
    EXPECT_EQ(hh, 1ull << 16);
    EXPECT_EQ(dh, 1ull << 32);
    EXPECT_EQ(qel::gs::hs_create(h.data(), h.size()), hh);
    // The whole word can be passed, since the hull call picks out its own lane. Two creates and
    // this call make three references.
    EXPECT_EQ(qel::gs::hs_add_ref(gh | hh | dh), 3);
    // A word whose hull lane is 0 names no hull shader.
    EXPECT_EQ(qel::gs::hs_release(gh | dh), 0);
    // The wrong stage's byte code in a container is refused by the device.
    test_support::StageContainerDesc wrong = stage_desc("GSGS", test_support::STAGE_PIXEL, 2);
    const Bytes w = stage_container(wrong);
    // An explicit null name is accepted and appears in the message as (nullptr).
    EXPECT_EQ(qel::gs::gs_create(w.data(), w.size(), nullptr), 0u);
    EXPECT_NE(log_.text().find("[!qel_lib         !]qel::cgs_gs::initialize() '(nullptr)' create failed = 80070057 \n"),
              std::string::npos);
    test_support::StageContainerDesc old = stage_desc("GSDS", test_support::STAGE_DOMAIN, 3);
    old.version = 0x00050000;
    const Bytes o = stage_container(old);
    // The check below compares the whole log, so the messages of the failed geometry create must
    // go first.
    log_.clear();
    EXPECT_EQ(qel::gs::ds_create(o.data(), o.size()), 0u);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::cgs_ds::create() version error 00050000\n");
    // Gives back the three hull references: two from the creates and one from hs_add_ref.
    for (int i = 0; i < 3; ++i) qel::gs::hs_release(hh);
    EXPECT_EQ(qel::gs::gs_release(gh), 0);
    EXPECT_EQ(qel::gs::ds_release(dh), 0);
    // The slot is free again: the next create takes it.
    EXPECT_EQ(qel::gs::gs_create(g.data(), g.size()), 1u);
    qel::gs::gs_release(1);
}

TEST_F(GsShader, StageObjectsKeepWhatTheirStageNeeds)
{
    test_support::ShaderCodeDesc hull;
    hull.stage = test_support::STAGE_HULL;
    hull.control_points = 16;
    const Bytes hc = test_support::shader_bytecode(hull);
    qel::gs_hs_object h{};
    EXPECT_EQ(h.create(hc.data(), uint32_t(hc.size()), 0), S_OK);
    EXPECT_EQ(h.control_points, 16u);
    // An object that already holds a shader refuses a second create; it has to be reset first.
    EXPECT_EQ(h.create(hc.data(), uint32_t(hc.size()), 0), CO_E_ALREADYINITIALIZED);
    h.reset();
    EXPECT_EQ(h.shader, nullptr);
    // Reset gives up the shader but leaves the control point count as it was, so only the shader
    // pointer tells whether the object is in use.
    EXPECT_EQ(h.control_points, 16u);

    test_support::ShaderCodeDesc compute;
    compute.stage = test_support::STAGE_COMPUTE;
    const Bytes cc = test_support::shader_bytecode(compute);
    qel::gs_cs_object c{};
    c.holder = 9;
    c.reset();  // an empty object only loses its holder word
    EXPECT_EQ(c.holder, 0u);
    // Only the low 16 bits of the last argument reach the holder word: 0x10005 leaves 5.
    EXPECT_EQ(c.create(cc.data(), uint32_t(cc.size()), 0x10005), S_OK);
    // The thread group size is kept less one in each dimension, so 7, 7, 0 stands for groups of 8
    // by 8 by 1.
    EXPECT_EQ(c.group_minus_one[0], 7u);
    EXPECT_EQ(c.group_minus_one[1], 7u);
    EXPECT_EQ(c.group_minus_one[2], 0u);
    EXPECT_EQ(c.holder, 5u);
    c.reset();

    const Bytes vc = test_support::shader_bytecode(gs_test::vs_code());
    qel::gs_vs_object v{};
    // The refused creates leave the object empty, which is why the valid one further down works
    // without a reset in between.
    EXPECT_EQ(v.create(nullptr, 4, 0), E_INVALIDARG);
    EXPECT_EQ(v.create(vc.data(), 0, 0), E_INVALIDARG);
    // The spare byte lets the code start one past the vector's aligned storage, at an odd address.
    std::vector<uint8_t> shifted(vc.size() + 1);
    std::memcpy(shifted.data() + 1, vc.data(), vc.size());
    EXPECT_EQ(v.create(shifted.data() + 1, uint32_t(vc.size()), 0), E_INVALIDARG);  // not 4-byte aligned
    EXPECT_EQ(v.create(vc.data(), uint32_t(vc.size()), 0), S_OK);
    std::vector<uint8_t> back(v.code_size);
    // The object keeps a packed copy of its byte code together with the unpacked size. Unpacking
    // must return that size and the very same bytes.
    EXPECT_EQ(qel::gs::bytecode_unpack(back.data(), v.code_size, v.packed, v.packed_size), vc.size());
    EXPECT_EQ(back, vc);
    EXPECT_LT(v.packed_size, vc.size());
    v.reset();
    EXPECT_EQ(v.create(vc.data(), uint32_t(vc.size()), 1), S_OK);  // bit 0: no packed copy
    EXPECT_EQ(v.packed, nullptr);
    EXPECT_EQ(v.packed_size, 0u);
    v.reset();
}

TEST_F(GsShader, FullTablesAndLanesGiveNoSlot)
{
    // Every slot taken: no shader, no message.
    qel::gs::handle_table_t& t = qel::gs::current_state()->handle_tables[2];
    // The table belongs to the active state record, so the test works on it in place and puts the
    // copy back afterwards.
    const qel::gs::handle_table_t saved = t;
    // With the first free word at the end of the bitmap, the search for a slot has nowhere to
    // look, as in a full table.
    t.first_free_word = t.bitmap_words;
    EXPECT_EQ(vs(stage_container(vs_desc(1))), 0u);
    EXPECT_EQ(log_.text(), "");
    t = saved;
}

}  // namespace

namespace {

// Shaders made from files are named by the bare file name; a file that cannot be loaded
// gives no shader, and a reload from a file reports how it went.
TEST_F(GsShader, FilesGiveShadersNamedByTheirTitle)
{
    DefaultLibraryUp library;
    ASSERT_TRUE(library.ok);
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kovra_gs_" + std::to_string(getpid()));
    // The dot in the directory name shows that the extension is looked for in the file name only.
    std::filesystem::create_directories(dir / "sub.dir");
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (dir / name).string();
    };
    const std::string vs_path = write("sub.dir/simple_vs.gsvs", stage_container(vs_desc(1)));
    const std::string gs_path = write("geo.v2.gsgs", stage_container(stage_desc("GSGS", test_support::STAGE_GEOMETRY, 1)));
    const uint32_t v = qel::gs::vs_create_from_file(vs_path.c_str());
    ASSERT_NE(v, 0u);
    // Directory and extension are both cut from the path.
    EXPECT_STREQ(qel::gs::vs_get(v)->name, "simple_vs");
    const uint64_t g = qel::gs::gs_create_from_file(gs_path.c_str());
    EXPECT_NE(g, 0u);
    EXPECT_EQ(qel::gs::gs_create_from_file((dir / "absent.gsgs").string().c_str()), 0u);
    log_.clear();
    // The reload works on the existing handle, which stays valid and is released as usual at the
    // end.
    EXPECT_EQ(qel::gs::dbg_vs_reload_from_file(v, vs_path.c_str(), nullptr), S_OK);
    EXPECT_NE(log_.text().find("[!qel_lib         !]gs::dbg_vs_reload_from_file success. 1\n-->'" + vs_path + "'\n"),
              std::string::npos);
    // The file exists and loads, but it holds a geometry container, which cannot replace a vertex
    // shader.
    EXPECT_EQ(qel::gs::dbg_vs_reload_from_file(v, gs_path.c_str(), nullptr), E_FAIL);
    EXPECT_NE(log_.text().find("gs::dbg_vs_reload_from_file failed. 1\n"), std::string::npos);
    qel::gs::vs_release(v);
    qel::gs::gs_release(g);
    std::filesystem::remove_all(dir);
}

}  // namespace
