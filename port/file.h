// The game file layer: requests for game files, read in the background. A game system embeds
// a File, loads it, polls it every frame until the data is there, uses it and closes it; the
// layer keeps the requests in flight in one list and advances them from ctrl_file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/farc.h"

using FileCallback = void (*)(void* user, void* data);

// Request kinds, states and data sources.
constexpr int32_t kFileKindNone = 0;
constexpr int32_t kFileKindRead = 1;
constexpr int32_t kFileKindWrite = 2;
constexpr int32_t kFileStateIdle = 0;
constexpr int32_t kFileStateOpen = 1;
constexpr int32_t kFileStateAlloc = 2;
constexpr int32_t kFileStateReading = 3;
constexpr int32_t kFileStateFinishing = 4;
constexpr int32_t kFileStateDone = 5;
constexpr int32_t kFileStateClosed = 6;
constexpr int32_t kFileStateMember = 7;  // 7 to 14: the archive member steps
constexpr int32_t kFileStateFailed = 15;
constexpr uint32_t kFileAllocRuntime = 2;  // the C runtime heap; any other kind is the module heap's
constexpr uint64_t kFileSector = 2048;     // buffers and reads are multiples of this

// Callback indexes.
constexpr int kFileCallbackFinished = 0;
constexpr int kFileCallbackReleased = 1;
constexpr int kFileCallbackPiece = 2;

// One game file request.
struct File {
    int32_t kind;
    int32_t priority;
    int32_t state;
    char* archive_name;  // owned; null for a plain file
    char* name;          // owned; member name or relative path
    char* path;          // owned; resolved full path of a plain file
    uint32_t alloc_kind;
    FileCallback callback[3];
    void* callback_user[3];
    uint32_t source;  // 0 the file, 3 the resident cache
    uint32_t fd;      // file platform descriptor, 0 none
    uint64_t size;
    void* data;
    uint64_t user_size;
    uint64_t full_size;
    uint8_t prefetch;
    uint8_t whole_archive;
    // The owner reads a file that may be missing (a loader with its own answer for it): a failure
    // ends this request in state 15 and the layer goes on, as for a prefetch. Kept across loads.
    uint8_t optional;
    // The buffer could not be had and "can't allocate memory" was said: it is said once a load.
    uint8_t memory_refused;

    // Constant: a File may be a global that the load pass reaches.
    constexpr File()
        : kind(kFileKindNone), priority(3), state(kFileStateClosed), archive_name(nullptr), name(nullptr),
          path(nullptr), alloc_kind(0), callback{}, callback_user{}, source(0), fd(0), size(0), data(nullptr),
          user_size(0), full_size(0), prefetch(0), whole_archive(0), optional(0), memory_refused(0)
    {
    }
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool load(const char* archive, const char* name, uint32_t alloc_kind, bool whole_archive, bool prefetch);
    bool load_file(const char* name, uint32_t alloc_kind);
    // Write requests are refused: this layer performs no writes.
    bool attach_memory(const char* name, void* data, uint64_t size);
    void set_callback(int index, FileCallback function, void* user);
    void set_user_size(uint64_t size) { user_size = size; }
    void set_priority(int32_t value) { priority = value; }
    void set_optional(bool value) { optional = value ? 1 : 0; }
    int32_t get_priority() const { return priority; }
    int32_t get_kind() const { return kind; }
    const char* get_name() const { return name; }
    const char* get_archive_name() const { return archive_name; }
    uint64_t get_full_size() const { return full_size; }
    void* get_data() const { return state == kFileStateDone ? data : nullptr; }
    uint64_t get_size() const { return state == kFileStateDone ? size : 0; }
    bool is_busy() const;
    bool is_idle() const { return state == kFileStateIdle || state == kFileStateClosed; }
    bool is_waiting() const;
    void wait();
    void close(bool compact);
    void release(bool compact);
    void discard();

    // One step of a read request; false when there is nothing to do.
    bool exec_load();
    // The write step of the control pass; true when it counts as serviced.
    bool service_write();
    bool exec_open();
    // False when no buffer could be had ("can't allocate memory", once a load).
    bool exec_malloc();
    bool exec_wait();
    // The failure rule: state 15, and unless a prefetch or an optional request, the whole layer
    // stops: every other request in flight ends failed and gives back its buffer, and the
    // platform is told which file (`what`, or the request's own archive and name) and why.
    void fail(const char* reason, const char* what = nullptr);
    // The file as the game asked for it: "archive:member", or the relative path.
    std::string asked_path() const;

    // Ends a request in flight as failed: its descriptor closed, its buffer returned (the
    // layer's stop does it to every request in flight).
    void abandon();

private:
    void free_names();
    void free_data();
};

// The one record of the layer.
struct FileLayer {
    std::vector<File*> list;
    int32_t last_frame;
    uint8_t list_closed;
    File archive;    // reads the currently open archive
    FarcList index;  // of the currently open archive
    uint8_t whole_archive;
    uint8_t queue_archive;
    uint8_t close_archive;
    FarcStream stream;
    uint32_t default_source;
    uint8_t stopped;
};

// The layer, null before file_system_init and after the last file_system_term.
FileLayer* file_layer();

// Constructs the layer's own request at load; module_stop closes it again.
void static_objects_file();
void static_objects_release_file();

// Creates the file layer (reference-counted).
void file_system_init();
// Releases one reference; the last destroys the layer.
void file_system_term();
// The once-per-frame control pass.
void ctrl_file();
// The fatal data error: a data file the game cannot go on without is missing, unreadable or
// refused by its loader. The layer stops (every request in flight ends failed and gives back
// its buffer), and the platform is told the file as the game asked for it and the reason.
void file_fatal_data_error(const char* asked, const char* reason);
// The fatal data error of a file refused because the module heap cannot give what it sizes:
// "refused: too large for the module heap: N bytes needed".
void file_fatal_too_large(const char* asked, uint64_t bytes);
// A file the game needs that a loader found missing before asking for it: asked of the layer
// now, which reports it as it reports every missing file (the fatal data error, its reason
// saying where it was looked for).
void file_report_missing(const char* path);
// True when the path names a file under one of the roots; a leading "./" is ignored.
bool file_exists(const char* path);
// The root of that index: 0 the data path, 1 the media path, else null.
const char* get_data_dir(int index);
void file_set_option(bool flag);
void file_request_archive_close();
void file_set_default_source(uint32_t source);
