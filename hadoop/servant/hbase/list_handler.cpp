/*
 * Lists HBase namespaces or tables. A ZooKeeper lister is tried first, and a shell lister is used
 * when the ZooKeeper one cannot be made. list_with_retries runs a failed listing once more on a
 * fresh shell lister. The caller's lambda picks namespaces or tables, so both share the same retry
 * path.
 */
#include "hadoop/servant/hbase/list_handler.h"

#include "hadoop/common/hbase/list_param.h"
#include "hadoop/hbase_client/lister_factory.h"
#include "hadoop/hbase_client/shell_arguments.h"
#include "hadoop/servant/hbase/hbase_request.h"
#include "lumo/check.h"
#include "lumo/exported_factory.h"

LUMO_JSON_RPC_HANDLER_FACTORY(JSON_RPC_HBase_List_Servant_Handler, hbase::JSON_RPC_List_Handler)

namespace hbase {

std::optional<std::vector<std::string>> JSON_RPC_List_Handler::list_with_retries(const Listing& list,
                                                                                 const List_Param& param,
                                                                                 Lister& lister)
{
  // An empty optional means failure. An empty vector is a successful empty listing and is not
  // retried.
  std::optional<std::vector<std::string>> names = list(lister);
  if (names)
    return names;
  ACE_ERROR((LM_ERROR, ACE_TEXT("Use ZK method failed, retrying with SHELL.\n")));
  // A new shell lister is made even when `lister` already is one.
  std::unique_ptr<Lister> lister_shell = Lister_Factory::create(param.info, Lister_Factory::SHELL);
  // A failed creation returns nullopt, which handle_object answers as a failed listing.
  LUMO_CHECK_NOT_NULL(lister_shell, std::nullopt);
  return list(*lister_shell);
}

int JSON_RPC_List_Handler::handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj)
{
  Request_Frame frame;
  List_Param param;
  if (!open_request(frame, sender, obj, PARAMS_MUST_BE_OBJECT, param, "Failed to load HBase info.\n",
                    "Failed to get HBase info"))
    return frame.status();
  std::unique_ptr<Lister> lister = Lister_Factory::create(param.info, Lister_Factory::ZK);
  // The shell lister stands in here only when the ZooKeeper lister cannot be created; a failed
  // listing is handled in list_with_retries.
  if (!lister)
    lister = Lister_Factory::create(param.info, Lister_Factory::SHELL);
  if (!lister)
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to create HBase lister");

  List_Result result;
  if (param.type == "namespace") {
    auto names = list_with_retries([](Lister& l) { return l.list_namespace(); }, param, *lister);
    if (!names) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list HBase namespaces with ZK or SHELL.\n")));
      return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to list HBase namespaces with ZK or SHELL");
    }
    for (auto& name : *names) {
      // The system namespace is dropped. For example, [default, hbase, ns1] replies with default
      // and ns1.
      if (name != "hbase")
        result.namespaces.emplace_back(std::move(name));
    }
  } else if (param.type == "table") {
    // `param` is captured by reference because the table listing needs the requested namespace.
    auto names =
      list_with_retries([&param](Lister& l) { return l.list_table(param.hbase_namespace); }, param, *lister);
    if (!names) {
      ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to list HBase tables with ZK or SHELL.\n")));
      return frame.fail(JSON_RPC_INVALID_PARAMS, "Failed to list HBase tables with ZK or SHELL");
    }
    for (auto& name : *names)
      result.tables.emplace_back(std::move(name));
  } else {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Unexpected list type '%s'.\n"), shell::printable(param.type).c_str()));
    return frame.fail(JSON_RPC_INVALID_PARAMS, "Unexpected list type");
  }
  return frame.reply(result.dump());
}

}  // namespace hbase
