#include "host/pad_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host_lines.h"
#include "host/host_number.h"
#include "port/host_record.h"

bool PadScript::load_text(const std::string& text, std::string* error, const std::string& source)
{
    entries_.clear();
    std::istringstream in(text);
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
        const char* wrong = nullptr;
        uint64_t number = 0;
        if (read_host_number(frame_s, &e.frame) != HostNumber::ok) {
            wrong = "FRAME must be a frame number from 0 (decimal or 0x hex)";
        } else if (!(fields >> player_s)) {
            wrong = "PLAYER is missing (0 or 1)";
        } else if (read_host_number(player_s, &number) != HostNumber::ok || number > 1) {
            wrong = "PLAYER must be 0 or 1";
        }
        e.player = static_cast<int>(number);
        if (!wrong && !(fields >> buttons_s)) wrong = "BUTTONS is missing (the host button word, 0 to 0xFFFFFFFF)";
        if (!wrong) {
            if (read_host_number(buttons_s, &number) != HostNumber::ok || number > 0xFFFFFFFFull)
                wrong = "BUTTONS must be the host button word, 0 to 0xFFFFFFFF";
            e.buttons = static_cast<uint32_t>(number);
        }
        static const char* const kStickWrong[4] = {"LX must be a number from -1 to 1", "LY must be a number from -1 to 1",
                                                   "RX must be a number from -1 to 1", "RY must be a number from -1 to 1"};
        for (int i = 0; !wrong && i < 4; ++i) {
            std::string v;
            if (!(fields >> v)) break;
            char* end = nullptr;
            e.stick[i] = std::strtof(v.c_str(), &end);
            if (*end != '\0' || !(e.stick[i] >= -1.0f && e.stick[i] <= 1.0f)) wrong = kStickWrong[i];
        }
        std::string extra;
        if (!wrong && (fields >> extra)) wrong = "too many fields: FRAME PLAYER BUTTONS [LX LY RX RY]";
        if (wrong) {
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
    // A directory opens as a stream that reads nothing: only a regular file is a script.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *error = "cannot read pad script " + quoted(path) + ": " +
                 (std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
        return false;
    }
    std::ifstream f(path);
    if (!f) {
        *error = "cannot read pad script " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return load_text(ss.str(), error, "pad script " + quoted(path));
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
