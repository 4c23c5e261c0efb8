#ifndef HOST_SERVANT_BOUND_HANDLER_H
#define HOST_SERVANT_BOUND_HANDLER_H

// The handler that a configuration record binds to a method: the record's
// library loaded, the handler made by its factory and initialised. On
// destruction the handler is finished and destroyed through the deleter the
// factory gave, then the library is released.

#include <ace/DLL.h>

#include "host/jsonrpc/json_rpc_handler.h"
#include "host/servant/svc_conf.h"

class Bound_Handler {
public:
  Bound_Handler() = default;
  ~Bound_Handler();

  Bound_Handler(const Bound_Handler&) = delete;
  Bound_Handler& operator=(const Bound_Handler&) = delete;

  // False, logged, when the library cannot be loaded, has no such factory,
  // the factory makes nothing or gives no deleter, or init fails.
  bool bind(const Svc_Conf_Entry& entry);

  JSON_RPC_Handler* handler() const { return handler_; }

private:
  void release();

  ACE_DLL dll_;
  JSON_RPC_Handler* handler_ = nullptr;
  JSON_RPC_Handler_Exterminator gobbler_ = nullptr;
  bool initialised_ = false;
};

#endif
