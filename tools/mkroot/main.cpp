// kovra-mkroot: writes the sample root, the synthetic data a run of the module reads.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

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
    "What a kovra-mkroot that was ended while it wrote left beside a name (\".NAME.PID.N.part\")\n"
    "is removed by the next one into DIR; one still being written (locked by its writer) is left.\n"
    "  --list   lists every file it writes and what it is for\n"
    "  --help   this text\n"
    "  --       ends the options (a DIR that begins with '-' follows it)\n";

// A command line it cannot serve: one line naming what is wrong, and where the usage is.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "kovra-mkroot: %s (kovra-mkroot --help explains its use)\n", what.c_str());
    return 2;
}

}  // namespace

// A command line served; its exit status.
static int run(int argc, char** argv)
{
    // The words of the command line; those after "--" are no options.
    std::vector<std::string> words;
    std::vector<bool> options;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        if (!ended && !std::strcmp(argv[i], "--")) {
            ended = true;
            continue;
        }
        words.push_back(argv[i]);
        options.push_back(!ended && argv[i][0] == '-');
    }
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An option it does not know is named first: it tells most about what was meant.
    for (size_t i = 0; i < words.size(); ++i) {
        if (options[i] && words[i] != "--help" && words[i] != "-h" && words[i] != "--list")
            return refuse("unknown option " + words[i]);
    }
    if (words.size() > 1) return refuse("one directory at a time: '" + words[1] + "' is a second argument");
    const std::string& arg = words[0];
    if (options[0] && (arg == "--help" || arg == "-h")) {
        std::fputs(kUsage, stdout);
    } else if (options[0]) {
        std::fprintf(stdout, "It writes:\n%s", datagen::root_listing(datagen::sample_root_files()).c_str());
    } else if (arg.empty()) {
        return refuse("the directory '' is an empty name");
    } else {
        // A file size limit fails the write that passes it (which is then removed) instead of
        // ending the program with the file half written.
        std::signal(SIGXFSZ, SIG_IGN);
        datagen::remove_stale_part_files(arg, datagen::sample_root_files());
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

// Short of memory (a limit of the address space, `ulimit -v`), one line and status 1, as for any
// other write that fails, not an abort.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        static const char kLine[] = "kovra-mkroot: out of memory: the sample root could not be made\n";
        (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
        return 1;
    }
}
