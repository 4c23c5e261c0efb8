#ifndef BACKUP_SET_BACKUP_SET_STORAGE_SELECTOR_H
#define BACKUP_SET_BACKUP_SET_STORAGE_SELECTOR_H

// Picks the storage a restore reads a backup set from, out of the set's
// "storages" rows (objects with "pool_uuid"). In M_SOURCE mode that is the
// storage the backup wrote, the first row; copies made later follow it.

#include <string>

#include "host/json/value.h"

class Backup_Set_Storage_Selector {
public:
  enum MODE { M_SOURCE = 1 };

  // An empty pool_uuid() when no row names a pool.
  Backup_Set_Storage_Selector(const json_spirit::Array& storages, MODE mode)
  {
    if (mode != M_SOURCE)
      return;
    for (const json_spirit::Value& row : storages)
      if (row.type() == json_spirit::obj_type && json_spirit::object_get(row.get_obj(), "pool_uuid", pool_uuid_))
        return;
  }

  const std::string& pool_uuid() const { return pool_uuid_; }

private:
  std::string pool_uuid_;
};

#endif
