// Two developer instruments: the frame-time meter, which records for the last frames how the
// frame's time was spent in coloured slices, and the section profiler ("pflog"), which
// accumulates call counts and times of named, nested code sections and prints a report.
// Both keep their times through prj::TickDuration, whose clock reads no time in the module,
// so every recorded time is 0. No game code calls either; they are wired where a developer
// wants them.
#pragma once

#include <cstdint>

#include "fw/prj/prj_tick_duration.h"

// ---- frame-time meter ----------------------------------------------------------------------

constexpr int32_t kMeterSlices = 480;
constexpr int32_t kMeterRecords = 32;
constexpr int32_t kMeterColorStackSize = 64;
// The colour of a slice while the colour stack is empty, and of the first slice of a frame.
constexpr uint32_t kMeterBaseColor = 0xFF000000u;

struct MeterRecord {
    float width[kMeterSlices];
    uint32_t color[kMeterSlices];  // ARGB
    int32_t count;
};

struct FrameMeter {
    MeterRecord records[kMeterRecords];
    uint32_t color_stack[kMeterColorStackSize];
    int32_t color_top;  // number of colours on the stack
    int32_t ring_shift;  // the ring holds 1 << ring_shift records
    int32_t record;      // the record of the current frame
    int32_t slices;      // slices of the current frame so far
    const char* label;
    float divisor;
    float samples_per_slice;
    float position;  // where the next slice starts
    float scale;     // display scale
    prj::TickDuration stopwatch;
};

const FrameMeter& meter_get();
// Clears all records; ring length 2, colour stack empty.
void meter_init();
// Closes the current record, moves to the next one of the ring unless keep is set, and starts
// it with one black slice; samples per slice = divisor / 480.
void meter_frame_begin(const char* label, float divisor, bool keep);
// Pushes a colour and returns the previous top (the base colour when the stack was empty); a
// full stack takes no more colours.
uint32_t meter_push_color(uint32_t color);
void meter_pop_color();
// Replaces the top colour (nothing when the stack is empty).
void meter_set_color(uint32_t color);
// Adds a slice in the current colour up to the current time (at most 480 slices a frame).
void meter_mark();
// The ring holds 2 to the power n records, n clamped to 1..5.
void meter_set_ring_length(int32_t n);
void meter_set_scale(float scale);

// ---- section profiler ----------------------------------------------------------------------

// One section, in a caller-given array; the first record is "ROOT".
struct PflogSection {
    const char* name;
    PflogSection* first_child;
    PflogSection* last_child;
    PflogSection* next_sibling;
    PflogSection* parent;
    uint32_t count;
    uint32_t total;           // microseconds
    uint32_t children_total;  // computed by the report
    uint32_t max_time;
    uint32_t max_count;  // the count at which the maximum occurred
    uint32_t min_time;   // starts at 0xFFFFFFFF
    uint32_t min_count;
    prj::TickDuration start;
    float average;  // computed by the report
};

// Clears the array, makes "ROOT" current and switches the profiler on (it stays off without
// room for "ROOT").
void pflog_init(PflogSection* sections, int32_t capacity);
void pflog_term();
// Enters the child section of that name of the current section (a new one when it has none).
void pflog_begin(const char* name);
// Returns to the parent section and adds the elapsed time to the section's total.
void pflog_end();
// While suspended, begin and end do nothing.
void pflog_suspend(bool suspend);
// Clears all records and starts again from "ROOT".
void pflog_reset();
// Prints the tree of sections to standard error (only while the profiler is on).
void pflog_report();
// The current section (null while off).
const PflogSection* pflog_current();
