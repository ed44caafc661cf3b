list(APPEND TS_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputLimiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingAudioBackend.cpp
)
