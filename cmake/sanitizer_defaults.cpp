// Defaults of the sanitizer runtime for every program and library of a sanitizer build; an
// ASAN_OPTIONS in the environment still overrides each flag it names.
//
// intercept_tls_get_addr=0: with it, the runtime guesses where a loaded library's thread-local
// block starts from a header that today's C library no longer writes. A program that loads a
// component or Qt's print back end then crashed in the leak check at exit ("Tracer caught signal
// 11", a block claimed at 0xd1 and 450 GB long) whenever the allocator happened to place such a
// block at 16 bytes past a page. The blocks are heap memory reached from each thread's own block,
// so the leak check still scans them without the guess.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
