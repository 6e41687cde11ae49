// DDS images: header checks, pixel-format codes and descriptors, surface pointers, and corrupt
// headers refused before any surface is read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gs/qel_gs_dds.h"
#include "gs/qel_gs_format.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_csl_buffer.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/default_library.h"
#include "tools/datagen/dds_writer.h"

namespace {

using datagen::dds_fourcc;
using datagen::DdsImage;

// Builds DDS files in memory with the datagen writer, hands them to qel::cgs_pic_dds and checks
// the code, descriptor, counts and surface offsets it works out. The fixture's read() fills a
// record that the test owns, while the corrupt-header and reference tests go through the create
// functions, which return a counted object or null. A record points into the bytes it was read
// from, so those bytes have to outlive it. Refusals are checked by result and, for the basic
// header errors, by the exact log text.
constexpr uint32_t kBc1 = 0x00A0E347, kBgra8 = 0x8110ED57;

class GsDds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Detaching first means the attach starts afresh whatever ran before. The log is cleared
        // last because some tests compare its whole text, and a message from attaching would break
        // them.
        qel::gs::detach();
        qel::gs::attach(nullptr);
        log_.clear();
    }
    void TearDown() override { qel::gs::detach(); }

    // Reads a file image into a record that the test owns (fields kept on failure).
    HRESULT read(const std::vector<uint8_t>& file)
    {
        // The file is copied into the fixture because the record's surfaces point into these bytes
        // and offset() measures from file_.data(). The record is reset so that fields left by an
        // earlier read cannot pass for new ones.
        file_ = file;
        rec_ = qel::cgs_pic_dds();
        return qel::cgs_pic_dds::initialize(&rec_, file_.data(), uint32_t(file_.size()));
    }
    // Turns a surface pointer into its distance from the file start: 128 is the first byte after a
    // plain header, 148 the first after an extended one.
    uint64_t offset(uint32_t face, uint32_t level) const { return uint64_t(rec_.surface(face, level) - file_.data()); }

    sdk_test::LogCapture log_;
    std::vector<uint8_t> file_;
    qel::cgs_pic_dds rec_;
};

// Makes a DXT1-shaped image that the tests then bend. A mip count of 0 stays 0 in the header but
// gets the bytes of one level, and extra appends bytes beyond what the chain needs.
DdsImage bc1(uint32_t w, uint32_t h, uint32_t mips, uint32_t extra = 0)
{
    DdsImage d;
    d.width = w;
    d.height = h;
    d.mips = mips;
    // The chain counts 8 bytes for each 4 x 4 block, so 128 x 64 gives 32 * 16 * 8 = 4096 bytes.
    // The nonzero fill has no meaning to the reader.
    d.surfaces.assign(datagen::dds_chain_bytes(8, true, w, h, 0, mips ? mips : 1) + extra, 0x5A);
    return d;
}

TEST_F(GsDds, TheFontShapedImageHasOneSurfaceAfterTheHeader)
{
    // The header says 0 levels, which must read as one level and not as an image without surfaces.
    ASSERT_EQ(read(datagen::dds_file(bc1(128, 64, 0))), S_OK);
    // 128 bytes of header and 4096 of blocks.
    EXPECT_EQ(file_.size(), 4224u);
    EXPECT_EQ(rec_.code, dds_fourcc('D', 'X', 'T', '1'));
    EXPECT_EQ(rec_.descriptor, kBc1);
    EXPECT_EQ(rec_.mips, 1u);
    EXPECT_EQ(rec_.faces, 1u);
    EXPECT_EQ(rec_.dimension, 2u);
    EXPECT_EQ(offset(0, 0), 128u);
    EXPECT_EQ(qel::gs::tex_surface_size(kBc1, 128, 64), 4096u);
    // One byte short of the surface is refused.
    file_.pop_back();
    // A fresh record is needed because a failed initialize may keep fields, and the good read
    // above has already filled this one.
    rec_ = qel::cgs_pic_dds();
    EXPECT_EQ(qel::cgs_pic_dds::initialize(&rec_, file_.data(), uint32_t(file_.size())), E_FAIL);
}

TEST_F(GsDds, ShortFilesAndBadHeadersAreRefusedWithTheirMessages)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    };
    std::vector<uint8_t> exactly_128 = datagen::dds_file(bc1(4, 4, 1));
    // A valid header with no surface byte behind it: even the exact header size is refused, with
    // the size message.
    exactly_128.resize(128);
    DdsImage dx10 = bc1(4, 4, 1);
    dx10.dx10 = true;
    dx10.dxgi_format = 71;
    std::vector<uint8_t> dx10_148 = datagen::dds_file(dx10);
    // The extended header adds 20 bytes, so 148 is the same edge case for a DX10 file.
    dx10_148.resize(148);
    std::vector<uint8_t> bad_tag = datagen::dds_file(bc1(4, 4, 1));
    // Only the last byte of the four-byte tag is changed, so a check of the first three would let
    // this file through.
    bad_tag[3] = 'X';
    DdsImage bad_size = bc1(4, 4, 1);
    bad_size.header_size = 120;
    DdsImage one_d = bc1(4, 4, 1);
    one_d.dx10 = true;
    one_d.dxgi_format = 71;
    // Dimension 2 marks a one-dimensional texture, and the height of 4 from bc1() contradicts it.
    // The extended-header test below uses height 1 for the same dimension and reads fine.
    one_d.resource_dimension = 2;
    const Case cases[] = {
        {"128 bytes", exactly_128, "[!qel_lib         !]qel::cgs_pic_dds::initialize size  error\n"},
        {"DX10 of 148 bytes", dx10_148, "[!qel_lib         !]qel::cgs_pic_dds::initialize size  error\n"},
        {"tag", bad_tag, "[!qel_lib         !]qel::cgs_pic_dds::initialize tag error\n"},
        {"header size", datagen::dds_file(bad_size),
         "[!qel_lib         !]qel::cgs_pic_dds::initialize header size error size = 120 hsize = 124\n"},
        {"1D with a height", datagen::dds_file(one_d),
         "[!qel_lib         !]qel::cgs_pic_dds::initialize error 1d texture\n"},
    };
    for (const Case& c : cases) {
        log_.clear();
        EXPECT_EQ(read(c.file), E_FAIL) << c.what;
        // The whole log is compared, so each refusal must write exactly one message and stop
        // there.
        EXPECT_EQ(log_.text(), c.message) << c.what;
    }
    log_.clear();
    rec_ = qel::cgs_pic_dds();
    // The size is plausible on purpose, which leaves the null pointer as the only reason to
    // refuse.
    EXPECT_EQ(qel::cgs_pic_dds::initialize(&rec_, nullptr, 4096), E_FAIL);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::cgs_pic_dds::initialize nullptr pointer\n");
}

TEST_F(GsDds, CubeFacesFollowEachOtherWithTheirLevels)
{
    DdsImage d;
    d.width = d.height = 16;
    d.mips = 3;
    d.fourcc_flag = false;
    d.rgb_flag = true;
    d.bit_count = 32;
    d.masks[0] = 0x00FF0000;
    d.masks[1] = 0x0000FF00;
    d.masks[2] = 0x000000FF;
    d.masks[3] = 0xFF000000;
    d.cube = true;
    // At 4 bytes a pixel the levels of 16, 8 and 4 pixels take 1024, 256 and 64 bytes, 1344 for
    // each face.
    d.surfaces.assign(6 * (1024 + 256 + 64), 0);
    ASSERT_EQ(read(datagen::dds_file(d)), S_OK);
    // Without a fourcc the code comes from the bit count and the masks.
    EXPECT_EQ(rec_.code, 21u);
    EXPECT_EQ(rec_.descriptor, kBgra8);
    EXPECT_EQ(rec_.faces, 6u);
    EXPECT_EQ(rec_.dimension, 3u);
    // All levels of one face come before the next face. Face 2, level 1 starts at 128 + 2 * 1344 +
    // 1024 = 3840.
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(offset(f, 0), 128u + f * 1344u) << f;
        EXPECT_EQ(offset(f, 1), 128u + f * 1344u + 1024u) << f;
        EXPECT_EQ(offset(f, 2), 128u + f * 1344u + 1280u) << f;
    }
    // The last face's last level one byte short.
    file_.pop_back();
    rec_ = qel::cgs_pic_dds();
    EXPECT_EQ(qel::cgs_pic_dds::initialize(&rec_, file_.data(), uint32_t(file_.size())), E_FAIL);
}

TEST_F(GsDds, SmallBlockLevelsTakeOneBlock)
{
    // Levels of 2 x 2 and 1 x 1 are both smaller than a block and still take 8 bytes each, 16 in
    // all.
    ASSERT_EQ(read(datagen::dds_file(bc1(2, 2, 2, 0))), S_OK);
    EXPECT_EQ(offset(0, 1) - offset(0, 0), 8u);
    EXPECT_EQ(file_.size(), 128u + 16u);
}

TEST_F(GsDds, CodesAndDescriptorsFromThePixelFormat)
{
    // Each row is a pixel format and the code and descriptor expected from it. The two G16R16 rows
    // share their masks and differ only in the RGB flag, which alone moves the code from 64 to 34.
    struct Case {
        const char* what;
        bool fourcc_flag;
        bool rgb;
        uint32_t fourcc;
        uint32_t bits;
        uint32_t masks[4];
        uint32_t code;
        uint32_t descriptor;
    } cases[] = {
        {"24-bit RGB", false, true, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0, 0},
        {"no masks", false, false, 0, 0, {0, 0, 0, 0}, dds_fourcc('D', 'X', 'T', '1'), kBc1},
        {"L8", false, false, 0, 8, {0xFF, 0, 0, 0}, 50, 0},
        {"32-bit ABGR masks", false, true, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 50, 0},
        {"G16R16 without RGB", false, false, 0, 32, {0xFFFF, 0xFFFF0000, 0, 0}, 64, 0x811110A5},
        {"G16R16 with RGB", false, true, 0, 32, {0xFFFF, 0xFFFF0000, 0, 0}, 34, 0x8110D0A3},
        {"unknown masks", false, true, 0, 16, {0x1, 0x2, 0x4, 0}, 0, 0},
        {"R32F", true, false, 114, 0, {0, 0, 0, 0}, 114, 0x811093A9},
        {"ATI2", true, false, dds_fourcc('A', 'T', 'I', '2'), 0, {0, 0, 0, 0}, dds_fourcc('A', 'T', 'I', '2'),
         0x00C0E953},
    };
    for (const Case& c : cases) {
        DdsImage d;
        d.width = d.height = 4;
        d.fourcc_flag = c.fourcc_flag;
        d.rgb_flag = c.rgb;
        d.fourcc = c.fourcc;
        d.bit_count = c.bits;
        std::memcpy(d.masks, c.masks, sizeof(d.masks));
        // 256 bytes cover a 4 x 4 image in each of these formats, so a wrong result cannot come
        // from a short file.
        d.surfaces.assign(256, 0);
        // A format without a descriptor still reads: the 24-bit RGB row gives S_OK with code 0 and
        // descriptor 0. Success alone therefore does not promise a usable format.
        EXPECT_EQ(read(datagen::dds_file(d)), S_OK) << c.what;
        EXPECT_EQ(rec_.code, c.code) << c.what;
        EXPECT_EQ(rec_.descriptor, c.descriptor) << c.what;
        EXPECT_EQ(offset(0, 0), 128u) << c.what;
    }
    // The two lookups are not mirror images: code 50 finds no descriptor, yet one descriptor maps
    // to code 50. An unknown descriptor gives 0.
    EXPECT_EQ(qel::gs::tex_format_from_fourcc(50), 0u);
    EXPECT_EQ(qel::gs::tex_format_to_fourcc(0x8104DE3D), 50u);
    EXPECT_EQ(qel::gs::tex_format_to_fourcc(0x12345678), 0u);
}

TEST_F(GsDds, ExtendedHeadersTakeTheirDxgiFormatAndDimension)
{
    // The header's dimension is renumbered: 3 becomes 2, 2 becomes 1 and 4 stays 4. Misc flag 4
    // turns a two-dimensional image into dimension 3 with six faces.
    struct Case {
        uint32_t dxgi;
        uint32_t dimension;
        uint32_t misc;
        uint32_t want_dimension;
        uint32_t faces;
    } cases[] = {
        {27, 3, 0, 2, 1},
        {14, 3, 0, 2, 1},
        {28, 3, 4, 3, 6},
        {28, 2, 0, 1, 1},
        {28, 4, 0, 4, 1},
    };
    for (const Case& c : cases) {
        DdsImage d;
        d.dx10 = true;
        d.dxgi_format = c.dxgi;
        d.resource_dimension = c.dimension;
        d.misc_flags = c.misc;
        d.width = 4;
        // A one-dimensional image must have height 1, or the reader refuses it.
        d.height = c.dimension == 2 ? 1 : 4;
        d.depth = 2;
        // Room for six faces of 4 x 4 pixels at 8 bytes, 768 bytes, which is enough for each row
        // of the table.
        d.surfaces.assign(6 * 4 * 4 * 8, 0);
        ASSERT_EQ(read(datagen::dds_file(d)), S_OK) << c.dxgi;
        EXPECT_EQ(rec_.descriptor, qel::gs::tex_format_from_dxgi(c.dxgi)) << c.dxgi;
        EXPECT_EQ(rec_.dimension, c.want_dimension) << c.dxgi;
        EXPECT_EQ(rec_.faces, c.faces) << c.dxgi;
        EXPECT_EQ(offset(0, 0), 148u);
    }
    // 27 (R8G8B8A8_TYPELESS) reads as R8G8B8A8_UINT, 14 as R16G16B16A16_SNORM.
    EXPECT_STREQ(qel::gs::format_name(qel::gs::tex_format_from_dxgi(27)), "GSFMT_RGBA8_U");
    EXPECT_STREQ(qel::gs::format_name(qel::gs::tex_format_from_dxgi(14)), "GSFMT_RGBA16_SN");
}

TEST_F(GsDds, CorruptHeadersAreRefusedBeforeAnySurfaceIsRead)
{
    struct Case {
        const char* what;
        DdsImage image;
    };
    // Each case starts from a valid 8 x 8 image and applies one named change, so the refusal can
    // be put down to that change.
    auto with = [](auto change) {
        DdsImage d = bc1(8, 8, 1);
        change(d);
        return d;
    };
    // The image owns 32 bytes, 2 x 2 blocks of 8. Four levels would need 32 + 8 + 8 + 8 = 56 and a
    // cube 6 * 32 = 192, so both counts claim more than the file holds.
    const Case cases[] = {
        {"width 0", with([](DdsImage& d) { d.width = 0; })},
        {"negative height", with([](DdsImage& d) { d.height = 0x80000000u; })},
        {"width past the device", with([](DdsImage& d) { d.width = 16388; })},
        {"huge sizes overflow 32 bits", with([](DdsImage& d) { d.width = d.height = 16384; d.mips = 15; })},
        {"more levels than bytes", with([](DdsImage& d) { d.mips = 4; })},
        {"a volume without depth", with([](DdsImage& d) { d.volume = true; d.depth = 0; d.fourcc = 114; })},
        {"a deep volume", with([](DdsImage& d) { d.volume = true; d.depth = 100000; d.fourcc = 114; })},
        {"a block-compressed volume", with([](DdsImage& d) { d.volume = true; d.depth = 1; })},
        {"a cube of one face's bytes", with([](DdsImage& d) { d.cube = true; })},
        {"an unknown extended dimension", with([](DdsImage& d) { d.dx10 = true; d.dxgi_format = 71; d.resource_dimension = 5; })},
    };
    for (const Case& c : cases) {
        // The surface bytes in a block of their own so that the sanitizers see a read past it.
        std::vector<uint8_t> file = datagen::dds_file(c.image);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
        std::memcpy(exact.get(), file.data(), file.size());
        qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create(exact.get(), uint32_t(file.size()));
        EXPECT_EQ(dds, nullptr) << c.what;
        // Runs only when a case is wrongly accepted, so that the failure does not also leak the
        // record.
        if (dds) qel::cgs_pic_dds::unref(dds);
    }
}

TEST_F(GsDds, MipCountsAboveSixteenAreCapped)
{
    DdsImage d;
    d.width = d.height = 1;
    // Forty levels of one 4-byte pixel would need 160 bytes, but the file has 64. It reads only
    // because the count is cut to 16 before the sizes are added up, and the last level then starts
    // at 128 + 15 * 4.
    d.mips = 40;
    d.fourcc = 114;
    d.surfaces.assign(16 * 4, 0);
    ASSERT_EQ(read(datagen::dds_file(d)), S_OK);
    EXPECT_EQ(rec_.mips, 16u);
    EXPECT_EQ(offset(0, 15), 128u + 60u);
}

TEST_F(GsDds, RecordsHoldTheirBufferUntilTheLastReference)
{
    DefaultLibraryUp library(8);
    ASSERT_TRUE(library.ok);
    std::vector<uint8_t> file = datagen::dds_file(bc1(4, 4, 1));
    qel::csl_buffer* b = qel::sl::buffer_create(uint32_t(file.size()), 16, nullptr);
    ASSERT_NE(b, nullptr);
    std::memcpy(b->data, file.data(), file.size());
    qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create_from_buffer(b);
    ASSERT_NE(dds, nullptr);
    // One reference is the test's own and the other belongs to the record, which reads straight
    // from the buffer's bytes.
    EXPECT_EQ(b->reference_count, 2);
    EXPECT_EQ(dds->surface(0, 0), static_cast<uint8_t*>(b->data) + 128);
    qel::cgs_pic_dds* held = dds;
    // The release answers the references left, clears the pointer it was given and lets go of the
    // buffer. dds still holds the old address and must not be used after this.
    EXPECT_EQ(qel::cgs_pic_dds::release(&held), 0);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(b->reference_count, 1);
    // A buffer that does not read gives no record and keeps no reference.
    std::memset(b->data, 0, file.size());
    EXPECT_EQ(qel::cgs_pic_dds::create_from_buffer(b), nullptr);
    EXPECT_EQ(b->reference_count, 1);
    // Gives up the test's own reference, the last one left.
    qel::sl::buffer_release(b);
    EXPECT_EQ(qel::cgs_pic_dds::create_from_file("no/such/file.dds", 0, nullptr), nullptr);
    EXPECT_TRUE(qel::gs::image_is_dds("DDS ", 4));
    // The length is checked as well as the text, so three bytes cannot match a four-byte tag.
    EXPECT_FALSE(qel::gs::image_is_dds("DDS", 3));
}

}  // namespace
