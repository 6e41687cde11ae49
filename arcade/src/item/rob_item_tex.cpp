// The texture changes of fighter equipment: per item the replacements (filtered copies, texture
// pairs, word textures with printed texts), the lists handed to the fighter's display parts, and
// the stand-alone preview draw of an item.
#include <algorithm>
#include <cstring>

#include "arcade/src/item/rob_item.h"
#include "arcade/src/item/rob_item_view.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_disp.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/gl/ktgl.h"
#include "port/gl/ktgl_constants.h"

using namespace rob_item;

namespace {

// Builds the texture replacements of each item, hands them to display parts as packed id pairs,
// and frees the ones it made. build_item_textures stores a list per item in item_textures; the
// part methods append its ids to part_textures and pass the accumulated list on. The preview draw
// reads item_textures directly and leaves part_textures alone. Only entries marked owned are
// released, the others being borrowed from the texture lookup.
constexpr int32_t kMaxPaletteBones = 256;

// The source sits in the low 32 bits and the replacement in the high ones: 0x10 and 0x20 give
// 0x0000002000000010.
uint64_t pack(uint32_t source, uint32_t replacement) { return uint64_t(source) | (uint64_t(replacement) << 32); }

std::vector<uint64_t> packed(const std::vector<TexChange>& list)
{
    std::vector<uint64_t> out;
    out.reserve(list.size());
    for (const TexChange& c : list) out.push_back(pack(c.source, c.replacement));
    return out;
}

}  // namespace

// Clearing the list also drops the borrowed entries, so no pointer to a released texture stays
// behind in it.
void rob_item::release_owned(std::vector<RobItemTXHD>& list)
{
    for (RobItemTXHD& r : list)
        if (r.owned) release_texture(r.replacement);
    list.clear();
}

TEXTURE* rob_item::new_texture_copy(const TEXTURE* source)
{
    // The copy gets an id of its own. The caller owns it and must cope with null.
    return source ? copy_texture(create_texture_uid(kTextureIdUnique), source) : nullptr;
}

// ---- building the replacements ----

void RobItemWork::build_item_textures(int32_t item)
{
    if (item == 0) return;
    if (const RobItemTableEntry* entry = rob_item_entry(chara_id, item)) build_item_textures(item, entry);
}

void RobItemWork::build_item_textures(int32_t item, const RobItemTableEntry* entry)
{
    if (!entry) return;
    const uint32_t flags = entry->display_flags;
    const gm_itm::WordItemData* words = word_item(item);
    // An item that changes nothing gets no entry in item_textures, and set_part_textures then
    // leaves the display alone.
    if (!(flags & kChangesTextures) && !words) return;
    const EntryView v = view_of(entry);
    if (!v.block) return;

    std::vector<RobItemTXHD> list;
    if (flags & kTextureRecords) {
        for (uint32_t i = 0; i < v.record_count; ++i) {
            // With three records and two pairs, records 0 and 1 show the replacements of their
            // pairs and record 2 its own texture.
            const RobItemTextureRecord& rec = v.records[i];
            // With bit 2 record i shows the replacement of pair i; a record beyond the pairs
            // shows its own texture.
            const uint32_t id = (flags & kTexturesFromPairs) && i < v.texture_pair_count
                                    ? v.texture_pairs[i].replacement
                                    : rec.texture_id;
            TEXTURE* found = get_texture(id);
            if (!found) {
                if (const char* name = get_texture_name(id)) {
                    prj::print("Can't find texture [%s]\n", name);
                } else {
                    prj::print("Can't find texture [0x%08x]\n", id);
                }
                continue;
            }
            RobItemTXHD r{get_texture(rec.texture_id), found, false};
            // The colour tone is applied in place, so it needs a private copy; filtering the found
            // texture itself would alter it for all its other users.
            if (rec.flags & 1u) {
                // A copy of a texture that is not two-dimensional cannot be made: no change.
                TEXTURE* copy = new_texture_copy(found);
                if (!copy) continue;
                ImgfColorToneParams params;
                static_assert(sizeof(params) == sizeof(rec.params));
                std::memcpy(&params, rec.params, sizeof(params));
                imgf_request_color_tone(copy, copy, &params);
                r.replacement = copy;
                r.owned = true;
            }
            list.push_back(r);
        }
    } else if (flags & kTexturesFromPairs) {
        // Either lookup may find nothing. The entry is kept even so, and append_part_textures
        // reports and skips it.
        for (uint32_t i = 0; i < v.texture_pair_count; ++i)
            list.push_back({get_texture(v.texture_pairs[i].source), get_texture(v.texture_pairs[i].replacement), false});
    }

    // An item that only has word items reaches this point with an empty list.
    if (words) add_word_textures(*words, list);

    // An item built twice without a release keeps its first list; the new one goes again.
    if (!item_textures.try_emplace(item, std::move(list)).second) release_owned(list);
}

void RobItemWork::register_node_textures(int32_t item, const RobItemTableEntry* entry)
{
    if (!entry) return;
    const uint32_t flags = entry->display_flags;
    // Both flags are needed, since without kChangesTextures there may be no list to hand out.
    if (!(flags & kNodeTextures) || !(flags & kChangesTextures)) return;
    const EntryView v = view_of(entry);
    // Empty objects do not end this loop. prepare_textures calls in slot order, which fixes the
    // order of the items under each body part.
    for (uint32_t i = 0; i < v.pair_count; ++i)
        if (v.pairs[i].part != -1) node_texture_items[v.pairs[i].part].push_back(item);
}

// ---- handing the lists to the display ----

void RobItemWork::append_part_textures(int32_t item, int32_t part)
{
    // The part is used as an index without a check, so callers must have tested its range.
    auto it = item_textures.find(item);
    if (it == item_textures.end()) return;
    for (const RobItemTXHD& r : it->second) {
        if (r.source && r.replacement) {
            part_textures[part].push_back({r.source->id, r.replacement->id});
        } else {
            prj::print("rob_item : SET TEXTURE ERROR !! item no[%3d]\n", item);
        }
    }
}

void RobItemWork::hand_part_textures(RobDisp* disp, int32_t part, bool common)
{
    // The whole list of the part is sent, not just the newest item's share: two changes from one
    // item and one from the next give calls with two, then three entries.
    const std::vector<uint64_t> list = packed(part_textures[part]);
    if (common) {
        disp->set_item_list(list.data(), int32_t(list.size()));
    } else {
        disp->set_node_object(part, list.data(), int32_t(list.size()));
    }
}

void RobItemWork::set_part_textures(RobDisp* disp, int32_t item, int32_t part, bool common)
{
    // An item without a list causes no call to the display at all.
    if (!disp || part < 0 || part >= kRobItemDispParts || !item_textures.count(item)) return;
    append_part_textures(item, part);
    hand_part_textures(disp, part, common);
}

void RobItemWork::set_node_textures(RobDisp* disp, const std::vector<int32_t>& items, int32_t part, bool common)
{
    if (!disp || part < 0 || part >= kRobItemDispParts) return;
    // All items are gathered before the single hand-over. If none has a list, the part's current
    // list is still sent, even when empty.
    for (int32_t item : items) append_part_textures(item, part);
    hand_part_textures(disp, part, common);
}

// Touches only the lists kept here; the display is reset separately by clear_texture_list.
void RobItemWork::clear_part_textures()
{
    for (std::vector<TexChange>& list : part_textures) list.clear();
}

void RobItemWork::clear_texture_list(RobDisp* disp, int32_t part, bool common)
{
    if (!disp) return;
    if (common) {
        disp->set_item_list(nullptr, 0);
    } else {
        disp->set_node_object(part, nullptr, 0);
    }
}

// ---- release ----

void RobItemWork::release_textures()
{
    // Ids of released textures may still stand in part_textures, so prepare_textures clears those
    // lists as well.
    for (auto& [item, list] : item_textures) release_owned(list);
    item_textures.clear();
}

// ---- readers of the lists ----

void RobItemWork::texture_change_pairs(int32_t item, std::vector<TexChange>& out) const
{
    auto it = item_textures.find(item);
    if (it == item_textures.end()) return;
    // Incomplete pairs are dropped silently here, without the message of append_part_textures.
    for (const RobItemTXHD& r : it->second)
        if (r.source && r.replacement) out.push_back({r.source->id, r.replacement->id});
}

void RobItemWork::draw_item(int32_t item)
{
    // Nothing is built here: without an earlier build_item_textures the objects are entered with
    // no replacements.
    const EntryView v = view_of(worn_entry(chara_id, item));
    if (!v.block) return;
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // The GL layer keeps its matrices by columns.
    prj::vecmath::Matrix4f matrix(modelview);
    matrix.transpose();
    for (uint32_t i = 0; i < v.pair_count && v.pairs[i].object_id != -1; ++i)
        draw_item_object(v.pairs[i].object_id, matrix, item);
}

void RobItemWork::draw_item_object(int32_t object, const prj::vecmath::Matrix4f& matrix, int32_t item)
{
    std::vector<TexChange> changes;
    texture_change_pairs(item, changes);
    // The object manager takes at most its table's worth of replacements.
    if (changes.size() > size_t(kTextureChangeMax)) changes.resize(size_t(kTextureChangeMax));
    const std::vector<uint64_t> table = packed(changes);
    // The change must be set before the object is entered and is taken back at the end, or objects
    // entered later would inherit it.
    if (!table.empty()) set_object_texture_change(int32_t(table.size()), table.data());
    if (const SkinRecord* skin = objset_get_object_skin(object)) {
        // Every bone gets the same matrix, so the object is placed as one piece. A bone count
        // outside 0 to 256 enters nothing.
        if (skin->num_bone >= 0 && skin->num_bone <= kMaxPaletteBones) {
            const std::vector<prj::vecmath::Matrix4f> palette(size_t(skin->num_bone), matrix);
            entry_object_id_matrix(object, palette.data());
        }
    } else {
        // No matrix is passed on this path; the object relies on the current GL matrix, which
        // draw_item read for the skinned case.
        entry_object_id(object);
    }
    if (!table.empty()) set_object_texture_change(0, nullptr);
}
