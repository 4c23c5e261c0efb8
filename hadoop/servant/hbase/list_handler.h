#ifndef HADOOP_SERVANT_HBASE_LIST_HANDLER_H
#define HADOOP_SERVANT_HBASE_LIST_HANDLER_H

// "hadoop.hbase.list": the namespaces (without "hbase") or the tables of a
// cluster, read from ZooKeeper where the cluster allows it and through
// `hbase shell` otherwise, or when ZooKeeper cannot be read. The reply is
// {"namespaces": [{"name": ...}, ...]} or {"tables": [...]}; an empty
// listing is {}.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/jsonrpc/json_rpc_handler.h"

namespace hbase {

class Lister;
class List_Param;

class JSON_RPC_List_Handler : public JSON_RPC_Handler {
public:
  using Listing = std::function<std::optional<std::vector<std::string>>(Lister&)>;

  int handle_object(JSON_RPC_Channel_ptr sender, JSON_RPC_Object_var obj) override;

  // `list` on `lister`; when that gives no answer, once more on a new shell
  // lister of the record's service.
  static std::optional<std::vector<std::string>> list_with_retries(const Listing& list, const List_Param& param,
                                                                  Lister& lister);
};

}  // namespace hbase

extern "C" {
JSON_RPC_Handler* _make_JSON_RPC_HBase_List_Servant_Handler(JSON_RPC_Handler_Exterminator* gobbler);
void _gobble_JSON_RPC_HBase_List_Servant_Handler(void* handler);
}

#endif
