// The options every test program's AddressSanitizer starts with; an
// ASAN_OPTIONS in the environment comes after them and wins.
//
// Leak checks leave out the dynamic TLS of libraries loaded later (Qt's
// image plugins): with glibc 2.36, GCC 12's sanitizer runtime records bogus
// blocks there and its leak check then crashes at exit.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=1:intercept_tls_get_addr=0";
}
