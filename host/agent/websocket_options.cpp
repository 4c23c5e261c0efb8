/*
 * Keeps the backup server's host, port and ssl flag in one process-wide object whose getters and
 * setters share a mutex. A null host is stored as empty, which callers treat as no server
 * configured.
 */
#include "host/agent/websocket_options.h"

WebSocket_Options* WebSocket_Options::instance()
{
  static WebSocket_Options options;
  return &options;
}

const char* WebSocket_Options::host() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return host_.c_str();
}

void WebSocket_Options::host(const char* host)
{
  std::lock_guard<std::mutex> lock(mutex_);
  host_ = host != nullptr ? host : "";
}

ACE_UINT16 WebSocket_Options::port() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return port_;
}

void WebSocket_Options::port(ACE_UINT16 port)
{
  std::lock_guard<std::mutex> lock(mutex_);
  port_ = port;
}

bool WebSocket_Options::ssl() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return ssl_;
}

void WebSocket_Options::ssl(bool ssl)
{
  std::lock_guard<std::mutex> lock(mutex_);
  ssl_ = ssl;
}
