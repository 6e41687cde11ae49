#include "host/pad_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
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
    if (read == HostNumber::too_large) return std::string(field) + " " + echoed_value(text) + " is too large: " + must;
    if (read != HostNumber::ok || *out > most) return must;
    return std::string();
}

}  // namespace

bool PadScript::load_text(const std::string& text, std::string* error, const std::string& source)
{
    entries_.clear();
    rewind();
    // A script saved as UTF-16 (as some editors save text) is no script of these lines: its
    // encoding is named, from its byte-order mark or, without one, from the zero bytes that
    // UTF-16 gives ASCII text.
    const char* const kAsciiOrUtf8 = ": a pad script is ASCII or UTF-8 text";
    if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
        *error = source + " is UTF-16 text (it begins with a UTF-16 byte-order mark)" + kAsciiOrUtf8;
        return false;
    }
    // A script saved with a UTF-8 byte-order mark: the mark is no part of its first line.
    const bool mark = text.rfind("\xEF\xBB\xBF", 0) == 0;
    const std::string body = mark ? text.substr(3) : text;
    int line_no = 0;
    for (size_t at = 0; at < body.size();) {
        // A line ends at LF, CR LF or CR alone (a script saved with classic Mac line ends).
        const size_t end = std::min(body.find_first_of("\r\n", at), body.size());
        std::string line = body.substr(at, end - at);
        at = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line_no;
        if (line.find('\0') != std::string::npos) {
            *error = source + " line " + std::to_string(line_no) +
                     ": a zero byte, as UTF-16 text or a device such as /dev/zero gives" + kAsciiOrUtf8;
            entries_.clear();
            rewind();
            return false;
        }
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
        // A stick is given whole: LX without LY, or RX without RY, is a line cut short.
        static const char* const kStickCut[2] = {"LY is missing: a stick takes X and Y (LX LY, then RX RY)",
                                                 "RY is missing: a stick takes X and Y (LX LY, then RX RY)"};
        for (int i = 0; wrong.empty() && i < 4; ++i) {
            std::string v;
            if (!(fields >> v)) {
                if (i % 2 == 1) wrong = kStickCut[i / 2];
                break;
            }
            char* end = nullptr;
            e.stick[i] = std::strtof(v.c_str(), &end);
            if (*end != '\0' || !(e.stick[i] >= -1.0f && e.stick[i] <= 1.0f)) wrong = kStickWrong[i];
        }
        std::string extra;
        if (wrong.empty() && (fields >> extra)) wrong = "too many fields: FRAME PLAYER BUTTONS [LX LY RX RY]";
        if (!wrong.empty()) {
            *error = source + " line " + std::to_string(line_no) + ": " + wrong;
            entries_.clear();
            rewind();
            return false;
        }
        entries_.push_back(e);
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const PadScriptEntry& a, const PadScriptEntry& b) { return a.frame < b.frame; });
    rewind();
    return true;
}

namespace {

// Whether a file is the null device, which reads as an empty file.
bool is_null_device(const struct stat& st)
{
    struct stat null {};
    return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

}  // namespace

bool PadScript::load_file(const std::string& path, std::string* error, bool (*stopped)())
{
    // "-" is standard input. A file is read whole; a pipe or FIFO (standard input named
    // /dev/stdin, a shell's <(...)) to its end; the null device is an empty script. A directory
    // opens as a stream that reads nothing, and another device may never end (/dev/zero reads
    // without end until memory runs out): neither is a script, whichever way it is named. A
    // terminal on standard input is read to its end (Ctrl-D) as a user types the lines.
    error->clear();
    const bool standard_input = path == "-";
    const std::string source = "pad script " + quoted(path) + (standard_input ? " (standard input)" : "");
    struct stat st {};
    if ((standard_input ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0) {
        *error = "cannot read " + source + ": " + (errno == ENOENT ? "no such file" : path_error_cause(errno));
        return false;
    }
    if (is_null_device(st)) return load_text("", error, source);
    if (S_ISDIR(st.st_mode)) {
        *error = "cannot read " + source + ": it is a directory";
        return false;
    }
    // A socket on standard input (a launcher's socket pair) ends as a pipe does.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) &&
        !(standard_input && (S_ISSOCK(st.st_mode) || isatty(STDIN_FILENO)))) {
        *error = "cannot read " + source + ": not a regular file or a pipe";
        return false;
    }
    const std::string too_large = "cannot read " + source + ": it is larger than " +
                                  std::to_string(kMaxPadScriptBytes >> 20) + " MiB, the most a pad script may hold";
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMaxPadScriptBytes) {
        *error = too_large;
        return false;
    }
    int fd = STDIN_FILENO;
    if (!standard_input) {
        // A FIFO's open waits for its writer: without blocking, the wait is the poll below.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (S_ISFIFO(st.st_mode) ? O_NONBLOCK : 0));
        if (fd < 0) {
            *error = "cannot read " + source + ": " + path_error_cause(errno);
            return false;
        }
        if (S_ISFIFO(st.st_mode)) {
            // A FIFO opened without a writer reads its end at once: the wait for the first
            // writer is made by a blocking read. The descriptor is blocking again, and the
            // poll below keeps the stop answered.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    int read_error = 0;
    for (;;) {
        if (stopped && stopped()) break;
        // A pipe that stays open would hold the read: it is waited for a tenth of a second at a
        // time, so that a stop meanwhile is seen.
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, 100);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n > 0) {
            text.append(buffer, size_t(n));
            // A zero byte is in no script (an endless stream of them is what /dev/zero gives):
            // the text is read to the line that holds it, which load_text names.
            if (const void* zero = std::memchr(buffer, 0, size_t(n))) {
                text.resize(text.size() - size_t(n) + size_t(static_cast<const char*>(zero) - buffer) + 1);
                break;
            }
            if (text.size() > kMaxPadScriptBytes) {
                *error = too_large;
                if (!standard_input) close(fd);
                return false;
            }
        } else if (errno != EINTR && errno != EAGAIN) {
            read_error = errno;
            break;
        }
    }
    if (!standard_input) close(fd);
    if (stopped && stopped()) return false;
    if (read_error != 0) {
        *error = "cannot read " + source + ": " + path_error_cause(read_error);
        return false;
    }
    return load_text(text, error, source);
}

void PadScript::rewind() const
{
    cursor_frame_ = 0;
    next_ = 0;
    last_[0] = last_[1] = entries_.size();
}

void PadScript::apply(uint64_t frame, HostPad* pads) const
{
    if (frame < cursor_frame_ || last_[0] > entries_.size() || last_[1] > entries_.size()) rewind();
    for (; next_ < entries_.size() && entries_[next_].frame <= frame; ++next_) last_[entries_[next_].player] = next_;
    cursor_frame_ = frame;
    for (int p = 0; p < 2; ++p) {
        std::memset(&pads[p], 0, sizeof(HostPad));
        if (last_[p] >= entries_.size()) continue;
        const PadScriptEntry& e = entries_[last_[p]];
        pads[p].buttons = e.buttons;
        pads[p].stick1_x = e.stick[0];
        pads[p].stick1_y = e.stick[1];
        pads[p].stick2_x = e.stick[2];
        pads[p].stick2_y = e.stick[3];
    }
}
