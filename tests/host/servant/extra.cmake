# These suites start the starter program and load the servant probe handlers.
foreach(t IN LISTS TEST_TARGETS)
  add_dependencies(${t} starter servant_probe)
endforeach()
