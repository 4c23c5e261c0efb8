# The job-side lookups and the catalog talk to the backup-server peer (host
# settings pointed at it by its suite fixture); the cluster lookup finds
# its active NameNode through the NameNode HTTP peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/namenode_peer_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/backupd_peer_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer kdc_fixture http_peer_fixture backup_server_peer)
  endif()
endforeach()
# The backup jobs' end-to-end suite runs `agent job` against the
# backup-server peer, the NameNode HTTP peer over the fake cluster and the
# real servant, and reads the committed sets back in its own process.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/job/backup_job_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/agent_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/servant_requests.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/set_contents.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer fakehdfs_cluster peer_support localfs_callbacks
                                        backup_server_peer)
    # servant_probe: a servant answering through a test handler.
    add_dependencies(${t} agent starter fakehdfs servant_probe)
  endif()
endforeach()
