# The Kerberos integration suite runs a real KDC and the SPNEGO-checking
# HTTP test peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE kdc_fixture http_peer_fixture)
  endif()
endforeach()
