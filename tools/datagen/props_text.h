// Key/value text for the property stores, built line by line, so that a file or a test shows
// the exact bytes it holds.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace props_fixture {

// The lines joined by the line end; without final_line_end the last line has none.
std::string text(std::initializer_list<std::string_view> lines, std::string_view line_end = "\n",
                 bool final_line_end = true);

}  // namespace props_fixture
