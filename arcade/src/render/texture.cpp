// The texture manager: records by id in an ordered map (each record lives in its map node, so a
// TEXTURE pointer stays valid while other ids come and go), reference counts, GL creation and
// deletion, and the memory counters in total and per id category.
#include "arcade/src/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "arcade/src/render/render_systems.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

constexpr const char* kSourceName = "arcade/src/texture";
// Valid categories are 0 to 3, the value of an id's top four bits, and index the two category
// arrays directly.
constexpr int32_t kCategories = 4;

struct TextureManager {
    std::map<uint32_t, TEXTURE> records;
    // The two 16-bit counts follow records and references separately: two creations under one id
    // give total_references 2 and live_textures 1. Both wrap modulo 65536.
    uint16_t total_references = 0;
    uint16_t live_textures = 0;
    int32_t bytes = 0;
    int32_t peak_bytes = 0;
    int32_t category_bytes[kCategories] = {};
    int32_t category_peak[kCategories] = {};
    // Low 28 bits of the next id that create_texture_uid hands out.
    uint32_t unique_counter = 0;
    bool available = false;

    // Leaves available alone; init_texture_manager sets it once the state is clean.
    void reset()
    {
        records.clear();
        total_references = 0;
        live_textures = 0;
        bytes = 0;
        peak_bytes = 0;
        std::fill(std::begin(category_bytes), std::end(category_bytes), 0);
        std::fill(std::begin(category_peak), std::end(category_peak), 0);
        unique_counter = 0;
    }
};

TextureManager* g_texmgr = nullptr;

// The manager when available; otherwise the message with the operation's name and null.
TextureManager* available_manager(const char* operation)
{
    // Existing and being available are separate states: after dest_texture_manager the object is
    // still allocated, yet operations that come through here are turned away.
    if (g_texmgr && g_texmgr->available) return g_texmgr;
    prj::print("Error: texmgr not available (%s)\n", operation);
    return nullptr;
}

// Adds through unsigned values because signed overflow is undefined in C++. A sum past INT32_MAX
// wraps to negative, so INT32_MAX + 1 gives INT32_MIN, and a later matching subtraction restores
// the old total.
int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

bool is_compressed_format(uint32_t format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Adds a new texture's size to the totals and, for ids of the four categories, to its category.
// Ids above them (0xFFFFFFFF of a set created without an id list) count in the totals only.
void account_created(TextureManager& m, uint32_t id, int32_t size)
{
    m.bytes = wrapping_add(m.bytes, size);
    m.peak_bytes = std::max(m.peak_bytes, m.bytes);
    // For example 0x23000000 >> 28 is 2, which is counted, while 0xFFFFFFFF >> 28 is 15, which is
    // not.
    const uint32_t category = id >> 28;
    if (category < uint32_t(kCategories)) {
        m.category_bytes[category] = wrapping_add(m.category_bytes[category], size);
        m.category_peak[category] = std::max(m.category_peak[category], m.category_bytes[category]);
    }
}

// Undoes account_created, so it needs the same id and size that were added. Peaks stay as they
// are. A record whose creation failed still has size 0 and changes nothing here.
void account_released(TextureManager& m, uint32_t id, int32_t size)
{
    m.bytes = wrapping_add(m.bytes, -size);
    const uint32_t category = id >> 28;
    if (category < uint32_t(kCategories))
        m.category_bytes[category] = wrapping_add(m.category_bytes[category], -size);
}

// The shift stops at 31 because shifting a 32-bit value by 32 or more is undefined. Small levels
// stay at 1: size 5 at level 3 gives 5 >> 3 = 0, so 1. A negative level must be removed by the
// caller, as get_level_size does.
int32_t level_extent(int32_t size, int32_t level) { return std::max(1, size >> std::min(level, 31)); }

// Reads a single GL error and prints it with the caller's line number. glGetError clears the flag
// it returns, so the same error is not reported twice.
bool report_gl_error(int32_t line)
{
    const uint32_t error = glGetError();
    if (error == GL_NO_ERROR) return false;
    prj::print("** OpenGL ERROR:%s:%d: %s\n", kSourceName, line, gluErrorString(error));
    return true;
}

// Faces in upload order: negative Z before positive Z.
constexpr uint32_t kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z};

// Uploads every level (every face of a cube map), summing the level sizes; false on a failure.
bool upload_levels(uint32_t target, uint32_t format, int32_t width, int32_t height, int32_t max_level,
                   const void* const* pixels, int32_t* total)
{
    const int32_t faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    // Runs on across faces instead of restarting, which makes pixels face-major: entry = face *
    // (max_level + 1) + level. With max_level 2, level 0 of the second face is entry 3.
    int32_t entry = 0;
    for (int32_t face = 0; face < faces; ++face) {
        const uint32_t level_target = target == GL_TEXTURE_CUBE_MAP ? kCubeFaces[face] : target;
        for (int32_t j = 0; j <= max_level; ++j, ++entry) {
            const int32_t w = level_extent(width, j);
            const int32_t h = level_extent(height, j);
            *total = wrapping_add(*total, calc_texture_size(format, w, h));
            // A null array and a null entry both reach the upload as null data. On failure *total
            // holds a partial sum, which create_texture_sub discards.
            if (upload_texture_level(level_target, format, w, h, j, pixels ? pixels[entry] : nullptr) != 0)
                return false;
        }
    }
    return true;
}

// One shared table that dbg_get_texture_map overwrites on each call, so a caller must copy what it
// wants to keep.
TextureMapEntry g_texture_map[kTextureMapEntries];

}  // namespace

void create_texture_manager()
{
    if (!g_texmgr) g_texmgr = new (std::nothrow) TextureManager;
}

// Records still present are dropped without deleting their GL textures: the GL layer goes
// after the texture manager.
void destroy_texture_manager()
{
    delete g_texmgr;
    g_texmgr = nullptr;
}

// Bit 0 of flags raises the minimum to 4, the side of a compressed block. A width of 16 at level 3
// is 16 >> 3 = 2, reported as 4 for a compressed texture and as 2 otherwise. Levels outside 0 to
// 31 are clamped.
int32_t TEXTURE::get_width(int32_t level) const
{
    const int32_t w = width >> std::clamp(level, 0, 31);
    return std::max(flags & 1 ? 4 : 1, w);
}

int32_t TEXTURE::get_height(int32_t level) const
{
    const int32_t h = height >> std::clamp(level, 0, 31);
    return std::max(flags & 1 ? 4 : 1, h);
}

// Passes extents that may go down to 1; calc_texture_size itself raises them to 4 for DXT formats.
// A 2 x 2 DXT5 level therefore still counts 16 bytes.
int32_t TEXTURE::get_level_size(int32_t level) const
{
    return calc_texture_size(internal_format, level_extent(width, std::max(level, 0)),
                             level_extent(height, std::max(level, 0)));
}

void init_texture_manager()
{
    create_texture_manager();
    // The message does not stop the call. The reset below still runs, so TEXTURE pointers from
    // before a second initialization no longer point to live records.
    if (g_texmgr->available) prj::print("Error: initialize twice (%s)\n", "init_texture_manager");
    g_texmgr->reset();
    g_texmgr->available = true;
}

void dest_texture_manager()
{
    if (!g_texmgr || !g_texmgr->available) {
        prj::print("Error: finalize twice (%s)\n", "dest_texture_manager");
        return;
    }
    // Clearing the map ends the life of every TEXTURE pointer handed out. The counters keep their
    // values until the next init_texture_manager resets them, and cannot be read meanwhile because
    // the getters need an available manager.
    g_texmgr->records.clear();
    g_texmgr->available = false;
}

// Handles bookkeeping only and makes no GL texture. Callers tell the two outcomes apart by
// ref_count: 1 means a new record they must fill in, more than 1 an existing one they must leave
// as it is.
TEXTURE* alloc_texture_handle(uint32_t id)
{
    TextureManager* m = available_manager("alloc_texture_handle");
    if (!m) return nullptr;
    auto found = m->records.find(id);
    if (found != m->records.end()) {
        ++found->second.ref_count;
        ++m->total_references;
        return &found->second;
    }
    TEXTURE* record = nullptr;
    try {
        // TEXTURE{} zeroes every field, so gl_name 0 and size 0 mark a record with no GL texture
        // and no counted memory yet. The counters are raised only after this succeeds, so a failed
        // allocation leaves them unchanged.
        record = &m->records.emplace(id, TEXTURE{}).first->second;
    } catch (const std::bad_alloc&) {
        prj::print("Can't alloc texture handle !!\n");
        return nullptr;
    }
    record->ref_count = 1;
    record->id = id;
    ++m->live_textures;
    ++m->total_references;
    return record;
}

TEXTURE* create_texture_sub(uint32_t id, uint32_t target, uint32_t internal_format, int32_t width, int32_t height,
                            int32_t max_level, const void* const* pixels)
{
    TEXTURE* rec = alloc_texture_handle(id);
    // An id already in use wins over the arguments: its record comes back with one more reference,
    // and the given format, sizes and pixels are ignored.
    if (!rec || rec->ref_count > 1) return rec;

    uint32_t name = 0;
    KTGLtexture::gen_textures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_EDGE));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_EDGE));
    // GL rectangle textures have no mip levels, so this branch sets plain linear filtering and
    // leaves out the level range.
    if (target == GL_TEXTURE_RECTANGLE_ARB) {
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, int32_t(GL_LINEAR));
    } else {
        glTexParameteri(target, GL_TEXTURE_WRAP_R, int32_t(GL_CLAMP_TO_EDGE));
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
        // Mipmap filtering is chosen only when levels beyond 0 exist.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                        int32_t(max_level > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // GL's default maximum level is far above what is uploaded. Without this limit a mipmapped
        // texture with a short chain would count as incomplete and not sample properly.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, max_level);
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }

    int32_t total = 0;
    if (!upload_levels(target, internal_format, width, height, max_level, pixels, &total)) {
        // The name is deleted here because rec->gl_name is still 0, so release_texture sees no GL
        // texture to delete. It then drops the only reference and erases the record, with size 0
        // to subtract. Deleting a bound texture also resets the binding to 0.
        glDeleteTextures(1, &name);
        release_texture(rec);
        prj::print("create_texture_sub() : can't create texture.\n");
        return nullptr;
    }
    glBindTexture(target, 0);

    rec->width = int16_t(width);
    rec->height = int16_t(height);
    rec->target = target;
    rec->gl_name = name;
    rec->max_level = max_level;
    rec->size = total;
    rec->internal_format = internal_format;
    // Changes bit 0 alone; get_width and get_height read it for their minimum.
    rec->flags = is_compressed_format(internal_format) ? (rec->flags | 1u) : (rec->flags & ~1u);
    // Memory is counted only after every level has uploaded, and rec->size holds the same total,
    // so the final release subtracts exactly what was added.
    account_created(*g_texmgr, id, total);
    return rec;
}

TEXTURE* create_texture_2d(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                           const void* const* pixels)
{
    return create_texture_sub(id, GL_TEXTURE_2D, internal_format, width, height, max_level, pixels);
}

TEXTURE* create_texture_cube(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                             const void* const* pixels)
{
    return create_texture_sub(id, GL_TEXTURE_CUBE_MAP, internal_format, width, height, max_level, pixels);
}

// GL accepts only level 0 for rectangle textures, so a max_level above 0 ends in an upload error
// and a null result.
TEXTURE* create_texture_rect(uint32_t id, uint32_t internal_format, int32_t width, int32_t height, int32_t max_level,
                             const void* const* pixels)
{
    return create_texture_sub(id, GL_TEXTURE_RECTANGLE_ARB, internal_format, width, height, max_level, pixels);
}

uint32_t create_texture_uid(uint32_t kind)
{
    TextureManager* m = available_manager("create_texture_uid");
    if (!m || kind != kTextureIdUnique) return kTextureIdNone;
    // The first ids after initialization are 0x30000000, 0x30000001 and so on, all in category 3.
    // The 28-bit mask keeps the counter out of the category bits; ids repeat after 2^28 calls or a
    // new initialization, with no check against records still present.
    const uint32_t id = kTextureIdUnique | m->unique_counter;
    m->unique_counter = (m->unique_counter + 1) & 0x0FFFFFFF;
    return id;
}

TEXTURE* copy_texture(uint32_t id, const TEXTURE* source)
{
    if (!source || source->target != GL_TEXTURE_2D) return nullptr;
    TEXTURE* rec = alloc_texture_handle(id);
    // As in create_texture_sub, an id already present gains a reference and nothing is copied.
    // This also covers a copy requested under the source's own id.
    if (!rec || rec->ref_count > 1) return rec;
    uint32_t name = 0;
    KTGLtexture::gen_textures(1, &name);
    ktgl_texture_duplicate(name, source->gl_name);
    rec->target = source->target;
    rec->width = source->width;
    rec->height = source->height;
    rec->max_level = source->max_level;
    // The copy counts its own memory with the source's size, under the category of the new id.
    rec->size = source->size;
    rec->internal_format = source->internal_format;
    rec->flags = (rec->flags & ~1u) | (source->flags & 1u);
    rec->gl_name = name;
    account_created(*g_texmgr, id, rec->size);
    return rec;
}

// Adds no reference. The pointer lasts only until the last reference is released or the manager is
// finalized.
TEXTURE* get_texture(uint32_t id)
{
    TextureManager* m = available_manager("get_texture");
    if (!m) return nullptr;
    auto found = m->records.find(id);
    return found == m->records.end() ? nullptr : &found->second;
}

// While the manager is unavailable this only prints the message, and the record is not touched.
void release_texture(TEXTURE* texture)
{
    TextureManager* m = available_manager("release_texture");
    if (!m || !texture || texture->ref_count <= 0) return;
    --m->total_references;
    if (--texture->ref_count > 0) return;
    if (texture->gl_name != 0) glDeleteTextures(1, &texture->gl_name);
    --m->live_textures;
    account_released(*m, texture->id, texture->size);
    // Erasing comes last because it destroys the record that texture points to, and the steps
    // above still read its name, id and size.
    m->records.erase(texture->id);
}

void release_texture_list(TEXTURE** list)
{
    if (!list) return;
    // A record listed more than once needs one reference per entry. Otherwise an earlier entry
    // would erase it and a later one would point to freed memory.
    for (TEXTURE** entry = list; *entry; ++entry) release_texture(*entry);
    module_heap_free(0, list);
}

int32_t upload_texture_level(uint32_t target, uint32_t internal_format, int32_t width, int32_t height, int32_t level,
                             const void* data)
{
    // Rows are read as tightly packed. With GL's default alignment of 4, a 5-pixel RGB row of 15
    // bytes would be read as 16 and the following rows would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (is_compressed_format(internal_format)) {
        const int32_t size = calc_texture_size(internal_format, width, height);
        // Declared outside the if so that the buffer lives until the upload has read it.
        // Compressed levels without data are thus filled with zeros, while an uncompressed level
        // gets null, which allocates storage with undefined contents.
        std::vector<uint8_t> zero;
        if (!data) {
            zero.assign(size_t(size), 0);
            data = zero.data();
        }
        glCompressedTexImage2D(target, level, internal_format, width, height, 0, size, data);
    } else {
        uint32_t format = 0;
        uint32_t type = 0;
        get_pixel_format_and_type(internal_format, &format, &type);
        glTexImage2D(target, level, int32_t(internal_format), width, height, 0, format, type, data);
    }
    // GL keeps errors until they are read, so this can also report one raised by an earlier call,
    // such as the parameter setup in create_texture_sub.
    return report_gl_error(__LINE__) ? -1 : 0;
}

int32_t calc_texture_size(uint32_t internal_format, int32_t width, int32_t height)
{
    // The products are formed in 64 bits and clamped at the end, so large sizes give INT32_MAX
    // instead of overflowing and negative products give 0.
    const int64_t w = width;
    const int64_t h = height;
    int64_t bytes = 0;
    switch (internal_format) {
    case GL_ALPHA8:
    case GL_LUMINANCE8:
    case GL_INTENSITY8: bytes = w * h; break;
    case GL_RGB5:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_DEPTH_COMPONENT16:
    case GL_RG: bytes = w * h * 2; break;
    // RGB8 is counted at 4 bytes a pixel, although its upload data is GL_RGB bytes, 3 a pixel. The
    // result is a memory figure, not the length of the source pixels.
    case GL_RGB8:
    case GL_RGBA8:
    case GL_DEPTH_COMPONENT24:
    case GL_LUMINANCE32F_ARB: bytes = w * h * 4; break;
    case GL_RGBA16F: bytes = w * h * 8; break;
    case GL_RGBA32F: bytes = w * h * 16; break;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    // DXT1 takes 4 bits a pixel and DXT3 and DXT5 take 8, with each side at least one block. A 1 x
    // 1 level gives 4 * 4 * 4 / 8 = 8 bytes here and 16 in the case below.
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: bytes = std::max<int64_t>(4, w) * std::max<int64_t>(4, h) * 4 / 8; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: bytes = std::max<int64_t>(4, w) * std::max<int64_t>(4, h); break;
    default: prj::print("calc_texture_size(): unsupport texture format.\n"); return 0;
    }
    return int32_t(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

uint32_t get_pixel_format_and_type(uint32_t internal_format, uint32_t* format_out, uint32_t* type_out)
{
    uint32_t format = 0;
    uint32_t type = 0;
    switch (internal_format) {
    case GL_ALPHA8: format = GL_ALPHA, type = GL_UNSIGNED_BYTE; break;
    case GL_LUMINANCE8: format = GL_LUMINANCE, type = GL_UNSIGNED_BYTE; break;
    case GL_LUMINANCE8_ALPHA8: format = GL_LUMINANCE_ALPHA, type = GL_UNSIGNED_BYTE; break;
    case GL_INTENSITY8: format = GL_INTENSITY, type = GL_UNSIGNED_BYTE; break;
    case GL_RGB5: format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5_REV; break;
    case GL_RGB8: format = GL_RGB, type = GL_UNSIGNED_BYTE; break;
    case GL_RGBA4: format = GL_RGBA, type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case GL_RGB5_A1: format = GL_RGBA, type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case GL_RGBA8: format = GL_RGBA, type = GL_UNSIGNED_BYTE; break;
    case GL_DEPTH_COMPONENT16: format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT; break;
    case GL_DEPTH_COMPONENT24: format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_INT; break;
    // Both float formats take 32-bit floats as input. RGBA16F source data is therefore 16 bytes a
    // pixel, while calc_texture_size counts the 8 bytes that are stored.
    case GL_RGBA32F:
    case GL_RGBA16F: format = GL_RGBA, type = GL_FLOAT; break;
    case GL_LUMINANCE32F_ARB: format = GL_LUMINANCE, type = GL_FLOAT; break;
    case GL_RG: format = GL_RG, type = GL_UNSIGNED_BYTE; break;
    // Compressed formats get a pixel format but leave type at 0; upload_texture_level does not
    // come here for them.
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: format = GL_RGB; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: format = GL_RGBA; break;
    default: prj::print("get_pixel_format_and_type(): unsupport texture format.\n"); break;
    }
    if (format_out) *format_out = format;
    if (type_out) *type_out = type;
    return type;
}

bool is_float_texture_format(uint32_t internal_format)
{
    return internal_format == GL_RGBA32F || internal_format == GL_RGBA16F || internal_format == GL_LUMINANCE32F_ARB;
}

// When the manager is unavailable the outputs are left unwritten, so callers should set them
// beforehand. Either pointer may be null.
void get_texture_memory_info(int32_t* bytes, int32_t* peak)
{
    TextureManager* m = available_manager("get_texture_memory_info");
    if (!m) return;
    if (bytes) *bytes = m->bytes;
    if (peak) *peak = m->peak_bytes;
}

void get_texture_memory_category_info(int32_t category, int32_t* bytes, int32_t* peak)
{
    TextureManager* m = available_manager("get_texture_memory_category_info");
    // The range test must come before the arrays are indexed. An invalid category leaves both
    // outputs unwritten.
    if (!m || category < 0 || category >= kCategories) return;
    if (bytes) *bytes = m->category_bytes[category];
    if (peak) *peak = m->category_peak[category];
}

const TextureMapEntry* dbg_get_texture_map()
{
    // Clearing first leaves zeroed entries after the last record, with a null texture pointer
    // marking the end when the table is not full.
    std::memset(g_texture_map, 0, sizeof(g_texture_map));
    TextureManager* m = available_manager("dbg_get_texture_map");
    if (!m) return g_texture_map;
    int32_t n = 0;
    for (auto& [id, record] : m->records) {
        // Records beyond the 1024th, those with the highest ids, are left out. The stored pointers
        // hold no references.
        if (n >= kTextureMapEntries) break;
        g_texture_map[n++] = TextureMapEntry{id, &record, get_texture_name(id)};
    }
    return g_texture_map;
}

// ---- CPU DXT5 encoders ----

namespace {

constexpr uint8_t kNeutralBlock[16] = {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0x00, 0x04, 0, 0, 0, 0};

int32_t round_half_away(double v) { return int32_t(std::round(v)); }

// The alpha half of a block: end points a0 (largest) and a1 (smallest), 3-bit indices of the
// values placed on a 7-step line between low and high.
void write_alpha_block(uint8_t* block, uint8_t a0, uint8_t a1, const double* values, double low, double high)
{
    std::memset(block, 0, 8);
    block[0] = a0;
    block[1] = a1;
    // Equal end points need no indices: the zeros from memset all select a0. For both callers,
    // different end points imply high > low, so the division below never has a zero step.
    if (a0 == a1) return;
    const double step = (high - low) / 7.0;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t q = round_half_away((values[i] - low) / step);
        // DXT5 index 0 selects a0, index 1 selects a1, and 2 to 7 run from near a0 down to near
        // a1. With a0 200 and a1 60 the step is 20; the value 180 gives q = 6 and index 2, which
        // decodes to (6 * 200 + 60) / 7 = 180.
        const uint32_t index = q == 0 ? 1u : q == 7 ? 0u : uint32_t(8 - q) & 7u;
        bits |= uint64_t(index) << (3 * i);
    }
    // The 16 indices of 3 bits fill 48 bits, stored as six bytes with the lowest first, whatever
    // the byte order of the host.
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(bits >> (8 * i));
}

void put_le16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Runs encode_block over every 4 x 4 block, or writes neutral blocks (see the header).
template <class EncodeBlock>
void encode_dxt5(int32_t width, int32_t height, uint32_t internal_format, uint8_t* blocks, const uint8_t* pixels,
                 int32_t neutral, EncodeBlock encode_block)
{
    int32_t bpp = 0;
    if (internal_format == GL_RGB8) bpp = 3;
    if (internal_format == GL_RGBA8) bpp = 4;
    // An unsupported format, a null output or an empty size leaves blocks unwritten.
    if (bpp == 0 || !blocks || width <= 0 || height <= 0) return;
    // Each block covers 16 pixels and takes 16 bytes, so an 8 x 8 image needs room for 4 blocks,
    // 64 bytes.
    const int64_t count = int64_t(width) * height / 16;
    if (neutral != 0 || width % 4 != 0 || height % 4 != 0 || !pixels) {
        for (int64_t i = 0; i < count; ++i) std::memcpy(blocks + i * 16, kNeutralBlock, 16);
        return;
    }
    uint8_t* out = blocks;
    for (int32_t by = 0; by < height / 4; ++by)
        for (int32_t bx = 0; bx < width / 4; ++bx, out += 16) {
            uint8_t rgb[16][3];
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t c = 0; c < 4; ++c) {
                    // Steps to pixel row by * 4 + r and column bx * 4 + c in an image without row
                    // padding. For width 8, block (1, 0), r 2, c 3 and RGB8 this is (2 * 8 + 4 +
                    // 3) * 3 = 69. The cast keeps the product in 64 bits. Only three bytes are
                    // copied, so RGBA alpha is ignored.
                    const uint8_t* p = pixels + ((int64_t(by) * 4 + r) * width + bx * 4 + c) * bpp;
                    std::memcpy(rgb[r * 4 + c], p, 3);
                }
            encode_block(out, rgb);
        }
}

}  // namespace

void encode_dxt5_two_channel(int32_t width, int32_t height, uint32_t internal_format, uint8_t* blocks,
                             const uint8_t* pixels, int32_t neutral)
{
    encode_dxt5(width, height, internal_format, blocks, pixels, neutral, [](uint8_t* out, const uint8_t (*rgb)[3]) {
        // Red goes to the alpha half at 8-bit end points and green to the green field of the
        // colour half; blue is not used. Each half gets the block's own minimum and maximum as its
        // range.
        double red[16];
        uint8_t rmax = 0, rmin = 255, gmax = 0, gmin = 255;
        for (int i = 0; i < 16; ++i) {
            red[i] = rgb[i][0];
            rmax = std::max(rmax, rgb[i][0]);
            rmin = std::min(rmin, rgb[i][0]);
            gmax = std::max(gmax, rgb[i][1]);
            gmin = std::min(gmin, rgb[i][1]);
        }
        write_alpha_block(out, rmax, rmin, red, rmin, rmax);
        // Scales 0 to 255 onto the 6-bit green field at bits 5 to 10 of a 5:6:5 colour, so 255
        // becomes 63 << 5 = 0x7E0.
        const uint32_t c0 = uint32_t(round_half_away(gmax * 63.0 / 255.0)) << 5;
        const uint32_t c1 = uint32_t(round_half_away(gmin * 63.0 / 255.0)) << 5;
        uint8_t* colour = out + 8;
        std::memset(colour, 0, 8);
        put_le16(colour, c0);
        put_le16(colour + 2, c1);
        // Close greens can round to the same end point, and zero indices then suffice. Equal gmax
        // and gmin always end here too, which keeps step below from being zero.
        if (c0 == c1) return;
        const double step = (gmax - gmin) / 3.0;
        for (int r = 0; r < 4; ++r) {
            uint32_t row = 0;
            for (int c = 0; c < 4; ++c) {
                const int32_t q = round_half_away((rgb[r * 4 + c][1] - gmin) / step);
                // Colour index 0 is c0, 1 is c1, 2 lies a third of the way from c0 to c1 and 3 two
                // thirds. With greens from 0 to 255 the step is 85, so 170 gives q = 2 and index
                // 2.
                const uint32_t index = q == 0 ? 1u : q == 3 ? 0u : uint32_t(4 - q) & 3u;
                // Each row of four pixels fills one byte, with the leftmost pixel in the lowest
                // two bits.
                row |= index << (2 * c);
            }
            colour[4 + r] = uint8_t(row);
        }
    });
}

void encode_dxt5_ycbcr(int32_t width, int32_t height, uint32_t internal_format, uint8_t* blocks,
                       const uint8_t* pixels, int32_t neutral)
{
    encode_dxt5(width, height, internal_format, blocks, pixels, neutral, [](uint8_t* out, const uint8_t (*rgb)[3]) {
        // Luma is kept for every pixel in the alpha half, while Cb and Cr are averaged into a
        // single colour for the whole block.
        double y[16];
        double ymax = -1e30, ymin = 1e30, cb_sum = 0.0, cr_sum = 0.0;
        for (int i = 0; i < 16; ++i) {
            const double r = rgb[i][0] / 255.0, g = rgb[i][1] / 255.0, b = rgb[i][2] / 255.0;
            // The weights add up to 1, so luma stays in 0 to 1; the two chroma sums have weights
            // adding up to 0, so grey pixels contribute nothing to them.
            y[i] = 0.2989 * r + 0.5866 * g + 0.1145 * b;
            cb_sum += 0.5 * b - 0.3312253 * g - 0.1687747 * r;
            cr_sum += 0.5 * r - 0.4183426 * g - 0.0816574 * b;
            ymax = std::max(ymax, y[i]);
            ymin = std::min(ymin, y[i]);
        }
        const double high = std::max(0.0, ymax);
        const double low = std::min(1.0, ymin);
        write_alpha_block(out, uint8_t(std::clamp(round_half_away(255.0 * high), 0, 255)),
                          uint8_t(std::clamp(round_half_away(255.0 * low), 0, 255)), y, low, high);
        const double cr = std::clamp(cr_sum / 16.0, -0.5, 0.5);
        const double cb = std::clamp(cb_sum / 16.0, -0.5, 0.5);
        // Cr goes to the 5-bit red field and Cb to the 6-bit green field, with zero at 16 and 32.
        // Cr from -0.5 to 0.5 maps to 1 to 31, and Cb to 1 to 63, so the clamps above keep both
        // inside their fields. A grey block gives 16 << 11 | 32 << 5 = 0x8400.
        const uint32_t colour = (uint32_t(round_half_away(30.0 * cr + 16.0)) << 11) |
                                (uint32_t(round_half_away(62.0 * cb + 32.0)) << 5);
        std::memset(out + 8, 0, 8);
        put_le16(out + 8, colour);
        // Both end points hold the same colour, so the zero indices left by memset give every
        // pixel the block's average chroma.
        put_le16(out + 10, colour);
    });
}
