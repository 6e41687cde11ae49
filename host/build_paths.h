// Where the build put the host's default module and root. The paths live in one source that
// the build generates, so that no other compile line carries a path of the checkout.
#pragma once

// The module of the host's own configuration, built beside the host.
const char* host_default_module();
// The root the build prepares beside the host.
const char* host_default_root();
