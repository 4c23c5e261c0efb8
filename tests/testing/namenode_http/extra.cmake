# The NameNode HTTP peer's suite drives the peer over HTTP and checks the
# tree it shares with libfakehdfs.so through the fake HDFS fixture.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/testing/fakehdfs/libhdfs_fixture.cpp)
  target_link_libraries(${t} PRIVATE namenode_http_peer)
endforeach()
