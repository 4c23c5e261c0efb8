# The HBase handlers run the `hbase` stand-in (testing/hbase) over a fake
# HDFS cluster's tree; listing reads a real ZooKeeper server
# (testing/zookeeper). The end-to-end suite goes through `agent` and
# `starter` with the shipped svc.conf.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_(integration|e2e)$")
    target_link_libraries(${t} PRIVATE hbase_peer zookeeper_fixture fakehdfs_cluster peer_support)
  endif()
  if(t MATCHES "_e2e$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
    add_dependencies(${t} agent starter)
  endif()
endforeach()

# The export's copy is read back through the module's HDFS client over
# libfakehdfs (the HDFS client suites' fixture).
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
    add_dependencies(${t} fakehdfs)
  endif()
endforeach()
