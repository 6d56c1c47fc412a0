# Installation and the Debian package (cpack -G DEB). Included at the end of
# the top CMakeLists, after the programs' directories, so that it installs
# whichever of the programs this build has.
include(GNUInstallDirs)

set(VELTRIX_PACKAGE veltrix-service)
set(VELTRIX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELTRIX_PACKAGE})
# The programs themselves are installed where they are defined
# (veltrix_install_port_program and veltrix_install_open_program).
get_property(port_programs GLOBAL PROPERTY VELTRIX_PORT_PROGRAMS)

# The README as the package's documentation, with the picture of a service
# report it and the manual pages show.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/service-report.png
        DESTINATION ${VELTRIX_DOC_DIR})

# The shipped benches of the -sim programs, as examples to copy and edit.
if(TARGET aiotest-sim OR TARGET aiosetup-sim)
  # A GTKWave save file comes with the bench whose trace it shows.
  file(GLOB shipped_benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sim/benches/*.toml
       ${PROJECT_SOURCE_DIR}/sim/benches/*.gtkw)
  install(FILES ${shipped_benches} DESTINATION ${VELTRIX_DOC_DIR}/examples/benches)
endif()
# What the built-in bench's test plug gives, for aiocheck-sim --expect.
if(TARGET aiocheck-sim)
  install(FILES ${PROJECT_SOURCE_DIR}/aiocheck/examples/default-bench.toml
                ${PROJECT_SOURCE_DIR}/aiocheck/examples/workshop.toml
          DESTINATION ${VELTRIX_DOC_DIR}/examples/aiocheck)
endif()

# Manual pages, compressed as Debian ships them, generated so that the paths
# they name follow the install prefix (aiosetup(1) also names the configured
# erase key). Each -sim program shares the page of its program through a link.
set(VELTRIX_FULL_EXAMPLES_DIR ${CMAKE_INSTALL_PREFIX}/${VELTRIX_DOC_DIR}/examples)
set(VELTRIX_FULL_DOC_DIR ${CMAKE_INSTALL_PREFIX}/${VELTRIX_DOC_DIR})
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_targets)
# veltrix_man_page(<name> <section>): man/<name>.<section>.in (or without
# .in, copied as it is) compressed to <name>.<section>.gz and installed in
# its section.
function(veltrix_man_page name section)
  set(page ${name}.${section})
  if(EXISTS ${PROJECT_SOURCE_DIR}/man/${page}.in)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${man_dir}/${page} @ONLY)
  else()
    configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${man_dir}/${page} COPYONLY)
  endif()
  add_custom_command(OUTPUT ${man_dir}/${page}.gz
                     COMMAND gzip -9nkf ${page}
                     WORKING_DIRECTORY ${man_dir}
                     DEPENDS ${man_dir}/${page}
                     VERBATIM)
  install(FILES ${man_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  set(man_targets ${man_targets} ${man_dir}/${page}.gz PARENT_SCOPE)
endfunction()
veltrix_man_page(aiotest 1)
veltrix_man_page(aiosetup 1)
veltrix_man_page(aiocheck 1)
if(TARGET aiorecords)
  veltrix_man_page(aiorecords 1)
endif()
veltrix_man_page(veltrix-bench 5)
veltrix_man_page(veltrix-workshop 5)
foreach(page aiotest aiosetup aiocheck)
  if(TARGET ${page}-sim)
    file(CREATE_LINK ${page}.1.gz ${man_dir}/${page}-sim.1.gz SYMBOLIC)
    install(FILES ${man_dir}/${page}-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_targets})

# Every program the package ships and its manual pages, without the tests:
# what scripts/run-sim builds.
get_property(all_programs GLOBAL PROPERTY VELTRIX_PROGRAMS)
add_custom_target(programs)
add_dependencies(programs ${all_programs} man_pages)


# The Debian package (cpack -G DEB; the package preset builds it for /usr).
# Its version is the project version with the Debian revision of the newest
# entry of cmake/debian/changelog, which must name the project version. The
# revision says the package is not Debian's own: 0veltrixN, as derivatives
# number the packages they add (0ubuntuN).
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${VELTRIX_PACKAGE} \\(([^)-]+)-(0veltrix[0-9]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first line is not '${VELTRIX_PACKAGE} (VERSION-0veltrixN) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: its newest entry is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(VELTRIX_DEBIAN_REVISION ${CMAKE_MATCH_2})

# The changelog and the copyright where Debian looks for them; the changelog
# compressed without a time stamp, so that builds repeat.
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${debian_dir}/changelog.Debian COPYONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
                   COMMAND gzip -9nkf changelog.Debian
                   WORKING_DIRECTORY ${debian_dir}
                   DEPENDS ${debian_dir}/changelog.Debian
                   VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.Debian.gz)
install(FILES ${debian_dir}/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${VELTRIX_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${VELTRIX_PACKAGE})

# The maintainer scripts: the move of the real-port programs' modes on an
# upgrade from 1.0 (preinst), the group, mode and capability of the
# programs (postinst), and the modes' removal on purge (postrm; the system
# group stays).
set(VELTRIX_PORT_PROGRAM_PATHS)
foreach(program IN LISTS port_programs)
  list(APPEND VELTRIX_PORT_PROGRAM_PATHS ${VELTRIX_FULL_PORT_PROGRAM_DIR}/${program})
endforeach()
list(JOIN VELTRIX_PORT_PROGRAM_PATHS " " VELTRIX_PORT_PROGRAM_PATHS)
# Before 1.1.0 the real-port programs themselves were in the binary folder
# (where their launchers are now), given to the group there: an upgrade
# moves their overrides (preinst), a purge removes any left (postrm).
list(JOIN port_programs " " VELTRIX_PORT_PROGRAM_NAMES)
# The folder of the default service-record store (records/target.h names
# the store in it).
set(VELTRIX_RECORDS_DIR /var/lib/veltrix)
# The folder of the checks kept while their store is away (records/spool.h
# names it): the group writes there, each user's files are their own.
set(VELTRIX_SPOOL_DIR /var/spool/veltrix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/preinst.in ${debian_dir}/preinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/postinst.in ${debian_dir}/postinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/postrm.in ${debian_dir}/postrm @ONLY)

configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTRIX_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELTRIX_DEBIAN_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "VELTRIX service software team <service@veltrix.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service programs for the VELTRIX ISA measurement card")
set(CPACK_PACKAGE_DESCRIPTION "aiotest tests a VELTRIX card (analog inputs, D/A output, digital lines);
aiosetup finds cards and rewrites a card's stored I/O address in its
configuration EEPROM. aiocheck checks a whole card through a test plug
and reports PASS or FAIL. aiotest-sim, aiosetup-sim and aiocheck-sim run
the same programs on a simulated card.
.
The programs that reach the card's I/O ports may be started by root and
by the members of the system group ${VELTRIX_PORT_GROUP}, which the package creates.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/preinst ${debian_dir}/postinst
    ${debian_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the documentation tells people to use: a decoder for the trace and a
# waveform viewer.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sigrok-cli, gtkwave")
# The postinst creates the group (adduser) and sets the capability (setcap).
# The PostgreSQL client is loaded only when a PostgreSQL store is named
# (records/postgres_client.h), so dpkg-shlibdeps cannot see it: named here.
set(veltrix_script_depends "adduser, libcap2-bin, libsoci-postgresql4.0, libpq5")
# dpkg-shlibdeps (dpkg-dev) derives the library dependencies, libncursesw6
# among them, from the installed programs.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${veltrix_script_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${veltrix_script_depends}, libncursesw6, libtinfo6, libstdc++6, libc6")
endif()
include(CPack)

# The package's whole path as root on a Debian machine: built twice from a
# tree of its own, lintian, installed, used, removed and purged. It installs
# and removes a system package and test users, so only the test preset's
# tree has it (the scripts run that as root); elsewhere it skips.
option(VELTRIX_PACKAGE_TEST "Test the Debian package's whole path (root, installs it)" OFF)
find_program(DPKG_DEB dpkg-deb)
if(VELTRIX_TESTS AND VELTRIX_PACKAGE_TEST AND VELTRIX_HAVE_PORT_IO AND DPKG_DEB)
  add_test(NAME debian_package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${PROJECT_SOURCE_DIR} ${ERASE_KEY})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL ON)
  # RUN_SERIAL: its two builds would slow the timed pseudo-terminal tests.
endif()
