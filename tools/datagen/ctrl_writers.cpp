// The control files of the sample root.
#include "tools/datagen/ctrl_writers.h"

namespace datagen {

Bytes sample_ctrl_file()
{
    // The run reason (status view word 0) to data address 0; on a button press (reason 0) the
    // script sets (command 2) a move of type 1: the common attack motion.
    ScriptAssembler script;
    script.op(sop::pushi, 0).op(sop::pushi, int32_t(0u << 19 | 32u)).op(sop::pushi, 0x10002).op(sop::call_pse, 38);
    script.op(sop::pop, 0);
    script.op(sop::push, 0).op(sop::compi, 0).op(sop::jne, "@end");
    script.op(sop::pushi, 1).op(sop::pushi, int32_t(kSampleAttackMotion)).op(sop::pushi, 0).op(sop::pushi, 0);
    script.op(sop::pushi, 0).op(sop::pushi, 5).op(sop::call_pse, 2);
    script.label("@end").op(sop::halt);
    return script.image();
}

const std::vector<SampleCtrlFile>& sample_ctrl_files()
{
    static const std::vector<SampleCtrlFile> files = [] {
        std::vector<SampleCtrlFile> list;
        for (const char* code : kSampleCharaCodes)
            list.push_back({std::string("rom/rob/ctrl_") + code + ".bin",
                            std::string("control script of the character ") + code + ": attacks on a button press"});
        return list;
    }();
    return files;
}

}  // namespace datagen
