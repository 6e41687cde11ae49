// The bytes an online peer sends, as the loopback session delivers them to the module's
// handlers: the lock-step exchange opened on a side (its rings made by the task's first
// pass), then the events of the input raised at the platform poll (input and history
// packets, the start synchronisation and its acknowledgement, the room member list, the
// peer's selection, an accepted invite), the task passes run between them, and the
// exchange closed again.
//
// The input: a side byte, then events, each a kind byte and a length byte followed by that
// many payload bytes. A packet's kind is its byte count, as the session gives it; the other
// events' payloads are records of their fixed size (a short payload is zero-filled).
#include <algorithm>
#include <vector>

#include "cs/online/online.h"
#include "cs/sync_io.h"
#include "cs/system_data.h"
#include "fuzz/fuzz_common.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/platform_system.h"
#include "port/task.h"

namespace {

constexpr size_t kStartSyncSize = 4;
constexpr size_t kSelectionSize = 100;
constexpr int kMaxEvents = 64;

LoopbackSession g_session;

void passes(int n)
{
    for (int i = 0; i < n; ++i) {
        platform_system_poll();
        frame_timer_begin();
        sync_io_input_hook();
        ctrl_task();
    }
}

std::vector<uint8_t> record_of(const uint8_t* bytes, size_t length, size_t record_size)
{
    std::vector<uint8_t> out(record_size, 0);
    std::copy(bytes, bytes + std::min(length, record_size), out.begin());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    (void)fuzz::module_up();
    session_install(&g_session);
    // The online mode's handlers of the room's events, as its start adds them.
    hook_add(kEventMemberList, online_on_member_list, nullptr, 0);
    hook_add(kEventSelection, online_on_selection, nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const int32_t side = in.take_u8() % 3;
    sync_io_open(side, 2);
    passes(2);
    for (int e = 0; e < kMaxEvents && in.size >= 2; ++e) {
        const uint8_t kind = in.take_u8() % 7;
        const size_t length = std::min<size_t>(in.take_u8(), in.size);
        const uint8_t* bytes = in.data;
        in.data += length;
        in.size -= length;
        switch (kind) {
        case 0: g_session.post(kSessionEventPacket, bytes, length); break;
        case 1: g_session.post(kSessionEventHistory, bytes, length); break;
        case 2: {
            const std::vector<uint8_t> r = record_of(bytes, length, kStartSyncSize);
            g_session.post(kSessionEventStartSync, r.data(), r.size());
            break;
        }
        case 3: g_session.post(kSessionEventStartAck); break;
        case 4: {
            const std::vector<uint8_t> r = record_of(bytes, length, sizeof(OnlineMemberTable));
            g_session.post(kSessionEventMembers, r.data(), r.size());
            break;
        }
        case 5: {
            const std::vector<uint8_t> r = record_of(bytes, length, kSelectionSize);
            g_session.post(kSessionEventSelection, r.data(), r.size());
            break;
        }
        default: g_session.post(kEventInviteAccepted); break;
        }
        // Now and then the events are delivered and the exchange runs.
        if (length & 1) passes(1);
    }
    passes(1);
    sync_io_close();
    passes(2);
    g_session = LoopbackSession{};
    return 0;
}
