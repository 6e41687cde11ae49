// The control files of the sample root.
#include "tools/datagen/ctrl_writers.h"

namespace datagen {

Bytes sample_ctrl_file()
{
    // The run reason (status view word 0) to data address 0; on a button press (reason 0) the
    // script reads the newly pressed buttons (command 29) to address 4: with punch and guard
    // together (G 0x1, P 0x2) it throws (command 46: the grab motion, not mirrored, the throw
    // motion, no request flags, no side, no command bit), with kick and guard together (K 0x4,
    // G 0x1) it sets (command 2) a move of type 1 of the low attack, with any other press (a
    // button, or the
    // lever, whose newly pressed bits also run the scripts with reason 0) a move of type 1 of the
    // common attack motion.
    ScriptAssembler script;
    script.op(sop::pushi, 0).op(sop::pushi, int32_t(0u << 19 | 32u)).op(sop::pushi, 0x10002).op(sop::call_pse, 38);
    script.op(sop::pop, 0);
    script.op(sop::push, 0).op(sop::compi, 0).op(sop::jne, "@end");
    script.op(sop::pushi, 0x10000).op(sop::call_pse, 29).op(sop::pop, 4);
    script.op(sop::push, 4).op(sop::band_i, 3).op(sop::compi, 3).op(sop::jne, "@attack");
    script.op(sop::pushi, int32_t(kSampleGrabMotion)).op(sop::pushi, 0).op(sop::pushi, int32_t(kSampleThrowMotion));
    script.op(sop::pushi, 0).op(sop::pushi, 0).op(sop::pushi, 41).op(sop::pushi, 0x10006).op(sop::call_pse, 46);
    script.op(sop::pop, 8).op(sop::jump, "@end");
    script.label("@attack");
    script.op(sop::push, 4).op(sop::band_i, 0xF).op(sop::compi, 5).op(sop::jeq, "@low");
    script.op(sop::pushi, 1).op(sop::pushi, int32_t(kSampleAttackMotion)).op(sop::pushi, 0).op(sop::pushi, 0);
    script.op(sop::pushi, 0).op(sop::pushi, 5).op(sop::call_pse, 2);
    script.op(sop::jump, "@end");
    script.label("@low");
    script.op(sop::pushi, 1).op(sop::pushi, int32_t(kSampleLowAttackMotion)).op(sop::pushi, 0).op(sop::pushi, 0);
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
                            std::string("control script of the character ") + code + ": attacks on a button press (low on kick and guard), throws on punch and guard"});
        return list;
    }();
    return files;
}

}  // namespace datagen
