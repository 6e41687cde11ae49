// The replay trace through its load path by file: each input is a trace file of the data path,
// loaded as trace_load_file loads one (the request run through the file layer to its
// completion, which keeps a copy and takes the trace into the recorder's status), then every
// fighter's unit of every round is read word by word (a word, then its repeat count) to its
// end, and the recorder is released.
//
// With bit 0 of the first byte the file's CRC and stored length are made right first, so that
// the rounds, streams and records behind those checks see the bytes; the rest is the file.
#include <cstdint>
#include <vector>

#include "arcade/src/match/trace_recorder.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"

namespace {

constexpr const char* kPath = "ram/fuzz_trace.bin";

void read_units(TraceStatus& status)
{
    volatile uint32_t sink = 0;
    for (const auto& info : status.rob_infos) {
        for (auto& [round, unit] : info->units) {
            unit.rewind();
            // Each word is at most one word of the unit, so the walk ends by the capacity.
            for (int32_t n = 0; n <= unit.capacity && !unit.ended; ++n) sink = sink + unit.read_word() + unit.read_repeat();
            unit.rewind();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    const std::vector<uint8_t> bytes =
        mode & 1 ? fuzz::resealed_trace(in.data, in.size) : std::vector<uint8_t>(in.data, in.data + in.size);
    fuzz::put_file(kPath, bytes);
    TraceRecorder recorder;
    recorder.init(2, 10);
    trace_load_file(&recorder, kPath);
    if (recorder.status) {
        fuzz::pump(recorder.status->file);
        (void)trace_get_file_copy(&recorder);
        (void)trace_get_file_copy_size(&recorder);
        read_units(*recorder.status);
    }
    recorder.release();
    fuzz::settle_layer();
    return 0;
}
