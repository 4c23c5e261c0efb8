# The restore callbacks and the HDFS file writer run against the fake
# cluster, through the HDFS client suites' fixture.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
  target_link_libraries(${t} PRIVATE fakehdfs_cluster peer_support)
endforeach()
