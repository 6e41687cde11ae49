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
        std::vector<SampleCtrlFile> list;
        for (const char* code : kSampleCharaCodes)
            list.push_back({std::string("rom/rob/ctrl_") + code + ".bin",
                            std::string("control script of the character ") + code + ": stands"});
        return list;
    }();
    return files;
}

}  // namespace datagen
