// The control files of the sample root.
#include "tools/datagen/ctrl_writers.h"

namespace datagen {

Bytes sample_ctrl_file()
{
    ScriptAssembler script;
    script.op(sop::halt);
    return script.image();
}

const std::vector<SampleCtrlFile>& sample_ctrl_files()
{
    static const std::vector<SampleCtrlFile> files = [] {
        // The file codes of roster rows 0 to 20 but the test row 19.
        static const char* const kCodes[] = {"TOR", "NEK", "HOV", "OGU", "QIL", "LIK", "PEM", "RIS", "CIM", "BRE",
                                             "YNN", "WEK", "ILR", "FNC", "ZED", "SUV", "ROK", "BNR", "GUL", "VXL"};
        std::vector<SampleCtrlFile> list;
        for (const char* code : kCodes)
            list.push_back({std::string("rom/rob/ctrl_") + code + ".bin",
                            std::string("control script of the character ") + code + ": stands"});
        return list;
    }();
    return files;
}

}  // namespace datagen
