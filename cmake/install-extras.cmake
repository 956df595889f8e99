# What a finished Debian tool ships beside its binary: the manual page (built
# from its scdoc source at build time), bash and zsh completions, the
# examples and the guide; and the CPack settings that turn the install tree
# into a Debian package (`cpack -G DEB`, or `make deb`).

include(GNUInstallDirs)

# The manual page: docs/tessaly.1.scd -> <build>/docs/tessaly.1 (read with
# `man -l`) and tessaly.1.gz (installed; Debian compresses manual pages).
find_program(TESSALY_SCDOC scdoc)
find_program(TESSALY_GZIP gzip)
if(TESSALY_SCDOC AND TESSALY_GZIP)
  set(TESSALY_MAN_SRC ${CMAKE_SOURCE_DIR}/docs/tessaly.1.scd)
  set(TESSALY_MAN ${CMAKE_BINARY_DIR}/docs/tessaly.1)
  # The page's date: SOURCE_DATE_EPOCH when the package build sets it, else
  # the time of the last commit of the source, so rebuilds give equal bytes.
  set(TESSALY_MAN_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(TESSALY_MAN_EPOCH STREQUAL "")
    execute_process(COMMAND git log -1 --format=%ct -- docs/tessaly.1.scd
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE TESSALY_MAN_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tessaly_git_rc)
    if(NOT tessaly_git_rc EQUAL 0 OR NOT TESSALY_MAN_EPOCH MATCHES "^[0-9]+$")
      string(TIMESTAMP TESSALY_MAN_EPOCH "%s")
    endif()
  endif()
  add_custom_command(
    OUTPUT ${TESSALY_MAN} ${TESSALY_MAN}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TESSALY_MAN_EPOCH} sh -c "\"$1\" <\"$2\" >\"$3\" && \"$4\" -9nc \"$3\" >\"$3.gz\""
            sh ${TESSALY_SCDOC} ${TESSALY_MAN_SRC} ${TESSALY_MAN} ${TESSALY_GZIP}
    DEPENDS ${TESSALY_MAN_SRC}
    COMMENT "Building the manual page tessaly.1"
    VERBATIM)
  add_custom_target(tessaly_man ALL DEPENDS ${TESSALY_MAN} ${TESSALY_MAN}.gz)
  install(FILES ${TESSALY_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc or gzip not found: the manual page is not built "
    "(apt-get install scdoc)")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/completions/tessaly.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessaly)
# zsh looks in share/zsh/vendor-completions under /usr (the package) and in
# share/zsh/site-functions under /usr/local; the prefix is only known when
# installing (cpack stages under <dir>/usr).
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"/usr\$\")
    set(tessaly_zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  else()
    set(tessaly_zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
  endif()
  file(INSTALL \"${CMAKE_SOURCE_DIR}/completions/_tessaly\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${tessaly_zsh_dir}\")
")
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  USE_SOURCE_PERMISSIONS)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tessaly developers")
set(CPACK_PACKAGE_CONTACT "tessaly developers <tessaly@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "checksum and OpenPGP-sign release artifacts")
# The long description; dpkg shows the summary above as its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"tessaly checksums every file of a release directory with one or more of 18
hash algorithms, writes GNU and BSD checksum files that sha256sum -c and
b2sum -c accept, and makes OpenPGP detached signatures (armored .asc and
binary .gpg) of every artifact and checksum file with every given key,
version 4 and version 6 keys alike. Every written file gets the requested
owner, group and mode. It is built to run unattended in build and release
pipelines; its log goes to the systemd journal, syslog or a file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnupg | sqop, bash-completion")
# dpkg-shlibdeps reads the binary's NEEDED libraries and writes the exact
# Depends line (libc6, libgcc-s1, libgcrypt20, libssl3, libstdc++6,
# libsystemd0 with their minimum versions).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
