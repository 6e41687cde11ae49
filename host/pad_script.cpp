#include "host/pad_script.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "port/host_record.h"

bool PadScript::load_text(const std::string& text, std::string* error)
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
        char* end = nullptr;
        e.frame = std::strtoull(frame_s.c_str(), &end, 0);
        bool ok = *end == '\0' && frame_s[0] != '-' && (fields >> player_s >> buttons_s);
        if (ok) {
            e.player = static_cast<int>(std::strtol(player_s.c_str(), &end, 0));
            ok = *end == '\0' && (e.player == 0 || e.player == 1);
        }
        if (ok) {
            e.buttons = static_cast<uint32_t>(std::strtoul(buttons_s.c_str(), &end, 0));
            ok = *end == '\0';
        }
        for (int i = 0; ok && i < 4; ++i) {
            std::string v;
            if (!(fields >> v)) break;
            e.stick[i] = std::strtof(v.c_str(), &end);
            ok = *end == '\0' && e.stick[i] >= -1.0f && e.stick[i] <= 1.0f;
        }
        if (!ok) {
            *error = "pad script line " + std::to_string(line_no) + ": expected FRAME PLAYER BUTTONS [LX LY RX RY]";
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
    std::ifstream f(path);
    if (!f) {
        *error = "cannot read pad script " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return load_text(ss.str(), error);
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
