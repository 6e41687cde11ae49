// The spray of the water stages: a fixed pool of point particles under gravity, emitters bound to
// fighter bones that spawn particles from their own motion, the point-sprite display of a pool
// (which also leaves ripple emits where particles fall back through the surface), the display of
// a second pool as 3D object instances, and the manager that owns them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "arcade/src/effect/effect_ripple.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/module_heap.h"

// An owned array of plain records on the module heap; empty when the heap refuses it.
template <class T>
class HeapArray {
    static_assert(std::is_trivially_destructible_v<T>, "heap arrays hold plain records");

public:
    HeapArray() = default;
    ~HeapArray() { reset(); }
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;

    // n default records; false (and empty) when n is not positive or the heap refuses.
    bool allocate(int32_t n)
    {
        reset();
        if (n <= 0 || size_t(n) > SIZE_MAX / sizeof(T)) return false;
        void* block = module_heap_alloc(0, sizeof(T) * size_t(n), "a_malloc", 16);
        if (!block) return false;
        data_ = static_cast<T*>(block);
        for (int32_t i = 0; i < n; ++i) new (&data_[i]) T();
        return true;
    }
    void reset()
    {
        if (data_) module_heap_free(0, data_);
        data_ = nullptr;
    }
    T* get() const { return data_; }
    T& operator[](size_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T* data_ = nullptr;
};

// One pool slot. Life counts frames; a slot with life > 0 is live.
struct Particle {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};  // units per second
    float size = 1.0f;                       // point size in pixels
    float life = 0.0f;
    int32_t index = -1;  // the slot's own index while live
    int32_t flags = 0;   // bit 0: leaves a ripple when it falls through the surface
    float alpha = 1.0f;
};

// A pool of particles with a stack of free slots.
class ParticleSet {
public:
    // Sizes the pool to `capacity` and resets it; false (pool empty) when the memory is refused.
    bool init(int32_t capacity);
    void reset();
    // A free particle marked live, or null when the pool is full.
    Particle* alloc();
    // Gives the slot back; a slot out of range or not live changes nothing.
    void release(int32_t slot);
    // Gravity and motion over dt seconds; one frame of life.
    void ctrl(float dt);
    void free_all();

    int32_t capacity = 0;
    int32_t live_count = 0;
    // No slot below it is live (a particle has life only while live): the passes over the
    // pool start there. The free stack hands out the highest slots first.
    int32_t first_live = 0;
    HeapArray<Particle> particles;
    int32_t free_top = -1;
    HeapArray<int32_t> free_stack;
    // The lowest free_top since the last reset: the stack entries up to it and the slots they
    // name are as the reset left them (a release pushes only above free_top), so a reset
    // rewrites only the rest.
    int32_t free_low = -1;
};

class ParticleEmitter {
public:
    virtual ~ParticleEmitter() = default;
    virtual void ctrl(float dt) { (void)dt; }
    virtual void reset() {}

    ParticleSet* set = nullptr;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float size = 1.0f;
};

// An emitter on a bone of a fighter: spawns particles while the bone moves fast through
// shallow water.
class ParticleEmitterRob : public ParticleEmitter {
public:
    void ctrl(float dt) override;
    void reset() override;
    // Takes the bone's world position; nothing changes without a motion or a bone matrix.
    void update_position();

    int32_t fighter = 0;
    int32_t bone = -1;
    float prev_position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float prev_velocity[3] = {0.0f, 0.0f, 0.0f};
    int32_t rate = 60;
    float intensity = 0.0f;
    float decay = 0.2f;
    float inherit = 0.08f;
    uint8_t low_splash = 0;
};

// Ripple emits one display can leave in a frame.
constexpr int32_t kRippleEmitCapacity = 5000;

// The point-sprite display of one pool.
class ParticleDisp {
public:
    struct Vtx {
        float position[3];
        float color[4];
        float size;
    };

    // Clears, then takes the set, sizes the vertices and the ripple arrays; false when the
    // memory is refused (the display then draws nothing).
    bool init(ParticleSet* set, int32_t texture);
    // Builds the vertices of the live particles and the ripple emits of those below the surface.
    void put_particles();
    // The display-list draw of the vertices.
    void draw();

    ParticleSet* set = nullptr;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float point_size = 1.0f;
    int32_t capacity = 0;
    HeapArray<Vtx> vertices;
    int32_t vertex_count = 0;
    int32_t texture = -1;
    uint8_t flicker = 0;
    HeapArray<float> ripple_positions;  // kRippleEmitCapacity x 3
    HeapArray<uint32_t> ripple_colors;   // kRippleEmitCapacity
    RippleEmitList ripple_emits{};
    float ripple_alpha = 0.0f;
};
static_assert(sizeof(ParticleDisp::Vtx) == 32);

// The second pool drawn as instances of a 3D object.
class ParticleDispObj {
public:
    virtual ~ParticleDispObj() = default;
    virtual void disp();
    // Sets the pool and the object and reserves a matrix per particle; false when refused.
    bool init(ParticleSet* set, int32_t object);

    ParticleSet* set = nullptr;
    int32_t object = -1;
    HeapArray<prj::vecmath::Matrix4f> matrices;
    int32_t matrix_capacity = 0;
    int32_t matrix_count = 0;
};

class ParticleManager {
public:
    bool init(int32_t texture, int32_t object, uint8_t low_splash, uint8_t flicker);
    void ctrl(float dt);
    void disp();
    void reset();
    void release();

    void set_color(const float* rgba);
    void set_size(float size);
    void set_rate(int32_t rate);
    void set_decay(float decay);
    void set_inherit(float inherit);
    void set_ripple_alpha(float alpha);
    const float* get_color() const { return color; }
    float get_size() const { return size; }
    int32_t get_rate() const { return rate; }
    ParticleSet* get_set(int32_t i) { return i >= 0 && i < set_count ? &sets[i] : nullptr; }
    ParticleEmitterRob* get_emitter(int32_t i) { return i >= 0 && i < emitter_count ? &emitters[i] : nullptr; }
    int32_t get_capacity() const;
    int32_t get_live_count() const;
    int32_t get_emit_time() const { return emit_time; }
    int32_t get_update_time() const { return update_time; }
    int32_t get_draw_time() const { return draw_time; }

    int32_t set_count = 0;
    std::unique_ptr<ParticleSet[]> sets;
    int32_t emitter_count = 0;
    std::unique_ptr<ParticleEmitterRob[]> emitters;
    int32_t display_count = 0;
    std::unique_ptr<ParticleDisp[]> displays;
    uint8_t second_present = 0;
    ParticleSet second_set;
    int32_t second_emitter_count = 0;
    std::unique_ptr<ParticleEmitterRob[]> second_emitters;
    ParticleDispObj object_disp;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float size = 1.0f;
    int32_t rate = 0;
    float ripple_alpha = 0.0f;
    int32_t emit_time = 0;
    int32_t update_time = 0;
    int32_t draw_time = 0;

private:
    bool build(int32_t texture, int32_t object, uint8_t low_splash, uint8_t flicker);
};

// The two shared random tables of the spray (241 entries each, with their own cursors).
constexpr int32_t kParticleRandCount = 241;
// The next value in [0, 1).
float particle_rand01();
// The next three values in [-1, 1].
const float* particle_rand_dir();
// Both cursors back to the start of their tables.
void particle_rand_reset();

// The colour the particle manager hands to its displays before a stage's row applies.
const float* particle_default_color();
