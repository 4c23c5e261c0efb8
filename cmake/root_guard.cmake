# Fails when any of the product's real roots exists: every path the tests use
# must have been mapped under the test base directory.
foreach(root IN LISTS ROOTS)
  if(EXISTS "${root}")
    message(FATAL_ERROR "${root} exists: a test wrote outside the mapped roots")
  endif()
endforeach()
message(STATUS "no product root exists on this machine")
