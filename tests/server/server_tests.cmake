# Tests of mirel-server: the library started in-process on a loopback port, and the real binary.
# Included from tests/CMakeLists.txt.
file(GLOB MIREL_SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/server/*.cpp)
add_executable(server_tests ${MIREL_SERVER_TEST_SOURCES})
target_link_libraries(server_tests PRIVATE mirel_server_lib PkgConfig::HTTPLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(server_tests PRIVATE
  MIREL_SERVER_BINARY="$<TARGET_FILE:mirel-server>"
  MIREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MIREL_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(server_tests mirel-server mirel_assets)
# Named server.* so that `ctest -R server` runs them alone.
gtest_discover_tests(server_tests TEST_PREFIX server. DISCOVERY_TIMEOUT 60)
