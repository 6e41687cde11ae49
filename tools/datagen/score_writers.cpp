// The score settings writer and the sample settings.
#include "tools/datagen/score_writers.h"

#include <algorithm>

namespace datagen {

// Settings travel as an ordered list of key/value pairs until the last step turns them into text.
// The sample function fills such a list, the drop and set functions edit it in place through the
// caller's pointer, which must not be null, and the text function writes the pairs out in list
// order. Nothing is escaped, so a line break inside a value would start a new line. Edits made
// after the text is built don't reach it.
std::string game_score_text(const ScorePairs& pairs)
{
    std::string out = "# score settings\n";
    for (const auto& [key, value] : pairs) out += key + "=" + value + "\n";
    return out;
}

void score_drop(ScorePairs* pairs, const std::string& key)
{
    // Every pair with this key goes, duplicates included, and the rest keep their order. Nothing
    // else is adjusted: dropping "score.route.length" leaves the route rows in place.
    pairs->erase(std::remove_if(pairs->begin(), pairs->end(), [&](const auto& p) { return p.first == key; }),
                 pairs->end());
}

void score_set(ScorePairs* pairs, const std::string& key, const std::string& value)
{
    // The first pair with the key is changed where it stands, so its line keeps its place in the
    // text; a later duplicate would keep its old value.
    for (auto& p : *pairs)
        if (p.first == key) {
            p.second = value;
            return;
        }
    pairs->push_back({key, value});
}

ScorePairs sample_game_score_pairs(const std::string& version)
{
    static const char* const kCodes[21] = {"TOR", "NEK", "HOV", "OGU", "QIL", "LIK", "PEM", "RIS", "CIM", "BRE", "YNN",
                                           "WEK", "ILR", "FNC", "ZED", "SUV", "ROK", "BNR", "GUL", "TE2", "VXL"};
    // Indexes into kCodes, so each must stay within 0 to 20. Every route ends on 20 ("VXL"), and
    // the third wraps round to 0, 1, 2 after 18.
    static const int kRoutes[3][8] = {{1, 2, 3, 4, 5, 6, 7, 20}, {8, 9, 10, 11, 12, 13, 14, 20},
                                      {15, 16, 17, 18, 0, 1, 2, 20}};
    ScorePairs p;
    // Appends without looking for the key, unlike score_set, so a key added twice here would give
    // two lines.
    auto add = [&](const std::string& k, const std::string& v) { p.push_back({k, v}); };
    auto num = [&](const std::string& k, int v) { add(k, std::to_string(v)); };
    add("version", version);
    num("score.chara.length", 21);
    for (int n = 0; n < 21; ++n) {
        add("score.chara." + std::to_string(n) + ".name", kCodes[n]);
        add("score.chara." + std::to_string(n) + ".stage", "STGTST");
    }
    num("score.route.length", 3);
    for (int n = 0; n < 3; ++n)
        for (int m = 0; m < 8; ++m)
            add("score.route." + std::to_string(n) + ".enemy" + std::to_string(m) + ".name", kCodes[kRoutes[n][m]]);
    num("score.difficulty.length", 5);
    // The values run on across the rows, so all 40 differ: n = 2, m = 3 gives 2 * 8 + 3 = 19.
    for (int n = 0; n < 5; ++n)
        for (int m = 0; m < 8; ++m)
            num("score.difficulty." + std::to_string(n) + ".stage" + std::to_string(m) + ".param", n * 8 + m);
    // The prefix must bring its own trailing dot: "score.formula.combo." gives
    // "score.formula.combo.damage.0.thre". The length comes from the rows, so adding a row to a
    // call keeps the two in step.
    auto damage = [&](const std::string& prefix, std::vector<std::pair<int, int>> rows) {
        num(prefix + "damage.length", int(rows.size()));
        for (size_t n = 0; n < rows.size(); ++n) {
            num(prefix + "damage." + std::to_string(n) + ".thre", rows[n].first);
            num(prefix + "damage." + std::to_string(n) + ".score", rows[n].second);
        }
    };
    auto colors = [&](const std::string& prefix, std::vector<std::pair<int, const char*>> rows) {
        num(prefix + "color.length", int(rows.size()));
        for (size_t n = 0; n < rows.size(); ++n) {
            num(prefix + "color." + std::to_string(n) + ".thre", rows[n].first);
            add(prefix + "color." + std::to_string(n) + ".color", rows[n].second);
        }
    };
    const std::string f = "score.formula.";
    damage(f, {{0, 10}, {20, 30}, {50, 60}});
    num(f + "combo.normal.score", 100);
    num(f + "combo.side.score", 150);
    damage(f + "combo.", {{0, 50}, {40, 200}});
    colors(f + "combo.", {{0, "white"}, {1000, "orange"}, {3000, "green"}});
    num(f + "first.score", 500);
    add(f + "first.color", "orange");
    num(f + "special.score.base", 1000);
    num(f + "special.score.add", 200);
    colors(f + "special.", {{0, "orange"}, {2000, "green"}});
    num(f + "ringout.threshold", 50);
    num(f + "ringout.score1", 800);
    num(f + "ringout.score2", 1500);
    add(f + "ringout.color", "green");
    num(f + "time.rate", 5);
    num(f + "time.add", 100);
    colors(f + "time.", {{0, "white"}, {1000, "orange"}});
    num(f + "energy.rate", 10);
    num(f + "energy.add", 50);
    num(f + "energy.excellent", 3000);
    colors(f + "energy.", {{0, "white"}, {3000, "green"}});
    num(f + "round.add", 500);
    num(f + "round.limit", 1200);
    colors(f + "round.", {{0, "orange"}});
    for (int n = 0; n < 8; ++n) num("score.reward.stage" + std::to_string(n) + ".medal", n + 1);
    num("score.reward.score.length", 2);
    // The thresholds grow with both loops: n = 0 gives 10000 to 40000 in steps of 10000, n = 1
    // gives 20000 to 80000 in steps of 20000.
    for (int n = 0; n < 2; ++n) {
        num("score.reward.score." + std::to_string(n) + ".medal", 10 * (n + 1));
        for (int m = 0; m < 4; ++m)
            num("score.reward.score." + std::to_string(n) + ".round" + std::to_string(m) + ".thre",
                (n + 1) * 10000 * (m + 1));
    }
    return p;
}

}  // namespace datagen
