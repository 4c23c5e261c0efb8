# Every suite here drives the job templates with the test executor; the
# end-to-end one also writes activity records through the activity tool.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/job/test_executor.cpp)
  if(t MATCHES "_e2e$")
    add_dependencies(${t} activity_tool)
  endif()
endforeach()
