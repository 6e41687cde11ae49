// A named GPU event around a drawing step, ended on every path.
#pragma once

#include "port/gl/ktgl.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"

class GpuEvent {
public:
    explicit GpuEvent(const char* name)
    {
        const KtglContext* gl = ktgl_get_context();
        context_ = gl ? gl->device_context : nullptr;
        qel::cgs_device_context::begin_event(context_, name);
    }
    ~GpuEvent() { qel::cgs_device_context::end_event(context_); }
    GpuEvent(const GpuEvent&) = delete;
    GpuEvent& operator=(const GpuEvent&) = delete;

private:
    qel::cgs_device_context* context_;
};
