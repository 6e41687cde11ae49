// A named GPU event around a region of effect work, on the GL layer's device context of the
// frame (nothing without one; the Retail configuration drops the events).
#pragma once

void effect_gpu_event_begin(const char* name);
void effect_gpu_event_end();

class EffectGpuEvent {
public:
    explicit EffectGpuEvent(const char* name) { effect_gpu_event_begin(name); }
    ~EffectGpuEvent() { effect_gpu_event_end(); }
    EffectGpuEvent(const EffectGpuEvent&) = delete;
    EffectGpuEvent& operator=(const EffectGpuEvent&) = delete;
};
