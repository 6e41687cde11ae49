// The image writers: textures saved as BMP, TGA, DDS and PFM, float pixels as PFM, and the
// round trip of saved pictures back through the readers and the texture-from-file code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_picture.h"
#include "gs/qel_gs_tex_file.h"
#include "platform/kovra_d3d11.h"
#include "tests/sdk/gs_tex_fixture.h"
#include "tests/support/default_library.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gs_test::kRgba8;
constexpr uint32_t kBgra8 = 0x8110ED57, kRgba32f = 0x81408082;

Bytes read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty. Tests therefore check the writer's result or
    // the size before they rely on the bytes.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
// Reads four bytes, lowest first. The last one is widened to unsigned before the shift, as a byte
// of 128 or more shifted by 24 does not fit a signed int.
uint32_t u32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// The writers reach the device through the shared state's immediate context, so the fixture puts
// its own context there for the length of a test. Files go into a directory made for that test and
// removed with it.
class GsPictureWrite : public gs_test::TexFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.ok);
        TexFixture::SetUp();
        // The previous pointer is kept so that TearDown can put it back.
        saved_context_ = qel::gs::current_state()->immediate_context;
        qel::gs::current_state()->immediate_context = &ctx_;
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable array.
        // The name it makes is unique, which keeps tests running side by side out of each other's
        // files.
        char pattern[] = "/tmp/kovra_pictures_XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Put back before the base class tears down, so that the shared state does not still point
        // at the fixture's context during that step.
        qel::gs::current_state()->immediate_context = saved_context_;
        TexFixture::TearDown();
        // With an error code the removal does not throw, so a directory that cannot be deleted
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A staging texture (readable) holding the bytes.
    static uint32_t staging(uint32_t type, uint32_t w, uint32_t h, uint32_t format, const Bytes& data)
    {
        const qel::csl_hash key = qel::gs::tex_unnamed_key();
        return qel::gs::tex_create(type, w, h, 1, 1, format, qel::kTexUsageStaging, &key, 0, data.data());
    }
    // Level 0 of a texture through a staging copy, row after row without padding.
    Bytes level0(uint32_t handle, uint32_t w, uint32_t h)
    {
        // The copy starts as zeros, so a copy command without effect shows up as a mismatch. Its
        // format is kRgba8, and Direct3D 11 copies only between compatible formats, so the source
        // must match.
        const uint32_t copy = staging(qel::kTex2d, w, h, kRgba8, Bytes(size_t(w) * h * 4, 0));
        ctx_.d3d_context->CopySubresourceRegion(qel::gs::tex_get(copy)->resource->resource, 0, 0, 0, 0,
                                                qel::gs::tex_get(handle)->resource->resource, 0, nullptr);
        qel::gs_tex_mapped_t m{};
        const uint32_t selector = 0;
        Bytes out;
        // If mapping fails, the result stays empty and the caller's comparison fails; no pointer
        // is read.
        if (qel::cgs_device_context::tex_map_read(&ctx_, &m, copy, 0x49, &selector)) {
            // The driver may pad rows, so row_pitch can exceed w * 4. Each row is found by the
            // pitch, but only its w * 4 texel bytes are taken.
            for (uint32_t y = 0; y < h; ++y) {
                const auto* row = static_cast<const uint8_t*>(m.data) + size_t(y) * m.row_pitch;
                out.insert(out.end(), row, row + w * 4);
            }
            qel::cgs_device_context::tex_unmap(&ctx_, copy, &selector);
        }
        EXPECT_EQ(qel::gs::tex_release(copy), 0);
        return out;
    }

    DefaultLibraryUp library_{16};
    void* saved_context_ = nullptr;
    std::string dir_;
};

Bytes texels(uint32_t w, uint32_t h)
{
    Bytes b(size_t(w) * h * 4);
    // The product alone repeats after 256 bytes; adding i / 7 breaks that up, so swapped rows or
    // faces are noticed. Byte 7 is 259 + 1 = 260, stored as 4.
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + i / 7);
    return b;
}

TEST_F(GsPictureWrite, SavedPicturesReadBackPixelForPixel)
{
    // The sizes aim at row handling: 3 pixels make 9 bytes in a 24-bit BMP and are padded to 12,
    // while 300 does not fit the low byte of a width field.
    const struct {
        uint32_t w, h, format;
    } cases[] = {{1, 1, kRgba8}, {3, 2, kBgra8}, {300, 7, kRgba8}, {5, 9, kBgra8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.format == kRgba8 ? " rgba" : " bgra"));
        const Bytes data = texels(c.w, c.h);
        const uint32_t h = staging(qel::kTex2d, c.w, c.h, c.format, data);
        ASSERT_NE(h, 0u);
        // The picture as R, G, B, A bytes.
        Bytes rgba = data;
        // The readers return R, G, B, A, so for a B, G, R, A texture the expected bytes have the
        // first and third of each pixel swapped.
        if (c.format == kBgra8)
            for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
        // The BMP is written with 24 bits per pixel and has no alpha, so it reads back as 255.
        Bytes opaque = rgba;
        for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;

        const uint32_t level = 0;
        ASSERT_EQ(qel::gs::pic_write_tga(path("t.tga").c_str(), h, &level, false), S_OK);
        ASSERT_EQ(qel::gs::pic_write_bmp(path("t.bmp").c_str(), h, &level), S_OK);
        const struct {
            const char* name;
            // A reference is enough, as both vectors outlive the table.
            const Bytes& want;
        } files[] = {{"t.tga", rgba}, {"t.bmp", opaque}};
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            const Bytes file = read_file(path(f.name));
            // The kind is worked out from the file's bytes, so this also checks that the written
            // header is recognised.
            const uint32_t kind = qel::gs::image_kind(file.data(), file.size());
            qel::cgs_pic_reader reader;
            ASSERT_TRUE(reader.create(kind, file.data(), uint32_t(file.size()), nullptr));
            ASSERT_EQ(reader.width(), c.w);
            ASSERT_EQ(reader.height(), c.h);
            EXPECT_EQ(0, std::memcmp(reader.texels(), f.want.data(), f.want.size()));
            reader.release();
            // Through the texture-from-file code: an R8G8B8A8 chain whose level 0 is the picture.
            const uint32_t t = qel::gs::tex_create_from_file(path(f.name).c_str(), 0, 0);
            ASSERT_NE(t, 0u);
            EXPECT_EQ(qel::gs::tex_get(t)->format, kRgba8);
            EXPECT_EQ(level0(t, c.w, c.h), f.want);
            EXPECT_EQ(qel::gs::tex_release(t), 0);
        }
        EXPECT_EQ(qel::gs::tex_release(h), 0);
    }
}

TEST_F(GsPictureWrite, FilesHoldTheDocumentedBytes)
{
    // 3 x 2 B8G8R8A8 as BMP: 54 + 2 x 12 bytes, the bottom row first.
    const Bytes data = texels(3, 2);
    const uint32_t bgra = staging(qel::kTex2d, 3, 2, kBgra8, data);
    ASSERT_EQ(qel::gs::pic_write_bmp(path("a.bmp").c_str(), bgra, nullptr), S_OK);
    const Bytes bmp = read_file(path("a.bmp"));
    ASSERT_EQ(bmp.size(), 78u);
    EXPECT_EQ(u32(bmp, 2), 78u);
    EXPECT_EQ(u32(bmp, 10), 54u);
    // Row 1 starts at 3 * 4 = 12 in the source. Its first pixel contributes B, G, R from bytes 12
    // to 14, and its alpha at 15 is dropped.
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 57), Bytes(data.begin() + 12, data.begin() + 15));

    // An R8G8B8A8 pixel 10, 20, 30, 40 as TGA: 30, 20, 10, 40, or 255 for alpha when opaque.
    const uint32_t rgba = staging(qel::kTex2d, 1, 1, kRgba8, Bytes{10, 20, 30, 40});
    for (bool opaque : {false, true}) {
        ASSERT_EQ(qel::gs::pic_write_tga(path("p.tga").c_str(), rgba, nullptr, opaque), S_OK);
        const Bytes tga = read_file(path("p.tga"));
        // An 18-byte header and one 4-byte pixel. The fields checked next are true colour, 32 bits
        // and top row first.
        ASSERT_EQ(tga.size(), 22u);
        EXPECT_EQ(tga[2], 2);
        EXPECT_EQ(tga[16], 32);
        EXPECT_EQ(tga[17], 0x20);
        EXPECT_EQ(Bytes(tga.begin() + 18, tga.end()), (Bytes{30, 20, 10, uint8_t(opaque ? 255 : 40)}));
    }

    // A cube's DDS: caps 0x1008, caps2 0xFE00 and six faces after the header.
    const uint32_t cube = staging(qel::kTexCube, 2, 2, kBgra8, texels(2, 12));
    ASSERT_NE(cube, 0u);
    ASSERT_EQ(qel::gs::pic_write_dds(path("c.dds").c_str(), cube), S_OK);
    const Bytes dds = read_file(path("c.dds"));
    ASSERT_EQ(dds.size(), 128u + 6 * 16);
    EXPECT_EQ(u32(dds, 8), 0x100Fu);
    // The pitch of a row: 2 pixels of 4 bytes.
    EXPECT_EQ(u32(dds, 20), 8u);
    EXPECT_EQ(u32(dds, 80), 0x41u);
    EXPECT_EQ(u32(dds, 108), 0x1008u);
    // The cube-map flag 0x200 together with the six face flags, 0xFC00.
    EXPECT_EQ(u32(dds, 112), 0xFE00u);
    EXPECT_EQ(Bytes(dds.begin() + 128, dds.end()), texels(2, 12));

    // Float pixels: "PF" keeps three floats of each pixel, rows bottom first.
    const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes floats(sizeof f);
    std::memcpy(floats.data(), f, sizeof f);
    const uint32_t hdr = staging(qel::kTex2d, 1, 2, kRgba32f, floats);
    ASSERT_EQ(qel::gs::pic_write_pfm(path("f.pfm").c_str(), hdr), S_OK);
    const Bytes pfm = read_file(path("f.pfm"));
    const std::string head = "PF\n1 2\n-1.000000\n";
    // Two pixels of three 4-byte floats are 24 bytes. The negative scale in the header marks them
    // as little-endian.
    ASSERT_EQ(pfm.size(), head.size() + 24);
    EXPECT_EQ(std::string(pfm.begin(), pfm.begin() + head.size()), head);
    float got[6];
    std::memcpy(got, pfm.data() + head.size(), 24);
    // The fourth float of each pixel, 4 and 8, is dropped.
    EXPECT_EQ(std::vector<float>(got, got + 6), (std::vector<float>{5, 6, 7, 1, 2, 3}));

    // What the writers refuse: formats they do not take, handles of nothing.
    EXPECT_EQ(qel::gs::pic_write_pfm(path("x.pfm").c_str(), bgra), E_FAIL);
    EXPECT_EQ(qel::gs::pic_write_dds(path("x.dds").c_str(), rgba), E_FAIL);
    EXPECT_EQ(qel::gs::pic_write_tga(path("x.tga").c_str(), 150, nullptr, false), E_FAIL);
    // A refusal must also leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("x.pfm")) || std::filesystem::exists(path("x.dds")) ||
                 std::filesystem::exists(path("x.tga")));
    for (uint32_t t : {bgra, rgba, cube, hdr}) EXPECT_EQ(qel::gs::tex_release(t), 0);
}

// Textures the CPU cannot read (sampled textures, render targets) are written through a staging
// copy of the subresource: the same files as from a staging texture of the same texels, and
// the copy goes again.
TEST_F(GsPictureWrite, TexturesWithoutCpuAccessAreWrittenThroughACopy)
{
    const qel::csl_hash key = qel::gs::tex_unnamed_key();
    const Bytes data = texels(3, 2);
    const uint32_t readable = staging(qel::kTex2d, 3, 2, kBgra8, data);
    const uint32_t cube_readable = staging(qel::kTexCube, 2, 2, kBgra8, texels(2, 12));
    ASSERT_EQ(qel::gs::pic_write_bmp(path("s.bmp").c_str(), readable, nullptr), S_OK);
    ASSERT_EQ(qel::gs::pic_write_tga(path("s.tga").c_str(), readable, nullptr, false), S_OK);
    ASSERT_EQ(qel::gs::pic_write_dds(path("s.dds").c_str(), cube_readable), S_OK);
    // Counted while the two readable textures exist, so they must still be alive when the count is
    // compared after the loop.
    const uint64_t live = kp_d3d11_live_objects();
    for (uint32_t usage : {uint32_t(qel::kTexUsageSampled), uint32_t(qel::kTexUsageTarget)}) {
        SCOPED_TRACE(usage);
        const uint32_t plain = qel::gs::tex_create(qel::kTex2d, 3, 2, 1, 1, kBgra8, usage, &key, 0, data.data());
        // The temporary vector lives until the end of this statement, so its pointer is valid
        // throughout the call.
        const uint32_t cube = qel::gs::tex_create(qel::kTexCube, 2, 2, 1, 1, kBgra8, usage, &key, 0, texels(2, 12).data());
        ASSERT_NE(plain, 0u);
        ASSERT_NE(cube, 0u);
        ASSERT_EQ(qel::gs::pic_write_bmp(path("d.bmp").c_str(), plain, nullptr), S_OK);
        ASSERT_EQ(qel::gs::pic_write_tga(path("d.tga").c_str(), plain, nullptr, false), S_OK);
        ASSERT_EQ(qel::gs::pic_write_dds(path("d.dds").c_str(), cube), S_OK);
        EXPECT_EQ(read_file(path("d.bmp")), read_file(path("s.bmp")));
        EXPECT_EQ(read_file(path("d.tga")), read_file(path("s.tga")));
        EXPECT_EQ(read_file(path("d.dds")), read_file(path("s.dds")));
        EXPECT_EQ(qel::gs::tex_release(plain), 0);
        EXPECT_EQ(qel::gs::tex_release(cube), 0);
    }
    // The loop has released its own textures, so a higher count here would mean that a writer kept
    // its staging copy.
    EXPECT_EQ(kp_d3d11_live_objects(), live);
    for (uint32_t t : {readable, cube_readable}) EXPECT_EQ(qel::gs::tex_release(t), 0);
}

TEST_F(GsPictureWrite, FloatImagesInMemory)
{
    const float p[4] = {1, 2, 3, 4};
    // Two floats per pixel have no PFM form: the tests use "PF" for three and "Pf" for one.
    EXPECT_EQ(qel::gs::pic_write_pfm_memory(path("two.pfm").c_str(), p, 2, 1, 2, true), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(path("two.pfm")));
    const std::string head = "Pf\n2 2\n-1.000000\n";
    for (bool bottom_first : {false, true}) {
        ASSERT_EQ(qel::gs::pic_write_pfm_memory(path("one.pfm").c_str(), p, 2, 2, 1, bottom_first), S_OK);
        const Bytes file = read_file(path("one.pfm"));
        ASSERT_EQ(file.size(), head.size() + 16);
        EXPECT_EQ(std::string(file.begin(), file.begin() + head.size()), head);
        float got[4];
        std::memcpy(got, file.data() + head.size(), 16);
        // Rows already given bottom first are written as they are. Otherwise the two rows change
        // places, and 1, 2, 3, 4 is stored as 3, 4, 1, 2.
        const std::vector<float> want = bottom_first ? std::vector<float>{1, 2, 3, 4} : std::vector<float>{3, 4, 1, 2};
        EXPECT_EQ(std::vector<float>(got, got + 4), want);
    }
}

}  // namespace
