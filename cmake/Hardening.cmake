# Hardening of every program built here, on when XA_HARDEN is (the release preset sets it):
# stack protector and stack clash protection, libc calls checked at fortify level 3 (which needs
# an optimised build, so not in Debug), position-independent executables, and relocations made
# read-only after they are all bound at start-up.
if(NOT XA_HARDEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection
                    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
add_link_options(-Wl,-z,relro,-z,now)
