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

# Manual pages, compressed as Debian ships them. aiosetup(1) names the
# configured erase key, so it is generated. Each -sim program shares the page
# of its program through a link.
set(man_dir ${PROJECT_BINARY_DIR}/man)
configure_file(${PROJECT_SOURCE_DIR}/man/aiotest.1 ${man_dir}/aiotest.1 COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/aiocheck.1 ${man_dir}/aiocheck.1 COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/aiosetup.1.in ${man_dir}/aiosetup.1 @ONLY)
set(man_pages)
foreach(page aiotest aiosetup aiocheck)
  add_custom_command(OUTPUT ${man_dir}/${page}.1.gz
                     COMMAND gzip -9nkf ${page}.1
                     WORKING_DIRECTORY ${man_dir}
                     DEPENDS ${man_dir}/${page}.1
                     VERBATIM)
  list(APPEND man_pages ${man_dir}/${page}.1.gz)
  if(TARGET ${page}-sim)
    file(CREATE_LINK ${page}.1.gz ${man_dir}/${page}-sim.1.gz SYMBOLIC)
    list(APPEND man_pages ${man_dir}/${page}-sim.1.gz)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_dir}/aiotest.1.gz ${man_dir}/aiosetup.1.gz
                                          ${man_dir}/aiocheck.1.gz)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
