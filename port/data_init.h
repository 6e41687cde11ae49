// Boot of the resident databases.
#pragma once

// The boot loaders, run once by the module's start after the application's init.
void data_init_start();
