// Writers of the control files "rom/rob/ctrl_<file code>.bin": one compiled control script
// (the script-image layout of the script machine) per character.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/motion_writers.h"

namespace datagen {

// The sample control script: its main program ends at once, so a fighter under it stands.
Bytes sample_ctrl_file();

struct SampleCtrlFile {
    std::string path;  // "rom/rob/ctrl_<code>.bin", under the data path
    std::string what;
};
// One control file per character of the roster (the test row uses the first character's).
const std::vector<SampleCtrlFile>& sample_ctrl_files();

}  // namespace datagen
