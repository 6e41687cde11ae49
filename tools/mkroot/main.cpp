// kovra-mkroot: writes the sample root, the synthetic data a run of the module reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/sample_root.h"

namespace {

constexpr const char* kUsage =
    "usage: kovra-mkroot DIR\n"
    "       kovra-mkroot --list\n"
    "Writes the sample root into DIR (created when missing; files of the same names are\n"
    "replaced, others are left alone), to be handed to the module as its root path\n"
    "(kovra-host --root DIR). Its content is synthetic: made by our own writers, small,\n"
    "and just valid enough for every loader on the path of a run.\n"
    "  --list   lists every file it writes and what it is for\n"
    "  --help   this text\n";

}  // namespace

int main(int argc, char** argv)
{
    const char* arg = argc == 2 ? argv[1] : "";
    if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
        std::fputs(kUsage, stdout);
    } else if (!std::strcmp(arg, "--list")) {
        std::fprintf(stdout, "It writes:\n%s", datagen::root_listing(datagen::sample_root_files()).c_str());
    } else if (argc != 2 || arg[0] == '-' || arg[0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    } else {
        std::string error;
        if (!datagen::write_root(arg, datagen::sample_root_files(), &error)) {
            std::fprintf(stderr, "kovra-mkroot: %s\n", error.c_str());
            return 1;
        }
    }
    // What could not be written (a full disk, a closed pipe) fails the command.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kovra-mkroot: standard output could not be written (%s)\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
