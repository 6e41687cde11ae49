// Paths of the build tree the tests need: the module, the host and kovra-mkroot built beside
// the test binary, and the source tree. They live in one source that the build generates, so that no
// test's compile line carries a path of the checkout.
#pragma once

const char* test_module_path();
const char* test_host_path();
// The module and host that whole runs play (the host tests' sessions and kovra-host runs): in the
// sanitizer tree the same configuration built without the sanitizers, at a third of the time (the
// unit suites and the module code linked into the tests keep every check); elsewhere, and with
// -DKOVRA_PLAIN_RUNS=OFF, the two above.
const char* test_run_module_path();
const char* test_run_host_path();
const char* test_source_dir();
const char* test_mkroot_path();
// The tests' own module (tests/support/stub_module.cpp): no frame callback, or a frame that never
// returns, by the option word.
const char* test_stub_module_path();
// The sample root the build writes with kovra-mkroot (see sample_root_copy.h).
const char* test_sample_root_path();
