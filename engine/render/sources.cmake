list(APPEND TS_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ParticleFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureSaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyListShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCachePrefetch.cpp
)
# The PNG codec and the particle definitions' reader: libpng, libspng, libdeflate and libplist
# natively; in the browser stb_image (the particle definitions' reader is the web host's there,
# platform/web/ParticleDefinitionWeb.cpp).
if(EMSCRIPTEN)
  list(APPEND TS_ENGINE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageStb.cpp)
else()
  list(APPEND TS_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParticleDefinition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngDeflate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngLibpng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngSpng.cpp
  )
endif()
