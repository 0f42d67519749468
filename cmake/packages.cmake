# The R package (r/harrowvine) and the Python module (python/harrowvine) run
# the programs built here; their tests run the examples end to end and are
# reported as skipped, with a message, where R (with testthat) or pytest is
# not installed. The programs' folder and the source tree reach them through
# HARROWVINE_BIN and HARROWVINE_SOURCE_DIR.
if(HV_BUILD_TESTS)
  add_test(NAME r_package
           COMMAND bash ${CMAKE_SOURCE_DIR}/r/check.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/test-tmp/r_package)
  add_test(NAME python_module
           COMMAND bash ${CMAKE_SOURCE_DIR}/python/check.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/test-tmp/python_module)
  set_tests_properties(r_package python_module PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS packages)
endif()
