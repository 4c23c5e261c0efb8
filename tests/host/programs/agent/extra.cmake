# The agent's end-to-end suite runs the agent program against the NameNode
# HTTP peer.
foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/programs/agent/agent_runner.cpp)
  target_link_libraries(${t} PRIVATE namenode_http_peer peer_support)
  add_dependencies(${t} agent starter servant_probe)
endforeach()
