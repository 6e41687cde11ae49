// Scripted pads: per-frame buttons and sticks for both players.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostPad;

struct PadScriptEntry {
    uint64_t frame;
    int player;  // 0 or 1
    uint32_t buttons;
    float stick[4];  // first x, first y, second x, second y
};

// The most bytes a pad script may hold: far past any script a run plays (one line per frame
// for both players over an hour of game time is some 6 MB), and a bound on what an endless
// stream (`yes` into a pipe) makes the host hold.
inline constexpr uint64_t kMaxPadScriptBytes = uint64_t(16) << 20;

class PadScript {
public:
    // Lines "FRAME PLAYER BUTTONS [LX LY RX RY]", ended by LF, CR LF or CR alone; '#' starts a
    // comment that runs to the line's end. A player's state
    // holds from its frame until the next line for that player. Numbers are decimal or 0x hex
    // (read_host_number); a number past 2^64-1 is named too large. The sticks are none, the
    // first (LX LY) or both: a stick given half is a wrong line. A UTF-8 byte-order mark
    // before the first line is no part of it; UTF-16 text (a UTF-16 byte-order mark, or a zero
    // byte in a line) is refused with its encoding named. A wrong line is named in *error after
    // source ("pad script 'FILE'" for a file).
    bool load_text(const std::string& text, std::string* error, const std::string& source = "pad script");
    // The script in a regular file, or read to its end from a pipe or FIFO; "-" is standard
    // input (which may be a terminal or a socket too), and the null device an empty script;
    // another device is refused. A script past kMaxPadScriptBytes is refused, and one read from
    // a stream ends at the line of its first zero byte, which is named. False with a line naming
    // the file and what is wrong. While it waits on a pipe that stays open, `stopped` is asked
    // every tenth of a second (and when a signal interrupts the wait): when it answers true the
    // read ends, false with *error empty.
    bool load_file(const std::string& path, std::string* error, bool (*stopped)() = nullptr);
    // Writes the state of both pads at this frame. Frames asked in order cost a step per entry
    // passed; an earlier frame than the last one asked starts again from the first entry.
    void apply(uint64_t frame, HostPad* pads) const;
    bool empty() const { return entries_.empty(); }

private:
    std::vector<PadScriptEntry> entries_;  // in frame order
    // Where the last apply left off: the first entry past its frame, and each player's last
    // entry up to it (entries_.size() when none).
    mutable uint64_t cursor_frame_ = 0;
    mutable size_t next_ = 0;
    mutable size_t last_[2] = {0, 0};
    void rewind() const;
};
