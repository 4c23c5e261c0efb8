# The dump-file reader reads a backup set written over the local file system.
# The job units (integration) and the Hive jobs through `agent job` (e2e)
# run the servant road (`starter` with the record probe in front of the
# replication handlers), the fake HDFS cluster behind the NameNode HTTP
# peer, the beeline peer and the backup-server peer; the e2e suite adds the
# backup jobs' fixture.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE localfs_callbacks)
  if(t MATCHES "_(integration|e2e)$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/job/hive/hive_jobs_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/servant_requests.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/set_contents.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/agent_cluster_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    target_link_libraries(${t} PRIVATE hive_peers namenode_http_peer fakehdfs_cluster peer_support
                          backup_server_peer)
    add_dependencies(${t} agent starter fakehdfs servant_probe)
  endif()
  if(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/job/backup_job_fixture.cpp
                                ${CMAKE_SOURCE_DIR}/tests/hadoop/job/hive/hive_agent_jobs_fixture.cpp)
  endif()
endforeach()
