# Run-time options of the sanitizers for every test of an MRGT_SANITIZE build; the programs
# a test starts (MRGT, marrowgate-cli, the scripts' installs) inherit them.
set(suppressions ${CMAKE_CURRENT_LIST_DIR})
set(environment
    # Tests that look at the built programs' bytes learn that the sanitizers put their own
    # in (source places that strip keeps).
    "MRGT_SANITIZED=1"
    # A memory fault ends the program at once. Leaks are checked when it ends: ours all,
    # those inside other libraries suppressed one by one (lsan.supp).
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
    "LSAN_OPTIONS=suppressions=${suppressions}/lsan.supp:print_suppressions=0"
    # Undefined behaviour: built with -fno-sanitize-recover, so the first report ends the program.
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${suppressions}/ubsan.supp"
    # Races: every one is shown, and the program then ends with exit code 66. Qt is not
    # built for ThreadSanitizer: it cannot see Qt's own locks (futexes), so the memory Qt
    # copies and frees inside its libraries is left out (ignore_noninstrumented_modules);
    # every access our code makes is still checked. Tests start helpers through QProcess
    # from a process with threads, which ThreadSanitizer refuses unless die_after_fork=0.
    "TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=${suppressions}/tsan.supp")
get_property(tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${environment})
