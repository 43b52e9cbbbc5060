// Sanitizer defaults of every benchmark program, as the test programs have them (see
// tests/support/TestMain.cpp): the leak check's tracer faults at exit on a dynamic TLS block that
// the runtime's __tls_get_addr interceptor reads wrongly, depending only on where malloc put it
// (the distributed bench, with its render nodes, hits it under load), so the interceptor is off.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0:intercept_tls_get_addr=0";
}
#endif
