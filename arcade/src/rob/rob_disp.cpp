// The fighter display: the colour and tint of a fighter, its light, and "ROB_DISP", which keeps
// the display parts in step with the simulation and lights the fighters every frame.
#include "arcade/src/rob/rob_disp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/effect/effect_fog_ring.h"
#include "arcade/src/effect/effect_splash.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/objset/merged_mesh.h"
#include "arcade/src/objset/skin_disp.h"
#include "arcade/src/objset/skin_palette.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shadow.h"
#include "port/gl/ktgl.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/gl/ogl_buffer_object.h"
#include "sl/qel_sl_relative_ptr.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/render/light.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/item/rob_item_view.h"

namespace {

// Turns the fighters' simulation state into drawn skinned parts, shadows, colours and light.
// TaskRobDisp::init fills each fighter's RobDisp from its skeleton, costume and equipment; ctrl
// advances the parts, and disp sets colour and light before it draws. In a RobDisp, part 0 takes
// the whole-body object, parts 1 to 14 the body and 15 to 30 the items. rebuild merges eligible
// parts into shadow casters, which draw_parts enters after the parts themselves. RobTintProgram
// works out a tint that RobDisp::disp applies as a diffuse override.
float g_neutral_color[4];
// The stage shows the fighters in its reflection and in its refraction.
uint8_t g_stage_reflect = 0;
uint8_t g_stage_refract = 0;
float g_drink_color[4];

// Character 20's three tint steps by costume 0 to 3.
const RobTintStep kTintSteps[4][3] = {
    {{{1.0f, 0.8f, 0.8f}, {1.0f, 1.0f, 1.0f}, 7.0f},
     {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 60.0f},
     {{0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.1f}, 7.0f}},
    {{{0.75f, 0.85f, 1.0f}, {1.0f, 1.0f, 1.0f}, 7.0f},
     {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 60.0f},
     {{0.0f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.4f}, 7.0f}},
    {{{0.8f, 0.8f, 0.8f}, {1.0f, 1.0f, 1.0f}, 7.0f},
     {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 60.0f},
     {{0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f}, 7.0f}},
    {{{0.95f, 1.0f, 0.6f}, {1.0f, 1.0f, 1.0f}, 7.0f},
     {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 60.0f},
     {{0.0f, 0.0f, 0.0f}, {0.25f, 0.3f, 0.0f}, 7.0f}},
};
constexpr int32_t kTintChara = 20;

void copy3(float* out, const float* in)
{
    for (int i = 0; i < 3; ++i) out[i] = in[i];
}

// The fighter's light and the other player's, in light set 0.
void light_fighter(RobImpl* rob)
{
    LightSet* set = get_light_set(0);
    Light* five = get_light(set, 5);
    Light* six = get_light(set, 6);
    // A fighter whose display is not set up yet switches off both lights, including the one the
    // other player may use.
    if (!rob->disp_ready) {
        light_set_diffuse(five, 0.0f, 0.0f, 0.0f, 0.0f);
        light_set_diffuse(six, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    Light* light = six;
    if (rob->player_index == 0) {
        // Player 0 takes light 5 and darkens light 6; any other player takes light 6 and leaves 5
        // alone. Drawn in that order, player 1 lights 6 again after player 0 cleared it, and with
        // player 0 alone it stays dark.
        light_set_diffuse(six, 0.0f, 0.0f, 0.0f, 0.0f);
        light = five;
    }
    light_set_type(light, 3);
    // Without its bone the fighter stays dark.
    const MotMat4* bone = rob->motion ? rob->motion->get_bone_matrix(13) : nullptr;
    if (!bone) {
        light_set_diffuse(light, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    float light0[3] = {};
    light_get_position(get_light(set, 0), light0);
    const RobFighterLight l = rob_fighter_light(rob->chara_id, bone->m, light0);
    light_set_position(light, l.position[0], l.position[1], l.position[2]);
    light_set_spot_direction(light, l.direction[0], l.direction[1], l.direction[2]);
    light_set_diffuse(light, 1.0f, 1.0f, 1.0f, l.intensity);
}

}  // namespace

// ---- the display model ----

bool is_one_skin_costume(int32_t costume) { return costume == 14; }

// Costumes 0 to 12 index one_skin_objects, while 13 and 14 map to plain_objects 0 and 1. A missing
// row or a costume outside 0 to 14 gives -1.
int32_t rob_one_skin_object(const RobCharaData* row, int32_t costume)
{
    if (!row || costume < 0 || costume > 14) return -1;
    return costume < 13 ? row->one_skin_objects[costume] : row->plain_objects[costume - 13];
}

RobDisp::RobDisp() : parts(new SkinDisp[kRobDispParts])
{
    for (int32_t n = 0; n < kRobDispParts; ++n) parts[n].set_owner(this);
    reset();
}

RobDisp::~RobDisp() { reset(); }

// Returns the display to its empty state and frees the merged casters. The starting disp_flags of
// 5 hold bit 0, which adds the shadow flag in rob_disp_entry_flags, and bit 2, which lets disp
// report the shadow position. part_flags and the tint are not touched here.
void RobDisp::reset()
{
    release_merged();
    nodes = nullptr;
    bone_matrices = nullptr;
    node_count = matrix_count = 0;
    for (int32_t n = 0; n < kRobDispParts; ++n) parts[n].clear();
    one_skin = 0;
    shadow_slot = -1;
    disp_flags = 5;
    time_stop = 0;
    held_textures.clear();
    held_object = -1;
    held_part = -1;
    held_hand = 0;
}

// Begins with a full reset, so it has to run before the parts, the shadow slot or the held item
// are set; anything set earlier is lost.
void RobDisp::set_skeleton(Node* skeleton, uint32_t count, uint32_t matrices)
{
    reset();
    nodes = skeleton;
    node_count = skeleton ? count : 0;
    matrix_count = skeleton ? matrices : 0;
    // The first node's matrix pointer is used as the start of the whole bone matrix array, which
    // disp and draw_parts then index by bone number.
    bone_matrices = skeleton && count ? skeleton[0].matrix : nullptr;
    for (int32_t n = 0; n < kRobDispParts; ++n) {
        parts[n].reset(uint64_t(n));
        part_flags[n] = 0;
    }
    entry_value = 0.0f;
}

// Picks the range of parts that update_parts steps through: part 0 alone, or parts 1 to 30.
void RobDisp::set_one_skin(bool on)
{
    one_skin = on ? 1 : 0;
    first_part = on ? 0 : 1;
    part_count = on ? 1 : 30;
}

void RobDisp::set_one_skin_object(int32_t object) { set_part(object, 0); }

void RobDisp::set_part(int32_t object, int32_t n)
{
    // Without a skeleton the call does nothing, so parts set before set_skeleton are not built.
    if (n < 0 || n >= kRobDispParts || !nodes) return;
    parts[n].prepare_build(n);
    parts[n].build(object, nodes, node_count, matrix_count);
    parts[n].visible = 1;
}

// A number outside 1 to 14 does not leave the part alone: the part is built with object -1,
// provided the number is a valid part at all.
void RobDisp::set_body_part(int32_t n, int32_t object) { set_part(n >= 1 && n <= 14 ? object : -1, n); }

void RobDisp::set_item_part(int32_t n, int32_t object) { set_part(n >= 15 && n <= 30 ? object : -1, n); }

// The item's own part is built but hidden, and draw_held_item draws the held object in its place.
// Hiding comes last because set_part makes the part visible. With a number outside the item range
// held_object becomes -1, which stops the drawing.
void RobDisp::set_item_part_ex(int32_t n, int32_t object, int32_t held)
{
    const bool item = n >= 15 && n <= 30;
    held_object = item ? held : -1;
    held_part = n;
    set_part(item ? object : -1, n);
    set_node_shown(n, 0);
}

// The list is copied, so the caller's array need not outlive the call. A null list or a count of
// zero leaves no replacements.
void RobDisp::set_item_list(const uint64_t* list, int32_t count)
{
    held_textures.clear();
    if (list && count > 0) held_textures.assign(list, list + count);
}

// Passes texture changes to the part; the object itself is left as built. A part number out of
// range is ignored, as in the setters that follow.
void RobDisp::set_node_object(int32_t n, const uint64_t* list, int32_t count)
{
    if (SkinDisp* p = get_part(n)) p->set_texture_changes(count, list);
}

void RobDisp::set_node_value(int32_t n, int32_t value)
{
    if (SkinDisp* p = get_part(n)) p->set_colour_disabled(value);
}

void RobDisp::set_node_points_a(int32_t n, const float* scale, const float* offset)
{
    if (SkinDisp* p = get_part(n)) p->set_colour1(scale, offset);
}

void RobDisp::set_node_points_b(int32_t n, const float* scale, const float* offset)
{
    if (SkinDisp* p = get_part(n)) p->set_colour2(scale, offset);
}

void RobDisp::set_node_transform(int32_t n, const float* position, const float* rotation, const float* scale)
{
    if (SkinDisp* p = get_part(n)) p->set_null_transforms(position, rotation, scale);
}

void RobDisp::set_node_shown(int32_t n, uint8_t shown)
{
    if (n >= 0 && n < kRobDispParts) parts[n].visible = shown;
}

int32_t RobDisp::get_node_object(int32_t n) const
{
    return n >= 0 && n < kRobDispParts ? parts[n].object_id : -1;
}

SkinDisp* RobDisp::get_part(int32_t n) { return n >= 0 && n < kRobDispParts ? &parts[n] : nullptr; }

namespace {
// The sense is inverted: on clears the bit and off sets it. The bits are thus exclusions or
// exceptions, and the zeros stored by set_skeleton mean that none applies.
void set_flag_bit(uint32_t* flags, int32_t n, uint32_t bit, bool on)
{
    if (n < 0 || n >= kRobDispParts) return;
    if (on) {
        flags[n] &= ~bit;
    } else {
        flags[n] |= bit;
    }
}
}  // namespace

// While the bit is set, the part gets no shadow flags of its own and rebuild leaves it out of the
// merged casters.
void RobDisp::set_part_hidden1(int32_t n, bool on) { set_flag_bit(part_flags, n, 0x1u, on); }
// While the bit is set, the part is entered without the stage's 0x100 and 0x400 flags.
void RobDisp::set_part_hidden2(int32_t n, bool on) { set_flag_bit(part_flags, n, 0x2u, on); }
// While the bit is set, the part casts its own shadow and is not merged. rebuild also sets it for
// parts with too many bones but does not clear it; set_skeleton does, and so does a call with on.
void RobDisp::set_part_hidden4(int32_t n, bool on) { set_flag_bit(part_flags, n, 0x4u, on); }

// Only players 0 and 1 have a slot; a higher number becomes -1, which disp takes as no shadow
// slot.
void RobDisp::set_shadow_slot(int32_t player) { shadow_slot = player < 2 ? player : -1; }

void RobDisp::update_parts()
{
    // A time stop freezes the parts in their last pose, while disp goes on drawing them.
    if (time_stop) return;
    for (int32_t n = first_part; n < first_part + part_count && n < kRobDispParts; ++n) parts[n].update();
}

void RobDisp::reset_parts()
{
    // Settles all parts, including those outside the range that update_parts covers.
    for (int32_t n = 0; n < kRobDispParts; ++n) parts[n].settle();
}

namespace {

// The bone palette of the merged shadow casters, shared by both fighters and every merged draw.
prj::vecmath::Matrix4f* merged_palette()
{
    // Built and zeroed once, on first use. Each merged draw then overwrites it with the bones of
    // the fighter being drawn, so its contents do not carry over between fighters.
    static prj::vecmath::Matrix4f* palette = [] {
        static prj::vecmath::Matrix4f matrices[SKIN_MAX_NUM_BONE];
        for (prj::vecmath::Matrix4f& m : matrices) m.set_zero();
        return matrices;
    }();
    return palette;
}

// The bones whose heights decide the shadow floor.
constexpr int32_t kFloorBones[5] = {0, 131, 137, 73, 102};

}  // namespace

void RobDisp::draw_parts()
{
    if (one_skin) {
        // Part 0 casts its shadow directly, so the flags come from the shadow slot, and neither
        // part_flags nor the merged casters play a role.
        set_object_entry_flags(rob_disp_entry_flags(shadow_slot, uint32_t(disp_flags)));
        for (int32_t n = first_part; n < first_part + part_count && n < kRobDispParts; ++n) parts[n].disp();
        set_object_entry_flags(0);
        return;
    }
    for (int32_t n = 1; n < kRobDispParts; ++n) {
        // Flags are worked out per part, because a part with extension data or the 0x4 bit must
        // cast its own shadow while the others rely on the merged casters.
        set_object_entry_flags(rob_disp_part_entry_flags(part_flags[n], parts[n].ex_data != nullptr));
        parts[n].disp();
    }
    if (!merged_objects.empty() && merged_skin && bone_matrices) {
        prj::vecmath::Matrix4f* palette = merged_palette();
        // The palette must be calculated before the entries below, which all take it instead of
        // individual part matrices.
        skin_calc_matrix_palette(merged_skin, bone_matrices, int32_t(matrix_count), nullptr, 0, palette);
        // Shadow casters only: not entered into the colour passes.
        set_object_entry_flags(0x80000005u);
        for (size_t i = 0; i < merged_objects.size(); ++i)
            entry_object_simple(merged_objects[i], nullptr, 0, i < merged_buffers.size() ? merged_buffers[i] : nullptr,
                                nullptr, palette);
    }
    // Cleared so that objects entered afterwards do not inherit the last part's flags.
    set_object_entry_flags(0);
}

// Gives the held object's place in the world, or false if nothing is held or the bone is not
// found, in which case out is not written. held_hand 1 and 2 choose a hand bone with a fixed
// offset; any other value uses the default bone with no offset.
bool RobDisp::held_item_matrix(prj::vecmath::Matrix4f* out)
{
    if (held_object == -1 || held_part == -1) return false;
    SkinDisp* part = get_part(held_part);
    if (!part) return false;
    prj::vecmath::Matrix4f offset;
    offset.set_identity();
    const char* bone_name = "j_1_hyoutan_000wj";
    if (held_hand == 1) {
        offset.translate(0.0f, 0.0f, 0.082f);
        offset.rotate_z(-3.132866f);
        offset.rotate_x(-1.5707964f);
        bone_name = "kl_te_r_wj";
    } else if (held_hand == 2) {
        offset.translate(0.0f, 0.0015f, -0.0812f);
        offset.rotate_z(-3.132866f);
        offset.rotate_x(0.5934119f);
        bone_name = "kl_te_l_wj";
    }
    const Node* bone = part->find_bone(bone_name);
    if (!bone || !bone->matrix) return false;
    // The bone stands on the left, so the offset acts in the bone's own axes and follows the hand
    // as it turns.
    out->mul(*bone->matrix, offset);
    return true;
}

void RobDisp::draw_held_item()
{
    prj::vecmath::Matrix4f world;
    if (!held_item_matrix(&world)) return;
    glPushMatrix();
    // The matrix is stored by rows, with the translation in elements 3, 7 and 11, hence the
    // transposing call.
    glMultTransposeMatrixf(world.data());
    const bool replace = !held_textures.empty();
    // The replacement is global to object entry, so it is set just before the held object and
    // removed right after; otherwise later objects would be drawn with these textures.
    if (replace) set_object_texture_change(int32_t(held_textures.size()), held_textures.data());
    entry_object_id(held_object);
    if (replace) set_object_texture_change(0, nullptr);
    glPopMatrix();
}

// Reports the fighter to the shadow, then sets the global entry state, draws, and puts that state
// back. Anything added between must keep this pairing, since later objects are entered with
// whatever is left.
void RobDisp::disp()
{
    if (shadow_slot != -1 && (disp_flags & 0x4) && bone_matrices && matrix_count > 0) {
        // The fighter's point for the shadow, and how low it lies: bones beyond the skeleton
        // are left out of the lowest height.
        const float* root = bone_matrices[0].data();
        const float point[3] = {root[3], root[7], root[11]};
        float heights[5];
        for (int i = 0; i < 5; ++i)
            heights[i] = uint32_t(kFloorBones[i]) < matrix_count ? bone_matrices[kFloorBones[i]].data()[7] : 1.0f;
        if (Shadow* shadow = get_shadow()) {
            shadow->set_chara_position(shadow_slot, point);
            shadow->set_caster_offset(shadow_slot, rob_disp_shadow_floor(heights));
        }
    }
    if (shadow_slot != -1) set_object_entry_mode(shadow_slot);
    set_object_entry_flags(rob_disp_entry_flags(shadow_slot, uint32_t(disp_flags)));
    glPushMatrix();

    float saved_color[4];
    get_object_color(saved_color);
    set_object_color(color);
    set_object_shade_value(entry_value);
    // A negative first component stands for no tint; RobTintProgram::update writes -1 for
    // characters that have none.
    if (tint.current[0] >= 0.0f) {
        const float override_color[4] = {tint.current[0], tint.current[1], tint.current[2], 1.0f};
        set_object_diffuse_override(override_color, true);
    }

    draw_held_item();
    draw_parts();

    // The object colour returns to the saved value, whereas shade value, override, flags and mode
    // go back to fixed defaults.
    set_object_color(saved_color);
    set_object_shade_value(0.0f);
    set_object_diffuse_override(nullptr, false);
    set_object_entry_flags(0);
    glPopMatrix();
    set_object_entry_mode(0);
}

// Leaves both lists empty and the skin pointer null, so reset, rebuild and the destructor can call
// it one after another without freeing anything twice.
void RobDisp::release_merged()
{
    for (VertexBuffer* vb : merged_buffers) {
        free_vertex_buffer(*vb);
        delete vb;
    }
    merged_buffers.clear();
    for (ObjectRecord* o : merged_objects) free_merged_object(o);
    merged_objects.clear();
    free_merged_skin(merged_skin);
    merged_skin = nullptr;
}

// Merges the parts' shadow geometry so that fewer casters are entered. It has to run again after
// parts or their flags change, since the merged objects are made from the records found at this
// moment.
void RobDisp::rebuild()
{
    release_merged();
    if (!parts) return;
    // Eligible: a body or item part with a skinned object, no extension data, and neither
    // "no shadow" nor "own shadow".
    bool eligible[kRobDispParts] = {};
    const ObjectRecord* objects[kRobDispParts] = {};
    const SkinRecord* skins[kRobDispParts] = {};
    std::vector<const SkinRecord*> eligible_skins;
    for (int32_t n = 1; n < kRobDispParts; ++n) {
        const int32_t id = parts[n].object_id;
        // The mask 0x5 covers the bits for no shadow and for own shadow. Bit 0x2 concerns only the
        // stage flags and does not prevent merging.
        if (id == -1 || (part_flags[n] & 0x5u)) continue;
        objects[n] = objset_get_object(id);
        skins[n] = objset_get_object_skin(id);
        if (!objects[n] || !skins[n] || skins[n]->ex_data != 0) continue;
        eligible[n] = true;
        eligible_skins.push_back(skins[n]);
    }
    // The old casters are already released here, so a fighter with no eligible part ends up with
    // none.
    if (eligible_skins.empty()) return;
    merged_skin = merge_skins(int32_t(eligible_skins.size()), eligible_skins.data());
    if (!merged_skin) return;

    std::vector<int32_t> bones[kRobDispParts];
    for (int32_t n = 1; n < kRobDispParts; ++n) {
        if (!eligible[n]) continue;
        MergeBoneSet used;
        // Bones are collected against the merged skin, so the sets of different parts can be
        // compared and joined when the groups are formed.
        merge_collect_bones(used, 1, &objects[n], &skins[n], merged_skin);
        bones[n].assign(used.begin(), used.end());
    }
    const RobShadowGroups groups = rob_disp_group_shadow_parts(bones, eligible);
    // These parts belong to no group; the bit makes draw_parts enter them with shadow flags
    // instead, so their shadow is not lost.
    for (int32_t n : groups.own_shadow) part_flags[n] |= 0x4u;
    for (const std::vector<int32_t>& group : groups.groups) {
        std::vector<const ObjectRecord*> members;
        std::vector<const SkinRecord*> member_skins;
        for (int32_t n : group) {
            members.push_back(objects[n]);
            member_skins.push_back(skins[n]);
        }
        ObjectRecord* merged = merge_objects(int32_t(members.size()), members.data(), member_skins.data(), merged_skin);
        if (merged) merged_objects.push_back(merged);
    }
    for (ObjectRecord* o : merged_objects) {
        auto* vb = new VertexBuffer();
        vb->init();
        const auto* mesh = qel::sl::relative_ptr_get<const MeshRecord>(&o->meshes);
        if (mesh) objset_build_vertex_buffer(vb, mesh);
        // A buffer is stored even when the object has no mesh, because draw_parts pairs buffers
        // and objects by index.
        merged_buffers.push_back(vb);
    }
}

namespace {

// A null item list counts as not having the item, whatever the count says.
bool chara_has_item(int32_t chara, int32_t item)
{
    const Auth3dItem* items = gm_itm_auth_3d_list(chara);
    const int64_t count = gm_itm_auth_3d_count(chara);
    for (int64_t i = 0; items && i < count; ++i)
        if (items[i].id == item) return true;
    return false;
}

// The table entry of an item that the character has among its items; null otherwise.
const RobItemTableEntry* chara_item_entry(int32_t chara, int32_t item)
{
    return chara_has_item(chara, item) ? rob_item_entry(chara, item) : nullptr;
}

// Calls f with each object of the entry, up to its first empty object.
template <typename F>
void each_item_object(const RobItemTableEntry* entry, F f)
{
    const rob_item::EntryView v = rob_item::view_of(entry);
    // A -1 ends the list early, so entries after it are not visited even if pair_count is larger.
    for (uint32_t i = 0; i < v.pair_count && v.pairs[i].object_id != -1; ++i) f(v.pairs[i].object_id);
}

}  // namespace

// Hides every item part that currently shows one of the item's objects. Body parts are not
// searched, and nothing happens when the character does not have the item.
void RobDisp::equip_part_objects(int32_t chara, int32_t item)
{
    const RobItemTableEntry* entry = chara_item_entry(chara, item);
    if (!entry) return;
    each_item_object(entry, [&](int32_t object) {
        for (int32_t n = 15; n < kRobDispParts; ++n)
            if (parts[n].object_id == object) set_node_shown(n, 0);
    });
}

void RobDisp::preview_item(int32_t chara, int32_t item, int32_t scene)
{
    const RobItemTableEntry* entry = chara_item_entry(chara, item);
    if (!entry) return;
    each_item_object(entry, [&](int32_t object) { a3d::handle_set_object_flags(scene, uint32_t(object), entry->display_flags); });
}

void RobDisp::preview_item_set(int32_t chara, int32_t item, int32_t scene, int32_t player)
{
    std::vector<TexChange> pairs;
    RobManagement* rm = get_rob_management();
    RobItemWork* work = rm ? rm->get_rob_item(player) : nullptr;
    // With no item work, or an item the character lacks, the list stays empty and the scene is
    // still given that empty list.
    if (work && chara_has_item(chara, item)) work->texture_change_pairs(item, pairs);
    std::vector<a3d::ItemTexChange> changes;
    for (const TexChange& c : pairs) changes.push_back({int32_t(c.source), int32_t(c.replacement)});
    a3d::handle_set_texture_changes(scene, changes);
}

// Gives the skin the bone numbers of the chosen skeleton by looking each name up. The names
// themselves are not altered, so the call can be repeated for another skeleton.
void remap_skin_bones(int32_t object, int32_t skeleton)
{
    // The loaded skin is rewritten in place.
    auto* skin = const_cast<SkinRecord*>(objset_get_object_skin(object));
    if (!skin || skin->num_bone <= 0) return;
    auto* ids = qel::sl::relative_ptr_get<int32_t>(&skin->bone_ids);
    const auto* names = qel::sl::relative_ptr_get<const int32_t>(&skin->bone_names);
    if (!ids || !names) return;
    for (int32_t b = 0; b < skin->num_bone; ++b) {
        const char* name = qel::sl::relative_ptr_get<const char>(&names[b]);
        if (!name) break;
        // This one bone goes by another name in the skeleton table, so the name is swapped before
        // the lookup.
        if (std::strcmp(name, "n_kao_wj") == 0) name = "face_root";
        const int32_t index = find_bone_index_b(skeleton, name);
        // An index with bit 0x8000 set is not accepted, and the bone then keeps the number it had.
        if (!(index & 0x8000)) ids[b] = index;
    }
}

// Any nonzero byte switches the flag on, and it applies to both fighters from the next entry
// onward.
void rob_disp_set_stage_entry_bytes(uint8_t flag100, uint8_t flag400)
{
    g_stage_reflect = flag100;
    g_stage_refract = flag400;
}

void static_objects_rob_display()
{
    const float neutral[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float drink[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        // Until this has run both colours are zero, and rob_disp_fighter_color would blend to
        // transparent black.
        g_neutral_color[i] = neutral[i];
        g_drink_color[i] = drink[i];
    }
}

// With slot 0, disp_flags 5 and only reflection on, the result is 0x100 + 0x1 + 0x4 = 0x105.
// Without a slot only the stage flags remain.
uint32_t rob_disp_entry_flags(int32_t shadow_slot, uint32_t disp_flags)
{
    uint32_t f = (g_stage_reflect ? 0x100u : 0u) | (g_stage_refract ? 0x400u : 0u);
    if (shadow_slot != -1) {
        f |= 0x1u;
        if (disp_flags & 0x1u) f |= 0x4u;
    }
    return f;
}

// A plain part on a reflecting stage gets 0x100 and leaves its shadow to the merged casters; with
// bit 0x4 it gets 0x105. Bit 0x1 wins over both 0x4 and an attachment, so such a part gets no
// shadow flags.
uint32_t rob_disp_part_entry_flags(uint32_t part_flags, bool attachment)
{
    const uint32_t e = (g_stage_reflect ? 0x100u : 0u) | (g_stage_refract ? 0x400u : 0u);
    const uint32_t own_shadow = (part_flags & 0x4u) || attachment ? 5u : 0u;
    return ((part_flags & 0x2u) ? 0u : e) | ((part_flags & 0x1u) ? 0u : own_shadow);
}

// There are only two results: a lowest bone at 0.0 gives 0.05, while one at -0.3, for a fighter
// below floor level, gives -0.5.
float rob_disp_shadow_floor(const float* heights)
{
    float m = 1.0f;
    for (int i = 0; i < 5; ++i) m = std::min(m, heights[i]);
    return m > -0.2f ? 0.05f : -0.5f;
}

// Puts the parts greedily into groups of at most 63 distinct bones. Disjoint parts of 40, 30 and
// 20 bones give a group of the first and third, 60 together, and then one of the second. Both
// arrays need 31 entries; entry 0 is not used.
RobShadowGroups rob_disp_group_shadow_parts(const std::vector<int32_t>* bones, const bool* eligible)
{
    constexpr int32_t kParts = 31;
    constexpr size_t kMaxBones = 64;
    RobShadowGroups out;
    bool fits[kParts] = {};
    for (int32_t n = 1; n < kParts; ++n) {
        if (!eligible[n]) continue;
        std::vector<int32_t> own = bones[n];
        // Duplicates are removed before counting, since the limit is on distinct bones.
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        // A part that fills a group on its own would never be placed.
        if (own.size() >= kMaxBones) {
            out.own_shadow.push_back(n);
        } else {
            fits[n] = true;
        }
    }
    bool marked[kParts] = {};
    int32_t consumed = 0;
    // The loop ends once all 30 parts are consumed. Each round places at least the first waiting
    // part, because a part that fits always goes into an empty group; that is what keeps the loop
    // finite.
    while (consumed <= 29) {
        std::vector<int32_t> group;
        std::vector<int32_t> set;
        for (int32_t n = 1; n < kParts; ++n) {
            if (marked[n]) continue;
            marked[n] = true;
            ++consumed;
            // Ineligible and oversized parts stay marked as consumed here without joining a group,
            // so they do not hold up the count.
            if (!fits[n]) continue;
            std::vector<int32_t> grown = set;
            grown.insert(grown.end(), bones[n].begin(), bones[n].end());
            std::sort(grown.begin(), grown.end());
            grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
            if (grown.size() < kMaxBones) {
                group.push_back(n);
                set.swap(grown);
            } else {
                // The part did not fit this group, so its mark and count are taken back and a
                // later round tries it again.
                marked[n] = false;
                --consumed;
            }
        }
        if (!group.empty()) out.groups.push_back(group);
    }
    return out;
}

// Blends from the neutral to the drink colour, for character 3 only. The share grows by 0.025 a
// point and is full from 40 on: 20 points give 0.5, which makes green and blue 0.75. Negative
// points count as none.
void rob_disp_fighter_color(int32_t chara, int32_t drank_point, float* out)
{
    float u = 0.0f;
    if (chara == 3) {
        u = drank_point < 0 ? 0.0f : drank_point >= 41 ? 1.0f : float(drank_point) * 0.025f;
        if (u > 1.0f) u = 1.0f;
    }
    for (int i = 0; i < 4; ++i) out[i] = (1.0f - u) * g_neutral_color[i] + u * g_drink_color[i];
}

RobFighterLight rob_fighter_light(int32_t chara, const float* b, const float* light0)
{
    float base = 0.08f;
    float scale = 0.05f;
    if (chara == 1 || chara == 5 || chara == 10 || chara == 15) {
        base = 0.1f;
        scale = 0.15f;
    } else if (chara == 12) {
        scale = 0.15f;
    }
    // Light 0's direction in the bone's axes, flattened onto its plane.
    float v[3];
    // Multiplies by the transposed rotation, which takes the vector into the bone's axes. The
    // bone's translation is left out because light 0's position serves as a direction.
    for (int c = 0; c < 3; ++c) v[c] = light0[0] * b[c] + light0[1] * b[4 + c] + light0[2] * b[8 + c];
    // The small fixed depth keeps the length above zero, so the division below holds even if light
    // 0 lies along the bone's third axis or at the origin.
    v[2] = 0.01f;
    const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (float& x : v) x /= lv;
    // After normalizing, v[0] is at most 1, so dx is at least 3 and ld cannot be zero.
    const float dx = 4.0f - v[0];
    const float dy = -v[1];
    const float ld = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / ld;
    const float uy = dy / ld;
    RobFighterLight out{};
    // The light sits 0.38 from the bone within the plane and slightly behind it, and d points back
    // towards the bone.
    const float p[3] = {0.38f * ux, 0.38f * uy, 0.38f * -0.1f};
    float d[3] = {-ux, -uy, 0.15f};
    const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& x : d) x /= dl;
    for (int r = 0; r < 3; ++r) {
        out.position[r] = b[r * 4] * p[0] + b[r * 4 + 1] * p[1] + b[r * 4 + 2] * p[2] + b[r * 4 + 3];
        out.direction[r] = b[r * 4] * d[0] + b[r * 4 + 1] * d[1] + b[r * 4 + 2] * d[2];
    }
    // Light 0 along the bone's first axis gives 0, and at right angles or beyond gives 1. The
    // default intensity thus runs from 0.08 to 0.13, and for the first group of characters from
    // 0.1 to 0.25.
    const float lit = std::fmin(1.0f, std::fmax(0.0f, 1.0f - v[0]));
    out.intensity = std::fmax(0.0f, base + scale * lit);
    return out;
}

void RobTintProgram::clear()
{
    *this = RobTintProgram{};
}

void RobTintProgram::setup(RobDetail* d)
{
    clear();
    if (!d) return;
    // The detail is kept even when the character has no tint, because update needs it to write the
    // -1 that turns the override off.
    detail = d;
    if (d->get_chara_id() != kTintChara) return;
    const int32_t costume = d->get_costume();
    if (costume < 0 || costume > 3) return;
    steps = kTintSteps[costume];
    copy3(current, steps[0].from);
    // Makes the first update choose its state from the stance instead of playing the steps from
    // the beginning.
    start = 1;
    state = 0;
}

// Moves each component by its delta and stops it exactly on the target, so rounding or an early
// arrival cannot overshoot. It reports true only when all three have arrived; a component with
// zero delta counts as arrived at once.
bool RobTintProgram::advance()
{
    bool done = true;
    for (int i = 0; i < 3; ++i) {
        current[i] += delta[i];
        if (delta[i] == 0.0f || (delta[i] > 0.0f && current[i] >= target[i]) || (delta[i] < 0.0f && current[i] <= target[i])) {
            current[i] = target[i];
        } else {
            done = false;
        }
    }
    return done;
}

// States 0 and 4 are the resting ends, and 1 to 3 play the three steps between them. A kamae above
// 0 drives the state up, otherwise it runs back down, and the direction may change in the middle
// of a step.
void RobTintProgram::update()
{
    if (state == -1 || !detail) return;
    if (detail->get_chara_id() != kTintChara) {
        current[0] = current[1] = current[2] = -1.0f;
        return;
    }
    if (!steps) return;
    const bool up = detail->state && detail->state->action.kamae > 0;
    if (start) {
        // A fighter already in the stance starts at the far end, without playing the change.
        state = up ? 4 : 0;
        start = 0;
        running = 1;
    } else if (!running) {
        return;
    }
    if (state == 0) {
        if (up) {
            state = 1;
        } else {
            copy3(current, steps[0].from);
        }
    } else if (state >= 1 && state <= 3) {
        const RobTintStep& st = steps[state - 1];
        const float frames = st.frames > 0.0f ? st.frames : 1.0f;
        for (int i = 0; i < 3; ++i) {
            // Target and delta are set anew every frame, so a reversal continues from the current
            // colour. For costume 0, green in step 1 goes from 0.8 to 1.0 in 7 frames, about 0.029
            // a frame.
            target[i] = up ? st.to[i] : st.from[i];
            delta[i] = up ? (st.to[i] - st.from[i]) / frames : (st.from[i] - st.to[i]) / frames;
        }
        // The end colour of each step equals the start of the next, so moving on in either
        // direction causes no jump.
        if (advance()) state += up ? 1 : -1;
    } else if (state == 4) {
        if (up) {
            copy3(current, steps[2].to);
        } else {
            state = 3;
        }
    }
}

bool TaskRobDisp::init()
{
    for (RobImpl* rob : robs) {
        if (!rob) continue;
        if (RobDisp* d = rob->disp) {
            // The look: the skeleton, the costume's whole-body object or its body parts.
            if (Motion* m = rob->motion)
                d->set_skeleton(m->nodes(), m->node_count(), m->get_matrix_count());
            d->set_one_skin(is_one_skin_costume(rob->costume));
            // Part 0 is set for every costume, but only costume 14 draws it; for the others
            // draw_parts starts at part 1.
            d->set_one_skin_object(rob_one_skin_object(rob->chara_data, rob->costume));
            for (int32_t i = 1; i <= 14; ++i)
                d->set_body_part(i, rob->chara_data ? rob->chara_data->part_objects[i - 1] : -1);
            d->set_shadow_slot(rob->player_index);
            d->disp_flags = 5;
        }
        rob->disp_ready = 1;
        // The equipment fills the item parts and merges the shadow casters.
        rob->item_work.apply_equip(rob->player_index);
        rob->reset_request = 0;
        if (rob->disp) rob->disp->tint.setup(rob->detail);
    }
    return true;
}

bool TaskRobDisp::ctrl()
{
    for (RobImpl* rob : robs) {
        if (!rob) continue;
        if (Motion* m = rob->motion) {
            const float count = m->get_frame_count();
            // Keeps the motion frame between 0 and the frame count before the parts are updated.
            if (m->get_frame() < 0.0f) m->set_frame(0.0f);
            else if (m->get_frame() > count) m->set_frame(count);
        }
        // The request is cleared as it is served, so it acts once. Settling precedes update_parts,
        // and the particles and fog rings are cleared for the whole scene, not just for this
        // fighter.
        if (rob->reset_request) {
            rob->reset_request = 0;
            if (rob->disp) rob->disp->reset_parts();
            particle_system_reset(get_particle_system());
            fog_ring_clear(get_fog_ring_state());
        }
        if (rob->disp) rob->disp->update_parts();
    }
    return false;
}

bool TaskRobDisp::dest()
{
    // The displays are reset while the list can still reach them; after the clear their merged
    // buffers could no longer be released from here.
    for (RobImpl* rob : robs)
        if (rob && rob->disp) rob->disp->reset();
    robs.clear();
    return true;
}

void TaskRobDisp::disp()
{
    for (RobImpl* rob : robs) {
        // An inactive fighter is neither drawn nor lit, and its lights keep the values they had.
        if (!rob || !(rob->state.flags0 & kRobActive)) continue;
        if (rob->disp) rob_disp_fighter_color(rob->chara_id, rob->state.action.drank_point, rob->disp->color);
        // Light and colour are set before the draw, which reads both.
        light_fighter(rob);
        if (rob->disp) rob->disp->disp();
    }
}

// ---- debug markers ----

namespace {

constexpr int32_t kRobMarkerObject = 0x10004;

// Converts a 16-bit angle: 16384 becomes 90 degrees and -32768 becomes -180.
float facing_degrees(int32_t angle) { return float(angle) * 180.0f / 32768.0f; }

// Scale acts first, then the turn, then the move, so the position is not scaled.
void rob_marker_at(const float* at, float degrees, float scale)
{
    glPushMatrix();
    glTranslatef(at[0], at[1], at[2]);
    glRotatef(degrees, 0.0f, 1.0f, 0.0f);
    glScalef(scale, scale, scale);
    entry_object_id(kRobMarkerObject);
    glPopMatrix();
}

}  // namespace

void rob_debug_mark_turn(const RobImpl* rob)
{
    if (!rob) return;
    const RobState& s = rob->state;
    // No marker appears unless the motion data has this byte set.
    if (!s.mhd.b57_byte) return;
    glPushMatrix();
    glTranslatef(s.place.base_position[0], s.place.base_position[1], s.place.base_position[2]);
    glRotatef(facing_degrees(s.place.facing) + facing_degrees(int16_t(s.mhd.turn_angle)), 0.0f, 1.0f, 0.0f);
    // The offset follows the rotation, so the marker floats 0.3 up and 0.8 out in the direction
    // turned to, not along the world axes.
    glTranslatef(0.0f, 0.3f, 0.8f);
    glScalef(0.4f, 0.4f, 0.4f);
    entry_object_id(kRobMarkerObject);
    glPopMatrix();
}

void rob_debug_mark_facing(const RobImpl* rob)
{
    if (!rob) return;
    const RobPlacement& p = rob->state.place;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The sizes tell the markers apart: 0.3 for position with facing, 0.7 for the base position
    // with effective facing, and 0.5 for the world origin.
    rob_marker_at(p.position, facing_degrees(p.facing), 0.3f);
    rob_marker_at(p.base_position, facing_degrees(p.effective_facing), 0.7f);
    rob_marker_at(origin, 0.0f, 0.5f);
}
