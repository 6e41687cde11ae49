// The floor footprints: the cells of steps, the third step, the replay's seek and restore, the
// layers built from tile objects (and refused when unsuitable), their index lists with restart
// marks, and the frame counter effect.
#include <cstring>
#include <vector>

#include "arcade/src/effect/effect_yuka.h"
#include "arcade/src/objset/objset.h"
#include "port/hook.h"
#include "tests/effect/weather_fixture.h"

namespace {

using FloorTest = WeatherFixture;

// One tile object in the loaded form: one mesh, one sub-mesh of 16-bit indices, a material.
class TileImage {
public:
    // Lays out the object record, mesh, sub-mesh, material, positions and indices in that order in
    // one buffer. Each offset is the end of the block before it, so adding a block means moving
    // all the later ones.
    TileImage(uint32_t vertices, std::vector<uint16_t> indices, uint32_t texture)
    {
        const size_t mesh_at = sizeof(ObjectRecord);
        const size_t sub_at = mesh_at + sizeof(MeshRecord);
        const size_t mat_at = sub_at + sizeof(SubmeshRecord);
        const size_t pos_at = mat_at + kObjMaterialSize;
        // Twelve bytes a vertex, three floats: 4 vertices take 48 bytes and the indices start
        // right after them.
        const size_t idx_at = pos_at + vertices * 12;
        // The buffer gets its full size before at() hands out pointers; growing it later would
        // leave object, mesh and sub dangling. The zero fill covers every field not set below.
        bytes.assign(idx_at + indices.size() * 2 + 4, 0);
        auto* object = at<ObjectRecord>(0);
        object->mesh_count = 1;
        link(object->meshes, mesh_at);
        object->material_count = 1;
        link(object->materials, mat_at);
        auto* mesh = at<MeshRecord>(mesh_at);
        mesh->submesh_count = 1;
        link(mesh->submeshes, sub_at);
        mesh->vertex_count = vertices;
        link(mesh->streams[0], pos_at);
        auto* sub = at<SubmeshRecord>(sub_at);
        sub->index_format = 1;
        sub->index_count = uint32_t(indices.size());
        link(sub->indices, idx_at);
        // The layer tests expect the texture number to be read back from this place in the
        // material.
        std::memcpy(bytes.data() + mat_at + 24, &texture, 4);
        // Only x is set, to the vertex number; y and z stay zero.
        for (uint32_t v = 0; v < vertices; ++v) at<float>(pos_at)[3 * v] = float(v);
        std::memcpy(bytes.data() + idx_at, indices.data(), indices.size() * 2);
    }
    const ObjectRecord* object() const { return reinterpret_cast<const ObjectRecord*>(bytes.data()); }

private:
    template <class T>
    T* at(size_t offset)
    {
        return reinterpret_cast<T*>(bytes.data() + offset);
    }
    // Stores the distance from the field itself to the target, not from the start of the buffer.
    // The field must therefore be the one inside the buffer, passed by reference; a copy would
    // give a wrong distance.
    void link(int32_t& field, size_t target)
    {
        field = int32_t(reinterpret_cast<intptr_t>(bytes.data() + target) - reinterpret_cast<intptr_t>(&field));
    }
    alignas(16) std::vector<uint8_t> bytes;
};

// Every entry points into the same tile, which must outlive the returned list.
std::vector<const ObjectRecord*> all_cells(const TileImage& tile)
{
    return std::vector<const ObjectRecord*>(kFloorCellCount, tile.object());
}

TEST_F(FloorTest, StepsCountOnTheCellUnderThemUpToTwo)
{
    struct Case {
        float x, z;
        int32_t cell;
    };
    // The grid is 12 by 12 one-unit cells, x running fastest. The edge at -6 is inside and the
    // edge at 6 outside: (0, 0) is column 6 of row 6, so 6 * 12 + 6 = 78.
    for (const Case& c : {Case{5.9f, -6.0f, 11}, Case{6.0f, 0.0f, -1}, Case{-6.0f, -6.0f, 0}, Case{-6.01f, 0.0f, -1},
                          Case{0.0f, 0.0f, 78}, Case{5.99f, 5.99f, 143}, Case{0.0f, 6.0f, -1}})
        EXPECT_EQ(floor_cell_index(c.x, c.z), c.cell) << c.x << ", " << c.z;
    FloorGrid grid;
    floor_grid_reset(&grid);
    EXPECT_TRUE(floor_grid_step(&grid, 5.9f, -6.0f, 10));
    // Another point of cell 11: x from 5 up to 6 is column 11, z from -6 up to -5 is row 0.
    EXPECT_TRUE(floor_grid_step(&grid, 5.5f, -5.5f, 20));
    EXPECT_FALSE(floor_grid_step(&grid, 5.1f, -5.9f, 30));  // the third step changes nothing
    EXPECT_FALSE(floor_grid_step(&grid, 6.0f, 0.0f, 40));
    const FloorCell& c = grid.cells[11];
    EXPECT_EQ(c.steps, 2);
    EXPECT_EQ(c.stamps[0], 10);
    EXPECT_EQ(c.stamps[1], 20);
}

TEST_F(FloorTest, ReplaySeekTakesStepsBackAndRestoreGivesThemBack)
{
    FloorGrid grid;
    floor_grid_reset(&grid);
    floor_grid_step(&grid, 0.5f, 0.5f, 100);
    floor_grid_step(&grid, 0.5f, 0.5f, 200);
    floor_grid_step(&grid, 1.5f, 0.5f, 300);
    const int32_t a = floor_cell_index(0.5f, 0.5f), b = floor_cell_index(1.5f, 0.5f);
    // Of the stamps 100 and 200 only the first is not after frame 150, so one step stays; the
    // other cell's single step at 300 goes.
    floor_grid_replay_seek(&grid, 150);
    EXPECT_EQ(grid.cells[a].steps, 1);
    EXPECT_EQ(grid.cells[b].steps, 0);
    // A second seek starts from the saved counts.
    floor_grid_replay_seek(&grid, 250);
    EXPECT_EQ(grid.cells[a].steps, 2);
    EXPECT_EQ(grid.cells[b].steps, 0);
    floor_grid_replay_restore(&grid);
    EXPECT_EQ(grid.cells[a].steps, 2);
    EXPECT_EQ(grid.cells[b].steps, 1);
    // -1 means no count is saved, so the next seek saves afresh.
    EXPECT_EQ(grid.cells[a].saved, -1);
    EXPECT_EQ(grid.cells[b].saved, -1);
}

TEST_F(FloorTest, LayersIndexEveryCellOfTheirStepCountWithRestartMarks)
{
    const TileImage tile(4, {0, 1, 2, 2, 1, 3}, 77);
    FloorLayer layer{};
    auto objects = all_cells(tile);
    ASSERT_TRUE(floor_layer_build(&layer, objects.data()));
    EXPECT_EQ(layer.ready, 1);
    EXPECT_EQ(layer.vertex_total, 4 * 144);
    EXPECT_EQ(layer.index_total, 6 * 144);
    EXPECT_EQ(layer.texture, 77);
    EXPECT_EQ(layer.tiles[143].first_vertex, 4 * 143);
    FloorGrid grid;
    floor_grid_reset(&grid);
    // Every cell at step count 0: all tiles and one restart mark each fill the buffer.
    EXPECT_EQ(floor_layer_build_indices(&layer, 0, &grid), 7 * 144);
    // Each tile takes seven entries, six indices and a mark. Tile 143 starts at 1001, and its last
    // index, 3, is shifted by its first vertex, 572, to 575.
    EXPECT_EQ(layer.index_buffer[7 * 143 + 5], 4 * 143 + 3);
    EXPECT_EQ(layer.index_buffer[7 * 144 - 1], 0xFFFF);
    floor_grid_step(&grid, 0.5f, 0.5f, 1);
    // Only cell 78 has one step, so the list shrinks to a single tile with its mark.
    EXPECT_EQ(floor_layer_build_indices(&layer, 1, &grid), 7);
    EXPECT_EQ(layer.index_buffer[0], 4 * 78);
    floor_layer_release(&layer);
    EXPECT_EQ(layer.index_buffer, nullptr);
    EXPECT_EQ(layer.ready, 0);
}

TEST_F(FloorTest, UnsuitableTilesLeaveTheLayerNotReady)
{
    const TileImage good(4, {0, 1, 2}, 77);
    const TileImage past_vertices(4, {0, 1, 4}, 77);
    const TileImage other_texture(4, {0, 1, 2}, 78);
    const TileImage too_many(456, {0, 1, 455}, 77);  // 144 x 456 reaches the restart index
    // 144 x 455 is 65520 vertices, so the highest index is 65519, still below the 0xFFFF mark.
    const TileImage just_enough(455, {0, 1, 454}, 77);
    struct Case {
        const TileImage* tile;
        int32_t cell;
        bool ready;
    };
    // Cell -1 puts the tile in all cells and needs a non-null tile; otherwise one cell among good
    // ones is replaced. Cell 143 is the last, so a check that stops early would miss it.
    for (const Case& c : {Case{&past_vertices, 3, false}, Case{&other_texture, 100, false}, Case{nullptr, 143, false},
                          Case{&too_many, -1, false}, Case{&just_enough, -1, true}}) {
        std::vector<const ObjectRecord*> objects = all_cells(good);
        if (c.cell >= 0)
            objects[c.cell] = c.tile ? c.tile->object() : nullptr;
        else
            objects = all_cells(*c.tile);
        FloorLayer layer{};
        EXPECT_EQ(floor_layer_build(&layer, objects.data()), c.ready) << c.cell;
        EXPECT_EQ(layer.ready, c.ready ? 1 : 0);
        // Release also runs on layers whose build failed.
        floor_layer_release(&layer);
    }
}

TEST_F(FloorTest, TheStartedFloorHearsStepsAndTheReplay)
{
    TaskEffect* t = start_effect(6, 0);
    FloorGrid* grid = get_floor_grid();
    FloorEventRecord r{};
    r.position[0] = 2.5f;
    r.position[2] = -1.5f;
    r.frame = 40;
    hook_call(0, &r);
    r.frame = 80;
    // Both hooks take the same record and each adds a step to the cell, here with stamps 40 and
    // 80; the seek to 60 lies between them.
    hook_call(1, &r);
    const int32_t cell = floor_cell_index(2.5f, -1.5f);
    EXPECT_EQ(grid->cells[cell].steps, 2);
    EXPECT_EQ(grid->cells[cell].stamps[1], 80);
    t->replay_seek(60);
    EXPECT_EQ(grid->cells[cell].steps, 1);
    t->replay_restore();
    EXPECT_EQ(grid->cells[cell].steps, 2);
    t->round_reset();
    EXPECT_EQ(grid->cells[cell].steps, 0);
    // Without loaded tile objects no layer is ready.
    EXPECT_EQ(get_floor_layer(0)->ready, 0);
    kill_task(t);
    run(2);
    // After the round reset the count is zero, so it would become 1 here if the killed floor still
    // heard the hook.
    hook_call(0, &r);
    EXPECT_EQ(grid->cells[cell].steps, 0);
}

TEST_F(FloorTest, TheFrameCounterCounts)
{
    auto* t = static_cast<TaskEffectWata*>(start_effect(4, 0));
    EXPECT_NE(MotionRoot::output().find("TaskEffectWata::init()\n"), std::string::npos);
    // The count is compared with its value after the start, so the test does not depend on where
    // counting begins.
    const int32_t count = t->count;
    run(7);
    EXPECT_EQ(t->count, count + 7);
    kill_task(t);
    run(2);
    EXPECT_NE(MotionRoot::output().find("TaskEffectWata::dest()\n"), std::string::npos);
}

}  // namespace
