// The replay trace recorder that every versus state owns.
#pragma once

#include <cstdint>

class TraceRecorder;

// A recorder for the given fighters and rounds; null when none is made.
TraceRecorder* trace_recorder_create(int32_t fighters, int32_t rounds);
// Releases the recorder's buffers and frees it; null does nothing.
void trace_recorder_destroy(TraceRecorder* recorder);

// Plays back a fighter's recorded input and facing of this frame (true), or records them.
bool trace_play_input(TraceRecorder* recorder, int32_t fighter, int32_t* input, uint8_t* facing);
void trace_record_input(TraceRecorder* recorder, int32_t fighter, int32_t input, uint8_t facing);
