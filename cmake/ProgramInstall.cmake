# How the programs are installed. A real-port program belongs to the group
# VELTRIX_PORT_GROUP: root:group, mode 0750, with the file capability
# cap_sys_rawio+ep that its port grant needs, so only root and the group's
# members can start it. The Debian package does this in its postinst; an
# install by root onto the running system (cmake --install, no DESTDIR) does
# it at once. The -sim programs are open to every user.
include(GNUInstallDirs)

# VELTRIX_PORT_GROUP is a build setting (BuildSettings.cmake): the programs'
# refusal line names it too.

# The real-port programs themselves live in a folder of the package's own;
# users start them by name through their launchers in the binary folder.
set(VELTRIX_PORT_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/veltrix)
set(VELTRIX_FULL_PORT_PROGRAM_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/veltrix)

# veltrix_install_port_program(<target>): installs a real-port program into
# the programs' own folder, puts it on the list the package's maintainer
# scripts give to the group, and adds its launcher (<target>-launcher, from
# main_launcher.cc beside it) under the program's name in the binary folder:
# open to every user, it executes the program and, where the user may not,
# says why. With the tests, <target>-launcher-build is the same launcher
# starting the build's own program.
function(veltrix_install_port_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${VELTRIX_PORT_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PORT_PROGRAMS ${target})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PROGRAMS ${target})
  install(CODE "set(veltrix_program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELTRIX_PORT_PROGRAM_DIR}/${target}\")
set(veltrix_group \"${VELTRIX_PORT_GROUP}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/GrantPortAccess.cmake\")")

  set(launchers ${target}-launcher)
  if(VELTRIX_TESTS)
    list(APPEND launchers ${target}-launcher-build)
  endif()
  foreach(launcher IN LISTS launchers)
    add_executable(${launcher} ${CMAKE_CURRENT_SOURCE_DIR}/main_launcher.cc)
    target_link_libraries(${launcher} PRIVATE platform_linux_ports)
  endforeach()
  set_target_properties(${target}-launcher PROPERTIES
    OUTPUT_NAME ${target} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/launcher)
  target_compile_definitions(${target}-launcher PRIVATE
    "VELTRIX_PORT_PROGRAM_PATH=\"${VELTRIX_FULL_PORT_PROGRAM_DIR}/${target}\"")
  install(TARGETS ${target}-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PROGRAMS ${target}-launcher)
  if(VELTRIX_TESTS)
    target_compile_definitions(${target}-launcher-build PRIVATE
      "VELTRIX_PORT_PROGRAM_PATH=\"$<TARGET_FILE:${target}>\"")
  endif()
endfunction()

# veltrix_install_open_program(<target>): a program every user may run.
function(veltrix_install_open_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PROGRAMS ${target})
endfunction()
