// Leaks of system libraries that widget tests reach through Qt and cannot free: fontconfig
// keeps its configuration for the life of the process. Linked into test executables that
// show widgets; LeakSanitizer reads the list through this hook.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
