# Golden-file cases for the command-line programs.
#
# A case is a folder tests/golden/<program>/<group>/<case>/ holding
#   args      the arguments, shell words (variables $FIXTURES and $BUILD expand)
#   stdin     optional: fed to the standard input (else /dev/null)
#   stdout    expected standard output   (missing file = must be empty)
#   stderr    expected standard error    (missing file = must be empty)
#   status    expected exit status       (missing file = 0)
#   partial   optional: names of streams (stdout, stderr) whose expected text
#             need only occur somewhere in the actual text
# The program runs with the case folder as its working directory.
function(add_golden_tests program binary)
  set(root ${PROJECT_SOURCE_DIR}/tests/golden/${program})
  file(GLOB_RECURSE arg_files CONFIGURE_DEPENDS ${root}/*/args)
  foreach(arg_file ${arg_files})
    get_filename_component(case_dir ${arg_file} DIRECTORY)
    file(RELATIVE_PATH case_name ${root} ${case_dir})
    add_test(NAME golden/${program}/${case_name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/golden/run_case.sh
                     ${binary} ${case_dir})
    set_tests_properties(golden/${program}/${case_name} PROPERTIES
      ENVIRONMENT "BUILD=${CMAKE_BINARY_DIR};FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;${SAN_TEST_ENV}")
  endforeach()
endfunction()
