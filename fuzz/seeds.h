// The seed inputs of the fuzz targets.
#pragma once

#include <filesystem>

// Writes every target's seeds into <root>/<target>/, one file per seed.
void write_fuzz_seeds(const std::filesystem::path& root);
