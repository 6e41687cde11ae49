// The character wind task and the wind text parser.
#include "arcade/src/cloth/wind.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <sstream>
#include <string>

#include "arcade/src/cloth/cloth_systems.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/random_stream.h"
#include "sdk/qel_lib4/include/sl/qel_sl_memory.h"

namespace {

// Computes one wind vector per control step: a bias plus a sine and cosine series gives the
// strength along x, which two angles then turn. The single TaskWind owns the WindRecord that holds
// both the settings and the result, and readers get pointers into that record. Parsing a text
// changes the record in place and also the default terms, which a record created later starts
// with. create_task_wind has to run before open_task_wind, which otherwise starts nothing.
constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kScatterCount = 50;

WindTerm default_terms[kWindTermCount] = {};
// Fifty random vectors drawn when the task starts; kept for the draws they make on stream 0.
float wind_scatter[kScatterCount][3] = {};

TaskWind* task_wind = nullptr;

WindRecord* wind_record_create()
{
    auto* record = static_cast<WindRecord*>(qel::sl::mem_calloc(sizeof(WindRecord), 16));
    if (!record) return nullptr;
    record->term_count = kWindTermCount;
    std::memcpy(record->terms, default_terms, sizeof(default_terms));
    return record;
}

// Extracts one value into a temporary and stores it only when the extraction succeeded.
template <class T>
bool read_into(std::istream& in, T& field)
{
    T value{};
    if (!(in >> value)) return false;
    field = value;
    return true;
}

void parse_line(WindRecord* record, const char* line)
{
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) return;
    if (key == "scale") {
        read_into(in, record->scale);
    } else if (key == "cycle") {
        read_into(in, record->cycle);
    } else if (key == "rot") {
        // The second angle is read only after the first succeeded: "rot 30" changes just
        // rotation_y, and an unreadable first value changes neither.
        if (read_into(in, record->rotation_y)) read_into(in, record->rotation_z);
    } else if (key == "bias") {
        read_into(in, record->bias);
    } else if (key == "spc") {
        int32_t n = 0;
        if (!(in >> n)) return;
        // The record holds sixteen terms; another index leaves them all as they are.
        if (n < 0 || n >= kWindTermCount) return;
        if (read_into(in, record->terms[n].cos)) read_into(in, record->terms[n].sin);
    }
}

}  // namespace

float wind_series(const WindRecord* record, float x)
{
    float sum = record->bias;
    float f = 1.0f;
    // Limits the count to the array, so a larger term_count cannot read past the terms.
    const uint64_t count = record->term_count < kWindTermCount ? record->term_count : kWindTermCount;
    for (uint64_t i = 0; i < count; ++i) {
        sum += record->terms[i].cos * std::cos(f * x) + record->terms[i].sin * std::sin(f * x);
        f *= 2.0f;
    }
    return sum;
}

// The task owns its record, so pointers from get_wind and get_task_wind_params end with it.
TaskWind::~TaskWind() { qel::sl::mem_free(record); }

bool TaskWind::init()
{
    // Makes 150 draws, each mapped by 2r - 1, so 0.25 becomes -0.5. Another number of draws would
    // shift what later users of stream 0 receive.
    for (auto& v : wind_scatter)
        for (float& c : v) c = 2.0f * random_float(0) - 1.0f;
    step = 0;
    set_task_multi_step(this, 1);
    return true;
}

bool TaskWind::ctrl()
{
    ++step;
    // The remainder keeps the step small enough for an exact float; the wind repeats after 65536
    // steps. The first step uses x = cycle, not 0.
    const float x = float(step % 65536u) * record->cycle;
    const prj::vecmath::Vector3<float> v(wind_series(record, x) * record->scale, 0.0f, 0.0f);
    prj::vecmath::Matrix4f r;
    r.set_identity();
    // Rotations do not commute, so swapping these two calls would change the wind direction.
    r.rotate_y(record->rotation_y * kDegToRad);
    r.rotate_z(record->rotation_z * kDegToRad);
    prj::vecmath::Vector3<float> w;
    r.transform_vector(v, w);
    record->wind[0] = w.x;
    record->wind[1] = w.y;
    record->wind[2] = w.z;
    return false;
}

bool TaskWind::dest()
{
    // The record outlives this call, so readers that still hold the pointer see no wind instead of
    // the last value.
    record->wind[0] = record->wind[1] = record->wind[2] = 0.0f;
    return true;
}

const float* TaskWind::get_wind() { return task_wind ? task_wind->record->wind : nullptr; }

void create_task_wind()
{
    if (task_wind) return;
    WindRecord* record = wind_record_create();
    if (!record) return;
    task_wind = new TaskWind();
    if (!task_wind) {
        qel::sl::mem_free(record);
        return;
    }
    // ctrl and dest use the record without a null test, so it must be set before the task is
    // started.
    task_wind->record = record;
}

void destroy_task_wind()
{
    delete task_wind;
    task_wind = nullptr;
}

TaskWind* get_task_wind() { return task_wind; }

void open_task_wind(Task* parent)
{
    if (task_wind) start_child_task(task_wind, parent, "CHARA WIND");
}

WindRecord* get_task_wind_params() { return task_wind ? task_wind->record : nullptr; }

void parse_wind_params(WindRecord* record, std::istream& text)
{
    if (!record) return;
    char line[256];
    while (text.good()) {
        line[0] = '\0';
        text.getline(line, sizeof(line));
        // The line read last counts even when reading it ended the text (its end, or a line
        // longer than 255 characters).
        parse_line(record, line);
    }
    // Runs even for an empty text. With fewer than sixteen terms in the record, the remaining
    // defaults keep their values.
    const uint64_t count = record->term_count < kWindTermCount ? record->term_count : kWindTermCount;
    std::memcpy(default_terms, record->terms, count * sizeof(WindTerm));
}

const WindTerm* wind_default_terms() { return default_terms; }
