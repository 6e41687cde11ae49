// The escaped text form of the key/value store, read with and without reference expansion, from
// a stream and where it lies (the same pairs); what a store writes reads back as the same pairs.
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_properties_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t pick = in.take_u8();
    std::istringstream text(std::string(reinterpret_cast<const char*>(in.data), in.size));
    const uint32_t flags = (pick & 1) ? prj::kPropertyReferences : 0;
    Properties store;
    store.load(text, flags);
    Properties bytes;
    bytes.load(reinterpret_cast<const char*>(in.data), in.size, flags);
    if (fuzz::pairs_of(bytes) != fuzz::pairs_of(store)) std::abort();

    std::ostringstream written;
    store.store(written, "", "");
    std::istringstream again(written.str());
    Properties back;
    back.load(again);
    if (fuzz::pairs_of(back) != fuzz::pairs_of(store)) std::abort();
    return 0;
}
