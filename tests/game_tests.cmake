# Unit tests of the game library: rules, robot strategy and state records. Included from
# tests/CMakeLists.txt.
file(GLOB MIREL_GAME_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/table/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/state/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lobby/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screens/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/services/*.cpp)
add_executable(game_tests ${MIREL_GAME_TEST_SOURCES})
target_link_libraries(game_tests PRIVATE mirel_game GTest::gtest GTest::gtest_main GTest::gmock)
gtest_discover_tests(game_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
