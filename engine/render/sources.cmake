list(APPEND TS_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleDefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureSaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngDeflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngLibpng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngSpng.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyListShape.cpp
)
