# kova_add_fuzz_target(name SOURCES a.cpp ... LIBS lib ...) - a libFuzzer program fuzz_<name>
# in <build>/fuzz. Every target also links the seed writer (fuzz/seed_writer.cpp), so that
# KOVA_FUZZ_WRITE_SEEDS=<folder> makes it write its seeds there and end.
function(kova_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/seed_writer.cpp)
  kova_setup_target(fuzz_${name})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers fuzz_${name})
endfunction()
