# The hardening Debian builds its programs with, on by default in optimised
# builds (Release, RelWithDebInfo, MinSizeRel): checked string and memory
# calls, stack protector and stack-clash probes, control-flow protection,
# position-independent executables, and the whole relocation table read-only
# after start-up (-z relro -z now). Left out under the sanitizers, which
# replace the checked calls with their own.
#
# Also for reproducible builds: the source and build folders are written
# into the programs as "." so that two builds of one commit in different
# folders give the same bytes.

option(VELTRIX_HARDENING "Harden optimised builds as Debian does" ON)

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

string(TOUPPER "${CMAKE_BUILD_TYPE}" veltrix_build_type)
if(VELTRIX_HARDENING AND NOT VELTRIX_SANITIZE AND NOT VELTRIX_FUZZ
   AND veltrix_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  message(STATUS "Hardened build: fortify, stack protector, stack-clash, CET, PIE, full RELRO")
endif()

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
