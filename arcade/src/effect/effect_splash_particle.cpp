// The splash particle engine: pool, bone emitters, displays and their manager.
#include "arcade/src/effect/effect_splash_particle.h"

#include <cmath>
#include <new>

#include "arcade/src/effect/effect_gpu_event.h"
#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_management.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_poison.h"

namespace {

// The first eight entries of each table are fixed; the rest is spread over the same range.
constexpr float kRand01[kParticleRandCount] = {
    0.42007f, 0.73594f, 0.29972f, 0.35653f, 0.20364f, 0.72513f, 0.05569f, 0.61602f, 0.08316f, 0.32977f,
    0.92316f, 0.28789f, 0.17581f, 0.03233f, 0.32238f, 0.92162f, 0.78297f, 0.36840f, 0.49251f, 0.50510f,
    0.27200f, 0.79614f, 0.71613f, 0.11289f, 0.99332f, 0.45085f, 0.25088f, 0.24283f, 0.18497f, 0.57212f,
    0.92940f, 0.10037f, 0.24129f, 0.10722f, 0.70262f, 0.23898f, 0.75186f, 0.54023f, 0.67696f, 0.90328f,
    0.40211f, 0.49537f, 0.70766f, 0.73917f, 0.56261f, 0.73178f, 0.33164f, 0.70897f, 0.68953f, 0.51244f,
    0.42742f, 0.49130f, 0.77697f, 0.90500f, 0.79416f, 0.59175f, 0.46940f, 0.40445f, 0.37255f, 0.25812f,
    0.69844f, 0.25882f, 0.48137f, 0.49791f, 0.55235f, 0.18441f, 0.27739f, 0.62995f, 0.09704f, 0.88538f,
    0.85331f, 0.75400f, 0.19682f, 0.62393f, 0.01433f, 0.17935f, 0.90437f, 0.84483f, 0.94498f, 0.71052f,
    0.40178f, 0.38222f, 0.65521f, 0.18001f, 0.88222f, 0.57211f, 0.27235f, 0.30227f, 0.48946f, 0.47677f,
    0.88651f, 0.29258f, 0.56909f, 0.88300f, 0.71676f, 0.17581f, 0.24476f, 0.30224f, 0.60417f, 0.51448f,
    0.18731f, 0.63560f, 0.84297f, 0.69626f, 0.11453f, 0.41967f, 0.25808f, 0.74614f, 0.09299f, 0.45832f,
    0.35391f, 0.65923f, 0.62080f, 0.05557f, 0.39684f, 0.09258f, 0.40623f, 0.94826f, 0.83297f, 0.68786f,
    0.33185f, 0.32141f, 0.40926f, 0.03789f, 0.75280f, 0.56099f, 0.24449f, 0.02599f, 0.58045f, 0.52044f,
    0.28312f, 0.70656f, 0.52947f, 0.19451f, 0.44612f, 0.49832f, 0.56526f, 0.83172f, 0.12460f, 0.53342f,
    0.99609f, 0.22112f, 0.36072f, 0.55727f, 0.39809f, 0.46249f, 0.33329f, 0.65824f, 0.72458f, 0.77442f,
    0.49415f, 0.42112f, 0.96402f, 0.01340f, 0.47101f, 0.33787f, 0.97104f, 0.17989f, 0.68038f, 0.70182f,
    0.10761f, 0.78682f, 0.77468f, 0.72774f, 0.37210f, 0.77044f, 0.80738f, 0.89854f, 0.10879f, 0.39667f,
    0.83772f, 0.20729f, 0.28306f, 0.53849f, 0.36296f, 0.77035f, 0.23556f, 0.16508f, 0.61339f, 0.54192f,
    0.76797f, 0.93715f, 0.28807f, 0.36048f, 0.66398f, 0.39080f, 0.75768f, 0.22749f, 0.37956f, 0.02558f,
    0.05717f, 0.96341f, 0.91880f, 0.12722f, 0.81838f, 0.85269f, 0.49512f, 0.39905f, 0.93712f, 0.61895f,
    0.25820f, 0.68660f, 0.97522f, 0.55404f, 0.24659f, 0.38346f, 0.61154f, 0.23098f, 0.69561f, 0.21981f,
    0.99469f, 0.18102f, 0.87466f, 0.79457f, 0.73356f, 0.39196f, 0.47377f, 0.92306f, 0.96382f, 0.47692f,
    0.99797f, 0.57628f, 0.22151f, 0.43898f, 0.10758f, 0.92724f, 0.35958f, 0.99564f, 0.87161f, 0.82648f,
    0.78686f, 0.68565f, 0.33184f, 0.63896f, 0.90011f, 0.08309f, 0.94415f, 0.15925f, 0.66319f, 0.11326f,
    0.58665f,
};

// Read in groups of three as x, y and z by particle_rand_dir. The components lie between -1 and 1
// and the groups are not unit vectors, so the spread differs in length as well as in direction.
constexpr float kRandDir[kParticleRandCount] = {
    -0.15986f, 0.47188f, -0.40056f, -0.28694f, -0.59272f, 0.45026f, -0.88862f, 0.23205f, -0.95713f, -0.43605f,
    0.64868f, 0.95353f, -0.04028f, 0.61524f, -0.25447f, 0.50104f, -0.45741f, -0.89218f, -0.18405f, -0.95098f,
    -0.17344f, 0.39691f, 0.80609f, 0.45927f, -0.86141f, -0.05436f, -0.96491f, 0.52070f, -0.96712f, -0.18161f,
    0.62155f, -0.68043f, -0.96569f, 0.65778f, -0.54061f, -0.39850f, -0.69504f, 0.76681f, -0.03877f, 0.84591f,
    -0.76781f, -0.12968f, 0.71610f, 0.00692f, -0.82013f, 0.61305f, -0.21491f, 0.31466f, 0.05985f, -0.27861f,
    0.48066f, 0.02233f, 0.20818f, -0.54197f, 0.77944f, 0.69548f, -0.09640f, 0.96740f, -0.20388f, 0.14821f,
    -0.55566f, 0.41535f, 0.05808f, 0.80128f, -0.28520f, 0.82390f, 0.75969f, 0.44310f, 0.82033f, -0.70832f,
    0.35021f, 0.22979f, -0.62923f, 0.11391f, 0.88923f, 0.89167f, 0.52518f, 0.80442f, -0.16938f, 0.49987f,
    -0.98452f, 0.78342f, 0.01300f, -0.69267f, -0.12465f, -0.15820f, -0.55048f, -0.49524f, -0.70573f,
    -0.80799f, -0.94965f, 0.16757f, 0.50267f, -0.50494f, -0.77706f, 0.35110f, 0.62634f, 0.15832f, -0.67431f,
    -0.80086f, -0.79947f, 0.04029f, 0.80554f, -0.34450f, -0.95755f, -0.49334f, -0.59708f, -0.44648f,
    -0.62871f, 0.64590f, -0.31059f, -0.54386f, 0.97585f, 0.49251f, -0.94847f, -0.41230f, 0.74315f, 0.25150f,
    0.11504f, -0.89005f, -0.43055f, 0.55003f, 0.85976f, -0.54137f, -0.40119f, -0.99005f, -0.59217f, -0.17472f,
    -0.21282f, 0.87729f, -0.92222f, -0.48165f, 0.10642f, 0.26607f, 0.05641f, 0.71783f, -0.81369f, -0.57673f,
    0.04557f, -0.79672f, -0.09930f, 0.06372f, 0.71335f, -0.36714f, 0.39210f, -0.97086f, 0.79708f, -0.39987f,
    0.61016f, 0.64335f, -0.63094f, -0.25538f, -0.17853f, -0.42545f, 0.78969f, -0.58066f, -0.31416f, -0.15177f,
    -0.99871f, 0.29486f, 0.82131f, 0.80012f, -0.17148f, 0.79142f, -0.75222f, 0.79353f, -0.50628f, -0.49720f,
    -0.98197f, -0.04833f, 0.26932f, -0.92129f, 0.76525f, -0.26830f, -0.97066f, 0.53824f, -0.90381f, -0.46784f,
    0.10579f, -0.96863f, 0.04816f, -0.03194f, -0.04851f, -0.59177f, 0.25716f, -0.63469f, -0.33948f, 0.37287f,
    0.69265f, 0.10433f, 0.21041f, -0.55495f, -0.98901f, 0.51169f, 0.95206f, 0.24078f, -0.01758f, 0.27462f,
    -0.64319f, 0.67842f, 0.07642f, 0.25833f, -0.53985f, 0.67703f, -0.55297f, 0.66452f, 0.59337f, -0.19174f,
    0.34870f, -0.88330f, -0.19384f, 0.31460f, -0.93517f, 0.58176f, 0.93398f, -0.02440f, -0.83265f, 0.26466f,
    0.69420f, -0.17033f, 0.24156f, 0.90346f, 0.54708f, 0.48456f, 0.18674f, -0.11432f, -0.02770f, 0.86343f,
    0.39793f, -0.03397f, -0.44295f, -0.19192f, 0.94194f, 0.51061f, 0.66140f, 0.37741f, 0.71379f, 0.88259f,
    -0.27415f, -0.62227f, -0.49192f,
};

// Both cursors are shared by all emitters and displays, so the values one of them gets depend on
// how many the others have taken.
int32_t rand01_cursor = 0;
int32_t rand_dir_cursor = 0;

// White until static_objects_particle raises it; ParticleManager::build reads it, so that call
// must come before a manager is built to have an effect.
float particle_color_default[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Shorter steps count as a pause. This also protects the emitter's division by dt.
constexpr float kMinStep = 0.000001f;
constexpr int32_t kFirstCapacity = 5000;
constexpr int32_t kSecondCapacity = 100;
constexpr int32_t kEmittersPerGroup = 10;
// One fighter's share: ten emitters in a group make five bones for each of two fighters.
constexpr int32_t kEmitterBones[5] = {132, 138, 73, 102, 0};

// An owned array of n default records; null when the memory is refused.
template <class T>
std::unique_ptr<T[]> make_array(int32_t n)
{
    // Refuses an empty request and one whose size in bytes would overflow.
    if (n <= 0 || size_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
}

// Adapts the member function to the plain callback of the display list. The display is passed by
// address and must still exist when the list is drawn.
void draw_display(void* display) { static_cast<ParticleDisp*>(display)->draw(); }

// In the sanitizer build a free slot is poisoned, so that a read through a stale pointer to a
// released particle is reported. The pool keeps two fields in a free slot, its index (-1) and
// its life (0): the passes over the pool tell live slots by them, through these calls, which
// read and write them without opening the slot.
QEL_SL_REGION_CODE bool slot_live(const Particle& p) { return p.life > 0.0f; }
QEL_SL_REGION_CODE bool slot_owned(const Particle& p, int32_t slot) { return p.index == slot; }
// Writes the two marker fields before poisoning. The other fields keep their old contents, which
// alloc does not clear.
QEL_SL_REGION_CODE void close_slot(Particle& p)
{
    p.index = -1;
    p.life = 0.0f;
    qel::sl::region_poison(&p, sizeof p);
}

}  // namespace

float particle_rand01()
{
    // Advances before reading, so the first value after a reset is the second entry, 0.73594.
    if (++rand01_cursor >= kParticleRandCount) rand01_cursor = 0;
    return kRand01[rand01_cursor];
}

const float* particle_rand_dir()
{
    rand_dir_cursor += 3;
    // Starts over when the third component would fall outside the table, so the returned pointer
    // always has three readable floats. After a reset the first group read starts at entry 3, not
    // 0.
    if (rand_dir_cursor + 2 >= kParticleRandCount) rand_dir_cursor = 0;
    return &kRandDir[rand_dir_cursor];
}

void particle_rand_reset()
{
    rand01_cursor = 0;
    rand_dir_cursor = 0;
}

void static_objects_particle()
{
    const float c[4] = {15.0f, 15.0f, 15.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i) particle_color_default[i] = c[i];
}

const float* particle_default_color() { return particle_color_default; }

// --- pool ---

bool ParticleSet::init(int32_t n)
{
    free_all();
    if (!particles.allocate(n) || !free_stack.allocate(n)) {
        free_all();
        return false;
    }
    capacity = n;
    // With this value the reset below starts its loop at 0 and prepares the whole pool.
    free_low = -1;  // every slot and stack entry is new
    reset();
    return true;
}

void ParticleSet::free_all()
{
    particles.reset();
    free_stack.reset();
    capacity = 0;
    live_count = 0;
    first_live = 0;
    free_top = -1;
    free_low = -1;
}

// Rebuilds only what has been used since the last reset. free_low is the lowest stack top reached,
// and entries up to it were never popped, so they still hold their own index and a closed slot.
// With a capacity of 5000 and three allocations it is 4996, and only 4997 to 4999 are redone.
void ParticleSet::reset()
{
    free_top = capacity - 1;
    for (int32_t i = free_low + 1; i < capacity; ++i) {
        free_stack[i] = i;
        qel::sl::region_unpoison(&particles[i], sizeof(Particle));
        particles[i] = Particle{};
        close_slot(particles[i]);
    }
    free_low = free_top;
    live_count = 0;
    // One past the end makes the passes over the pool stop at once while it is empty.
    first_live = capacity;
}

// Hands out the highest slots first, so live particles gather at the end of the array and
// first_live lets the passes skip the unused front. Returns null when the pool is full. The caller
// must fill in every field it needs, above all life: it is still 0 here, and while it is the
// passes ignore the slot and never free it.
Particle* ParticleSet::alloc()
{
    if (free_top < 0 || !particles) return nullptr;
    const int32_t slot = free_stack[free_top--];
    if (free_top < free_low) free_low = free_top;
    Particle* p = &particles[slot];
    qel::sl::region_unpoison(p, sizeof *p);
    p->index = slot;
    ++live_count;
    if (slot < first_live) first_live = slot;
    return p;
}

// Accepts any slot number and ignores one that is out of range or already free. Other particles
// are not moved, so a loop over the pool may release the slot it is on.
void ParticleSet::release(int32_t slot)
{
    if (!particles || !free_stack || free_top >= capacity - 1 || slot < 0 || slot >= capacity) return;
    // A slot that is not live is on the free stack already: pushing it again would hand it out twice.
    if (!slot_owned(particles[slot], slot)) return;
    free_stack[++free_top] = slot;
    close_slot(particles[slot]);
    // first_live is raised only when the pool runs empty. Otherwise it is a lower bound, and the
    // slot it names may be free.
    if (--live_count == 0) first_live = capacity;
}

// Moves the live particles under gravity and frees the expired ones. A paused step returns before
// life is touched, so particles do not age during a pause.
void ParticleSet::ctrl(float dt)
{
    if (capacity <= 0 || std::fabs(dt) <= kMinStep) return;
    EffectGpuEvent event("ParticleSet::ctrl()");
    for (int32_t i = first_live; i < capacity; ++i) {
        Particle& p = particles[i];
        if (!slot_live(p)) continue;
        // The velocity is updated before the position, so the new speed already counts in this
        // step.
        p.velocity[1] += -9.8f * dt;
        for (int32_t k = 0; k < 3; ++k) p.position[k] += p.velocity[k] * dt;
        // Life counts calls, not seconds: a particle that starts at 100 is released by its 100th
        // step, whatever dt is.
        p.life -= 1.0f;
        if (p.life < 1.0f) release(i);
    }
}

// --- bone emitter ---

void ParticleEmitterRob::update_position()
{
    RobManagement* robs = get_rob_management();
    Motion* motion = robs ? robs->get_motion(fighter) : nullptr;
    // Without a motion or a bone both positions stay as they were.
    if (!motion || bone < 0) return;
    const MotMat4* m = motion->get_bone_matrix(uint64_t(bone));
    if (!m) return;
    // The old position must be saved before it is overwritten, since the pair gives both the
    // velocity and the path along which drops are placed.
    for (int32_t k = 0; k < 3; ++k) prev_position[k] = position[k];
    position[0] = m->m[3];
    position[1] = m->m[7];
    position[2] = m->m[11];
}

// Reads the bone once and clears the motion. The next ctrl moves this position into prev_position,
// so its velocity is measured from here and not from where the bone was before the reset.
void ParticleEmitterRob::reset()
{
    update_position();
    for (int32_t k = 0; k < 3; ++k) {
        velocity[k] = 0.0f;
        prev_velocity[k] = 0.0f;
    }
    intensity = 0.0f;
}

// Measures the bone's speed and throws off drops when it is fast and was recently near the water.
// Position and velocity are refreshed before the speed tests, so even a step that emits nothing
// leaves the right base for the next one.
void ParticleEmitterRob::ctrl(float dt)
{
    if (std::fabs(dt) <= kMinStep || !set) return;
    RobManagement* robs = get_rob_management();
    if (!robs || !robs->get_rob(fighter) || !robs->is_rob_active(fighter)) return;
    update_position();
    float speed2 = 0.0f;
    for (int32_t k = 0; k < 3; ++k) {
        prev_velocity[k] = velocity[k];
        velocity[k] = (position[k] - prev_position[k]) / dt;
        speed2 += velocity[k] * velocity[k];
    }
    const float speed = std::sqrt(speed2);
    // The intensity is left alone as well. The new position is already stored, so the next step
    // measures from the place the bone jumped to.
    if (speed > 100.0f) return;  // a jump of the bone, such as a reset of the fighter
    // Below 0.3 the bone counts as wet. Above it the intensity dries off by decay per second: with
    // 0.2 it falls from 1 to 0 in five seconds.
    if (position[1] < 0.3f)
        intensity = 1.0f;
    else
        intensity = std::fmax(0.0f, intensity - dt * decay);
    EffectGpuEvent event("ParticleEmitterRob::ctrl()");
    // Written as a negation so that a speed that is not a number also ends here.
    if (!(speed >= 6.0f)) return;
    const float e = std::fmin(speed / 20.0f, 1.0f);
    // The count grows with the square of the speed up to 20. At speed 10, rate 150 and full
    // intensity, e is 0.5 and 37.5 is cut to 37 drops. This is per call and not scaled by dt.
    const int32_t count = int32_t(float(rate) * e * e * intensity);
    for (int32_t i = 0; i < count; ++i) {
        Particle* p = set->alloc();
        // The pool is full, so the remaining drops of this step are dropped.
        if (!p) break;
        // One value places the drop on the path between the last two positions and blends the two
        // velocities to match. Drops are thus spread along the movement and do not clump at the
        // bone.
        const float u = particle_rand01();
        float base[3], base_v[3];
        for (int32_t k = 0; k < 3; ++k) {
            base[k] = prev_position[k] + u * (position[k] - prev_position[k]);
            base_v[k] = inherit * prev_velocity[k] + u * (inherit * velocity[k] - inherit * prev_velocity[k]);
        }
        // The same direction shifts the position and the velocity, so drops fly away from the path
        // and not across it.
        const float* d = particle_rand_dir();
        for (int32_t k = 0; k < 3; ++k) {
            p->position[k] = base[k] + 0.05f * d[k];
            p->velocity[k] = base_v[k] + 0.65f * d[k];
        }
        const float z = particle_rand01();
        // Squaring favours small drops: at size 5 a value of 0.8 gives 3.2, while 0.2 gives 0.2,
        // which is raised to the minimum of 1.
        p->size = std::fmax(z * z * size, 1.0f);
        // Bit 0 lets put_particles leave a ripple where the drop meets the surface. The low splash
        // below clears it, so those drops vanish without one.
        p->flags = 1;
        if (low_splash && base[1] < 0.3f) {
            p->velocity[1] += 0.8f;
            p->size += 2.0f;
            p->flags = 0;
        }
        // Up to size 9 this is 1 and alpha is 0.3. Larger drops are more opaque: size 12 gives
        // 0.75, so alpha is 1 - 0.5625 + 0.3 = 0.7375.
        const float t = std::fmin(1.0f, 9.0f / p->size);
        // A life above 0 is what makes the slot live for the passes over the pool.
        p->life = 100.0f;
        p->alpha = (1.0f - t * t) + 0.3f;
    }
}

// --- point-sprite display ---

bool ParticleDisp::init(ParticleSet* s, int32_t tex)
{
    // Everything is cleared first and set is assigned only after all arrays exist, so after a
    // failure put_particles and the manager's disp find a null set and skip this display.
    set = nullptr;
    capacity = 0;
    vertices.reset();
    vertex_count = 0;
    ripple_positions.reset();
    ripple_colors.reset();
    ripple_emits = RippleEmitList{0, 0, 0, nullptr, nullptr, 1.0f};
    texture = tex;
    for (float& c : color) c = 1.0f;
    point_size = 1.0f;
    ripple_alpha = 0.0f;
    flicker = 0;
    if (!s) return false;
    // One vertex for each slot of the pool, so put_particles cannot run out of room however many
    // particles are live.
    if (!vertices.allocate(s->capacity) || !ripple_positions.allocate(kRippleEmitCapacity * 3) ||
        !ripple_colors.allocate(kRippleEmitCapacity)) {
        vertices.reset();
        ripple_positions.reset();
        ripple_colors.reset();
        return false;
    }
    set = s;
    capacity = s->capacity;
    ripple_emits.positions = ripple_positions.get();
    ripple_emits.colors = ripple_colors.get();
    return true;
}

// Turns the pool into the vertex array that draw reads later, and collects ripples for drops that
// reached the surface. It runs after the pool has been stepped and also frees those drops, so it
// is part of the simulation and not only of the display.
void ParticleDisp::put_particles()
{
    if (!set || !vertices) return;
    EffectGpuEvent event("put_particles");
    int32_t n = 0;
    int32_t ripples = 0;
    const float s = ripple_get_scale();
    // The alpha goes into the top byte on a scale of 64: 0.25 becomes 16, giving the word
    // 0x10000000.
    const uint32_t ripple_word = uint32_t(int32_t(64.0f * ripple_alpha)) << 24;
    const int32_t slots = set->capacity < capacity ? set->capacity : capacity;
    for (int32_t i = set->first_live; i < slots; ++i) {
        const Particle& p = set->particles[i];
        if (!slot_live(p)) continue;
        Vtx& v = vertices[n++];
        for (int32_t k = 0; k < 3; ++k) v.position[k] = p.position[k];
        v.color[0] = color[0];
        v.color[1] = color[1];
        v.color[2] = color[2];
        // The fourth power keeps most drops dim and lets a few flash: 0.5 gives 0.0625. The
        // particle's own alpha counts only in this branch; without flicker the display's alpha is
        // used alone.
        if (flicker) {
            const float f = particle_rand01();
            v.color[3] = f * f * f * f * color[3] * p.alpha;
        } else {
            v.color[3] = color[3];
        }
        v.size = p.size;
        if (p.position[1] < 0.0f) {
            // It fell through the surface: drawn this frame, then freed.
            if ((p.flags & 1) && ripples < kRippleEmitCapacity) {
                float* q = &ripple_positions[ripples * 3];
                q[0] = s * p.position[0];
                q[1] = 0.0f;
                q[2] = s * p.position[2];
                ripple_colors[ripples++] = ripple_word;
            }
            // Its vertex is already written, so the slot can be closed now. This also happens when
            // the ripple list is full; only the ripple is lost.
            set->release(i);
        }
    }
    // Both counts are replaced on every call, so an empty pool also clears what was drawn before.
    vertex_count = n;
    ripple_emits.count = ripples;
}

// Called from the display list, after put_particles has filled the vertices. All state is pushed
// first and popped at the end, so nothing set here needs undoing by hand.
void ParticleDisp::draw()
{
    TEXTURE* t = texture >= 0 ? get_texture(uint32_t(texture)) : nullptr;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glDisableClientState(GL_NORMAL_ARRAY);
    glPointSize(point_size);
    glPointParameterf(GL_POINT_SIZE_MIN, 1.0f);
    glPointParameterf(GL_POINT_SIZE_MAX, 60.0f);
    const float attenuation[3] = {0.7f, 0.4f, 0.0f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(GL_LOWER_LEFT));
    if (t) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(t->target, t->gl_name);
    }
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    bind_shader(27);
    if (vertex_count > 0 && vertices) {
        const Vtx* v = vertices.get();
        // The three pointers lead into the same interleaved array in client memory, which is why
        // they share the stride of a whole Vtx. The array must not change until glDrawArrays has
        // run.
        glVertexPointer(3, GL_FLOAT, sizeof(Vtx), v->position);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, int32_t(GL_FLOAT), false, sizeof(Vtx), v->color);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 1, int32_t(GL_FLOAT), false, sizeof(Vtx), &v->size);
        EffectGpuEvent event("glDrawArrays()");
        ktgl_program_flush();
        glDrawArrays(GL_POINTS, 0, vertex_count);
        ktgl_program_post_draw();
    }
    unbind_shader();
    glPopClientAttrib();
    glPopAttrib();
}

// --- object display ---

bool ParticleDispObj::init(ParticleSet* s, int32_t obj)
{
    set = s;
    object = obj;
    matrix_count = 0;
    matrix_capacity = 0;
    // A matrix for every slot; on failure set goes back to null, which disp tests.
    if (!s || !matrices.allocate(s->capacity)) {
        set = nullptr;
        return false;
    }
    matrix_capacity = s->capacity;
    return true;
}

// Rebuilds the matrices from the live particles at each call and draws the object once for each.
// They carry position only, so size, alpha and flags have no effect on this display.
void ParticleDispObj::disp()
{
    if (!set || !matrices) return;
    matrix_count = 0;
    for (int32_t i = set->first_live; i < set->capacity && matrix_count < matrix_capacity; ++i) {
        const Particle& p = set->particles[i];
        if (!slot_live(p)) continue;
        prj::vecmath::Matrix4f& m = matrices[matrix_count++];
        m.set_identity();
        m.m[3] = p.position[0];
        m.m[7] = p.position[1];
        m.m[11] = p.position[2];
    }
    if (matrix_count > 0) entry_object_id_instances(object, matrices.get(), matrix_count, -1.0f);
}

// --- manager ---

bool ParticleManager::init(int32_t texture, int32_t object, uint8_t low_splash, uint8_t flicker)
{
    // A manager can be built again at any time; what it held before goes first.
    release();
    if (build(texture, object, low_splash, flicker)) return true;
    release();  // nothing half-made stays behind
    return false;
}

// The pool is made first because emitters and displays keep its address. The counts are set only
// after their arrays exist, so no loop runs over a null array. Any false return may leave parts
// behind, which init then releases.
bool ParticleManager::build(int32_t texture, int32_t object, uint8_t low_splash, uint8_t flicker)
{
    sets = make_array<ParticleSet>(1);
    if (!sets) return false;
    set_count = 1;
    if (!sets[0].init(kFirstCapacity)) return false;
    emitters = make_array<ParticleEmitterRob>(kEmittersPerGroup);
    if (!emitters) return false;
    emitter_count = kEmittersPerGroup;
    auto place = [&](ParticleEmitterRob* group, ParticleSet* set, int32_t group_rate) {
        for (int32_t i = 0; i < kEmittersPerGroup; ++i) {
            ParticleEmitterRob& e = group[i];
            // Entry 7, for example, becomes fighter 1 with the third bone of the table, 73.
            e.fighter = i / 5;
            e.bone = kEmitterBones[i % 5];
            e.set = set;
            e.rate = group_rate;
            e.decay = 0.2f;
            e.inherit = 0.08f;
            e.low_splash = low_splash;
            e.size = 1.0f;
            e.intensity = 0.0f;
        }
    };
    place(emitters.get(), &sets[0], 60);
    displays = make_array<ParticleDisp>(1);
    if (!displays) return false;
    display_count = 1;
    if (!displays[0].init(&sets[0], texture)) return false;
    displays[0].flicker = flicker;
    // -1 means no object: the second pool, its emitters and its display are then not made.
    if (object != -1) {
        if (!second_set.init(kSecondCapacity)) return false;
        second_emitters = make_array<ParticleEmitterRob>(kEmittersPerGroup);
        if (!second_emitters) return false;
        second_emitter_count = kEmittersPerGroup;
        place(second_emitters.get(), &second_set, 10);
        if (!object_disp.init(&second_set, object)) return false;
        // Set last, so the second group is stepped and drawn only when all of it was built.
        second_present = 1;
    }
    // The setters write through to the displays and emitters, so they come after those are built.
    // The 5000 replaces the 60 given to the first group above, while the second group keeps its
    // rate of 10 and size of 1.
    set_color(particle_default_color());
    set_size(5.0f);
    set_rate(5000);
    set_ripple_alpha(0.25f);
    emit_time = update_time = draw_time = 0;
    return true;
}

// The order matters: emitters add drops, the pools move them, then the displays take their
// vertices. A new drop is therefore already moved once before it is first drawn, and the vertices
// match the pool.
void ParticleManager::ctrl(float dt)
{
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].ctrl(dt);
    if (second_present)
        for (int32_t i = 0; i < second_emitter_count; ++i) second_emitters[i].ctrl(dt);
    for (int32_t i = 0; i < set_count; ++i) sets[i].ctrl(dt);
    if (second_present) second_set.ctrl(dt);
    for (int32_t i = 0; i < display_count; ++i) displays[i].put_particles();
    emit_time = update_time = draw_time = 0;
}

void ParticleManager::disp()
{
    RippleState* ripple = ripple_get_state();
    for (int32_t i = 0; i < display_count; ++i) {
        ParticleDisp& d = displays[i];
        if (!d.set) continue;
        entry_object_func(draw_display, &d, 1);
        // Ripples are handed over only when the ripple state exists and is not in rain mode;
        // otherwise the collected ones go unused.
        if (ripple && !ripple->rain_mode) {
            d.ripple_emits.selector_a = 0;
            d.ripple_emits.selector_b = 0;
            ripple_queue_emits(ripple, &d.ripple_emits);
        }
    }
    if (second_present) object_disp.disp();
}

// Empties the pools but keeps the memory. The emitters read their bones again, so the first step
// of a new round does not see the way from the old place as movement. The displays keep their
// vertices until the next put_particles.
void ParticleManager::reset()
{
    for (int32_t i = 0; i < set_count; ++i) sets[i].reset();
    if (second_present) second_set.reset();
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].reset();
    for (int32_t i = 0; i < second_emitter_count; ++i) second_emitters[i].reset();
}

void ParticleManager::release()
{
    // Displays and emitters hold plain pointers into the pools, so they go before the sets.
    displays.reset();
    emitters.reset();
    second_emitters.reset();
    sets.reset();
    second_set.free_all();
    object_disp.set = nullptr;
    object_disp.object = -1;
    object_disp.matrices.reset();
    object_disp.matrix_capacity = object_disp.matrix_count = 0;
    set_count = emitter_count = display_count = second_emitter_count = 0;
    second_present = 0;
}

void ParticleManager::set_color(const float* rgba)
{
    for (int32_t k = 0; k < 4; ++k) color[k] = rgba[k];
    for (int32_t i = 0; i < display_count; ++i)
        for (int32_t k = 0; k < 4; ++k) displays[i].color[k] = rgba[k];
}

// Reaches the displays and the first emitter group only; the second group keeps the size it was
// built with. set_rate leaves the second group out in the same way, whereas set_decay and
// set_inherit change both.
void ParticleManager::set_size(float s)
{
    size = s;
    for (int32_t i = 0; i < display_count; ++i) displays[i].point_size = s;
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].size = s;
}

void ParticleManager::set_rate(int32_t r)
{
    rate = r;
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].rate = r;
}

void ParticleManager::set_decay(float d)
{
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].decay = d;
    for (int32_t i = 0; i < second_emitter_count; ++i) second_emitters[i].decay = d;
}

void ParticleManager::set_inherit(float v)
{
    for (int32_t i = 0; i < emitter_count; ++i) emitters[i].inherit = v;
    for (int32_t i = 0; i < second_emitter_count; ++i) second_emitters[i].inherit = v;
}

void ParticleManager::set_ripple_alpha(float a)
{
    ripple_alpha = a;
    for (int32_t i = 0; i < display_count; ++i) displays[i].ripple_alpha = a;
}

// Counts the main pool only: 5000 after a successful init, even when the object pool with its 100
// slots is present. get_live_count leaves that pool out too.
int32_t ParticleManager::get_capacity() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < set_count; ++i) n += sets[i].capacity;
    return n;
}

int32_t ParticleManager::get_live_count() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < set_count; ++i) n += sets[i].live_count;
    return n;
}
