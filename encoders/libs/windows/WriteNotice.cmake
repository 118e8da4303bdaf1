# Writes the note on the Windows encoder libraries (README.txt from
# TEMPLATE, with the versions of the source packages) and copies their
# licence texts beside it.
#   cmake -DSOURCE_ROOT=DIR -DOUTPUT=DIR -DTEMPLATE=FILE -DMINGW_TRIPLE=TRIPLE
#         -DWINDOWS_KIND="32-bit Windows" -P WriteNotice.cmake
foreach(variable IN ITEMS SOURCE_ROOT OUTPUT TEMPLATE MINGW_TRIPLE WINDOWS_KIND)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "WriteNotice.cmake needs -D${variable}=...")
  endif()
endforeach()
foreach(package IN ITEMS lame twolame)
  file(STRINGS "${SOURCE_ROOT}/${package}.version" version LIMIT_COUNT 1)
  if(NOT version)
    message(FATAL_ERROR "no version of ${package} in ${SOURCE_ROOT}/${package}.version")
  endif()
  string(TOUPPER ${package} name)
  set(${name}_DEBIAN_VERSION ${version})
  # The upstream version: without the epoch and the Debian revision.
  string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
  string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
  set(${name}_VERSION ${upstream})
endforeach()
file(MAKE_DIRECTORY "${OUTPUT}")
configure_file("${TEMPLATE}" "${OUTPUT}/README.txt" @ONLY)
file(COPY_FILE "${SOURCE_ROOT}/lame/COPYING" "${OUTPUT}/LAME-COPYING.txt")
file(COPY_FILE "${SOURCE_ROOT}/lame/debian/copyright" "${OUTPUT}/LAME-copyright.txt")
file(COPY_FILE "${SOURCE_ROOT}/twolame/COPYING" "${OUTPUT}/twolame-COPYING.txt")
file(COPY_FILE "${SOURCE_ROOT}/twolame/debian/copyright" "${OUTPUT}/twolame-copyright.txt")
# configure_file keeps an unchanged file's time; the build compares times.
file(TOUCH "${OUTPUT}/README.txt")
