# The management handlers end to end: `agent request` (and, for requests
# served at once by one handler, the handlers in-process) against the
# NameNode HTTP peer (plain, TLS, SPNEGO with the KDC fixture), the
# backup-server peer, the beeline and hbase peers with ZooKeeper, and the
# real servant (`starter` with libhadoop.so and libfakehdfs).
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_(integration|e2e)$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/websvcs_agent/management_agent.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/namenode_peer_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer fakehdfs_cluster kdc_fixture http_peer_fixture
                          backup_server_peer hive_peers hbase_peer zookeeper_fixture peer_support)
    add_dependencies(${t} agent starter fakehdfs)
  endif()
endforeach()
