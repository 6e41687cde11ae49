// A command line run through the shell, as a user types it.
#pragma once

#include <string>

// What the command printed on its standard output (its own redirections decide what else goes
// there) and its wait status (-1 when it could not be started).
struct ShellRun {
    int status = -1;
    std::string out;
};

ShellRun run_command(const std::string& command);
