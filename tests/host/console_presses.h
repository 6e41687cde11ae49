// Pad scripts of the host tests that start a game.
#pragma once

#include <string>

// Player 1 presses start every `period` frames (with decide, host bit 0x1, when asked); when
// `select` is set both players press decide half a period later, so that the select screens'
// cursors decide where they stand.
// The select presses stop at `select_until` (when positive). With `to_first_two`, before each decide side 0's cursor steps right (from character 18 onto
// character 0) and side 1's down and four times left (from character 17 onto character 1).
inline std::string start_presses(int period, int frames, bool decide = false, bool select = true,
                                 bool to_first_two = false, int select_until = 0)
{
    std::string script;
    for (int f = period; f < frames; f += period) {
        script += std::to_string(f) + (decide ? " 0 0x101\n" : " 0 0x100\n") + std::to_string(f + 1) + " 0 0\n";
        if (!select || (select_until > 0 && f >= select_until)) continue;
        const int d = f + period / 2;
        if (to_first_two) {
            script += std::to_string(d - 40) + " 0 0x8000\n" + std::to_string(d - 40) + " 1 0x2000\n" +
                      std::to_string(d - 39) + " 0 0\n" + std::to_string(d - 39) + " 1 0\n";
            for (int k = 0; k < 4; ++k)
                script += std::to_string(d - 32 + 6 * k) + " 1 0x4000\n" + std::to_string(d - 31 + 6 * k) + " 1 0\n";
        }
        script += std::to_string(d) + " 0 0x1\n" + std::to_string(d) + " 1 0x1\n" + std::to_string(d + 1) + " 0 0\n" +
                  std::to_string(d + 1) + " 1 0\n";
    }
    return script;
}
