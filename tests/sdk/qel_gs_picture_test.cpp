// Picture readers (TGA, BMP, Softimage PIC, PVRT) and the mip-chain builder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gs/qel_gs_picture.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/sdk/sdk_log_capture.h"
#include "tests/support/default_library.h"
#include "tests/support/largest_request.h"
#include "tools/datagen/image_writers.h"

namespace {

using datagen::Picture;
using datagen::rgba;
using Bytes = std::vector<uint8_t>;

// What a reader made of the bytes, or nothing when it refused them.
template <class R>
std::optional<Picture> decode(const Bytes& file)
{
    // A reader that refuses the bytes returns null, which becomes an empty optional. Tests can
    // then tell a refusal from a picture.
    R* r = R::create_from_memory(file.data(), uint32_t(file.size()), nullptr);
    if (!r) return std::nullopt;
    EXPECT_EQ(r->get_pixel_bytes(), r->get_width() * r->get_height() * 4);
    // The pixels are copied into the Picture's own vector before the last release below, since the
    // reader's memory cannot be relied on after that.
    Picture p{r->get_width(), r->get_height(),
              std::vector<uint32_t>(r->get_pixels(), r->get_pixels() + r->get_width() * r->get_height())};
    // A new reader starts with one reference, so the count runs 2, 1, 0 and the last release ends
    // the reader.
    EXPECT_EQ(r->add_ref(), 2);
    EXPECT_EQ(r->release(), 1);
    EXPECT_EQ(r->release(), 0);
    return p;
}

std::optional<Picture> decode_tga(const Bytes& f) { return decode<qel::cgs_pic_tga>(f); }
std::optional<Picture> decode_bmp(const Bytes& f) { return decode<qel::cgs_pic_bmp>(f); }
std::optional<Picture> decode_pic(const Bytes& f) { return decode<qel::cgs_pic_pic>(f); }
std::optional<Picture> decode_pvr(const Bytes& f) { return decode<qel::cgs_pic_pvr>(f); }

// A repeatable pixel hash: the same x, y and salt give the same word on each run, so a failing
// case can be reproduced. The pattern makers below pass different salts, which keeps their
// patterns apart. Multiplication and shifts bind tighter than the exclusive or, so the three
// products are formed first.
uint32_t mix(uint32_t x, uint32_t y, uint32_t salt)
{
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ h >> 13;
}
// Every byte free.
Picture rich(uint32_t w, uint32_t h, bool opaque = false)
{
    // Alpha is the top byte of a pixel word, so this OR forces it to 255 for formats that cannot
    // store alpha.
    return datagen::make_picture(w, h, [&](uint32_t x, uint32_t y) { return mix(x, y, 1) | (opaque ? 0xFF000000u : 0); });
}
Picture grey(uint32_t w, uint32_t h)
{
    return datagen::make_picture(w, h, [](uint32_t x, uint32_t y) {
        // One hashed byte serves red, green and blue, so a format that stores a single grey byte
        // per pixel loses nothing.
        const uint32_t g = mix(x, y, 2) & 255;
        return rgba(g, g, g);
    });
}
// Channels of 0 or 255 only, which every 16-bit format keeps.
Picture binary(uint32_t w, uint32_t h, bool opaque)
{
    return datagen::make_picture(w, h, [&](uint32_t x, uint32_t y) {
        // Bits 0 to 2 of the hash switch red, green and blue, and bit 3 switches alpha unless the
        // picture is opaque. A hash ending in binary 0101 gives red and blue at 255, with green
        // and alpha at 0.
        const uint32_t b = mix(x, y, 3);
        return rgba(b & 1 ? 255 : 0, b & 2 ? 255 : 0, b & 4 ? 255 : 0, opaque || (b & 8) ? 255 : 0);
    });
}
// At most n opaque colours.
Picture few(uint32_t w, uint32_t h, uint32_t n)
{
    // The inner hash picks a number below n, and the outer one turns that number into a colour.
    // With n = 3 the numbers are 0, 1 and 2, so no more than three colours appear. Two numbers may
    // still give one colour, which is why n is an upper limit.
    return datagen::make_picture(w, h, [&](uint32_t x, uint32_t y) { return mix(mix(x, y, 4) % n, 0, 5) | 0xFF000000u; });
}

// The defaults describe a 32-bit colour map starting at entry 0 and an image with its top row
// first, so a case spells out just what differs.
datagen::TgaOptions tga_options(uint32_t type, uint32_t bits, uint32_t map_bits = 32, uint32_t first_entry = 0,
                                bool top_first = true)
{
    datagen::TgaOptions o;
    o.type = type;
    o.bits = bits;
    o.map_bits = map_bits;
    o.first_entry = first_entry;
    o.top_first = top_first;
    return o;
}

void expect_same(const std::optional<Picture>& got, const Picture& want)
{
    // A fatal assertion in a helper leaves only the helper. The calling loop goes on to its next
    // case, while the empty optional is not read here.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->width, want.width);
    EXPECT_EQ(got->height, want.height);
    EXPECT_EQ(got->pixels, want.pixels);
}

// The SDK library up (load buffers need handles) and the module's built-in graphics record
// active (the mip chains use its allocator).
class GsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library must be up before the graphics state is attached. If it is not, the fatal
        // assertion ends SetUp and the test body does not run.
        ASSERT_TRUE(library_.ok);
        qel::gs::detach();
        qel::gs::attach(nullptr);
    }
    void TearDown() override { qel::gs::detach(); }

    DefaultLibraryUp library_;
};

TEST_F(GsPicture, WriterImagesDecodeToTheirPictures)
{
    using datagen::BmpOptions;
    using datagen::PicPacket;
    using datagen::PvrOptions;
    using datagen::TgaOptions;
    // Each case writes a picture to a file and expects the reader to return it pixel for pixel, so
    // the picture must survive the format exactly. That decides the pattern: channels of 0 or 255
    // for 16-bit pixels, few colours for palettes, opaque pixels where no alpha is stored. Odd
    // sizes bring in row padding: five 24-bit BMP pixels take 15 bytes and are stored in 16.
    const struct {
        const char* name;
        Picture picture;
        std::function<Bytes(const Picture&)> write;
        std::function<std::optional<Picture>(const Bytes&)> read;
    } cases[] = {
        {"tga 2/32 top", rich(7, 5), [](const Picture& p) { return datagen::tga_file(p); }, decode_tga},
        {"tga 2/24 bottom", rich(6, 3, true), [](const Picture& p) { return datagen::tga_file(p, tga_options(2, 24, 32, 0, false)); }, decode_tga},
        {"tga 2/16", binary(5, 4, false), [](const Picture& p) { return datagen::tga_file(p, tga_options(2, 16)); }, decode_tga},
        {"tga 1/8 map 24 first 3", few(9, 4, 40), [](const Picture& p) { return datagen::tga_file(p, tga_options(1, 8, 24, 3)); }, decode_tga},
        {"tga 1/8 map 32", rich(4, 4), [](const Picture& p) { return datagen::tga_file(p, tga_options(1, 8, 32)); }, decode_tga},
        {"tga 3 grey", grey(5, 5), [](const Picture& p) { return datagen::tga_file(p, tga_options(3, 8)); }, decode_tga},
        {"tga 9 rle map", few(33, 3, 5), [](const Picture& p) { return datagen::tga_file(p, tga_options(9, 8, 32)); }, decode_tga},
        {"tga 10 rle 32 right-to-left", few(300, 2, 3), [](const Picture& p) {
             // A TGA packet covers at most 128 pixels, so a row of 300 needs three or more of
             // them. The rows are also stored from the right, which the reader has to undo after
             // expanding the runs.
             TgaOptions o = tga_options(10, 32);
             o.right_to_left = true;
             return datagen::tga_file(p, o);
         }, decode_tga},
        {"tga 10 rle 16", binary(12, 3, false), [](const Picture& p) { return datagen::tga_file(p, tga_options(10, 16)); }, decode_tga},
        {"tga 11 rle grey id footer", grey(8, 2), [](const Picture& p) {
             // The id text lies between the header and the pixels, and the footer lies after them.
             // The reader must skip the first and must not take the second for image data.
             TgaOptions o = tga_options(11, 8);
             o.id = "identity";
             o.footer = true;
             return datagen::tga_file(p, o);
         }, decode_tga},
        {"bmp 24 bottom-up", rich(5, 3, true), [](const Picture& p) { return datagen::bmp_file(p); }, decode_bmp},
        {"bmp 24 top-down", rich(3, 4, true), [](const Picture& p) { return datagen::bmp_file(p, {24, 0, 40, true}); }, decode_bmp},
        {"bmp 32", rich(3, 3), [](const Picture& p) { return datagen::bmp_file(p, {32}); }, decode_bmp},
        {"bmp 32 masks xbgr", rich(3, 2, true), [](const Picture& p) { return datagen::bmp_file(p, {32, 3, 40, false, 0xFF000000u}); }, decode_bmp},
        {"bmp 32 masks bgrx v4", rich(3, 2, true), [](const Picture& p) { return datagen::bmp_file(p, {32, 3, 108, false, 0xFF0000}); }, decode_bmp},
        {"bmp 16 plain", binary(5, 3, true), [](const Picture& p) { return datagen::bmp_file(p, {16}); }, decode_bmp},
        {"bmp 16 565", binary(3, 3, true), [](const Picture& p) { return datagen::bmp_file(p, {16, 3, 40, false, 0xF800}); }, decode_bmp},
        {"bmp 16 4444 v3", binary(3, 3, false), [](const Picture& p) { return datagen::bmp_file(p, {16, 3, 56, false, 0x0F00, 0xF000}); }, decode_bmp},
        {"bmp 16 1555 alpha v5", binary(3, 3, false), [](const Picture& p) { return datagen::bmp_file(p, {16, 3, 124, false, 0x7C00, 0x8000}); }, decode_bmp},
        {"bmp 1", few(17, 3, 2), [](const Picture& p) { return datagen::bmp_file(p, {1}); }, decode_bmp},
        {"bmp 4", few(9, 3, 16), [](const Picture& p) { return datagen::bmp_file(p, {4}); }, decode_bmp},
        {"bmp 8 colours used 40", few(5, 5, 40), [](const Picture& p) { return datagen::bmp_file(p, {8, 0, 40, false, 0, 0, 40}); }, decode_bmp},
        {"bmp rle8 width 5", few(5, 4, 3), [](const Picture& p) { return datagen::bmp_file(p, {8, 1}); }, decode_bmp},
        {"bmp rle4 top-down", few(13, 3, 4), [](const Picture& p) { return datagen::bmp_file(p, {4, 2, 40, true}); }, decode_bmp},
        {"pic rgba mixed", rich(9, 4), [](const Picture& p) { return datagen::pic_file(p); }, decode_pic},
        {"pic runs", few(300, 2, 2), [](const Picture& p) { return datagen::pic_file(p); }, decode_pic},
        {"pic rgb raw + alpha mixed", rich(6, 3), [](const Picture& p) { return datagen::pic_file(p, {{0, 0xE0}, {2, 0x10}}); }, decode_pic},
        {"pvr 1 twiddled 565", binary(8, 8, true), [](const Picture& p) { return datagen::pvr_file(p); }, decode_pvr},
        {"pvr 1 twiddled 1555 gbix", binary(4, 4, false), [](const Picture& p) { return datagen::pvr_file(p, {true, 1, 0}); }, decode_pvr},
        {"pvr 13 wide 4444", binary(16, 4, false), [](const Picture& p) { return datagen::pvr_file(p, {false, 13, 2}); }, decode_pvr},
        {"pvr 13 tall", binary(2, 8, true), [](const Picture& p) { return datagen::pvr_file(p, {false, 13, 1}); }, decode_pvr},
        {"pvr 3 code book", binary(8, 8, true), [](const Picture& p) { return datagen::pvr_file(p, {false, 3, 1}); }, decode_pvr},
        {"pvr 16 code book", binary(8, 8, false), [](const Picture& p) { return datagen::pvr_file(p, {false, 16, 0}); }, decode_pvr},
        {"pvr 5 palette 256", few(7, 3, 200), [](const Picture& p) { return datagen::pvr_file(p, {false, 5, 6}); }, decode_pvr},
        {"pvr 6 palette 16", few(5, 6, 16), [](const Picture& p) { return datagen::pvr_file(p, {true, 6, 6}); }, decode_pvr},
        {"pvr 9 rows", binary(3, 5, false), [](const Picture& p) { return datagen::pvr_file(p, {false, 9, 2}); }, decode_pvr},
    };
    for (const auto& c : cases) {
        // The trace adds the case name to a failure, because the comparison inside expect_same
        // cannot tell which file it was given.
        SCOPED_TRACE(c.name);
        expect_same(c.read(c.write(c.picture)), c.picture);
    }
}

// Files that must read as the same picture.
TEST_F(GsPicture, EquivalentFilesReadAlike)
{
    // Six 32-bit pixels make a row of 24 bytes, already a multiple of 4. The rows therefore have
    // no padding, and row r starts at 54 + r * 24 in both BMP files, which the byte comparison at
    // the end of this test relies on.
    const Picture p = rich(6, 4);
    datagen::TgaOptions with_id;
    with_id.id = "8 bytes!";
    datagen::TgaOptions bottom;
    bottom.top_first = false;
    // A BMP of negative height and the same image with a positive height and its rows stored
    // the other way round.
    Bytes top_down = datagen::bmp_file(p, {32, 0, 40, true});
    // The optional fields left out here give a positive height, so the bottom row comes first in
    // the file.
    Bytes bottom_up = datagen::bmp_file(p, {32});
    const struct {
        const char* name;
        std::optional<Picture> a, b;
    } cases[] = {
        {"tga with an 8-byte id", decode_tga(datagen::tga_file(p, with_id)), decode_tga(datagen::tga_file(p))},
        {"tga bottom-left origin", decode_tga(datagen::tga_file(p, bottom)), decode_tga(datagen::tga_file(p))},
        {"bmp negative height", decode_bmp(top_down), decode_bmp(bottom_up)},
        // Rows coded at their padded length, the last run filling the padding (as image tools
        // write RLE8 at widths that are not a multiple of 4): each run is cut at its row's end.
        {"bmp rle8 width 5, last runs in the padding", decode_bmp(datagen::bmp_file(few(5, 4, 3), {8, 1, 40, false, 0, 0, 0, true})),
         decode_bmp(datagen::bmp_file(few(5, 4, 3), {8, 1}))},
        {"bmp rle8 width 5 as written", decode_bmp(datagen::bmp_file(few(5, 4, 3), {8, 1, 40, false, 0, 0, 0, true})),
         std::optional<Picture>(few(5, 4, 3))},
        {"bmp rle4 width 5, last runs in the padding", decode_bmp(datagen::bmp_file(few(5, 3, 4), {4, 2, 40, false, 0, 0, 0, true})),
         decode_bmp(datagen::bmp_file(few(5, 3, 4), {4, 2}))},
        {"bmp top-down as written", decode_bmp(top_down), std::optional<Picture>(p)},
        {"pvr gbix", decode_pvr(datagen::pvr_file(binary(4, 4, true), {true})),
         decode_pvr(datagen::pvr_file(binary(4, 4, true), {false}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides must have decoded before either is dereferenced. Without this check, two
        // refusals would look alike and the test would read empty optionals.
        ASSERT_TRUE(c.a && c.b);
        EXPECT_EQ(c.a->pixels, c.b->pixels);
    }
    // The stored rows are the same rows in the other order.
    for (uint32_t r = 0; r < p.height; ++r)
        EXPECT_TRUE(std::equal(top_down.begin() + 54 + r * 24, top_down.begin() + 54 + (r + 1) * 24,
                               bottom_up.begin() + 54 + (p.height - 1 - r) * 24));
}

TEST_F(GsPicture, PixelsOfSingleFields)
{
    // A 2 x 1 true-colour 16-bit TGA.
    Bytes tga(18, 0);
    // The fields are the image type, the low bytes of width and height, the bits per pixel and the
    // descriptor, whose 0x20 puts the top row first. The zeroed rest means no id and no colour
    // map, so the pixels follow directly at byte 18.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 16;
    tga[17] = 0x20;
    // Low byte first, these are the words 0x7FFF and 0xFFFF. They differ only in the top bit, and
    // the reader is expected to give alpha 255 where it is clear and 0 where it is set.
    for (uint8_t b : {0xFF, 0x7F, 0xFF, 0xFF}) tga.push_back(b);
    const auto t = decode_tga(tga);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixels, (std::vector<uint32_t>{rgba(255, 255, 255, 255), rgba(255, 255, 255, 0)}));

    // A 2 x 2 twiddled 5-6-5 PVRT: stored pixel 1 at row 1 column 0, stored pixel 2 at row 0
    // column 1, then rows bottom first.
    Bytes pvr = {'P', 'V', 'R', 'T', 16, 0, 0, 0, 1, 1, 0, 0, 2, 0, 2, 0};
    // The words are black, red, green and blue in 5-6-5, written low byte first: 0xF800 becomes
    // the bytes 0x00, 0xF8.
    for (uint16_t v : {0x0000, 0xF800, 0x07E0, 0x001F}) pvr.insert(pvr.end(), {uint8_t(v), uint8_t(v >> 8)});
    const auto v = decode_pvr(pvr);
    ASSERT_TRUE(v);
    // Before the flip: row 0 = {stored 0, stored 2}, row 1 = {stored 1, stored 3}.
    EXPECT_EQ(v->pixels, (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 0, 255), rgba(0, 0, 0), rgba(0, 255, 0)}));

    // A PIC whose mixed packet repeats one red group 256 times (count 128, then 0x01 0x00);
    // green, blue and alpha are not carried: 0, 0 and 255.
    Picture wide = datagen::make_picture(256, 1, [](uint32_t, uint32_t) { return rgba(0x42, 0, 0); });
    // The one packet is of the mixed type and carries red alone, so the other three channels come
    // from the reader's defaults.
    Bytes pic = datagen::pic_file(wide, {{2, 0x80}});
    ASSERT_EQ(pic.size(), 108u + 4u);
    // Count byte 128 announces a 16-bit count, high byte first: 0x01, 0x00 is 256. One value byte
    // follows, so the whole row takes four bytes after the 108 of header and packet description.
    EXPECT_EQ(Bytes(pic.begin() + 108, pic.end()), (Bytes{128, 0x01, 0x00, 0x42}));
    expect_same(decode_pic(pic), wide);
}

// Bytes of a writer file changed at one place.
Bytes patched(Bytes b, size_t at, std::initializer_list<uint8_t> with)
{
    // The file is taken by value, so the caller's original stays intact for later cases. A patch
    // that reaches past the end first lengthens the copy with zero bytes.
    if (b.size() < at + with.size()) b.resize(at + with.size());
    std::copy(with.begin(), with.end(), b.begin() + at);
    return b;
}
Bytes cut(Bytes b, size_t n)
{
    // n must not exceed the file's size, or the unsigned subtraction would wrap to a huge length.
    b.resize(b.size() - n);
    return b;
}

TEST_F(GsPicture, DamagedFilesAreRefused)
{
    const Bytes tga = datagen::tga_file(rich(4, 4));
    // The map holds three entries of 3 bytes, so the indices start at 18 + 9. The damaged case
    // writes 7 there, beyond the last entry, 2.
    const Bytes tga_map = datagen::tga_file(few(4, 4, 3), tga_options(1, 8, 24));
    // The first packet byte is at 18. Replaced by 0xFF it claims a run of 128 pixels, while the
    // image has only 16.
    const Bytes tga_rle = datagen::tga_file(few(8, 2, 2), tga_options(10, 32));
    // Width and height are signed 32-bit fields at 18 and 22, so 0xFFFFFFFB is a width of -5.
    // Setting both to 65,536 gives 2^32 pixels, a product that is 0 when kept in 32 bits and so
    // could slip past a careless size check.
    const Bytes bmp = datagen::bmp_file(rich(5, 3, true));
    // The palette has entries 0 to 2, and the 4 x 2 image ends the file with 8 index bytes.
    // Writing 3 at size - 8 makes the first index the first one out of range.
    const Bytes bmp8 = datagen::bmp_file(few(4, 2, 3), {8, 0, 40, false, 0, 0, 3});
    // Rows are 5 pixels wide. In 5, 0, 1, 0 the first run fills the row and the next starts beyond
    // it with no end-of-line between, which is refused. A run that starts inside the row and
    // overshoots is only cut, so in the literal case the run of 6 passes and the literal after it
    // fails. The delta 0, 2, 0, 9 moves up nine rows in an image of two.
    const Bytes rle8 = datagen::bmp_file(few(5, 2, 2), {8, 1});
    // The offset of the pixel data is at byte 10, low byte first. Two bytes are enough: headers of
    // 14 + 40 bytes and a palette of at most 1,024 end by 1,078.
    const size_t rle_at = size_t(rle8[10]) | size_t(rle8[11]) << 8;
    // Rows are 4 pixels wide and the packet data starts at 108. Count byte 127 + 5 means a run of
    // five, one pixel too many.
    const Bytes pic = datagen::pic_file(rich(4, 2));
    const Bytes pvr = datagen::pvr_file(binary(4, 4, true));
    // Sixteen palette entries allow indices 0 to 15, so 16 in the last byte is the smallest bad
    // value.
    const Bytes pvr_pal = datagen::pvr_file(few(4, 4, 16), {false, 6, 6});
    // 17 chained packets.
    Bytes pic17 = Bytes(pic.begin(), pic.begin() + 104);
    // The leading 1 says another packet description follows. Each one is well formed, so it is
    // their number that gets the file refused.
    for (int i = 0; i < 17; ++i) pic17.insert(pic17.end(), {1, 8, 0, 0x80});
    // A case damages a file the reader would otherwise accept, usually in one field, so that the
    // refusal can be put down to that field. For the code book index, 16 + 128 skips the header
    // and a book of 16 entries with four 16-bit texels each. The byte there is the first index,
    // and 16 is one past the book.
    const struct {
        const char* name;
        Bytes file;
        std::function<std::optional<Picture>(const Bytes&)> read;
    } cases[] = {
        {"tga header only", Bytes(tga.begin(), tga.begin() + 18), decode_tga},
        {"tga short pixels", cut(tga, 1), decode_tga},
        {"tga type 4", patched(tga, 2, {4}), decode_tga},
        {"tga width 0", patched(tga, 12, {0, 0}), decode_tga},
        {"tga map entries of 16 bits", patched(tga_map, 7, {16}), decode_tga},
        {"tga index past the map", patched(tga_map, 18 + 9, {7}), decode_tga},
        {"tga map longer than the file", patched(tga_map, 5, {0xFF, 0x0F}), decode_tga},
        {"tga run past the image", patched(tga_rle, 18, {0xFF}), decode_tga},
        {"tga rle data short", cut(tga_rle, 2), decode_tga},
        {"bmp 54 bytes", Bytes(bmp.begin(), bmp.begin() + 54), decode_bmp},
        {"bmp no magic", patched(bmp, 0, {'M', 'B'}), decode_bmp},
        {"bmp short rows", cut(bmp, 1), decode_bmp},
        {"bmp negative width", patched(bmp, 18, {0xFB, 0xFF, 0xFF, 0xFF}), decode_bmp},
        {"bmp height 0", patched(bmp, 22, {0, 0, 0, 0}), decode_bmp},
        {"bmp 12 bits", patched(bmp, 28, {12}), decode_bmp},
        {"bmp 4 GiB of pixels", patched(patched(bmp, 18, {0, 0, 1, 0}), 22, {0, 0, 1, 0}), decode_bmp},
        {"bmp header size past the file", patched(bmp, 14, {0, 0, 0, 1}), decode_bmp},
        {"bmp index past the palette", patched(bmp8, bmp8.size() - 8, {3}), decode_bmp},
        {"bmp rle8 run at the row's end", patched(rle8, rle_at, {5, 0, 1, 0}), decode_bmp},
        {"bmp rle8 literal at the row's end", patched(rle8, rle_at, {6, 0, 0, 3, 0, 0, 0, 0}), decode_bmp},
        {"bmp rle8 delta past the image", patched(rle8, rle_at, {0, 2, 0, 9}), decode_bmp},
        {"bmp rle8 packet cut", cut(patched(rle8, rle8.size() - 2, {0, 2}), 0), decode_bmp},
        {"pic 103 bytes", Bytes(pic.begin(), pic.begin() + 103), decode_pic},
        {"pic no identifier", patched(pic, 88, {'P', 'I', 'C', 'S'}), decode_pic},
        {"pic height 0", patched(pic, 94, {0, 0}), decode_pic},
        {"pic packet type 1", patched(pic, 106, {1}), decode_pic},
        {"pic run past the row", patched(pic, 108, {127 + 5}), decode_pic},
        {"pic data short", cut(pic, 1), decode_pic},
        {"pic 17 packets", pic17, decode_pic},
        {"pvr 11 bytes", Bytes(pvr.begin(), pvr.begin() + 11), decode_pvr},
        {"pvr no magic", patched(pvr, 0, {'P', 'V', 'R', 'X'}), decode_pvr},
        {"pvr gbix past the file", patched(datagen::pvr_file(binary(4, 4, true), {true}), 4, {0xFF, 0xFF}), decode_pvr},
        {"pvr data short", cut(pvr, 1), decode_pvr},
        {"pvr twiddled not square", patched(pvr, 14, {2}), decode_pvr},
        {"pvr format 3", patched(pvr, 8, {3}), decode_pvr},
        {"pvr format 6 without palette", patched(pvr, 8, {6}), decode_pvr},
        {"pvr index past the palette", patched(pvr_pal, pvr_pal.size() - 1, {16}), decode_pvr},
        {"pvr code book not square", patched(datagen::pvr_file(binary(8, 8, true), {false, 16, 1}), 14, {4}), decode_pvr},
        {"pvr code book index past the book", patched(datagen::pvr_file(binary(8, 8, true), {false, 16, 1}), 16 + 128, {16}), decode_pvr},
    };
    // The capture must exist before the readers run, since the message checked after the loop is
    // logged while a case is being read.
    sdk_test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.read(c.file).has_value());
    }
    // The seventeenth packet has index 16, and a 16-entry array ends at 15. This shows that the
    // file was stopped by the array's own bounds check and not by some later failure.
    EXPECT_NE(log.text().find("[!qel_lib         !]qel::t_static_vector<struct qel::cgs_pic_pic::channel_t,16>::set "
                              "failed arrays = 16 index = 16\n"),
              std::string::npos);
}

// A reader over the bytes through the allocator, or null.
template <class R>
void* read_with(const Bytes& file, qel::isl_allocator* allocator)
{
    // Returning void* gives the four readers one function type, so the table below can hold them
    // as plain pointers. The callers expect null and release nothing.
    return R::create_from_memory(file.data(), uint32_t(file.size()), allocator);
}

// A side past the largest texture is refused from the header, before a pixel block is asked
// for or a pixel decoded: headers of one-pixel files patched to that size, with no pixels
// behind them. A side of the largest texture gets its pixel block and fails on the data.
TEST_F(GsPicture, SidesPastTheLargestTextureAreRefusedFromTheHeader)
{
    const Picture one = rich(1, 1, true);
    datagen::TgaOptions footer;
    footer.footer = true;
    const Bytes bmp = datagen::bmp_file(one), tga = datagen::tga_file(one, footer), pic = datagen::pic_file(one);
    // This PVRT type stores plain rows. The twiddled type is refused unless it is square, so
    // growing one side alone would fail there for the wrong reason.
    const Bytes pvr = datagen::pvr_file(binary(1, 1, true), {false, 9, 1});
    // A 16-bit side at `at`, little- or big-endian.
    auto le16 = [](const Bytes& b, size_t at, uint32_t v) { return patched(b, at, {uint8_t(v), uint8_t(v >> 8)}); };
    // PIC headers store the high byte first: 16,384 is written as 0x40, 0x00.
    auto be16 = [](const Bytes& b, size_t at, uint32_t v) { return patched(b, at, {uint8_t(v >> 8), uint8_t(v)}); };
    const struct {
        const char* name;
        // For the BMP with its top row first the height is negative. With n = 16,384, -n is
        // 0xFFFFC000, stored as 0x00, 0xC0, 0xFF, 0xFF.
        std::function<Bytes(uint32_t)> file;  // the header claiming that side
        void* (*read)(const Bytes&, qel::isl_allocator*);
    } cases[] = {
        {"bmp wide", [&](uint32_t n) { return le16(bmp, 18, n); }, read_with<qel::cgs_pic_bmp>},
        {"bmp tall, top row first",
         [&](uint32_t n) { return patched(bmp, 22, {uint8_t(-n), uint8_t(-n >> 8), 0xFF, 0xFF}); },
         read_with<qel::cgs_pic_bmp>},
        {"tga wide", [&](uint32_t n) { return le16(tga, 12, n); }, read_with<qel::cgs_pic_tga>},
        {"tga tall", [&](uint32_t n) { return le16(tga, 14, n); }, read_with<qel::cgs_pic_tga>},
        {"pic wide", [&](uint32_t n) { return be16(pic, 92, n); }, read_with<qel::cgs_pic_pic>},
        {"pic tall", [&](uint32_t n) { return be16(pic, 94, n); }, read_with<qel::cgs_pic_pic>},
        {"pvr wide", [&](uint32_t n) { return le16(pvr, 12, n); }, read_with<qel::cgs_pic_pvr>},
        {"pvr tall", [&](uint32_t n) { return le16(pvr, 14, n); }, read_with<qel::cgs_pic_pvr>},
    };
    // 16,384 is the largest side accepted, 16,385 the first one refused, and 65,535 the most a
    // 16-bit field can hold.
    for (const auto& c : cases)
        for (const uint32_t side : {16384u, 16385u, 65535u}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(side));
            // A new recorder for each read keeps a large request in one case from hiding or
            // causing a failure in the next.
            test_support::LargestRequest a(qel::sl::current_state()->allocator);
            // The result is null for all three sides, as the pixels are missing anyway. Only the
            // size of the largest request shows whether the header or the data stopped the reader.
            EXPECT_EQ(c.read(c.file(side), &a), nullptr);
            if (side == 16384) {
                // The other side is 1, so the pixel block needs at least 16,384 * 4 = 65,536
                // bytes.
                EXPECT_GE(a.largest, side * 4);
            } else {
                // The limit leaves room for small requests such as the reader itself, but not for
                // a pixel block, which would be 65,540 bytes or more here.
                EXPECT_LT(a.largest, 1024u);
            }
        }
    // Found by fuzzing: 255 x 65,406 run-length pixels, filled in full before the texture
    // code refused them.
    test_support::LargestRequest a(qel::sl::current_state()->allocator);
    // The width, 255, is allowed, so the height alone must cause the refusal. Otherwise the block
    // would take 255 * 65,406 * 4 = 66,714,120 bytes.
    EXPECT_EQ(read_with<qel::cgs_pic_pic>(be16(be16(pic, 92, 255), 94, 65406), &a), nullptr);
    EXPECT_LT(a.largest, 1024u);
}

TEST_F(GsPicture, MipChainsHalveDownToOnePixel)
{
    // Each side is halved with the remainder dropped and stays at 1 once it gets there. The chain
    // ends when both are 1: 4 x 7 goes to 2 x 3 and then 1 x 1.
    const struct {
        uint32_t w, h;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    } cases[] = {
        {5, 1, {{5, 1}, {2, 1}, {1, 1}}},
        {1, 1, {{1, 1}}},
        {4, 7, {{4, 7}, {2, 3}, {1, 1}}},
        {6, 2, {{6, 2}, {3, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Picture p = rich(c.w, c.h);
        uint32_t levels = 0;
        qel::csl_buffer* chain = qel::gs::pic_build_mips(&levels, p.pixels.data(), c.w, c.h, nullptr);
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(levels, c.sizes.size());
        uint64_t total = 0;
        for (const auto& s : c.sizes) total += uint64_t(s.first) * s.second * 4;
        // The levels lie back to back without padding: for 5 x 1 that is (5 + 2 + 1) * 4 = 32
        // bytes.
        EXPECT_EQ(chain->size, total);
        const auto* words = static_cast<const uint32_t*>(chain->data);
        // Level 0 comes first and must be an unchanged copy of the source.
        EXPECT_EQ(std::vector<uint32_t>(words, words + c.w * c.h), p.pixels);
        // Each next level: per byte, the truncated mean of its 2 x 2 block (a side of 1
        // repeats its only column or row).
        const uint32_t* prev = words;
        uint32_t pw = c.w, ph = c.h;
        const uint32_t* level = words + c.w * c.h;
        for (size_t l = 1; l < c.sizes.size(); ++l) {
            const auto [nw, nh] = c.sizes[l];
            for (uint32_t y = 0; y < nh; ++y)
                for (uint32_t x = 0; x < nw; ++x) {
                    // An odd last column or row is left out: from a width of 5, the two new pixels
                    // read columns 0 to 3. A previous side of 1 uses index 0 twice, so no read
                    // goes past the level.
                    const uint32_t x0 = 2 * x, x1 = pw > 1 ? 2 * x + 1 : 2 * x, y0 = 2 * y, y1 = ph > 1 ? 2 * y + 1 : 2 * y;
                    uint32_t want = 0;
                    for (uint32_t b = 0; b < 32; b += 8) {
                        // The bytes are added channel by channel, because a sum of up to 1,020
                        // would carry into the neighbouring channel if whole words were added.
                        const uint32_t s = (prev[y0 * pw + x0] >> b & 255) + (prev[y0 * pw + x1] >> b & 255) +
                                           (prev[y1 * pw + x0] >> b & 255) + (prev[y1 * pw + x1] >> b & 255);
                        // The division truncates: bytes 1, 2, 2 and 2 add up to 7 and give 1.
                        want |= s / 4 << b;
                    }
                    EXPECT_EQ(level[y * nw + x], want) << "level " << l << " at " << x << "," << y;
                }
            // prev has to take the current level before level moves on, and pw and ph follow with
            // it, since the next round indexes prev by the old width.
            prev = level;
            level += nw * nh;
            pw = nw;
            ph = nh;
        }
        // The chain comes back with a single reference, which belongs to the caller.
        EXPECT_EQ(qel::sl::buffer_release(chain), 0);
    }
    // The count starts at 7 so that the check below proves the call writes it: without pixels
    // there is no chain, yet the count is set to 1.
    uint32_t levels = 7;
    EXPECT_EQ(qel::gs::pic_build_mips(&levels, nullptr, 4, 4, nullptr), nullptr);
    EXPECT_EQ(levels, 1u);
}

}  // namespace
