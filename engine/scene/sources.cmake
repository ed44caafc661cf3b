list(APPEND TS_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyListShape.cpp
)
# The particle definitions' reader is libplist's natively; in the browser it is the web host's
# (platform/web/ParticleDefinitionWeb.cpp), since it speaks to the page.
if(NOT EMSCRIPTEN)
  list(APPEND TS_ENGINE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParticleDefinition.cpp)
endif()
