// The game's vertex buffers over GL buffer objects and the plain element buffers.
#pragma once

#include "port/gl/gl_vertex_buffer.h"
