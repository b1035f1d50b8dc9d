# The Debian package: cpack -G DEB in the build directory. dpkg-shlibdeps
# (dpkg-dev) works out the library dependencies from the executables;
# scripts/check-package.sh builds it and has lintian check it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/type7402)

# The package's changelog, compressed as Debian policy asks (-n: no name or
# time in the archive, so builds are reproducible).
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(type7402_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION share/doc/type7402)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME type7402)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME type7402)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of this version; packaging/changelog's newest entry
# names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "type7402 project")
set(CPACK_PACKAGE_CONTACT "type7402 project <noreply@type7402.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service program for the ETACS Pocket Type 7402 telephone")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "type7402 project <noreply@type7402.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completion it installs is loaded by bash-completion.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_STRIP_FILES ON)
# The extended description; CPack puts the summary above it as the synopsis
# and indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads, edits, programs and compares the telephone's Customer Data,
Country Data and Alternative Texts over a serial port, shows its
Electrical Serial Number and moves its short numbers to and from text
files, in a full-screen terminal program or as commands for scripts.
A virtual telephone, type7402-phone, lets it run without hardware.")
include(CPack)

if(TYPE7402_TESTS)
  add_test(NAME packaging.install_tree
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
  set_tests_properties(packaging.install_tree PROPERTIES LABELS packaging RUN_SERIAL TRUE)
endif()
