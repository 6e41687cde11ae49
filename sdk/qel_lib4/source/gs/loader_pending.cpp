// Placeholders of the mesh loader until it exists.
#include "gs/qel_gs_loader.h"

namespace qel {

// PENDING(loader): no mesh load is ever made.
cgs_async_resource_mesh::~cgs_async_resource_mesh() = default;

// PENDING(loader): no asynchronous mesh load is started; creation reports its failure.
cgs_async_resource_mesh* cgs_async_resource_mesh::create(cgs_mesh*, const char*, const char*, uint32_t, uint32_t)
{
    return nullptr;
}

// PENDING(loader): no mesh load is ever made.
void cgs_async_resource_mesh::attach_notify(uint32_t) {}

}  // namespace qel
