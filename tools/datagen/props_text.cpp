// Key/value text.
#include "tools/datagen/props_text.h"

namespace props_fixture {

std::string text(std::initializer_list<std::string_view> lines, std::string_view line_end, bool final_line_end)
{
    std::string out;
    size_t i = 0;
    for (std::string_view line : lines) {
        out.append(line);
        if (++i < lines.size() || final_line_end) out.append(line_end);
    }
    return out;
}

}  // namespace props_fixture
