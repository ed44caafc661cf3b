list(APPEND TS_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HostDecodedPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageShrink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngChecks.cpp
)
# The PNG codec: libpng, libspng and libdeflate natively; in the browser stb_image_write, and
# the browser's own decoder (HostDecodedPictures).
if(EMSCRIPTEN)
  list(APPEND TS_ENGINE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageStb.cpp)
else()
  list(APPEND TS_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngDeflate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngLibpng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngSpng.cpp
  )
endif()
