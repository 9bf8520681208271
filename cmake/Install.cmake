# Installation of both programs with their manual pages and the bash completion of xattr, the
# Debian package made from that installation, and the checks that the installed tree works.
include(GNUInstallDirs)

install(TARGETS xattr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET idbits)
  install(TARGETS idbits RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/man/xattr.1 ${PROJECT_SOURCE_DIR}/man/idbits.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads the file named after the command on first use.
install(FILES ${PROJECT_SOURCE_DIR}/completion/xattr.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME xattr)

# The Debian package: `cpack` in a release build directory writes it there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xattr-tools)
set(CPACK_PACKAGE_VENDOR "xattr_tools developers")
set(CPACK_PACKAGE_CONTACT "xattr_tools developers <maintainers@xattr-tools.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "extended-attribute tool and root-disk identity report")
set(CPACK_PACKAGE_DESCRIPTION
    "xattr reads, writes, copies, deletes and lists the extended attributes of files, many
operations over many files in one command. idbits prints the serial number of the disk that
holds the root file system with a fixed 14-character form and seven 16-bit identity words.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(XA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(XA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)

if(BUILD_TESTING)
  # Installs the build into a temporary prefix and runs the installed programs there.
  add_test(NAME install.installed_programs
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/installed_programs_test.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(install.installed_programs PROPERTIES SKIP_RETURN_CODE 77)

  # Both manual pages render without a single warning.
  find_program(XA_GROFF groff)
  if(XA_GROFF)
    add_test(NAME install.man_pages_render_cleanly
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.sh ${XA_GROFF}
                     ${PROJECT_SOURCE_DIR}/man/xattr.1 ${PROJECT_SOURCE_DIR}/man/idbits.1)
  endif()
endif()
