// Compiled into every test executable marked TSAN, so that ThreadSanitizer finds it at
// start-up. Debian's Qt is not built for the checker: a finished QThread signals its
// internal wait condition under a futex-based QMutex that the checker cannot see, so
// destroying a joined QThread looks like a race with that last signal. For the same
// reason Qt's hand-over of data between threads through its event queue (queued signals,
// posted events, the GLib event dispatcher) is invisible to it: accesses made inside
// Qt's and GLib's own libraries are not reported. Qt's connection bookkeeping frees a
// connection that was disconnected while another thread emitted over it later, on that
// thread, under the same futex mutex; the slot object it frees is template code compiled
// into our executables, so that free is matched by name. Races in our own code stay
// reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:QObjectPrivate::ConnectionData::deleteOrphaned\n"
           "called_from_lib:libQt5Core.so.5\n"
           "called_from_lib:libQt5Network.so.5\n"
           "called_from_lib:libglib-2.0.so.0\n";
}
#endif
