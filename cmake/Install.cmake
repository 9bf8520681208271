# Installation of both programs with their manual pages and the bash completion of xattr, the
# Debian package made from that installation, and the checks that the installed tree works.
include(GNUInstallDirs)

install(TARGETS xattr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET idbits)
  install(TARGETS idbits RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages and the changelog are installed compressed, as Debian's policy asks; gzip -n
# leaves out the name and time stamp, so that two builds of one tree give the same bytes.
find_program(XA_GZIP gzip)
set(xa_compressed_files)
function(xa_install_compressed source destination)
  get_filename_component(name "${source}" NAME)
  if(NOT XA_GZIP)
    install(FILES "${source}" DESTINATION "${destination}")
    return()
  endif()
  set(compressed "${PROJECT_BINARY_DIR}/compressed/${name}.gz")
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/compressed"
    COMMAND sh -c "\"$0\" -9n <\"$1\" >\"$2\"" "${XA_GZIP}" "${source}" "${compressed}"
    DEPENDS "${source}"
    VERBATIM)
  set(xa_compressed_files ${xa_compressed_files} "${compressed}" PARENT_SCOPE)
  install(FILES "${compressed}" DESTINATION "${destination}")
endfunction()

xa_install_compressed(${PROJECT_SOURCE_DIR}/man/xattr.1 ${CMAKE_INSTALL_MANDIR}/man1)
xa_install_compressed(${PROJECT_SOURCE_DIR}/man/idbits.1 ${CMAKE_INSTALL_MANDIR}/man1)
# The package's documentation folder, under the package's name: licence terms and changelog.
set(xa_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/xattr-tools)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${xa_doc_dir})
xa_install_compressed(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${xa_doc_dir})
if(xa_compressed_files)
  add_custom_target(compressed_docs ALL DEPENDS ${xa_compressed_files})
endif()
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
# Lintian wants each line of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "xattr reads, writes, copies, deletes and lists the extended attributes of
files, many operations over many files in one command. idbits prints the
serial number of the disk that holds the root file system with a fixed
14-character form and seven 16-bit identity words.")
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

  # The completion, in bash, on file names with blanks, newlines and quotes.
  add_test(NAME install.completion_file_names
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/completion_test.sh
                   ${PROJECT_SOURCE_DIR}/completion/xattr.bash)

  # Both manual pages render without a single warning.
  find_program(XA_GROFF groff)
  if(XA_GROFF)
    add_test(NAME install.man_pages_render_cleanly
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.sh ${XA_GROFF}
                     ${PROJECT_SOURCE_DIR}/man/xattr.1 ${PROJECT_SOURCE_DIR}/man/idbits.1)
  endif()
endif()
