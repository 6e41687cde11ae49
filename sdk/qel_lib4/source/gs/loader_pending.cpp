// Placeholders of the content loaders until they exist.
#include "gs/qel_gs_loader.h"

namespace qel {

// PENDING(loader): no image reader exists yet; no image of these kinds can be read.
cgs_pic_reader* cgs_pic_reader::create(uint32_t, const void*, uint32_t, isl_allocator*) { return nullptr; }

// PENDING(loader): no reader is ever made.
void cgs_pic_reader::release(cgs_pic_reader*) {}

// PENDING(loader): no reader is ever made.
uint32_t cgs_pic_reader::width() const { return 0; }

// PENDING(loader): no reader is ever made.
uint32_t cgs_pic_reader::height() const { return 0; }

// PENDING(loader): no reader is ever made.
const uint32_t* cgs_pic_reader::texels() const { return nullptr; }

// PENDING(loader): no loader is ever made.
cgs_async_resource_tex::~cgs_async_resource_tex() = default;

// PENDING(loader): no asynchronous load is started; the texture keeps the default texture's record.
void cgs_async_resource_tex::start(cgs_tex*, const char*, uint32_t, uint32_t) {}

// PENDING(loader): no loader is ever made.
void cgs_async_resource_tex::attach_notify(uint32_t) {}

// PENDING(loader): no mesh load is ever made.
cgs_async_resource_mesh::~cgs_async_resource_mesh() = default;

// PENDING(loader): no asynchronous mesh load is started; creation reports its failure.
cgs_async_resource_mesh* cgs_async_resource_mesh::create(cgs_mesh*, const char*, const char*, uint32_t, uint32_t)
{
    return nullptr;
}

// PENDING(loader): no mesh load is ever made.
void cgs_async_resource_mesh::attach_notify(uint32_t) {}

namespace gs {

// PENDING(loader): no chain is built; callers use the top level alone.
csl_buffer* build_mip_chain(uint32_t* levels, const uint32_t*, uint32_t, uint32_t, uint32_t, isl_allocator*)
{
    if (levels) *levels = 1;
    return nullptr;
}

}  // namespace gs
}  // namespace qel
