#ifndef HADOOP_COMMON_HBASE_LIST_PARAM_H
#define HADOOP_COMMON_HBASE_LIST_PARAM_H

// "hadoop.hbase.list": the namespaces of a cluster, or the tables of one
// namespace or of the whole cluster.

#include <set>
#include <string>
#include <vector>

#include "hadoop/common/hbase/hbase_param.h"

namespace hbase {

class List_Param : public Base_Param {
public:
  // "namespace" or "table"; required.
  std::string type;
  // For "table": whose tables; empty lists every table. Optional.
  std::string hbase_namespace;

  bool load(const json_spirit::Value& val);
  json_spirit::Object dump() const;
};

struct List_Result {
  struct Item {
    Item() = default;
    explicit Item(std::string n) : name(std::move(n)) {}
    std::string name;

    bool load(const json_spirit::Value& val);
    json_spirit::Object dump() const;
  };

  std::vector<Item> tables;
  std::vector<Item> namespaces;

  // Needs "tables" or "namespaces" (or both); each present array replaces
  // its list. The empty reply {} is refused here: a caller that asked for a
  // listing reads it with `load_listing` instead.
  bool load(const json_spirit::Value& val);
  // An empty list is left out, so an empty listing is {}.
  json_spirit::Object dump() const;

  void tables_to_set(std::set<std::string>& names) const;
  void namespaces_to_set(std::set<std::string>& names) const;
};

// A listing reply as its requester reads it: {} (an empty listing, which
// the reply leaves without keys) is an empty list; anything else must load.
bool load_listing(const json_spirit::Value& val, List_Result& result);

}  // namespace hbase

#endif
