# cpack: a Debian package of the Linux build, a zip of the Windows build.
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
  # audio_<version>_<architecture>.deb
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # dpkg-shlibdeps finds what the binaries link (libc, libstdc++, and
  # libmp3lame0 and libtwolame0 through the encoder libraries); only where it
  # is missing are the encoder libraries' dependencies named by hand, so
  # that each is declared once.
  find_program(AUDIO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(AUDIO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmp3lame0, libtwolame0")
  endif()
  # The shlibs file names libAudio alone: the encoder libraries are loaded
  # by name at run time and nothing links them. The trigger runs ldconfig
  # once per installation instead of in every package's scripts.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in ${CMAKE_BINARY_DIR}/debian/shlibs
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${CMAKE_BINARY_DIR}/debian/triggers
                 COPYONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${CMAKE_BINARY_DIR}/debian/shlibs ${CMAKE_BINARY_DIR}/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

if(NOT WIN32)
  # What Debian asks of every package: its copyright file and, for a package
  # of its own upstream version, a changelog compressed with gzip -9n.
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/audio)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${doc_dir})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog
                 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${CMAKE_BINARY_DIR}/changelog WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
  add_custom_target(audio_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})
endif()

include(CPack)
