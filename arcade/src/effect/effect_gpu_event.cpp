// GPU events around effect work.
#include "arcade/src/effect/effect_gpu_event.h"

#include "gs/qel_gs_context.h"
#include "port/gl/ktgl.h"

// Opens and closes a named GPU event on the current GL context's device context, handing on null
// when there is no context.
void effect_gpu_event_begin(const char* name)
{
    KtglContext* gl = ktgl_get_context();
    qel::cgs_device_context::begin_event(gl ? gl->device_context : nullptr, name);
}
void effect_gpu_event_end()
{
    KtglContext* gl = ktgl_get_context();
    qel::cgs_device_context::end_event(gl ? gl->device_context : nullptr);
}
