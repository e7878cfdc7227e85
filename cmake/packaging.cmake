# What is installed, and the packages made of it: a .deb and a .tar.gz on
# Linux, a zip on Windows and for the web page. The version comes from
# project() alone.

# The manual page with this version in its header.
configure_file(docs/lorvex.1.in ${CMAKE_CURRENT_BINARY_DIR}/lorvex.1 @ONLY)
set(lorvex_man_page ${CMAKE_CURRENT_BINARY_DIR}/lorvex.1)

set(CPACK_PACKAGE_NAME lorvex)
set(CPACK_PACKAGE_VENDOR "The lorvex authors")
set(CPACK_PACKAGE_CONTACT "lorvex developers <lorvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts datalogger timing files into ASCII files of numbers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

if(EMSCRIPTEN)
  # One folder, lorvex-VERSION-web: the page with both modules, which
  # web/CMakeLists.txt installs, to open from disk or put on any static
  # server.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lorvex-${PROJECT_VERSION}-web)
  include(CPack)
  return()
endif()

if(WIN32)
  # One folder: the program (linked stripped), the README, the changelog,
  # the licence and the manual as plain text with CR LF line ends.
  install(TARGETS lorvex RUNTIME DESTINATION .)
  install(FILES README.md CHANGELOG.md LICENSE DESTINATION .)
  find_program(LORVEX_GROFF groff)
  if(LORVEX_GROFF)
    set(lorvex_manual ${CMAKE_CURRENT_BINARY_DIR}/lorvex-manual.txt)
    add_custom_command(OUTPUT ${lorvex_manual}
      COMMAND ${LORVEX_GROFF} -man -Tascii -P-cbou ${lorvex_man_page} > manual.tmp
      COMMAND sed "s/$/\r/" manual.tmp > ${lorvex_manual}
      DEPENDS ${lorvex_man_page} VERBATIM)
    add_custom_target(lorvex_manual ALL DEPENDS ${lorvex_manual})
    install(FILES ${lorvex_manual} DESTINATION .)
  else()
    message(STATUS "groff not found: the zip holds the manual page's source (lorvex.1)")
    install(FILES ${lorvex_man_page} DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS lorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page and the changelog (in the Debian form) compressed as
# Debian wants them, without a time stamp in the gzip header, so that the
# package is reproducible.
find_program(LORVEX_GZIP gzip REQUIRED)
set(lorvex_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lorvex)
add_custom_command(OUTPUT lorvex.1.gz
  COMMAND ${LORVEX_GZIP} -9nc ${lorvex_man_page} > lorvex.1.gz
  DEPENDS ${lorvex_man_page} VERBATIM)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md -DOUT=changelog
          -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMAND ${LORVEX_GZIP} -9nc changelog > changelog.gz
  DEPENDS CHANGELOG.md cmake/debian_changelog.cmake VERBATIM)
add_custom_target(lorvex_compressed_docs ALL DEPENDS lorvex.1.gz changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lorvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${lorvex_doc_dir})

# The licence as a machine-readable copyright file.
file(READ LICENSE lorvex_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" lorvex_license_terms "${lorvex_license}")
string(REGEX REPLACE "\n+$" "" lorvex_license_terms "${lorvex_license_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" lorvex_license_terms "${lorvex_license_terms}")
string(REGEX REPLACE "\n" "\n " lorvex_license_terms "${lorvex_license_terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lorvex
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Source: ${LORVEX_HOME_URL}

Files: *
Copyright: 2026 The lorvex authors
License: Expat
 ${lorvex_license_terms}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${lorvex_doc_dir})

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LORVEX_HOME_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package holds the target's program: its architecture is
# Debian's name for the target (armhf, arm64), not the build machine's.
# dpkg-shlibdeps finds its dependencies among the target's libraries
# (libc6:armhf and the like, installed beside the build machine's own).
if(CMAKE_CROSSCOMPILING)
  find_program(LORVEX_DPKG_ARCHITECTURE dpkg-architecture)
  if(LORVEX_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND ${LORVEX_DPKG_ARCHITECTURE} -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(WARNING "No Debian architecture found for ${CMAKE_LIBRARY_ARCHITECTURE} (dpkg-architecture, "
                    "from dpkg-dev): a .deb of this build would be marked for the build machine's")
  endif()
endif()
# The long description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "lorvex reads the timing file that a datalogger writes to its SD card and
writes a plain ASCII file in which every data record has become one line
of numbers with exactly three decimals: the record's identifier and a
sequence number, its rate and period, and every value scaled by the clock
rate. Comment lines are copied unchanged. A per-line trace goes to
standard output, and in debug mode a key press stops the run cleanly.
.
The numbers are exact, memory use does not depend on the size of the
input, and failures to read or write are reported with their own exit
statuses.")
include(CPack)
