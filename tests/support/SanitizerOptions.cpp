// The options every test program runs with under AddressSanitizer, built
// into the program so that they hold however it is started.
//
// Leaks are checked. The runtime's tracking of dynamically loaded TLS (Qt's
// image plugins pull in libraries that have some) misreads glibc's blocks on
// Debian 12 and crashes the leak check at exit, depending on the program's
// layout, so that tracking is off; those blocks are still reached through
// the threads' own TLS.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=1:intercept_tls_get_addr=0";
}
