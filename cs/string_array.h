// The UI string table of the console front end: one member of "rom/string_array.farc" in the
// host's language, numbered strings looked up by id.
#pragma once

#include <cstddef>
#include <cstdint>

// One past the last id; means "no text" throughout the console front end.
constexpr int32_t kStringArrayNone = 23052;

// Queues the load of the table unless it is loaded (or asked already).
void string_array_request();
// The completion step: true while still loading, false once loaded or when it cannot load.
bool string_array_load();
// The text of a string id, or null (before the load, out of range, or no string).
const char* string_array_get(int32_t id);
// Frees the table.
void string_array_free();

// The member name of a language byte: "string_array_jp.bin" for 0, "string_array_en.bin" else.
const char* string_array_member_name(uint32_t language);
// Takes a copy of a member's bytes as the table (checked and converted); false when refused.
// Used by the load and by tests.
bool string_array_adopt(const void* bytes, size_t size, const char* name);
