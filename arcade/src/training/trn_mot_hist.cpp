// The motion history of command training.
#include "arcade/src/training/trn_mot_hist.h"

namespace {
// Masking with kSize - 1 wraps an index only because kSize is a power of two: 31 + 1 gives 0, and
// 0 - 1 gives 31.
constexpr uint16_t kHistMask = TrnMotHist::kSize - 1;
}  // namespace

TrnMotHist::TrnMotHist() : records(kSize) { clear(); }

void TrnMotHist::clear()
{
    for (TrnHistBuf& r : records) r = TrnHistBuf{};
    write = read = oldest = 0;
}

void TrnMotHist::push(const TrnHistBuf& record)
{
    write = uint16_t((write + 1) & kHistMask);
    records[write] = record;
    // The slot at oldest is itself never visible, so write == oldest means empty and at most 31 of
    // the 32 records show. With write 31 and oldest 0, a push moves write to 0 and oldest to 1.
    if (oldest == write) oldest = uint16_t((write + 1) & kHistMask);
}

TrnHistBuf* TrnMotHist::newest()
{
    read = write;
    if (write == oldest) return nullptr;
    read = uint16_t((write - 1) & kHistMask);
    return &records[write];
}

TrnHistBuf* TrnMotHist::older()
{
    if (read == oldest) return nullptr;
    TrnHistBuf* r = &records[read];
    read = uint16_t((read - 1) & kHistMask);
    return r;
}

void TrnMotHist::forget() { oldest = write; }

void TrnMotHist::keep_read() { oldest = read; }

void trn_mot_hist_record(TrnMotHist* history, const TrnHistFrame& frame, int32_t last_event, int32_t* origin_motion,
                         int32_t* last_hit_count)
{
    if (!history || !origin_motion || !last_hit_count) return;
    if (frame.motion_started) {
        TrnHistBuf r = frame.record;
        r.origin_motion = *origin_motion;
        r.event_flag = 0;
        r.hit_info_bit = frame.hit_info_bit11 ? 1 : 0;
        r.hit_count = 0;
        r.hits = 0;
        history->push(r);
    }
    // This restarts the walk, so a keep_read() for an earlier walk must come before the next
    // recording.
    TrnHistBuf* p = history->newest();
    if (p && (last_event == 18 || last_event == 19)) p->event_flag = 1;
    if (frame.ctrl_training) {
        if (*origin_motion == -1) *origin_motion = frame.motion_id;
    } else {
        *origin_motion = -1;
    }
    const int32_t v = frame.partner_hits;
    if (v == 0) {
        *last_hit_count = 0;
    } else if (v != *last_hit_count) {
        if (p) {
            // A counter that jumps from 1 to 3 in one frame adds one here, while hit_count takes
            // 3.
            ++p->hits;
            p->hit_count = v;
        }
        *last_hit_count = v;
    }
}
