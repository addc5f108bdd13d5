# Where `make install` / `cmake --install build --prefix P` put things, and the
# helper that ships a Tcl script.
#
# Every destination is relative: CMake resolves it against the prefix given
# at install time (and prepends DESTDIR), so one build installs anywhere.
#   bin/                      trellic, quorlet, the shipped scripts
#   lib/tcltk/tessary2.0/     libbrindle.so and pkgIndex.tcl (Debian's tclsh
#                             searches <prefix>/lib/tcltk for /usr and /usr/local;
#                             other prefixes: TCLLIBPATH=<prefix>/lib/tcltk)
#   include/tessary/          dro_desc.h, for the writers of DROs
#   share/man/man1, mann/     the manual pages of doc/
set(TESSARY_BIN_DIR bin)
unset(TESSARY_TCL_DIR CACHE)  # older build folders cached an absolute folder
set(TESSARY_TCL_DIR lib/tcltk/tessary2.0)
set(TESSARY_INCLUDE_DIR include/tessary)
set(TESSARY_MAN_DIR share/man)

# tessary_add_script(<name>): scripts/<name>.tcl becomes the executable
# build/bin/<name> and is installed as bin/<name>. A script finds the package
# and trellic relative to its own folder: ../lib in the build tree,
# ../lib/tcltk/tessary2.0 once installed, trellic beside itself (README,
# "Shipped scripts"). Its manual page, doc/<name>.1, is installed with the
# other pages of doc/.
function(tessary_add_script name)
  set(source ${PROJECT_SOURCE_DIR}/scripts/${name}.tcl)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "tessary_add_script: ${source} does not exist")
  endif()
  set(target ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  # Copied at configure time; an edit of the source re-runs the configuration.
  configure_file(${source} ${target} COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(PROGRAMS ${target} DESTINATION ${TESSARY_BIN_DIR})
endfunction()
