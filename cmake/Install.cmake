# Installation of both programs, their manual pages, the bash completion of xattr and the
# licence, and the test that runs the installed tree. The Debian package (debian/) installs
# through these same rules; its tools compress the manual pages and ship its own copyright file.
include(GNUInstallDirs)

install(TARGETS xattr idbits RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${XA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads the file named after the command on first use.
install(FILES ${PROJECT_SOURCE_DIR}/completion/xattr.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME xattr)
if(XA_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/xattr-tools)
endif()

if(BUILD_TESTING)
  # Installs the build into a temporary prefix and runs the installed programs there.
  add_test(NAME install.installed_programs
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/installed_programs_test.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${XA_INSTALL_LICENSE})
  set_tests_properties(install.installed_programs PROPERTIES SKIP_RETURN_CODE 77)

  # The completion, in bash, on file names with blanks, newlines and quotes.
  add_test(NAME install.completion_file_names
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/completion_test.sh
                   ${PROJECT_SOURCE_DIR}/completion/xattr.bash)

  # Both manual pages, as made for this build, render without a single warning.
  find_program(XA_GROFF groff)
  if(XA_GROFF)
    add_test(NAME install.man_pages_render_cleanly
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.sh ${XA_GROFF}
                     ${XA_MAN_PAGES})
  endif()
endif()
