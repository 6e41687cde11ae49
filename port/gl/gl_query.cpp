// Occlusion queries: 32 records over 32 SDK occlusion query objects. An answer is the count
// that the SDK object collected last; the layer never waits for the device.
#include <new>

#include "gs/qel_gs_state.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"

namespace {

// Names 1 to 31 reach a record for begin, end, the results and glIsQuery.
KtglQuery* record(KtglContext* gl, uint32_t name)
{
    return gl && name >= 1 && name < KTGL_QUERY_MAX ? &gl->queries.records[name - 1] : nullptr;
}

template <class T>
void answer(KtglContext* gl, uint32_t index, uint32_t pname, T* out)
{
    // A missing object counts as having no result: GL_QUERY_RESULT then leaves the output
    // untouched and GL_QUERY_RESULT_AVAILABLE gives 0.
    const qel::cgs_occlusion_query* q = gl->queries.objects[index];
    const int64_t result = q ? q->result : -1;
    if (pname == GL_QUERY_RESULT) {
        if (result >= 0) *out = T(result);
    } else if (pname == GL_QUERY_RESULT_AVAILABLE) {
        *out = result >= 0 ? 1 : 0;
    }
}

}  // namespace

void ktgl_queries_create()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    for (qel::cgs_occlusion_query*& q : gl->queries.objects) q = qel::gs::occlusion_query_create();
}

void ktgl_queries_release()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    for (qel::cgs_occlusion_query*& q : gl->queries.objects) {
        qel::gs::occlusion_query_release(q);
        // The null makes later begin and end calls skip the object and answer report no result.
        q = nullptr;
    }
}

void glGenQueries(int32_t n, uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    // All or nothing: a request that would bring the names in use to KTGL_QUERY_MAX writes no
    // name. As the search below takes the lowest free record, names stay within the range that
    // record accepts.
    if (!gl || n <= 0 || !names || uint32_t(n) + gl->queries.in_use >= KTGL_QUERY_MAX) return;
    int32_t out = 0;
    for (uint32_t i = 0; i < KTGL_QUERY_MAX && out < n; ++i) {
        KtglQuery& q = gl->queries.records[i];
        if (q.flags & 1) continue;
        q.object_index = 0;
        q.word = 0;
        // Bit 0 marks the record as in use; the other calls test it before they accept a name.
        q.flags = 1;
        names[out++] = i + 1;
        ++gl->queries.in_use;
    }
}

void glDeleteQueries(int32_t n, const uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !names) return;
    for (int32_t k = n - 1; k >= 0; --k) {
        const uint32_t name = names[k];
        if (name < 1 || name > KTGL_QUERY_MAX) continue;
        KtglQuery& q = gl->queries.records[name - 1];
        // A name given twice is skipped the second time because its flag is already clear, so
        // in_use drops once. A negative n never enters the loop.
        if (!(q.flags & 1)) continue;
        q = KtglQuery{};
        --gl->queries.in_use;
    }
}

uint8_t glIsQuery(uint32_t name)
{
    const KtglQuery* q = record(ktgl_current(), name);
    return q ? uint8_t(q->flags & 1) : 0;
}

void glBeginQuery(uint32_t target, uint32_t name)
{
    KtglContext* gl = ktgl_current();
    KtglQuery* q = record(gl, name);
    if (target != GL_SAMPLES_PASSED || !q || !(q->flags & 1)) return;
    gl->queries.active = q;
    // A record uses the object at its own index, so name 5 works with object 4.
    q->object_index = name - 1;
    q->word = 0;
    qel::cgs_occlusion_query* object = gl->queries.objects[q->object_index];
    // Outside a frame there is no device context: the query becomes the active one, but nothing is
    // started on the device.
    if (object && gl->device_context) object->begin(gl->device_context);
}

void glEndQuery(uint32_t target)
{
    KtglContext* gl = ktgl_current();
    if (!gl || target != GL_SAMPLES_PASSED) return;
    // The active pointer is not cleared at the end, so glGetQueryiv can still answer for the query
    // begun last. If that query was deleted in between, its cleared flag stops the call here.
    const KtglQuery* q = gl->queries.active;
    if (!q || !(q->flags & 1)) return;
    qel::cgs_occlusion_query* object = gl->queries.objects[q->object_index];
    if (object && gl->device_context) object->end(gl->device_context);
}

void glGetQueryObjectiv(uint32_t name, uint32_t pname, int32_t* out)
{
    KtglContext* gl = ktgl_current();
    if (record(gl, name) && out) answer(gl, name - 1, pname, out);
}

void glGetQueryObjectuiv(uint32_t name, uint32_t pname, uint32_t* out)
{
    KtglContext* gl = ktgl_current();
    if (record(gl, name) && out) answer(gl, name - 1, pname, out);
}

void glGetQueryiv(uint32_t target, uint32_t pname, int32_t* out)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !out || target != GL_SAMPLES_PASSED || !gl->queries.active) return;
    answer(gl, gl->queries.active->object_index, pname, out);
}
