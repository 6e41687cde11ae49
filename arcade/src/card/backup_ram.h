// The cabinet's backup memory: four named blocks, each the image of one record, read from
// "ram/BackupRam" + the block name once at start-up. Saves change the images; writes commit
// them in memory only (the files are never written back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One block of backup memory.
class BackupRamBase {
public:
    virtual ~BackupRamBase() = default;
    virtual uint8_t* data() = 0;
    virtual uint32_t size() const = 0;
    virtual int32_t read(int32_t read_flag) = 0;
    virtual int32_t write() = 0;
    virtual uint32_t is_write_pending() const;
    virtual int32_t erase() = 0;

    // The block's name and an all-zero image of the given size, state -1; nothing calls it.
    int32_t setup_base(const char* name, uint32_t size);
    // Copies a record into the image: 0, or -1 (with a message) when it is larger than the image.
    int32_t save(const void* record, uint32_t length);
    // Copies min(length, image size) bytes of the image out; the last read's result.
    int32_t load(void* record, uint32_t length) const;

    int32_t state() const { return state_; }
    const std::string& name() const { return name_; }

protected:
    std::vector<uint8_t> image_;
    int32_t state_ = -1;  // -1 not read or invalid, 0 clean, 1 dirty
    std::string name_;
    int32_t read_result_ = 0;
    uint32_t write_pending_ = 0;
};

// A block whose image is filled from a file of the data root.
class BackupRamFile : public BackupRamBase {
public:
    uint8_t* data() override { return image_.data(); }
    uint32_t size() const override { return static_cast<uint32_t>(image_.size()); }
    // Reads the file into the image; a missing or short file leaves zeros, a hard read error
    // zeroes the image and answers -1.
    int32_t read(int32_t read_flag) override;
    // Commits a dirty image (in memory): state back to clean, write pending cleared.
    int32_t write() override;
    // Writes size bytes of 0xFF over the block's file.
    int32_t erase() override;
    // Name, zeroed image of the given size and the file path; the addresses are not used.
    virtual int32_t setup(const char* name, int32_t read_flag, uint32_t address, uint32_t size, uint32_t mirror);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The four blocks in the order PrimaryData, CloseData, CalibData, MiscData.
struct BackupRamSet {
    uint8_t test_mode_start = 0;
    BackupRamFile primary;
    BackupRamFile close;
    BackupRamFile calib;
    BackupRamFile misc;
};

// The global set (null before create_backup_ram and after destroy_backup_ram).
BackupRamSet* get_backup_ram();
// Sets up the four blocks and reads them; true.
bool setup_backup_ram();
bool setup_backup_ram(BackupRamSet* set);
// Writes MiscData, CalibData, CloseData and PrimaryData (once per idle call).
void backup_write_all();
// Erases CloseData, CalibData, MiscData and PrimaryData; nothing calls it.
void backup_erase_all();

// Per-block access: load and save run on the block (-1 without a set), pending its flag.
int32_t backup_load_primary(void* record, uint32_t length);
int32_t backup_save_primary(const void* record, uint32_t length);
uint32_t backup_pending_primary();
int32_t backup_load_close(void* record, uint32_t length);
int32_t backup_save_close(const void* record, uint32_t length);
uint32_t backup_pending_close();
int32_t backup_load_calib(void* record, uint32_t length);
int32_t backup_save_calib(const void* record, uint32_t length);
uint32_t backup_pending_calib();
int32_t backup_load_misc(void* record, uint32_t length);
int32_t backup_save_misc(const void* record, uint32_t length);
uint32_t backup_pending_misc();

// The test-mode-start flag of the backup set (the command line's "-t" sets it to 1).
void backup_set_test_mode_start(uint8_t flag);
uint8_t backup_get_test_mode_start();

