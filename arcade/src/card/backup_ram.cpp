/*
 * Keeps four blocks of backup memory as images in RAM, each filled from its own file under the
 * data root. The set is created first, then set up, which names, sizes and reads the blocks; from
 * then on the per-block load and save functions copy records out of and into the images. A save
 * marks its block as pending, and a write pass later marks it clean again without touching a file.
 * Without a set, the per-block functions fall back to -1 or 0 instead of failing.
 */
#include "arcade/src/card/backup_ram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "arcade/src/card/card_systems.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_fs.h"
#include "platform/kovra_fs.h"
#include "port/port_stubs.h"

namespace {

BackupRamSet* g_backup_ram = nullptr;

}  // namespace

uint32_t BackupRamBase::is_write_pending() const { return write_pending_; }

int32_t BackupRamBase::setup_base(const char* name, uint32_t size)
{
    name_ = name;
    image_.assign(size, 0);
    state_ = -1;
    return 0;
}

// An oversized record is refused before anything changes, so image, state and pending flag stay as
// they were. A shorter record replaces only the first bytes of the image, and the tail keeps what
// it held.
int32_t BackupRamBase::save(const void* record, uint32_t length)
{
    const auto image_size = static_cast<uint32_t>(image_.size());
    if (length > image_size) {
        prj::print("Error:%s: data size too large(%u > %u) for [%s]\n", "BackupRamBase::save", length, image_size,
                   name_.c_str());
        return -1;
    }
    // Set even when the record proves unchanged: the flag tells that a save was asked for, state_
    // 1 that the image was taken over from a record. write() clears the flag in both cases.
    write_pending_ = 1;
    // A clean block that already holds the record stays clean.
    if (state_ == 0 && (length == 0 || std::memcmp(image_.data(), record, length) == 0)) return 0;
    if (length) std::memcpy(image_.data(), record, length);
    state_ = 1;
    return 0;
}

// The copy happens even after a hard read error and then delivers zeros along with -1, so callers
// have to test the result, not the bytes. Only read() sets that result; a later save leaves it as
// it is.
int32_t BackupRamBase::load(void* record, uint32_t length) const
{
    const auto count = length < image_.size() ? length : static_cast<uint32_t>(image_.size());
    if (count) std::memcpy(record, image_.data(), count);
    return read_result_;
}

int32_t BackupRamFile::setup(const char* name, int32_t, uint32_t, uint32_t size, uint32_t)
{
    setup_base(name, size);
    // Uses name_, so setup_base has to run first.
    path_ = get_data_root_string() + "ram/BackupRam" + name_;
    return 0;
}

int32_t BackupRamFile::read(int32_t)
{
    state_ = -1;
    prj::print("sys_kt backup [%s] read... ", name_.c_str());
    // Shared with other readers and writers, as the system's stream opens it. Only a file
    // opens: a FIFO at the name would stop the start.
    std::FILE* file = kp_crt_fsopen(path_.c_str(), "rb");
    // errno is taken at once, before a later library call can change it.
    const int open_error = file ? 0 : errno;
    bool hard_error = false;
    int read_error = 0;
    if (file) {
        // A short file leaves the rest of the image as it is (zero after the set-up).
        if (!image_.empty()) (void)std::fread(image_.data(), 1, image_.size(), file);
        hard_error = std::ferror(file) != 0;
        // Taken before fclose, which may set errno itself; the value counts only when hard_error
        // is set.
        read_error = errno;
        std::fclose(file);
    }
    if (hard_error) {
        prj::print("failed.(%d)\n", -1);
        prj::print("%s: it cannot be read: %s\n", path_.c_str(), prj::file_failure_cause(path_.c_str(), read_error).c_str());
        // Drops whatever part was read before the error, so no half-filled record is handed out.
        std::memset(image_.data(), 0, image_.size());
        read_result_ = -1;
    } else {
        // A missing file also ends here, with a zero image after the set-up. The version check in
        // load_backup_records then finds 0 in PrimaryData and resets the records.
        prj::print("success.\n");
        // No file is a fresh block; something else at the name reads the same, and is named.
        if (open_error != 0 && open_error != ENOENT)
            prj::print("%s: it cannot be opened: %s\n", path_.c_str(),
                       prj::file_failure_cause(path_.c_str(), open_error).c_str());
        state_ = 0;
        read_result_ = 0;
    }
    return read_result_;
}

int32_t BackupRamFile::write()
{
    // Only a dirty block reports a write. A block in state -1 stays at -1, though its pending flag
    // is cleared below.
    if (state_ == 1) {
        prj::print("sys_kt backup [%s] write... ", name_.c_str());
        prj::print("success.\n");
        state_ = 0;
    }
    write_pending_ = 0;
    return 0;
}

// Changes the file alone: image, state and pending flag stay, so the 0xFF bytes show up only after
// the next read().
int32_t BackupRamFile::erase()
{
    if (FILE* file = kp_crt_fsopen(path_.c_str(), "wb")) {
        const std::vector<uint8_t> ones(image_.size(), 0xFF);
        if (!ones.empty()) (void)std::fwrite(ones.data(), 1, ones.size(), file);
        std::fclose(file);
    }
    return 0;
}

void create_backup_ram()
{
    // A second call keeps the existing set; a failed allocation leaves the pointer null.
    if (!g_backup_ram) g_backup_ram = new (std::nothrow) BackupRamSet;
}

void destroy_backup_ram()
{
    delete g_backup_ram;
    g_backup_ram = nullptr;
}

BackupRamSet* get_backup_ram() { return g_backup_ram; }

bool setup_backup_ram(BackupRamSet* set)
{
    if (!set) return false;
    bool ok = set->primary.setup("PrimaryData", 1, 4096, 32, 4352) >= 0;
    // The set-up call stands before "&& ok" so that it runs even when an earlier block failed; the
    // other way round, the short circuit would leave this block without name and image.
    ok = set->close.setup("CloseData", 0, 4160, 32, 4416) >= 0 && ok;
    ok = set->calib.setup("CalibData", 0, 4224, 64, 4480) >= 0 && ok;
    ok = set->misc.setup("MiscData", 0, 0xC000, 0x10000, 0x1C000) >= 0 && ok;
    // The read results do not enter the return value; a failed read shows later, as the -1 of that
    // block's load.
    set->primary.read(1);
    set->close.read(0);
    set->calib.read(0);
    set->misc.read(0);
    return ok;
}

bool setup_backup_ram() { return setup_backup_ram(g_backup_ram); }

void backup_write_all()
{
    if (!g_backup_ram) return;
    g_backup_ram->misc.write();
    g_backup_ram->calib.write();
    g_backup_ram->close.write();
    g_backup_ram->primary.write();
}

void backup_erase_all()
{
    if (!g_backup_ram) return;
    g_backup_ram->close.erase();
    g_backup_ram->calib.erase();
    g_backup_ram->misc.erase();
    g_backup_ram->primary.erase();
}

namespace {

// Turns a member pointer into the block of the global set, so one load, save and pending helper
// serves the four blocks.
BackupRamFile* block(BackupRamFile BackupRamSet::*member) { return g_backup_ram ? &(g_backup_ram->*member) : nullptr; }

int32_t load_block(BackupRamFile BackupRamSet::*member, void* record, uint32_t length)
{
    BackupRamFile* b = block(member);
    return b ? b->load(record, length) : -1;
}

int32_t save_block(BackupRamFile BackupRamSet::*member, const void* record, uint32_t length)
{
    BackupRamFile* b = block(member);
    return b ? b->save(record, length) : -1;
}

uint32_t pending_block(BackupRamFile BackupRamSet::*member)
{
    BackupRamFile* b = block(member);
    return b ? b->is_write_pending() : 0;
}

}  // namespace

int32_t backup_load_primary(void* record, uint32_t length) { return load_block(&BackupRamSet::primary, record, length); }
int32_t backup_save_primary(const void* record, uint32_t length)
{
    return save_block(&BackupRamSet::primary, record, length);
}
uint32_t backup_pending_primary() { return pending_block(&BackupRamSet::primary); }
int32_t backup_load_close(void* record, uint32_t length) { return load_block(&BackupRamSet::close, record, length); }
int32_t backup_save_close(const void* record, uint32_t length) { return save_block(&BackupRamSet::close, record, length); }
uint32_t backup_pending_close() { return pending_block(&BackupRamSet::close); }
int32_t backup_load_calib(void* record, uint32_t length) { return load_block(&BackupRamSet::calib, record, length); }
int32_t backup_save_calib(const void* record, uint32_t length) { return save_block(&BackupRamSet::calib, record, length); }
uint32_t backup_pending_calib() { return pending_block(&BackupRamSet::calib); }
int32_t backup_load_misc(void* record, uint32_t length) { return load_block(&BackupRamSet::misc, record, length); }
int32_t backup_save_misc(const void* record, uint32_t length) { return save_block(&BackupRamSet::misc, record, length); }
uint32_t backup_pending_misc() { return pending_block(&BackupRamSet::misc); }

void backup_set_test_mode_start(uint8_t flag)
{
    // Without a set the flag is dropped, so create_backup_ram has to come before this call.
    if (g_backup_ram) g_backup_ram->test_mode_start = flag;
}

uint8_t backup_get_test_mode_start() { return g_backup_ram ? g_backup_ram->test_mode_start : 0; }
