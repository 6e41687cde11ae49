#include "host/host_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool parse_u64(const char* text, uint64_t* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    *out = v;
    return true;
}

std::string lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Where the module of a configuration may be: beside the host, then in that configuration's
// own build tree next to the host's ("build/release/" beside "build/optimized/").
std::vector<std::string> modules_for_config(const std::string& config)
{
    const std::string file = "kovra-qel-w64-" + config + ".so";
    const std::filesystem::path beside = std::filesystem::path(host_default_module()).parent_path();
    return {(beside / file).string(), (beside.parent_path() / lower(config) / file).string()};
}

bool is_file(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

const char* host_usage()
{
    return "usage: kovra-host [options]\n"
           "  --module PATH    module to load (default: the module built beside the host)\n"
           "  --config NAME    load kovra-qel-w64-NAME.so (Optimized, Release, Retail): beside the host,\n"
           "                   else from that configuration's build tree (build/release/ for Release)\n"
           "  --root DIR       the game root handed to the module: a directory holding the data archive\n"
           "                   kovra_data.par (or a kovra_data directory) and kovra_media (default: the\n"
           "                   sample root written into the build tree by kovra-mkroot)\n"
           "  --frames N       number of frames to run (default 300; 0 runs until the game ends).\n"
           "                   Ctrl-C (SIGINT) stops the run after the current frame: the module is\n"
           "                   stopped and unloaded, the summary printed, and the exit status is 130\n"
           "  --options WORD   64-bit option word (decimal or 0x hex), byte 0 the lowest (below)\n"
           "  --pads FILE      scripted pads: lines \"FRAME PLAYER BUTTONS [LX LY RX RY]\" (player 0 or 1;\n"
           "                   BUTTONS the host button word, below; sticks -1 to 1; a state holds until\n"
           "                   that player's next line; '#' starts a comment)\n"
           "  --deny-start     keep the frame flag \"start allowed\" clear (a console host sets it while\n"
           "                   its system lets the game start)\n"
           "  --volume N       master volume handed to the module, 0 to 20 (default 5)\n"
           "  --quiet          print only the summary line and errors\n"
           "  --help           this text\n"
           "\n"
           "The option word (0 is the arcade start: title, notice, main menu):\n"
           "  bytes 0-1  start value of the play mode the console start builds (0xC7 and 0x00 in the\n"
           "             README's examples)\n"
           "  byte 2     rounds to win            byte 3  round time in seconds\n"
           "  byte 4     handed to the play mode's start (1 switches the stage select on)\n"
           "  byte 5     presentation: 0 arcade, 1 home console, 2 console start (straight from the\n"
           "             title into a versus match)\n"
           "  byte 6     language: 0 Japanese, other English\n"
           "  byte 7     low half: host bit 0x8 is the start button; high half: boss unlocked\n"
           "  e.g. 0x02001E0300C7: console start, 3 rounds to win, 30 s rounds\n"
           "\n"
           "The host button word (a pad's buttons; in a fight the first eight are the console's\n"
           "default assignment):\n"
           "  0x1 decide / punch       0x2 cancel / kick       0x4 guard          0x8 punch\n"
           "  0x10 punch+kick+guard    0x20 kick+guard          0x40 punch+guard   0x80 punch+kick\n"
           "  0x100 start (pause in a fight)   0x200, 0x400, 0x800 further buttons (0x200 with 0x40,\n"
           "  0x80 and start: the home console's soft reset)\n"
           "  0x1000 up   0x2000 down   0x4000 left   0x8000 right\n"
           "\n"
           "Besides the module's log, the host prints per frame each change of the module's mode and\n"
           "sub-mode (\"mode MENU, sub-mode MENU_MAIN\"), the sounds started, the start flags, and a\n"
           "fatal data error; a summary line ends the run. Exit status: 0 ok, 1 the module failed or\n"
           "stopped on a data error, 2 a bad command line, root or pad script, 130 interrupted.\n";
}

bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error)
{
    out->module_path = host_default_module();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            out->help = true;
        } else if (!std::strcmp(arg, "--quiet")) {
            out->quiet = true;
        } else if (!std::strcmp(arg, "--deny-start")) {
            out->deny_start = true;
        } else if (!std::strcmp(arg, "--volume")) {
            const char* v = value(arg);
            if (!v) return false;
            uint64_t volume = 0;
            if (!parse_u64(v, &volume) || volume > 20) {
                *error = "--volume needs a number from 0 to 20";
                return false;
            }
            out->volume = uint32_t(volume);
        } else if (!std::strcmp(arg, "--module")) {
            const char* v = value(arg);
            if (!v) return false;
            out->module_path = v;
            out->config.clear();
        } else if (!std::strcmp(arg, "--config")) {
            const char* v = value(arg);
            if (!v) return false;
            std::string c = v;
            if (c != "Optimized" && c != "Release" && c != "Retail") {
                *error = "--config must be Optimized, Release or Retail";
                return false;
            }
            out->config = c;
            const std::vector<std::string> places = modules_for_config(c);
            out->module_path = places.front();
            for (const std::string& place : places) {
                if (is_file(place)) {
                    out->module_path = place;
                    break;
                }
            }
        } else if (!std::strcmp(arg, "--root")) {
            const char* v = value(arg);
            if (!v) return false;
            out->root = v;
        } else if (!std::strcmp(arg, "--pads")) {
            const char* v = value(arg);
            if (!v) return false;
            out->pads_file = v;
        } else if (!std::strcmp(arg, "--frames")) {
            const char* v = value(arg);
            if (!v) return false;
            if (!parse_u64(v, &out->frames)) {
                *error = "--frames needs a non-negative number";
                return false;
            }
        } else if (!std::strcmp(arg, "--options")) {
            const char* v = value(arg);
            if (!v) return false;
            if (!parse_u64(v, &out->options)) {
                *error = "--options needs a 64-bit number";
                return false;
            }
        } else {
            *error = std::string("unknown option ") + arg;
            return false;
        }
    }
    return true;
}

bool check_host_paths(const HostOptions& options, std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::exists(options.root, ec)) {
        *error = "the root " + options.root + " does not exist";
        return false;
    }
    if (!std::filesystem::is_directory(options.root, ec)) {
        *error = "the root " + options.root + " is not a directory";
        return false;
    }
    // The module reads its data from the archive, else from the data directory: with neither
    // there, every file it asks for is missing; the archive is what is named.
    const std::filesystem::path root(options.root);
    if (!std::filesystem::exists(root / "kovra_data.par", ec) && !std::filesystem::is_directory(root / "kovra_data", ec)) {
        *error = "the root " + options.root + " is no game root: its data archive " +
                 (root / "kovra_data.par").string() + " is missing (and there is no kovra_data directory); " +
                 "kovra-mkroot DIR writes a sample root";
        return false;
    }
    if (is_file(options.module_path)) return true;
    if (options.config.empty()) {
        *error = "no module at " + options.module_path;
        return false;
    }
    std::string places;
    for (const std::string& place : modules_for_config(options.config))
        places += (places.empty() ? "" : " and ") + place;
    *error = "no " + options.config + " module: looked for " + places + " (`make " + lower(options.config) +
             "` builds it)";
    return false;
}
