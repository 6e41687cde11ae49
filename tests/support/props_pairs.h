// What a property store holds, for tests: its (key, value) pairs in key order.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Properties;
class CanonicalProperties;

namespace props_fixture {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every (key, value) of a store in key order (merging it first).
Pairs pairs_of(Properties& store);
Pairs pairs_of(CanonicalProperties& store);

}  // namespace props_fixture
