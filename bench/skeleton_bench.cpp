// Skeleton evaluation: one fighter's frame of the motion player on a skeleton of the fighter's
// 141 blocks (its chains, code-driven blocks and look rules), built in memory: new channel
// values, the root, the matrices, head tracking and leg grounding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "arcade/src/motion/motion.h"
#include "bench/bench_figures.h"
#include "port/module_heap.h"

namespace bench {

namespace {

constexpr int kBlocks = 141;

uint8_t type_of(int i)
{
    switch (i) {
    case 0: return 3;
    case 5:
    case 10: return 4;
    case 70:
    case 97: return 6;
    case 124:
    case 128: return 5;
    default: return 0;
    }
}

bool code_driven(int i) { return i == 66 || (i >= 87 && i <= 93) || (i >= 114 && i <= 120) || i == 127 || i >= 131; }

// A fighter with its skeleton built from an in-memory block list and rest positions.
struct Fighter {
    std::vector<BoneDataBlock> list;
    std::vector<Unaligned<float>> positions;  // as a skeleton file holds them
    std::unique_ptr<Motion> motion;

    Fighter()
    {
        std::vector<int> matrix_of(kBlocks);
        int matrices = 0;
        for (int i = 0; i < kBlocks; ++i) {
            matrix_of[i] = matrices;
            matrices += type_of(i) >= 5 ? 3 : 1;
        }
        for (int i = 0; i < kBlocks; ++i) {
            BoneDataBlock b{};
            b.type = type_of(i);
            b.has_parent = i > 0;
            // Each block hangs from the one before it, limbs from the chest.
            const int parent = i >= 66 ? 6 : i - 1;
            b.parent = uint8_t(i > 0 ? matrix_of[parent] : 0);
            b.target = uint8_t(b.type >= 5 ? matrix_of[4] : 0);
            b.mirror = 255;
            b.code_driven = code_driven(i);
            list.push_back(b);
            positions.insert(positions.end(), {0.01f, 0.05f, 0.0f});
            const int bones = b.type == 4 ? 1 : (b.type >= 5 ? 2 : 0);
            for (int j = 0; j < bones; ++j) positions.insert(positions.end(), {0.3f, 0.0f, 0.0f});
        }
        BoneDataBlock end{};
        end.type = kBoneBlockEnd;
        list.push_back(end);
        motion = std::make_unique<Motion>();
        motion->chara_id = 0;
        if (motion->alloc_skeleton(list.data())) motion->build_skeleton(list.data(), positions.data(), positions.data());
    }

    // One frame at frame f: channel values as a motion leaves them, then what the fighter
    // runs on its motion: its pass before its placement, the pass under its placement, head
    // tracking and grounding.
    void frame(int f)
    {
        Block* b = motion->blocks();
        const float t = float(f) * 0.05f;
        for (int i = 0; i < kBlocks; ++i) {
            b[i].values.set(0.1f * std::sin(t + float(i)), 0.05f * std::cos(t), 0.0f);
            for (MotMat4& m : b[i].local) m.set_identity();
            if (b[i].type >= 3) b[i].leaf[1]->set(0.2f * std::sin(t), 0.4f, 0.3f);
        }
        b[0].leaf[1]->set(0.0f, 0.95f, 0.0f);
        motion->apply_root();
        motion->recompute_follows();
        motion->compute_matrices(nullptr);
        MotMat4 place;
        place.set_identity();
        place.rotate_y(t);
        place.translate(0.5f, 0.0f, -0.5f);
        motion->compute_matrices(&place);
        const MotVec3 target(std::sin(t), 1.5f, 1.0f);
        motion->look_at_point(&target, 1);
        motion->apply_chara_adjust();
        motion->ground_legs(nullptr);
    }
};

void skeleton_evaluation(benchmark::State& state)
{
    const bool own_heap = !module_heap_exists();
    if (own_heap) module_heap_create();
    {
        Fighter fighter;
        if (!fighter.motion->get_bone_matrix(0)) {
            state.SkipWithError("the skeleton cannot be built");
        } else {
            int f = 0;
            for (auto _ : state) {
                fighter.frame(f++);
                benchmark::DoNotOptimize(fighter.motion->get_bone_matrix(0)->m[3]);
            }
        }
    }
    if (own_heap) module_heap_destroy();
}

}  // namespace

void register_skeleton_benchmarks()
{
    benchmark::RegisterBenchmark(kSkeletonEvaluation, skeleton_evaluation)
        ->Repetitions(kDecompressRepetitions)
        ->MinTime(0.1)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
