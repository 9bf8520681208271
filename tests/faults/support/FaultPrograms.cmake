# Copies of both programs whose every allocation can be made to fail, and the walk's test program
# wired to them. Included by tests/CMakeLists.txt after the faults test folder is declared.
add_executable(xattr_faults ${PROJECT_SOURCE_DIR}/xattr/engine/main.cpp)
target_link_libraries(xattr_faults PRIVATE xattrcore xafaultmalloc)

add_executable(idbits_faults ${PROJECT_SOURCE_DIR}/idbits/main.cpp)
target_link_libraries(idbits_faults PRIVATE idbitscore xafaultmalloc)

add_dependencies(faults_tests xattr_faults idbits_faults)
target_compile_definitions(faults_tests PRIVATE
  XATTR_FAULTS_BIN="$<TARGET_FILE:xattr_faults>"
  IDBITS_FAULTS_BIN="$<TARGET_FILE:idbits_faults>")
