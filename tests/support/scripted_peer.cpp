/*
 * Plays the far end of a lock-step match, driven by the session's two callbacks. Messages from the
 * module start rounds and raise the highest frame seen from it; each poll then produces at most
 * one frame of the peer's own and posts what is due. Both callbacks feed one queue ordered by due
 * poll, and the poll counter is the clock for it. Replies to a start-sync go straight into the
 * queue, so the fate hook touches only input and history packets.
 */
#include "tests/support/scripted_peer.h"

#include <algorithm>

namespace {

constexpr int32_t kHistoryInterval = 60;
constexpr int32_t kSyncWait = 10;

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// The side takes bits 0 to 2 and the sync id bits 3 to 7: side 1 with id 2 gives 0x11. An id above
// 31 does not fit and goes out as 0.
uint32_t header_of(uint32_t side, uint32_t sync_id) { return (side & 7u) | ((sync_id <= 31 ? sync_id : 0u) << 3); }

uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

std::vector<uint8_t> peer_input_packet(int32_t frame, uint32_t side, uint32_t sync_id, const uint8_t* words)
{
    std::vector<uint8_t> out(16, 0);
    put32(out, 0, uint32_t(frame));
    const uint32_t header = header_of(side, sync_id);
    out[4] = uint8_t(header);
    out[5] = uint8_t(header >> 8);
    for (size_t k = 0; k < 10; ++k) out[6 + k] = words[k];
    return out;
}

std::vector<uint8_t> peer_history_packet(int32_t frame, uint32_t side, uint32_t sync_id, const uint8_t* words,
                                         int32_t announced_delay)
{
    std::vector<uint8_t> out(68, 0);
    put32(out, 0, uint32_t(frame));
    uint32_t header = header_of(side, sync_id);
    // Bit 8 says that a delay is announced and bits 9 to 12 carry it, so a delay of 3 adds 0x700.
    if (announced_delay > 0) header |= 0x100u | (uint32_t(announced_delay) & 15u) << 9;
    put32(out, 4, header);
    for (size_t k = 0; k < 60; ++k) out[8 + k] = words[k];
    return out;
}

ScriptedPeer::ScriptedPeer(LoopbackSession& session, int32_t side, std::function<uint8_t(int32_t, int32_t)> words)
    : session_(session), side_(side), words_(std::move(words))
{
    session_.peer = this;
}

ScriptedPeer::~ScriptedPeer()
{
    // Another peer may have registered since; its pointer is left alone. The session is read here,
    // so it has to outlive the peer.
    if (session_.peer == this) session_.peer = nullptr;
}

void ScriptedPeer::on_module_send(int32_t kind, const uint8_t* data, int32_t size)
{
    received.push_back({kind, std::vector<uint8_t>(data, data + size)});
    const bool silent = silent_from >= 0 && polls >= silent_from;
    if (kind == kSessionEventStartSync && size >= 4) {
        if (lose_start_syncs > 0) {
            --lose_start_syncs;
            return;
        }
        if (silent) return;
        const int32_t id = data[0];
        // An older round is ignored. A repeat of the current one is answered again, but does not
        // restart the frames.
        if (id < round) return;
        if (id > round) {
            round = id;
            armed_ = true;
            local_frame = 0;
            module_max_frame_ = -1;
            sync_wait_ = kSyncWait;
        }
        // The acknowledgement of the module's message and the peer's own, for the same round.
        queue_.push_back({polls, kSessionEventStartAck, {}});
        queue_.push_back({polls, kSessionEventStartSync, {uint8_t(round), uint8_t(side_), 0, 0}});
        return;
    }
    if ((kind == kSessionEventPacket || kind == kSessionEventHistory) && size >= 8) {
        const int32_t frame = int32_t(get32(data));
        const uint32_t id = (uint32_t(data[4]) >> 3) & 31u;
        if (int32_t(id) == (round <= 31 ? round : 0)) module_max_frame_ = std::max(module_max_frame_, frame);
    }
}

void ScriptedPeer::send_packet(int32_t kind, std::vector<uint8_t> bytes, int32_t frame)
{
    const PeerPacket packet{sequence_++, kind, frame, round};
    PeerPacketFate f;
    if (fate) f = fate(packet);
    if (f.drop) return;
    if (f.corrupt) f.corrupt(bytes);
    // A delay of 0 is due in the current poll, which posts the queue after sending. Zero copies
    // amount to a drop.
    for (int32_t c = 0; c < f.copies; ++c) queue_.push_back({polls + std::max(f.delay, 0), kind, bytes});
}

void ScriptedPeer::on_poll()
{
    const bool silent = silent_from >= 0 && polls >= silent_from;
    if (armed_ && !silent) {
        if (sync_wait_ > 0) {
            --sync_wait_;
        } else if (local_frame <= module_max_frame_ + 1) {
            // One frame per poll, never more than a frame ahead of the module.
            const int32_t f = local_frame;
            // Frames before 0 read as 0xFF: at frame 3 the ten words are those of frames 3 to 0,
            // then six times 0xFF.
            auto word = [&](int32_t frame) { return frame >= 0 ? words_(round, frame) : uint8_t(0xFF); };
            if (f % send_interval == 0) {
                uint8_t w[10];
                for (int32_t k = 0; k < 10; ++k) w[k] = word(f - k);
                send_packet(kSessionEventPacket, peer_input_packet(f, uint32_t(side_), uint32_t(round), w), f);
            }
            if (f > 0 && f % kHistoryInterval == 0) {
                uint8_t w[60];
                for (int32_t k = 0; k < 60; ++k) w[k] = word(f - k);
                send_packet(kSessionEventHistory,
                            peer_history_packet(f, uint32_t(side_), uint32_t(round), w, announce_delay), f);
            }
            ++local_frame;
        }
    }
    if (!silent) {
        // The sort is stable, so packets due at the same poll keep the order they were queued in.
        std::stable_sort(queue_.begin(), queue_.end(), [](const Queued& a, const Queued& b) { return a.due < b.due; });
        size_t n = 0;
        while (n < queue_.size() && queue_[n].due <= polls) {
            const Queued& q = queue_[n++];
            session_.post(q.event, q.bytes.empty() ? nullptr : q.bytes.data(), q.bytes.size());
        }
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
    }
    // Counted last, so what the module sends between two polls is queued under the number of the
    // coming one.
    ++polls;
}
