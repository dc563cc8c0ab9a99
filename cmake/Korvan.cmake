# Shared build settings and helpers.

if(KORVAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Floating-point results must not depend on the build type or the CPU: no
# contraction of a*b + c into a fused multiply-add, which GCC does by default
# wherever the target has FMA (the AVX-512 copy of the QP kernels, or any
# build for a newer CPU) and clang within an expression. A fused operation
# rounds once instead of twice, so the copies of the kernels and the plain
# loops of the tests would differ in the last bits.
add_compile_options(-ffp-contract=off)

set(CMAKE_AUTOMOC ON)

# korvan_library(<target> [DEPS libs...])
# A static library built from every .cpp and .h of the calling folder.
function(korvan_library target)
  cmake_parse_arguments(KL "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    # A subsystem folder that has no sources yet still yields a library.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "namespace {}\n")
    set(_src ${_stub})
  endif()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${KL_DEPS})
endfunction()
