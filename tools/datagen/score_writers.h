// Writer of the score settings "rom/game_score.txt": key/value lines of the settings' keys, in
// the order given, so that a test can drop, change or add a key before writing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace datagen {

using ScorePairs = std::vector<std::pair<std::string, std::string>>;

// "key=value" lines.
std::string game_score_text(const ScorePairs& pairs);
// The sample settings: every section complete, every home stage "STGTST".
ScorePairs sample_game_score_pairs(const std::string& version = "6.000");
// Drops the key; changes or appends a key.
void score_drop(ScorePairs* pairs, const std::string& key);
void score_set(ScorePairs* pairs, const std::string& key, const std::string& value);

}  // namespace datagen
