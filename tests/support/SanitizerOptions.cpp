// Options every program of a sanitizer build hands the sanitizers: the
// tests, the fuzz targets and the programs the tests start (the build adds
// this file and the generated leak list to every executable).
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

// The leak list, tests/support/lsan.supp, as the build embeds it.
extern const char* const pwLeakSuppressions;

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return pwLeakSuppressions;
}

#if defined(__SANITIZE_THREAD__)
#define PW_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PW_TEST_TSAN 1
#endif
#endif

#ifdef PW_TEST_TSAN
// ThreadSanitizer sees Qt's pthread calls and waits, but not Qt's own locks
// (QMutex, QSemaphore and the event queue wait on futexes) nor its atomics
// (the counts of implicitly shared data), since Qt is not built with it:
// every hand-over inside Qt (its thread pool's tasks, its network thread,
// a QThread's end) would read as a race. The reads and writes that
// uninstrumented libraries make through the runtime's interceptors (their
// allocations, frees and memory copies) are left unchecked; their locks and
// waits still count, and every read and write our own code makes is
// checked. No report is suppressed.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "second_deadlock_stack=1:ignore_noninstrumented_modules=1";
}
#endif
