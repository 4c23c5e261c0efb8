# The job-side HBase suites drive the real servant road (`starter` with the
# shipped svc.conf, libhadoop.so, libfakehdfs.so) against the `hbase`
# stand-in over a fake HDFS cluster's tree served by the NameNode HTTP
# peer, a real ZooKeeper server, and the shared backup-server peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_(integration|e2e)$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/servant_requests.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/job/hbase/hbase_job_cluster.cpp)
    target_link_libraries(${t} PRIVATE hbase_peer zookeeper_fixture fakehdfs_cluster peer_support
                          namenode_http_peer backup_server_peer)
    add_dependencies(${t} starter fakehdfs)
  endif()
  if(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/job/backup_job_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/agent_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/set_contents.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE localfs_callbacks)
    add_dependencies(${t} agent)
  endif()
endforeach()
