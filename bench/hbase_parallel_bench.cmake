# The handler runs the `hbase` stand-in, laid out by its fixture.
target_link_libraries(${name} PRIVATE hbase_peer)
