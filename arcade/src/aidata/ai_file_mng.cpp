// The AI file manager: the AI files queued for the coming match, their loads through the game
// file layer, and the restore of each completed load into the brain that asked for it.
#include "arcade/src/aidata/ai_file_mng.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <new>
#include <sstream>
#include <string>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/aidata/ai_data_record.h"
#include "arcade/src/aidata/ai_text_file.h"
#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/card/system_layer.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fs.h"
#include "fw/prj/prj_properties.h"
#include "port/file.h"

namespace {

AiFileMng* g_mng;

}  // namespace

std::string ai_file_path(int32_t mode, int32_t number, int32_t digits)
{
    std::string path;
    if (mode == 0) {
        sys_get_base_path(path);
        path += "dev_ram/rob_ai/";
    } else if (mode == 1) {
        path = "rom/rob_ai/";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "ai_data_%0*d.txt", digits, number);
    return path + text;
}

void AiFile::restore(void* entry, void* data)
{
    AiFile* f = static_cast<AiFile*>(entry);
    if (f) f->restore_bytes(static_cast<const uint8_t*>(data), f->file.get_size());
}

void AiFile::restore_bytes(const uint8_t* bytes, uint64_t n)
{
    if (!brain) return;
    AiBrain* b = brain;
    b->reset_learned();
    if (!bytes) n = 0;
    if (n >= 9 && std::memcmp(bytes, "#AIFTEXT", 8) == 0) {
        Properties store;
        // A text whose pairs the module heap cannot give is not taken, as one not read.
        if (!store.load(reinterpret_cast<const char*>(bytes), size_t(n))) {
            prj::print("%s: too large for the module heap: %llu bytes needed, not read\n", path.c_str(),
                       static_cast<unsigned long long>(store.refused_bytes()));
            pending = false;
            return;
        }
        ai_file_check_text(&store, path);
        ai_file_read_text(b, &store);
        b->loaded_file = uint32_t(number);
    } else if (n < 5) {
        b->loaded_file = uint32_t(number);
    } else {
        uint32_t first;
        std::memcpy(&first, bytes, sizeof(first));
        if (first != 0x06100500u) {
            // Content shorter than a record is a failed restore: nothing is read past its end.
            if (n >= uint64_t(kAiDataRecordSize) && b->load_record(bytes))
                b->loaded_file = uint32_t(number);
            else
                prj::print("WARNING: %s restore failed\n", path.c_str());
        }
    }
    pending = false;
}

bool AiFile::save()
{
    if (!brain) return true;
    prj::print("* AiFile save:%s\n", path.c_str());
    std::string dir;
    sys_get_base_path(dir);
    prj::fs_make_dirs(dir + "dev_ram/rob_ai/");
    std::string bytes;
    if (path.find(".bin") == std::string::npos) {
        Properties store;
        ai_file_write_text(brain, &store);
        std::ostringstream out;
        out << "#AIFTEXT\n";
        store.store(out, " for rob_ai_file");
        bytes = out.str();
    } else {
        void* record = ai_data_static_record();
        ai_data_serialize(brain, record, 0, 21);
        bytes.assign(static_cast<const char*>(record), size_t(kAiDataRecordSize));
    }
    // Written beside the file and renamed over it when whole: a save that fails (a full disk)
    // leaves the old file as it was, is told with its cause and stays pending. A temporary file
    // that cannot be made is named with its cause.
    prj::WriteFailure failure;
    const int32_t result = prj::write_bytes_beside(path, true, bytes.data(), bytes.size(), &failure);
    if (result == prj::kWriteNotOpened) {
        prj::print("ERROR: can't open %s\n", path.c_str());
        if (failure.name != path) prj::print("%s: %s\n", failure.name.c_str(), failure.cause.c_str());
        return false;
    }
    if (result != prj::kWrittenWhole) {
        prj::print("ERROR: can't write %s: %s\n", path.c_str(), failure.cause.c_str());
        return false;
    }
    pending = false;
    return true;
}

bool AiFileMng::request_all()
{
    bool all = true;
    for (AiFile& f : files) {
        if (!f.brain) {
            all = false;
            continue;
        }
        f.file.close(false);
        // A file that cannot be found or read is reported by the file layer and restores
        // nothing: the brain keeps what its set-up gave it, and the game goes on.
        f.file.set_optional(true);
        if (!f.file.load_file(f.path.c_str(), 1)) {
            all = false;
            continue;
        }
        f.file.set_callback(kFileCallbackFinished, &AiFile::restore, &f);
    }
    return all;
}

bool AiFileMng::loading() const
{
    for (const AiFile& f : files)
        if (f.file.is_busy()) return true;
    return false;
}

void AiFileMng::release_all()
{
    for (AiFile& f : files) f.file.close(false);
}

void AiFileMng::clear()
{
    release_all();
    files.clear();
}

bool AiFileMng::any_pending() const
{
    for (const AiFile& f : files)
        if (f.pending) return true;
    return false;
}

void AiFileMng::exec_all()
{
    for (AiFile& f : files) f.file.exec_load();
}

bool AiFileMng::save_all()
{
    bool all = true;
    for (AiFile& f : files) all = f.save() && all;
    return all;
}

void create_ai_file_mng() { g_mng = new (std::nothrow) AiFileMng; }

void destroy_ai_file_mng()
{
    delete g_mng;
    g_mng = nullptr;
}

void AiFileMng::add_file(AiBrain* brain, const char* path)
{
    if (path) add(brain, path, -1);
}

void AiFileMng::add_number(int32_t mode, AiBrain* brain, int32_t number)
{
    add(brain, ai_file_path(mode, number, number < 1000 ? 3 : 4), number);
}

// Without a manager every operation is neutral.
void ai_file_load_into(int32_t mode, AiBrain* brain, int32_t number)
{
    if (g_mng) g_mng->add_number(mode, brain, number);
}
void ai_file_add_path(AiBrain* brain, const char* path, AiFileMng* manager)
{
    if (AiFileMng* m = manager ? manager : g_mng) m->add_file(brain, path);
}
void ai_file_mng_clear()
{
    if (g_mng) g_mng->clear();
}
bool ai_file_mng_request() { return g_mng ? g_mng->request_all() : false; }
bool ai_file_mng_loading() { return g_mng && g_mng->loading(); }
void ai_file_mng_release()
{
    if (g_mng) g_mng->release_all();
}
bool ai_file_mng_forward5() { return g_mng && g_mng->any_pending(); }
void ai_file_mng_debug_a()
{
    if (g_mng) g_mng->exec_all();
}
bool ai_file_mng_debug_b() { return g_mng && g_mng->save_all(); }
int32_t ai_file_mng_count() { return g_mng ? int32_t(g_mng->files.size()) : 0; }
