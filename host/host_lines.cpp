#include "host/host_lines.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kovra_platform.h"

namespace {

// The length of the valid UTF-8 sequence at the start of text (shortest form, no surrogate,
// at most U+10FFFF), 0 when it begins with none.
size_t utf8_sequence(std::string_view text, uint32_t* code)
{
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    size_t length = 0;
    uint32_t value = 0, least = 0;
    if (lead < 0x80) return *code = lead, 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, least = 0x10000;
    else return 0;
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (at(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

}  // namespace

std::string printable_text(std::string_view text)
{
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = utf8_sequence(text.substr(at), &code);
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        if (length == 0 || control) {
            // Every byte of a control character, else the one byte that begins no sequence.
            if (length == 0) length = 1;
            for (size_t i = 0; i < length; ++i) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at + i]));
                shown += escaped;
            }
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

void host_line(const char* format, ...)
{
    std::fflush(stdout);
    // The whole line, however long (a refusal that names a long root ends with its limit), in
    // one write, so that a line never mixes with a thread's log.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(n));
    const std::string line = "kovra-host: " + printable_text(text) + "\n";
    // Through the platform's standard handle, as the log is written: a line that waits on a
    // reader that does not read gives up once a stop is asked (kp_std_stop_waiting).
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

void host_out_of_memory(size_t size, const char* what)
{
    std::fflush(stdout);
    // The module's threads may still be logging: from here their lines go nowhere, so that the
    // run's last line is this one.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    char line[200];
    const int n = std::snprintf(line, sizeof line,
                                "kovra-host: out of memory: %zu bytes were asked for%s%s and not given; the run stops\n",
                                size, what ? " " : "", what ? what : "");
    if (n > 0) (void)!write(STDERR_FILENO, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
    _exit(1);
}

int host_lines_lost() { return kp_std_write_error(STD_ERROR_HANDLE); }

std::string lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string echoed_value(const std::string& text)
{
    if (text.size() <= 40) return text;
    return text.substr(0, 32) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string tidy_path(const std::string& path)
{
    if (path.empty()) return path;
    const bool absolute = path[0] == '/';
    std::string tidy = absolute ? "/" : "";
    for (size_t at = 0; at < path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view step(path.data() + at, slash - at);
        at = slash + 1;
        if (step.empty() || step == ".") continue;
        if (!tidy.empty() && tidy.back() != '/') tidy += '/';
        tidy.append(step);
    }
    if (tidy.empty()) return ".";  // "." or "./" alone
    return tidy;
}

std::string join_path(const std::string& dir, const std::string& name) { return tidy_path(dir + "/" + name); }

std::string not_a_file(unsigned mode)
{
    const char* kind = S_ISFIFO(mode)  ? "a FIFO"
                       : S_ISDIR(mode)  ? "a directory"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "no regular file";
    return std::string("is ") + kind + ", not a file";
}

std::string path_error_cause(int number)
{
    switch (number) {
    case ENOENT: return "does not exist";
    case EACCES:
    case EPERM: return "permission denied";
    case ELOOP: return "a loop of symbolic links";
    case ENOTDIR: return "a step of its path is not a directory";
    default: break;
    }
    // The system's words as the host's own are spelled: from a lower-case letter.
    std::string words = std::strerror(number);
    if (!words.empty()) words[0] = char(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}
