# Golden-file cases for the command-line programs, in groups
# tests/golden/<program>/<group>/. A case is one test, golden/<program>/<group>/<case>,
# that runs the program once (tests/golden/run_case.py) and compares its exit
# status, standard output and standard error with the expected ones. It is
# either
#   a folder <group>/<case>/ holding
#     args      the arguments, shell words (variables $FIXTURES and $BUILD expand)
#     stdin     optional: fed to the standard input (else /dev/null)
#     stdout    expected standard output   (missing file = must be empty)
#     stderr    expected standard error    (missing file = must be empty)
#     status    expected exit status       (missing file = 0)
#     partial   optional: names of streams (stdout, stderr) whose expected text
#               need only occur somewhere in the actual text
#   and any input file it names; the program runs in the folder; or
#   a row of the group's table <group>/table, for cases whose outputs are a
#   message of a line or two: one line per case, fields between `|`, under a
#   header line that names the columns (case, args, stdin, status, stdout,
#   stderr, and input files by name); escapes keep the exact bytes. The
#   format is described at the top of run_case.py.
# With UPDATE_GOLDEN=1 in the environment, a case that differs rewrites its
# expected files or its row from the actual run, and passes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The interpreter itself, not a version manager's shim in front of it, which
# can take a second to start: every case starts the runner once.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE GOLDEN_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE)

function(add_golden_tests program binary)
  set(root ${PROJECT_SOURCE_DIR}/tests/golden/${program})
  set(runner ${PROJECT_SOURCE_DIR}/tests/golden/run_case.py)
  set(cases "")
  file(GLOB_RECURSE arg_files CONFIGURE_DEPENDS ${root}/*/args)
  foreach(arg_file ${arg_files})
    get_filename_component(case_dir ${arg_file} DIRECTORY)
    file(RELATIVE_PATH case_name ${root} ${case_dir})
    list(APPEND cases ${case_name})
    set(command_${case_name} ${case_dir})
  endforeach()
  file(GLOB tables CONFIGURE_DEPENDS ${root}/*/table)
  foreach(table ${tables})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
    get_filename_component(group_dir ${table} DIRECTORY)
    file(RELATIVE_PATH group ${root} ${group_dir})
    execute_process(COMMAND ${GOLDEN_PYTHON} ${runner} --list ${table}
                    OUTPUT_VARIABLE rows ERROR_VARIABLE error RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "golden table ${table}: ${error}")
    endif()
    string(REPLACE "\n" ";" rows "${rows}")
    foreach(row ${rows})
      if(DEFINED command_${group}/${row})
        message(FATAL_ERROR "golden case ${program}/${group}/${row} is both a folder and a row")
      endif()
      list(APPEND cases ${group}/${row})
      set(command_${group}/${row} ${table} ${row})
    endforeach()
  endforeach()
  foreach(case_name ${cases})
    add_test(NAME golden/${program}/${case_name}
             COMMAND ${GOLDEN_PYTHON} ${runner} ${binary} ${command_${case_name}})
    set_tests_properties(golden/${program}/${case_name} PROPERTIES
      ENVIRONMENT "BUILD=${CMAKE_BINARY_DIR};FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;${SAN_TEST_ENV}")
  endforeach()
endfunction()
