# Run by CPack on the package's staging tree before the package is made (CPACK_PRE_BUILD_SCRIPTS):
# Debian's policy puts a game's program in /usr/games, which is on every user's PATH; the install
# rules' bin/ stays for every other prefix. The program finds its assets and module from its own
# folder, and /usr/games/.. is /usr as /usr/bin/.. is, so nothing else changes.
set(_root ${CPACK_TEMPORARY_DIRECTORY}/usr)
if(NOT EXISTS ${_root}/bin/tattoo-studio)
  message(FATAL_ERROR "the package's staging tree has no usr/bin/tattoo-studio")
endif()
file(MAKE_DIRECTORY ${_root}/games)
file(RENAME ${_root}/bin/tattoo-studio ${_root}/games/tattoo-studio)
file(GLOB _left ${_root}/bin/*)
if(NOT _left)
  file(REMOVE_RECURSE ${_root}/bin)
endif()
