// SDK load buffers over a file: read through the file API and straight from the operating
// system, with unpacking and each text conversion and terminator choice the input picks.
#include <cstdlib>

#include "fuzz/fuzz_common.h"
#include "sl/qel_csl_buffer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t pick = in.take_u8();
    const std::string path = fuzz::scratch_dir() + "/load.bin";
    if (!fuzz::write_file(path, in.data, in.size)) std::abort();

    uint32_t flags = (pick & 1) ? uint32_t(qel::sl::BUFFER_UNPACK) : 0u;
    flags |= uint32_t((pick >> 1) & 3) << 20;  // no conversion, UTF-8, UTF-16, code page
    if (pick & 8) flags |= qel::sl::BUFFER_ONE_NUL;
    if (pick & 16) flags |= qel::sl::BUFFER_TWO_NULS;
    if (pick & 32) flags |= qel::sl::BUFFER_NO_NAME;
    if (pick & 64) flags |= qel::sl::BUFFER_DIRECT;
    if (pick & 128) flags |= 64;  // alignment
    if (qel::csl_buffer* b = qel::sl::buffer_load(path.c_str(), flags, nullptr)) {
        if (b->data && b->size) {
            volatile uint8_t sink = static_cast<const uint8_t*>(b->data)[b->size - 1];
            (void)sink;
        }
        qel::sl::buffer_release(b);
    }
    return 0;
}
