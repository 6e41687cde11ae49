// Key/value text fixtures for the property stores: texts built line by line, so a test shows
// the exact bytes it feeds in, and the pairs a store holds, in key order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Properties;
class CanonicalProperties;

namespace props_fixture {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The lines joined by the line end; without final_line_end the last line has none.
std::string text(std::initializer_list<std::string_view> lines, std::string_view line_end = "\n",
                 bool final_line_end = true);

// Every (key, value) of a store in key order (merging it first).
Pairs pairs_of(Properties& store);
Pairs pairs_of(CanonicalProperties& store);

}  // namespace props_fixture
