# Sanitizers apply to every target, so the engine, the game and the tests are all instrumented.
if(TS_SANITIZE)
  list(JOIN TS_SANITIZE "," _ts_san)
  add_compile_options(-fsanitize=${_ts_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_ts_san})
endif()
