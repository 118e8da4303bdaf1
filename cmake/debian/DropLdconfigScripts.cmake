# Run by cpack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# CPackDeb gives every package with a shared library in /usr/lib a postinst
# and a postrm that call ldconfig; the runtime package's triggers file does
# that job, so the scripts are taken out again and the package rebuilt with
# dpkg-deb from the same files and control data.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${package}: ${error}")
  endif()
  if(NOT EXISTS "${tree}/DEBIAN/postinst" AND NOT EXISTS "${tree}/DEBIAN/postrm")
    file(REMOVE_RECURSE "${tree}")
    continue()
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  file(REMOVE_RECURSE "${tree}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot rebuild ${package}: ${error}")
  endif()
endforeach()
