# The Kerberos suites run a real KDC and the SPNEGO-checking HTTP test peer.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE kdc_fixture http_peer_fixture)
endforeach()
