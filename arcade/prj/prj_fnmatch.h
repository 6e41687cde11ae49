// Shell wildcard matching ('*', '?', bracket sets) of a text against a pattern, with the
// path-name and leading-period options. There is no escape character.
#pragma once

#include <cstdint>

// Wildcards never match '/'.
inline constexpr int32_t prj_FNM_PATHNAME = 2;
// A leading '.' must be matched by a literal '.'.
inline constexpr int32_t prj_FNM_PERIOD = 4;
inline constexpr int32_t prj_FNM_NOMATCH = 1;

namespace prj {

// 0 for a match, prj_FNM_NOMATCH otherwise (also for a null pattern or text).
int32_t fnmatch(const char* pattern, const char* text, int32_t flags);
// The matcher over [pattern, pattern_end) and [text, text_end).
int32_t fnmatch_range(const char* pattern, const char* pattern_end, const char* text, const char* text_end,
                      int32_t flags);

// Runs the glob-matching self-test again (the object built at load runs it once).
void fnmatch_self_test();

}  // namespace prj

// Constructs the glob-matching self-test object at load.
void static_objects_prj_fnmatch();
