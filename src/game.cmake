# The game itself (round engine, table, lobby, state, screens, service glue) as one library over
# the platform layer. Included from src/CMakeLists.txt.
file(GLOB_RECURSE MIREL_GAME_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/engine/*.cpp
  ${PROJECT_SOURCE_DIR}/src/table/*.cpp
  ${PROJECT_SOURCE_DIR}/src/lobby/*.cpp
  ${PROJECT_SOURCE_DIR}/src/state/*.cpp
  ${PROJECT_SOURCE_DIR}/src/screens/*.cpp
  ${PROJECT_SOURCE_DIR}/src/services/*.cpp)
add_library(mirel_game STATIC ${MIREL_GAME_SOURCES})
target_include_directories(mirel_game PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mirel_game PUBLIC mirel_platform)
