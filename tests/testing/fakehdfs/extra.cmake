# The fake HDFS suites share a fixture that loads libfakehdfs.so and makes
# clusters with the test-support library.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE ${TEST_DIR}/libhdfs_fixture.cpp)
  target_link_libraries(${t} PRIVATE fakehdfs_cluster)
endforeach()
