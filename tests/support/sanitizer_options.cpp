// Options of the sanitizers' run-time for the test program.
//
// Many suites load the module, run it and unload it again, and the SDK threads of the test
// program have by then touched the module's thread-local data. At exit, LeakSanitizer's tracer
// walks every thread's dynamic TLS blocks, including those of the unloaded module, and the
// run-time of this compiler can fault on them ("Tracer caught signal 11") after every test has
// passed. Thread-local data holds no heap pointers in this code (a few counters and a stack
// range), so the leak check leaves TLS out of its roots.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() { return "use_tls=0"; }
