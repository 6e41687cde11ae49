#include "host/host_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The module of another configuration beside the default one.
std::string module_for_config(const std::string& config)
{
    std::string path = host_default_module();
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return dir + "kovra-qel-w64-" + config + ".so";
}

}  // namespace

const char* host_usage()
{
    return "usage: kovra-host [options]\n"
           "  --module PATH    module to load (default: the module built beside the host)\n"
           "  --config NAME    load kovra-qel-w64-NAME.so from the host's build (Optimized, Release, Retail)\n"
           "  --root DIR       root path handed to the module (default: the sample root written into\n"
           "                   the build tree by kovra-mkroot)\n"
           "  --frames N       number of frames to run (default 300; 0 runs until the game ends)\n"
           "  --options WORD   64-bit option word (decimal or 0x hex)\n"
           "  --pads FILE      scripted pads: lines \"FRAME PLAYER BUTTONS [LX LY RX RY]\"\n"
           "  --quiet          print only the summary line and errors\n"
           "  --help           this text\n";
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
        } else if (!std::strcmp(arg, "--module")) {
            const char* v = value(arg);
            if (!v) return false;
            out->module_path = v;
        } else if (!std::strcmp(arg, "--config")) {
            const char* v = value(arg);
            if (!v) return false;
            std::string c = v;
            if (c != "Optimized" && c != "Release" && c != "Retail") {
                *error = "--config must be Optimized, Release or Retail";
                return false;
            }
            out->module_path = module_for_config(c);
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
