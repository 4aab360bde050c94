# Run by cpack on its copy of the install, before it is packed, to lay it out as Debian keeps
# a game: the binaries in /usr/games, stripped of the compiler's comments as well (as Debian's
# own packaging does), the manual page and the changelog gzipped at the best ratio with no
# time stamp inside; folders rwxr-xr-x and files rw-r--r-- (programs rwxr-xr-x) whatever the
# umask of whoever builds.
cmake_policy(VERSION 3.25)
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/skerrit")
  message(FATAL_ERROR "no bin/skerrit in ${root}")
endif()
file(MAKE_DIRECTORY "${root}/games")
file(GLOB binaries "${root}/bin/*")
foreach(b ${binaries})
  get_filename_component(name "${b}" NAME)
  file(RENAME "${b}" "${root}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${root}/bin")  # empty now

# Every program of the package (a helper under libexec too): cpack's strip leaves these.
find_program(STRIP strip REQUIRED)
file(GLOB_RECURSE programs "${root}/games/*" "${root}/libexec/*")
foreach(p ${programs})
  file(READ "${p}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")  # not ELF
    continue()
  endif()
  list(APPEND elves "${p}")
  execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded "${p}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${p} failed")
  endif()
endforeach()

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

set(rwx OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(rw OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(e ${entries})
  if(IS_DIRECTORY "${e}")
    file(CHMOD "${e}" PERMISSIONS ${rwx})
  elseif(e IN_LIST elves)
    file(CHMOD "${e}" PERMISSIONS ${rwx})
  else()
    file(CHMOD "${e}" PERMISSIONS ${rw})
  endif()
endforeach()
