// Writes the seed inputs of every fuzz target, one folder per target under the given directory.
#include <cstdio>

#include "fuzz/seeds.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIRECTORY\n", argv[0]);
        return 2;
    }
    write_fuzz_seeds(argv[1]);
    return 0;
}
