#include "host/pad_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_lines.h"
#include "host/host_number.h"
#include "port/host_record.h"

namespace {

// What is wrong with a number field, or empty when it is right: `must` says what the field may
// hold; a number past 2^64-1 is said to be too large, as on the command line.
std::string wrong_number(const char* field, const std::string& text, uint64_t* out, uint64_t most, const char* must)
{
    const HostNumber read = read_host_number(text, out);
    if (read == HostNumber::too_large) return std::string(field) + " " + text + " is too large: " + must;
    if (read != HostNumber::ok || *out > most) return must;
    return std::string();
}

}  // namespace

bool PadScript::load_text(const std::string& text, std::string* error, const std::string& source)
{
    entries_.clear();
    // A script saved with a UTF-8 byte-order mark: the mark is no part of its first line.
    const bool mark = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(mark ? text.substr(3) : text);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string frame_s, player_s, buttons_s;
        if (!(fields >> frame_s)) continue;
        PadScriptEntry e{};
        // The first field that is wrong, named with what it may be.
        std::string wrong = wrong_number("FRAME", frame_s, &e.frame, UINT64_MAX,
                                         "FRAME must be a frame number from 0 (decimal or 0x hex)");
        uint64_t number = 0;
        if (wrong.empty() && !(fields >> player_s)) wrong = "PLAYER is missing (0 or 1)";
        else if (wrong.empty()) wrong = wrong_number("PLAYER", player_s, &number, 1, "PLAYER must be 0 or 1");
        e.player = static_cast<int>(number);
        if (wrong.empty() && !(fields >> buttons_s)) wrong = "BUTTONS is missing (the host button word, 0 to 0xFFFFFFFF)";
        else if (wrong.empty()) {
            wrong = wrong_number("BUTTONS", buttons_s, &number, 0xFFFFFFFFull,
                                 "BUTTONS must be the host button word, 0 to 0xFFFFFFFF");
            e.buttons = static_cast<uint32_t>(number);
        }
        static const char* const kStickWrong[4] = {"LX must be a number from -1 to 1", "LY must be a number from -1 to 1",
                                                   "RX must be a number from -1 to 1", "RY must be a number from -1 to 1"};
        for (int i = 0; wrong.empty() && i < 4; ++i) {
            std::string v;
            if (!(fields >> v)) break;
            char* end = nullptr;
            e.stick[i] = std::strtof(v.c_str(), &end);
            if (*end != '\0' || !(e.stick[i] >= -1.0f && e.stick[i] <= 1.0f)) wrong = kStickWrong[i];
        }
        std::string extra;
        if (wrong.empty() && (fields >> extra)) wrong = "too many fields: FRAME PLAYER BUTTONS [LX LY RX RY]";
        if (!wrong.empty()) {
            *error = source + " line " + std::to_string(line_no) + ": " + wrong;
            entries_.clear();
            return false;
        }
        entries_.push_back(e);
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const PadScriptEntry& a, const PadScriptEntry& b) { return a.frame < b.frame; });
    return true;
}

bool PadScript::load_file(const std::string& path, std::string* error)
{
    // "-" is standard input. A file is read whole; a pipe or FIFO (standard input named
    // /dev/stdin, a shell's <(...)) to its end. A directory opens as a stream that reads nothing,
    // and a device never ends: neither is a script.
    const bool standard_input = path == "-";
    const std::string source = "pad script " + quoted(path) + (standard_input ? " (standard input)" : "");
    int fd = STDIN_FILENO;
    if (!standard_input) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            *error = "cannot read " + source + ": " + (missing ? "no such file" : std::strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            *error = "cannot read " + source + ": not a regular file or a pipe";
            return false;
        }
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = "cannot read " + source + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    const int read_error = n < 0 ? errno : 0;
    if (!standard_input) close(fd);
    if (read_error != 0) {
        *error = "cannot read " + source + ": " + std::strerror(read_error);
        return false;
    }
    return load_text(text, error, source);
}

void PadScript::apply(uint64_t frame, HostPad* pads) const
{
    const PadScriptEntry* last[2] = {nullptr, nullptr};
    for (const PadScriptEntry& e : entries_) {
        if (e.frame > frame) break;
        last[e.player] = &e;
    }
    for (int p = 0; p < 2; ++p) {
        std::memset(&pads[p], 0, sizeof(HostPad));
        if (!last[p]) continue;
        pads[p].buttons = last[p]->buttons;
        pads[p].stick1_x = last[p]->stick[0];
        pads[p].stick1_y = last[p]->stick[1];
        pads[p].stick2_x = last[p]->stick[2];
        pads[p].stick2_y = last[p]->stick[3];
    }
}
