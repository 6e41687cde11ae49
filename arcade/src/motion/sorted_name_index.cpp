// Name indexes over loaded data files.
#include "arcade/src/motion/sorted_name_index.h"

#include <algorithm>

void SortedNameIndex::sort()
{
    std::sort(pairs_.begin(), pairs_.end(),
              [](const SortedNamePair& a, const SortedNamePair& b) { return a.name < b.name; });
}

SortedNameIndex::const_iterator SortedNameIndex::find(const char* name) const
{
    const prj::FixedCharPtr key(name);
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const SortedNamePair& pair, const prj::FixedCharPtr& k) { return pair.name < k; });
    if (it == pairs_.end() || !(it->name == key)) return pairs_.end();
    return it;
}
