# Settings fixed when the programs are built, not at run time.

set(ERASE_KEY "173" CACHE STRING
    "Entry at aiosetup's new-address prompt that erases the card's EEPROM (100..255)")
if(NOT ERASE_KEY MATCHES "^[1-9][0-9][0-9]$" OR ERASE_KEY GREATER 255)
  message(FATAL_ERROR "ERASE_KEY must be a three-digit number from 100 to 255, not '${ERASE_KEY}'")
endif()

set(AIOTEST_MAKER_NOTICE "(C) VELTRIX" CACHE STRING
    "Maker's notice that opens the first banner row of aiotest")
set(AIOSETUP_MAKER_NOTICE "(C) VELTRIX" CACHE STRING
    "Maker's notice that opens the first banner row of aiosetup")
foreach(notice AIOTEST_MAKER_NOTICE AIOSETUP_MAKER_NOTICE)
  string(LENGTH "${${notice}}" notice_length)
  string(FIND "${${notice}}" "\"" has_quote)
  string(FIND "${${notice}}" "\\" has_backslash)
  if(notice_length GREATER 40 OR NOT "${${notice}}" MATCHES "^[ -~]*$"
     OR has_quote GREATER -1 OR has_backslash GREATER -1)
    message(FATAL_ERROR "${notice} must be printable ASCII of at most 40 characters, without quotes or backslashes")
  endif()
endforeach()

set(VELTRIX_PORT_GROUP veltrix CACHE STRING
    "System group whose members may start the real-port programs (the package creates it)")
if(NOT VELTRIX_PORT_GROUP MATCHES "^[a-z_][a-z0-9_-]*$")
  message(FATAL_ERROR "VELTRIX_PORT_GROUP must be a plain group name, not '${VELTRIX_PORT_GROUP}'")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
