# Writes the deployable folder of a web build: exactly the site's files (BUILD/gen/site-files.txt,
# written by tools/web/stamp.py: the page, the program, the service worker, the manifest, the
# icons and the asset packages), so that putting the game on a static host is copying one folder.
# The folder is emptied first, so nothing of an earlier build is left to upload.
#
#   cmake -DBUILD=build/web -DOUT=dist/web -P dist.cmake
file(STRINGS ${BUILD}/gen/site-files.txt files)
if(NOT files)
  message(FATAL_ERROR "${BUILD}/gen/site-files.txt lists no files: build the site first")
endif()
file(REMOVE_RECURSE ${OUT})
foreach(name IN LISTS files)
  if(NOT EXISTS ${BUILD}/${name})
    message(FATAL_ERROR "${name} is listed but missing in ${BUILD}")
  endif()
  get_filename_component(folder ${OUT}/${name} DIRECTORY)
  file(COPY ${BUILD}/${name} DESTINATION ${folder})
endforeach()
list(LENGTH files count)
message(STATUS "${OUT}: ${count} files, ready to upload")
