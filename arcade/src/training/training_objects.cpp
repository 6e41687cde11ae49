// The objects of the training mode that live from module load to unload.
#include "arcade/src/training/training_systems.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmn_2d.h"
#include "arcade/src/training/trn_input_hist.h"
#include "arcade/src/training/trn_state_ctrl.h"

void static_objects_training()
{
    static_objects_trn_input_hist();
    static_objects_trn_cmn_2d();
    static_objects_training_tasks();
    static_objects_trn_state_ctrl();
    static_objects_trn_cmd_text();
}
