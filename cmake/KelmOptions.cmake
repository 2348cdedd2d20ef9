# Compiler flags shared by every kelm_* target.
add_library(kelm_options INTERFACE)
# x86-64-v2 baseline: the modules must run on any 64-bit PC of the last decade.
target_compile_options(kelm_options INTERFACE -march=x86-64-v2 -Wall -Wextra)
# Our code builds without a warning, and in the project's own test run (scripts/test, which turns
# KELM_WERROR on) a new one fails the build rather than join a list that nobody reads. A user's
# build never fails on a warning: another compiler version, or another build type, warns about
# other things. JUCE's own sources keep their warnings: they are not ours to change.
if(KELM_WERROR)
  target_compile_options(kelm_options INTERFACE -Werror)
endif()
target_include_directories(kelm_options INTERFACE "${PROJECT_SOURCE_DIR}")

# With KELM_SANITIZE_JUCE (on) the sanitizers apply to everything built from here on, the JUCE
# builds included: a module whose JUCE is not instrumented hides the faults that cross into it,
# and an instrumented module needs an instrumented host tool (or the runtime preloaded). Off,
# only our code is instrumented, which is enough for the unit tests and builds much faster.
if(KELM_SANITIZE)
  # Whatever the build type: -g, so that the reports name the lines of our code, and -O1, the
  # level AddressSanitizer's own documentation suggests; instrumented code at -O3 takes twice as
  # long to compile, and a third more memory. The tests' own code (targets marked
  # KELM_TEST_CODE) is compiled at -O0, still instrumented: a test folder compiled as one takes
  # less than half the time there, and the loops that the tests' running time goes to are in the
  # code under test.
  set(sanitizer_compile_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g
      $<IF:$<BOOL:$<TARGET_PROPERTY:KELM_TEST_CODE>>,-O0,-O1>)
  if(KELM_SANITIZE_JUCE)
    add_compile_options(${sanitizer_compile_flags})
    add_link_options(-fsanitize=address,undefined)
  else()
    target_compile_options(kelm_options INTERFACE ${sanitizer_compile_flags})
    target_link_options(kelm_options INTERFACE -fsanitize=address,undefined)
  endif()
endif()
if(KELM_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
