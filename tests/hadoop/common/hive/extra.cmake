# The replication manager runs the beeline peer (testing/hive).
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE hive_peers)
  endif()
endforeach()
