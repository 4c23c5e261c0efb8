#ifndef HOST_AGENT_WEBSOCKET_OPTIONS_H
#define HOST_AGENT_WEBSOCKET_OPTIONS_H

// The backup server this host talks to: host, port and whether TLS is used.
// Set from the host settings, or in a servant from its request's environment.

#include <ace/Basic_Types.h>

#include <mutex>
#include <string>

class WebSocket_Options {
public:
  static WebSocket_Options* instance();

  // The pointer stays valid until the host is replaced.
  const char* host() const;
  void host(const char* host);
  ACE_UINT16 port() const;
  void port(ACE_UINT16 port);
  bool ssl() const;
  void ssl(bool ssl);

private:
  WebSocket_Options() = default;

  mutable std::mutex mutex_;
  std::string host_;
  ACE_UINT16 port_ = 0;
  bool ssl_ = false;
};

#endif
