// kovra-mkroot: writes the sample root, the synthetic data a run of the module reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datagen/sample_root.h"

namespace {

constexpr const char* kUsage =
    "usage: kovra-mkroot DIR\n"
    "Writes the sample root into DIR (created when missing; files of the same names are\n"
    "replaced, others are left alone), to be handed to the module as its root path\n"
    "(kovra-host --root DIR). Its content is synthetic: made by our own writers, small,\n"
    "and just valid enough for every loader on the path of a run.\n";

// The short usage; with the list of every file written and what it is for, under --help.
void print_usage(FILE* to, bool with_files)
{
    std::fputs(kUsage, to);
    if (with_files)
        std::fprintf(to, "It writes:\n%s", datagen::root_listing(datagen::sample_root_files()).c_str());
    else
        std::fputs("kovra-mkroot --help lists every file it writes.\n", to);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        print_usage(stdout, true);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        print_usage(stderr, false);
        return 2;
    }
    std::string error;
    if (!datagen::write_root(argv[1], datagen::sample_root_files(), &error)) {
        std::fprintf(stderr, "kovra-mkroot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
