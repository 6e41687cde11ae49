// The game's vertex buffers over GL buffer objects and their byte counters.
#include "port/gl/ogl_buffer_object.h"

#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"

namespace {

constexpr const char* kSourcePath = "arcade/src/ogl_buffer_object.cpp";

struct ByteCounter {
    int32_t held;
    int32_t peak;
    void add(int32_t bytes)
    {
        held += bytes;
        if (held > peak) peak = held;
    }
};
ByteCounter g_vertex_bytes;
ByteCounter g_index_bytes;

// Reports a pending GL error; true when there was one. The layer records none, so this
// never fires.
bool gl_error_reported(int line)
{
    const uint32_t error = glGetError();
    if (error == GL_NO_ERROR) return false;
#if KOVRA_OPTIMIZED
    prj::print("** OpenGL ERROR:%s:%d: %s\n", kSourcePath, line, gluErrorString(error));
#else
    (void)line;
#endif
    return true;
}

void dev_print(const char* text)
{
#if KOVRA_OPTIMIZED
    prj::print("%s", text);
#else
    (void)text;
#endif
}

// A name with storage for size bytes of data on target; 0 (the name deleted) on an error.
uint32_t make_buffer(uint32_t target, uint32_t size, const void* data, int line)
{
    uint32_t name = 0;
    KTGLtexture::gen_buffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, intptr_t(size), data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    if (gl_error_reported(line)) {
        glDeleteBuffers(1, &name);
        return 0;
    }
    return name;
}

// The storage size of a name bound to target (the target is left unbound).
int32_t buffer_size(uint32_t target, uint32_t name)
{
    int32_t size = 0;
    glBindBuffer(target, name);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}

// Deletes a plain name of target, taking its size off the counter; the message when the
// name is no buffer.
void free_name(uint32_t target, uint32_t name, ByteCounter& counter, const char* refused, int line)
{
    if (!glIsBuffer(name)) {
        dev_print(refused);
        return;
    }
    counter.held -= buffer_size(target, name);
    glDeleteBuffers(1, &name);
    gl_error_reported(line);
}

}  // namespace

void VertexBuffer::init()
{
    flip_count_ = 0;
    names_[0] = names_[1] = names_[2] = 0;
    current_ = 0;
    target_ = GL_ARRAY_BUFFER;
}

int32_t VertexBuffer::create(uint32_t size, const void* data, uint32_t num_flip, uint32_t flags)
{
    if (size == 0) {
        dev_print("VertexBuffer::create() : error. size == 0\n");
        return -1;
    }
    if (num_flip < 1 || num_flip > 3) {
#if KOVRA_OPTIMIZED
        prj::print("VertexBuffer::create() : error. num_flip == %d\n", int32_t(num_flip));
#endif
        return -1;
    }
    flip_count_ = num_flip;
    current_ = 0;
    const uint32_t name = make_buffer(GL_ARRAY_BUFFER, size, data, 61);
    // Bytes are counted only for a buffer that exists: a name table without room gives 0.
    if (name == 0) {
        free_vertex_buffer(*this);
        return -1;
    }
    g_vertex_bytes.add(int32_t(size));
    for (uint32_t i = 0; i < num_flip; ++i) names_[i] = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    ktgl_buffer_set_layout(flags, 0);
    if (num_flip > 1) vertex_buffer_create_helper(size, data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 0;
}

void VertexBuffer::release() { free_vertex_buffer(*this); }

void VertexBuffer::flip()
{
    if (++current_ >= flip_count_) current_ = 0;
}

uint32_t VertexBuffer::current_name() const { return current_ < flip_count_ ? names_[current_] : 0; }
uint32_t VertexBuffer::name(uint32_t slot) const { return slot < flip_count_ ? names_[slot] : 0; }
uint32_t VertexBuffer::flip_count() const { return flip_count_; }
uint32_t VertexBuffer::target() const { return target_; }

int32_t VertexBuffer::get_size() const
{
    if (names_[0] == 0) return 0;
    int32_t saved = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved);
    glBindBuffer(target_, names_[0]);
    int32_t size = 0;
    glGetBufferParameteriv(target_, GL_BUFFER_SIZE, &size);
    glBindBuffer(target_, uint32_t(saved));
    return size;
}

uint32_t create_vertex_buffer(uint32_t size, const void* data)
{
    const uint32_t name = make_buffer(GL_ARRAY_BUFFER, size, data, 140);
    if (name) g_vertex_bytes.add(int32_t(size));
    return name;
}

uint32_t create_index_buffer(uint32_t size, const void* data)
{
    const uint32_t name = make_buffer(GL_ELEMENT_ARRAY_BUFFER, size, data, 160);
    if (name) g_index_bytes.add(int32_t(size));
    return name;
}

void free_vertex_buffer(VertexBuffer& vb)
{
    // All slots share slot 0's name: only that one is looked at and deleted.
    if (vb.flip_count_ > 0 && vb.names_[0] != 0)
        free_name(GL_ARRAY_BUFFER, vb.names_[0], g_vertex_bytes, "free_vertex_buffer(): vb is not buffer object.\n", 190);
    for (uint32_t& n : vb.names_) n = 0;
    vb.current_ = 0;
    vb.flip_count_ = 0;
}

void free_vertex_buffer(uint32_t name)
{
    if (name) free_name(GL_ARRAY_BUFFER, name, g_vertex_bytes, "free_vertex_buffer(): vb is not buffer object.\n", 210);
}

void free_index_buffer(uint32_t name)
{
    if (name)
        free_name(GL_ELEMENT_ARRAY_BUFFER, name, g_index_bytes, "free_index_buffer(): ib is not buffer object.\n", 230);
}

int32_t get_vertex_buffer_bytes(int32_t* held, int32_t* peak)
{
    if (held) *held = g_vertex_bytes.held;
    if (peak) *peak = g_vertex_bytes.peak;
    return g_vertex_bytes.held;
}

uint32_t vertex_size_from_flags(uint32_t flags)
{
    static constexpr uint8_t kBytes[13] = {12, 12, 16, 12, 8, 8, 8, 8, 16, 16, 16, 16, 16};
    uint32_t size = 0;
    for (uint32_t bit = 0; bit < 13; ++bit)
        if (flags & (1u << bit)) size += kBytes[bit];
    return size;
}
