// kovra-mkroot: writes the sample root, the synthetic data a run of the module reads.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "tools/datagen/sample_root.h"

namespace {

constexpr const char* kUsage =
    "usage: kovra-mkroot DIR\n"
    "       kovra-mkroot --list\n"
    "Writes the sample root into DIR (created when missing; files of the same names are\n"
    "replaced, others are left alone), to be handed to the module as its root path\n"
    "(kovra-host --root DIR). Its content is synthetic: made by our own writers, small,\n"
    "and just valid enough for every loader on the path of a run. Each file is written\n"
    "beside its name, flushed to disk and renamed into place when whole (the directory\n"
    "flushed after): a run reading DIR meanwhile sees the old file or the new one, and a\n"
    "write that fails, a crash or a power loss leaves the old one (or none), never a cut one.\n"
    "What a kovra-mkroot that was ended while it wrote left beside a name (\".NAME.PID.N.part\")\n"
    "is removed by the next one into DIR.\n"
    "  --list   lists every file it writes and what it is for\n"
    "  --help   this text\n"
    "  --       ends the options (a DIR that begins with '-' follows it)\n";

// A command line it cannot serve: one line naming what is wrong, and where the usage is.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "kovra-mkroot: %s (kovra-mkroot --help explains its use)\n", what.c_str());
    return 2;
}

// Whether the process is a kovra-mkroot that still runs (another than this one, which has
// written nothing yet).
bool running_mkroot(pid_t pid)
{
    if (pid <= 0 || pid == getpid()) return false;
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return !std::getline(comm, name) || name == "kovra-mkroot";
}

// The process that wrote a file beside `name` under the name it gives such a file
// (".NAME.PID.N.part", see write_root), or 0 when `entry` is no such name.
pid_t part_file_writer(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name + ".";
    const std::string tail = ".part";
    if (entry.size() <= head.size() + tail.size() || entry.rfind(head, 0) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string middle = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    const size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() || dot > 9 ||
        middle.find_first_not_of("0123456789.") != std::string::npos || middle.find('.', dot + 1) != std::string::npos)
        return 0;
    return pid_t(std::stol(middle.substr(0, dot)));
}

// Removes what a kovra-mkroot that was ended while it wrote into dir left beside the names it
// writes: the files it writes whole before their rename, where no kovra-mkroot that still runs
// owns them.
void remove_stale_part_files(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<fs::path, std::set<std::string>> names;  // by folder, the names written there
    names[fs::path(dir)].insert(std::string(datagen::kDataArchiveName));
    for (const datagen::SampleFile& file : datagen::sample_root_files()) {
        if (file.path.rfind(datagen::kDataPathPrefix, 0) == 0) continue;  // in the archive
        const fs::path path = fs::path(dir) / file.path;
        names[path.parent_path()].insert(path.filename().string());
    }
    for (const auto& [folder, written] : names) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (entry.empty() || entry[0] != '.' || !it->is_regular_file(ec)) continue;
            for (const std::string& name : written) {
                const pid_t writer = part_file_writer(entry, name);
                if (writer == 0) continue;
                if (!running_mkroot(writer)) unlink(it->path().c_str());
                break;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The words of the command line; those after "--" are no options.
    std::vector<std::string> words;
    std::vector<bool> options;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        if (!ended && !std::strcmp(argv[i], "--")) {
            ended = true;
            continue;
        }
        words.push_back(argv[i]);
        options.push_back(!ended && argv[i][0] == '-');
    }
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An option it does not know is named first: it tells most about what was meant.
    for (size_t i = 0; i < words.size(); ++i) {
        if (options[i] && words[i] != "--help" && words[i] != "-h" && words[i] != "--list")
            return refuse("unknown option " + words[i]);
    }
    if (words.size() > 1) return refuse("one directory at a time: '" + words[1] + "' is a second argument");
    const std::string& arg = words[0];
    if (options[0] && (arg == "--help" || arg == "-h")) {
        std::fputs(kUsage, stdout);
    } else if (options[0]) {
        std::fprintf(stdout, "It writes:\n%s", datagen::root_listing(datagen::sample_root_files()).c_str());
    } else if (arg.empty()) {
        return refuse("the directory '' is an empty name");
    } else {
        // A file size limit fails the write that passes it (which is then removed) instead of
        // ending the program with the file half written.
        std::signal(SIGXFSZ, SIG_IGN);
        remove_stale_part_files(arg);
        std::string error;
        if (!datagen::write_root(arg, datagen::sample_root_files(), &error, nullptr, true)) {
            std::fprintf(stderr, "kovra-mkroot: %s\n", error.c_str());
            return 1;
        }
    }
    // What could not be written (a full disk, a closed pipe) fails the command.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kovra-mkroot: standard output could not be written (%s)\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
