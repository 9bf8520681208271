# Copies of both programs whose every allocation can be made to fail (see XAFaultMalloc.cpp),
# and the walk's test program wired to them. Included by tests/CMakeLists.txt after the
# faults test folder is declared.
set(XA_FAULT_WRAP -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
set(XA_FAULT_MALLOC ${CMAKE_CURRENT_LIST_DIR}/XAFaultMalloc.cpp)

add_executable(xattr_faults ${PROJECT_SOURCE_DIR}/xattr/engine/main.cpp ${XA_FAULT_MALLOC})
target_link_libraries(xattr_faults PRIVATE xattrcore)
target_link_options(xattr_faults PRIVATE ${XA_FAULT_WRAP})

add_executable(idbits_faults ${PROJECT_SOURCE_DIR}/idbits/main.cpp ${XA_FAULT_MALLOC})
target_link_libraries(idbits_faults PRIVATE idbitscore)
target_link_options(idbits_faults PRIVATE ${XA_FAULT_WRAP})

add_dependencies(faults_tests xattr_faults idbits_faults)
target_compile_definitions(faults_tests PRIVATE
  XATTR_FAULTS_BIN="$<TARGET_FILE:xattr_faults>"
  IDBITS_FAULTS_BIN="$<TARGET_FILE:idbits_faults>")
