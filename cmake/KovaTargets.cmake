# Helpers that give every project target the same warnings and sanitizer flags.
# Build tools (code generators) use kova_add_tool and are built without sanitizers.

set(KOVA_WARNINGS -Wall -Wextra)
# Debug information in the sanitizer trees. Their stack traces need only line tables (-g1),
# which build and link faster; a developer who steps through code in a debugger keeps -g.
set(KOVA_DEBUG_INFO "-g" CACHE STRING "Debug information flag of the sanitizer trees (-g or -g1)")
# The linker, as gcc's -fuse-ld takes it (gold, lld), or empty for the default.
set(KOVA_LINKER "" CACHE STRING "Linker for gcc's -fuse-ld, empty for the default")

# Libraries compiled as a few large units (unity build): the sanitizer trees build from
# scratch on every CI run, and most of a small file's compile time is its headers.
option(KOVA_UNITY_BUILD "Compile each project library in batches of sources" OFF)

function(kova_unity_library target)
  if(KOVA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(kova_setup_target target)
  target_compile_options(${target} PRIVATE ${KOVA_WARNINGS})
  if(KOVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KOVA_SANITIZE STREQUAL "address")
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(${target} PRIVATE ${flags} -O1 ${KOVA_DEBUG_INFO})
    target_link_options(${target} PRIVATE ${flags})
  elseif(KOVA_SANITIZE STREQUAL "thread")
    set(flags -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_options(${target} PRIVATE ${flags} -O1 ${KOVA_DEBUG_INFO})
    target_link_options(${target} PRIVATE ${flags})
  elseif(NOT KOVA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KOVA_SANITIZE must be empty, address or thread")
  endif()
  if(KOVA_FUZZ)
    # Coverage for libFuzzer without its main(); only the fuzz targets link the fuzzer.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(KOVA_LINKER)
    target_link_options(${target} PRIVATE -fuse-ld=${KOVA_LINKER})
  endif()
endfunction()

# Every project library is compiled position-independent: the browser control is a shared
# object linking the codec, pictures, skin and wire-format libraries. Programs and tests keep
# the compiler's default, so their precompiled headers match the code that uses them.
function(kova_library_properties target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  kova_setup_target(${target})
  kova_unity_library(${target})
endfunction()

# kova_add_library(name [sources...]) - a static project library.
function(kova_add_library name)
  add_library(${name} STATIC ${ARGN})
  kova_library_properties(${name})
endfunction()

# kova_add_glob_library(name folder) - a static library of every .cpp in a folder
# (not recursive), so adding a source file needs no edit of a shared list.
function(kova_add_glob_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  kova_library_properties(${name})
  target_include_directories(${name} PUBLIC ${folder})
endfunction()

function(kova_add_executable name)
  add_executable(${name} ${ARGN})
  kova_setup_target(${name})
endfunction()

# Build-time tools run on the build machine only; no sanitizers, always optimised.
function(kova_add_tool name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${KOVA_WARNINGS} -O2)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/buildtools)
endfunction()

# Adds every direct subfolder of <dir> that has a CMakeLists.txt.
function(kova_add_subdirs dir)
  if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    return()
  endif()
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
