/*
 * Loads the library a configuration entry names, makes a JSON-RPC handler with that library's
 * factory and initialises it; release undoes all of this. bind first releases any earlier handler.
 * It keeps the handler only once its deleter is known, and marks it initialised only after init
 * succeeds. This means release calls fini only for an initialised handler and frees it through the
 * library's deleter.
 */
#include "host/servant/bound_handler.h"

#include <ace/Log_Msg.h>

#include <dlfcn.h>

#include <string>
#include <vector>

Bound_Handler::~Bound_Handler() { release(); }

void Bound_Handler::release()
{
  if (handler_ != nullptr) {
    if (initialised_)
      handler_->fini();
    // Freed through the deleter the library gave, so the same allocator that made the handler
    // frees it.
    gobbler_(handler_);
  }
  handler_ = nullptr;
  gobbler_ = nullptr;
  initialised_ = false;
}

bool Bound_Handler::bind(const Svc_Conf_Entry& entry)
{
  // Rebinding first finishes and frees the previous handler.
  release();
  if (dll_.open(entry.dll.c_str(), RTLD_NOW | RTLD_LOCAL) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "Failed to load '%s' for method '%s': %s.\n", entry.dll.c_str(),
                      entry.method.c_str(), dll_.error()),
                     false);
  auto factory = reinterpret_cast<JSON_RPC_Handler_Factory>(dll_.symbol(entry.factory.c_str()));
  if (factory == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "'%s' has no factory '%s' for method '%s'.\n", entry.dll.c_str(),
                      entry.factory.c_str(), entry.method.c_str()),
                     false);
  JSON_RPC_Handler_Exterminator gobbler = nullptr;
  JSON_RPC_Handler* handler = factory(&gobbler);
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

  // init gets argv as a program would. For method m with args {a: 1}, argc is 2 and argv is {"m",
  // "a=1", null}.
  std::vector<std::string> args{entry.method};
  for (const auto& a : entry.args)
    args.push_back(a.first + "=" + a.second);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  if (handler_->init(static_cast<int>(args.size()), argv.data()) != 0) {
    // initialised_ is still false here, so release frees the handler without calling fini.
    release();
    ACE_ERROR_RETURN((LM_ERROR, "Handler of method '%s' failed to initialise.\n", entry.method.c_str()), false);
  }
  initialised_ = true;
  return true;
}
