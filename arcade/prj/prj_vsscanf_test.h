// The load-time self-tests of the scanf family (8-bit and 16-bit). They run once while the
// module's static objects are constructed (developer configuration) and report failures
// only, through the self-test harness.
#pragma once

namespace prj {

// Runs both self-tests again.
void run_vsscanf_self_tests();

}  // namespace prj

// Constructs the two scan self-test objects at load (developer configuration).
void static_objects_prj_vsscanf();
