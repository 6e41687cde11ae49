// kovra-mkroot: writes the sample root, the synthetic data a run of the module reads.
#include <cerrno>
#include <csignal>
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
    "and just valid enough for every loader on the path of a run. Each file is written\n"
    "beside its name, flushed to disk and renamed into place when whole (the directory\n"
    "flushed after): a run reading DIR meanwhile sees the old file or the new one, and a\n"
    "write that fails, a crash or a power loss leaves the old one (or none), never a cut one.\n"
    "  --list   lists every file it writes and what it is for\n"
    "  --help   this text\n";

// A command line it cannot serve: one line naming what is wrong, and where the usage is.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "kovra-mkroot: %s (kovra-mkroot --help explains its use)\n", what.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* arg = argv[1];
    // An option it does not know is named first: it tells most about what was meant.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && std::strcmp(a, "--help") && std::strcmp(a, "-h") && std::strcmp(a, "--list"))
            return refuse(std::string("unknown option ") + a);
    }
    if (argc > 2) return refuse(std::string("one directory at a time: '") + argv[2] + "' is a second argument");
    if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
        std::fputs(kUsage, stdout);
    } else if (!std::strcmp(arg, "--list")) {
        std::fprintf(stdout, "It writes:\n%s", datagen::root_listing(datagen::sample_root_files()).c_str());
    } else if (arg[0] == '\0') {
        return refuse("the directory '' is an empty name");
    } else {
        // A file size limit fails the write that passes it (which is then removed) instead of
        // ending the program with the file half written.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string error;
        if (!datagen::write_root(arg, datagen::sample_root_files(), &error, nullptr, true)) {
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
