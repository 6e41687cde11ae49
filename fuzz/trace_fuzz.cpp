// The replay trace: each input is read as a loaded trace is (checked and split), taken into a
// recorder as a played-back match takes it (its streams rebuilt into units), and every round
// of it is played back frame by frame until both fighters' streams end; then the same again
// with the input's CRC and length made right.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/match/trace_recorder.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

static void load_and_play(const uint8_t* data, size_t size)
{
    TraceRecorder recorder;
    recorder.init(2, 10);
    if (recorder.load(data, static_cast<int64_t>(size))) {
        recorder.begin_match();
        for (size_t round = 0; round < recorder.header.rounds.size(); ++round) {
            recorder.next_round();
            for (int32_t frame = 0; frame < 40000; ++frame) {
                recorder.count_frame();
                int32_t input = 0;
                uint8_t facing = 0;
                (void)trace_play_input(&recorder, 0, &input, &facing);
                (void)trace_play_input(&recorder, 1, &input, &facing);
                const TraceRobInfo* a = trace_get_play_rob_info(&recorder, 0);
                const TraceRobInfo* b = trace_get_play_rob_info(&recorder, 1);
                if ((!a->current || (a->current->ended && !a->current->repeat)) &&
                    (!b->current || (b->current->ended && !b->current->repeat)))
                    break;
            }
        }
        recorder.end_match();
    }
    recorder.release();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TraceData parsed;
    (void)trace_parse(&parsed, data, static_cast<int64_t>(size));
    load_and_play(data, size);
    const std::vector<uint8_t> sealed = fuzz::resealed_trace(data, size);
    load_and_play(sealed.data(), sealed.size());
    return 0;
}
