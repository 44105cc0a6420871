// Mesa's software GL driver keeps allocations for the life of the process, from modules the leak
// checker cannot name; in this program leak reports would only ever be those.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
