#include "port/module_entry.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "ct/qel_ct.h"
#include "fw/prj/prj_assert.h"
#include "gs/qel_gs.h"
#include "port/app.h"
#include "port/data_init.h"
#include "port/file.h"
#include "port/game_systems.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "port/static_objects.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "port/platform_system.h"
#include "fw/prj/prj_fs.h"
#include "platform/kovra_fs.h"

FrameRecord* current_frame_record = nullptr;

namespace {

// The byte offset of the allocator interface inside the SDK shared state.
constexpr size_t kSharedStateAllocatorOffset = 0x130;
// Access flags the data archive is opened with.
constexpr uint32_t kArchiveAccessFlags = 0x40000000;

struct ModuleState {
    KOVRAAppModule* app = nullptr;
    MediaInterface* media = nullptr;
    // Until the start copies the host's: the bytes DC 00 03 2D 02 01 00 01, byte 0 first.
    uint64_t options = 0x010001022D0300DCull;
    bool home_console = false;
    bool direct_start = false;
    bool alt_start_button = false;
    bool boss_unlocked = false;
    bool suspended = false;
    bool started = false;
    char root_copy[kModulePathSize] = {};
    // Before the start the paths hold just their suffixes.
    char data_path[kModulePathSize] = "/kovra_data";
    char media_path[kModulePathSize] = "/kovra_media";
    char archive_path[kModulePathSize] = {};
    qel::sl::handle_t archive = 0;
    // Why the data archive was refused; null when it was taken or is not there.
    const char* archive_refusal = nullptr;
    bool data_error_printed = false;
};
ModuleState g_module;

// The allocator interface the host's shared state holds, or null on the module's own state.
qel::isl_allocator* shared_state_allocator(const void* system_block)
{
    const auto* record = static_cast<const qel::sl::library_record_t*>(system_block);
    if (!record || record->size != kSystemBlockSize || !record->shared_state) return nullptr;
    auto* state = static_cast<uint8_t*>(record->shared_state);
    return reinterpret_cast<qel::isl_allocator*>(state + kSharedStateAllocatorOffset);
}

// Why a file that is there could not be opened, from the error its open left: the system's
// reason, which a user can act on (a folder in the file's place, no right to read it).
const char* open_failure(const char* path, DWORD error)
{
    static char text[64];
    if (const std::string kind = prj::not_a_file_cause(path); !kind.empty()) {
        std::snprintf(text, sizeof text, "it cannot be opened: %s", kind.c_str());
        return text;
    }
    switch (error) {
    case ERROR_ACCESS_DENIED: return "it cannot be opened: access is denied";
    case ERROR_SHARING_VIOLATION: return "it cannot be opened: it is open without sharing its reading";
    case ERROR_FILENAME_EXCED_RANGE: return "it cannot be opened: its path is too long";
    default: break;
    }
    std::snprintf(text, sizeof text, "it cannot be opened: system error %u", unsigned(error));
    return text;
}

// Why the SDK refused the data archive at path: null when there is no such file (the data path
// then lies on disk), else what the archive's first bytes show.
const char* data_archive_refusal(const char* path)
{
    if (!qel::sl::file_exists(path)) return nullptr;
    const qel::sl::handle_t file = qel::sl::file_open(path);
    if (!file) return open_failure(path, GetLastError());
    uint8_t head[2048] = {};
    const int64_t size = qel::sl::file_size(file);
    const int64_t got = size > 0 ? qel::sl::file_read(file, head, uint32_t(size < 2048 ? size : 2048)) : 0;
    qel::sl::file_close(file);
    if (size <= 32 || got < 32) return "it is too short to be an archive";
    if (std::memcmp(head, "PARC", 4) != 0) return "it is not a PARC archive";
    const int64_t header = qel::sl::archive_header_size(head);
    if (header <= 0 || header > size) return "its header runs past the end of the file";
    return "its tables do not fit the archive";
}

// From the frame after a fatal data error: the module tells the host through the frame
// record, and prints the file and the reason once.
void report_data_error(FrameRecord* record)
{
    const char* path = platform_data_error_path();
    const char* reason = platform_data_error_reason();
    if (!g_module.data_error_printed) {
        prj::print("Fatal data error: %s: %s. The game stops.\n", path, reason);
        g_module.data_error_printed = true;
    }
    record->flags |= FRAME_FLAG_DATA_ERROR;
    bounded_copy(record->data_error_path, sizeof(record->data_error_path), path);
    bounded_copy(record->data_error_reason, sizeof(record->data_error_reason), reason);
}

}  // namespace

char* bounded_copy(char* dest, size_t size, const char* src)
{
    if (size == 0) return dest;
    size_t n = 0;
    while (n + 1 < size && src[n] != '\0') {
        dest[n] = src[n];
        ++n;
    }
    dest[n] = '\0';
    return dest;
}

char* bounded_append(char* dest, const char* src)
{
    size_t used = strnlen(dest, kModulePathSize);
    if (used >= kModulePathSize) return dest;
    bounded_copy(dest + used, kModulePathSize - used, src);
    return dest;
}

extern "C" __attribute__((visibility("default"))) int32_t module_start(uint64_t, HostRecord* record)
{
    // A start record without its system or collision block cannot be bound.
    if (!record || !record->system_block || !record->collision_block) return -1;

    qel::sl::print("<<<< Module Start Begin >>>>\n");
    if (record->callback_slot) *static_cast<ModuleFrameCallback*>(record->callback_slot) = module_frame_callback;

    const HRESULT bound = qel::sl::attach(static_cast<const qel::sl::library_record_t*>(record->system_block));

    alloc_handlers_set_first_use();
    module_heap_create();
    // Without its heap every allocation of the game fails, the first one inside the start-up
    // list: a start short of memory says so and ends here, with nothing to stop.
    if (!module_heap_exists()) {
        prj::print("module_start(): out of memory: %llu bytes were asked for the module heap and not given.\n",
                   static_cast<unsigned long long>(kModuleHeapSize));
        alloc_handlers_set_plain();
        qel::sl::detach();
        if (record->callback_slot) *static_cast<ModuleFrameCallback*>(record->callback_slot) = nullptr;
        return -1;
    }

    (void)qel::ct::bind(record->collision_block);
    (void)qel::gs::attach(record->graphics_block);

    g_module.media = record->media;
    g_module.options = record->options;
    const uint8_t presentation = static_cast<uint8_t>(record->options >> 40);
    const uint8_t byte7 = static_cast<uint8_t>(record->options >> 56);
    g_module.home_console = presentation != 0;
    g_module.direct_start = presentation == 2;
    g_module.alt_start_button = (byte7 & 0x0F) != 0;
    g_module.boss_unlocked = (byte7 & 0xF0) != 0;
    g_module.suspended = false;

    const char* root = record->root_path ? record->root_path : "";
    bounded_copy(g_module.root_copy, kModulePathSize, root);
    bounded_copy(g_module.data_path, kModulePathSize, root);
    bounded_append(g_module.data_path, "/kovra_data");
    bounded_copy(g_module.media_path, kModulePathSize, root);
    bounded_append(g_module.media_path, "/kovra_media");

    bounded_copy(g_module.archive_path, kModulePathSize, g_module.data_path);
    bounded_append(g_module.archive_path, ".par");
    // A root too long for the archive's path leaves every path cut, and a cut archive path
    // names some other file (or the root itself): the archive is refused by its own name
    // instead of looked for there.
    const bool root_fits = std::strlen(root) + sizeof("/kovra_data.par") <= kModulePathSize;
    // The allocator of the current shared state; null stands for the module's own.
    qel::isl_allocator* allocator = bound == S_OK ? shared_state_allocator(record->system_block) : nullptr;
    // What the archive's tables ask of the module heap is asked for the data archive.
    const ModuleHeapReading reading("kovra_data.par");
    if (root_fits)
        qel::sl::archive_load_from_file(&g_module.archive, g_module.archive_path, kArchiveAccessFlags, allocator,
                                        nullptr);
    platform_data_error_clear();
    g_module.data_error_printed = false;
    g_module.archive_refusal = g_module.archive ? nullptr
                               : root_fits      ? data_archive_refusal(g_module.archive_path)
                                                : "the root path is too long for the module's paths (259 bytes)";
    if (g_module.archive_refusal)
        prj::print("module_start(): the data archive '%s' was refused: %s.\n", g_module.archive_path,
                   g_module.archive_refusal);

    game_systems_create();
    // A data archive that is there but refused is the fatal data error naming it (as it lies
    // under the root) and why: otherwise the first file of the data path the boot asks for
    // would be named, missing, in its place.
    if (g_module.archive_refusal) {
        const char* asked = root_fits ? g_module.archive_path + std::strlen(g_module.root_copy) : "kovra_data.par";
        if (*asked == '/') ++asked;
        char reason[kModulePathSize];
        bounded_copy(reason, sizeof reason, "refused: ");
        bounded_append(reason, g_module.archive_refusal);
        file_fatal_data_error(asked, reason);
    }

    g_module.app = new KOVRAAppModule();
    g_module.started = true;

    int32_t result = 0;
    if (!g_module.app->init()) {
        prj::print("Error during initialization. Exiting.\n");
        result = -1;
    } else {
        while (!g_module.app->ready()) {
        }
    }

    init_shader_table();
    data_init_start();

    qel::sl::print("<<<< Module Start End >>>>\n");
    return result;
}

extern "C" __attribute__((visibility("default"))) int32_t module_stop()
{
    // Without a start, or after a stop, there is nothing to take down.
    if (!g_module.started) return 0;

    qel::sl::print("<<<< Module Stop Begin >>>>\n");
    if (!g_module.app->shutdown()) prj::print("Error during shutdown.  Exiting.\n");
    delete g_module.app;
    g_module.app = nullptr;

    // The objects built at load outlive the stop: what they hold of the module heap or the GL
    // context goes back now, while both exist, so that their destructors at unload touch nothing.
    static_objects_release();

    game_systems_destroy();

    qel::sl::archive_release(g_module.archive);
    g_module.archive = 0;
    g_module.archive_refusal = nullptr;
    platform_data_error_clear();

    g_module.media = nullptr;

    qel::gs::detach();
    qel::ct::unbind();

    module_heap_destroy();
    alloc_handlers_set_plain();

    qel::sl::detach();
    g_module.started = false;
    g_module.suspended = false;
    // The start's option word goes with the stop: the next start reads its own.
    g_module.options = 0;
    g_module.home_console = g_module.direct_start = false;
    g_module.alt_start_button = g_module.boss_unlocked = false;
    current_frame_record = nullptr;

    qel::sl::print("<<<< Module Stop End >>>>\n");
    return 0;
}

int32_t module_frame_callback(uint64_t code, FrameRecord* record)
{
    if (code != kFrameCallbackCode) return -1;
    // Frames outside start and stop, or without a record, have nothing to run.
    if (!g_module.started || !record) return -1;

    KtglContext* gl = ktgl_get_context();
    current_frame_record = record;

    UserSettings* settings = get_user_settings();
    if (settings && settings->bgm_volume != static_cast<int32_t>(record->volume)) {
        UserSettings changed = *settings;
        changed.se_volume = changed.bgm_volume = record->volume;
        set_user_sound_settings(&changed);
    }

    int32_t result = 0;
    if (platform_data_error_path()) {
        // A fatal data error: no more game work is scheduled; the host is told every frame.
        report_data_error(record);
    } else if (record->flags & FRAME_FLAG_SUSPENDED) {
        if (!g_module.suspended) {
            pause_sound_all(true);
            g_module.suspended = true;
        }
        idle_sound();
    } else {
        if (g_module.suspended) {
            pause_sound_all(false);
            g_module.suspended = false;
        }
        if (gl) gl->device_context = record->device_context;
        if (g_module.app->poll()) {
            g_module.app->begin_frame();
            // A fatal data error in the frame's game work: nothing of it is drawn (a draw
            // without what the file would have given fails once per draw call).
            ask_missing_shader_archive();
            if (!platform_data_error_path()) g_module.app->draw();
            g_module.app->end_frame();
        } else {
            result = -1;
        }
        if (gl) gl->device_context = nullptr;
        if (platform_data_error_path()) report_data_error(record);
    }

    record->display_target = gl ? gl->display_target : 0;
    record->result = result;
    current_frame_record = nullptr;
    return result;
}

int32_t DllMain(void*, uint32_t, void*) { return 1; }

void report_score_to_host(uint8_t chara, uint8_t stage)
{
    if (!g_module.home_console || !current_frame_record) return;
    current_frame_record->flags |= FRAME_FLAG_RESULT_REPORT;
    current_frame_record->report_chara = chara;
    current_frame_record->report_stage = stage;
}

void report_chara_to_host(uint8_t chara)
{
    if (!g_module.home_console || !current_frame_record) return;
    current_frame_record->flags |= FRAME_FLAG_CHARA_CHOSEN;
    current_frame_record->report_chara = chara;
}

MediaInterface* module_media_interface() { return g_module.media; }
uint64_t module_option_word() { return g_module.options; }
bool module_option_home_console() { return g_module.home_console; }
bool module_option_direct_start() { return g_module.direct_start; }
bool module_option_alt_start_button() { return g_module.alt_start_button; }
bool module_option_boss_unlocked() { return g_module.boss_unlocked; }
const char* module_root_copy() { return g_module.root_copy; }
const char* module_data_path() { return g_module.data_path; }
const char* module_media_path() { return g_module.media_path; }
const char* module_archive_path() { return g_module.archive_path; }
uint32_t module_archive_handle() { return g_module.archive; }
const char* module_archive_refusal() { return g_module.archive_refusal; }
bool module_is_suspended() { return g_module.suspended; }
KOVRAAppModule* module_application() { return g_module.app; }
