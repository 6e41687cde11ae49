// SDK graphics layer: adoption of the host's graphics state and the device context.
#pragma once

#include <cstdint>

#include "gs/qel_gs_context.h"
#include "gs/qel_gs_state.h"
#include "platform/kovra_platform.h"
