/*
 * Reduces a run's log to the lines that hold a fault word and no expected text, both matched as
 * case-sensitive substrings.
 */
#include "tests/support/host_log_check.h"

#include <sstream>

namespace {

const char* const kFaultWords[] = {"Error", "prj_trap", "ASSERT", "unknown cue", "Warning", "not found"};

// Printed by every run that loads fighters.
const ExpectedLine kCommon[] = {
    {"Warning CB_KOSI X:",
     "the fighters' shape check reports the waist's forward offset, which every built-in hit table has"},
};

// An empty range gives false, so a run without its own expected lines is excused only by kCommon.
bool holds_any(const std::string& line, const ExpectedLine* begin, const ExpectedLine* end)
{
    for (const ExpectedLine* e = begin; e != end; ++e)
        if (line.find(e->text) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string unexpected_log_lines(const std::string& log, const std::vector<ExpectedLine>& expected)
{
    std::string found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        bool marked = false;
        for (const char* word : kFaultWords) marked = marked || line.find(word) != std::string::npos;
        // One expected text excuses the whole line, however many fault words it holds: "Warning
        // CB_KOSI X: Error" is dropped through kCommon.
        if (!marked || holds_any(line, std::begin(kCommon), std::end(kCommon)) ||
            holds_any(line, expected.data(), expected.data() + expected.size()))
            continue;
        found += line + "\n";
    }
    return found;
}
