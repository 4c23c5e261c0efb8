#ifndef TESTING_PEER_SUPPORT_LOOPBACK_H
#define TESTING_PEER_SUPPORT_LOOPBACK_H

namespace test_peers {

// A port on 127.0.0.1 that is free for TCP (and for UDP too when asked) at
// the moment of the call, for servers that cannot bind port 0 and report it.
// 0 when none was found.
unsigned short free_loopback_port(bool udp_too);

// True once something accepts TCP connections on 127.0.0.1:port, within
// `timeout_ms`.
bool wait_for_tcp(unsigned short port, int timeout_ms);

}  // namespace test_peers

#endif
