// The query form: any text reads without fault, and a store written as a query reads back
// as the same pairs.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Properties store;
    store.load_from_query(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string query;
    store.to_query(query);
    Properties back;
    back.load_from_query(query);
    if (fuzz::pairs_of(back) != fuzz::pairs_of(store)) std::abort();
    return 0;
}
