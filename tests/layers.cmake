# The layers' refusals, as tests: for every library and every folder it may not use, a probe
# compiled exactly as the library's own sources are (its include directories, private ones too,
# and its flags) that includes a header of that folder must fail to find it; one probe per library
# that includes a header of its own folder must build, so a refusal never passes for another
# reason. Probes are object libraries left out of `all`; each test builds one, one at a time.
# Included from tests/CMakeLists.txt.
set(MIREL_LAYER_HEADER_base base/utf8.h)
set(MIREL_LAYER_HEADER_platform_core platform/core/json.h)
set(MIREL_LAYER_HEADER_platform_media platform/media/canvas.h)
set(MIREL_LAYER_HEADER_platform_desktop platform/desktop/platform_info.h)
set(MIREL_LAYER_HEADER_platform_pages platform/pages/page_view.h)
set(MIREL_LAYER_HEADER_engine engine/card.h)
set(MIREL_LAYER_HEADER_state state/gs.h)
set(MIREL_LAYER_HEADER_services services/ads_manager.h)
set(MIREL_LAYER_HEADER_screens screens/alert_ui.h)
set(MIREL_LAYER_HEADER_table table/play_ui.h)
set(MIREL_LAYER_HEADER_lobby lobby/dashboard_ui.h)
set(MIREL_LAYER_HEADER_app app/app.h)

function(mirel_layer_probe layer header outcome)
  string(MAKE_C_IDENTIFIER "${header}" what)
  set(id ${layer}_${what})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_probes/${id}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(probe_${id} PRIVATE mirel_${layer})
  target_include_directories(probe_${id} PRIVATE $<TARGET_PROPERTY:mirel_${layer},INCLUDE_DIRECTORIES>)
  set(name Layers.${layer}_${outcome}_${what})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target probe_${id})
  # One build at a time in the build tree.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK build_tree)
  if(outcome STREQUAL "refuses")
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  endif()
endfunction()

get_property(layers GLOBAL PROPERTY MIREL_LAYERS)
foreach(layer ${layers})
  get_property(sees GLOBAL PROPERTY MIREL_LAYER_SEES_${layer})
  mirel_layer_probe(${layer} ${MIREL_LAYER_HEADER_${layer}} sees)
  foreach(other ${layers})
    if(NOT other IN_LIST sees)
      mirel_layer_probe(${layer} ${MIREL_LAYER_HEADER_${other}} refuses)
    endif()
  endforeach()
endforeach()

# base/ is below SDL too: mirel-server links it and nothing of the window, sound or fonts. So is
# the platform's core: only its media layer draws and sounds.
mirel_layer_probe(base SDL.h refuses)
mirel_layer_probe(platform_core SDL.h refuses)
