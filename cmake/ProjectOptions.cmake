# Warnings and sanitizers as interface targets that every project target links.
add_library(zv_options INTERFACE)
target_compile_options(zv_options INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)
# GMime's flags bring these to the mail code and all above it; given everywhere, one
# precompiled header fits every target.
target_compile_definitions(zv_options INTERFACE _LARGEFILE64_SOURCE)
target_compile_options(zv_options INTERFACE -pthread)

# A compiler cache and a fast linker where the machine has them: the test build compiles some
# 250 files and links some twenty programs, and a contributor builds it again and again.
find_program(ZORVANE_CCACHE ccache)
if(ZORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Files compiled with a precompiled header are cached only when ccache is told to allow it;
  # paths are taken relative to the checkout, so a second clone hits the same cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${ZORVANE_CCACHE})
  # ...and so must what the objects say of where their sources were.
  add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()
find_program(ZORVANE_MOLD NAMES ld.mold mold)
if(ZORVANE_MOLD)
  target_link_options(zv_options INTERFACE -fuse-ld=mold)
endif()

# Sanitized builds are for tests: -Og optimises as much as the tests need at a fifth less
# compile time than -O1 (measured on the heaviest files), and line tables are all a report
# needs. Test code itself, which is mostly calls and checks, builds at
# -O0 (zv_test_options); it costs most of the compile time otherwise.
add_library(zv_test_options INTERFACE)
if(ZORVANE_SANITIZE)
  target_compile_options(zv_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    -Og -g1)
  target_link_options(zv_options INTERFACE -fsanitize=address,undefined)
  target_compile_options(zv_test_options INTERFACE -O0)
endif()

# Fuzzing: coverage for libFuzzer in every target, with the sanitizers that turn a hostile
# input into a finding; the fuzz targets themselves add the fuzzer's main.
if(ZORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZORVANE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(zv_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zv_options INTERFACE -fsanitize=address,undefined)
endif()
