// The replay trace recorder that every versus state owns.
#pragma once

#include <cstdint>

class TraceRecorder;

// A recorder for the given fighters and rounds; null when none is made.
TraceRecorder* trace_recorder_create(int32_t fighters, int32_t rounds);
// Releases the recorder's buffers and frees it; null does nothing.
void trace_recorder_destroy(TraceRecorder* recorder);
