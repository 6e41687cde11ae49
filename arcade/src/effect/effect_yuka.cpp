// The floor footprint effect: a grid of floor cells that change their tile with each step, and the
// frame counter effect.
#include "arcade/src/effect/effect_yuka.h"

#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "port/hook.h"
#include "port/module_heap.h"
#include "port/static_objects.h"

namespace {

// Counts the steps on each cell of a 12 by 12 floor and draws every cell with the tile that
// matches its count, 0, 1 or 2. Hook events reach step_hook, which updates this shared grid and
// starts the footprint scene. For each of the three layers, init merges the tiles of all cells
// into one vertex buffer; at draw time layer n gets indices only for cells with n steps. The
// layers must be constructed by static_objects_wall_thunder first, since get_floor_layer returns
// null before that.
FloorGrid g_floor_grid{};
StaticObject<FloorLayer> g_layers[kFloorLayerCount];

constexpr uint16_t kRestart = 0xFFFF;

// The offset counts from the address of the field itself, so pass the field in place inside its
// record; a copied value would point elsewhere. Zero means no data and gives null.
template <class T>
const T* relative(const int32_t& field)
{
    return field ? reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&field) + field) : nullptr;
}

// The tile of one cell: exactly one mesh with one 16-bit sub-mesh.
struct TileView {
    const MeshRecord* mesh;
    const SubmeshRecord* submesh;
    int32_t texture;
};

bool view_tile(const ObjectRecord* object, TileView* out)
{
    if (!object || object->mesh_count != 1) return false;
    const MeshRecord* mesh = relative<MeshRecord>(object->meshes);
    if (!mesh || mesh->submesh_count != 1) return false;
    const SubmeshRecord* sub = relative<SubmeshRecord>(mesh->submeshes);
    if (!sub || sub->index_format != 1 || !relative<float>(mesh->streams[0])) return false;
    if (sub->index_count > 0 && !relative<uint16_t>(sub->indices)) return false;
    out->mesh = mesh;
    out->submesh = sub;
    out->texture = -1;
    const uint8_t* materials = relative<uint8_t>(object->materials);
    if (materials && sub->material_index < object->material_count) {
        uint32_t word;
        std::memcpy(&word, materials + size_t(sub->material_index) * kObjMaterialSize + 24, sizeof word);
        // A word of all ones means no texture; otherwise the low 20 bits are the number.
        out->texture = word == 0xFFFFFFFFu ? -1 : int32_t(word & 0xFFFFF);
    }
    return true;
}

void step_hook(void* task, void* record)
{
    const FloorEventRecord* r = static_cast<const FloorEventRecord*>(record);
    TaskEffectYuka* yuka = static_cast<TaskEffectYuka*>(task);
    // A step outside the grid, or on a cell that already has two, ends here and starts no scene.
    if (!r || !floor_grid_step(&g_floor_grid, r->position[0], r->position[2], r->frame)) return;
    if (yuka->scene_id != kFloorFootprintScene) return;
    // The position sits in the fourth element of each row. There is one handle, so a new step
    // moves the scene and restarts it from frame 0 even if the last one is still playing.
    float m[16] = {1, 0, 0, r->position[0], 0, 1, 0, r->position[1], 0, 0, 1, r->position[2], 0, 0, 0, 1};
    a3d::handle_set_matrix(yuka->handle, m);
    a3d::handle_set_enable(yuka->handle, true);
    a3d::handle_set_paused(yuka->handle, false);
    a3d::handle_set_repeat(yuka->handle, false);
    a3d::handle_set_frame(yuka->handle, 0.0f);
}

void draw_layer(void* argument, const void*)
{
    // The layer number travels in the pointer value itself, as disp packs it; it is not an
    // address.
    const int32_t n = int32_t(reinterpret_cast<intptr_t>(argument));
    FloorLayer* layer = get_floor_layer(n);
    if (!layer || !layer->ready) return;
    // The buffer must be bound before the pointers are set, because they are offsets into it:
    // position at 0, normal at 12 and texture coordinates at 24 of each 32-byte vertex.
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 32, nullptr);
    glNormalPointer(GL_FLOAT, 32, reinterpret_cast<const void*>(uintptr_t(12)));
    if (layer->texture >= 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<const void*>(uintptr_t(24)));
    }
    ktgl_use_array_buffer(true);
    // The tiles are strips; a restart mark ends each one.
    const int32_t count = floor_layer_build_indices(layer, n, &g_floor_grid);
    if (count > 0)
        glDrawRangeElements(GL_TRIANGLE_STRIP, 0, uint32_t(layer->vertex_total - 1), count, GL_UNSIGNED_SHORT,
                            layer->index_buffer);
    ktgl_use_array_buffer(false);
    glPopClientAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// Cell c's tiles are consecutive objects of set 24, two numbers apart.
constexpr int32_t floor_tile_id(int32_t cell, int32_t layer) { return kFloorLayerObject + 673 + 6 * cell + 2 * layer; }

// Rows are cells and columns are step counts: cell 1 with two steps is kFloorLayerObject + 673 + 6
// + 4, that is kFloorLayerObject + 683.
const int32_t floor_tile_objects[kFloorCellCount][kFloorLayerCount] = {
#define FLOOR_ROW(c) {floor_tile_id(c, 0), floor_tile_id(c, 1), floor_tile_id(c, 2)}
#define FLOOR_ROWS12(b)                                                                                     \
    FLOOR_ROW(b), FLOOR_ROW(b + 1), FLOOR_ROW(b + 2), FLOOR_ROW(b + 3), FLOOR_ROW(b + 4), FLOOR_ROW(b + 5), \
        FLOOR_ROW(b + 6), FLOOR_ROW(b + 7), FLOOR_ROW(b + 8), FLOOR_ROW(b + 9), FLOOR_ROW(b + 10), FLOOR_ROW(b + 11)
    FLOOR_ROWS12(0),  FLOOR_ROWS12(12), FLOOR_ROWS12(24), FLOOR_ROWS12(36), FLOOR_ROWS12(48),  FLOOR_ROWS12(60),
    FLOOR_ROWS12(72), FLOOR_ROWS12(84), FLOOR_ROWS12(96), FLOOR_ROWS12(108), FLOOR_ROWS12(120), FLOOR_ROWS12(132),
#undef FLOOR_ROWS12
#undef FLOOR_ROW
};

const uint8_t floor_layer_switches[kFloorLayerCount] = {1, 1, 1};

void static_objects_wall_thunder()
{
    for (StaticObject<FloorLayer>& layer : g_layers) {
        FloorLayer& l = layer.construct();
        std::memset(&l, 0, sizeof l);
        // The zero fill would leave texture 0, which draw_layer takes as textured.
        l.texture = -1;
    }
}

FloorGrid* get_floor_grid() { return &g_floor_grid; }

FloorLayer* get_floor_layer(int32_t n)
{
    if (n < 0 || n >= kFloorLayerCount || !g_layers[n].built()) return nullptr;
    return g_layers[n].ptr();
}

int32_t floor_cell_index(float x, float z)
{
    const float fx = std::floor(x), fz = std::floor(z);
    // The range is tested on floats before the casts, and in this negated form NaN also gives -1.
    // Example: x -5.2 and z 3.7 floor to -6 and 3, so column 0, row 9, cell 108.
    if (!(fx >= -6.0f && fx < 6.0f && fz >= -6.0f && fz < 6.0f)) return -1;
    return (int32_t(fx) + 6) + kFloorGridSize * (int32_t(fz) + 6);
}

void floor_grid_reset(FloorGrid* grid)
{
    // A saved count of -1 means no replay copy is held.
    for (FloorCell& c : grid->cells) c = FloorCell{0, {-1, -1}, -1};
}

bool floor_grid_step(FloorGrid* grid, float x, float z, int32_t frame)
{
    const int32_t i = floor_cell_index(x, z);
    if (i < 0) return false;
    FloorCell& c = grid->cells[i];
    // Two is the limit because stamps has two slots and the last layer shows two steps.
    if (c.steps >= 2) return false;
    c.stamps[c.steps++] = frame;
    return true;
}

// The first seek saves the live count; later seeks start from that saved count again, so seeking
// forward brings steps back. With stamps 100 and 250, frame 200 leaves one step, 300 gives two,
// and 100 leaves none, as a stamp equal to the frame is dropped too. A negative stamp stops the
// trimming.
void floor_grid_replay_seek(FloorGrid* grid, int32_t frame)
{
    for (FloorCell& c : grid->cells) {
        if (c.steps == 0 && c.saved < 0) continue;
        if (c.saved < 0)
            c.saved = c.steps;
        else
            c.steps = c.saved;
        while (c.steps > 0 && c.stamps[c.steps - 1] >= 0 && c.stamps[c.steps - 1] >= frame) --c.steps;
    }
}

void floor_grid_replay_restore(FloorGrid* grid)
{
    for (FloorCell& c : grid->cells) {
        if (c.saved < 0) continue;
        c.steps = c.saved;
        // Clearing the copy lets the next seek save a fresh count.
        c.saved = -1;
    }
}

// Checks and lays out all tiles before allocating, so one unusable tile fails the whole layer,
// which then stays not ready. An index buffer still held is overwritten, not freed: release the
// layer before building it again.
bool floor_layer_build(FloorLayer* layer, const ObjectRecord* const* objects)
{
    layer->ready = 0;
    layer->vertex_total = 0;
    layer->index_total = 0;
    TileView views[kFloorCellCount];
    for (int32_t c = 0; c < kFloorCellCount; ++c) {
        TileView& v = views[c];
        if (!view_tile(objects[c], &v)) return false;
        // One call draws the whole layer, so its tiles must share a texture.
        if (c > 0 && v.texture != views[0].texture) return false;
        const uint16_t* indices = relative<uint16_t>(v.submesh->indices);
        for (uint32_t i = 0; i < v.submesh->index_count; ++i)
            if (indices[i] >= v.mesh->vertex_count) return false;  // past the tile's vertices
        FloorTile& t = layer->tiles[c];
        t.index_count = int32_t(v.submesh->index_count);
        t.first_vertex = layer->vertex_total;
        // This points into the object's own data and is read again at each draw, so the object
        // must stay loaded as long as the layer is in use.
        t.indices = indices;
        // 16-bit indices; the restart index must stay out of reach.
        if (int64_t(layer->vertex_total) + v.mesh->vertex_count >= kRestart) return false;
        layer->vertex_total += int32_t(v.mesh->vertex_count);
        layer->index_total += t.index_count;
    }
    layer->texture = views[0].texture;
    float* vertices = static_cast<float*>(module_heap_alloc(1, size_t(layer->vertex_total) * 32, "TMP", 16));
    // The extra kFloorCellCount entries hold one restart mark per tile, enough for the case right
    // after a reset, when all cells belong to layer 0.
    layer->index_buffer = static_cast<uint16_t*>(
        module_heap_alloc(1, size_t(layer->index_total + kFloorCellCount) * sizeof(uint16_t), "INDEX_BUF", 16));
    if (!vertices || !layer->index_buffer) {
        if (vertices) module_heap_free(1, vertices);
        floor_layer_release(layer);
        return false;
    }
    KTGLtexture::gen_buffers(1, &layer->buffer);
    for (int32_t c = 0; c < kFloorCellCount; ++c) {
        const MeshRecord* mesh = views[c].mesh;
        const float* pos = relative<float>(mesh->streams[0]);
        const float* nrm = relative<float>(mesh->streams[1]);
        const float* uv = relative<float>(mesh->streams[4]);
        // Moves the tile to the centre of its cell: cell 108 is column 0, row 9, giving -5.5 and
        // 3.5, the middle of the square that floor_cell_index maps to it.
        const float dx = float(c % kFloorGridSize) - 5.5f, dz = float(c / kFloorGridSize) - 5.5f;
        float* out = vertices + size_t(layer->tiles[c].first_vertex) * 8;
        for (uint32_t i = 0; i < mesh->vertex_count; ++i, out += 8) {
            out[0] = pos[3 * i] + dx;
            out[1] = pos[3 * i + 1];
            out[2] = pos[3 * i + 2] + dz;
            for (int32_t k = 0; k < 3; ++k) out[3 + k] = nrm ? nrm[3 * i + k] : 0.0f;
            out[6] = uv ? uv[2 * i] : 0.0f;
            out[7] = uv ? uv[2 * i + 1] : 0.0f;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    glBufferData(GL_ARRAY_BUFFER, intptr_t(layer->vertex_total) * 32, vertices, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // glBufferData has copied the vertices, so the temporary block can go.
    module_heap_free(1, vertices);
    layer->ready = 1;
    return true;
}

// Works on a partly built layer and may be called twice, since each resource is tested and then
// cleared.
void floor_layer_release(FloorLayer* layer)
{
    if (layer->buffer != 0 && glIsBuffer(layer->buffer)) glDeleteBuffers(1, &layer->buffer);
    layer->buffer = 0;
    if (layer->index_buffer) module_heap_free(1, layer->index_buffer);
    layer->index_buffer = nullptr;
    layer->ready = 0;
}

int32_t floor_layer_build_indices(FloorLayer* layer, int32_t n, const FloorGrid* grid)
{
    int32_t count = 0;
    if (!layer->index_buffer) return 0;
    for (int32_t c = 0; c < kFloorCellCount; ++c) {
        if (grid->cells[c].steps != n) continue;
        const FloorTile& t = layer->tiles[c];
        // Tile indices start at 0 for each tile, so they are shifted to its place in the merged
        // buffer: 0, 1, 2 with first_vertex 40 become 40, 41, 42, then the restart mark.
        for (int32_t i = 0; i < t.index_count; ++i) layer->index_buffer[count++] = uint16_t(t.indices[i] + t.first_vertex);
        layer->index_buffer[count++] = kRestart;
    }
    layer->draw_index_count = count;
    layer->draw_vertex_count = layer->vertex_total;
    return count;
}

// --- floor task ---

TaskEffectYuka::~TaskEffectYuka()
{
    // After dest has released the layers, no index buffer is left to free here.
    for (int32_t n = 0; n < kFloorLayerCount; ++n) {
        FloorLayer* layer = get_floor_layer(n);
        if (!layer) continue;
        if (layer->index_buffer) module_heap_free(1, layer->index_buffer);
        layer->index_buffer = nullptr;
        layer->buffer = 0;
        layer->ready = 0;
    }
}

void TaskEffectYuka::pre_init(int32_t)
{
    scene_id = kFloorFootprintScene;
    handle = a3d::Handle::create(scene_id);
    a3d::handle_set_enable(handle, false);
    a3d::Auth3dManager::uid_load_req(handle);
}

// Returns false while the scene is loading, before any hook is added, so calling it again does not
// register the hooks twice.
bool TaskEffectYuka::init()
{
    // A scene without a handle has nothing to wait for.
    if (handle != -1 && !a3d::handle_is_loaded(handle)) return false;
    hook_add(0, step_hook, this, 0);
    hook_add(1, step_hook, this, 0);
    floor_grid_reset(&g_floor_grid);
    for (int32_t n = 0; n < kFloorLayerCount; ++n) {
        FloorLayer* layer = get_floor_layer(n);
        if (!layer) continue;
        const ObjectRecord* objects[kFloorCellCount];
        for (int32_t c = 0; c < kFloorCellCount; ++c) objects[c] = objset_get_object(floor_tile_objects[c][n]);
        // The result is not checked: a layer that fails stays not ready, disp skips it, and the
        // other layers still show.
        floor_layer_build(layer, objects);
    }
    return true;
}

bool TaskEffectYuka::ctrl() { return false; }

bool TaskEffectYuka::dest()
{
    for (int32_t n = 0; n < kFloorLayerCount; ++n)
        if (FloorLayer* layer = get_floor_layer(n)) floor_layer_release(layer);
    // scene_id doubles as the mark that pre_init has run, so a second call skips the hooks and the
    // handle.
    if (scene_id != -1) {
        hook_remove(0, step_hook, this);
        hook_remove(1, step_hook, this);
        a3d::Handle::release(handle);
        handle = -1;
        scene_id = -1;
        enable = 1;
    }
    return true;
}

void TaskEffectYuka::disp()
{
    if (!enable) return;
    for (int32_t n = 0; n < kFloorLayerCount; ++n) {
        const FloorLayer* layer = get_floor_layer(n);
        if (!floor_layer_switches[n] || !layer || !layer->ready) continue;
        glPushMatrix();
        entry_object_id_ex(kFloorLayerObject, draw_layer, reinterpret_cast<void*>(intptr_t(n)));
        glPopMatrix();
    }
}

void TaskEffectYuka::set_enable(uint8_t value)
{
    if (a3d::handle_is_valid(handle)) a3d::handle_set_visible(handle, value);
    enable = value;
}

void TaskEffectYuka::clear()
{
    if (a3d::handle_is_valid(handle)) a3d::handle_set_enable(handle, false);
}

void TaskEffectYuka::round_reset() { floor_grid_reset(&g_floor_grid); }

void TaskEffectYuka::replay_seek(int32_t frame)
{
    floor_grid_replay_seek(&g_floor_grid, frame);
    // Switches off a footprint scene started before the seek, which would not belong to the new
    // frame.
    clear();
}

void TaskEffectYuka::replay_restore() { floor_grid_replay_restore(&g_floor_grid); }

// --- frame counter task ---

bool TaskEffectWata::init()
{
    count = 0;
    prj::print("TaskEffectWata::init()\n");
    return true;
}

bool TaskEffectWata::ctrl()
{
    // Counts ctrl calls since init.
    ++count;
    return false;
}

bool TaskEffectWata::dest()
{
    prj::print("TaskEffectWata::dest()\n");
    return true;
}
