# quendrith_add_fuzz_target(NAME SOURCES ... [LIBRARIES ...] [INCLUDES ...] CORPUS DIR)
# With clang: NAME, a libFuzzer target under AddressSanitizer and UndefinedBehaviorSanitizer,
# stopping at the first fault (run it with scripts/fuzz). With any compiler: NAME_replay, which
# runs the target once over each committed seed in DIR, as the test Fuzz.NAME.Seeds.
function(quendrith_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS" "SOURCES;LIBRARIES;INCLUDES")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    add_executable(${name} ${arg_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${arg_INCLUDES})
    target_compile_options(${name} PRIVATE ${flags})
    target_link_options(${name} PRIVATE ${flags})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} quendrith_warnings)
  endif()
  add_executable(${name}_replay ${arg_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/src ${arg_INCLUDES})
  target_link_libraries(${name}_replay PRIVATE ${arg_LIBRARIES} quendrith_warnings)
  add_test(NAME Fuzz.${name}.Seeds COMMAND ${name}_replay ${arg_CORPUS})
endfunction()
