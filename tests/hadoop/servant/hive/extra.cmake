# The Hive handlers run the beeline peer (testing/hive) and, for the
# restore, the fake HDFS cluster behind the NameNode HTTP peer; the
# end-to-end suite goes through `agent` and `starter`.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/servant_requests.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/set_contents.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/agent_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE hive_peers namenode_http_peer fakehdfs_cluster peer_support localfs_callbacks backup_server_peer)
    add_dependencies(${t} agent starter fakehdfs)
  endif()
endforeach()
