// The seed inputs of the fuzz targets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes every target's seeds into <root>/<target>/, one file per seed.
void write_fuzz_seeds(const std::filesystem::path& root);
// Writes one seed, <root>/<target>/<name>, under the root write_fuzz_seeds was given.
void write_fuzz_seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes);
// The seeds already written for one target, each with a prefix, as seeds of another.
void derive_fuzz_seeds(const std::string& from, const std::string& to, const std::vector<uint8_t>& prefix);
// The seeds of the load-path targets of the boot, stage, training and AI files and of the front
// end's storage (fuzz/seeds_load_front.cpp).
void write_load_front_seeds();
// The seeds of the load-path targets of the game's loaders (fuzz/seeds_load_game.cpp).
void write_load_game_seeds();
// The seeds of the sound layer's load-path target (fuzz/seeds_load_sound.cpp).
void write_load_sound_seeds();
// The seeds of the archive and file-layer targets whose compressed entries span a read piece,
// and of the mesh target with textures for the background loader.
void write_archive_seeds(const std::filesystem::path& root);
