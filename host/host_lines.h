// The host's own lines. They all go to standard error, each beginning "kovra-host: "; the
// module's log (and the host's SDK log) goes to standard output. So `kovra-host > log` keeps the
// log in the file and the host's account of the run (modes, warnings, the summary) on the
// terminal, and `kovra-host > log 2>&1` keeps both, in the order they were printed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Prints "kovra-host: ", the formatted text and a new line on standard error, after flushing
// standard output, so that the line lands after the log printed before it.
void host_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the run at once for a block of `size` bytes that could not be had (asked for `what`, or
// by the host's own code when null): the log printed so far, then the line "out of memory: N
// bytes were asked for [what] and not given; the run stops", written without allocating, as
// the run's last line (the log of threads still running goes no further), and status 1.
[[noreturn]] void host_out_of_memory(size_t size, const char* what);
// A text as the host's lines show it: a path or reason the module hands over may hold any
// bytes. Valid UTF-8 shows as it is; a byte of no valid sequence, and each byte of a control
// character (C0, DEL, C1), is shown as \xHH, so that a line stays plain text whatever a damaged
// file named.
std::string printable_text(std::string_view text);
// The error number of the first of the host's lines that could not be written (standard error
// full, closed or gone); 0 while every line was.
int host_lines_lost();
// The text with its ASCII letters in lower case.
std::string lower(std::string text);
// A value from the command line or a pad script as a line echoes it: whole up to 40 bytes, else
// cut to its first 32 bytes and followed by "... (N bytes)", so that a line stays a line however
// long the value.
std::string echoed_value(const std::string& text);
// A path as the host's lines show it: in single quotes, so that an empty path or one with
// blanks reads as what it is.
std::string quoted(const std::string& path);
// A path spelled without "." steps, doubled slashes or a trailing slash ("./r/" is "r", "x/./y"
// is "x/y", "r//" is "r"); ".." steps stay, "." and "/" stay as they are, "" stays empty.
std::string tidy_path(const std::string& path);
// A file's path under a directory, tidied: "r//" and "kovra_media" make "r/kovra_media".
std::string join_path(const std::string& dir, const std::string& name);
// What stands at a path that is there but is no regular file, from its stat mode: "is a FIFO,
// not a file" (a directory, a character or block device, a socket likewise).
std::string not_a_file(unsigned mode);
// The cause a system call's error number gives for a path that cannot be used, as the host's
// lines say it: "does not exist", "permission denied", "a loop of symbolic links", "a step of
// its path is not a directory", else the system's own words from a lower-case letter ("file
// name too long").
std::string path_error_cause(int number);
