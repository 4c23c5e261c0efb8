#ifndef HOST_SERVANT_BOUND_HANDLER_H
#define HOST_SERVANT_BOUND_HANDLER_H

// The handler that a configuration record binds to a name: the record's
// library loaded, the handler made by its factory and initialised. On
// destruction the handler is finished and destroyed through the deleter the
// factory gave, then the library is released. One template serves every
// kind of plug-in handler whose factory pair follows the module convention
// (host/jsonrpc/json_rpc_handler.h) and which has init(argc, argv) and
// fini(): JSON-RPC handlers (Bound_Handler) and instance handlers
// (Bound_Instance_Handler).

#include <ace/DLL.h>
#include <ace/Log_Msg.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "host/agent/instance_handler.h"
#include "host/jsonrpc/json_rpc_handler.h"
#include "host/servant/svc_conf.h"

template <class Handler>
class Bound_Plugin {
public:
  typedef void (*Exterminator)(void* handler);
  typedef Handler* (*Factory)(Exterminator* gobbler);

  Bound_Plugin() = default;
  ~Bound_Plugin() { release(); }

  Bound_Plugin(const Bound_Plugin&) = delete;
  Bound_Plugin& operator=(const Bound_Plugin&) = delete;

  // False, logged, when the library cannot be loaded, has no such factory,
  // the factory makes nothing or gives no deleter, or init fails. init gets
  // the record's name and then each of its other members as "key=value".
  bool bind(const Svc_Conf_Entry& entry);

  Handler* handler() const { return handler_; }

private:
  void release();
  bool initialise(const Svc_Conf_Entry& entry);

  ACE_DLL dll_;
  Handler* handler_ = nullptr;
  Exterminator gobbler_ = nullptr;
  bool initialised_ = false;
};

typedef Bound_Plugin<JSON_RPC_Handler> Bound_Handler;
typedef Bound_Plugin<Instance_Handler> Bound_Instance_Handler;

template <class Handler>
void Bound_Plugin<Handler>::release()
{
  if (handler_ != nullptr) {
    if (initialised_)
      handler_->fini();
    gobbler_(handler_);
  }
  handler_ = nullptr;
  gobbler_ = nullptr;
  initialised_ = false;
}

template <class Handler>
bool Bound_Plugin<Handler>::bind(const Svc_Conf_Entry& entry)
{
  release();
  if (dll_.open(entry.dll.c_str(), RTLD_NOW | RTLD_LOCAL) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "Failed to load '%s' for method '%s': %s.\n", entry.dll.c_str(),
                      entry.method.c_str(), dll_.error()),
                     false);
  auto factory = reinterpret_cast<Factory>(dll_.symbol(entry.factory.c_str()));
  if (factory == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "'%s' has no factory '%s' for method '%s'.\n", entry.dll.c_str(),
                      entry.factory.c_str(), entry.method.c_str()),
                     false);
  Exterminator gobbler = nullptr;
  Handler* handler = factory(&gobbler);
  if (handler == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "Factory '%s' made no handler for method '%s': %m.\n", entry.factory.c_str(),
                      entry.method.c_str()),
                     false);
  if (gobbler == nullptr)
    // Without the library's own deleter the handler cannot be freed safely;
    // it is left alone rather than freed with the wrong allocator.
    ACE_ERROR_RETURN((LM_ERROR, "Factory '%s' gave no deleter for method '%s'.\n", entry.factory.c_str(),
                      entry.method.c_str()),
                     false);
  handler_ = handler;
  gobbler_ = gobbler;
  return initialise(entry);
}

template <class Handler>
bool Bound_Plugin<Handler>::initialise(const Svc_Conf_Entry& entry)
{
  std::vector<std::string> args{entry.method};
  for (const auto& a : entry.args)
    args.push_back(a.first + "=" + a.second);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  if (handler_->init(static_cast<int>(args.size()), argv.data()) != 0) {
    release();
    ACE_ERROR_RETURN((LM_ERROR, "Handler of method '%s' failed to initialise.\n", entry.method.c_str()), false);
  }
  initialised_ = true;
  return true;
}

#endif
