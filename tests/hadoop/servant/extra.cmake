# The servant handlers' integration suites talk to the NameNode HTTP peer
# over a fake cluster, read and write through the module's libhdfs table
# (filled from libfakehdfs by the HDFS client fixture), and make or read
# backup sets over the local file system. The end-to-end suite sends the
# same requests through the `agent` program (which starts `starter`, which
# loads the module and libfakehdfs) and reads the sets back the same way.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_(integration|e2e)$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/servant_requests.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/set_contents.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer fakehdfs_cluster peer_support localfs_callbacks)
    add_dependencies(${t} fakehdfs)
  endif()
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
  elseif(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/agent_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE backup_server_peer)
    add_dependencies(${t} agent starter)
  endif()
endforeach()
