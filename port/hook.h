// The hook registry: numbered events with listeners.
#pragma once

// Clears the pool and turns the registry on; returns true.
bool hook_init();
// Turns the registry off; false when it already was.
bool hook_term();
