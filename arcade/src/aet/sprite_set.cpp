// Sprite sets: one file per set, loaded on request and reference-counted. The archive form is
// streamed (the SPR part, the TXHD header, then one texture at a time); the plain form is read
// whole. Every size, count and offset of the file is checked before a block is sized from it.
#include <cmath>
#include <cstring>

#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite_db.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/prj_string.h"
#include "port/file.h"
#include "port/module_heap.h"
#include "port/platform_system.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

constexpr const char* kSprDir = "./rom/2d/";
constexpr uint64_t kSprHeaderSize = sizeof(SprSetHeader);
constexpr uint64_t kTxhdPrefix = 16;  // the TXHD bytes read with the SPR part
constexpr uint32_t kTextureIdBase = 0x1000;
constexpr int32_t kTempKind = 1;

int32_t read_i32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A table of count entries at an offset of the SPR part, inside it and aligned for its
// 32-bit fields. The offset of an empty table is still made relative: 0 or inside the part.
bool table_inside(int32_t offset, int32_t count, uint64_t entry, uint64_t size)
{
    if (count < 0) return false;
    if (count == 0) return offset >= 0 && uint64_t(offset) <= size;
    if (offset < int32_t(kSprHeaderSize) || uint64_t(offset) > size || offset % 4 != 0) return false;
    return uint64_t(count) <= (size - uint64_t(offset)) / entry;
}

// Every self-relative name field of a table is 0 or reaches a zero-terminated name inside the
// SPR part. Checked once the fields are relative: turning fields into relative ones writes
// into the part, which may move a name's terminator or a field of another table. Many fields
// may name one long name: `texts` finds the end of the part's texts once for them all.
bool names_inside(const uint8_t* spr, const prj::TextBlock& texts, int32_t table, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int64_t field = table + 4 * int64_t(i);
        const int32_t rel = read_i32(spr + field);
        if (rel == 0) continue;
        const int64_t at = field + rel;
        if (at < int64_t(kSprHeaderSize) || !texts.holds_text_at(uint64_t(at))) return false;
    }
    return true;
}

// Every name field of a table, as read from the file, is 0 or an offset inside the SPR part,
// so that turning it relative cannot overflow the field.
bool name_offsets_inside(const uint8_t* spr, uint64_t size, int32_t table, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = read_i32(spr + table + 4 * int64_t(i));
        if (at != 0 && (at < int32_t(kSprHeaderSize) || uint64_t(at) >= size)) return false;
    }
    return true;
}

void make_relative(uint8_t* base, int32_t* field)
{
    qel::sl::qel_relative_ptr_fixup_inst(field, base);
}

// The TXHD header: count n equal to the set's texture count, n offsets of which the first is
// the header's own size, ascending, the last before the end of the part.
bool txhd_valid(const uint8_t* txhd, uint64_t part_size, int32_t texture_count)
{
    const int32_t count = read_i32(txhd + 4);
    if (count != texture_count || count < 1) return false;
    const uint64_t header = 12 + 4 * uint64_t(count);
    if (uint64_t(read_i32(txhd + 12)) != header || header > part_size) return false;
    int64_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = read_i32(txhd + 12 + 4 * int64_t(i));
        if (at <= previous || uint64_t(at) >= part_size) return false;
        previous = at;
    }
    return true;
}

void cb_header(void* user, void* data) { static_cast<SPRSET*>(user)->on_header(data); }
void cb_spr(void* user, void* data) { static_cast<SPRSET*>(user)->on_spr(data); }
void cb_texture(void* user, void* data) { static_cast<SPRSET*>(user)->on_texture(data); }
void cb_finished(void* user, void* data) { static_cast<SPRSET*>(user)->on_whole_file(data); }
void cb_txhd(void* user, void*) { static_cast<SPRSET*>(user)->on_txhd(); }

// The file a set is read from, as the data path names it: its archive where there is one (or
// where neither is there), else the loose file.
std::string sprset_file(const std::string& file_name)
{
    std::string path = std::string(kSprDir) + file_name;
    const size_t bin = path.find(".bin");
    if (bin != std::string::npos) {
        const std::string archive = path.substr(0, bin) + ".farc" + path.substr(bin + 4);
        if (file_exists(archive.c_str()) || !file_exists(path.c_str())) path = archive;
    }
    return path.rfind("./", 0) == 0 ? path.substr(2) : path;
}

}  // namespace

SPRSET::SPRSET(uint32_t set_index)
    : index(set_index), header(nullptr), textures(nullptr), ref_count(0), ready(0), txhd_header(nullptr),
      texture_ids(nullptr), texture_data(nullptr), current_texture(0), header_kind_(0), streamed_(0), complete_(0),
      refused_(0), finished_(0), member_size_(0)
{
}

SPRSET::~SPRSET()
{
    ref_count = 0;
    release();
}

void SPRSET::load(const char* name)
{
    if (ref_count > 0) {
        ++ref_count;
        return;
    }
    ref_count = 1;
    file_name = name ? name : "";
    streamed_ = 0;
    complete_ = 0;
    refused_ = 0;
    finished_ = 0;
    member_size_ = 0;
    const std::string path = std::string(kSprDir) + file_name;
    std::string archive;
    const size_t bin = path.find(".bin");
    if (bin != std::string::npos) archive = path.substr(0, bin) + ".farc" + path.substr(bin + 4);
    if (!archive.empty() && file_exists(archive.c_str())) {
        free_load_buffers();
        file.set_callback(kFileCallbackFinished, cb_finished, this);
        file.set_callback(kFileCallbackReleased, nullptr, nullptr);
        if (file.load(archive.c_str(), file_name.c_str(), 1, false, false)) {
            file.set_callback(kFileCallbackPiece, cb_header, this);
            file.set_user_size(kSprHeaderSize);
        } else {
            refused_ = 1;
        }
    } else if (file_exists(path.c_str())) {
        file.set_callback(kFileCallbackFinished, cb_finished, this);
        if (!file.load_file(path.c_str(), 1)) refused_ = 1;
    } else {
        // Asking the file layer for a missing file would stop it for every later request.
        // A set that is never ready leaves its screens without their pictures: the run ends.
        // The run ends naming the file and the database that named it, as for a layout set.
        prj::print("SPRSET::load(): %s is missing.\n", path.c_str());
        refused_ = 1;
        const std::string missing = sprset_file(file_name);
        if (!platform_data_error_path())
            platform_file_hook(missing.c_str(), "missing; named by the sprite database rom/2d/spr_db.bin");
        file_report_missing(missing.c_str());
    }
    ready = 0;
}

void SPRSET::refuse(const char* why)
{
    prj::print("SPRSET::load(): %s: %s.\n", file_name.c_str(), why);
    refused_ = 1;
    if (streamed_) file.data = nullptr;  // ends the deliveries
    file.set_user_size(0);
    file.set_callback(kFileCallbackPiece, nullptr, nullptr);
}

void SPRSET::free_load_buffers()
{
    if (texture_data) module_heap_free(kTempKind, texture_data);
    texture_data = nullptr;
    delete[] texture_ids;
    texture_ids = nullptr;
    if (txhd_header) module_heap_free(kTempKind, txhd_header);
    txhd_header = nullptr;
    // Once streaming, the request's destination is one of the set's blocks, never its own.
    if (streamed_) file.data = nullptr;
    file.set_callback(kFileCallbackPiece, nullptr, nullptr);
    file.set_user_size(0);
}

bool SPRSET::take_spr_part(const uint8_t*, uint64_t size)
{
    uint8_t* spr = reinterpret_cast<uint8_t*>(header);
    SprSetHeader& h = *header;
    if (h.texture_count < 1 || h.sprite_count < 0 || h.sprite_count > 0x10000 || h.texture_count > 0x10000)
        return false;
    if (!table_inside(h.sprite_info, h.sprite_count, sizeof(SprInfo), size) ||
        !table_inside(h.texture_names, h.texture_count, 4, size) ||
        !table_inside(h.sprite_names, h.sprite_count, 4, size) ||
        !table_inside(h.sprite_attrs, h.sprite_count, sizeof(SprAttr), size))
        return false;
    const int32_t texture_names = h.texture_names;
    const int32_t sprite_names = h.sprite_names;
    // Each name field is made relative once: the two name tables must not share a field.
    if (h.sprite_count > 0 && texture_names < sprite_names + 4 * int64_t(h.sprite_count) &&
        sprite_names < texture_names + 4 * int64_t(h.texture_count))
        return false;
    if (!name_offsets_inside(spr, size, texture_names, h.texture_count) ||
        !name_offsets_inside(spr, size, sprite_names, h.sprite_count))
        return false;
    for (int32_t i = 0; i < h.texture_count; ++i)
        make_relative(spr, reinterpret_cast<int32_t*>(spr + texture_names + 4 * int64_t(i)));
    for (int32_t i = 0; i < h.sprite_count; ++i)
        make_relative(spr, reinterpret_cast<int32_t*>(spr + sprite_names + 4 * int64_t(i)));
    make_relative(spr, &h.sprite_info);
    make_relative(spr, &h.texture_names);
    make_relative(spr, &h.sprite_names);
    make_relative(spr, &h.sprite_attrs);
    const prj::TextBlock texts(spr, size);
    return names_inside(spr, texts, texture_names, h.texture_count) &&
           names_inside(spr, texts, sprite_names, h.sprite_count);
}

// ---- the stream steps ----

void SPRSET::on_header(void* data)
{
    // From here on the request's destination is always one of the set's own blocks.
    streamed_ = 1;
    member_size_ = file.get_full_size();
    SprSetHeader h;
    std::memcpy(&h, data, kSprHeaderSize);
    module_heap_free(kTempKind, data);
    file.data = nullptr;
    if (h.size < int32_t(kSprHeaderSize) || uint64_t(h.size) + kTxhdPrefix > member_size_ || h.texture_count < 1)
        return refuse("bad header");
    uint8_t* block = static_cast<uint8_t*>(module_heap_alloc(0, uint64_t(h.size) + kTxhdPrefix, "SPR_HEADER", 16));
    if (!block) return refuse("no memory");
    std::memcpy(block, &h, kSprHeaderSize);
    header = reinterpret_cast<SprSetHeader*>(block);
    header_kind_ = 0;
    file.data = block + kSprHeaderSize;
    file.set_user_size(uint64_t(h.size) + kTxhdPrefix - kSprHeaderSize);
    file.set_callback(kFileCallbackPiece, cb_spr, this);
}

void SPRSET::on_spr(void*)
{
    file.data = nullptr;
    const uint64_t spr_size = uint64_t(header->size);
    if (!take_spr_part(nullptr, spr_size)) return refuse("bad sprite tables");
    const uint8_t* txhd = reinterpret_cast<const uint8_t*>(header) + spr_size;
    const int32_t count = read_i32(txhd + 4);
    const uint64_t size = uint64_t(uint32_t(read_i32(txhd + 12)));
    if (count != header->texture_count || size != 12 + 4 * uint64_t(count) || spr_size + size > member_size_)
        return refuse("bad texture header");
    txhd_header = static_cast<uint8_t*>(module_heap_alloc(kTempKind, size, "TMP_TEXDATA_HEADER", 16));
    if (!txhd_header) return refuse("no memory");
    std::memcpy(txhd_header, txhd, kTxhdPrefix);
    if (header->texture_count < 2) return on_txhd();
    file.data = txhd_header + kTxhdPrefix;
    file.set_user_size(size - kTxhdPrefix);
    file.set_callback(kFileCallbackPiece, cb_txhd, this);
}

void SPRSET::on_txhd()
{
    file.data = nullptr;
    const uint64_t part = member_size_ - uint64_t(header->size);
    if (!txhd_valid(txhd_header, part, header->texture_count)) return refuse("bad texture offsets");
    const uint32_t count = uint32_t(header->texture_count);
    texture_ids = new uint32_t[count];
    for (uint32_t i = 0; i < count; ++i) texture_ids[i] = ((index | kTextureIdBase) << 16) | i;
    textures = static_cast<TEXTURE**>(module_heap_alloc(0, (count + 1) * sizeof(TEXTURE*), "TXHD", 16));
    if (!textures) return refuse("no memory");
    std::memset(textures, 0, (count + 1) * sizeof(TEXTURE*));
    current_texture = 0;
    on_texture(nullptr);
}

void SPRSET::on_texture(void*)
{
    const uint32_t count = uint32_t(header->texture_count);
    const uint8_t* offsets = txhd_header + 12;
    const auto entry_end = [&](uint32_t i) {
        return i + 1 < count ? uint64_t(uint32_t(read_i32(offsets + 4 * (i + 1)))) : member_size_ - uint64_t(header->size);
    };
    if (texture_data) {
        const uint64_t entry_size = entry_end(current_texture) - uint32_t(read_i32(offsets + 4 * current_texture));
        textures[current_texture] =
            create_texture_from_txhd_entry(texture_data, size_t(entry_size), texture_ids[current_texture]);
        module_heap_free(kTempKind, texture_data);
        texture_data = nullptr;
        file.data = nullptr;
        file.set_callback(kFileCallbackPiece, nullptr, nullptr);
        file.set_user_size(0);
        ++current_texture;
    }
    if (current_texture >= count) {
        complete_ = 1;
        return;
    }
    const uint64_t at = uint32_t(read_i32(offsets + 4 * current_texture));
    const uint64_t end = entry_end(current_texture);
    texture_data = static_cast<uint8_t*>(module_heap_alloc(kTempKind, end - at, "TMP_TEXDATA", 16));
    if (!texture_data) return refuse("no memory");
    file.data = texture_data;
    file.set_user_size(end - at);
    file.set_callback(kFileCallbackPiece, cb_texture, this);
}

void SPRSET::on_whole_file(void* data)
{
    // An archive member streamed to its end; or a member stored as it is, which the file layer
    // reads whole, and a plain file.
    if (streamed_ || refused_ || !data) return;
    const uint64_t size = file.get_size();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < kSprHeaderSize) return refuse("too short");
    const int32_t spr_size = read_i32(bytes + 4);
    if (spr_size < int32_t(kSprHeaderSize) || uint64_t(spr_size) + kTxhdPrefix > size) return refuse("bad header");
    uint8_t* block = static_cast<uint8_t*>(module_heap_alloc(0, uint64_t(spr_size), file_name.c_str(), 16));
    if (!block) return refuse("no memory");
    std::memcpy(block, bytes, size_t(spr_size));
    header = reinterpret_cast<SprSetHeader*>(block);
    header_kind_ = 0;
    if (!take_spr_part(nullptr, uint64_t(spr_size))) return refuse("bad sprite tables");
    if (!txhd_valid(bytes + spr_size, size - uint64_t(spr_size), header->texture_count))
        return refuse("bad texture header");
    const uint32_t count = uint32_t(header->texture_count);
    texture_ids = new uint32_t[count];
    for (uint32_t i = 0; i < count; ++i) texture_ids[i] = ((index | kTextureIdBase) << 16) | i;
    create_textures();
    delete[] texture_ids;
    texture_ids = nullptr;
    complete_ = 1;
}

bool SPRSET::create_textures()
{
    const uint8_t* data = static_cast<const uint8_t*>(file.get_data());
    if (!data || !header || !texture_ids) return false;
    const uint64_t size = file.get_size();
    if (size < uint64_t(header->size)) return false;
    return create_textures_from_txhd(data + header->size, size_t(size - uint64_t(header->size)), &textures,
                                     texture_ids) != nullptr;
}

bool SPRSET::release_textures()
{
    if (!textures) return false;
    release_texture_list(textures);
    textures = nullptr;
    return true;
}

bool SPRSET::is_loading()
{
    if (ready) return false;
    if (file.is_busy()) return true;
    check_read();
    if (ref_count == 0 || finished_) return false;
    finished_ = 1;
    free_load_buffers();
    file.close(true);
    ready = 1;
    return true;
}

void SPRSET::check_read()
{
    if (ready || ref_count == 0 || finished_ || file.is_busy() || (complete_ && !refused_)) return;
    finished_ = 1;
    free_load_buffers();
    file.close(true);
    // A missing or refused file leaves the set not ready, and nobody waits for it.
    if (!refused_) prj::print("SPRSET::load(): %s: incomplete.\n", file_name.c_str());
    file_fatal_data_error(sprset_file(file_name).c_str(), "refused: broken sprite set");
    release_textures();
    if (header) module_heap_free(header_kind_, header);
    header = nullptr;
}

void SPRSET::release()
{
    if (ref_count > 1) {
        --ref_count;
        return;
    }
    free_load_buffers();
    file.close(true);
    release_textures();
    if (header) module_heap_free(header_kind_, header);
    header = nullptr;
    file_name.clear();
    ready = 0;
    ref_count = 0;
    streamed_ = 0;
    complete_ = 0;
    refused_ = 0;
    finished_ = 0;
}

// ---- tables ----

const SprInfo* SPRSET::sprite_info(int32_t sprite) const
{
    if (!header || sprite < 0 || sprite >= header->sprite_count) return nullptr;
    return qel::sl::relative_ptr_get<const SprInfo>(&header->sprite_info) + sprite;
}

const SprAttr* SPRSET::sprite_attr(int32_t sprite) const
{
    if (!header || sprite < 0 || sprite >= header->sprite_count) return nullptr;
    return qel::sl::relative_ptr_get<const SprAttr>(&header->sprite_attrs) + sprite;
}

TEXTURE* SPRSET::texture(int32_t number) const
{
    if (!header || !textures || number < 0 || number >= header->texture_count) return nullptr;
    return textures[number];
}

const char* SPRSET::texture_name(int32_t number) const
{
    if (!header || number < 0 || number >= header->texture_count) return nullptr;
    const int32_t* table = qel::sl::relative_ptr_get<const int32_t>(&header->texture_names);
    return qel::sl::relative_ptr_get<const char>(table + number);
}

const char* SPRSET::sprite_name(int32_t sprite) const
{
    if (!header || sprite < 0 || sprite >= header->sprite_count) return nullptr;
    const int32_t* table = qel::sl::relative_ptr_get<const int32_t>(&header->sprite_names);
    return qel::sl::relative_ptr_get<const char>(table + sprite);
}

// ---- the manager's set side ----

uint64_t spr_set_slot_bytes(uint64_t sets)
{
    // The set, and a node of the ordered map: its links and colour, and the pair.
    return sets * (sizeof(SPRSET) + sizeof(std::pair<const uint32_t, SPRSET*>) + 4 * sizeof(void*));
}

void SprMgr::init(int32_t count)
{
    // A set for each of the database's: the database's read counted them with its indexes, and
    // refused a database whose sets the module heap could not hold.
    for (int32_t i = 0; i < count; ++i)
        if (!sets_.count(uint32_t(i))) sets_[uint32_t(i)] = new SPRSET(uint32_t(i));
    const ScreenMode* mode = get_screen_mode();
    viewport_mode_ = mode->mode;
    viewport_[0] = 0.0f;
    viewport_[1] = 0.0f;
    viewport_[2] = float(mode->width);
    viewport_[3] = float(mode->height);
    aspect_ = mode->height ? float(mode->width) / float(mode->height) : 0.0f;
}

SPRSET* SprMgr::get_set(uint32_t index)
{
    auto it = sets_.find(index);
    return it == sets_.end() ? nullptr : it->second;
}

void SprMgr::load_set(uint32_t index, const char* file_name)
{
    if (SPRSET* set = get_set(index)) set->load(file_name);
}

void SprMgr::release_set(uint32_t index)
{
    if (SPRSET* set = get_set(index)) set->release();
}

bool SprMgr::is_set_loading(uint32_t index)
{
    SPRSET* set = get_set(index);
    return set && set->is_loading();
}

void SprMgr::check_set_read(uint32_t index)
{
    if (SPRSET* set = get_set(index)) set->check_read();
}

bool SprMgr::is_set_ready(uint32_t index)
{
    SPRSET* set = get_set(index);
    return set && set->ready;
}

void SprMgr::release_all()
{
    for (auto& entry : sets_) entry.second->release();
    for (auto& entry : sets_) delete entry.second;
    sets_.clear();
}

SPRSET* SprMgr::ready_set_of(int32_t id)
{
    if (id == -1) return nullptr;
    SPRSET* set = get_set((uint32_t(id) >> 16) & 0xFFF);
    return set && set->ready ? set : nullptr;
}

void SprMgr::get_sprite_rect(int32_t id, int32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    SPRSET* set = ready_set_of(id);
    if (!set) return;
    if ((uint32_t(id) >> 28) == 1) {
        if (const TEXTURE* t = set->texture(id & 0xFFFF)) {
            out[2] = t->width;
            out[3] = t->height;
        }
        return;
    }
    if (const SprInfo* info = set->sprite_info(id & 0xFFFF)) {
        out[0] = prj::truncate_to_int32(info->x);
        out[1] = prj::truncate_to_int32(info->y);
        out[2] = prj::truncate_to_int32(info->width);
        out[3] = prj::truncate_to_int32(info->height);
    }
}

const char* SprMgr::get_sprite_name(int32_t id)
{
    SPRSET* set = ready_set_of(id);
    if (!set) return nullptr;
    return (uint32_t(id) >> 28) == 1 ? set->texture_name(id & 0xFFFF) : set->sprite_name(id & 0xFFFF);
}

int32_t SprMgr::get_sprite_attr(int32_t id)
{
    SPRSET* set = ready_set_of(id);
    if (!set || (uint32_t(id) >> 28) == 1) return 0;
    const SprAttr* attr = set->sprite_attr(id & 0xFFFF);
    return attr ? attr->attr : 0;
}

int32_t SprMgr::get_sprite_resolution_mode(int32_t id)
{
    if ((uint32_t(id) >> 28) == 1) return 9;
    SPRSET* set = ready_set_of(id);
    const SprAttr* attr = set ? set->sprite_attr(id & 0xFFFF) : nullptr;
    return attr ? attr->resolution_mode : 9;
}

TEXTURE* SprMgr::get_texture(int32_t id)
{
    SPRSET* set = ready_set_of(id);
    if (!set) return nullptr;
    if ((uint32_t(id) >> 28) == 1) return set->texture(id & 0xFFFF);
    const SprInfo* info = set->sprite_info(id & 0xFFFF);
    return info ? set->texture(info->texture) : nullptr;
}

int32_t SprMgr::get_sprite_count(uint32_t index)
{
    SPRSET* set = get_set(index);
    return set && set->header ? set->header->sprite_count : 0;
}

int32_t SprMgr::get_texture_count(uint32_t index)
{
    SPRSET* set = get_set(index);
    return set && set->header ? set->header->texture_count : 0;
}

void SprMgr::dump_sets()
{
    for (auto& entry : sets_) {
        SPRSET* s = entry.second;
        prj::print("ID:%2d FNAME:%30s READY:%1d REFERENCE:%2d ADRESS:%p\n", int32_t(s->index),
                   s->file.get_name() ? s->file.get_name() : "", int32_t(s->ready), s->ref_count,
                   static_cast<void*>(s));
    }
}
