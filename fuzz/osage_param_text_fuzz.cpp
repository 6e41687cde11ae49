// The spring-bone parameter text: each input is read into the parameter store's records as the
// parameter editing reads it, against an object whose extension data names two chains and a
// cloth.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/cloth/osage_param.h"
#include "fuzz/fuzz_common.h"
#include "port/module_heap.h"
#include "tools/datagen/cloth_writers.h"

namespace {

const ExDataHeader* g_header = nullptr;
ObjDataSpan g_span;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    create_osage_param_store();
    datagen::ExDataImage image;
    const size_t header = image.put_ex_data({{"OSG", "hair_osg", {}, {}, ""},
                                             {"OSG", "tie", {}, {}, ""},
                                             {"CLS", "skirt", {}, {}, ""}});
    uint8_t* data = static_cast<uint8_t*>(module_heap_alloc(1, image.bytes.size(), "fuzz", 16));
    std::memcpy(data, image.bytes.data(), image.bytes.size());
    g_header = reinterpret_cast<const ExDataHeader*>(data + header);
    g_span = ObjDataSpan{data, image.bytes.size()};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    repoint_osage_param_pool();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    read_osage_param_text_from(in, g_header, g_span, osage_param_store_records());
    return 0;
}
