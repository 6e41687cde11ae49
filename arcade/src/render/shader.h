// The shader table: shader ids 1 to 48 by program name, 49 for none.
#pragma once

#include <cstdint>

// The id of the table entry whose name equals name exactly, 49 when there is none.
int32_t find_shader_id(const char* name);
