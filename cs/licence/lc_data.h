// The licence challenge data: "rom/licence_challenge.bin" with one record per challenge and one
// parameter record of eleven words per step, parsed into a map by challenge id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/file.h"

namespace lc::DB {

// One step: the match settings and the condition of one fight.
struct SParameter {
    int32_t opponent = 0;          // row of the built-in opponent table
    int32_t life = 220;            // the opponent's life
    int32_t round_time = 45;       // seconds
    int32_t round_points = 2;      // rounds to win
    int32_t condition = -1;        // condition kind 0 to 25; -1 none
    int32_t target = -1;           // the condition's number; -1 none
    int32_t ai_level = 2;
    int32_t ai_level_expert = 2;   // while the progress block's expert flag is set
    int32_t stage = 0;             // stage number; -1 when the code is not a stage
    int32_t win_points = 0;
    int32_t condition_points = 0;
};
static_assert(sizeof(SParameter) == 44);
static_assert(offsetof(SParameter, condition) == 16);
static_assert(offsetof(SParameter, stage) == 32);
static_assert(offsetof(SParameter, condition_points) == 40);

constexpr int32_t kStepWords = 11;
constexpr int32_t kRecordSize = 48;
constexpr int32_t kMaxSteps = 10;

// One parsed challenge: its record's position in the file and its steps in file order.
struct SUniqueData {
    int32_t index = 0;
    std::vector<SParameter> steps;
};

class CLicenceChallengeData {
public:
    constexpr CLicenceChallengeData() = default;
    virtual ~CLicenceChallengeData() { release(); }
    CLicenceChallengeData(const CLicenceChallengeData&) = delete;
    CLicenceChallengeData& operator=(const CLicenceChallengeData&) = delete;

    // Closes the request (freeing the raw data), forgets the map.
    void release();
    // Starts the load unless one is pending; a missing file is reported and left unparsed.
    void request_load();
    bool is_loading() const;
    // Builds the map from the loaded file, once; frees the raw data.
    void parse();
    // Builds the map from bytes (the parse's own work, used by the fuzz target and tests); what
    // could not be read ("" when all of it is): a header or table outside the file leaves the
    // map empty, a record that cannot be read is skipped and the first of them named.
    std::string parse_bytes(const uint8_t* data, size_t size);
    const SUniqueData* find(int32_t id) const;
    size_t size() const { return challenges ? challenges->size() : 0; }

    File file;
    uint32_t request_count = 0;
    uint8_t parsed = 0;
    std::unique_ptr<std::map<int32_t, SUniqueData>> challenges;
};

// The single instance.
CLicenceChallengeData* get_data();

}  // namespace lc::DB
