# The integration suite runs the HTTP test peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE http_peer_fixture)
  endif()
endforeach()
