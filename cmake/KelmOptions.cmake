# Compiler flags shared by every kelm_* target.
add_library(kelm_options INTERFACE)
# x86-64-v2 baseline: the modules must run on any 64-bit PC of the last decade.
target_compile_options(kelm_options INTERFACE -march=x86-64-v2 -Wall -Wextra)
target_include_directories(kelm_options INTERFACE "${PROJECT_SOURCE_DIR}")

if(KELM_SANITIZE)
  target_compile_options(kelm_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kelm_options INTERFACE -fsanitize=address,undefined)
endif()
if(KELM_TSAN)
  target_compile_options(kelm_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kelm_options INTERFACE -fsanitize=thread)
endif()
