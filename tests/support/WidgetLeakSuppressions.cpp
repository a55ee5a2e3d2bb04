// Leaks of system libraries that widget tests reach through Qt and cannot free: fontconfig
// keeps its configuration for the life of the process, and OpenSSL the state of a TLS
// handshake that a loopback server broke off (see LoopbackHttpServer.cpp, whose own list
// gives way to this one). Linked into test executables that show widgets; LeakSanitizer
// reads the list through this hook.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcrypto.so\nleak:libssl.so\n";
}
