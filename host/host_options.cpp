#include "host/host_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_lines.h"
#include "host/host_number.h"
#include "host/pad_script.h"
#include "port/module_entry.h"

namespace {

// A count or word from 0 to 2^64-1 (see read_host_number); false with what is wrong in *why
// (empty when the text is no number, else that it is too large).
bool parse_u64(const char* text, uint64_t* out, std::string* why)
{
    why->clear();
    const HostNumber read = read_host_number(text, out);
    if (read == HostNumber::too_large) *why = "too large";
    return read == HostNumber::ok;
}

// The one-line message of a bad value: the option, what it takes, and what was given (an empty
// value named as empty, a long one cut).
std::string bad_value(const char* option, const char* takes, const char* given, const std::string& why)
{
    if (!*given) return std::string(option) + " is given an empty value: it takes " + takes;
    if (!why.empty()) return std::string(option) + " " + echoed_value(given) + " is " + why + ": it takes " + takes;
    return std::string(option) + " takes " + takes + ", not \"" + echoed_value(given) + "\"";
}

// Where the module of a configuration may be: beside the host, then in the build trees of the
// Makefile that build that configuration, in the build folder of the host's tree: its own
// ("build/release/" beside "build/optimized/"), then the one `make test` builds it in
// ("build/optimized-asan/", "build/release-retail/", "build/release-retail/retail/"). The
// Retail host of that tree lies in its "retail/" folder, one step further down.
std::vector<std::string> modules_for_config(const std::string& config)
{
    namespace fs = std::filesystem;
    const std::string file = "kovra-qel-w64-" + config + ".so";
    const fs::path beside = fs::path(host_default_module()).parent_path();
    fs::path build = beside.parent_path();
    if (beside.filename() == "retail" && build.filename() == "release-retail") build = build.parent_path();
    const char* const test_tree = config == "Optimized" ? "optimized-asan"
                                  : config == "Release" ? "release-retail"
                                                        : "release-retail/retail";
    std::vector<std::string> places;
    for (const fs::path& place : {beside, build / lower(config), build / test_tree}) {
        const std::string path = (place / file).string();
        if (std::find(places.begin(), places.end(), path) == places.end()) places.push_back(path);
    }
    return places;
}

bool is_file(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The longest part the module adds to the root to make the path of a file it opens: the data
// archive's "/kovra_data.par", or "/kovra_media/" or "/kovra_data/" and the name of a file
// that lies there (the media files, and the data path's files when the data is a directory).
std::string longest_root_suffix(const std::string& root)
{
    std::string longest = "/kovra_data.par";
    for (const char* folder : {"kovra_media", "kovra_data"}) {
        const std::filesystem::path top = std::filesystem::path(root) / folder;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string suffix = "/" + std::string(folder) + "/" + it->path().lexically_relative(top).generic_string();
            if (suffix.size() > longest.size()) longest = suffix;
        }
    }
    return longest;
}

// The bytes of the option word that make the match a start plays by its rules. A console start
// (byte 5 = 2) goes from the title straight into a versus match under the word's rules; the home
// console (any other byte 5 but 0) plays its first game by them after the title. The set-up gives
// each fighter bytes 0-1 plus 1 as the vitality of the signed 16-bit field: 0x7FFF and above wrap
// to 0 or below, and every round is over at once, a match nobody can play, on either start. A
// console start also takes byte 3 as the round time in seconds (0: every round a draw at once),
// and a match takes 1 to 5 rounds to win (the match screen has five marks a side); the home
// console's first play is left to take 0 for either (its sample run does). False with a line
// naming the first byte out of its range and that range.
bool check_option_word(uint64_t word, std::string* error)
{
    const unsigned presentation = unsigned(word >> 40) & 0xFF;
    if (presentation == 0) return true;
    const unsigned vitality = unsigned(word) & 0xFFFF;
    const unsigned rounds = unsigned(word >> 16) & 0xFF;
    const unsigned round_time = unsigned(word >> 24) & 0xFF;
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(word));
    char start[48];
    if (presentation == 2) std::snprintf(start, sizeof start, "a console start (byte 5 = 2)");
    else std::snprintf(start, sizeof start, "the home console (byte 5 = 0x%X)", presentation);
    char value[16];
    std::string wrong;
    if (vitality > 0x7FFE) {
        std::snprintf(value, sizeof value, "0x%X", vitality);
        wrong = std::string("bytes 0-1, the vitality less 1, are ") + value + ", and " + start +
                " takes 0 to 0x7FFE (a vitality of 1 to 32767)";
    } else if (presentation != 2) {
        return true;
    } else if (rounds < 1 || rounds > 5) {
        wrong = "byte 2, the rounds to win, is " + std::to_string(rounds) + ", and " + start + " takes 1 to 5";
    } else if (round_time < 1) {
        wrong = std::string("byte 3, the round time, is 0, and ") + start + " takes 1 to 255 seconds";
    }
    if (wrong.empty()) return true;
    *error = std::string("--options ") + hex + ": " + wrong;
    return false;
}

// The root as the module is handed it when its full path is too long for the module's paths: the
// directory opened by the host, through the process's own descriptor directory, whose path is
// short whatever the directory's is. The descriptor stays open for the run. Empty when it could
// not be opened.
std::string root_by_descriptor(const std::string& root)
{
    const int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::string();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat by_fd {}, by_name {};
    if (stat(path.c_str(), &by_fd) == 0 && fstat(fd, &by_name) == 0 && by_fd.st_ino == by_name.st_ino &&
        by_fd.st_dev == by_name.st_dev)
        return path;
    close(fd);
    return std::string();
}

}  // namespace

static_assert(kMaxPadScriptBytes == uint64_t(16) << 20, "the usage gives the pad script's bound");

const char* host_usage()
{
    return "usage: kovra-host [options]\n"
           "Runs the game module on a root for a number of frames. The module's log goes to standard\n"
           "output; the host's own lines (\"kovra-host: ...\") go to standard error.\n"
           "  --frames N       frames to run (default 600: the boot takes 366 and ends on the title);\n"
           "                   0 runs until the game ends. Ctrl-C (SIGINT), SIGTERM (as `timeout`\n"
           "                   sends) or SIGHUP stops a run after the current frame: the module is\n"
           "                   stopped and unloaded, the summary printed, and the exit status is 128\n"
           "                   and the signal's number (130, 143, 129); the same signal again within\n"
           "                   half a second (`timeout` sends it twice) is the same stop, any later\n"
           "                   or other one ends the run at once; a signal the host was started with\n"
           "                   ignored (nohup's SIGHUP) stays ignored. Once a stop is asked, output\n"
           "                   that waits on a reader that does not read is dropped, and the summary\n"
           "                   counts its lines\n"
           "  --pads FILE      scripted pads: lines \"FRAME PLAYER BUTTONS [LX LY RX RY]\" (PLAYER 0 is\n"
           "                   the first pad, 1 the second; BUTTONS the host button word, below;\n"
           "                   sticks -1 to 1, none, LX LY or all four; a state holds until that\n"
           "                   player's next line; '#' starts a comment; lines end in LF, CR LF or\n"
           "                   CR; ASCII or UTF-8, not UTF-16, no zero byte; at most 16 MiB; lines\n"
           "                   out of frame order are sorted, and of two lines of one player on one\n"
           "                   frame the later wins); FILE - is standard input,\n"
           "                   /dev/null an empty script, and a pipe or FIFO (or a terminal or\n"
           "                   socket on standard input, to Ctrl-D) is read to its end before the\n"
           "                   run starts (a stop signal meanwhile ends the run); no other device\n"
           "                   is a script\n"
           "  --options WORD   64-bit option word, byte 0 the lowest (below)\n"
           "  --root DIR       the game root: a directory holding the data archive kovra_data.par (or\n"
           "                   a kovra_data directory) and kovra_media (default: the sample root\n"
           "                   the build wrote with kovra-mkroot)\n"
           "  --module PATH    module to load (default: the module built beside the host)\n"
           "  --config NAME    load kovra-qel-w64-NAME.so (Optimized, Release, Retail): beside the host,\n"
           "                   else from that configuration's build tree (build/release/ for Release),\n"
           "                   else from the one `make test` builds (build/release-retail/, and its\n"
           "                   retail/ for Retail; build/optimized-asan/ for Optimized)\n"
           "  --deny-start     keep the frame flag \"start allowed\" clear, so that a start press on\n"
           "                   the title or in the demo is refused; only the home console (option\n"
           "                   word byte 5 = 1, or any value but 0 and 2) reads the flag: a console\n"
           "                   start (2) goes from the title straight into play and never reads it\n"
           "  --volume N       master volume handed to the module, 0 to 20 (default 5)\n"
           "  --debug-draws    keep the graphics stand-in's record of markers, and add to the summary\n"
           "                   the sprites drawn inside the debug print pass (the debug text screen\n"
           "                   and the debug print list; only the Optimized module draws them)\n"
           "  --quiet          drop the module's log and the host's frame lines (modes, sounds, start\n"
           "                   flags, progress); keep the log's error lines (those that say error,\n"
           "                   failed, refused, cannot, can not, can't, out of memory or broken\n"
           "                   data, in any case: a damaged file's among them) and the cause that\n"
           "                   follows one on a line of its own, shown as the host's lines, the\n"
           "                   host's other lines and the summary, which names the cause of a\n"
           "                   failed start\n"
           "  --help, -h       this text, whatever else the command line holds\n"
           "An option's value may follow it (--frames 10) or be joined to it (--frames=10); -- ends the\n"
           "options (the host takes no other arguments). Numbers are decimal (a leading zero too: 010\n"
           "is ten) or hex after 0x, here and in a pad script.\n"
           "\n"
           "The option word (0 is the arcade start: title, notice, main menu):\n"
           "  bytes 0-1  the vitality less 1 of a console start and of the home console's first play:\n"
           "             the fighters start each round on this plus 1 (0xC7: vitality 200); 0 to 0x7FFE\n"
           "  byte 2     rounds to win, 1 to 5\n"
           "  byte 3     round time in seconds, 1 to 255 (from 100 on the timer shows 99.99 until\n"
           "             the time left is below 100 s)\n"
           "             (a console start refuses a value of bytes 0-3 outside these ranges; the\n"
           "             home console's first play reads them too and refuses bytes 0-1 from\n"
           "             0x7FFF on, where the vitality wraps to 0 or below, but takes 0 for bytes\n"
           "             2 and 3: rounds that are draws at once)\n"
           "  byte 4     handed to the play mode's start (1 switches the stage select on)\n"
           "  byte 5     presentation: 0 arcade, 1 home console, 2 console start (straight from the\n"
           "             title into a versus match; a decided match ends when its winner presses\n"
           "             start on the winner's caption, then the select screen follows); any\n"
           "             other value is the home console\n"
           "  byte 6     language: 0 Japanese, other English\n"
           "  byte 7     low half non-zero: host button 0x8 is the start button; high half non-zero:\n"
           "             the boss unlocked\n"
           "  e.g. 0x02001E0300C7: console start, 3 rounds to win, 30 s rounds, vitality 200\n"
           "\n"
           "The host button word (a pad's buttons; in a fight the first eight are the console's\n"
           "default assignment):\n"
           "  0x1 decide / punch       0x2 cancel / kick       0x4 guard          0x8 punch\n"
           "  0x10 punch+kick+guard    0x20 kick+guard          0x40 punch+guard   0x80 punch+kick\n"
           "  0x100 start (pause in a fight)   0x200, 0x400, 0x800 further buttons (0x200 with 0x40,\n"
           "  0x80 and start: the home console's soft reset; 0x200 of the pad that opened the pause\n"
           "  leaves the options' button test, alone or with other buttons)\n"
           "  0x1000 up   0x2000 down   0x4000 left   0x8000 right\n"
           "\n"
           "The host prints each change of the module's mode and sub-mode (\"frame 477: mode MENU,\n"
           "sub-mode MENU_MAIN\"), the sounds started, the start flags, a fatal data error, a progress\n"
           "line every 36000 frames (ten minutes of game time; none under --quiet), and a summary\n"
           "line at the end: the verdict (ok, FAILED, or \"interrupted by\" the signal), frames run,\n"
           "what the module returned, leaks, the graphics work per frame, and the mode the run\n"
           "ended in.\n"
           "Exit status: 0 ok, 1 the module failed or stopped on a data error, or its log or the\n"
           "host's lines could not be written (a closed pipe, as `| head` leaves, stops the run\n"
           "there), 2 a bad command line, root or pad script (a root too long for the module's\n"
           "paths, or whose archive is no regular file, among them), 128 and the signal's number a\n"
           "run stopped by a signal (also while the pad script is read or the root checked).\n";
}

bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error)
{
    out->module_path = host_default_module();
    // --help wins, as in most programs: wherever it stands among the options (not as the value of
    // the option before it), the rest of the command line is not read, nor refused.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            out->help = true;
            return true;
        }
        for (const char* takes : {"--volume", "--module", "--config", "--root", "--pads", "--frames", "--options"}) {
            if (!std::strcmp(argv[i], takes)) {
                ++i;
                break;
            }
        }
    }
    for (int i = 1; i < argc; ++i) {
        // "--" ends the options; the host takes no other arguments.
        if (!std::strcmp(argv[i], "--")) {
            if (i + 1 < argc) {
                *error = std::string("unexpected argument ") + quoted(argv[i + 1]) +
                         " after --: the host takes no arguments but its options";
                return false;
            }
            break;
        }
        // "--name=value" is "--name value" in one word; the value may hold '=' itself.
        std::string name = argv[i];
        const char* inline_value = nullptr;
        const size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inline_value = argv[i] + equals + 1;
            name.resize(equals);
        }
        const char* arg = name.c_str();
        auto value = [&](const char* option) -> const char* {
            if (inline_value) return inline_value;
            if (i + 1 >= argc) {
                *error = std::string(option) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // An option that is a switch: true when no value was given with it.
        auto takes_none = [&]() {
            if (inline_value) *error = name + " takes no value";
            return !inline_value;
        };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            if (!takes_none()) return false;
            out->help = true;
        } else if (!std::strcmp(arg, "--quiet")) {
            if (!takes_none()) return false;
            out->quiet = true;
        } else if (!std::strcmp(arg, "--deny-start")) {
            if (!takes_none()) return false;
            out->deny_start = true;
        } else if (!std::strcmp(arg, "--debug-draws")) {
            if (!takes_none()) return false;
            out->debug_draws = true;
        } else if (!std::strcmp(arg, "--volume")) {
            const char* v = value(arg);
            if (!v) return false;
            uint64_t volume = 0;
            std::string why;
            if (!parse_u64(v, &volume, &why) || volume > 20) {
                *error = bad_value(arg, "a number from 0 to 20", v, "");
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
                *error = bad_value(arg, "Optimized, Release or Retail", v, "");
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
            out->pads_given = true;
        } else if (!std::strcmp(arg, "--frames")) {
            const char* v = value(arg);
            if (!v) return false;
            std::string why;
            if (!parse_u64(v, &out->frames, &why)) {
                *error = bad_value(arg, "a count of frames from 0 (no end) to 18446744073709551615", v, why);
                return false;
            }
        } else if (!std::strcmp(arg, "--options")) {
            const char* v = value(arg);
            if (!v) return false;
            std::string why;
            if (!parse_u64(v, &out->options, &why)) {
                *error = bad_value(arg, "a 64-bit number, decimal or 0x hex", v, why);
                return false;
            }
        } else if (argv[i][0] != '-' || !std::strcmp(argv[i], "-")) {
            // A word that is no option: nothing takes it.
            *error = std::string("unexpected argument ") + quoted(argv[i]) +
                     ": the host takes no arguments but its options";
            return false;
        } else {
            *error = std::string("unknown option ") + quoted(argv[i]);
            return false;
        }
    }
    return check_option_word(out->options, error);
}

// The module registers its data archive under the root as it is spelled, but normalises every
// path it looks up first: a path that begins with "." is anchored at the working directory, and
// "." and ".." steps are taken out. A root spelled "./root", "." or "../root" (or "a/../root")
// therefore has its archive registered where no look-up reaches it, and every data file is
// missing; a root spelled "r//" or "x/./" makes paths such as "r///kovra_media". So the root is
// handed over tidied (without "." steps, doubled or trailing slashes: "./root" is "root"),
// which both sides read alike and which is no longer than the spelling; one that still holds a
// ".." step, or is "." itself, is handed over as the full path of the directory it names (or,
// where it has none, through the host's descriptor of it).
std::string module_root_path(const std::string& root)
{
    const std::string tidy = tidy_path(root);
    bool as_tidied = tidy != ".";
    for (size_t at = 0; as_tidied && at <= tidy.size();) {
        const size_t slash = std::min(tidy.find('/', at), tidy.size());
        if (tidy.compare(at, slash - at, "..") == 0) as_tidied = false;
        at = slash + 1;
    }
    if (as_tidied) return tidy;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::canonical(root, ec);
    if (!ec) return full.string();
    // A working directory whose full path is past PATH_MAX, or one that has been removed, has no
    // full path: the root is handed through the host's descriptor of it, found from the spelling.
    const std::string by_descriptor = root_by_descriptor(root);
    return by_descriptor.empty() ? tidy : by_descriptor;
}

std::string root_refusal(const std::string& root, const char* what, const std::string& path, int number)
{
    const std::string named = std::string(what) + " " + quoted(path);
    if (number == ENOENT && path == root)
        return "the root " + quoted(root) + " does not exist; kovra-mkroot DIR writes a sample root";
    if (path == root) return "the root " + quoted(root) + " cannot be reached: " + path_error_cause(number);
    return "the root " + quoted(root) + " cannot be read: " + named + ": " + path_error_cause(number);
}

bool check_host_paths(HostOptions* out, std::string* error)
{
    const HostOptions& options = *out;
    // Each refusal names the cause the system gave: a root or archive that is there but may
    // not be entered or read is not said to be missing.
    struct stat st {};
    if (stat(options.root.c_str(), &st) != 0) {
        *error = root_refusal(options.root, "the root", options.root, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = "the root " + quoted(options.root) + " is not a directory";
        return false;
    }
    out->module_root = module_root_path(options.root);
    // The module's paths live in buffers of kModulePathSize bytes with their terminating zero:
    // a root that leaves no room for the longest file the module opens under it has that path
    // cut, and the file missed (or another, cut to a name that is there, read in its place). It
    // is the root the module is handed that must fit. A spelling with a "." or ".." step is
    // handed as its full path, which in a deep tree may not fit where the spelling itself would
    // ("../X/r" below a long working directory): such a root is handed through the host's
    // descriptor of it, so that every spelling of a root that fits runs.
    std::string suffix = longest_root_suffix(options.module_root);
    size_t longest_root = suffix.size() < kModulePathSize - 1 ? kModulePathSize - 1 - suffix.size() : 0;
    const bool spelled_as_given = options.module_root == tidy_path(options.root);
    if (options.module_root.size() > longest_root && !spelled_as_given && tidy_path(options.root).size() <= longest_root) {
        if (std::string by_descriptor = root_by_descriptor(options.root); !by_descriptor.empty()) {
            out->module_root = by_descriptor;
            suffix = longest_root_suffix(by_descriptor);
            longest_root = suffix.size() < kModulePathSize - 1 ? kModulePathSize - 1 - suffix.size() : 0;
        }
    }
    const std::string& handed = options.module_root;
    if (handed.size() > longest_root) {
        const std::string spelled =
            spelled_as_given ? std::string() : " as the full path " + quoted(handed) + " the module is handed";
        *error = "the root " + quoted(options.root) + " is too long" + spelled + ": " + std::to_string(handed.size()) +
                 " bytes, and the module's paths hold at most " + std::to_string(kModulePathSize - 1) +
                 ", so with its longest file, " + ::quoted(suffix) + ", a root may have at most " +
                 std::to_string(longest_root);
        return false;
    }
    // The module reads its data from the archive, else from the data directory: with neither
    // there, every file it asks for is missing; the archive is what is named. An archive that
    // is there must open.
    const std::string archive = join_path(options.root, "kovra_data.par");
    const std::string data_dir = join_path(options.root, "kovra_data");
    if (stat(archive.c_str(), &st) == 0) {
        // An archive that is no regular file would hold the module's open (a FIFO waits for a
        // writer) or give no archive: refused at once with what it is. The open does not wait
        // either, should a FIFO take the file's place meanwhile.
        if (!S_ISREG(st.st_mode)) {
            *error = "the root " + quoted(options.root) + " cannot be read: its data archive " + quoted(archive) + " " +
                     not_a_file(st.st_mode);
            return false;
        }
        const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            *error = root_refusal(options.root, "its data archive", archive, errno);
            return false;
        }
        close(fd);
    } else if (errno == EACCES) {
        // The root was found, so it is its own folder that may not be searched for the archive.
        *error = "the root " + quoted(options.root) + " cannot be entered: permission denied";
        return false;
    } else if (errno != ENOENT) {
        *error = root_refusal(options.root, "its data archive", archive, errno);
        return false;
    } else if (const bool seen = stat(data_dir.c_str(), &st) == 0; !seen && errno != ENOENT) {
        *error = root_refusal(options.root, "its data directory", data_dir, errno);
        return false;
    } else if (!seen || !S_ISDIR(st.st_mode)) {
        *error = "the root " + quoted(options.root) + " is no game root: its data archive " + quoted(archive) +
                 " is missing (and there is no kovra_data directory); kovra-mkroot DIR writes a sample root";
        return false;
    }
    if (is_file(options.module_path)) return true;
    if (options.config.empty()) {
        // What is there when it is no file, else that nothing is.
        if (stat(options.module_path.c_str(), &st) == 0)
            *error = "the module " + quoted(options.module_path) + " " + not_a_file(st.st_mode);
        else
            *error = "no module at " + quoted(options.module_path);
        return false;
    }
    const std::vector<std::string> looked = modules_for_config(options.config);
    std::string places;
    for (size_t i = 0; i < looked.size(); ++i)
        places += (i == 0 ? "" : i + 1 == looked.size() ? " and " : ", ") + quoted(looked[i]);
    *error = "no " + options.config + " module: looked for " + places + " (`make " + lower(options.config) +
             "` builds it)";
    return false;
}
