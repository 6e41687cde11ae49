/*
 * Runs a command through popen and drains its output to end of file before pclose collects the
 * status.
 */
#include "tests/support/shell_command.h"

#include <cstdio>

ShellRun run_command(const std::string& command)
{
    ShellRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}
