#include "tests/support/sdk_test_pair.h"

#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"

namespace qel::sl {
extern thread_local uint32_t t_sid;
}

bool SdkTestPair::answer = false;
int SdkTestPair::calls = 0;

namespace {

bool counting_callback()
{
    ++SdkTestPair::calls;
    return SdkTestPair::answer;
}

}  // namespace

SdkTestPair::SdkTestPair(bool initialised)
    : state(new qel::sl::shared_state()), debug(new qel::sl::debug_table())
{
    answer = false;
    calls = 0;
    CreatePipe(&console_read_, &console_write_, nullptr, 0);
    state->library_record = qel::sl::library_record_t{24, state, debug};
    debug->console = console_write_;
    debug->break_callback = counting_callback;
    qel::sl::attach(&state->library_record);
    // The calling thread starts unregistered on the new pair, whatever sid an earlier pair or
    // the default one gave it; it registers on the pair current at its next use afterwards.
    qel::sl::t_sid = 0;
    kp_debug_output_clear();
    if (initialised) {
        qel::sl::thread_sid_register();
        state->init_thread_sid = qel::sl::thread_sid_current();
        state->process_affinity = 0;
        DWORD_PTR system_mask = 0;
        GetProcessAffinityMask(GetCurrentProcess(), reinterpret_cast<DWORD_PTR*>(&state->process_affinity),
                               &system_mask);
        qel::sl::time_initialize();
    }
}

SdkTestPair::~SdkTestPair()
{
    if (state->init_thread_sid) qel::sl::thread_sid_unregister();
    if (debug->log_file) qel::sl::log_file_close();
    qel::sl::detach();
    qel::sl::t_sid = 0;
    // Whatever a test left live is reported on the default pair as the trackers go.
    delete state;
    delete debug;
    CloseHandle(console_read_);
    CloseHandle(console_write_);
    if (log_read_) CloseHandle(log_read_);
    if (log_write_) CloseHandle(log_write_);
}

std::string SdkTestPair::drain(HANDLE read_end, HANDLE write_end, std::string& ahead)
{
    // A marker byte closes what was written so far; reading stops at it. The SDK's file threads
    // may write between the marker's write and its read, so the marker can come in the middle
    // of a read: what follows it there was written after it and is kept for the next drain.
    const char marker = '\x01';
    DWORD n = 0;
    WriteFile(write_end, &marker, 1, &n, nullptr);
    std::string text = std::move(ahead);
    ahead.clear();
    char buffer[4096];
    for (;;) {
        if (!ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
        const size_t from = text.size();
        text.append(buffer, n);
        const size_t at = text.find(marker, from);
        if (at != std::string::npos) {
            ahead = text.substr(at + 1);
            text.resize(at);
            break;
        }
    }
    return text;
}

std::string SdkTestPair::console() { return drain(console_read_, console_write_, console_ahead_); }

std::string SdkTestPair::debugger()
{
    std::string text(kp_debug_output_size() + 1, '\0');
    text.resize(kp_debug_output_copy(text.data(), text.size()));
    kp_debug_output_clear();
    return text;
}

void* SdkTestPair::open_log_pipe()
{
    // The box owns one write end; the pair keeps another for its marker, so that the pipe
    // can still be read after the box was closed.
    HANDLE box_end = nullptr;
    CreatePipe(&log_read_, &box_end, nullptr, 0);
    DuplicateHandle(GetCurrentProcess(), box_end, GetCurrentProcess(), &log_write_, 0, 0, DUPLICATE_SAME_ACCESS);
    auto* box = static_cast<HANDLE*>(qel::sl::mem_alloc(sizeof(HANDLE), 16));
    *box = box_end;
    return box;
}

std::string SdkTestPair::log_pipe()
{
    return drain(log_read_, log_write_, log_ahead_);
}
