/*
 * Keeps two machines in step by exchanging pad input frame by frame and holding the game whenever
 * a needed word is missing. send_step samples the local pad into a ring and sends it, session
 * hooks store the other side's words, disp2 decides readiness and sets the speed scale to 0 or 1,
 * and ctrl writes a ready frame's words into the pad slots. sync_io_open comes first,
 * sync_io_next_round then arms a round under a new sync_id, and sync_io_begin_round lets it
 * consume input. Side 2 only observes: it receives both players and sends nothing.
 */
#include "cs/sync_io.h"

#include <algorithm>
#include <cstring>

#include "arcade/src/aet/debug_text.h"
#include "cs/cs_systems.h"
#include "cs/menu/cs_menu.h"
#include "cs/online/online.h"
#include "cs/online/sync_io_task.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/module_heap.h"

namespace {

TaskSyncIo* g_task = nullptr;

constexpr int32_t kEventStall = 44;
constexpr int32_t kEventResume = 45;
constexpr int32_t kRttUnknown = 0xFFFF;
constexpr int32_t kMinDelay = 2;
// The upper bound fits the four bits a history header gives the delay, and it keeps start_frame
// inside the range of frames disp2 checks before consuming begins.
constexpr int32_t kMaxDelay = 10;
// Sends in a row with a lead above the delay before the lead is reduced.
constexpr int32_t kAheadLimit = 60;
constexpr uint16_t kEmptyWord = 0xFFFF;
constexpr uint32_t kHistoryDelayFlag = 0x100;

int32_t clamp_delay(int32_t frames) { return std::clamp(frames, kMinDelay, kMaxDelay); }

int32_t ring_index(int32_t frame)
{
    // The remainder takes the sign of the dividend, so frame -1 would give index -1; adding the
    // ring size turns it into the last cell. Negative frames occur when send_step packs the words
    // that precede frame 0.
    const int32_t r = frame % kSyncIoCells;
    return r < 0 ? r + kSyncIoCells : r;
}

// Bits 0 to 2 hold the side and bits 3 to 7 the round id: side 1 in round 5 gives 1 | 5 << 3 = 41.
// receive_packet takes it apart the same way.
uint32_t header_of(const TaskSyncIo& t)
{
    const uint32_t id = t.sync_id <= 31 ? t.sync_id : 0;
    return (uint32_t(t.side) & 7u) | (id << 3);
}

void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void on_packet(void* object, void* argument)
{
    static_cast<TaskSyncIo*>(object)->receive_packet(static_cast<const SessionPacketEvent*>(argument), false);
}

void on_history(void* object, void* argument)
{
    static_cast<TaskSyncIo*>(object)->receive_packet(static_cast<const SessionPacketEvent*>(argument), true);
}

void on_start_sync(void* object, void* argument)
{
    static_cast<TaskSyncIo*>(object)->receive_start_sync(static_cast<const uint8_t*>(argument));
}

void on_ack(void* object, void*) { static_cast<TaskSyncIo*>(object)->receive_ack(); }

// A created object need not be a running one, so hook events and calls that come outside the
// task's life are dropped here.
bool alive() { return g_task && is_task_alive(g_task); }

}  // namespace

// The index is the bit number in the exchanged word, so both machines need the same order. START
// with UP held gives bits 3 and 4, the word 0x18.
const int32_t kSyncIoWordActions[8] = {ACTION_BUTTON_3, ACTION_BUTTON_1, ACTION_BUTTON_2, ACTION_START,
                                       ACTION_UP,       ACTION_DOWN,     ACTION_LEFT,     ACTION_RIGHT};

uint16_t sync_io_word_of(const ActionSet& held)
{
    uint16_t word = 0;
    for (int32_t bit = 0; bit < 8; ++bit)
        if (held.test(kSyncIoWordActions[bit])) word |= uint16_t(1u << bit);
    return word;
}

ActionSet sync_io_actions_of(uint16_t word)
{
    ActionSet set{};
    for (int32_t bit = 0; bit < 8; ++bit)
        if (word & (1u << bit)) set.set(kSyncIoWordActions[bit]);
    return set;
}

// ---- the task ---------------------------------------------------------------------------------

TaskSyncIo::TaskSyncIo() { error_window.init(); }

TaskSyncIo::~TaskSyncIo() { free_buffers(); }

// The pointers are nulled so that dest followed by the destructor, or a second init, releases each
// ring once.
void TaskSyncIo::free_buffers()
{
    for (auto& by_side : buffers)
        for (SyncIoCell*& ring : by_side) {
            if (ring) module_heap_free(0, ring);
            ring = nullptr;
        }
}

// Gives null for a side or parity outside 0 to 1 or a ring that was not allocated. Frames
// kSyncIoCells apart share a cell, so a caller must compare the cell's own frame before trusting
// its word.
SyncIoCell* TaskSyncIo::cell(int32_t ring_side, int32_t ring_parity, int32_t frame)
{
    if (ring_side < 0 || ring_side > 1 || ring_parity < 0 || ring_parity > 1) return nullptr;
    SyncIoCell* ring = buffers[ring_side][ring_parity];
    return ring ? &ring[ring_index(frame)] : nullptr;
}

// Returns -1 for a missing word, because 0 is a valid word meaning that nothing is held.
int32_t TaskSyncIo::word_at(int32_t ring_side, int32_t ring_parity, int32_t frame)
{
    const SyncIoCell* c = cell(ring_side, ring_parity, frame);
    if (!c || c->frame != frame || c->word == kEmptyWord) return -1;
    return c->word;
}

void TaskSyncIo::empty_parity(int32_t parity_index)
{
    for (auto& by_side : buffers) {
        SyncIoCell* ring = by_side[parity_index];
        if (!ring) continue;
        // Frame -1 lies below every real frame, so the first word to arrive passes the age test in
        // receive_packet.
        for (int32_t i = 0; i < kSyncIoCells; ++i) ring[i] = {-1, kEmptyWord};
    }
}

bool TaskSyncIo::init()
{
    expected_mask = 0;
    // With two participants side 0 waits for mask 2, side 1 for mask 1, and an observer, being
    // neither, for mask 3.
    for (uint32_t i = 0; i < participants; ++i)
        if (int32_t(i) != side) expected_mask |= 1u << i;
    free_buffers();
    for (auto& by_side : buffers)
        for (SyncIoCell*& ring : by_side)
            ring = static_cast<SyncIoCell*>(module_heap_alloc(0, sizeof(SyncIoCell) * kSyncIoCells, "sync_io_buf", 16));
    send_interval = 1;
    start_frame = 10;
    delay = 10;
    sync_wait_frames = 10;
    history_interval = 60;
    int32_t rtt = 0;
    if (session_is_host()) {
        send_interval = 4;
    } else if (session_get_rtt(nullptr, &rtt)) {
        // Without a measured round trip the delay and the start frame both stay at 10.
        delay = clamp_delay(session_delay_for_rtt(rtt));
        start_frame = delay;
    }
    // reset leaves closing set, so closing has to be cleared after it; otherwise disp2 would not
    // start any round.
    reset();
    armed = 0;
    closing = 0;
    sync_wait = 0;
    timeout_count = 0;
    set_task_multi_step(this, 1);
    error_window.init();
    error_timer = -1;
    return true;
}

// Goes back to before the first frame but leaves the round ids, rings and timeout alone, so a
// handshake in progress survives. A current_frame of -1 means that the starting words are not
// complete yet.
void TaskSyncIo::reset_frames()
{
    running = 0;
    recv_words[0] = recv_words[1] = 0;
    prev_held[0].clear();
    prev_held[1].clear();
    local_frame = 0;
    peer_max_frame = -1;
    current_frame = -1;
    ready = 0.0f;
    recovering = 0;
    ahead_count = 0;
}

// Also forgets the round numbers and empties both ring sets. closing stays set, which keeps disp2
// from starting or timing out until init or dest clears it.
void TaskSyncIo::reset()
{
    reset_frames();
    set_speed_scale(1.0f);
    empty_parity(0);
    empty_parity(1);
    closing = 1;
    sync_id = 0;
    recv_sync_id = 0;
    start_request = 0;
    peers_ready = 0;
    started = 0;
    start_pending = 0;
    resend_count = 0;
    start_mask = 0;
    ack_count = 0;
}

void TaskSyncIo::arm(bool last)
{
    reset_frames();
    set_speed_scale(1.0f);
    sync_wait = sync_wait_frames;
    // Must read armed before it is set below, since that flag tells the first round from later
    // ones. The start message is then repeated only after half of this time has passed.
    timeout_count = armed ? kSyncIoLaterTimeout : kSyncIoFirstTimeout;
    resend_count = timeout_count / 2;
    peers_ready = 0;
    started = 0;
    start_pending = 0;
    armed = 1;
    // Done before sync_id moves on, so the old round's set is emptied. The other set is kept, as a
    // peer that armed earlier may already have sent words for the new round.
    empty_parity(parity());
    ++sync_id;
    start_request = 1;
    // With closing set, disp2 neither starts the exchange nor times out, though the start message
    // still goes out.
    if (last) closing = 1;
    session_set_round(1);
}

void TaskSyncIo::send_step()
{
    if (side < 2) {
        if (start_request) {
            const uint8_t message[kSyncIoStartSyncSize] = {sync_id, uint8_t(side), 0, 0};
            session_send_sync(message);
            start_request = 0;
        } else {
            // The count drops before it is tested, so a wait of 10 holds back nine calls and the
            // tenth may send. It also runs down while the exchange is not yet running.
            sync_wait = std::max(sync_wait - 1, 0);
            bool send = running != 0;
            if (send && sync_wait != 0) {
                recovering = 1;
                ahead_count = 0;
                send = false;
            }
            if (send && !peers_ready) send = false;
            if (send) {
                // The lead is how far sampling runs ahead of consumption. With local frame 30,
                // current frame 24 and delay 5 the lead is 6 and too far; before consumption
                // starts nothing counts as too far, so the first frames go out freely.
                const int32_t lead = local_frame - current_frame;
                const bool too_far = current_frame > 0 && lead > delay;
                if (!recovering) {
                    if (too_far) {
                        // The 61st step in a row turns recovery on; shorter peaks are tolerated.
                        if (++ahead_count > kAheadLimit) recovering = 1;
                    } else {
                        ahead_count = 0;
                    }
                } else {
                    ahead_count = 0;
                    // Skipping a send keeps local_frame still while ctrl consumes, so the lead
                    // shrinks to the delay. While ready is 0 nothing is consumed, and sending must
                    // go on because the stall may be waiting for this very lead.
                    if (ready > 0.0f) {
                        if (too_far) send = false;
                        else recovering = 0;
                    }
                }
            }
            if (send) {
                const InputSourceRecord* pad = get_pad_action_sets(side);
                const uint16_t word = pad ? sync_io_word_of(pad->held) : 0;
                const int32_t p = parity();
                // The local word goes through the ring as well, so ctrl applies it on the same
                // frame number as the other machine does.
                if (SyncIoCell* c = cell(side, p, local_frame)) *c = {local_frame, word};
                auto word_byte = [&](int32_t frame) {
                    const SyncIoCell* c = cell(side, p, frame);
                    return uint8_t(c ? c->word : kEmptyWord);
                };
                // An interval of 4 sends on frames 0, 4, 8 and so on. Each packet repeats earlier
                // words, newest first, which covers skipped frames and lost packets as far back as
                // kSyncIoInputWords reaches.
                if (local_frame % send_interval == 0) {
                    uint8_t packet[kSyncIoInputSize] = {};
                    put32(packet, uint32_t(local_frame));
                    const uint32_t header = header_of(*this);
                    packet[4] = uint8_t(header);
                    packet[5] = uint8_t(header >> 8);
                    for (int32_t k = 0; k < kSyncIoInputWords; ++k) packet[6 + k] = word_byte(local_frame - k);
                    session_send_small(packet, kSyncIoInputSize, 0);
                }
                if (local_frame > 0 && local_frame % history_interval == 0) {
                    uint8_t packet[kSyncIoHistorySize] = {};
                    put32(packet, uint32_t(local_frame));
                    uint32_t header = header_of(*this);
                    if (side == 0 && send_interval == 1) {
                        const int32_t rtt = session_rtt_ms(true);
                        if (rtt != kRttUnknown) {
                            const int32_t d = clamp_delay(session_delay_for_rtt(rtt));
                            // A change is announced once, in this packet: delay 6 adds 0x100 | 6
                            // << 9 = 0xD00 to the header. Words are keyed by frame number, so the
                            // delay can change mid-round without shifting any input.
                            if (d != delay) {
                                delay = d;
                                header |= kHistoryDelayFlag | uint32_t(d) << 9;
                            }
                        }
                    }
                    put32(packet + 4, header);
                    for (int32_t k = 0; k < kSyncIoHistoryWords; ++k) packet[8 + k] = word_byte(local_frame - k);
                    session_send_large(packet, kSyncIoHistorySize);
                }
                ++local_frame;
            }
        }
    }
    // Local pad input reaches the game only through the exchange.
    for (int32_t slot = 0; slot < 2; ++slot) {
        // Reached on every path, also for an observer or a withheld send; ctrl fills these slots
        // again from the received words.
        if (InputSourceRecord* pad = pad_slot_input(slot)) {
            pad->pressed.clear();
            pad->released.clear();
            pad->held.clear();
        }
    }
}

void TaskSyncIo::receive_start_sync(const uint8_t* message)
{
    if (!alive() || !message) return;
    const uint8_t id = message[0];
    const uint8_t sender = message[1];
    // The sender side indexes the mask: only the other player's side counts.
    if (sender > 1 || int32_t(sender) == side) return;
    // Repeated start messages carry the same id and are dropped: after round 2, another 2 is
    // ignored and 3 counts.
    if (id <= recv_sync_id) return;
    start_mask |= 1u << sender;
    if (start_mask != expected_mask) return;
    start_mask = 0;
    reset_frames();
    set_speed_scale(1.0f);
    // disp2 sets running once this equals sync_id, whichever of the two machines armed first.
    recv_sync_id = id;
}

void TaskSyncIo::receive_ack()
{
    // Once the peers are ready, further answers are ignored until arm clears the flag for the next
    // round.
    if (!alive() || peers_ready) return;
    if (++ack_count >= int32_t(participants) - 1) {
        ack_count = 0;
        peers_ready = 1;
    }
}

void TaskSyncIo::receive_packet(const SessionPacketEvent* record, bool history_only)
{
    if (!alive() || !record || !record->data) return;
    const bool history = record->kind == kSyncIoHistorySize;
    if (!history && (history_only || record->kind != kSyncIoInputSize)) return;
    const uint8_t* data = record->data;
    const int32_t frame = int32_t(get32(data));
    const uint32_t header = history ? get32(data + 4) : uint32_t(data[4] | data[5] << 8);
    const int32_t sender = int32_t(header & 7u);
    const int32_t id = int32_t((header >> 3) & 31u);
    // The header's side and sync id index the rings.
    if (sender > 1 || sender == side) return;
    // In round 3 the ids 3 and 4 pass. Words for 4 come from a peer that is already ahead and land
    // in the other parity's ring.
    if (id < sync_id || id > sync_id + 1) return;
    if (frame < 0) return;
    const int32_t p = id & 1;
    // A frame a whole ring past the one being consumed would overwrite cells still to come.
    const int32_t consumed = p == parity() ? std::max(current_frame, 0) : 0;
    if (frame - consumed > kSyncIoCells - 1) return;
    const int32_t words = history ? kSyncIoHistoryWords : kSyncIoInputWords;
    const uint8_t* word = data + (history ? 8 : 6);
    for (int32_t k = 0; k < words; ++k) {
        const int32_t f = frame - k;
        // Only a newer frame replaces a cell, so duplicates and late packets cannot overwrite
        // stored words.
        if (SyncIoCell* c = cell(sender, p, f); c && c->frame < f) *c = {f, word[k]};
        // Frame 0 is the first of a round; the bytes behind it stand for frames that do not exist.
        if (f <= 0) break;
    }
    if (history && side != 0 && (header & kHistoryDelayFlag)) {
        const int32_t announced = int32_t((header >> 9) & 15u);
        if (announced >= kMinDelay) delay = std::min(announced, kMaxDelay);
    }
    peer_max_frame = std::max(peer_max_frame, frame);
}

// Sets the timer straight to 0, the value sync_io_failed reports, so no error window is shown on
// this path.
void TaskSyncIo::fail()
{
    net_sync_abort();
    error_timer = 0;
    running = 0;
}

bool TaskSyncIo::ctrl()
{
    session_idle();
    if (!running) return false;
    // sync_io_begin_round only leaves a request; it takes effect here once the exchange is
    // running.
    if (start_pending) {
        started = 1;
        start_pending = 0;
    } else if (!started) {
        return false;
    }
    if (!(ready > 0.0f)) return false;
    // Refilled only when a frame can be consumed, so a lasting stall runs the count down in disp2.
    timeout_count = kSyncIoTimeout;
    if (current_frame < 0) {
        fail();
        return false;
    }
    const int32_t p = parity();
    int32_t words[2] = {};
    // Both words are fetched before any pad is written, so a missing one cannot leave a frame half
    // applied.
    for (uint32_t i = 0; i < participants && i < 2; ++i) {
        words[i] = word_at(int32_t(i), p, current_frame);
        if (words[i] < 0) {
            fail();
            return false;
        }
    }
    for (uint32_t i = 0; i < participants && i < 2; ++i) {
        const uint16_t word = uint16_t(words[i]);
        const ActionSet held = sync_io_actions_of(word);
        if (InputSourceRecord* pad = pad_slot_input(int32_t(i))) {
            pad->held = held;
            // An edge is the difference from the previous consumed frame: UP held now but not
            // before is pressed, the reverse is released.
            pad->pressed = held.without(prev_held[i]);
            pad->released = prev_held[i].without(held);
        }
        // Bit 3 is START; it reaches the pad slot but is left out of what sync_io_get_input
        // returns.
        recv_words[i] = uint16_t(word & ~0x8u);
        prev_held[i] = held;
        refresh_player_input(int32_t(i));
    }
    ++current_frame;
    return false;
}

// error_timer is left as it is, so sync_io_failed still answers after the task has ended.
bool TaskSyncIo::dest()
{
    reset();
    armed = 0;
    closing = 0;
    sync_wait = 0;
    timeout_count = 0;
    side = 2;
    set_speed_scale(1.0f);
    free_buffers();
    error_window.reset();
    return true;
}

void TaskSyncIo::disp()
{
    if (!error_window.is_open()) return;
    CsLayerPos at{};
    if (!error_window.get_layer_pos(&at, "p_txt_01_lt", true, nullptr)) return;
    CsDrawLayer2 layer;
    CsTextPrinter printer(18, kCsColorNormal, at.opacity);
    printer.print_at(at.x, at.y, 0, string_array_get(kSyncIoErrorText));
}

void TaskSyncIo::disp2()
{
    session_idle();
    error_window.update();
    // The timer is -1 when idle, positive while the window shows and 0 after a failure, where it
    // stays until init.
    if (error_timer > 0 && --error_timer == 0) error_window.close();
    if (is_session_active()) error_window.close();

    if (resend_count > 1) {
        --resend_count;
    } else if (resend_count == 1) {
        // Stops repeating once the starting words of all players are in; until then the start
        // message is requested again at each interval.
        if (running && current_frame >= 0) {
            resend_count = 0;
        } else {
            start_request = 1;
            resend_count = kSyncIoResendInterval;
        }
    }
    if (armed && !closing && timeout_count != 0) {
        if (!running && sync_id == recv_sync_id) {
            // reset_frames clears running, so the flag has to be set after it.
            reset_frames();
            running = 1;
        } else if (running && sync_id != recv_sync_id) {
            reset_frames();
            set_speed_scale(1.0f);
            running = 0;
        }
    }
    if (timeout_count > 0) --timeout_count;
    if (armed && !closing && timeout_count == 0) {
        net_sync_abort();
        kill_multi_observer();
        // Sets closing, so this branch runs once per timeout and not on every following call.
        reset();
        error_window.set_priority(14);
        error_window.open(0);
        error_timer = kSyncIoErrorFrames;
    }
#if KOVRA_OPTIMIZED
    if (session_debug_display()) debug_page();
#endif

    if (!running) {
        // The game also stands still while the error is shown and while an armed round waits for
        // its peer.
        const bool hold = error_timer > 0 || (armed && !closing && is_session_active());
        set_speed_scale(hold ? 0.0f : 1.0f);
        return;
    }
    ready = 1.0f;
    recv_words[0] = recv_words[1] = 0;
    const int32_t p = parity();
    if (current_frame < 0) {
        bool all = true;
        // With start_frame 4, frames 4 to 10 of every player must be present before frame 4 is
        // consumed, which gives the round a reserve of words.
        for (uint32_t i = 0; i < participants && i < 2 && all; ++i)
            for (int32_t f = start_frame; f <= 10 && all; ++f) all = word_at(int32_t(i), p, f) >= 0;
        if (all) current_frame = start_frame;
        else ready = 0.0f;
    }
    if (started && current_frame >= 0) {
        // A player's sampling must lead by the full delay: with delay 5 and current frame 20 the
        // game waits until local_frame is 25. An observer samples nothing and needs only the
        // words.
        if (side < 2 && local_frame - current_frame < delay) {
            ready = 0.0f;
        } else {
            for (uint32_t i = 0; i < participants && i < 2; ++i)
                if (word_at(int32_t(i), p, current_frame) < 0) ready = 0.0f;
        }
    }
    set_speed_scale(ready);
    const float speed = get_game_speed();
    if (ready == 0.0f && speed > 0.0f) hook_call(kEventStall, nullptr);
    if (ready != 0.0f && speed == 0.0f) hook_call(kEventResume, nullptr);
}

void TaskSyncIo::debug_page()
{
    dbg_text_locate(80, 22);
    dbg_text_printf("     SYNC_ID: %d\n", sync_id);
    dbg_text_printf("RECV_SYNC_ID: %d\n", recv_sync_id);
    dbg_text_locate(80, 10);
    dbg_text_printf("DEF DELAY FRAME: %d\n", delay);
    dbg_text_printf("CURRENT FRAME  : %d\n", current_frame);
    dbg_text_printf("DELAY FRAME    : %d\n", local_frame - current_frame);
    dbg_text_printf("DELAY FRAME(2) : %d\n", local_frame - peer_max_frame);
    dbg_text_printf("SYNC WAIT      : %d\n", sync_wait);
    dbg_text_printf("FRAME PER SYNC : %f\n", double(ready));
    dbg_text_printf("TIMEOUT CNT    : %d\n", timeout_count);
    dbg_text_printf("RESEND  CNT    : %d\n", resend_count);
    dbg_text_printf("RECV START SYNC: %d\n", int32_t(start_mask));
    dbg_text_printf("RESP START SYNC: %d\n", ack_count);
    if (side == 0) dbg_text_printf("RTT(HOST ONLY) : %d(ms)\n", session_rtt_ms(true));
    if (recovering) dbg_text_printf("[DELAY RECOVERING...]\n");
    // Pad chord: forces the timeout.
    if (get_pad_with_buttons(0x800, false) >= 0 && get_pad_with_buttons(0x400, false) >= 0 &&
        get_pad_with_held(0x100) >= 0)
        timeout_count = 0;
}

// ---- the interface ----------------------------------------------------------------------------

void create_sync_io_task()
{
    if (!g_task) g_task = new TaskSyncIo();
}

// The session hooks hold this bare pointer and are not removed here, so sync_io_close has to come
// first.
void destroy_sync_io_task()
{
    delete g_task;
    g_task = nullptr;
}

void sync_io_open(int32_t side, int32_t participants)
{
    if (!g_task) return;
    // Any side other than 0 or 1 becomes the observer. Side and participants are set before the
    // task starts because init builds expected_mask from them.
    g_task->side = side == 0 || side == 1 ? side : 2;
    // The rings hold two players.
    g_task->participants = uint32_t(std::clamp(participants, 1, 2));
    start_task_pri(g_task, "SYNC_IO", 0);
    hook_add(kSessionEventPacket, on_packet, g_task, 0);
    hook_add(kSessionEventHistory, on_history, g_task, 0);
    hook_add(kSessionEventStartSync, on_start_sync, g_task, 0);
    hook_add(kSessionEventStartAck, on_ack, g_task, 0);
    // An observer has no player slot of its own and uses pad 0.
    const int32_t pad = g_task->side == 2 ? 0 : g_task->side;
    reset_pad_assignment(pad);
    apply_user_pad_config(pad);
}

void sync_io_close()
{
    if (!g_task) return;
    kill_task(g_task);
    hook_remove(kSessionEventPacket, on_packet, g_task);
    hook_remove(kSessionEventHistory, on_history, g_task);
    hook_remove(kSessionEventStartSync, on_start_sync, g_task);
    hook_remove(kSessionEventStartAck, on_ack, g_task);
    reset_pad_assignment(0);
    apply_user_pad_config(0);
}

void sync_io_next_round(bool last)
{
    if (alive()) g_task->arm(last);
}

void sync_io_begin_round()
{
    if (!g_task) return;
    // Beginning the round ends the repeats of the start message.
    g_task->resend_count = 0;
    g_task->start_pending = 1;
    session_set_round(0);
}

void sync_io_finish()
{
    if (!alive()) return;
    g_task->reset();
    session_finish_a();
    session_finish_b();
}

void sync_io_input_hook()
{
    if (alive()) g_task->send_step();
}

bool sync_io_alive() { return alive(); }
// Connected means that the starting words have arrived; active also needs the round to have begun.
bool sync_io_connected() { return g_task && g_task->running && g_task->current_frame >= 0; }
bool sync_io_is_active() { return sync_io_connected() && g_task->started; }
bool sync_io_failed() { return g_task && g_task->error_timer == 0; }
bool sync_io_closing() { return g_task && g_task->closing; }
int32_t sync_io_local_side() { return g_task ? g_task->side : 2; }

int32_t sync_io_get_input(int32_t player)
{
    // Reads as nothing held while no round is active or for a player outside 0 to 1, so callers
    // need no check of their own.
    if (!sync_io_is_active() || player < 0 || player > 1) return 0;
    return g_task->recv_words[player];
}

TaskSyncIo* sync_io_get_task() { return g_task; }
