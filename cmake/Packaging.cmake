# cpack: a Debian package of the Linux build, a zip of the Windows build.
set(CPACK_PACKAGE_NAME audio)
set(CPACK_PACKAGE_VENDOR "Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Audio file conversion library (libAudio) and the audioconv tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts WAV, AU, MPEG audio and MPEG-1 system streams to WAV, AU, MP3 and MP2.")
set(CPACK_PACKAGE_CONTACT "Audio developers <audio@localhost>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # audio_<version>_<architecture>.deb
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # dpkg-shlibdeps adds what the binaries link (libc, libstdc++, ...); the
  # encoder libraries' own dependencies are named as well, so that they are
  # declared even where dpkg-shlibdeps is missing.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmp3lame0, libtwolame0")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
