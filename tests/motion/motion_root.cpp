// A temporary root with the motion system's files.
#include "tests/motion/motion_root.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kovra_platform.h"
#include "tests/support/boot_root.h"

MotionRoot::MotionRoot()
{
    char pattern[] = "/tmp/kovra_motion_XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "/tmp/kovra_motion";
    library_ = std::make_unique<DefaultLibraryUp>();
}

MotionRoot::~MotionRoot()
{
    module_.stop();
    library_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void MotionRoot::put(const std::string& path, const datagen::Bytes& bytes) const
{
    const std::filesystem::path file = std::filesystem::path(dir_) / "kovra_data" / path;
    std::filesystem::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void MotionRoot::put_sample_files() const
{
    for (const datagen::SampleMotionFile& file : datagen::kSampleMotionFiles) put(file.path, file.write());
}

bool MotionRoot::start()
{
    if (!library_->ok) return false;
    const bool started = module_.start(dir_) == 0 && file_layer() != nullptr;
    output();
    return started;
}

void MotionRoot::pass() { BootModule::file_pass(); }

std::string MotionRoot::output()
{
    std::string s(kp_debug_output_size(), '\0');
    s.resize(kp_debug_output_copy(s.data(), s.size() + 1));
    kp_debug_output_clear();
    return s;
}
