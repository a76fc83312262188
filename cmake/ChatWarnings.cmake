# One place for the warning set and the sanitizer switch; every target of ours goes through it.
function(chat_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(CHAT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CHAT_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  elseif(CHAT_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  # GCC's instrumented code makes false maybe-uninitialized reports (std::regex, for one);
  # the plain build keeps the warning.
  if(CHAT_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(CHAT_FUZZ)
    # Coverage for the fuzzers' feedback, in every library they link too.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# chat_add_test(name [NO_MAIN] [LIBS lib...] [LABELS label...]): one GoogleTest suite from
# tests/name.cpp; NO_MAIN when the file brings its own main (the Qt suites). A suite labelled
# `threaded` joins the target threaded_tests.
function(chat_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${name}.cpp)
  chat_target_options(${name})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} chat_test_support GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} chat_test_support GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  if("threaded" IN_LIST ARG_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()
