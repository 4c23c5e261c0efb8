# The NameNode HTTP peer's suites drive the peer over HTTP (libcurl), check
# the tree it shares with libfakehdfs.so through the fake HDFS fixture, and
# run the fakehdfs_peers program.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/testing/fakehdfs/libhdfs_fixture.cpp
    ${TEST_DIR}/http_client.cpp)
  target_link_libraries(${t} PRIVATE namenode_http_peer)
  target_compile_definitions(${t} PRIVATE
    FAKEHDFS_PEERS_PROGRAM="$<TARGET_FILE:fakehdfs_peers>")
  add_dependencies(${t} fakehdfs_peers)
endforeach()
