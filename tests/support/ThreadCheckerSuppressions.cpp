// Compiled into every test executable marked TSAN, so that ThreadSanitizer finds it at
// start-up. Debian's Qt is not built for the checker: a finished QThread signals its
// internal wait condition under a futex-based QMutex that the checker cannot see, so
// destroying a joined QThread looks like a race with that last signal. Only that
// Qt-internal pair is suppressed; races in our own code stay reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}
#endif
