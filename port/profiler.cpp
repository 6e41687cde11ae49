/*
 * Measures time in two separate ways, each with its state in one object here and without locking,
 * so its calls belong on one thread. For the meter, meter_frame_begin opens a record and restarts
 * the stopwatch, and meter_mark turns the time since the last mark into a slice. For the sections,
 * pflog_begin and pflog_end move down and up a tree built in the caller's array, which must stay
 * alive while it is in use, and pflog_report prints that tree. Begin and end calls must pair up,
 * since pflog_end closes whichever section is current.
 */
#include "port/profiler.h"

#include <cstdio>
#include <cstring>

// ---- frame-time meter ----------------------------------------------------------------------

namespace {

FrameMeter g_meter = [] {
    FrameMeter m{};
    m.ring_shift = 1;
    m.scale = 1.0f;
    return m;
}();

uint32_t meter_top_color()
{
    return g_meter.color_top > 0 ? g_meter.color_stack[g_meter.color_top - 1] : kMeterBaseColor;
}

// The stopwatch in microseconds, in slices; never past the end of the frame.
float meter_now()
{
    // Written as a negated test so that NaN is caught along with zero and negative values; it also
    // avoids a division by zero before the first frame begins.
    if (!(g_meter.samples_per_slice > 0.0f)) return 0.0f;
    int64_t usec = 0;
    g_meter.stopwatch.scaled_negated(usec);
    // The divisor is the time that fills all 480 slices: 48000 makes a slice 100 microseconds, so
    // a reading of 2500 is position 25.
    const float now = static_cast<float>(usec) / g_meter.samples_per_slice;
    return now < static_cast<float>(kMeterSlices) ? now : static_cast<float>(kMeterSlices);
}

}  // namespace

const FrameMeter& meter_get() { return g_meter; }

void meter_init()
{
    // The scale, label, divisor and stopwatch keep their values.
    std::memset(g_meter.records, 0, sizeof g_meter.records);
    g_meter.color_top = 0;
    g_meter.ring_shift = 1;
    g_meter.record = 0;
    g_meter.slices = 0;
    g_meter.position = 0.0f;
}

void meter_frame_begin(const char* label, float divisor, bool keep)
{
    g_meter.records[g_meter.record].count = g_meter.slices;
    // The mask works because the ring length is a power of two: a shift of 3 gives mask 7, so
    // record 7 is followed by 0. It also brings the index back into range after the ring was
    // shortened.
    if (!keep) g_meter.record = (g_meter.record + 1) & ((1 << g_meter.ring_shift) - 1);
    MeterRecord& r = g_meter.records[g_meter.record];
    r.width[0] = 0.0f;
    r.color[0] = kMeterBaseColor;
    r.count = 1;
    g_meter.slices = 1;
    g_meter.label = label;
    g_meter.divisor = divisor;
    g_meter.samples_per_slice = divisor / static_cast<float>(kMeterSlices);
    g_meter.position = 0.0f;
    g_meter.stopwatch.reset();
}

uint32_t meter_push_color(uint32_t color)
{
    const uint32_t previous = meter_top_color();
    if (g_meter.color_top < kMeterColorStackSize) g_meter.color_stack[g_meter.color_top++] = color;
    return previous;
}

void meter_pop_color()
{
    if (g_meter.color_top > 0) --g_meter.color_top;
}

void meter_set_color(uint32_t color)
{
    if (g_meter.color_top > 0) g_meter.color_stack[g_meter.color_top - 1] = color;
}

void meter_mark()
{
    if (g_meter.slices >= kMeterSlices) return;
    const float now = meter_now();
    MeterRecord& r = g_meter.records[g_meter.record];
    // Widths are never negative and add up to the position: from position 25, a mark at 40 adds a
    // slice of 15.
    r.width[g_meter.slices] = now > g_meter.position ? now - g_meter.position : 0.0f;
    // The slice takes the colour on top at its end, so mark before changing the colour.
    r.color[g_meter.slices] = meter_top_color();
    r.count = ++g_meter.slices;
    if (now > g_meter.position) g_meter.position = now;
}

// The upper limit of 5 matches the storage: 1 << 5 is the 32 records of kMeterRecords.
void meter_set_ring_length(int32_t n) { g_meter.ring_shift = n < 1 ? 1 : n > 5 ? 5 : n; }

void meter_set_scale(float scale) { g_meter.scale = scale; }

// ---- section profiler ----------------------------------------------------------------------

namespace {

struct Pflog {
    PflogSection* sections = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
    PflogSection* current = nullptr;
    bool on = false;
    bool suspended = false;
};

Pflog g_pflog;

void pflog_start_root()
{
    std::memset(static_cast<void*>(g_pflog.sections), 0, sizeof(PflogSection) * static_cast<size_t>(g_pflog.capacity));
    // The highest possible value lets the first shorter time become the minimum.
    for (int32_t i = 0; i < g_pflog.capacity; ++i) g_pflog.sections[i].min_time = 0xFFFFFFFFu;
    g_pflog.sections[0].name = "ROOT";
    g_pflog.used = 1;
    g_pflog.current = &g_pflog.sections[0];
}

bool pflog_active() { return g_pflog.on && !g_pflog.suspended; }

}  // namespace

void pflog_init(PflogSection* sections, int32_t capacity)
{
    g_pflog = Pflog{};
    if (!sections || capacity < 1) return;  // no room for "ROOT": the profiler stays off
    g_pflog.sections = sections;
    g_pflog.capacity = capacity;
    pflog_start_root();
    g_pflog.on = true;
}

// The array and its results stay in place, but only pflog_init switches the profiler on again.
void pflog_term() { g_pflog.on = false; }

void pflog_suspend(bool suspend) { g_pflog.suspended = suspend; }

void pflog_reset()
{
    // Works while the profiler is off too. Sections still open are forgotten, so call it when none
    // is open.
    if (g_pflog.sections) pflog_start_root();
}

const PflogSection* pflog_current() { return g_pflog.on ? g_pflog.current : nullptr; }

void pflog_begin(const char* name)
{
    if (!pflog_active() || !name) return;
    PflogSection* parent = g_pflog.current;
    // Only direct children are searched, by the text of the name, so one name under two parents
    // makes two sections.
    PflogSection* s = parent->first_child;
    while (s && std::strcmp(s->name, name) != 0) s = s->next_sibling;
    if (!s) {
        if (g_pflog.used >= g_pflog.capacity) {
            std::fputs("pflog_begin(): error. not enough section buffer.\n", stderr);
            return;
        }
        s = &g_pflog.sections[g_pflog.used++];
        // Only the pointer is kept, so the name must live as long as the section array is in use;
        // a string literal does.
        s->name = name;
        s->parent = parent;
        if (parent->last_child)
            parent->last_child->next_sibling = s;
        else
            parent->first_child = s;
        parent->last_child = s;
    }
    g_pflog.current = s;
    // Counted on entry, so the count serves pflog_end as the number of the call being timed.
    ++s->count;
    s->start.reset();
}

void pflog_end()
{
    if (!pflog_active()) return;
    PflogSection* s = g_pflog.current;
    if (!s->parent) {
        std::fputs("pflog_end(): error. stack under flow.\n", stderr);
        return;
    }
    int64_t elapsed = 0;
    s->start.scaled_negated(elapsed);
    const uint32_t t = static_cast<uint32_t>(elapsed);
    s->total += t;
    // The test of max_count lets a first call that took 0 still record its call number.
    if (t > s->max_time || s->max_count == 0) {
        s->max_time = t;
        s->max_count = s->count;
    }
    if (t < s->min_time) {
        s->min_time = t;
        s->min_count = s->count;
    }
    g_pflog.current = s->parent;
}

void pflog_report()
{
    if (!g_pflog.on) return;
    std::fputs("__________ Results of profiling ______________________________________________________________\n"
               "Count  | Sum[micro] | Avg[micro]   | Max[count]:[micro]| Min[count]:[micro]| Loss[micro]| Name\n",
               stderr);
    PflogSection* root = &g_pflog.sections[0];
    if (!root->first_child) {
        std::fputs("no section.\n", stderr);
    } else {
        // A child always lies after its parent in the array, so one backward walk sums each
        // section's children (their totals and their own children's totals) before the parent.
        for (int32_t i = 0; i < g_pflog.used; ++i) g_pflog.sections[i].children_total = 0;
        for (int32_t i = g_pflog.used - 1; i > 0; --i) {
            const PflogSection& s = g_pflog.sections[i];
            s.parent->children_total += s.total + s.children_total;
        }
        static const char kIndent[] = "                                                                ";
        // The indent is the tail of the string of spaces: depth 3 points at its last three, and
        // deeper levels stop at its full length.
        constexpr int32_t kMaxIndent = sizeof kIndent - 1;
        // Depth first, children before the next sibling; the top-level sections at depth 0.
        PflogSection* s = root->first_child;
        int32_t depth = 0;
        while (s) {
            s->average = s->count ? static_cast<float>(s->total) / static_cast<float>(s->count) : 0.0f;
            std::fprintf(stderr, "%6u | %10u | %12.2f | %6u:%10u | %6u:%10u | %10u | %s%s\n", s->count, s->total,
                         static_cast<double>(s->average), s->max_count, s->max_time, s->min_count, s->min_time,
                         s->children_total, kIndent + kMaxIndent - (depth < kMaxIndent ? depth : kMaxIndent), s->name);
            if (s->first_child) {
                s = s->first_child;
                ++depth;
                continue;
            }
            // Climbs to the nearest ancestor with a next sibling. With A holding B, and C after A,
            // the walk goes from B up to A and on to C; reaching the root ends it.
            while (s != root && !s->next_sibling) {
                s = s->parent;
                --depth;
            }
            s = s == root ? nullptr : s->next_sibling;
        }
    }
    std::fputs("______________________________________________________________________________________________\n", stderr);
    std::fflush(stdout);
}
