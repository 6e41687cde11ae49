// The character wind: one world-space vector, recomputed every control step from a direction of
// two angles and a strength that is a bias plus a series of sixteen sine and cosine terms with
// doubling frequencies. Spring-bone chains and cloth read it.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "port/task.h"

constexpr int32_t kWindTermCount = 16;

struct WindTerm {
    float cos;
    float sin;
};

struct WindRecord {
    float scale;
    float cycle;       // radians of the first term per step
    float rotation_y;  // degrees
    float rotation_z;  // degrees
    float bias;
    uint64_t term_count;
    WindTerm terms[kWindTermCount];  // term i has frequency 2^i
    float wind[3];
};

// bias + the sum of the terms at time x.
float wind_series(const WindRecord* record, float x);

class TaskWind : public Task {
public:
    ~TaskWind() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}

    // The current wind vector (three floats); null without the wind task.
    static const float* get_wind();

    WindRecord* record;
    uint32_t step;
};

// Start-up and teardown lists: the singleton and its record (null when it cannot be made).
void create_task_wind();
void destroy_task_wind();
TaskWind* get_task_wind();
// Starts the wind task "CHARA WIND" as a child of the parent; nothing without the task.
void open_task_wind(Task* parent);
// The singleton's record for the parser; null without the task.
WindRecord* get_task_wind_params();

// Reads a wind text ("scale", "cycle", "rot", "bias", "spc" lines) into the record; keys left out
// keep their values. Afterwards the module-wide default terms take the record's terms.
void parse_wind_params(WindRecord* record, std::istream& text);
// The default terms a new record starts with.
const WindTerm* wind_default_terms();
