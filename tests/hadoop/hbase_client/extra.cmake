# The client suites run the `hbase` stand-in (testing/hbase) and, for the
# ZooKeeper lister, a real ZooKeeper server (testing/zookeeper).
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE hbase_peer zookeeper_fixture)
  endif()
endforeach()
