#ifndef HADOOP_HDFS_CLIENT_HDFS_CLIENT_FACTORY_H
#define HADOOP_HDFS_CLIENT_HDFS_CLIENT_FACTORY_H

// Makes HDFS clients: the resumption client for transfers that must survive
// a NameNode failover, the plain one otherwise.

#include "hadoop/hdfs_client/hdfs_client.h"

class HDFS_Client_Factory {
public:
  // A new HDFS_Resumption_Client with `resumption`, a plain HDFS_Client
  // without; empty when memory runs out (never throws).
  HDFS_Client_var make(bool resumption) const;
};

#endif
