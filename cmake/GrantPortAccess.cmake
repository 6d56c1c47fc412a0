# Run by `cmake --install` after a real-port program is copied (see
# ProgramInstall.cmake): on the running system and as root, gives the program
# to its group with mode 0750 and the capability cap_sys_rawio+ep, creating
# the system group when it is missing. Into a staging folder (DESTDIR, as
# cpack installs) nothing is changed: the package's postinst does it on the
# target machine.
# In: veltrix_program (the installed file), veltrix_group.

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE veltrix_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT veltrix_uid STREQUAL "0")
  message(STATUS "${veltrix_program}: not installed by root, so left open to every user and "
                 "without CAP_SYS_RAWIO; only root can reach the ports with it")
  return()
endif()

execute_process(COMMAND getent group ${veltrix_group} OUTPUT_QUIET RESULT_VARIABLE veltrix_missing)
if(veltrix_missing)
  execute_process(COMMAND groupadd --system ${veltrix_group} RESULT_VARIABLE veltrix_failed)
  if(veltrix_failed)
    message(FATAL_ERROR "cannot create the system group ${veltrix_group}")
  endif()
endif()
# chgrp clears a file capability, so the capability comes last.
execute_process(COMMAND chgrp ${veltrix_group} ${veltrix_program} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod 0750 ${veltrix_program} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND setcap cap_sys_rawio+ep ${veltrix_program} RESULT_VARIABLE veltrix_failed)
if(veltrix_failed)
  message(WARNING "${veltrix_program}: the file system cannot hold the capability cap_sys_rawio "
                  "(or setcap from libcap2-bin is missing); members of ${veltrix_group} will be "
                  "refused the ports, root still reaches them")
else()
  message(STATUS "${veltrix_program}: root:${veltrix_group} 0750, cap_sys_rawio+ep; "
                 "admit a user with: adduser NAME ${veltrix_group}")
endif()
