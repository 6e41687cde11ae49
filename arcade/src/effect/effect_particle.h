// The flat pieces of the particle effect: paper thrown by authored scenes and the glowing pieces
// around the ring of stage 13, in one pool of 1024 drawn in one draw.
#pragma once

#include <cstdint>

// One piece.
struct ParticlePiece {
    float position[4];
    float velocity[4];
    float normal[4];  // rebuilt from the angles when drawn
    float angles[4];  // radians; the last is spare
    float spin[4];
    float color[4];
    uint8_t live;
    int32_t kind;  // 1 paper, 2 glow
    float life;    // seconds
    float size;
};

// The spawn record of an authored scene's "PAPER1" event and of the stage 13 stream (all floats).
struct ParticleSpawn {
    float kind;  // 1.0: paper; anything else: glow
    float count;
    float size;
    float position[3];
    float speed;
};

struct ParticleVertex {
    float position[3];
    float normal[3];
    float color[4];
};
static_assert(sizeof(ParticleVertex) == 40);

constexpr int32_t kParticlePieceCount = 1024;

struct ParticleEffectState {
    ParticlePiece* pool;       // null when none
    ParticleVertex* vertices;  // six per piece; null when none
    int32_t next_slot;
    int32_t live_count;
    float wind[3];
    float frame_step;  // seconds
    int32_t enable;
};

ParticleEffectState* particle_effect_get_state();
// Spawns the pieces of a record; those that find no free slot are dropped.
void particle_effect_spawn(const ParticleSpawn* record);
// Moves every live piece over dt seconds.
void particle_effect_move(float dt);
// Frees the pool and the vertices.
void particle_effect_free();
// Builds the vertices of the live pieces; the number of vertices written.
int32_t particle_effect_build_vertices();
