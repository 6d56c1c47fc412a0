# Installation and the Debian package (cpack -G DEB). Included at the end of
# the top CMakeLists, after the programs' directories, so that it installs
# whichever of the programs this build has.
include(GNUInstallDirs)

set(packaged_programs)
foreach(program aiotest aiosetup aiocheck aiotest-sim aiosetup-sim aiocheck-sim)
  if(TARGET ${program})
    list(APPEND packaged_programs ${program})
  endif()
endforeach()
if(packaged_programs)
  install(TARGETS ${packaged_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The shipped benches of the -sim programs, as examples to copy and edit.
if(TARGET aiotest-sim OR TARGET aiosetup-sim)
  file(GLOB shipped_benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sim/benches/*.toml)
  install(FILES ${shipped_benches} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/veltrix-service/examples/benches)
endif()
# What the built-in bench's test plug gives, for aiocheck-sim --expect.
if(TARGET aiocheck-sim)
  install(FILES ${PROJECT_SOURCE_DIR}/aiocheck/examples/default-bench.toml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/veltrix-service/examples/aiocheck)
endif()

# Manual pages, compressed as Debian ships them, generated so that the paths
# they name follow the install prefix (aiosetup(1) also names the configured
# erase key). Each -sim program shares the page of its program through a link.
set(VELTRIX_FULL_EXAMPLES_DIR ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/veltrix-service/examples)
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
veltrix_man_page(veltrix-bench 5)
foreach(page aiotest aiosetup aiocheck)
  if(TARGET ${page}-sim)
    file(CREATE_LINK ${page}.1.gz ${man_dir}/${page}-sim.1.gz SYMBOLIC)
    install(FILES ${man_dir}/${page}-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_targets})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrix-service)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VELTRIX service software team <service@veltrix.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service programs for the VELTRIX ISA measurement card")
set(CPACK_PACKAGE_DESCRIPTION "aiotest tests a VELTRIX card (analog inputs, D/A output, digital lines);
aiosetup finds cards and rewrites a card's stored I/O address in its
configuration EEPROM. aiocheck checks a whole card through a test plug
and reports PASS or FAIL. aiotest-sim, aiosetup-sim and aiocheck-sim run
the same programs on a simulated card.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps (dpkg-dev) derives the library dependencies, libncursesw6
# among them, from the installed programs.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libtinfo6, libstdc++6, libc6")
endif()
include(CPack)

# The package as dpkg-deb sees it; building it takes well under a second.
find_program(DPKG_DEB dpkg-deb)
if(VELTRIX_TESTS AND DPKG_DEB)
  add_test(NAME debian_package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${PROJECT_BINARY_DIR} ${ERASE_KEY}
                   ${packaged_programs})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 60)
endif()
