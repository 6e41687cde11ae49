// The canonical text form: one pair a line, decoded in place in the store's own buffer.
#include <string>

#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CanonicalProperties store;
    store.load(reinterpret_cast<const char*>(data), size);
    size_t bytes = 0;
    for (const auto& [key, value] : store.map()) bytes += key.size() + value.size();
    if (bytes > size) __builtin_trap();
    std::string probe(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    store.find(prj::substring_ref(probe.data(), probe.size()));
    return 0;
}
