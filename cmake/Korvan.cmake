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

# korvan_library(<target> [FOLDERS dirs...] [DEPS libs...])
# A static library built from every .cpp and .h of the calling folder, or
# with FOLDERS of each of those subfolders (one room per concern), which
# are then its include folders.
function(korvan_library target)
  cmake_parse_arguments(KL "" "" "FOLDERS;DEPS" ${ARGN})
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  if(KL_FOLDERS)
    list(TRANSFORM KL_FOLDERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _dirs)
  endif()
  set(_src)
  foreach(_dir IN LISTS _dirs)
    file(GLOB _dir_src CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
    list(APPEND _src ${_dir_src})
  endforeach()
  if(NOT _src)
    # A subsystem folder that has no sources yet still yields a library.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "namespace {}\n")
    set(_src ${_stub})
  endif()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${_dirs})
  target_link_libraries(${target} PUBLIC ${KL_DEPS})
endfunction()

# Precompiled headers for the Qt-heavy targets and the test programs: their
# sources include the same Qt widget and GoogleTest headers again and
# again, whose parsing dominates their compile time. Off by default when the
# compiler runs under ccache, which caches nothing that uses a precompiled
# header unless told to.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_korvan_pch_default OFF)
else()
  set(_korvan_pch_default ON)
endif()
option(KORVAN_PCH "Precompiled headers for the GUI targets and the test programs" ${_korvan_pch_default})

# korvan_precompile(<target> [GUI] [TEST])
# Precompiles for target the Qt widget headers of the GUI sources (GUI),
# GoogleTest's (TEST), and with both the Qt test headers. A target of a few
# sources gains nothing from it (the precompiled header costs about one
# source) and is left alone.
function(korvan_precompile target)
  cmake_parse_arguments(KP "GUI;TEST" "" "" ${ARGN})
  if(NOT KORVAN_PCH)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH _sources _count)
  if(_count LESS 5)
    return()
  endif()
  set(_headers <string> <vector> <QString>)
  if(KP_GUI)
    list(APPEND _headers <QApplication> <QCheckBox> <QDialog> <QEvent> <QFrame> <QGridLayout>
         <QGroupBox> <QLabel> <QLayout> <QLineEdit> <QPushButton> <QSpinBox> <QTabWidget> <QWidget>)
  endif()
  if(KP_TEST)
    list(APPEND _headers <gtest/gtest.h>)
    if(KP_GUI)
      list(APPEND _headers <QSignalSpy> <QTest>)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
