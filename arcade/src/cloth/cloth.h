// Cloth: a rectangular grid of particles hanging from a row of roots that follow the
// character's bones (skirts, coat tails, capes). `CLOTH` holds the grid, its springs and its
// parameters and runs the simulation: an explicit integration per step, length constraints that
// only stop stretching, the character's collision shapes, the stage ground outside the ring and
// the water. `RobCloth` ties a cloth to a character: roots weighted to up to four bones, the
// cloth data block inside the object data, and the deformed mesh written into vertex buffers.
//
// The grid is row-major (index = row x width + column); row 0 holds the roots' own particles.
// Time is counted in frame steps (1.0 per frame at normal speed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "arcade/src/cloth/osage.h"
#include "arcade/src/objset/objset.h"
#include "port/gl/ogl_buffer_object.h"

// Neighbour flags of a particle.
constexpr uint32_t kClothHasUp = 0x1;
constexpr uint32_t kClothHasDown = 0x2;
constexpr uint32_t kClothHasLeft = 0x4;
constexpr uint32_t kClothHasRight = 0x8;

// Cloth flags.
constexpr uint32_t kClothBuilt = 0x3;
constexpr uint32_t kClothClosedRows = 0x4;

// Rest length slots of a particle.
enum ClothRestLength { kClothUp = 0, kClothDown = 1, kClothLeft = 2, kClothRight = 3 };

struct CLOTH_VERTEX {
    uint32_t flags;
    MotVec3 position;
    MotVec3 rest_position;
    MotVec3 velocity;
    MotVec3 prev_position;
    MotVec3 normal;
    MotVec3 tangent;
    MotVec3 binormal;
    float handedness;
    float uv[2];
    MotVec3 direction;  // unit hanging direction in the root's frame
    float rest_length[4];
    uint8_t reserved[16];
};

struct CLOTH_SPRING {
    uint64_t first;
    uint64_t second;
    float rest_length;
};

// One bone of a root: the bone record, its current matrix, the inverse bind matrix of the data
// block's table and the weight.
struct CLOTH_ROOT_BONE {
    Node* bone;
    const MotMat4* matrix;
    const MotMat4* inverse_bind;
    float weight;
};

struct CLOTH_WEIGHTED_ROOT {
    MotVec3 rest_position;
    MotVec3 rest_normal;
    MotVec3 rest_tangent;
    float rest_handedness;
    CLOTH_ROOT_BONE bones[4];
    MotMat4 current;  // recomputed every step
};

class CLOTH {
public:
    CLOTH();
    virtual void build_springs();
    virtual ~CLOTH();
    virtual void set_collision(const OsageColiShape* shapes) { collision = shapes; }
    virtual void set_radius(float r) { radius = r; }
    virtual void set_friction(float f) { friction = f; }
    virtual void set_wind_scale(float s) { wind_scale = s; }
    // Copies the three floats of the wind record (null: no wind).
    virtual void set_wind(const float* w);
    virtual void set_resistance(float r) { resistance = r; }
    virtual CLOTH_VERTEX* get_vertices() { return vertices.empty() ? nullptr : vertices.data(); }
    virtual void clear();
    virtual void debug_draw();
    virtual void release() { clear(); }

    void set_force_params(float force_value, float decay, float damping_value);

    CLOTH_VERTEX& at(uint64_t row, uint64_t column) { return vertices[row * width + column]; }

    uint32_t flags;
    uint64_t width;
    uint64_t height;
    std::vector<CLOTH_VERTEX> vertices;
    float force;
    float force_decay;
    float damping;
    MotVec3 wind;
    float radius;
    float friction;
    float wind_scale;
    float resistance;
    std::vector<CLOTH_SPRING> springs;
    const OsageColiShape* collision;

protected:
    // The steps of the simulation; `root_matrix(j)` is root j's current matrix.
    void integrate(float dt, int32_t mode);
    void solve_lengths();
    void finish(float dt);
    virtual const MotMat4& root_matrix(uint64_t column) const = 0;
    // The stage ground under the last root particle plus the radius.
    float ground_level();
};

// What the build reads of the mesh that the cloth deforms: its vertex count and attribute
// flags, and its texture coordinate (2 floats) and tangent (4 floats) streams, each null when
// the mesh has none.
struct ClothMeshStreams {
    uint32_t vertex_count = 0;
    uint32_t attributes = 0;
    const float* uv = nullptr;
    const float* tangent = nullptr;
};

// The bone record of a name, null when unknown.
using ClothBoneLookup = std::function<Node*(const char* name)>;

class RobCloth : public CLOTH {
public:
    RobCloth();
    ~RobCloth() override;
    void debug_draw() override;
    void release() override;

    // Keeps the data block and builds the cloth from the skin's object (nothing without one):
    // the mesh copies, a dynamic vertex buffer per mesh (the build stops when one cannot be
    // made), then the grid.
    void set_data(const uint8_t* block, SkinDisp* skin);
    // Copies mesh `mesh` of the object into copy k with its offsets re-based and at most four
    // submesh records, which carry their own count; the object's own submeshes of the mesh are
    // marked with flag 0x8. False, copying nothing, when the mesh or its submesh table does
    // not lie inside the object data.
    bool copy_mesh(int32_t k, const ObjectRecord* object, int32_t mesh, const ObjDataSpan& data);
    // Builds the grid from a data block inside the object data: false, with no grid, when the
    // block or a table, name or index it names does not lie inside (or a table read in place is
    // off its alignment), or its sizes do not make a cloth (width 1 or more, height 2 or more).
    bool build(const uint8_t* block, const ObjDataSpan& data, const ClothMeshStreams& mesh,
               const ClothBoneLookup& find_bone);

    void step(const MotMat4& matrix, float dt);
    void step_settling(const MotMat4& matrix, float dt);
    void reset();
    void settle();
    // Particle frames, then the vertex buffers.
    void upload();
    // Enters the skin's object into the display lists with the cloth's meshes in place of its
    // own, drawn from the cloth's dynamic vertex buffers; nothing without an object or a grid.
    void draw();

    // The particle frames (normal, tangent, binormal, handedness) from the current positions.
    void compute_frames();
    // Writes the particles of `count` grid indexes of the table into vertices from `first` on,
    // with the normal times `sign`: position and normal, and tangent with handedness when the
    // attributes have bit 2. Writes at most up to the mesh's `vertex_count` vertices and nothing
    // when the stride cannot hold a vertex; returns the index after the last vertex written.
    uint32_t fill_vertices(uint8_t* out, uint32_t stride, uint32_t vertex_count, uint32_t attributes,
                           const uint16_t* table, uint32_t count, float sign, uint32_t first) const;

    std::vector<CLOTH_WEIGHTED_ROOT> roots;
    SkinDisp* skin;
    const uint8_t* data;
    const uint8_t* matrix_table;
    // The index tables of the front and the back mesh (count, then the grid indexes).
    const uint8_t* front_table;
    const uint8_t* back_table;
    bool has_back;
    MeshRecord mesh_copies[2];
    SubmeshRecord submesh_copies[2][4];
    float bounding_sphere[4];
    uint32_t object_buffers[2];  // the object's own buffers of the front and back mesh
    VertexBuffer buffers[2];

protected:
    const MotMat4& root_matrix(uint64_t column) const override { return roots[column].current; }

private:
    // Drops the grid, the roots and the data block, keeping meshes and buffers.
    void clear_grid();
    void update_roots();
    void one_step(float dt, int32_t mode);
    void fill_buffer(int32_t k);
};

// The cross-frame of two edges weighted against each other; returns the determinant of the
// rows tangent, binormal, normal.
float cloth_frame_from_axes(const MotVec3& a, const MotVec3& b, float weight_a, float weight_b, MotVec3& tangent,
                            MotVec3& binormal, MotVec3& normal);
