// Finds the module's own copy of a function or object: the load address of a symbol of the
// module's symbol table, given any function of the loaded module.
#pragma once

void* module_symbol(const void* module_function, const char* name);
