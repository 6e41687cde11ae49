// The trace recorder and player: run-length coded input units per fighter and round, the
// recording and playing status, and the recorder the versus state owns.
#include "arcade/src/match/trace_recorder.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "arcade/src/match/game_sequence.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/module_heap.h"

// ---- units -------------------------------------------------------------------------------

void TraceUnit::allocate(int32_t n)
{
    // The words start as zeros. A count of zero or less and a failed allocation both end with no
    // words and capacity 0, so later pushes are refused.
    words.reset(n > 0 ? new (std::nothrow) uint16_t[static_cast<size_t>(n)]() : nullptr);
    capacity = words ? n : 0;
    rewind();
}

void TraceUnit::rewind()
{
    frames = 0;
    // -1 matches neither a real frame nor a recorded value, which lie between 0 and 0x1FF; the
    // first record() call therefore writes a value word.
    last_frame = -1;
    last_value = -1;
    repeat = 0;
    index = 0;
    ended = 0;
}

bool TraceUnit::push(uint16_t word)
{
    // A full or ended unit drops the word. record() and flush_repeat() ignore the result, so
    // recording goes on without storing more.
    if (ended || index >= capacity) return false;
    words[static_cast<size_t>(index++)] = word;
    return true;
}

void TraceUnit::flush_repeat()
{
    // The count leaves out the frame that wrote the value: an input held for 5 frames becomes the
    // value word and then kTraceRepeat + 4.
    if (repeat != 0) push(static_cast<uint16_t>(kTraceRepeat + repeat));
    repeat = 0;
}

void TraceUnit::record(int32_t frame, int32_t input, uint8_t facing)
{
    // One input per frame: a second call with the same frame number is ignored, even if its input
    // differs.
    if (frame == last_frame) return;
    ++frames;
    last_frame = frame;
    // The low 8 bits are the input and bit 8 is the facing: input 0x05 with facing set gives
    // 0x105.
    const int16_t value = static_cast<int16_t>((input & 0xFF) | (facing ? 0x100 : 0));
    // Once the count would reach kTraceRepeatMax, the run is closed and the same value is written
    // again to start a new one.
    if (value == last_value && repeat + 1 < kTraceRepeatMax) {
        ++repeat;
        return;
    }
    // The pending run belongs to the value already written, so it has to go out before the new
    // one. Inputs A A A B give A, kTraceRepeat + 2, B.
    flush_repeat();
    push(static_cast<uint16_t>(value));
    last_value = value;
}

// Undoes record() one frame per call. The outputs are 0 after the end and also on a second call
// for the same frame, so callers fetch each frame's input once and keep it.
void TraceUnit::play(int32_t frame, int32_t* input, uint8_t* facing)
{
    int32_t value = 0;
    if (frame != last_frame) {
        ++frames;
        last_frame = frame;
        if (repeat > 0) {
            --repeat;
            value = last_value;
        } else if (!ended) {
            // Running out of words counts as the end too, since a unit that filled up has no room
            // for its end word.
            if (index >= capacity || words[static_cast<size_t>(index)] == kTraceEnd) {
                ended = 1;
            } else {
                value = words[static_cast<size_t>(index++)];
                last_value = static_cast<int16_t>(value);
                if (index >= capacity) {
                    ended = 1;
                    repeat = 0;
                } else {
                    // Looks one word ahead, so the run length is known as soon as its value is
                    // handed out. The value just read is still returned when the end follows.
                    const uint16_t next = words[static_cast<size_t>(index)];
                    // Tested before the repeat flag, so the end word is not taken for a run.
                    if (next == kTraceEnd) {
                        ended = 1;
                        repeat = 0;
                    } else if (next & kTraceRepeat) {
                        repeat = next & 0x7FFF;
                        ++index;
                    } else {
                        repeat = 0;
                    }
                }
            }
        }
    }
    if (input) *input = value & 0xFF;
    if (facing) *facing = (value & 0x100) ? 1 : 0;
}

// Gives the raw word, run words included. The end word is not stepped over, and later calls keep
// returning kTraceEnd.
uint16_t TraceUnit::read_word()
{
    if (ended) return kTraceEnd;
    if (index >= capacity) {
        ended = 1;
        return kTraceEnd;
    }
    const uint16_t word = words[static_cast<size_t>(index)];
    if (word == kTraceEnd) ended = 1;
    else ++index;
    return word;
}

uint16_t TraceUnit::read_repeat()
{
    if (ended) return 0;
    if (index >= capacity || words[static_cast<size_t>(index)] == kTraceEnd) {
        ended = 1;
        return 0;
    }
    const uint16_t word = words[static_cast<size_t>(index)];
    // A value word is left in place and 0 returned, so a value from read_word() followed by this
    // call lasts 1 + result frames.
    if (!(word & kTraceRepeat)) return 0;
    ++index;
    return word & 0x7FFF;
}

// Closes the unit and shrinks it to the words used. A second call adds no words, because push()
// refuses once ended is set; that matters because next-round and finish may both close the same
// unit.
void TraceUnit::finish()
{
    flush_repeat();
    push(kTraceEnd);
    last_value = 0;
    // Has to follow the pushes above, which would be refused otherwise.
    ended = 1;
    std::unique_ptr<uint16_t[]> fitted(index > 0 ? new (std::nothrow) uint16_t[static_cast<size_t>(index)] : nullptr);
    // If the smaller array cannot be had, the recorded words are dropped too; get_unit() then
    // returns null and serializing fails.
    if (fitted) std::memcpy(fitted.get(), words.get(), static_cast<size_t>(index) * 2);
    else index = 0;
    words = std::move(fitted);
    // From here on the capacity is the exact stream length, which get_unit() reports in bytes.
    capacity = index;
}

// ---- rob infos ---------------------------------------------------------------------------

uint16_t* TraceRobInfo::new_unit(int32_t n)
{
    // Units are numbered in order of creation, so the first round gets key 0 and one call per
    // round keeps key and round index equal.
    const auto key = static_cast<int32_t>(units.size());
    TraceUnit& unit = units[key];
    unit.allocate(n);
    current = &unit;
    return unit.words.get();
}

void TraceRobInfo::finish_unit()
{
    if (current) current->finish();
}

void TraceRobInfo::select_unit(int32_t round)
{
    const auto it = units.find(round);
    // Without a unit for the round current becomes null, and trace_play_input then supplies zeros.
    current = it == units.end() ? nullptr : &it->second;
    if (current) current->rewind();
}

// bytes and frames are written without a null test, so both are required. The byte count is the
// unit's capacity and matches the recorded words only after finish().
const uint16_t* TraceRobInfo::get_unit(int32_t round, uint32_t* bytes, uint32_t* frames) const
{
    const auto it = units.find(round);
    if (it == units.end() || !it->second.words) {
        *bytes = 0;
        *frames = 0;
        return nullptr;
    }
    *bytes = static_cast<uint32_t>(it->second.capacity) * 2;
    *frames = static_cast<uint32_t>(it->second.frames);
    return it->second.words.get();
}

void TraceRobInfo::clear_units()
{
    units.clear();
    // It points into units and would dangle after the clear.
    current = nullptr;
}

// ---- status ------------------------------------------------------------------------------

TraceStatus::TraceStatus(int32_t fighter_count, int32_t limit) : fighters(fighter_count), round_limit(limit) {}

TraceStatus::~TraceStatus() { clear(); }

static void free_data(TraceStatus* status)
{
    delete[] status->data;
    status->data = nullptr;
    status->size = 0;
}

// Leaves the status ready to record, with empty rob infos: the first units appear with
// trace_status_next_round. The header's size fields are still zero here and are set before
// writing.
void TraceStatus::restart()
{
    free_data(this);
    state = 0;
    frame = 0;
    finished = 0;
    rounds_started = 0;
    current_round = 0;
    trace.clear();
    rob_infos.clear();
    for (int32_t f = 0; f < fighters; ++f) rob_infos.push_back(std::make_unique<TraceRobInfo>());
    trace.header.version = kTraceVersion;
    trace.header.fighters = static_cast<uint8_t>(fighters);
    trace.header.rounds = static_cast<uint8_t>(round_limit);
    trace.header.fixed_value = kTraceFixedValue;
    state = 1;
}

void TraceStatus::clear()
{
    trace.clear();
    rob_infos.clear();
    free_data(this);
    file_in_use = 0;
    file.close(false);
    // The copy came from the module heap, so it goes back there and not through delete[].
    if (file_copy) module_heap_free(0, file_copy);
    file_copy = nullptr;
    file_copy_size = 0;
}

bool trace_status_serialize(TraceStatus* status)
{
    if (!status) return false;
    // The old bytes go first, so after a failure the status has no data instead of an outdated
    // trace.
    free_data(status);
    // This pass also stores the offsets, stream sizes, frame counts and totals that the second
    // pass copies; without it the buffer would get old values.
    const uint32_t length = trace_serialize(status, nullptr, 0);
    if (length == 0) return false;
    // Zeroed, because the writer skips the padding, and the checksum includes the bytes between a
    // stream's end and its rounded size.
    auto* buffer = new (std::nothrow) uint8_t[length]();
    if (!buffer) return false;
    if (trace_serialize(status, buffer, length) != length) {
        delete[] buffer;
        return false;
    }
    status->data = buffer;
    status->size = static_cast<int32_t>(length);
    return true;
}

bool TraceStatus::finish()
{
    if (finished) return false;
    // Open units have no end word yet and still have their full capacity, so they are closed
    // before the bytes are built.
    if (state == 1)
        for (auto& info : rob_infos) info->finish_unit();
    if (trace_status_serialize(this)) {
        // Read back once for its messages alone.
        TraceData check;
        trace_parse(&check, data, size);
    }
    // Set even if serializing failed: true means that this call did the finishing, and whether
    // bytes exist shows in trace_get_data.
    finished = 1;
    return true;
}

// The trace is parsed and the units are built aside; only a load that succeeds replaces the
// status's trace and units, so a failed load leaves the status as it was.
bool TraceStatus::load(const void* buffer, int64_t length)
{
    if (!buffer || length < 1) return false;
    TraceData parsed;
    if (!trace_parse(&parsed, buffer, length)) return false;
    // The rob infos present set the number of fighters allowed, so a load needs restart() to have
    // filled the list first.
    if (parsed.header.fighters > rob_infos.size()) return false;
    std::vector<std::unique_ptr<TraceRobInfo>> infos;
    for (size_t f = 0; f < rob_infos.size(); ++f) infos.push_back(std::make_unique<TraceRobInfo>());
    size_t next = 0;
    for (int32_t r = 0; r < parsed.header.rounds; ++r) {
        for (int32_t f = 0; f < parsed.header.fighters; ++f) {
            if (next >= parsed.streams.size()) return false;
            const TraceStream& stream = parsed.streams[next++];
            // Stricter than trace_parse, which rounds an uneven size up: here the size must
            // already be padded, as the writer stores it.
            if (!stream.data || stream.size == 0 || stream.size % 32 != 0 || stream.size > kTraceStreamMax)
                return false;
            // 32 bytes more than the stream, left at zero: a 128-byte stream gets 80 words, of
            // which 64 are copied.
            uint16_t* words = infos[static_cast<size_t>(f)]->new_unit(static_cast<int32_t>((stream.size + 32) / 2));
            if (!words) return false;
            std::memcpy(words, stream.data, stream.size);
        }
    }
    // The stream locations point into the caller's buffer: they are not kept.
    parsed.streams.clear();
    trace.assign(parsed);
    // new_unit() left current on the last round; null means nothing plays until the next round
    // selects its unit.
    for (auto& info : infos) info->current = nullptr;
    rob_infos = std::move(infos);
    rounds_started = 0;
    current_round = 0;
    state = 2;
    return true;
}

void trace_status_reset(TraceStatus* status)
{
    if (!status) return;
    // clear() empties the rob infos and restart() builds new ones, so the order matters. The
    // status ends in the recording state even if it was playing before.
    status->clear();
    status->restart();
    status->frame = 0;
    status->finished = 0;
}

// Closes the running round and opens the next one. With a round_limit of 3, four calls while
// recording return 1, 2, 3 and 3, while current_round goes 0, 1, 2, 3.
int32_t trace_status_next_round(TraceStatus* status)
{
    if (!status) return 0;
    bool limit = false;
    if (status->state == 1) {
        limit = status->rounds_started >= status->round_limit;
        for (auto& info : status->rob_infos) {
            info->finish_unit();
            if (!limit) info->new_unit(kTraceUnitWords);
        }
    } else if (status->state == 2) {
        // rounds_started is still the index of the round to come here, so a round chosen with
        // trace_select_round takes effect now.
        for (auto& info : status->rob_infos) info->select_unit(status->rounds_started);
    }
    status->current_round = status->rounds_started;
    status->frame = 0;
    if (!(status->state == 1 && limit)) ++status->rounds_started;
    return status->rounds_started;
}

// Overwrites the fields that must describe this recording, whatever the copied header held.
// trace_parse refuses the result without the three sizes.
static void set_fixed_header(TraceStatus* status)
{
    TraceHeader& h = status->trace.header;
    h.header_size = kTraceHeaderSize;
    h.chara_size = kTraceCharaSize;
    h.round_size = kTraceRoundSize;
    h.version = kTraceVersion;
    h.fixed_value = kTraceFixedValue;
    h.fighters = static_cast<uint8_t>(status->fighters);
    h.rounds = static_cast<uint8_t>(status->rounds_started);
}

void trace_status_set_header(TraceStatus* status, const TraceData& header)
{
    if (!status) return;
    // Takes over the fighter blocks and round records as well, not the header alone; the fixed
    // fields are therefore set afterwards.
    status->trace.assign(header);
    set_fixed_header(status);
}

void trace_status_copy_header(const TraceStatus* status, TraceRecorder* recorder)
{
    if (status && recorder && status->state == 2) recorder->header.assign(status->trace);
}

bool trace_status_mark_finished(TraceStatus* status)
{
    if (status) status->finished = 1;
    return true;
}

void trace_status_rewind(TraceStatus* status)
{
    if (!status) return;
    // Resets the counters alone. The units keep their reading position until select_unit() rewinds
    // them.
    status->frame = 0;
    status->finished = 0;
}

// ---- recorder ----------------------------------------------------------------------------

void TraceRecorder::clear_data()
{
    header.clear();
    net_data = 0;
    net_data_end = 0;
    card_code_taken[0] = card_code_taken[1] = 0;
    uploaded = 0;
    video_requested = 0;
    round_overflow = 0;
}

void TraceRecorder::init(int32_t fighters, int32_t round_limit)
{
    category.open();
    // May be null after a failed allocation; the other methods test for that. release() deletes
    // the status, so it belongs between two init() calls.
    status = new (std::nothrow) TraceStatus(fighters, round_limit);
    if (status) status->restart();
    clear_data();
}

void TraceRecorder::release()
{
    if (status) {
        status->clear();
        delete status;
        status = nullptr;
    }
    clear_data();
    category.close();
}

void TraceRecorder::begin_match()
{
    if (!status) return;
    status->file_in_use = 0;
    category.clear();
    // States 0 and 1 throw away the earlier trace and begin a new recording, whereas 2 keeps the
    // loaded trace for playback.
    switch (status->state) {
    case 0:
    case 1:
        status->clear();
        status->restart();
        break;
    case 2: break;
    default: status->state = 0; return;
    }
    status->finished = 0;
    status->frame = 0;
}

void TraceRecorder::next_round() { trace_status_next_round(status); }

void TraceRecorder::count_frame()
{
    // Units recognise a new input by this number. If it stands still, record() ignores the input
    // and play() returns zeros.
    if (status) ++status->frame;
}

void trace_set_category(TraceRecorder* recorder)
{
    if (!recorder) return;
    const bool team = (recorder->header.header.match_flags & kTraceTeamBattle) != 0;
    recorder->header.header.category = recorder->category.choose_category(&recorder->header, team);
}

void TraceRecorder::end_match()
{
    if (!status) return;
    if (status->state == 1) {
        // The order counts: the category goes into the recorder's header, that header is copied
        // into the status, and finish() then serializes it.
        trace_set_category(this);
        trace_status_set_header(status, header);
        status->finish();
    } else if (status->state == 2) {
        status->finished = 1;
    }
    // Cleared last, because finish() closes the units only in state 1. The finished bytes stay
    // available through trace_get_data.
    status->state = 0;
}

void TraceRecorder::reset()
{
    clear_data();
    trace_status_reset(status);
}

bool TraceRecorder::load(const void* buffer, int64_t length)
{
    if (!status || !status->load(buffer, length)) return false;
    // The recorder's header changes only after a successful load; a failed one leaves it as it
    // was.
    trace_status_copy_header(status, this);
    return true;
}

bool TraceRecorder::is_version_ok() const
{
    // trace_parse lets other versions through, so a loaded trace can fail here. Outside playback
    // the answer is true.
    return !(status && status->state == 2 && header.header.version != kTraceVersion);
}

bool TraceRecorder::has_video_taker() const
{
    return header.header.sides[0].make_video != 0 || header.header.sides[1].make_video != 0;
}

bool TraceRecorder::can_upload() const
{
    return net_data_end && !uploaded && !(header.header.result_flags & kTraceResultExcluded);
}

bool TraceRecorder::is_platform_category() const { return header.header.category == 15; }
bool TraceRecorder::is_team_battle() const { return (header.header.match_flags & kTraceTeamBattle) != 0; }
bool TraceRecorder::is_same_player() const { return (header.header.match_flags & kTraceSamePlayer) != 0; }

// ---- per-frame input and queries ---------------------------------------------------------

static TraceRobInfo* rob_info(const TraceRecorder* recorder, int32_t fighter)
{
    if (!recorder || !recorder->status || fighter < 0) return nullptr;
    const auto& infos = recorder->status->rob_infos;
    return static_cast<size_t>(fighter) < infos.size() ? infos[static_cast<size_t>(fighter)].get() : nullptr;
}

bool trace_play_input(TraceRecorder* recorder, int32_t fighter, int32_t* input, uint8_t* facing)
{
    if (!trace_is_playing(recorder)) return false;
    TraceRobInfo* info = rob_info(recorder, fighter);
    if (!info) return false;
    // A playing trace without a unit for this round still returns true, with zero input, so the
    // caller can tell it from no playback at all.
    if (info->current) {
        info->current->play(recorder->status->frame, input, facing);
    } else {
        if (input) *input = 0;
        if (facing) *facing = 0;
    }
    return true;
}

void trace_record_input(TraceRecorder* recorder, int32_t fighter, int32_t input, uint8_t facing)
{
    if (!trace_is_recording(recorder) || recorder->status->finished) return;
    TraceRobInfo* info = rob_info(recorder, fighter);
    if (info && info->current) info->current->record(recorder->status->frame, input, facing);
}

// Hands out the status's own bytes, which are gone after the next serialize, restart or clear.
// data may be null just to ask whether there are any.
bool trace_get_data(const TraceRecorder* recorder, const uint8_t** data)
{
    if (!recorder || !recorder->status || !recorder->status->data) return false;
    if (data) *data = recorder->status->data;
    return true;
}

int32_t trace_get_data_size(const TraceRecorder* recorder)
{
    return recorder && recorder->status ? recorder->status->size : 0;
}

const void* trace_get_file_copy(const TraceRecorder* recorder)
{
    return recorder && recorder->status && recorder->status->file_in_use ? recorder->status->file_copy : nullptr;
}

int32_t trace_get_file_copy_size(const TraceRecorder* recorder)
{
    return recorder && recorder->status && recorder->status->file_in_use
               ? static_cast<int32_t>(recorder->status->file_copy_size)
               : 0;
}

bool trace_is_recording(const TraceRecorder* recorder) { return trace_get_state(recorder) == 1; }
bool trace_is_playing(const TraceRecorder* recorder) { return trace_get_state(recorder) == 2; }
// 0 is idle, 1 recording and 2 playing. A missing recorder or status counts as idle, so code
// behind a true trace_is_playing or trace_is_recording may use recorder->status without another
// test.
int32_t trace_get_state(const TraceRecorder* recorder)
{
    return recorder && recorder->status ? recorder->status->state : 0;
}
int32_t trace_get_play_round(const TraceRecorder* recorder)
{
    // During a round this is already one past current_round; between rounds it is the index that
    // comes next.
    return recorder && recorder->status ? recorder->status->rounds_started : -1;
}
int32_t trace_get_frame(const TraceRecorder* recorder)
{
    return recorder && recorder->status ? recorder->status->frame : 0;
}

bool trace_has_play_round(const TraceRecorder* recorder)
{
    // Asks about the round to come, because rounds_started was advanced when the running one
    // began.
    return trace_is_playing(recorder) && recorder->status->trace.get_round(recorder->status->rounds_started);
}

bool trace_select_round(TraceRecorder* recorder, int32_t index)
{
    if (!trace_is_playing(recorder) || index < 0) return false;
    // Applies from the next trace_status_next_round; the running unit is not changed. The index is
    // not compared with the round count, which trace_has_play_round can answer.
    recorder->status->rounds_started = static_cast<int16_t>(index);
    return true;
}

bool trace_select_last_round(TraceRecorder* recorder)
{
    if (!trace_is_playing(recorder)) return false;
    const auto& rounds = recorder->status->trace.rounds;
    int32_t index = static_cast<int32_t>(rounds.size()) - 1;
    // With three rounds and the third marked, index 1 is chosen. A lone marked round leaves -1,
    // and the call fails.
    if (index >= 0 && rounds[static_cast<size_t>(index)].sudden_death) --index;
    if (index < 0) return false;
    recorder->status->rounds_started = static_cast<int16_t>(index);
    return true;
}

int32_t trace_get_current_round(const TraceRecorder* recorder)
{
    return trace_is_playing(recorder) ? recorder->status->current_round : -1;
}

int32_t trace_get_current_round_frames(const TraceRecorder* recorder)
{
    if (!recorder || !recorder->status) return -1;
    // Reads the recorder's own header, not the status's trace; during playback it has the loaded
    // rounds only once they were copied over.
    const TraceRoundData* round = recorder->header.get_round(recorder->status->current_round);
    return round ? static_cast<int32_t>(round->frames) : -1;
}

TraceRobInfo* trace_get_play_rob_info(TraceRecorder* recorder, int32_t fighter)
{
    return trace_is_playing(recorder) ? rob_info(recorder, fighter) : nullptr;
}

TraceRobInfo* trace_get_record_rob_info(TraceRecorder* recorder, int32_t fighter)
{
    return trace_is_recording(recorder) && !recorder->status->finished ? rob_info(recorder, fighter) : nullptr;
}

// This system loads no trace file by path: no request is ever in flight.
bool trace_is_file_busy(const TraceRecorder* recorder)
{
    return recorder && recorder->status && recorder->status->file.is_busy();
}

void trace_load_file(TraceRecorder* recorder, const char* path)
{
    TraceStatus* status = recorder ? recorder->status : nullptr;
    // A new path is ignored while a request is running, so the file and its copy are not replaced
    // under it.
    if (!status || !path || status->file.is_busy()) return;
    status->file.close(false);
    if (status->file_copy) module_heap_free(0, status->file_copy);
    status->file_copy = nullptr;
    status->file_copy_size = 0;
    // The callback takes the file's bytes only while this is set; begin_match() and clear() reset
    // it and so cancel a result that arrives later.
    status->file_in_use = 1;
    status->file.load_file(path, 0);
    status->file.set_callback(kFileCallbackFinished, trace_on_file_loaded, status);
}

void trace_on_file_loaded(void* user, void*)
{
    auto* status = static_cast<TraceStatus*>(user);
    if (!status) return;
    const void* buffer = status->file_in_use ? status->file.get_data() : nullptr;
    int64_t size = status->file_in_use ? static_cast<int64_t>(status->file.get_size()) : 0;
    void* deciphered = nullptr;
    int32_t deciphered_size = 0;
    // Deciphering works with a 32-bit size, hence the upper bound. If it is not needed or fails,
    // the bytes are used as they came.
    if (buffer && size > 0 && size <= INT32_MAX && trace_is_enciphered(buffer) &&
        trace_decipher(buffer, static_cast<int32_t>(size), &deciphered, &deciphered_size)) {
        prj::print("### This replay is AES file ###\n");
        buffer = deciphered;
        size = deciphered_size;
    }
    if (buffer && size > 0) {
        if (auto* copy = static_cast<uint8_t*>(module_heap_alloc(0, static_cast<size_t>(size), "TRACE_STATUS_FAKE_FILE", 0))) {
            // Runs after deciphering, so the kept copy holds plain trace bytes even when the file
            // was enciphered.
            std::memcpy(copy, buffer, static_cast<size_t>(size));
            status->file_copy = copy;
            status->file_copy_size = size;
        }
    }
    // Without usable bytes this returns false at once and changes nothing. The recorder's header
    // is not updated here, as only the status is known.
    status->load(buffer, size);
    // Has to wait until load() has copied the streams into its units, since buffer may point to
    // this memory.
    if (deciphered) trace_release_deciphered(deciphered);
}

void trace_attach_file(TraceRecorder* recorder, const char* path)
{
    TraceStatus* status = recorder ? recorder->status : nullptr;
    if (!status || status->file.is_busy()) return;
    status->file.close(false);
    // Without serialized bytes the file just stays closed.
    if (status->data && status->size > 0) status->file.attach_memory(path, status->data, static_cast<uint64_t>(status->size));
}
bool trace_play_round_over(const TraceRecorder*) { return false; }
bool trace_play_hook(const TraceRecorder*) { return false; }
void trace_poll(TraceRecorder*) {}

TraceRecorder* trace_recorder_of_game()
{
    GameSequence* game = get_game_sequence();
    // Null without a game sequence; trace_get_state and the queries built on it treat that as
    // idle.
    return game ? game->get_versus_state()->get_trace_recorder() : nullptr;
}
