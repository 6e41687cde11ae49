// The seed inputs of the fuzz targets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes every target's seeds into <root>/<target>/, one file per seed.
void write_fuzz_seeds(const std::filesystem::path& root);

// Writes one seed of a target.
using SeedWriter = void (*)(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes);
// The seeds of the load-path targets of the game's loaders.
void write_load_game_seeds(SeedWriter seed);
