// Key/value text fixtures.
#include "tests/support/props_text.h"

#include "fw/prj/prj_properties.h"

namespace props_fixture {

std::string text(std::initializer_list<std::string_view> lines, std::string_view line_end, bool final_line_end)
{
    std::string out;
    size_t i = 0;
    for (std::string_view line : lines) {
        out.append(line);
        // The increment makes i the number of lines already written, so only the last line's end
        // depends on final_line_end: "a" and "b" without it give "a\nb". An empty list gives an
        // empty string.
        if (++i < lines.size() || final_line_end) out.append(line_end);
    }
    return out;
}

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
        // Built from pointer and length, so a zero byte inside does not cut the text.
        out.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
    }
    return out;
}

}  // namespace props_fixture
