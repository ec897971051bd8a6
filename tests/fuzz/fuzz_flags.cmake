# K7_FUZZ: the tree built for libFuzzer (clang only). Every target is instrumented for coverage and built with
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets of tests/fuzz link the fuzzing engine.
option(K7_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(K7_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "K7_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
