/*
 * Picks the client class: the resumption client when asked, else the plain one, both through
 * make_shared_nothrow.
 */
#include "hadoop/hdfs_client/hdfs_client_factory.h"

#include "hadoop/hdfs_client/hdfs_resumption_client.h"
#include "lumo/smart_ptr_macros.h"

HDFS_Client_var HDFS_Client_Factory::make(bool resumption) const
{
  if (resumption)
    return make_shared_nothrow<HDFS_Resumption_Client>();
  return make_shared_nothrow<HDFS_Client>();
}
