// The sanitizer builds' leak check: leaks of libraries that are not the
// programs' own. Debian 12's c-ares (the RPC library's DNS resolver) leaves
// a few bytes of every lookup of a host name unfreed inside
// ares_getaddrinfo, so a run against "localhost:<port>" would fail the check
// for a leak that no code of the programs can free. The suppressions are
// not listed at exit, since standard error must stay empty.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libcares.so\n";
}

extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
