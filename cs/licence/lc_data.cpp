// The licence challenge data: the file's records parsed into steps, the built-in stage tables
// and the current stage, and the step accessors every part of the mode reads.
#include "cs/licence/lc_data.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/stage/stage_task.h"
#include "cs/cs_systems.h"
#include "cs/licence_challenge.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_string.h"
#include "port/module_heap.h"

namespace {

constexpr const char* kDataFile = "rom/licence_challenge.bin";
constexpr int32_t kLcStages = 50;
constexpr int32_t kStageNameBase = 22954;

constexpr int32_t kChallengeIds[kLcStages] = {28, 7,  6,  35, 43, 49, 32, 3,  42, 36, 20, 23, 38, 29, 17, 40, 10,
                                                5,  8,  48, 16, 2,  26, 30, 19, 13, 4,  12, 14, 31, 9,  21, 1,  0,
                                                44, 22, 34, 46, 41, 33, 15, 37, 25, 47, 11, 45, 27, 39, 24, 18};
constexpr int32_t kStageSteps[kLcStages] = {5, 5, 5, 5, 3, 5, 5, 3, 5, 6, 5, 5, 5, 5, 3, 5, 5,
                                              3, 5, 7, 5, 5, 5, 5, 5, 5, 5, 4, 5, 8, 5, 5, 5, 5,
                                              1, 5, 5, 4, 5, 9, 5, 5, 5, 5, 4, 5, 5, 4, 5, 10};

int32_t g_current_index = 0;

uint32_t read_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytes [offset, offset + length) lie inside the file (sums in 64 bits).
bool inside(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// A word of the step record by its index.
int32_t* word_of(lc::DB::SParameter& p, int32_t word) { return reinterpret_cast<int32_t*>(&p) + word; }

// The stage number of a zero-terminated stage code at the offset; none (false) when the code
// and its zero do not lie inside the file (`texts`), however many steps name it.
bool stage_of_code(const uint8_t* data, const prj::TextBlock& texts, uint32_t offset, int32_t* stage)
{
    if (!texts.holds_text_at(offset)) return false;
    *stage = get_stage_number_by_name(reinterpret_cast<const char*>(data + offset));
    return true;
}

// Why record r at the offset cannot be read ("" when it can): more than ten steps, or a part
// of it that the parse reads lying outside the file. Of each step word's array only as many
// values as there are steps are read, so only those need to lie inside the file.
std::string parse_record(const uint8_t* data, size_t size, const prj::TextBlock& texts, uint32_t r, uint64_t at,
                         lc::DB::SUniqueData* out)
{
    char why[96];
    uint32_t counts[lc::DB::kStepWords];
    uint32_t values[lc::DB::kStepWords];
    for (int32_t w = 0; w < lc::DB::kStepWords; ++w) {
        const uint32_t descriptor = read_u32(data + at + 4 + 4 * uint64_t(w));
        const bool fits = inside(size, descriptor, 8);
        counts[w] = fits ? read_u32(data + descriptor) : 0;
        values[w] = fits ? read_u32(data + descriptor + 4) : 0;
        // Ten step slots and ten progress bytes per stage: a longer challenge cannot be read.
        if (w == 0 && counts[0] > uint32_t(lc::DB::kMaxSteps)) {
            std::snprintf(why, sizeof why, "record %u: %u steps, more than %d", r, counts[0], int(lc::DB::kMaxSteps));
            return why;
        }
        // A later array longer than word 0's stores only as many values as there are steps.
        counts[w] = std::min(counts[w], counts[0]);
        if (!fits || !inside(size, values[w], uint64_t(counts[w]) * 4)) {
            std::snprintf(why, sizeof why, "record %u: the values of step word %d lie outside the file", r, int(w));
            return why;
        }
    }
    out->steps.assign(counts[0], lc::DB::SParameter{});
    for (int32_t w = 0; w < lc::DB::kStepWords; ++w) {
        for (uint32_t i = 0; i < counts[w]; ++i) {
            const uint32_t value = read_u32(data + values[w] + 4 * uint64_t(i));
            if (w == 8) {
                int32_t stage = -1;
                if (!stage_of_code(data, texts, value, &stage)) {
                    std::snprintf(why, sizeof why, "record %u: the stage code of step %u lies outside the file", r, i);
                    return why;
                }
                out->steps[i].stage = stage;
            } else {
                *word_of(out->steps[i], w) = int32_t(value);
            }
        }
    }
    return "";
}

// What the parse asks of the module heap for the records of the table: each record whose step
// count it reads (ten or fewer) becomes a map node and its steps, one block each with the heap's
// header and rounding. A record of an id already read is counted too: it is built before it is
// dropped. At most 2^32 records of 0.6 KiB: no overflow in 64 bits.
uint64_t heap_bytes_of_records(const uint8_t* data, size_t size, uint32_t count, uint32_t table)
{
    // A tree node holds three links and a colour word beside its value.
    constexpr uint64_t kBlock = 32;
    constexpr uint64_t kNode = sizeof(std::pair<const int32_t, lc::DB::SUniqueData>) + 4 * sizeof(void*) + kBlock;
    uint64_t bytes = 0;
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t descriptor = read_u32(data + table + uint64_t(r) * lc::DB::kRecordSize + 4);
        const uint32_t steps = inside(size, descriptor, 8) ? read_u32(data + descriptor) : 0;
        if (steps > uint32_t(lc::DB::kMaxSteps)) continue;
        bytes += kNode + (steps ? steps * sizeof(lc::DB::SParameter) + kBlock : 0);
    }
    return bytes;
}

// Constant-initialised: the load pass empties it (static_objects_licence_challenge).
constinit lc::DB::CLicenceChallengeData g_data;

}  // namespace

namespace lc::DB {

CLicenceChallengeData* get_data() { return &g_data; }

void CLicenceChallengeData::release()
{
    file.close(false);
    request_count = 0;
    parsed = 0;
    challenges.reset();
}

void CLicenceChallengeData::request_load()
{
    if (request_count != 0) return;
    release();
    request_count = 1;
    // A missing file is no data error: the run has no steps.
    if (!file_exists(kDataFile)) {
        prj::print("File::load(): not found(%s).\n", kDataFile);
        return;
    }
    file.set_optional(true);
    file.load_file(kDataFile, 1);
}

bool CLicenceChallengeData::is_loading() const { return file.is_busy(); }

std::string CLicenceChallengeData::parse_bytes(const uint8_t* data, size_t size)
{
    challenges = std::make_unique<std::map<int32_t, SUniqueData>>();
    // Without its header or table nothing of the file can be read.
    if (!data || size < 8) return "shorter than its header; the challenges have no steps";
    const uint32_t count = read_u32(data);
    const uint32_t table = read_u32(data + 4);
    if (!inside(size, table, uint64_t(count) * kRecordSize))
        return "the challenge table lies outside the file; the challenges have no steps";
    // Records that share one table of steps ask for some twelve times the file's bytes.
    const uint64_t needed = heap_bytes_of_records(data, size, count, table);
    if (!module_heap_can_give(needed))
        return "too large for the module heap: " + std::to_string(needed) + " bytes needed; the challenges have no steps";
    std::string first_why;
    uint32_t skipped = 0;
    const prj::TextBlock texts(data, size);
    for (uint32_t r = 0; r < count; ++r) {
        const uint64_t at = table + uint64_t(r) * kRecordSize;
        SUniqueData record;
        record.index = int32_t(r);
        const std::string why = parse_record(data, size, texts, r, at, &record);
        if (!why.empty()) {
            // A record that cannot be read is skipped: its challenge has no steps, the others
            // are played. The first is named, the rest counted.
            if (skipped++ == 0) first_why = why;
            continue;
        }
        // The first record of an id wins.
        challenges->emplace(int32_t(read_u32(data + at)), std::move(record));
    }
    if (skipped == 0) return "";
    if (skipped == 1) return first_why + "; the record is skipped";
    return first_why + "; the record is skipped, and " + std::to_string(skipped - 1) +
           (skipped == 2 ? " more record" : " more records") + " that cannot be read";
}

void CLicenceChallengeData::parse()
{
    if (parsed || file.is_busy()) return;
    // A failed or never requested load stays unparsed (the file layer has named the file).
    if (file.state != kFileStateDone) return;
    const ModuleHeapReading reading(kDataFile);
    const std::string why = parse_bytes(static_cast<const uint8_t*>(file.get_data()), size_t(file.get_size()));
    // One line for the file: a refused header or table, or the records skipped.
    if (!why.empty()) prj::print("%s: broken data, %s\n", kDataFile, why.c_str());
    // Stage codes the stage table lacks, named once for the file.
    uint32_t unknown = 0;
    int32_t first_record = 0, first_step = 0;
    for (const auto& [id, challenge] : *challenges)
        for (size_t i = 0; i < challenge.steps.size(); ++i) {
            if (challenge.steps[i].stage != -1) continue;
            if (unknown++ == 0 || challenge.index < first_record) {
                first_record = challenge.index;
                first_step = int32_t(i);
            }
        }
    if (unknown != 0)
        prj::print("%s: stage codes not in the stage table: %u (the first: record %d, step %d); those steps fight on "
                   "the fallback stage\n",
                   kDataFile, unknown, int(first_record), int(first_step));
    file.close(false);
    request_count = 0;
    parsed = 1;
}

const SUniqueData* CLicenceChallengeData::find(int32_t id) const
{
    if (!challenges) return nullptr;
    auto it = challenges->find(id);
    return it == challenges->end() ? nullptr : &it->second;
}

}  // namespace lc::DB

// ---- module functions ----------------------------------------------------------------------

void lc_data_reload() { g_data.request_load(); }
bool lc_data_is_loading() { return g_data.is_loading(); }
void lc_data_parse() { g_data.parse(); }
void lc_data_destroy() { g_data.release(); }

void lc_set_current_index(int32_t n) { g_current_index = n; }
int32_t lc_current_index() { return g_current_index; }

int32_t lc_challenge_id(int32_t n) { return n >= 0 && n < kLcStages ? kChallengeIds[n] : 0; }
int32_t lc_stage_step_count(int32_t n) { return n >= 0 && n < kLcStages ? kStageSteps[n] : 0; }
int32_t lc_stage_name_id(int32_t n) { return n >= 0 && n < kLcStages ? kStageNameBase + n : 0; }

lc::DB::SParameter lc_step_param(int32_t i)
{
    const lc::DB::SUniqueData* c = g_data.parsed ? g_data.find(lc_challenge_id(g_current_index)) : nullptr;
    if (c && i >= 0 && size_t(i) < c->steps.size()) return c->steps[size_t(i)];
    return lc::DB::SParameter{};
}

int32_t lc_step_count()
{
    const lc::DB::SUniqueData* c = g_data.parsed ? g_data.find(lc_challenge_id(g_current_index)) : nullptr;
    return c ? int32_t(c->steps.size()) : 0;
}

int32_t lc_step_opponent(int32_t i) { return lc_step_param(i).opponent; }
int32_t lc_step_request_value(int32_t i) { return lc_step_param(i).life; }
int32_t lc_step_request_byte1(int32_t i) { return lc_step_param(i).round_time; }
int32_t lc_step_request_byte2(int32_t i) { return lc_step_param(i).round_points; }
int32_t lc_step_type(int32_t i) { return lc_step_param(i).condition; }
int32_t lc_step_target(int32_t i) { return lc_step_param(i).target; }
int32_t lc_step_ai_level(int32_t i)
{
    const lc::DB::SParameter p = lc_step_param(i);
    return lc_expert_flag() ? p.ai_level_expert : p.ai_level;
}
int32_t lc_step_value8(int32_t i) { return lc_step_param(i).stage; }
int32_t lc_step_win_points(int32_t i) { return lc_step_param(i).win_points; }
int32_t lc_step_condition_points(int32_t i) { return lc_step_param(i).condition_points; }

bool lc_is_none(int32_t v) { return v == -1; }
bool lc_step_has_condition(int32_t i) { return !lc_is_none(lc_step_type(i)); }
bool lc_step_has_target(int32_t i) { return !lc_is_none(lc_step_target(i)); }

int32_t lc_fought_step()
{
    GameSequence* game = get_game_sequence();
    return game ? game->get_game_state()->get_stage_index() : 0;
}

bool lc_step_exists() { return lc_step_has_condition(lc_fought_step()); }

// The data object, the special judgement and the stage start empty with the module.
void static_objects_licence_challenge()
{
    g_data.release();
    lc_reset_judge();
    g_current_index = 0;
}
