// Osage and cloth blocks: the swinging chains and the cloths of a skinned object, set up from
// their node records and parameter records and stepped by the skinned display's passes.
#include <cstring>

#include "arcade/src/cloth/wind.h"
#include "arcade/src/objset/skin_blocks.h"
#include "port/frame_timer.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Runs the swinging chains and cloths of a skinned object, both in the same sequence. setup()
// copies the collision shapes and settings out of the parameter record, prepare() converts the
// shapes with the skeleton's present matrices and fetches the wind, and the update, reset and
// warm-up methods call prepare() before touching the simulation. All blocks convert into the one
// buffer declared here, which holds the shapes of whichever block prepared last, so prepare() has
// to come directly before a block's own step.
constinit OsageColiShape g_shapes[kExShapeCapacity]{};

// One less than the buffer holds, leaving room for the end entry that ex_copy_collision() puts
// after the copied shapes.
constexpr uint32_t kMaxCopiedShapes = kExShapeCapacity - 1;

// Converts a block's collision list into the shared buffer; an empty list gives an empty one.
OsageColiShape* convert_shapes(const std::vector<OsageColi>& list, const prj::vecmath::Matrix4f* matrices,
                               uint32_t matrix_count)
{
    Osage::set_collision(g_shapes, kExShapeCapacity, list.empty() ? nullptr : list.data(), matrices, matrix_count);
    return g_shapes;
}

}  // namespace

OsageColiShape* ex_shape_buffer() { return g_shapes; }

// Drops shapes whose bone index lies outside the skeleton, so the later conversion can index the
// matrices directly. The second bone is checked just for the two kinds that use one. Entries are
// appended, so callers clear the vector first; even a null param yields an end entry.
void ex_copy_collision(const OsageParam* param, uint32_t matrix_count, std::vector<OsageColi>& out)
{
    const auto* c = param ? qel::sl::relative_ptr_get<const OsageColi>(&param->collision) : nullptr;
    auto bone_ok = [matrix_count](int32_t b) { return b >= 0 && uint32_t(b) < matrix_count; };
    uint32_t copied = 0;
    for (; c && c->kind >= kOsageColiBall && c->kind <= kOsageColiEllipse; ++c) {
        const bool two = c->kind == kOsageColiCylinder || c->kind == kOsageColiEllipse;
        // A full list does not stop the loop: c has to go on to the record's terminating entry,
        // which is copied below.
        if (copied == kMaxCopiedShapes || !bone_ok(c->bone1) || (two && !bone_ok(c->bone2))) continue;
        out.push_back(*c);
        ++copied;
    }
    OsageColi end{};
    if (c) end = *c;
    // Any kind outside the ball to ellipse range ends the record's list, so the copy's kind is set
    // explicitly.
    end.kind = kOsageColiEnd;
    out.push_back(end);
}

// ---- osage ----

ExOsageBlock::ExOsageBlock() { chain.clear(); }

ExOsageBlock::~ExOsageBlock() { chain.clear_nodes(); }

// Leaves parent null, so stepping and resetting do nothing until a parent has been assigned.
void ExOsageBlock::setup(SkinDisp* skin, const OsageNodeData* node_record, const OsageParam* param, uint64_t k,
                         const char* chain_name)
{
    kind = kExBlockOsage;
    parent = nullptr;
    owner = skin;
    // The low 15 bits are the index, so 0x8005 means extension bone 5. The bone pointer leads into
    // ex_bones, which must not reallocate while the block is in use.
    const uint32_t root = node_record->root_id & 0x7FFF;
    bone = root < skin->ex_bones.size() ? &skin->ex_bones[root] : nullptr;
    const auto* children = qel::sl::relative_ptr_get<const OsageJointData>(&skin->ex_data->osage_children);
    const OsageJointData* joints = children ? children + node_record->child_start : nullptr;
    chain.setup(*node_record, joints, joints ? node_record->child_count : 0, skin->ex_bones.data(),
                skin->ex_bones.size());
    collision_list.clear();
    // The matrices are kept by pointer, not copied, so each prepare() sees the skeleton as it
    // stands then.
    skeleton_matrices = skin->skeleton_matrices;
    matrix_count = skin->skeleton_matrix_count;
    // Without a parameter record the collision list stays empty and the chain keeps the settings
    // it has after chain.setup().
    if (param) {
        ex_copy_collision(param, matrix_count, collision_list);
        chain.set_spring(param->spring, param->spring_ratio);
        chain.set_air_damping(param->air_damping);
        chain.set_rest_rotation(param->rest_rotation_y, param->rest_rotation_z);
        chain.set_angle_limits(param->limit_a, param->limit_b);
        chain.set_mode(param->mode);
        chain.radius = param->radius;
        chain.friction = param->friction;
        chain.wind_scale = param->wind_scale;
    }
    chain.air_resistance = 0.0f;
    chain_index = k;
    name = chain_name;
}

void ExOsageBlock::prepare()
{
    chain.set_collision_list(convert_shapes(collision_list, skeleton_matrices, matrix_count));
    chain.set_wind_record(TaskWind::get_wind());
}

void ExOsageBlock::update()
{
    if (!parent || !parent->matrix_unscaled) return;
    prepare();
    chain.simulate(*parent->matrix_unscaled, parent->transform.scale_accum, get_game_speed());
}

void ExOsageBlock::detach()
{
    chain.clear();
    collision_list.clear();
    bone = nullptr;
}

// Starts the warm-up over: the steps that follow begin again at size 4.
void ExOsageBlock::reset_pose()
{
    if (!parent || !parent->matrix_unscaled) return;
    warm_up_step_size = 4.0f;
    prepare();
    chain.reset_pose(*parent->matrix_unscaled, parent->transform.scale_accum, true);
}

void ExOsageBlock::warm_up_step()
{
    if (!parent || !parent->matrix_unscaled) return;
    prepare();
    chain.simulate_core(*parent->matrix_unscaled, parent->transform.scale_accum, warm_up_step_size, true);
    // Successive steps after a reset use the sizes 4, 2, 1, 1 and so on, since the halved 0.5 is
    // raised back to 1.
    warm_up_step_size *= 0.5f;
    if (warm_up_step_size < 1.0f) warm_up_step_size = 1.0f;
}

// ---- cloth ----

ExClothBlock::ExClothBlock() { cloth.clear(); }

ExClothBlock::~ExClothBlock() = default;

void ExClothBlock::setup(SkinDisp* skin, const uint8_t* cloth_record, const OsageParam* param, uint64_t k,
                         const char* cloth_name)
{
    owner = skin;
    kind = kExBlockCloth;
    bone = nullptr;
    record = cloth_record;
    cloth.release();
    cloth.set_data(cloth_record, skin);
    skeleton_matrices = skin->skeleton_matrices;
    matrix_count = skin->skeleton_matrix_count;
    collision_list.clear();
    if (param) {
        ex_copy_collision(param, matrix_count, collision_list);
        cloth.set_force_params(param->spring, param->spring_ratio, param->air_damping);
        cloth.set_radius(param->radius);
        cloth.set_friction(param->friction);
        cloth.set_wind_scale(param->wind_scale);
    }
    cloth_index = k;
    name = cloth_name;
}

// Empties the cloth and its inputs, but owner, kind, bone and name keep their values until the
// next setup() or detach().
void ExClothBlock::init()
{
    cloth.clear();
    record = nullptr;
    skeleton_matrices = nullptr;
    matrix_count = 0;
    cloth_index = 0;
    collision_list.clear();
}

void ExClothBlock::prepare()
{
    cloth.set_collision(convert_shapes(collision_list, skeleton_matrices, matrix_count));
    cloth.set_wind(TaskWind::get_wind());
}

// Unlike a chain, a cloth needs no parent: it is stepped with an identity matrix, and the skeleton
// reaches it through the collision shapes and the skin given to set_data().
void ExClothBlock::update()
{
    prepare();
    prj::vecmath::Matrix4f identity;
    identity.set_identity();
    cloth.step(identity, get_game_speed());
}

void ExClothBlock::disp()
{
    // The current shape goes into the cloth's mesh, which is then entered for drawing.
    cloth.upload();
    cloth.draw();
}

void ExClothBlock::detach()
{
    cloth.release();
    collision_list.clear();
    bone = nullptr;
}

void ExClothBlock::reset_pose()
{
    prepare();
    cloth.settle();
}

void ExClothBlock::warm_up_step()
{
    prepare();
    cloth.reset();
}
