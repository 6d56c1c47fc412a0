# The Python end-to-end tests: one ctest test per unittest method, found by
# importing the script at configure time (tests/list_python_tests.py), so a
# new test method needs no CMake edit. The scripts run under Debian's
# /usr/bin/python3 with python3-pyte (the pseudo-terminal's screen); without
# pyte they are left out with a notice.

set(VELTRIX_PYTHON /usr/bin/python3)
execute_process(COMMAND ${VELTRIX_PYTHON} -c "import pyte"
                RESULT_VARIABLE pyte_missing OUTPUT_QUIET ERROR_QUIET)
if(pyte_missing)
  message(STATUS "${VELTRIX_PYTHON} has no pyte (python3-pyte): Python end-to-end tests left out")
  set(VELTRIX_HAVE_PYTHON_TESTS OFF)
else()
  set(VELTRIX_HAVE_PYTHON_TESTS ON)
endif()

# Registers every test method of SCRIPT as the ctest test PREFIX.<method>
# (PREFIX defaults to the script's name), run as
#   python3 SCRIPT ARGS... Class.method
# so the script takes its ARGS (programs' paths, generator expressions
# allowed) before unittest's own. The cases are listed again whenever the
# script changes.
# Usage: veltrix_add_python_tests(<script> [PREFIX <name>] [ARGS <arg>...]
#                                 [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...]
#                                 [FIXTURES <fixture>...])
# FIXTURES: ctest fixtures each test needs (a server the suite starts once).
function(veltrix_add_python_tests script)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT" "ARGS;ENVIRONMENT;FIXTURES")
  if(NOT VELTRIX_HAVE_PYTHON_TESTS)
    return()
  endif()
  get_filename_component(script ${script} ABSOLUTE)
  if(NOT arg_PREFIX)
    get_filename_component(arg_PREFIX ${script} NAME_WE)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 30)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
                          ${VELTRIX_PYTHON} ${PROJECT_SOURCE_DIR}/tests/list_python_tests.py ${script}
                  OUTPUT_VARIABLE cases ERROR_VARIABLE error RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot list the test cases of ${script}:\n${error}")
  endif()
  string(REGEX REPLACE "\n$" "" cases "${cases}")
  string(REPLACE "\n" ";" cases "${cases}")
  foreach(case IN LISTS cases)
    string(REGEX REPLACE "^.*\\." "" method ${case})
    add_test(NAME ${arg_PREFIX}.${method}
             COMMAND ${VELTRIX_PYTHON} ${script} ${arg_ARGS} ${case})
    set_tests_properties(${arg_PREFIX}.${method} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    if(arg_ENVIRONMENT)
      set_tests_properties(${arg_PREFIX}.${method} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    if(arg_FIXTURES)
      set_tests_properties(${arg_PREFIX}.${method} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
    endif()
  endforeach()
endfunction()
