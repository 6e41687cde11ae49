// The UI string table of the console front end.
#pragma once

#include <cstdint>

// Queues the load of the table unless it is loaded.
void string_array_request();
// The completion step: true while still loading, false once loaded (or when already loaded).
bool string_array_load();
// The text of a string id, or null.
const char* string_array_get(int32_t id);
// Frees the table.
void string_array_free();
