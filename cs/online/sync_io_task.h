// The task of the lock-step input exchange, its frame rings and its wire messages.
#pragma once

#include <cstdint>

#include "cs/menu/cs_window.h"
#include "port/input.h"
#include "port/task.h"

struct SessionPacketEvent;

// One cell of a frame ring: the frame number (-1 empty) and its input word (0xFFFF empty).
struct SyncIoCell {
    int32_t frame;
    uint16_t word;
};
static_assert(sizeof(SyncIoCell) == 8);

constexpr int32_t kSyncIoCells = 1024;
constexpr int32_t kSyncIoStartSyncSize = 4;
constexpr int32_t kSyncIoInputSize = 16;
constexpr int32_t kSyncIoHistorySize = 68;
constexpr int32_t kSyncIoInputWords = 10;
constexpr int32_t kSyncIoHistoryWords = 60;
// Frames without a consumed frame before the exchange gives up.
constexpr int32_t kSyncIoTimeout = 180;
constexpr int32_t kSyncIoFirstTimeout = 1800;
constexpr int32_t kSyncIoLaterTimeout = 300;
constexpr int32_t kSyncIoResendInterval = 180;
constexpr int32_t kSyncIoErrorFrames = 180;
// UI string of the disconnection window.
constexpr int32_t kSyncIoErrorText = 1023;

// The pad action of each bit of the 8-bit input word.
extern const int32_t kSyncIoWordActions[8];
// The input word of a held action set, and the actions of a word.
uint16_t sync_io_word_of(const ActionSet& held);
ActionSet sync_io_actions_of(uint16_t word);

class TaskSyncIo : public Task {
public:
    TaskSyncIo();
    ~TaskSyncIo() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;

    void reset_frames();
    void reset();
    void arm(bool last);
    void send_step();
    void receive_start_sync(const uint8_t* message);
    void receive_ack();
    void receive_packet(const SessionPacketEvent* record, bool history_only);
    // The cell of frame f in the ring of (side, parity); null without the ring.
    SyncIoCell* cell(int32_t side, int32_t parity, int32_t frame);
    int32_t parity() const { return sync_id & 1; }
    // The word of a frame of a side when its cell holds it, else -1.
    int32_t word_at(int32_t side, int32_t parity, int32_t frame);

    uint8_t running = 0;
    uint32_t participants = 2;
    int32_t side = 2;
    uint8_t sync_id = 0;
    uint8_t recv_sync_id = 0;
    uint8_t start_request = 0;
    uint8_t peers_ready = 0;
    uint8_t started = 0;
    uint8_t start_pending = 0;
    uint8_t armed = 0;
    uint8_t closing = 0;
    SyncIoCell* buffers[2][2] = {};
    uint16_t recv_words[2] = {};
    ActionSet prev_held[2] = {};
    int32_t local_frame = 0;
    int32_t peer_max_frame = -1;
    int32_t current_frame = -1;
    int32_t delay = 10;
    int32_t start_frame = 10;
    int32_t sync_wait_frames = 10;
    int32_t sync_wait = 0;
    uint32_t start_mask = 0;
    uint32_t expected_mask = 0;
    int32_t ack_count = 0;
    float ready = 0.0f;
    uint8_t recovering = 0;
    int32_t ahead_count = 0;
    int32_t send_interval = 1;
    int32_t history_interval = 60;
    int32_t timeout_count = 0;
    int32_t resend_count = 0;
    CsWindow error_window;
    int32_t error_timer = -1;

private:
    void free_buffers();
    void empty_parity(int32_t parity_index);
    void fail();
    void debug_page();
};
