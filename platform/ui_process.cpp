// Starting programs: an absolute program path and an argument vector go to posix_spawn, never
// through a shell. A waiter thread of each process collects its exit status, so that no
// ended program stays behind as a zombie whether or not anybody waits for it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kp_object.h"
#include "platform/kovra_ui.h"
#include "platform/fs_internal.h"

extern char** environ;

namespace {

struct KpProcess : KpWaitable {
    explicit KpProcess(pid_t pid) : pid(pid) {}

    // Blocks until the program has ended, then records its status and signals waiters.
    void collect()
    {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended = true;
            if (got == pid && WIFEXITED(status)) code = DWORD(WEXITSTATUS(status));
            else if (got == pid && WIFSIGNALED(status)) code = 128 + DWORD(WTERMSIG(status));
            else code = DWORD(-1);
        }
        notify_all();
    }

    DWORD exit_code()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended ? code : STILL_ACTIVE;
    }

    bool ready() const override { return ended; }

    const pid_t pid;
    bool ended = false;
    DWORD code = STILL_ACTIVE;
};

}  // namespace

KP_API HANDLE kp_create_process(const char* program, const char* const* arguments, DWORD count, DWORD* process_id)
{
    if (!program || program[0] != '/' || (count > 0 && !arguments)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (DWORD i = 0; i < count; ++i) {
        if (!arguments[i]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        argv.push_back(const_cast<char*>(arguments[i]));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        SetLastError(kp_fs_error(error));
        return nullptr;
    }
    auto process = std::make_shared<KpProcess>(pid);
    try {
        std::thread([process] { process->collect(); }).detach();
    } catch (...) {
        process->collect();  // no thread to be had: wait here instead
    }
    if (process_id) *process_id = DWORD(pid);
    return kp_handle_create(process);
}

KP_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code)
{
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (process == GetCurrentProcess()) {
        *exit_code = STILL_ACTIVE;
        return 1;
    }
    auto object = kp_handle_as<KpProcess>(process);
    if (!object) return 0;
    *exit_code = object->exit_code();
    return 1;
}
