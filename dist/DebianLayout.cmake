# Run by cpack on its copy of the install, before it is packed, to lay it out as Debian keeps
# a game: the binary in /usr/games, stripped of the compiler's comments as well (as Debian's
# own packaging does), the manual page and the changelog gzipped at the best ratio with no
# time stamp inside.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/skerrit")
  message(FATAL_ERROR "no bin/skerrit in ${root}")
endif()
file(MAKE_DIRECTORY "${root}/games")
file(GLOB binaries "${root}/bin/*")
find_program(STRIP strip REQUIRED)
foreach(b ${binaries})
  get_filename_component(name "${b}" NAME)
  file(RENAME "${b}" "${root}/games/${name}")
  execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
    "${root}/games/${name}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${name} failed")
  endif()
endforeach()
file(REMOVE_RECURSE "${root}/bin")  # empty now

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE docs "${root}/*.6" "${root}/*/changelog")
if(NOT docs)
  message(FATAL_ERROR "no manual page found in ${root}")
endif()
foreach(f ${docs})
  execute_process(COMMAND ${GZIP} -9nf ${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
endforeach()
