/*
 * Copies the map of either kind of property store into a vector of string pairs, which stay usable
 * after the store changes or goes.
 */
#include "tests/support/props_pairs.h"

#include "fw/prj/prj_properties.h"

namespace props_fixture {

Pairs pairs_of(Properties& store)
{
    Pairs out;
    for (const auto& [key, value] : store.map()) out.emplace_back(key, value);
    return out;
}

Pairs pairs_of(CanonicalProperties& store)
{
    Pairs out;
    for (const auto& [key, value] : store.map()) {
        out.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
    }
    return out;
}

}  // namespace props_fixture
