# The servant handlers' integration suites talk to the NameNode HTTP peer
# over a fake cluster, read and write through the module's libhdfs table
# (filled from libfakehdfs by the HDFS client fixture), and make or read
# backup sets over the local file system.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer fakehdfs_cluster peer_support localfs_callbacks)
    add_dependencies(${t} fakehdfs)
  endif()
endforeach()
