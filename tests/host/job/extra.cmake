# The end-to-end suite runs the activity tool.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_e2e$")
    add_dependencies(${t} activity_tool)
  endif()
endforeach()
