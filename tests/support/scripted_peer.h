// The other console of an online match, as the lock-step exchange sees it through the loopback
// session: a peer that speaks the wire format (start-sync messages and their acknowledgements,
// 16-byte input packets, 68-byte history packets) from a word script, and impairs its own
// packets on request (delay, drop, duplicate, reorder by delay, corrupt).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "port/cs_stubs.h"

// A 16-byte input packet or a 68-byte history packet: frame F, header (side, sync id, delay
// announcement) and the words of frames F, F-1, ... (words[k] is the word of frame F - k).
std::vector<uint8_t> peer_input_packet(int32_t frame, uint32_t side, uint32_t sync_id, const uint8_t* words);
std::vector<uint8_t> peer_history_packet(int32_t frame, uint32_t side, uint32_t sync_id, const uint8_t* words,
                                         int32_t announced_delay = 0);

// What happens to one packet the peer sends.
struct PeerPacketFate {
    bool drop = false;
    int32_t copies = 1;   // duplicates arrive together
    int32_t delay = 0;    // frames later than sent (a later packet with less delay overtakes it)
    // Changes the bytes before they go out (the packet is still sent).
    std::function<void(std::vector<uint8_t>&)> corrupt;
};

// What the peer knows of a packet it is about to send.
struct PeerPacket {
    int32_t sequence;  // 0, 1, ... over the peer's whole life
    int32_t kind;      // kSessionEventPacket or kSessionEventHistory
    int32_t frame;     // F
    int32_t round;     // the peer's round: 1 for the first arming it answered
};

class ScriptedPeer : public SessionPeerEnd {
public:
    // The peer plays `side` (0 or 1) with `participants` players; its word for frame f of round r
    // is words(r, f).
    ScriptedPeer(LoopbackSession& session, int32_t side, std::function<uint8_t(int32_t, int32_t)> words);
    ~ScriptedPeer() override;

    void on_module_send(int32_t kind, const uint8_t* data, int32_t size) override;
    void on_poll() override;

    // Impairments of the peer's own packets; null: every packet arrives at the next poll.
    std::function<PeerPacketFate(const PeerPacket&)> fate;
    // The module's first n start-sync messages are lost on the way (neither answered nor acknowledged).
    int32_t lose_start_syncs = 0;
    // From this many polls on (counted from the first) the peer sends nothing at all; -1 never.
    int32_t silent_from = -1;
    // Frames between input packets (4 for the low-rate mode) and the delay it announces in its
    // history packets (0: none).
    int32_t send_interval = 1;
    int32_t announce_delay = 0;

    // What the module sent: every start-sync message and every packet (kind, bytes), in order.
    struct Received {
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Received> received;
    int32_t polls = 0;
    int32_t round = 0;       // the peer's sync id
    int32_t local_frame = 0; // the next frame it sends

private:
    struct Queued {
        int32_t due;
        int32_t event;
        std::vector<uint8_t> bytes;
    };
    void send_packet(int32_t kind, std::vector<uint8_t> bytes, int32_t frame);

    LoopbackSession& session_;
    int32_t side_;
    std::function<uint8_t(int32_t, int32_t)> words_;
    std::vector<Queued> queue_;
    int32_t sequence_ = 0;
    int32_t sync_wait_ = 0;
    int32_t module_max_frame_ = -1;  // the highest frame the module sent in this round
    bool armed_ = false;
};
