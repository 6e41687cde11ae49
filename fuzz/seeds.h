// The seed inputs of the fuzz targets.
#pragma once

#include <filesystem>

// Writes every target's seeds into <root>/<target>/, one file per seed.
void write_fuzz_seeds(const std::filesystem::path& root);
// The seeds of the archive and file-layer targets whose compressed entries span a read piece,
// and of the mesh target with textures for the background loader.
void load_path_seeds(const std::filesystem::path& root);
