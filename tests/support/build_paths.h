// Paths of the build tree the tests need: the module, the host and kovra-mkroot built beside
// the test binary, and the source tree. They live in one source that the build generates, so that no
// test's compile line carries a path of the checkout.
#pragma once

const char* test_module_path();
const char* test_host_path();
const char* test_source_dir();
const char* test_mkroot_path();
