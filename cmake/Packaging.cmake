# cpack: Debian packages of the Linux build, a zip of the Windows build.
set(CPACK_PACKAGE_NAME audio)
set(CPACK_PACKAGE_VENDOR "Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "library and tool that convert audio files (libAudio, audioconv)")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts WAV, AU, MPEG audio and MPEG-1 system streams to WAV, AU, MP3 and MP2.")
# The project has no mailbox; .invalid says so without naming anyone's host.
set(CPACK_PACKAGE_CONTACT "Audio developers <audio@audio.invalid>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Four packages, split as Debian splits a library (Install.cmake assigns
  # the files): the runtime named after its soname, the development files,
  # the tool, and the Python module. Each is
  # <name>_<version>_<architecture>.deb.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Runtime Development Tool Python)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SOURCE audio)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  get_target_property(audio_soversion Audio SOVERSION)
  set(AUDIO_RUNTIME_PACKAGE libaudio${audio_soversion})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${AUDIO_RUNTIME_PACKAGE})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libaudio-dev)
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME audioconv)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-audioconv)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
      "library that converts audio files (runtime)
 libAudio converts WAV, AU, MPEG audio and MPEG-1 system streams to WAV, AU,
 MP3 and MP2. This package holds the shared library and the encoder
 libraries it loads for MP3 and MP2 output.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "library that converts audio files (development files)
 libAudio converts WAV, AU, MPEG audio and MPEG-1 system streams to WAV, AU,
 MP3 and MP2. This package holds what a program that uses it is built with:
 the header, the link names, the pkg-config file and the CMake package.")
  set(CPACK_DEBIAN_TOOL_DESCRIPTION
      "command line tool that converts audio files
 audioconv converts WAV, AU, MPEG audio and MPEG-1 system streams to WAV, AU,
 MP3 and MP2, one file or a collection at a time. This package holds the
 tool, its manual page and its bash completion.")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Python 3 module that reads, writes and converts audio files
 audioconv reads, writes, converts and inspects WAV, AU and MPEG audio as
 NumPy arrays, the way python-soundfile does, through libAudio. This package
 holds the module for the system's Python 3.")
  # The development files belong to exactly this build of the library;
  # audioconv carries the conversion code itself and needs only the encoder
  # libraries of the runtime package, through their stable interface.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${AUDIO_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${AUDIO_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})")
  # The module calls the library's general interface through ctypes: any
  # library of this version or later has it.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${AUDIO_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION}), python3:any, python3-numpy")
  # dpkg-shlibdeps finds what the binaries link (libc, libstdc++, and
  # libmp3lame0 and libtwolame0 through the encoder libraries); only where it
  # is missing are the encoder libraries' dependencies named by hand, so
  # that each is declared once.
  find_program(AUDIO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(AUDIO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libmp3lame0, libtwolame0")
  endif()
  # The shlibs file names every library of the runtime package, each by its
  # soname, as Debian asks of a public library folder; nothing links the
  # encoder libraries, they are loaded by name. The trigger runs ldconfig
  # once per installation instead of in the package's scripts.
  set(AUDIO_SHLIBS "libAudio ${audio_soversion} ${AUDIO_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
  foreach(encoder IN ITEMS audio_lame_enc audio_bladeenc audio_toolame)
    if(TARGET ${encoder})
      get_target_property(encoder_name ${encoder} OUTPUT_NAME)
      get_target_property(encoder_soversion ${encoder} SOVERSION)
      string(APPEND AUDIO_SHLIBS "lib${encoder_name} ${encoder_soversion} "
             "${AUDIO_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/debian/shlibs "${AUDIO_SHLIBS}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${CMAKE_BINARY_DIR}/debian/triggers
                 COPYONLY)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      ${CMAKE_BINARY_DIR}/debian/shlibs ${CMAKE_BINARY_DIR}/debian/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/DropLdconfigScripts.cmake)

  # What Debian asks of every package: its copyright file and, for a package
  # of its own upstream version, a changelog compressed with gzip -9n, in
  # /usr/share/doc/<package>. Only the packages take them: a tree installed
  # with `cmake --install` has no package name.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog
                 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${CMAKE_BINARY_DIR}/changelog WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
  add_custom_target(audio_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
