// The motion player: mirroring, the root in the fighter's frame and scaled to its body, the
// overlay motion on the upper body, and the matrix computation around pose blending.
#include <cmath>
#include <cstring>

#include "arcade/src/motion/data_reloc.h"
#include "arcade/src/motion/motion.h"
#include "fw/prj/prj_assert.h"

namespace {

// Kept in double so that the mirrored angles below are formed in double and rounded to float once,
// on return.
constexpr double kPiD = 3.141592653589793;

// The values the partner of block `index` receives when the motion plays mirrored.
MotVec3 mirror_values(int32_t index, float x, float y, float z)
{
    const double dx = x, dy = y, dz = z;
    switch (index) {
    // These three keep all their values, whereas an index that no case or range names has y and z
    // negated.
    case 4:
    case 6:
    case 11:
        return MotVec3(x, y, z);
    case 9:
        // Taking off a full turn leaves the same angle as -y but a different number: y = -3.0
        // gives about -3.283, not 3.0. That matters to code that interpolates the raw values.
        return MotVec3(x, float(-dy - 2.0 * kPiD), float(-dz));
    case 67:
    case 94:
        // x is reflected about a quarter turn: 0.5 becomes about 2.642, and applying the case
        // again gives 0.5 back.
        return MotVec3(float(kPiD - dx), float(-dy), z);
    case 70:
    case 97:
        return MotVec3(float(-dx - kPiD), float(-dy), float(-dz));
    default:
        break;
    }
    // The ranges are inclusive, and the switch has already returned for 67, 70, 94 and 97. Indices
    // in the gaps, such as 87 to 93 or 127, fall through to the y and z negation.
    const bool flip_xy = index == 5 || index == 68 || (index >= 71 && index <= 86) || index == 95 ||
                         (index >= 98 && index <= 113) || (index >= 121 && index <= 126) ||
                         (index >= 128 && index <= 130);
    if (flip_xy) return MotVec3(float(-dx), float(-dy), z);
    return MotVec3(x, float(-dy), float(-dz));
}

}  // namespace

Motion::Motion()
{
    blend.turn.set_identity();
    clear();
}

Motion::~Motion()
{
    clear();
    release_overlay_arrays();
}

// overlay_set borrows the record array, so its pointer, capacity and count are dropped together
// with the storage. evaluate_sub() takes the null overlay_outputs as "no overlay" and returns.
void Motion::release_overlay_arrays()
{
    overlay_record_array.release();
    overlay_output_array.release();
    overlay_records = nullptr;
    overlay_outputs = nullptr;
    overlay_set.records = nullptr;
    overlay_set.record_capacity = 0;
    overlay_set.channel_count = 0;
}

// clear() leaves the player index and the character alone; this also gives those up.
void Motion::reset()
{
    player_index = 0;
    chara_id = kNoCharacter;
    clear();
}

void Motion::draw_debug() {}

void Motion::clear()
{
    flags = 0;
    blend_in_length = blend_in_elapsed = 0.0f;
    blend_out_length = blend_out_elapsed = blend_out_start = 0.0f;
    blend_out_target = kNoBlendTarget;
    root_offset.set(0.0f, 0.0f, 0.0f);
    // The neutral value is 1, not 0, because adjust_root() multiplies by the scales and divides by
    // leg_ratio.
    leg_ratio = upper_ratio = arm_ratio = height_ratio = 1.0f;
    vertical_scale = horizontal_scale = 1.0f;
    scale_centre.set(0.0f, 0.0f, 0.0f);
    scaled_root.set(0.0f, 0.0f, 0.0f);
    unscaled_root.set(0.0f, 0.0f, 0.0f);
    blend_out_turn = blend_in_turn = 0.0f;
    facing = 0.0f;
    step = 1.0f;
    clear_look();
    overlay = nullptr;
    slot0_copy_of = pose_saved_slot = -1;
    free_skeleton();
    release_overlay_arrays();
}

void Motion::select_skeleton(uint32_t id) { set_skeleton(uint8_t(kFighterSkeleton), uint8_t(id)); }

// Asking for the pair already in use returns at once and keeps the current pose. When setup fails,
// the stored ids stay as they were.
void Motion::set_skeleton(uint8_t a, uint8_t b)
{
    if (skeleton_id == a && skeleton_id2 == b && matrices) return;
    // store_prev_pose() may have noted a copy for slot 0 without making it. The copy is made here,
    // before the skeleton it was taken from is replaced.
    if (slot0_copy_of >= 0) copy_pose_to_slot0();
    pose_saved_slot = -1;
    if (!setup_skeleton(a, a, b)) return;
    skeleton_id = a;
    skeleton_id2 = b;
    const size_t n = output_array.size();
    // Without memory for the overlay the new skeleton still stands and its ids are already
    // recorded; evaluate_sub() then does nothing.
    if (!overlay_record_array.resize(n) || !overlay_output_array.resize(n)) {
        prj::print("Motion: no memory for the overlay of %u channels\n", unsigned(n));
        release_overlay_arrays();
        return;
    }
    overlay_records = overlay_record_array.data();
    overlay_outputs = overlay_output_array.data();
    overlay_set.records = overlay_records;
    overlay_set.record_capacity = uint32_t(n);
    // An overlay chosen under a larger skeleton may have more channels than the new arrays hold,
    // so the count is cut to fit.
    if (overlay_set.channel_count > n) overlay_set.channel_count = uint16_t(n);
}

// Keeps the outgoing pose in slot 0. If the unchanged pose already sits in another slot, only that
// slot and its position set are noted and the copy is put off. This relies on pose_saved_slot
// going back to -1 when the pose changes, as evaluate(), compute_matrices() and
// set_root_position() do.
void Motion::store_prev_pose()
{
    if (pose_saves_on && pose_saved_slot > 0) {
        slot0_copy_of = pose_saved_slot;
        slot0_copy_set = uint8_t(position_set & 1);
    } else {
        save_pose_slot(0);
    }
    prev_position_set = position_set;
    prev_flags = flags;
}

void Motion::set_motion_data(const void* data)
{
    // Must come first: it records position_set, which set_data() below replaces with that of the
    // new motion.
    store_prev_pose();
    pose_saved_slot = -1;
    if (data) {
        position_set = fcurve.set_data(data);
        return;
    }
    for (uint32_t i = 0; matrices && i < matrix_count; ++i) main_matrices[i].set_identity();
}

// Both blends are cleared after the base class has switched motion, so a blend has to be set up
// after this call; one set up before it is lost.
void Motion::set_motion(uint32_t id)
{
    MotBase::set_motion(id);
    blend_in_length = blend_in_elapsed = 0.0f;
    blend_out_length = blend_out_elapsed = blend_out_start = 0.0f;
    blend_out_target = kNoBlendTarget;
}

// An id of -1 (0xFFFFFFFF) turns the overlay off. overlay_set then keeps its old data, which goes
// unused because evaluate_sub() tests overlay first.
void Motion::set_sub_motion(uint32_t id)
{
    overlay = int32_t(id) == -1 ? nullptr : get_mot_data(id);
    if (overlay) overlay_set.set_data(get_mot_key_data(overlay));
}

void Motion::set_root_position(const float* position)
{
    pose_saved_slot = -1;
    if (MotVec3* leaf = root_leaf()) leaf->set(position);
}

void Motion::get_root_position(float* out) const
{
    const MotVec3* leaf = root_leaf();
    out[0] = leaf ? leaf->x : 0.0f;
    out[1] = leaf ? leaf->y : 0.0f;
    out[2] = leaf ? leaf->z : 0.0f;
}

// A snapshot taken by adjust_root() after scaling and blending but before flag 4 empties the leaf,
// so it is as old as the last compute_matrices() that found a root leaf.
void Motion::get_scaled_root_position(float out[3]) const { scaled_root.get(out); }

void Motion::get_unscaled_root_position(float out[3]) const { unscaled_root.get(out); }

// Leaves *out untouched for a bad index, a block without nodes or a type other than 4, 5 and 6, so
// the caller should fill it beforehand.
void Motion::get_node_matrix(int32_t index, MotMat4* out)
{
    if (!out || index < 0 || uint32_t(index) >= block_count) return;
    const Block& b = block_array[uint32_t(index)];
    if (!b.node) return;
    if (b.type == 4) *out = *b.node[2].matrix;
    if (b.type == 5 || b.type == 6) *out = *b.node[3].matrix;
}

void Motion::get_matrix10(MotMat4* out)
{
    if (out && matrices && matrix_count > 10) *out = main_matrices[10];
}

// Multiplies m into the matrices in place, so a second call applies it on top of the first.
void Motion::set_root_matrix(const MotMat4& m)
{
    for (Node& n : node_array) {
        if (n.matrix) n.matrix->mul(m, *n.matrix);
    }
}

// ---- evaluation ----

void Motion::apply_block_channels(Block& b, const float* cursor, uint32_t set)
{
    const uint32_t s = set & 1;
    const bool mirrored = is_mirrored();
    // A partner outside the skeleton counts as none.
    Block& p = (b.mirror != kNoMirrorPartner && uint32_t(b.mirror) < block_count) ? block_array[uint32_t(b.mirror)] : b;
    if (b.type >= 3) {
        if (mirrored) {
            // Without a valid partner p is b itself, and the block is reflected in place.
            // Positions change sign in x alone; the angles that follow have rules of their own.
            if (p.leaf[s]) p.leaf[s]->set(-cursor[0], cursor[1], cursor[2]);
        } else if (b.leaf[s]) {
            b.leaf[s]->set(cursor);
        }
        cursor += 3;
    }
    const float x = cursor[0], y = cursor[1], z = cursor[2];
    // Code-driven blocks keep their own values even in a mirrored motion; the others hand theirs
    // to the partner.
    if (b.code_driven || !mirrored) {
        b.values_ptr->set(x, y, z);
    } else if (b.type == 2) {
        p.values_ptr->set(-x, y, z);
    } else {
        *p.values_ptr = mirror_values(b.index, x, y, z);
    }
    // Has to precede apply_root(), which puts the root turn into local[0] of type 3 blocks.
    for (MotMat4& m : b.local) m.set_identity();
}

void Motion::apply_channels(uint32_t set)
{
    if (!outputs) return;
    for_each_channel_block(outputs, output_array.size(),
                           [&](Block& b, const float* cursor) { apply_block_channels(b, cursor, set); });
    read_root_values();
    // Reflects the root like the blocks: x of the position, then the y and z angles. root holds
    // the position in 0 to 2 and the x, y and z angles in 3 to 5.
    if (is_mirrored()) {
        root[0] = -root[0];
        root[4] = -root[4];
        root[5] = -root[5];
    }
}

// Builds facing, then translation, then the z, y and x turns, so the root travels along the
// direction faced. The second matrix is the same without the translation. With no turns, root (1,
// 0, 2) moves a leaf at (0, 1, 0) to (1, 1, 2). Leaves are changed in place, so each call needs
// fresh ones from apply_channels().
void Motion::apply_root()
{
    MotMat4 r = identity_matrix();
    r.rotate_y(facing);
    MotMat4 turn = r;
    r.translate(root[0], root[1], root[2]);
    r.rotate_z(root[5]);
    r.rotate_y(root[4]);
    r.rotate_x(root[3]);
    turn.rotate_z(root[5]);
    turn.rotate_y(root[4]);
    turn.rotate_x(root[3]);
    const uint32_t s = position_set & 1;
    for (uint32_t i = 0; i < block_count; ++i) {
        Block& b = block_array[i];
        if (b.type == 3) b.local[0] = turn;
        if (b.type >= 3 && b.leaf[s]) {
            prj::vecmath::Point3<float> p;
            r.transform_point(prj::vecmath::Point3<float>(*b.leaf[s]), p);
            b.leaf[s]->set(p);
        }
    }
}

void Motion::apply_sub_channels(uint32_t set)
{
    const uint32_t s = set & 1;
    // The overlay writes only blocks 12 to 65, unmirrored, but passes over every block.
    for_each_channel_block(overlay_outputs, overlay_output_array.size(), [&](Block& b, const float* cursor) {
        if (b.index < 12 || b.index > 65) return;
        if (b.type > 2) {
            if (b.leaf[s]) b.leaf[s]->set(cursor);
            cursor += 3;
        }
        b.values_ptr->set(cursor);
    });
}

void Motion::evaluate_sub()
{
    if (!overlay || !overlay_outputs) return;
    overlay_set.evaluate(overlay_frame, overlay_outputs, overlay_output_array.size());
    apply_sub_channels(position_set);
}

// Fills block values and leaves for the current frame; the matrices follow in compute_matrices().
// The overlay goes last so that it replaces what the main motion wrote, and its leaves do not pass
// through apply_root().
void Motion::evaluate()
{
    pose_saved_slot = -1;
    if (!motion || !outputs) return;
    fcurve.evaluate(frame, outputs, output_array.size());
    apply_channels(position_set);
    apply_root();
    evaluate_sub();
}

void Motion::evaluate_sub_blocks()
{
    if (!matrices) return;
    const MotMat4 q = root_frame(nullptr);
    for (uint32_t i = 12; i <= 65 && i < block_count; ++i) {
        Block& b = block_array[i];
        for (MotMat4& m : b.local) m.set_identity();
        b.evaluate(position_set & 1, 0, q, blocks());
    }
}

// The leaf offset is applied inside base. Once adjust_root() has zeroed the leaf under flag 4, the
// result is base itself.
MotMat4 Motion::root_frame(const MotMat4* base)
{
    MotMat4 q = base ? *base : identity_matrix();
    if (const MotVec3* leaf = root_leaf()) q.translate(leaf->x, leaf->y, leaf->z);
    return q;
}

void Motion::compute_world_range(int32_t first, int32_t last, const MotMat4& q)
{
    for (int32_t i = first; i <= last && i < int32_t(block_count); ++i) block_array[uint32_t(i)].compute_world(1, q, blocks());
}

// Works in two passes: the blocks are evaluated around the unadjusted root, adjust_root() scales
// and blends, and the world matrices are then computed under root_matrix.
void Motion::compute_matrices(const MotMat4* root_matrix)
{
    pose_saved_slot = -1;
    const bool recomputed = recompute_next != 0;
    // The request holds for one call and is used up even when there are no matrices.
    recompute_next = 0;
    if (!matrices) return;
    set_pass_recomputed(recomputed);
    const MotMat4 r = root_matrix ? *root_matrix : identity_matrix();
    update_blend();
    const uint32_t s = position_set & 1;
    MotMat4 q = root_frame(nullptr);
    // A block whose world matrix nothing reads before the world pass below is evaluated
    // without it (see plan_pose_pass).
    for (uint32_t i = 0; i < block_count; ++i) {
        Block& b = block_array[i];
        if (b.local_only) {
            b.evaluate_local(s);
        } else {
            b.evaluate(s, 0, q, blocks());
        }
    }
    adjust_root();
    // Rebuilt because adjust_root() may have moved or emptied the root leaf.
    q = root_frame(&r);
    if (recomputed) {
        // The next pass writes the world matrices of the blocks plan_pose_pass marks again
        // before anything reads them.
        for (uint32_t i = 0; i < block_count; ++i) {
            Block& b = block_array[i];
            if (!b.world_rewritten) b.compute_world(1, q, blocks());
        }
    } else {
        compute_world_range(0, int32_t(block_count) - 1, q);
    }
    set_pass_recomputed(false);
    matrices_ready = 1;
}

void Motion::adjust_root()
{
    root_offset.set(0.0f, 0.0f, 0.0f);
    if (block_count == 0) return;
    // Gathers the rotations of blocks 1 to 3 into block 0 and resets them, so that none is applied
    // twice.
    for (uint32_t i = 1; i <= 3 && i < block_count; ++i) {
        block_array[0].local[0].mul(block_array[0].local[0], block_array[i].local[0]);
        block_array[i].local[0].set_identity();
    }
    MotVec3* leaf = root_leaf();
    if (!leaf) {
        apply_blend();
        return;
    }
    MotVec3& l = *leaf;
    unscaled_root = l;
    const MotVec3& c = scale_centre;
    // Set 0 is multiplied by the full scale. Set 1 is scaled by the quotient with leg_ratio: with
    // leg_ratio 1.2, vertical_scale 1.5 and centre 0, a y of 1.2 becomes 1.5. Where
    // horizontal_scale equals leg_ratio, as compute_body_ratios() leaves it, x and z stay put in
    // both sets.
    if ((position_set & 1) == 0) {
        if (leg_ratio != horizontal_scale) {
            l.x = (l.x - c.x) * horizontal_scale + c.x;
            l.z = (l.z - c.z) * horizontal_scale + c.z;
        }
        l.y = (l.y - c.y) * vertical_scale + c.y;
    } else if (!motion_is_zero(leg_ratio)) {
        // A zero leg ratio leaves the root unscaled rather than dividing by it.
        if (leg_ratio != horizontal_scale) {
            const float f = horizontal_scale / leg_ratio;
            l.x = (l.x - c.x) * f + c.x;
            l.z = (l.z - c.z) * f + c.z;
        }
        if (leg_ratio != vertical_scale) l.y = (l.y - c.y) * (vertical_scale / leg_ratio) + c.y;
    }
    apply_blend();
    scaled_root = l;
    // Hands the travel to root_offset and leaves the pose at the origin; without the flag
    // root_offset stays zero.
    if (flags & 4) {
        root_offset = l;
        l.set(0.0f, 0.0f, 0.0f);
    }
}

// Compares two bodies, measure a from the [0] entries and b from the [1] entries, each ratio being
// b / a: legs of 1.0 against 0.8 give 1.25.
void Motion::compute_body_ratios()
{
    leg_ratio = upper_ratio = arm_ratio = height_ratio = 1.0f;
    Block* first = blocks();
    Block* b124 = block_count > 124 ? &first[124] : nullptr;
    Block* b8 = block_count > 8 ? &first[8] : nullptr;
    Block* b5 = block_count > 5 ? &first[5] : nullptr;
    Block* b70 = block_count > 70 ? &first[70] : nullptr;
    // A block of too low a type counts as missing, so its bone lengths are not used.
    if (b124 && b124->type < 5) b124 = nullptr;
    if (b5 && b5->type < 4) b5 = nullptr;
    if (b70 && b70->type < 5) b70 = nullptr;
    // A measure of zero (or a block the skeleton lacks) keeps its ratio 1.
    auto ratio = [](float num, float den) { return motion_is_zero(den) ? 1.0f : num / den; };
    float leg_a = 0.0f, leg_b = 0.0f;
    if (b124) {
        leg_a = std::fabs(b124->rest[0].y) + b124->bone_length[0] + b124->bone_length[2] + get_skeleton_height_offset(0);
        leg_b = std::fabs(b124->rest[1].y) + b124->bone_length[1] + b124->bone_length[3] +
                get_skeleton_height_offset(skeleton_id2);
        leg_ratio = ratio(leg_b, leg_a);
    }
    // Overwrites both scales and the centre, so values of the caller's own must be set after this
    // call.
    vertical_scale = horizontal_scale = leg_ratio;
    scale_centre.set(0.0f, 0.0f, 0.0f);
    if (b8 && b5) {
        const float upper_a = std::fabs(b8->rest[0].y) + b5->bone_length[0];
        const float upper_b = std::fabs(b8->rest[1].y) + b5->bone_length[1];
        if (b124) height_ratio = ratio(leg_b + upper_b, leg_a + upper_a);
        upper_ratio = ratio(upper_b, upper_a);
    }
    if (b70) arm_ratio = ratio(b70->bone_length[1] + b70->bone_length[3], b70->bone_length[0] + b70->bone_length[2]);
}

// Samples the first 18 channels at any frame without disturbing the current pose. The translation
// in *out is replaced, but the rotations multiply onto what is there, so pass in an identity
// matrix.
void Motion::get_pose_matrix_at(MotMat4* out, float frame_at)
{
    if (!out) return;
    float v[18] = {};
    if (fcurve.records) fcurve.evaluate(frame_at, v, 18);
    const bool mirrored = is_mirrored();
    out->m[3] = mirrored ? -v[0] : v[0];
    out->m[7] = v[1];
    out->m[11] = v[2];
    // Five angle triples, v[3] to v[17], each turned z, y, x. Mirroring negates y of the first and
    // z of the second.
    for (int k = 1; k < 6; ++k) {
        const float a = v[3 * k];
        float b = v[3 * k + 1];
        float c = v[3 * k + 2];
        if (mirrored && k == 1) b = -b;
        if (mirrored && k == 2) c = -c;
        out->rotate_z(c);
        out->rotate_y(b);
        out->rotate_x(a);
    }
}

void Motion::shift_to_ground()
{
    // Matrix 137 is read below, so at least 138 are needed.
    if (!matrices || matrix_count <= 137) return;
    // Which foot matrix is lower, holding the previous choice while they are close.
    const float h131 = main_matrices[131].m[7];
    const float h137 = main_matrices[137].m[7];
    if (std::fabs(h131 - h137) >= 0.01f) lower_foot_matrix = h131 < h137 ? 131 : 137;
    for (uint32_t i = 1; i < block_count; ++i) block_array[i].place_leaf(1);
    const float shift = get_skeleton_height_offset(skeleton_id2) - get_skeleton_height_offset(0);
    // Adds to the heights in place, so it should run once per computed pose; the shift is 0 when
    // both offsets agree.
    for (uint32_t i = 0; i < matrix_count; ++i) main_matrices[i].m[7] += shift;
}

// The fighters ask for mode 0 only. Nothing is known of what the adjustment did to the pose, so
// the evaluated pose stays as it is in every mode; the modifier step still decides when it runs.
void motion_post_adjust(Motion*, int32_t) {}
