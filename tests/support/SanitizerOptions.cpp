// Options every test program hands the address sanitizer.
//
// The leak checker's walk of the thread-local blocks of dynamically loaded
// modules crashes on this glibc once Qt's image plugins are loaded (it takes
// a slot that holds no block for one), which fails a passing test at exit
// depending only on how the program happens to be laid out. The walk is
// switched off: not scanning those blocks can only add leak reports, never
// hide one.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=1:intercept_tls_get_addr=0";
}
