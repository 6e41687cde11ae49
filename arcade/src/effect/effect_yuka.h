// The floor that shows where the fighters have stepped: a 12 x 12 grid of cells over the ring,
// each drawn with the tile of its step count (0, 1 or 2).
#pragma once

#include <cstddef>
#include <cstdint>

struct ObjectRecord;

constexpr int32_t kFloorGridSize = 12;
constexpr int32_t kFloorCellCount = kFloorGridSize * kFloorGridSize;
constexpr int32_t kFloorLayerCount = 3;
constexpr int32_t kFloorFootprintScene = 1174;
constexpr int32_t kFloorLayerObject = 1572864;

// The record of a fighter's floor event (hook event 0, and 1 when the short replay fires it again),
// as the fighter core sends it.
struct FloorEventRecord {
    uint8_t player;
    float position[3];
    float base_position[3];
    float floor_point[3];
    uint8_t wall_break_request;
    int32_t frame;
};
static_assert(offsetof(FloorEventRecord, position) == 4);
static_assert(offsetof(FloorEventRecord, frame) == 44);

struct FloorCell {
    int32_t steps;  // 0 to 2
    int32_t stamps[2];  // frame of the first and second step, -1 when none
    int32_t saved;  // the step count saved for the replay, -1 when none
};

struct FloorGrid {
    FloorCell cells[kFloorCellCount];
};

struct FloorTile {
    int32_t index_count;
    int32_t first_vertex;
    const uint16_t* indices;
};

struct FloorLayer {
    uint8_t ready;
    uint32_t buffer;   // GL buffer of the vertices
    uint16_t* index_buffer;  // module heap: the index total plus one restart mark per cell
    int32_t texture;   // -1 until known
    int32_t vertex_total;
    int32_t index_total;
    FloorTile tiles[kFloorCellCount];
    int32_t draw_index_count;  // of the last draw
    int32_t draw_vertex_count;
};

// The tile objects: for every cell, one object id per step count.
extern const int32_t floor_tile_objects[kFloorCellCount][kFloorLayerCount];
// Which layers are drawn.
extern const uint8_t floor_layer_switches[kFloorLayerCount];

FloorGrid* get_floor_grid();
// Layer n (0 to 2); null before the module has built them.
FloorLayer* get_floor_layer(int32_t n);
// Cell under (x, z); -1 outside the grid.
int32_t floor_cell_index(float x, float z);
void floor_grid_reset(FloorGrid* grid);
// Counts a step on the cell under (x, z) at a frame; false when nothing changed.
bool floor_grid_step(FloorGrid* grid, float x, float z, int32_t frame);
void floor_grid_replay_seek(FloorGrid* grid, int32_t frame);
void floor_grid_replay_restore(FloorGrid* grid);
// Builds layer n from the 144 tile objects of its cells (the layer stays not ready at a missing
// or unsuitable object, a texture that differs from the first cell's, tile indices past the
// tile's vertices, or a vertex total that reaches the restart index).
bool floor_layer_build(FloorLayer* layer, const ObjectRecord* const* objects);
void floor_layer_release(FloorLayer* layer);
// The index list of every cell whose step count is n, each tile's indices offset by its first
// vertex and followed by a restart mark; the number of indices.
int32_t floor_layer_build_indices(FloorLayer* layer, int32_t n, const FloorGrid* grid);
