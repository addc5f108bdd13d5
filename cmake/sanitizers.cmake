# make test SAN=1 builds everything with ASan + UBSan in build-san/.
# UBSan findings abort so that a test run fails on them.
if(SAN)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # trellic frees nothing on purpose, and tclsh keeps its own allocations
  # until exit: leak reports would only be noise.
  set(SAN_TEST_ENV "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"
                   "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  # The stock tclsh is not instrumented: the runtimes must come first.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE SAN_ASAN_LIB OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE SAN_UBSAN_LIB OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(SAN_TCL_PRELOAD "LD_PRELOAD=${SAN_ASAN_LIB} ${SAN_UBSAN_LIB}")
else()
  set(SAN_TEST_ENV "")
  set(SAN_TCL_PRELOAD "")
endif()

# make fuzz: every library gets coverage instrumentation for libFuzzer.
if(FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
