// The module heap and the allocation handler pairs of the global operators.
#pragma once

// Installs the first-use pair: the first allocation or free after it installs the module pair.
void alloc_handlers_set_first_use();
// Puts the plain (C runtime) pair back.
void alloc_handlers_set_plain();
// Creates the 160 MiB module heap unless it exists.
void module_heap_create();
// Destroys the module heap and frees its page memory.
void module_heap_destroy();
