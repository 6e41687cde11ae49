// The textures of an object set: its texture set is read whole or streamed texture by texture,
// its textures are created under the ids of the object file, and every material is bound once
// (shader program id, set index in the texture words).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/src/objset/objset_info.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

constexpr uint32_t kCubeSignature = 0x05505854;

uint32_t u32_at(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const uint32_t* texture_ids_of(const ObjsetInfo* info)
{
    return qel::sl::relative_ptr_get<const uint32_t>(&info->object_data->texture_ids);
}

// Bytes of one level of a texture-set entry by its format code; 0 for a code the texture
// manager does not know (it uploads nothing for it).
uint64_t level_bytes(uint32_t code, uint64_t width, uint64_t height)
{
    const uint64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (code) {
    case 0: return width * height;
    case 1: return width * height * 3;
    case 2: return width * height * 4;
    case 3: case 4: case 5: return width * height * 2;
    case 6: case 7: return blocks * 8;
    case 8: case 9: return blocks * 16;
    default: return 0;
    }
}

TEXTURE** alloc_texture_list(uint32_t count)
{
    const size_t bytes = sizeof(TEXTURE*) * (size_t(count) + 1);
    auto* list = static_cast<TEXTURE**>(module_heap_alloc(0, bytes, "TXHD", 16));
    if (list) std::memset(list, 0, bytes);
    return list;
}

// The streaming ends here: no further chunk, no destination.
void stop_stream(ObjsetInfo* info)
{
    File& file = info->texture_file;
    file.set_callback(kFileCallbackPiece, nullptr, nullptr);
    file.data = nullptr;
    file.set_user_size(0);
}

// Makes the next streamed entry the request's destination; false when it cannot be had.
bool next_entry(ObjsetInfo* info)
{
    const int32_t index = info->texture_current;
    const uint8_t* offsets = info->texture_header + 12;
    const uint64_t from = u32_at(offsets + 4 * size_t(index));
    const uint64_t to = index + 1 < info->texture_count ? u32_at(offsets + 4 * size_t(index) + 4)
                                                        : info->texture_file.get_full_size();
    auto* chunk = to > from ? static_cast<uint8_t*>(module_heap_alloc(1, size_t(to - from), "TMP_TEXDATA", 16)) : nullptr;
    if (!chunk) return false;
    info->texture_chunk = chunk;
    File& file = info->texture_file;
    file.data = chunk;
    file.set_callback(kFileCallbackPiece, texset_on_texture, info);
    file.set_user_size(to - from);
    return true;
}

// A streamed header that will read back to back: entries right after the offset table, in
// increasing order, inside the member.
bool stream_offsets_hold(const ObjsetInfo* info)
{
    const uint32_t count = uint32_t(info->texture_count);
    const uint8_t* offsets = info->texture_header + 12;
    const uint64_t member = info->texture_file.get_full_size();
    uint64_t previous = 12 + 4 * uint64_t(count);
    if (count > 0 && u32_at(offsets) != previous) return false;
    for (uint32_t i = 1; i < count; ++i) {
        const uint64_t at = u32_at(offsets + 4 * size_t(i));
        if (at <= previous) return false;
        previous = at;
    }
    return count == 0 || previous < member;
}

}  // namespace

bool txhd_entry_fits(const uint8_t* entry, uint64_t bytes)
{
    if (bytes < 12) return false;
    const uint32_t levels = u32_at(entry + 4);
    if (levels == 0) return true;  // no levels: no texture, nothing read
    if (12 + 4 * uint64_t(levels) > bytes) return false;
    const uint64_t first = u32_at(entry + 12);
    if (first + 24 > bytes) return false;
    const uint64_t width = u32_at(entry + first + 4);
    const uint64_t height = u32_at(entry + first + 8);
    const uint32_t code = u32_at(entry + first + 12);
    if (width == 0 || height == 0 || width > 0x10000 || height > 0x10000) return false;
    const uint32_t per_face = u32_at(entry) == kCubeSignature ? levels / 6 : levels;
    const uint32_t used = u32_at(entry) == kCubeSignature ? per_face * 6 : levels;
    for (uint32_t j = 0; j < used; ++j) {
        const uint32_t level = per_face ? j % per_face : 0;
        const uint64_t at = u32_at(entry + 12 + 4 * size_t(j));
        const uint64_t w = std::max<uint64_t>(1, width >> std::min<uint32_t>(level, 63));
        const uint64_t h = std::max<uint64_t>(1, height >> std::min<uint32_t>(level, 63));
        if (at + 24 > bytes || level_bytes(code, w, h) > bytes - at - 24) return false;
    }
    return true;
}

void texset_on_header(void* user, void* chunk)
{
    auto* info = static_cast<ObjsetInfo*>(user);
    if (!info->object_data) {
        // The header came before the object file was taken in: the set is read again whole.
        info->texture_reread = true;
        info->texture_file.set_callback(kFileCallbackPiece, nullptr, nullptr);
        return;
    }
    if (info->object_data->texture_count == 0) {
        info->texture_file.set_callback(kFileCallbackPiece, nullptr, nullptr);
        return;
    }
    const uint32_t count = u32_at(static_cast<const uint8_t*>(chunk) + 4);
    const uint32_t available = info->object_data->texture_count;
    info->texture_header = static_cast<uint8_t*>(
        module_heap_alloc(1, 12 + 4 * size_t(count <= available ? count : 0) + 4, "TMP_TEXDATA_HEADER", 16));
    if (count > available || !info->texture_header) {
        // Not a set for these ids: every texture of the set stays without a GL name.
        info->texture_count = int32_t(available);
        info->texture_records = alloc_texture_list(available);
        stop_stream(info);
        module_heap_free(1, chunk);
        return;
    }
    info->texture_count = int32_t(count);
    std::memcpy(info->texture_header, chunk, 16);
    module_heap_free(1, chunk);
    if (count <= 1) {
        stop_stream(info);
        texset_on_offsets(info);
        return;
    }
    File& file = info->texture_file;
    file.data = info->texture_header + 16;
    file.set_callback(kFileCallbackPiece, [](void* u, void*) { texset_on_offsets(static_cast<ObjsetInfo*>(u)); }, info);
    file.set_user_size(uint64_t(count) * 4 - 4);
}

void texset_on_offsets(ObjsetInfo* info)
{
    texmgr_async_end(info->texture_header, 0);
    stop_stream(info);
    const uint32_t count = uint32_t(info->texture_count);
    info->texture_records = alloc_texture_list(count);
    info->texture_current = 0;
    if (!info->texture_records || count == 0) return;
    if (!stream_offsets_hold(info)) return;  // the entries stay without textures
    next_entry(info);
}

void texset_on_texture(void* user, void* chunk)
{
    auto* info = static_cast<ObjsetInfo*>(user);
    if (!info->object_data || !info->texture_records || chunk != info->texture_chunk) {
        stop_stream(info);
        return;
    }
    const int32_t index = info->texture_current;
    const uint64_t size = info->texture_file.user_size;
    texmgr_async_begin(chunk);
    if (txhd_entry_fits(info->texture_chunk, size))
        info->texture_records[index] =
            create_texture_from_txhd_entry(info->texture_chunk, size_t(size), texture_ids_of(info)[index]);
    module_heap_free(1, info->texture_chunk);
    info->texture_chunk = nullptr;
    stop_stream(info);
    info->texture_current = index + 1;
    if (info->texture_current >= info->texture_count) return;
    next_entry(info);
}

void texset_on_finish(void* user, void*)
{
    auto* info = static_cast<ObjsetInfo*>(user);
    File& file = info->texture_file;
    // The request's data is one of these blocks while an entry is being read.
    if (info->texture_chunk && file.data == info->texture_chunk) file.data = nullptr;
    if (info->texture_header && file.data == info->texture_header + 16) file.data = nullptr;
    module_heap_free(1, info->texture_chunk);
    module_heap_free(1, info->texture_header);
    info->texture_chunk = nullptr;
    info->texture_header = nullptr;
}

int32_t objset_create_textures(ObjsetInfo* info)
{
    // A set read from its file waits (1) for the file and the texture database.
    const auto* set = static_cast<const uint8_t*>(info->texture_file.get_data());
    if (!info->object_data) return info->texture_records ? 0 : 1;
    if (!info->texture_records && (!texdb_get_data() || !set)) return 1;
    // What the set's textures ask of the module heap is asked for its texture file.
    const ModuleHeapReading reading(info->texture_file.get_archive_name(), info->texture_file.get_name());
    uint32_t count = 0;
    if (info->texture_records) {
        if (info->object_data->texture_count == 0) return 0;
        count = uint32_t(info->texture_count);
    } else {
        const uint64_t size = info->texture_file.get_size();
        const uint32_t available = info->object_data->texture_count;
        if (available == 0) return 0;
        texmgr_async_end(set, 1);
        count = size >= 8 ? u32_at(set + 4) : 0;
        bool whole = size >= 12 && count <= available && 12 + 4 * uint64_t(count) <= size;
        for (uint32_t i = 0; whole && i < count; ++i) {
            const uint64_t at = u32_at(set + 12 + 4 * size_t(i));
            whole = at < size && txhd_entry_fits(set + at, size - at);
        }
        if (!whole) {
            // The set does not hold together: no textures for it, and it says so once.
            prj::print("%s: broken data, texture set refused\n",
                       info->texture_file.get_name() ? info->texture_file.get_name() : "texture set");
            count = available;
        }
        info->texture_count = int32_t(count);
        if (!whole || !create_textures_from_txhd(set, size_t(size), &info->texture_records, texture_ids_of(info))) {
            info->texture_records = alloc_texture_list(count);
            // A set without its textures is not what the game draws: named, and the run ends.
            objset_file_refused(info->texture_file, "refused: broken texture set");
        }
    }
    const uint32_t* ids = texture_ids_of(info);
    uint32_t unknown = 0, first_unknown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        info->texture_index.emplace_back(int32_t(ids[i]), int32_t(i));
        const TEXTURE* texture = info->texture_records ? info->texture_records[i] : nullptr;
        info->gl_textures.push_back(texture ? texture->gl_name : 0);
        if (texdb_get_data() && !texdb_holds(ids[i]) && unknown++ == 0) first_unknown = ids[i];
    }
    // The texture database lists every texture id: an id it lacks is named once here, and the
    // set's materials find their textures by the ids the file gives.
    if (unknown != 0)
        prj::print("%s: %u of %u texture ids are not in rom/objset/tex_db.bin (the first 0x%08X)\n",
                   objset_file_name(info).c_str(), unknown, count, first_unknown);
    std::sort(info->texture_index.begin(), info->texture_index.end());
    return 0;
}

std::string objset_file_name(const ObjsetInfo* info)
{
    std::string file = info->object_file.asked_path();
    if (file.rfind("./", 0) == 0) file.erase(0, 2);
    // A compacted set has given its file request back: the file the database names for it.
    if (file.empty()) {
        const char* object = objset_get_file_name(info->objset_id, 0);
        const char* archive = objset_get_file_name(info->objset_id, 2);
        if (!object) return "object set " + std::to_string(info->objset_id);
        file = std::string("rom/objset/") + (archive ? std::string(archive) + ":" + object : object);
    }
    return file;
}

namespace {

// The object file and the material whose shader name no program has, with the
// name's bytes outside printable ASCII written as \xNN.
void report_unknown_shader(const ObjsetInfo* info, const ObjectRecord* object, uint32_t material, const char* name)
{
    const std::string file = objset_file_name(info);
    std::string shown;
    for (const char* c = name; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(byte));
        shown += byte >= 0x20 && byte < 0x7F && byte != '\\' ? std::string(1, char(byte)) : std::string(hex);
    }
    prj::print("%s: material %u of %u of an object: no shader program is named \"%s\"; its draws bind none\n",
               file.c_str(), material, object->material_count, shown.c_str());
}

}  // namespace

void object_bind_materials(ObjsetInfo* info, ObjectRecord* object)
{
    auto* materials = qel::sl::relative_ptr_get<MaterialRecord>(&object->materials);
    for (uint32_t m = 0; materials && m < object->material_count; ++m) {
        MaterialRecord& material = materials[m];
        uint32_t marker;
        std::memcpy(&marker, material.shader_name + 4, 4);
        if (marker != kShaderIdMarker) {
            char name[sizeof(material.shader_name) + 1] = {};
            std::memcpy(name, material.shader_name, sizeof(material.shader_name));
            const int32_t id = find_shader_id(name);
            // A name no program has: named once here; its draws bind no program of their own.
            // A material without a name asks for none.
            if (id == kShaderNone && name[0] != '\0') report_unknown_shader(info, object, m, name);
            std::memcpy(material.shader_name, &id, 4);
            std::memcpy(material.shader_name + 4, &kShaderIdMarker, 4);
        }
        for (MaterialTextureSlot& slot : material.slots) {
            const uint32_t word = slot.texture;
            if (word == 0xFFFFFFFFu) continue;
            const auto key = std::make_pair(int32_t(word), INT32_MIN);
            const auto it = std::lower_bound(info->texture_index.begin(), info->texture_index.end(), key);
            if (it == info->texture_index.end() || it->first != int32_t(word)) continue;
            slot.texture = uint32_t(it->second) << 20 | (word & 0xFFFFF);
        }
    }
}
