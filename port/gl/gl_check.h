// The GL state checker of the developer configuration: every mismatch with the state the
// renderer leaves between its passes goes to standard output, followed by a dump of the
// whole GL state. The other configurations check nothing.
#pragma once

#include <cstdint>

// The number of failed checks.
int32_t gl_check_state();
void gl_dump_state();
void gl_dump_texture_unit(uint32_t unit);
void gl_dump_texture_units();
void gl_dump_matrices();
