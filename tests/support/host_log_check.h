// The check every host run of a pad script or of a documented command passes its log through:
// a line that says "Error", "prj_trap", "ASSERT", "unknown cue", "Warning" or "not found" marks
// a fault, unless the run expects it. The lines every run of the sample root prints stand in
// one short list here, each with its reason; a run adds its own expected lines.
#pragma once

#include <string>
#include <vector>

struct ExpectedLine {
    const char* text;    // a part of the line
    const char* reason;  // why the run prints it
};

// The lines of `log` that mark a fault and hold neither the text of an entry of the common list
// nor one of `expected`; empty when there is none.
std::string unexpected_log_lines(const std::string& log, const std::vector<ExpectedLine>& expected = {});
