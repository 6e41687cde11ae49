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

class PadScript {
public:
    // Lines "FRAME PLAYER BUTTONS [LX LY RX RY]"; '#' starts a comment. A player's state
    // holds from its frame until the next line for that player. Numbers are decimal or 0x hex
    // (read_host_number); a number past 2^64-1 is named too large. A UTF-8 byte-order mark
    // before the first line is no part of it. A wrong line is named in *error after source
    // ("pad script 'FILE'" for a file).
    bool load_text(const std::string& text, std::string* error, const std::string& source = "pad script");
    // The script in a regular file, or read to its end from a pipe or FIFO; "-" is standard
    // input. False with a line naming the file and what is wrong.
    bool load_file(const std::string& path, std::string* error);
    // Writes the state of both pads at this frame.
    void apply(uint64_t frame, HostPad* pads) const;
    bool empty() const { return entries_.empty(); }

private:
    std::vector<PadScriptEntry> entries_;  // in frame order
};
