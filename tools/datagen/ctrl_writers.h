// Writers of the control files "rom/rob/ctrl_<file code>.bin": one compiled control script
// (the script-image layout of the script machine) per character.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/motion_writers.h"

namespace datagen {

// The sample control script: on a button press it starts the common attack motion, on punch and
// guard together the throw; else it ends.
Bytes sample_ctrl_file();

struct SampleCtrlFile {
    std::string path;  // "rom/rob/ctrl_<code>.bin", under the data path
    std::string what;
};
// The characters' file codes in upper case: ids 0 to 18, then row 20's (the test row 19 has
// none of its own).
inline constexpr const char* kSampleCharaCodes[20] = {"TOR", "NEK", "HOV", "OGU", "QIL", "LIK", "PEM",
                                                      "RIS", "CIM", "BRE", "YNN", "WEK", "ILR", "FNC",
                                                      "ZED", "SUV", "ROK", "BNR", "GUL", "VXL"};

// One control file per character of the roster (the test row uses the first character's).
const std::vector<SampleCtrlFile>& sample_ctrl_files();

}  // namespace datagen
