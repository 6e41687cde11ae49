// Textures from image files: image kinds, DDS preparation (mip skipping, cube repacking,
// legacy conversions, BC4 and normal-map BC3 decoding), creation from images and reloads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gs/qel_gs_dds.h"
#include "gs/qel_gs_tex_file.h"
#include "tests/sdk/gs_tex_fixture.h"
#include "tools/datagen/dds_writer.h"
#include "tools/datagen/image_writers.h"

namespace {

using datagen::dds_fourcc;
using datagen::DdsImage;
using gs_test::kBc1;
using gs_test::kRgba8;
using gs_test::TexFixture;

// Packed like the other format words: the low seven bits are 87, B8G8R8A8_UNORM, and the next
// seven 90, its typeless form. The legacy conversions below end in this format.
constexpr uint32_t kBgra8 = 0x8110ED57;

// A legacy 16- or 8-bit image by its masks, one level of w x h texels unless told otherwise.
DdsImage legacy(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, std::vector<uint8_t> texels,
                uint32_t w = 1, uint32_t h = 1)
{
    DdsImage d;
    d.width = w;
    d.height = h;
    // With the fourcc flag off and the RGB flag on, the reader has only the bit count and the
    // masks to recognise the format by.
    d.fourcc_flag = false;
    d.rgb_flag = true;
    d.bit_count = bits;
    d.masks[0] = r;
    d.masks[1] = g;
    d.masks[2] = b;
    d.masks[3] = a;
    d.surfaces = std::move(texels);
    if (d.surfaces.size() < 4) d.surfaces.resize(4, 0);  // the file must be longer than its header
    return d;
}

// Runs dds_prepare on an image and owns whatever comes of it. Afterwards dds tells who owns data:
// if it is set, data belongs to the image; if it is null, data is a separate buffer or null.
struct Prepared {
    // Must live as long as dds and data, because data can point straight into these bytes when
    // nothing was converted.
    std::vector<uint8_t> file;
    qel::cgs_pic_dds* dds = nullptr;
    const void* data = nullptr;
    // Stay zero if the file could not be opened as a DDS image, since dds_prepare is then not
    // called.
    uint32_t width = 0, height = 0, mips = 0, depth = 0, type = 0, descriptor = 0, conversion = 0;

    Prepared(const DdsImage& image, uint32_t flags) : file(datagen::dds_file(image))
    {
        // dds is passed on by address because dds_prepare releases the image and sets the pointer
        // to null when it returns a buffer of its own.
        dds = qel::cgs_pic_dds::create(file.data(), uint32_t(file.size()));
        if (dds)
            data = qel::gs::dds_prepare(&width, &height, &mips, &depth, &type, &descriptor, &dds, &conversion, flags);
    }
    ~Prepared()
    {
        // Only one of the two is freed: releasing the image covers data that lies inside it, while
        // a converted buffer came from the library's allocator and has to go back there.
        if (dds) qel::cgs_pic_dds::release(&dds);
        else qel::gs::free(const_cast<void*>(data));
    }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(data); }
};

class GsTexFile : public TexFixture {};

TEST_F(GsTexFile, ImageKindsFromTheirFirstBytes)
{
    // Makes an image of exactly the given size: the head, cut off if it is longer, then zeros. A
    // case can so be one byte below a format's minimum with its signature intact.
    auto bytes = [](std::string head, size_t size) {
        std::vector<uint8_t> v(size, 0);
        std::memcpy(v.data(), head.data(), head.size() < size ? head.size() : size);
        return v;
    };
    std::vector<uint8_t> pic = bytes("\x53\x80\xF6\x34", 104);
    // A PIC needs both marks, the number at the start and this word at offset 88, within its
    // 104-byte header.
    std::memcpy(pic.data() + 88, "PICT", 4);
    std::vector<uint8_t> tga_footer = bytes("", 40);
    // The TGA footer is the last 26 bytes, with the signature after its first 8: 40 - 26 + 8 = 22.
    // The closing zero byte is already there.
    std::memcpy(tga_footer.data() + 22, "TRUEVISION-XFILE.", 17);
    // The length is given because the literal contains zero bytes. The third byte, 2, is the type
    // of an uncompressed true-colour image, and byte 16 below is its bits per texel. Width and
    // height stay zero, which does not stop it from being recognised.
    std::vector<uint8_t> tga_header = bytes(std::string("\0\0\2", 3), 18);
    tga_header[16] = 32;
    std::vector<uint8_t> tga_too_wide = tga_header;
    // Byte 13 is the high byte of the width: 0x41 << 8 = 16640, over the limit of 16384.
    tga_too_wide[13] = 0x41;  // 16640 texels
    // The short rows are one byte under the least size: 4 for DDS, and 54 for BMP, its two headers
    // together. The DDS row has a zero as its fourth byte, so the three letters are enough.
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t kind;
    } cases[] = {
        {"DDS", bytes("DDS", 4), qel::gs::kImageDds},
        {"short DDS", bytes("DDS", 3), qel::gs::kImageUnknown},
        {"BMP", bytes("BM", 54), qel::gs::kImageBmp},
        {"short BMP", bytes("BM", 53), qel::gs::kImageUnknown},
        {"PIC", pic, qel::gs::kImagePic},
        {"PVR", bytes("PVRT", 12), qel::gs::kImagePvr},
        {"GBIX", bytes("GBIX", 12), qel::gs::kImagePvr},
        {"TGA footer", tga_footer, qel::gs::kImageTga},
        {"TGA header", tga_header, qel::gs::kImageTga},
        {"TGA too wide", tga_too_wide, qel::gs::kImageUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(qel::gs::image_kind(c.image.data(), c.image.size()), c.kind) << c.what;
}

TEST_F(GsTexFile, LegacyFormatsConvertToBgra8)
{
    // Texels are stored low byte first, so 0x0821 is written as 21 08. A 1 in five bits becomes 9
    // and a 1 in six bits becomes 5, where rounding to nearest would give 8 and 4. Four-bit values
    // are doubled: 0x1234 gives alpha 11, red 22, green 33, blue 44. Formats with no alpha mask
    // get 255.
    struct Case {
        const char* what;
        DdsImage image;
        // Names the source format of the conversion. It is returned in the top three bits of the
        // conversion word, hence the shift by 29 below.
        uint32_t code;
        uint8_t bgra[4];
    } cases[] = {
        {"R5G6B5 0x0821", legacy(16, 0xF800, 0x7E0, 0x1F, 0, {0x21, 0x08}), 2, {9, 5, 9, 255}},
        {"A1R5G5B5 0x7FFF", legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, {0xFF, 0x7F}), 1, {255, 255, 255, 0}},
        {"A1R5G5B5 0x8000", legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, {0x00, 0x80}), 1, {0, 0, 0, 255}},
        {"A4R4G4B4 0x1234", legacy(16, 0xF00, 0xF0, 0xF, 0xF000, {0x34, 0x12}), 3, {0x44, 0x33, 0x22, 0x11}},
        {"A8L8", legacy(16, 0xFF, 0, 0, 0xFF00, {0x40, 0x80}), 4, {0x40, 0x40, 0x40, 0x80}},
        {"L8", legacy(8, 0xFF, 0, 0, 0, {0x7B}), 5, {0x7B, 0x7B, 0x7B, 255}},
    };
    for (const Case& c : cases) {
        Prepared p(c.image, 0);
        ASSERT_EQ(p.dds, nullptr) << c.what;  // released: the data is a buffer of its own
        ASSERT_EQ(p.descriptor, kBgra8) << c.what;
        EXPECT_EQ(p.conversion, c.code << 29) << c.what;
        EXPECT_EQ(std::memcmp(p.bytes(), c.bgra, 4), 0) << c.what;
    }
}

TEST_F(GsTexFile, LegacyChainsMustLieInsideTheImage)
{
    // Two levels of 4 x 4 A1R5G5B5 need 40 bytes; a cube six times that.
    Prepared whole(legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, std::vector<uint8_t>(40, 0xFF), 4, 4), 0);
    // One level of 4 x 4 needs only 32 of the 40 bytes, so data left over at the end is accepted.
    EXPECT_EQ(whole.descriptor, kBgra8);
    // One byte short of (16 + 4) x 2 = 40, so only the last texel of the second level is cut.
    DdsImage two_levels = legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, std::vector<uint8_t>(39, 0xFF), 4, 4);
    two_levels.mips = 2;
    // Here 40 bytes are enough for both levels of one face but not for the other five, so a check
    // that forgot the faces would let it pass.
    DdsImage cube = legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, std::vector<uint8_t>(40, 0xFF), 4, 4);
    cube.mips = 2;
    cube.cube = true;
    for (const DdsImage* image : {&two_levels, &cube}) {
        // Exactly the file's bytes, so that a read past them is seen.
        std::vector<uint8_t> file = datagen::dds_file(*image);
        // A vector may have spare room behind its last element, where a memory checker would miss
        // a read that goes too far.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
        std::memcpy(exact.get(), file.data(), file.size());
        qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create(exact.get(), uint32_t(file.size()));
        ASSERT_NE(dds, nullptr);
        // desc starts at 1 so that the 0 checked below must have been written by the call.
        uint32_t w, h, m, d, t, desc = 1, conv;
        EXPECT_EQ(qel::gs::dds_prepare(&w, &h, &m, &d, &t, &desc, &dds, &conv, 0), nullptr);
        EXPECT_EQ(desc, 0u);
        // The image has been released as well, so a failed preparation leaves the caller nothing
        // to free.
        EXPECT_EQ(dds, nullptr);
    }
    // Formats without a conversion keep descriptor 0 and the image.
    DdsImage x4 = legacy(16, 0xF00, 0xF0, 0xF, 0, {0, 0});
    Prepared other(x4, 0);
    // The masks are those of A4R4G4B4 without its alpha. Descriptor 0 is also the result for
    // truncated data; what differs is that the image survives here and the caller still has to
    // release it.
    EXPECT_EQ(other.descriptor, 0u);
    EXPECT_NE(other.dds, nullptr);
}

TEST_F(GsTexFile, Bc4UsesTheSixValuePaletteWhenTheSecondEndpointIsHigher)
{
    DdsImage d;
    d.fourcc = dds_fourcc('B', 'C', '4', 'U');
    d.width = d.height = 4;
    // Endpoints 0 and 255, then texel t picks palette entry t & 7.
    uint64_t bits = 0;
    // Each texel has a three-bit index, texel t starting at bit 3t. Sixteen of them fill 48 bits,
    // written below as six bytes with the lowest first.
    for (int t = 0; t < 16; ++t) bits |= uint64_t(t & 7) << (3 * t);
    d.surfaces = {0, 255};
    for (int i = 0; i < 6; ++i) d.surfaces.push_back(uint8_t(bits >> (8 * i)));
    Prepared p(d, 0);
    ASSERT_EQ(p.descriptor, kRgba8);
    EXPECT_EQ(p.conversion, 7u << 29);
    // As the first endpoint is not the higher one, entries 2 to 5 divide the range in fifths, 255
    // / 5 = 51 apart, and entries 6 and 7 are fixed at 0 and 255.
    const uint8_t want[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int t = 0; t < 16; ++t) {
        // The one channel is written to all four, alpha included.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(p.bytes()[t * 4 + c], want[t & 7]) << t;
    }
    // The eight-value palette when the first endpoint is higher.
    uint8_t out[16 * 4];
    // The first two texels use indices 2 and 3, packed in one byte. With 200 above 60 the steps
    // are sevenths of 140, or 20 each: entry 2 is 180 and entry 3 is 160.
    const uint8_t block[8] = {200, 60, 2 | 3 << 3, 0, 0, 0, 0, 0};
    qel::gs::bc4_to_rgba8(nullptr, out, block, 4, 4, 1);
    EXPECT_EQ(out[0], 180);  // 200 - 140 / 7
    EXPECT_EQ(out[4], 160);
    // Signed blocks become R8G8B8A8_SNORM with conversion code 0.
    d.fourcc = dds_fourcc('B', 'C', '4', 'S');
    Prepared s(d, 0);
    EXPECT_EQ(s.descriptor, 0x81110D9Fu);
    // A code of 0 is also what an unconverted image has, so the signed case shows in the
    // descriptor only.
    EXPECT_EQ(s.conversion, 0u);
}

TEST_F(GsTexFile, NormalMapBc3KeepsGreenAndAlpha)
{
    DdsImage d;
    d.fourcc = dds_fourcc('D', 'X', 'T', '5');
    d.width = d.height = 4;
    d.surfaces = {0x80, 0x10, 0, 0, 0, 0, 0, 0,  // alpha: every texel 0x80
                  0xE0, 0x07, 0x00, 0x00,        // c0 green 63, c1 black
                  0xAA, 0xAA, 0xAA, 0xAA};       // every texel colour 2
    DdsImage marked = d;
    // Taken from the same blocks without the mark, to show that the mark alone decides on the
    // conversion and not the DXT5 format.
    Prepared plain(d, 0);
    EXPECT_EQ(plain.descriptor, 0x00C0E64Du);  // no mark: used as it is
    std::vector<uint8_t> file = datagen::dds_file(marked);
    // Offset 88 is the bit count field of the pixel format, right after the fourcc. It has no use
    // in a compressed format, which leaves room for the mark.
    std::memcpy(file.data() + 88, "xGxR", 4);
    qel::cgs_pic_dds* dds = qel::cgs_pic_dds::create(file.data(), uint32_t(file.size()));
    ASSERT_NE(dds, nullptr);
    uint32_t w, h, m, dp, t, desc, conv;
    const auto* out =
        static_cast<const uint8_t*>(qel::gs::dds_prepare(&w, &h, &m, &dp, &t, &desc, &dds, &conv, 0));
    ASSERT_EQ(desc, kBgra8);
    EXPECT_EQ(conv, 6u << 29);
    // In blue, green, red, alpha order: green keeps the block's green, the alpha 0x80 moves to
    // red, and blue and alpha are set to 255.
    const uint8_t want[4] = {255, 170, 0x80, 255};  // colour 2: 255 + (0 - 255) / 3
    EXPECT_EQ(std::memcmp(out, want, 4), 0);
    // The converted data is a buffer of its own, which the caller has to free.
    qel::gs::free(const_cast<uint8_t*>(out));
}

TEST_F(GsTexFile, MipSkipRepacksCubesAndIsIgnoredForVolumes)
{
    DdsImage cube;
    cube.fourcc = 114;  // R32F
    cube.width = cube.height = 16;
    cube.mips = 5;
    cube.cube = true;
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t l = 0; l < 5; ++l) {
            const uint32_t n = 4 * (16 >> l) * (16 >> l);
            // Each face and level gets its own byte value, for example face 2 level 3 is 35, so a
            // level copied from the wrong place is noticed.
            cube.surfaces.insert(cube.surfaces.end(), n, uint8_t(f * 16 + l));
        }
    // The number of levels to skip is in the flags from bit 12. Each face is followed by its small
    // levels and then the next face, so dropping the large ones leaves gaps and the rest must be
    // moved together in a new buffer.
    Prepared p(cube, 2u << 12);
    EXPECT_EQ(p.dds, nullptr);
    EXPECT_EQ(p.mips, 3u);
    // Two levels down from 16 is 4, and of the five levels 4, 2 and 1 remain.
    EXPECT_EQ(p.width, 4u);
    EXPECT_EQ(p.type, 3u);
    // Walks the packed buffer with no gaps: each face now has 64 + 16 + 4 = 84 bytes, and the next
    // face follows directly.
    const uint8_t* at = p.bytes();
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t l = 2; l < 5; ++l) {
            const uint32_t n = 4 * (16 >> l) * (16 >> l);
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(at[i], f * 16 + l) << f << " " << l;
            at += n;
        }

    DdsImage volume;
    volume.fourcc = 114;
    volume.volume = true;
    volume.width = volume.height = 4;
    volume.depth = 2;
    volume.mips = 3;
    volume.surfaces.assign(datagen::dds_chain_bytes(4, false, 4, 4, 2, 3), 0);
    Prepared v(volume, 2u << 12);
    EXPECT_EQ(v.mips, 3u);
    EXPECT_EQ(v.width, 4u);
    // The volume is used in place: data points just behind the 4-byte signature and the 124-byte
    // header.
    EXPECT_EQ(v.data, v.file.data() + 128);
    // A skip not below the level count changes nothing either.
    Prepared all(cube, 5u << 12);
    EXPECT_EQ(all.mips, 5u);
    EXPECT_EQ(all.width, 16u);
    // The image was kept, so nothing was repacked, even for a cube.
    EXPECT_NE(all.dds, nullptr);
}

TEST_F(GsTexFile, TexturesFromImagesAreSharedByKey)
{
    DdsImage d;
    d.width = d.height = 8;
    d.mips = 2;
    // Blocks of 8 bytes: four for the 8 x 8 level and one for the 4 x 4 level, 40 bytes in all.
    d.surfaces.assign(datagen::dds_chain_bytes(8, true, 8, 8, 0, 2), 0);
    const std::vector<uint8_t> file = datagen::dds_file(d);
    const qel::csl_hash key("font_like");
    const uint32_t h = qel::gs::tex_create_from_file_image(&key, file.data(), uint32_t(file.size()), 0);
    ASSERT_NE(h, 0u);
    qel::gs_tex_info_t info{};
    ASSERT_EQ(qel::gs::tex_get_info(&info, h), 0);
    EXPECT_EQ(info.format, kBc1);
    EXPECT_EQ(info.usage, qel::kTexUsageFile);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.mips, 2u);
    // A registered key answers without reading the data.
    const uint8_t junk[4] = {1, 2, 3, 4};
    // Returns the same handle and adds a reference. That is why the first release below leaves 1
    // and only the second reaches 0.
    EXPECT_EQ(qel::gs::tex_create_from_file_image(&key, junk, 4, 0), h);
    EXPECT_EQ(qel::gs::tex_release(h), 1);
    EXPECT_EQ(qel::gs::tex_release(h), 0);

    // A converted legacy image keeps its conversion code in the creation flags.
    const std::vector<uint8_t> l = datagen::dds_file(legacy(16, 0x7C00, 0x3E0, 0x1F, 0x8000, std::vector<uint8_t>(32, 0), 4, 4));
    const qel::csl_hash lkey("legacy");
    const uint32_t lh = qel::gs::tex_create_from_file_image(&lkey, l.data(), uint32_t(l.size()), 0);
    ASSERT_NE(lh, 0u);
    EXPECT_EQ(qel::gs::tex_get(lh)->format, kBgra8);
    // The code moves from the top bits of the conversion word to bits 20 to 22 of the creation
    // flags, and the device record has it in its top three bits again. From there source_format
    // can still tell the original layout, 86 being B5G5R5A1.
    EXPECT_EQ((qel::gs::tex_get(lh)->flags >> 20) & 7, 1u);
    EXPECT_EQ(qel::gs::tex_get(lh)->resource->flags >> 29, 1u);
    EXPECT_EQ(qel::gs_texture_resource::source_format(qel::gs::tex_get(lh)->resource), 86u);
    // The last reference goes, and with it the key. The calls below can use lkey again and have
    // their data read instead of being given this texture.
    EXPECT_EQ(qel::gs::tex_release(lh), 0);

    // A legacy format without a conversion is reported and makes nothing.
    log_.clear();
    const std::vector<uint8_t> x = datagen::dds_file(legacy(16, 0xF00, 0xF0, 0xF, 0, {0, 0}));
    EXPECT_EQ(qel::gs::tex_create_from_file_image(&lkey, x.data(), uint32_t(x.size()), 0), 0u);
    EXPECT_EQ(log_.text(), "[!qel_lib         !]qel::gs::tex_create_from_file_image() unsupported fmt 'legacy'\n");
    // The same junk succeeded earlier under a registered key; here no texture has the key, so the
    // bytes are read and refused.
    EXPECT_EQ(qel::gs::tex_create_from_file_image(&lkey, junk, 4, 0), 0u);
}

TEST_F(GsTexFile, PicturesLargerThanATextureMakeNone)
{
    // Pictures one texel across: as long as the device's largest texture, and one more, in
    // each reader. The longer one is refused from its header and reported as a texture the
    // loader could not make.
    auto grey = [](uint32_t w, uint32_t h) {
        // A single colour is enough, as only the size matters.
        return datagen::make_picture(w, h, [](uint32_t, uint32_t) { return datagen::rgba(9, 9, 9); });
    };
    datagen::BmpOptions rle;
    rle.bits = 8;
    rle.compression = 1;
    datagen::TgaOptions footer;
    footer.footer = true;
    datagen::PvrOptions rows;
    rows.layout = 9;
    const struct {
        const char* reader;
        std::function<std::vector<uint8_t>(uint32_t)> file;  // of that length
        // Tells which side has the length, and so whether height or width is compared below.
        bool tall;
    } cases[] = {
        {"bmp", [&](uint32_t n) { return datagen::bmp_file(grey(1, n), rle); }, true},
        {"tga", [&](uint32_t n) { return datagen::tga_file(grey(n, 1), footer); }, false},
        {"pic", [&](uint32_t n) { return datagen::pic_file(grey(1, n)); }, true},
        {"pvr", [&](uint32_t n) { return datagen::pvr_file(grey(n, 1), rows); }, false},
    };
    const std::string line = "qel::gs::tex_create_from_file_image() tex create failed 'long'\n";
    for (const auto& c : cases)
        for (const uint32_t length : {16384u, 16385u}) {
            SCOPED_TRACE(std::string(c.reader) + " " + std::to_string(length));
            const std::vector<uint8_t> file = c.file(length);
            // Every pass uses the same key, so each texture must be released before the next.
            // Otherwise the key would be answered with the earlier texture and the new file never
            // read.
            const qel::csl_hash key("long");
            log_.clear();
            const uint32_t h = qel::gs::tex_create_from_file_image(&key, file.data(), uint32_t(file.size()), 0);
            if (length == 16384) {
                ASSERT_NE(h, 0u);
                EXPECT_EQ((c.tall ? qel::gs::tex_get(h)->height() : qel::gs::tex_get(h)->width()), length);
                EXPECT_EQ(log_.text().find("tex create failed"), std::string::npos) << log_.text();
                EXPECT_EQ(qel::gs::tex_release(h), 0);
            } else {
                EXPECT_EQ(h, 0u);
                // Searches for the line instead of comparing the whole log, so other messages from
                // a reader do not matter.
                EXPECT_NE(log_.text().find(line), std::string::npos) << log_.text();
            }
        }
    // A picture that merely cannot be read still makes no texture without a word.
    const std::vector<uint8_t> cut = datagen::pic_file(grey(1, 4));
    const qel::csl_hash key("cut");
    log_.clear();
    // One byte short, so the reader fails on the data and not on the size. The caller sees the
    // same 0 as before; only the log tells the two apart.
    EXPECT_EQ(qel::gs::tex_create_from_file_image(&key, cut.data(), uint32_t(cut.size() - 1), 0), 0u);
    EXPECT_EQ(log_.text().find("tex create failed"), std::string::npos) << log_.text();
}

TEST_F(GsTexFile, ReloadsSwapTheDeviceRecordOrKeepTheOldOne)
{
    DdsImage d;
    d.width = d.height = 4;
    d.surfaces.assign(8, 0);
    const std::vector<uint8_t> small = datagen::dds_file(d);
    d.width = d.height = 8;
    d.surfaces.assign(32, 0);
    const std::vector<uint8_t> large = datagen::dds_file(d);
    const qel::csl_hash key("reloaded");
    const uint32_t h = qel::gs::tex_create_from_file_image(&key, small.data(), uint32_t(small.size()), 0);
    ASSERT_NE(h, 0u);
    // The handle stays valid and only the device record behind it is replaced, so holders of h see
    // the new 8 x 8 size without doing anything.
    ASSERT_EQ(qel::gs::tex_reload_from_memory(h, large.data(), uint32_t(large.size())), S_OK);
    EXPECT_EQ(qel::gs::tex_get(h)->width(), 8u);
    // Taken after the successful reload, so it is the record of the large image that both failures
    // below must leave in place.
    const qel::gs_texture_resource* kept = qel::gs::tex_get(h)->resource;
    const std::vector<uint8_t> junk(300, 7);
    EXPECT_EQ(qel::gs::tex_reload_from_memory(h, junk.data(), uint32_t(junk.size())), E_FAIL);
    // A cube cannot replace a two-dimensional texture.
    DdsImage cube = d;
    cube.cube = true;
    cube.surfaces.assign(6 * 32, 0);
    const std::vector<uint8_t> c = datagen::dds_file(cube);
    EXPECT_EQ(qel::gs::tex_reload_from_memory(h, c.data(), uint32_t(c.size())), E_FAIL);
    // The new record has to be complete and of the same type before the old one is given up, so a
    // failed reload costs the texture nothing.
    EXPECT_EQ(qel::gs::tex_get(h)->resource, kept);
    EXPECT_EQ(qel::gs::tex_reload_from_memory(0x7777, large.data(), uint32_t(large.size())), E_FAIL);
    // A texture made from parameters is not reloaded.
    const uint32_t plain = make_2d(4, 4);
    // The image is a good one that worked above; the refusal comes from how the texture was made.
    EXPECT_EQ(qel::gs::tex_reload_from_memory(plain, large.data(), uint32_t(large.size())), E_FAIL);
    EXPECT_EQ(qel::gs::tex_release(plain), 0);
    // Zero again after a single release: reloading, whether it worked or not, did not change the
    // reference count.
    EXPECT_EQ(qel::gs::tex_release(h), 0);
}

}  // namespace
