// DDS images read in place: header checks, the pixel-format code and descriptor, and the
// surface pointers of every face and level, each checked to lie inside the file image.
#include "gs/qel_gs_dds.h"

#include <cstring>
#include <new>

#include "gs/qel_gs_format.h"
#include "gs/qel_gs_state.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

// Reads a DDS image where it lies and fills a record with its format, kind, sizes and one pointer
// per face and level. No texel is copied, so the image has to outlive the record; a record made
// from a csl_buffer holds a reference on that buffer for this purpose. The creators allocate a
// record, run initialize on it and release it again when a check fails. The format lookups in gs
// share one table, in which the first matching row wins.
constexpr const char* kInitName = "qel::cgs_pic_dds::initialize";
constexpr const char* kRefPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement";

// The first character lands in the lowest byte, as in a little-endian read of the file:
// 'D','X','1','0' gives 0x30315844. The uint8_t casts keep a negative char from spreading its sign
// bits over the other bytes.
constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kMagic = fourcc('D', 'D', 'S', ' ');
constexpr uint32_t kDx10 = fourcc('D', 'X', '1', '0');
constexpr uint32_t kHeaderSize = 124;
// 4 bytes of magic and the 124-byte header make 128; the extended header adds 20 more.
constexpr uint32_t kDataStart = 128, kDataStartDx10 = 148;

// Largest sizes the device takes: 16384 texels across, 2048 slices of a volume.
constexpr int32_t kMaxExtent = 16384, kMaxDepth = 2048;

struct format_row_t {
    uint32_t code;
    uint32_t descriptor;
    uint32_t masks[4];  // red, green, blue, alpha
};

// Order matters, because each lookup stops at the first match. DXT3 and DXT2 share a descriptor,
// and DXT3 stands first, so that descriptor turns back into DXT3; BC4U and ATI1 behave the same
// way. A new alias belongs below the code it should turn back into.
constexpr format_row_t kFormats[] = {
    {fourcc('D', 'X', 'T', '1'), 0x00A0E347, {0, 0, 0, 0}},
    {fourcc('D', 'X', 'T', '3'), 0x00C0E4CA, {0, 0, 0, 0}},
    {fourcc('D', 'X', 'T', '2'), 0x00C0E4CA, {0, 0, 0, 0}},
    {fourcc('D', 'X', 'T', '5'), 0x00C0E64D, {0, 0, 0, 0}},
    {fourcc('D', 'X', 'T', '4'), 0x00C0E64D, {0, 0, 0, 0}},
    {fourcc('B', 'C', '4', 'U'), 0x00A0E7D0, {0, 0, 0, 0}},
    {fourcc('B', 'C', '4', 'S'), 0x00A127D1, {0, 0, 0, 0}},
    {fourcc('B', 'C', '5', 'U'), 0x00C0E953, {0, 0, 0, 0}},
    {fourcc('B', 'C', '5', 'S'), 0x00C12954, {0, 0, 0, 0}},
    {114, 0x811093A9, {0, 0, 0, 0}},
    {113, 0x8120848A, {0, 0, 0, 0}},
    {116, 0x81408082, {0, 0, 0, 0}},
    {112, 0x811090A2, {0, 0, 0, 0}},
    {77, 0x0612162D, {0, 0, 0, 0}},
    {75, 0x0612162D, {0, 0, 0, 0}},
    {22, 0x8010EE58, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {21, 0x8110ED57, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {23, 0, {0x0000F800, 0x000007E0, 0x0000001F, 0}},
    {24, 0x0008EB56, {0x00007C00, 0x000003E0, 0x0000001F, 0}},
    {25, 0, {0x00007C00, 0x000003E0, 0x0000001F, 0x00008000}},
    {26, 0, {0x00000F00, 0x000000F0, 0x0000000F, 0x0000F000}},
    {28, 0x0104E0C1, {0, 0, 0, 0x000000FF}},
    {50, 0, {0x000000FF, 0, 0, 0}},
    {51, 0, {0x000000FF, 0, 0, 0x0000FF00}},
    {34, 0x8110D0A3, {0x0000FFFF, 0xFFFF0000, 0, 0}},
    {64, 0x811110A5, {0x0000FFFF, 0xFFFF0000, 0, 0}},
    {80, 0x0208DAB7, {0, 0x0000FFFF, 0, 0}},
    {50, 0x8104DE3D, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {fourcc('A', 'T', 'I', '1'), 0x00A0E7D0, {0, 0, 0, 0}},
    {fourcc('A', 'T', 'I', '2'), 0x00C0E953, {0, 0, 0, 0}},
};
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == 30);

// The copy allows a field at an address that is not a multiple of 4, since the image may start
// anywhere.
uint32_t read_u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void log_message(const char* format)
{
#if !KOVRA_RETAIL
    sl::print(format, kInitName);
#else
    (void)format;
#endif
}

// The record is built by placement new in gs memory, so it must end with an explicit destructor
// call and gs::free, as in unref, and not with delete.
cgs_pic_dds* make_record()
{
    void* block = gs::alloc(sizeof(cgs_pic_dds));
    return block ? new (block) cgs_pic_dds() : nullptr;
}

}  // namespace

// The creator owns the first reference. The zeros count too: initialize leaves fields alone that a
// kind does not use, such as depth for a 2D image.
cgs_pic_dds::cgs_pic_dds()
    : ref_count(1), code(0), dxgi_format(0), descriptor(0), mips(0), faces(0), width(0), height(0), depth(0),
      dimension(0), data_size(0), buffer(nullptr), data(nullptr), surfaces{}
{
}

uint32_t cgs_pic_dds::rgb_bit_count() const { return data && data_size >= kDataStart ? read_u32(data + 88) : 0; }

// Returns 0 or E_FAIL. A failure can leave the record partly filled, so it is only fit for release
// then. Expects a freshly constructed record, as it relies on the constructor's zeros.
HRESULT cgs_pic_dds::initialize(cgs_pic_dds* dds, const void* image, uint32_t size)
{
    dds->data = static_cast<const uint8_t*>(image);
    dds->data_size = size;
    const uint8_t* p = dds->data;
    if (!p) {
        log_message(QEL_SL_TAG "%s nullptr pointer\n");
        return E_FAIL;
    }
    // Exactly 128 bytes are refused too, as no texel data would follow the header.
    if (size <= kDataStart) {
        log_message(QEL_SL_TAG "%s size  error\n");
        return E_FAIL;
    }
    if (read_u32(p) != kMagic) {
        log_message(QEL_SL_TAG "%s tag error\n");
        return E_FAIL;
    }
    if (read_u32(p + 4) != kHeaderSize) {
#if !KOVRA_RETAIL
        sl::print(QEL_SL_TAG "%s header size error size = %d hsize = %d\n", kInitName, int(read_u32(p + 4)),
                  int(kHeaderSize));
#endif
        return E_FAIL;
    }
    // The pixel format block starts 72 bytes into the header, after the 4 bytes of magic.
    dds->code = gs::dds_pixel_format_code(p + 76);
    uint32_t start = kDataStart;
    if (dds->code == kDx10) {
        // The fields read next lie in bytes 128 to 147, past what the first size check covered.
        if (size <= kDataStartDx10) {
            log_message(QEL_SL_TAG "%s size  error\n");
            return E_FAIL;
        }
        dds->dxgi_format = read_u32(p + 128);
        dds->descriptor = gs::tex_format_from_dxgi(dds->dxgi_format);
        // The file's numbers differ from the record's: 2, 3 and 4 in the file mean 1D, 2D and 3D,
        // while dimension holds 1 for 1D, 2 for 2D, 3 for a cube and 4 for a volume.
        switch (read_u32(p + 132)) {
        case 2:
            // Flag 2 says that the height field is valid. A 1D image may leave it out, but a
            // height that is given must be 1.
            if ((read_u32(p + 8) & 2) && read_u32(p + 12) != 1) {
                log_message(QEL_SL_TAG "%s error 1d texture\n");
                return E_FAIL;
            }
            dds->faces = 1;
            dds->width = int32_t(read_u32(p + 16));
            dds->height = 1;
            dds->dimension = 1;
            break;
        case 3: {
            dds->width = int32_t(read_u32(p + 16));
            dds->height = int32_t(read_u32(p + 12));
            const bool cube = (read_u32(p + 136) >> 2) & 1;
            dds->faces = cube ? 6 : 1;
            dds->dimension = cube ? 3 : 2;
            break;
        }
        case 4:
            dds->width = int32_t(read_u32(p + 16));
            dds->height = int32_t(read_u32(p + 12));
            dds->depth = int32_t(read_u32(p + 24));
            dds->faces = 1;
            dds->dimension = 4;
            break;
        // An unknown kind leaves width at 0, which the range check below refuses.
        default: break;
        }
        start = kDataStartDx10;
    } else {
        dds->descriptor = gs::tex_format_from_fourcc(dds->code);
        dds->dimension = 2;
        dds->faces = 1;
        const uint32_t caps2 = read_u32(p + 112);
        // Bit 9 marks a cube map and bit 21 a volume. A cube is taken to have all six faces,
        // stored one after another, each with its full chain of levels.
        if ((caps2 >> 9) & 1) {
            dds->dimension = 3;
            dds->faces = 6;
        } else if ((caps2 >> 21) & 1) {
            dds->dimension = 4;
            dds->depth = int32_t(read_u32(p + 24));
        }
        dds->width = int32_t(read_u32(p + 16));
        dds->height = int32_t(read_u32(p + 12));
    }
    // The sizes are data: positive and within what the device takes.
    if (dds->width < 1 || dds->width > kMaxExtent || dds->height < 1 || dds->height > kMaxExtent) return E_FAIL;
    if (dds->dimension == 4 && (dds->depth < 1 || dds->depth > kMaxDepth)) return E_FAIL;
    // Set ahead of the walk, so that an image whose format has no descriptor still gives access to
    // its first texel.
    dds->surfaces[0] = p + start;
    const uint32_t levels = read_u32(p + 28);
    // The record holds 16 levels a face.
    dds->mips = levels <= 1 ? 1 : levels > kMaxLevels ? kMaxLevels : levels;
    // An unknown format counts as success: the sizes are valid, but only surfaces[0] is set,
    // because level sizes cannot be computed without a descriptor.
    if (dds->descriptor == 0) return 0;
    const bool compressed = gs::tex_format_is_compressed(dds->descriptor);
    // Volumes are laid out slice after slice: a block-compressed one has no such layout.
    if (dds->dimension == 4 && compressed) return E_FAIL;
    // Compressed levels stop shrinking at one 4x4 block: 16x8 goes to 8x4, then 4x4, and stays
    // there.
    const uint32_t least = compressed ? 4 : 1;
    const uint64_t room = uint64_t(size) - start;
    uint64_t offset = 0;
    for (uint32_t face = 0; face < dds->faces; ++face) {
        uint32_t w = uint32_t(dds->width), h = uint32_t(dds->height), d = dds->dimension == 4 ? uint32_t(dds->depth) : 1;
        for (uint32_t level = 0; level < dds->mips; ++level) {
            // Each face has a fixed run of 16 slots whatever mips is, so face 2, level 3 is slot
            // 35.
            dds->surfaces[face * kMaxLevels + level] = p + start + offset;
            offset += gs::dds_surface_bytes(dds->descriptor, w, h) * d;
            // Tested after every level, so the offset never grows far beyond the 32-bit image size
            // and the 64-bit sum cannot wrap.
            if (offset > room) return E_FAIL;
            w = w / 2 > least ? w / 2 : least;
            h = h / 2 > least ? h / 2 : least;
            if (dds->dimension == 4) d = d / 2 > least ? d / 2 : least;
        }
    }
    return 0;
}

cgs_pic_dds* cgs_pic_dds::create(const void* image, uint32_t size)
{
    cgs_pic_dds* dds = make_record();
    if (!dds) return nullptr;
    if (initialize(dds, image, size) < 0) {
        release(&dds);
        return nullptr;
    }
    return dds;
}

// The reference is taken before initialize runs, so the release on the failure path gives back
// exactly what was taken.
cgs_pic_dds* cgs_pic_dds::create_from_buffer(csl_buffer* buffer)
{
    cgs_pic_dds* dds = make_record();
    if (!dds) return nullptr;
    buffer->add_ref();
    dds->buffer = buffer;
    if (initialize(dds, buffer->data, buffer->size) < 0) {
        release(&dds);
        return nullptr;
    }
    return dds;
}

cgs_pic_dds* cgs_pic_dds::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    csl_buffer* loaded = sl::buffer_load(path, flags | 0x90000000u, allocator);
    if (!loaded) return nullptr;
    cgs_pic_dds* dds = create_from_buffer(loaded);
    // Drops the loader's reference. On success the record's own one keeps the buffer; after a
    // failed parse none is left from here.
    sl::buffer_release(loaded);
    return dds;
}

// Returns the references left. The last one gives up the buffer first, while the record that names
// it still exists.
int32_t cgs_pic_dds::unref(cgs_pic_dds* dds)
{
    if (dds->ref_count < 1) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kRefPath, 315);
    const int32_t n = --dds->ref_count;
    if (n == 0) {
        drop_buffer(dds);
        dds->~cgs_pic_dds();
        gs::free(dds);
    }
    return n;
}

// Clears the caller's pointer before dropping the reference, so a second call through the same
// holder does nothing and returns 0.
int32_t cgs_pic_dds::release(cgs_pic_dds** holder)
{
    cgs_pic_dds* dds = *holder;
    *holder = nullptr;
    return dds ? unref(dds) : 0;
}

void cgs_pic_dds::drop_buffer(cgs_pic_dds* dds)
{
    if (csl_buffer* b = dds->buffer) {
        dds->buffer = nullptr;
        sl::buffer_release(b);
    }
}

namespace gs {

bool image_is_dds(const void* image, uint64_t size)
{
    return image && size > 3 && std::memcmp(image, "DDS", 3) == 0;
}

uint32_t tex_format_from_fourcc(uint32_t code)
{
    for (const format_row_t& row : kFormats)
        if (row.code == code) return row.descriptor;
    return 0;
}

uint32_t tex_format_to_fourcc(uint32_t descriptor)
{
    for (const format_row_t& row : kFormats)
        if (row.descriptor == descriptor) return row.code;
    return 0;
}

// Partial blocks count as whole ones: a 10x6 image with 8-byte blocks takes 3 * 2 * 8 = 48 bytes.
uint64_t dds_surface_bytes(uint32_t descriptor, uint64_t width, uint64_t height)
{
    const uint64_t bytes = tex_format_bytes(descriptor);
    if (!tex_format_is_compressed(descriptor)) return bytes * width * height;
    return bytes * ((width + 3) / 4) * ((height + 3) / 4);
}

uint32_t dds_pixel_format_code(const void* pixel_format)
{
    const auto* p = static_cast<const uint8_t*>(pixel_format);
    const uint32_t flags = read_u32(p + 4);
    // Flag bit 2 says that the block carries a code; otherwise the format is found by comparing
    // its channel masks with the table.
    if ((flags >> 2) & 1) return read_u32(p + 8);
    const uint32_t bits = read_u32(p + 12);
    // Lets only powers of two and 0 pass: 32 & 31 is 0, but 24 & 23 is 16, so 24-bit texels have
    // no code.
    if (bits & (bits - 1)) return 0;
    const uint32_t masks[4] = {read_u32(p + 16), read_u32(p + 20), read_u32(p + 24), read_u32(p + 28)};
    for (const format_row_t& row : kFormats) {
        if (std::memcmp(row.masks, masks, sizeof(masks)) != 0) continue;
        // Codes 34 and 64 have equal masks, and the row of 34 is met first. Flag bit 6 tells them
        // apart: without it the answer is 64.
        if (row.code == 34 && !((flags >> 6) & 1)) return 64;
        return row.code;
    }
    return 0;
}

}  // namespace gs
}  // namespace qel
