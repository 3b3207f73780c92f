# Warnings and floating-point discipline shared by every target of the project.
# Results must be the same bits on every build, so nothing may contract a
# multiply and an add into one fused operation or reorder arithmetic.
add_library(commpare_options INTERFACE)
target_compile_options(commpare_options INTERFACE
  -Wall -Wextra -Wpedantic
  -ffp-contract=off
  $<$<BOOL:${COMMPARE_WERROR}>:-Werror>)

if(COMMPARE_SANITIZE)
  target_compile_options(commpare_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(commpare_options INTERFACE -fsanitize=address,undefined)
endif()

if(COMMPARE_THREAD_SANITIZE)
  target_compile_options(commpare_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(commpare_options INTERFACE -fsanitize=thread)
endif()
