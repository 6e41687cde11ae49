// The particle effect: paper and glowing pieces.
#include "arcade/src/effect/effect_particle.h"

#include <cmath>
#include <cstring>

#include "arcade/src/effect/effect_task.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/screen_mode.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/random_stream.h"

namespace {

// Moves and draws small paper and glowing triangles that drift with wind and gravity until they
// reach the floor or grow too old. This one record holds all shared state: spawning fills slots of
// a fixed pool, the move step advances them, and the draw callback turns live ones into vertices.
// Drawing also stores each piece's normal, which the next move uses for air drag. live_count must
// match the number of live flags, because the loops stop by it. While the pool is null, spawning,
// moving and drawing do nothing.
ParticleEffectState pieces = {nullptr, nullptr, 0, 0, {0.0f, 0.0f, 0.0f}, 0.0f, 0};

constexpr float kPaperColors[6][4] = {
    {1.0f, 0.2f, 0.2f, 1.0f}, {0.1f, 0.6f, 0.1f, 1.0f}, {0.2f, 0.2f, 1.0f, 1.0f},
    {0.5f, 0.9f, 0.7f, 1.0f}, {1.0f, 0.5f, 0.8f, 1.0f}, {1.0f, 0.8f, 0.2f, 1.0f},
};
// Components above 1 reach the shader as they are, since the colour attribute is sent as floats.
constexpr float kGlowColor[4] = {5.0f, 4.5f, 2.0f, 1.0f};
constexpr float kTwoPi = 6.2831853f;
// Object 1 of the common object set 21.
constexpr int32_t kPieceObject = (21 << 16) | 1;
constexpr int32_t kPieceShader = 43;

float rnd() { return random_float(0); }

// Empty pool: every piece dead, no wind.
bool set_up_pool()
{
    // Freeing first lets each stage start and round reset call this again without leaking the old
    // buffers.
    particle_effect_free();
    pieces.pool = static_cast<ParticlePiece*>(
        module_heap_alloc(0, sizeof(ParticlePiece) * kParticlePieceCount, "a_malloc", 16));
    // Six vertices per piece: one triangle for each of its two sides.
    pieces.vertices = static_cast<ParticleVertex*>(
        module_heap_alloc(0, sizeof(ParticleVertex) * 6 * kParticlePieceCount, "efx_ptcl", 16));
    if (!pieces.pool || !pieces.vertices) {
        particle_effect_free();  // without both the effect stays empty
        return false;
    }
    // Zero bytes mean live is 0, so each slot starts out free.
    std::memset(pieces.pool, 0, sizeof(ParticlePiece) * kParticlePieceCount);
    pieces.next_slot = 0;
    pieces.live_count = 0;
    for (float& w : pieces.wind) w = 0.0f;
    return true;
}

ParticlePiece* take_slot()
{
    // A full pool is caught here, which spares a search through all the slots.
    if (!pieces.pool || pieces.live_count >= kParticlePieceCount) return nullptr;
    int32_t slot = pieces.next_slot;
    // The search goes on from the slot after the last one taken and wraps from the end to 0,
    // visiting each slot at most once.
    for (int32_t tries = 0; tries < kParticlePieceCount; ++tries, slot = (slot + 1) % kParticlePieceCount) {
        ParticlePiece* p = &pieces.pool[slot];
        if (p->live) continue;
        pieces.next_slot = (slot + 1) % kParticlePieceCount;
        // Clears what a former piece left behind. The normal becomes zero, so a new piece has no
        // drag along it until it has been drawn once.
        std::memset(p, 0, sizeof(*p));
        p->live = 1;
        ++pieces.live_count;
        return p;
    }
    return nullptr;
}

// The count of a record as a number of pieces: negative or NaN gives none, at most the pool.
int32_t spawn_count(float count)
{
    if (!(count > 0.0f)) return 0;
    // Tested before the cast, because converting a float too large for int32_t is undefined.
    // Fractions are cut off: 2.9 gives 2 and 0.5 gives none.
    if (count >= float(kParticlePieceCount)) return kParticlePieceCount;
    return int32_t(count);
}

void draw_pieces(void*, const void*)
{
    const int32_t n = particle_effect_build_vertices();
    // Leaves before any state is pushed, so pushes and pops stay paired.
    if (n <= 0) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    bind_shader(kPieceShader);
    const ParticleVertex* v = pieces.vertices;
    glEnableVertexAttribArray(0);
    // The pointers lead straight into the vertex buffer, which must stay allocated until
    // glDrawArrays() has run.
    glVertexAttribPointer(0, 3, int32_t(GL_FLOAT), false, sizeof(ParticleVertex), v->position);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, int32_t(GL_FLOAT), false, sizeof(ParticleVertex), v->normal);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, int32_t(GL_FLOAT), false, sizeof(ParticleVertex), v->color);
    ktgl_program_flush();
    glDrawArrays(GL_TRIANGLES, 0, n);
    ktgl_program_post_draw();
    unbind_shader();
    glPopClientAttrib();
    glPopAttrib();
    // Leaves white as the current colour, whatever it was before the draw.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// Hands out the live record, not a copy, so writes through it change the running effect.
ParticleEffectState* particle_effect_get_state() { return &pieces; }

// May be called repeatedly: the pointers are nulled after the free, and that null is what the
// other functions test.
void particle_effect_free()
{
    if (pieces.pool) module_heap_free(0, pieces.pool);
    if (pieces.vertices) module_heap_free(0, pieces.vertices);
    pieces.pool = nullptr;
    pieces.vertices = nullptr;
    pieces.next_slot = 0;
    pieces.live_count = 0;
}

void particle_effect_spawn(const ParticleSpawn* record)
{
    if (!record || !pieces.pool) return;
    const int32_t n = spawn_count(record->count);
    const float s = record->speed;
    // Exactly 1.0 means paper; any other value makes glowing pieces.
    const int32_t kind = record->kind == 1.0f ? 1 : 2;
    float u[3] = {0.0f, 0.0f, 0.0f};
    if (kind == 2) {  // one direction for the whole call
        const float theta = rnd() * kTwoPi;
        // The tilt away from straight up, at most 144 degrees for a draw of 1. A draw of 0.5 gives
        // 72 degrees and an upward part of about 0.31.
        const float phi = rnd() * 2.5132741f;
        u[0] = std::sin(phi) * std::sin(theta);
        u[1] = std::cos(phi);
        u[2] = std::sin(phi) * std::cos(theta);
    }
    for (int32_t i = 0; i < n; ++i) {
        ParticlePiece* p = take_slot();
        // When the pool is full the rest of the record is dropped; pieces already placed stay.
        if (!p) return;
        for (int32_t k = 0; k < 3; ++k) p->position[k] = record->position[k];
        p->angles[0] = rnd() * 6.28f;
        p->angles[1] = rnd() * 6.28f;
        // Spin is multiplied by speed in the move step, so it is a turn per distance travelled and
        // a still piece does not rotate. A draw of 0.5 gives 7.5 here and 3.75 for the second
        // angle.
        p->spin[0] = (rnd() + 1.0f) * 5.0f;
        p->spin[1] = (rnd() + 1.0f) * 2.5f;
        p->spin[2] = 20.0f;
        p->size = record->size;
        p->kind = kind;
        const float* color = kGlowColor;
        if (kind == 1) {
            // The first starting angle doubles as the heading, so paper sets off level in
            // scattered directions.
            const float a = p->angles[0];
            const float r = rnd() * s;
            p->velocity[0] = std::cos(a) * r;
            p->velocity[1] = 0.0f;
            p->velocity[2] = std::sin(a) * r;
            color = kPaperColors[random_range(0, 5, 0) % 6];
            p->life = 10.0f;
        } else {
            // Glowing pieces share one direction and differ in speed: with s = 3, a draw of 0.5
            // gives 4.5.
            const float f = s * (rnd() + 1.0f);
            for (int32_t k = 0; k < 3; ++k) p->velocity[k] = u[k] * f;
            p->life = 8.0f;
        }
        for (int32_t k = 0; k < 4; ++k) p->color[k] = color[k];
    }
}

void particle_effect_move(float dt)
{
    if (!pieces.pool) return;
    // live_count counts the live pieces: past the last of them there is nothing to move.
    for (int32_t i = 0, left = pieces.live_count; i < kParticlePieceCount && left > 0; ++i) {
        ParticlePiece& p = pieces.pool[i];
        if (!p.live) continue;
        --left;
        float v[3];
        for (int32_t k = 0; k < 3; ++k) {
            const float gravity = k == 1 ? -3.0f : 0.0f;
            // Pulls the velocity towards the wind while gravity acts. From rest with no wind and a
            // step of 1/60, the vertical speed becomes -0.05, stored as -0.0485 after the damping
            // below.
            v[k] = p.velocity[k] + ((pieces.wind[k] - p.velocity[k]) + gravity) * dt;
        }
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float along = v[0] * p.normal[0] + v[1] * p.normal[1] + v[2] * p.normal[2];
        for (int32_t k = 0; k < 3; ++k) {
            // Takes away 35 percent of the motion along the normal, so a piece falls slower flat
            // than edge-on. With the normal straight up, -1 becomes -0.65.
            v[k] -= p.normal[k] * along * 0.35f;
            p.position[k] += v[k] * dt;
            p.velocity[k] = v[k] * 0.97f;
            // Uses the speed from before the drag. At speed 1, a spin of 20 and a step of 1/60
            // turn the piece by about 0.33 radians.
            p.angles[k] += speed * p.spin[k] * dt;
        }
        p.life -= dt;
        // The floor is height 0. Flag and count have to change together; the slot's other data
        // stays until take_slot() clears it.
        if (p.position[1] < 0.0f || p.life < 0.0f) {
            p.live = 0;
            --pieces.live_count;
        }
    }
}

// Packs the live pieces at the front of the buffer and returns the vertex count: 3 live pieces
// give 18.
int32_t particle_effect_build_vertices()
{
    if (!pieces.pool || !pieces.vertices || pieces.live_count <= 0) return 0;
    int32_t n = 0;
    for (int32_t i = 0, left = pieces.live_count; i < kParticlePieceCount && left > 0; ++i) {
        ParticlePiece& p = pieces.pool[i];
        if (!p.live) continue;
        --left;
        // Rotation by the three angles: x, then y, then z.
        const float cx = std::cos(p.angles[0]), sx = std::sin(p.angles[0]);
        const float cy = std::cos(p.angles[1]), sy = std::sin(p.angles[1]);
        const float cz = std::cos(p.angles[2]), sz = std::sin(p.angles[2]);
        // The piece's own x and y axes and its normal after rotation. With all angles 0 they are
        // (1,0,0), (0,1,0) and (0,0,1).
        const float ax[3] = {cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz};
        const float ay[3] = {-cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz};
        const float nz[3] = {sy, -sx * cy, cx * cy};
        for (int32_t k = 0; k < 3; ++k) p.normal[k] = nz[k];
        // An equilateral triangle with sides of 0.025 times the size, centred on the position so
        // that it turns about its middle.
        const float h = 0.0125f * p.size, top = 0.007216875f * p.size, bottom = -0.01443375f * p.size;
        const float corners[3][2] = {{-h, top}, {h, top}, {0.0f, bottom}};
        // The same three corners are written twice, the second time with the normal reversed.
        for (int32_t side = 0; side < 2; ++side) {
            const float sign = side ? -1.0f : 1.0f;
            for (const auto& c : corners) {
                ParticleVertex& v = pieces.vertices[n++];
                for (int32_t k = 0; k < 3; ++k) {
                    v.position[k] = p.position[k] + ax[k] * c[0] + ay[k] * c[1];
                    v.normal[k] = nz[k] * sign;
                }
                for (int32_t k = 0; k < 4; ++k) v.color[k] = p.color[k];
            }
        }
    }
    return n;
}

// --- task ---

bool TaskEffectParticle::init()
{
    set_frame_rate(nullptr);
    return true;
}

void TaskEffectParticle::pre_init(int32_t number)
{
    // A failed allocation is not reported; the task then runs with a null pool and shows nothing.
    set_up_pool();
    stage = number;
    counter = 0;
    if (number == 16) {
        // Has to come after set_up_pool(), which zeroes the wind.
        pieces.wind[0] = 10.0f;
        pieces.wind[1] = 0.0f;
        pieces.wind[2] = 0.5f;
    }
}

bool TaskEffectParticle::ctrl()
{
    // Seconds per step: a rate of 1 gives 1/60 and a rate of 2 gives 1/30.
    pieces.frame_step = (frame_rate ? frame_rate->get_rate() : 1.0f) / 60.0f;
    if (stage == 13 && game_vs_allows_effects()) {
        // Lets one record through on every second counted step; steps on which effects are not
        // allowed do not count.
        if (++counter >= 2) {
            // An arc of 225 degrees starting at 157.5. Draws of 0.5 give 270 degrees, distance 35
            // and height 8, so the position is about (0, 8, -35).
            const float c = rnd() * 3.9269908f + 2.7488936f;
            const float d = rnd() * 10.0f + 30.0f;
            const float y = rnd() * 8.0f + 4.0f;
            const ParticleSpawn glow = {2.0f, 3.0f, 2.0f, {std::cos(c) * d, y, std::sin(c) * d}, 3.0f};
            particle_effect_spawn(&glow);
            counter = 0;
        }
    }
    // Runs after the spawn, so new pieces already move in the step that made them.
    particle_effect_move(pieces.frame_step);
    return false;
}

bool TaskEffectParticle::dest()
{
    particle_effect_free();
    return true;
}

// Just hands over the callback; the vertices are built when draw_pieces() is called.
void TaskEffectParticle::disp() { entry_object_id_ex(kPieceObject, draw_pieces, nullptr); }

void TaskEffectParticle::set_enable(uint8_t value) { pieces.enable = value; }

void TaskEffectParticle::set_frame_rate(FrameRateControl* control)
{
    // Null selects the system frame rate, which is also how init() sets the default.
    frame_rate = control ? control : get_sys_frame_rate();
}

void TaskEffectParticle::round_reset()
{
    // Renews a pool that exists, so a call after dest() allocates nothing.
    if (pieces.pool) set_up_pool();
}

void TaskEffectParticle::spawn(int32_t kind, const void* record)
{
    // This kind is separate from the one inside the record, which chooses paper or glow. Other
    // values are ignored.
    if (kind == 1) particle_effect_spawn(static_cast<const ParticleSpawn*>(record));
}
