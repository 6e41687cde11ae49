// Command line of the stand-in host.
#pragma once

#include <cstdint>
#include <string>

#include "host/build_paths.h"

// The frames a run without --frames runs: ten seconds at 60 frames a second, past the boot into
// the title.
constexpr uint64_t kDefaultFrames = 600;

struct HostOptions {
    std::string module_path;
    std::string config;  // the configuration --config named, empty otherwise
    std::string root = host_default_root();
    // The root as the module is handed it (module_root_path), set by check_host_paths.
    std::string module_root;
    std::string pads_file;
    bool pads_given = false;  // --pads was given, an empty name too
    // 0: until the game ends. The default lets the boot (366 frames) reach the title.
    uint64_t frames = kDefaultFrames;
    uint64_t options = 0;
    bool quiet = false;
    bool deny_start = false;  // keep frame flag bit 1 (start allowed) clear
    uint32_t volume = 5;      // the master volume handed in every frame, 0 to 20
    bool debug_draws = false; // keep the graphics record; report the debug print pass's sprites
    bool help = false;
};

// Parses argv; false (with a one-line message in *error, naming the option and what it takes) on
// a bad option.
bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error);
const char* host_usage();
// The root as the module is handed it: tidied (tidy_path: "./r/" is "r"); one that is "." or
// still holds a ".." step becomes its full path (see the definition).
std::string module_root_path(const std::string& root);
// The line refusing a root for the error number a system call gave on a path of it (the root
// itself, or `what` at `path` under it): "does not exist" for the root that is not there (with
// the hint that kovra-mkroot writes one), else
// the cause (path_error_cause), never "missing" for what is there but cannot be reached.
std::string root_refusal(const std::string& root, const char* what, const std::string& path, int number);
// Checks, before anything starts, that the root is a directory and that the module file is
// there, and sets the root the module is handed; false with a one-line message in *error naming
// what is missing and where it looked (the root as the user gave it).
bool check_host_paths(HostOptions* options, std::string* error);
