# Unit tests that run in the web build too, under node: the byte-exact pieces whose results must not
# depend on the platform (AES and Base64 of the telemetry post, its body, PNG encoding of bakes and the
# sliced encoder that serves bakes without threads). Run with `ctest --test-dir build/web`.
set(web_unit_tests
  tests/net/crypto_test.cpp
  tests/services/analytics_body_test.cpp
  tests/paint/png_codec_test.cpp
  tests/paint/png_encoder_test.cpp
  tests/paint/paint_store_test.cpp
  tests/settings/settings_test.cpp)

set(sources "")
foreach(t IN LISTS web_unit_tests)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${t})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${t})
  endif()
endforeach()

add_executable(web_unit_tests ${sources})
target_link_libraries(web_unit_tests PRIVATE game_code engine GTest::gtest_main GTest::gmock)
target_include_directories(web_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/paint)
target_compile_definitions(web_unit_tests PRIVATE WORKSHOP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           WORKSHOP_BINARY_DIR="${CMAKE_BINARY_DIR}")
# Under node with the machine's file system, so fixtures and temporary folders are real files. The
# module is compiled synchronously: this emscripten would fetch() the file by path, which node's own
# fetch refuses.
target_link_options(web_unit_tests PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
add_test(NAME web_unit_tests COMMAND node $<TARGET_FILE:web_unit_tests>)
