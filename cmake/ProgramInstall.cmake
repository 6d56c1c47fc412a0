# How the programs are installed. A real-port program belongs to the group
# VELTRIX_PORT_GROUP: root:group, mode 0750, with the file capability
# cap_sys_rawio+ep that its port grant needs, so only root and the group's
# members can start it. The Debian package does this in its postinst; an
# install by root onto the running system (cmake --install, no DESTDIR) does
# it at once. The -sim programs are open to every user.
include(GNUInstallDirs)

# VELTRIX_PORT_GROUP is a build setting (BuildSettings.cmake): the programs'
# refusal line names it too.

# veltrix_install_port_program(<target>): installs a real-port program into
# the binary folder and puts it on the list the package's maintainer
# scripts give to the group.
function(veltrix_install_port_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PORT_PROGRAMS ${target})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PROGRAMS ${target})
  install(CODE "set(veltrix_program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\")
set(veltrix_group \"${VELTRIX_PORT_GROUP}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/GrantPortAccess.cmake\")")
endfunction()

# veltrix_install_open_program(<target>): a program every user may run.
function(veltrix_install_open_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY VELTRIX_PROGRAMS ${target})
endfunction()
