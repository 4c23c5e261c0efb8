# Rooms: the folders of the tree and which others each may include.
#
# A room owns every file under its folder except those of a deeper room
# (hadoop/servant owns hadoop/servant/utils.h; hadoop/servant/hdfs/x.h is
# hadoop/servant/hdfs's). A room's sources compile against a tree of
# symbolic links that holds only its own headers and those of the rooms it
# may include, so an include that goes the wrong way is "No such file" at
# build time. Headers are reached from the top of the tree as before
# ("hadoop/common/cluster_info.h"). A new file in a room needs no edit here;
# a module source file outside every room stops the configuration.
#
# A room sees what it may include, and what those rooms may include in turn
# (their headers must compile wherever they are included). The tests, the
# test peers and the benchmarks see the whole tree.
#
# The table. Every room may include itself; BASE is the host layer and the
# runtime support every subsystem uses.
set(HADOOP_ROOM_BASE host lumo json_spirit backup_set client_io mtf_backup)
#
#   room                     may include
hadoop_room(host             lumo json_spirit backup_set client_io mtf_backup)
hadoop_room(lumo             host json_spirit)
hadoop_room(json_spirit      host)
hadoop_room(client_io        host lumo)
hadoop_room(mtf_backup       host lumo client_io)
hadoop_room(backup_set       host lumo client_io)
hadoop_room(models/task      lumo)
hadoop_room(job              BASE)
hadoop_room(hadoop/common    BASE hadoop/hdfs_client hadoop/common/hive hadoop/common/hbase)
hadoop_room(hadoop/common/agent  BASE hadoop/common)
hadoop_room(hadoop/common/hive   BASE hadoop/common hadoop/hive_client)
hadoop_room(hadoop/common/hbase  BASE hadoop/common)
hadoop_room(hadoop/hdfs_client   BASE hadoop/common)
hadoop_room(hadoop/hive_client   BASE hadoop/common hadoop/common/hive hadoop/hdfs_client)
hadoop_room(hadoop/hbase_client  BASE hadoop/common hadoop/common/hbase hadoop/hdfs_client models/task)
hadoop_room(hadoop/servant       BASE hadoop/common hadoop/hdfs_client)
hadoop_room(hadoop/servant/hdfs  BASE hadoop/common hadoop/common/hive hadoop/hdfs_client hadoop/hive_client
                                 hadoop/servant hadoop/servant/hive)
hadoop_room(hadoop/servant/hive  BASE hadoop/common hadoop/common/hive hadoop/hdfs_client hadoop/hive_client
                                 hadoop/servant)
hadoop_room(hadoop/servant/hbase BASE hadoop/common hadoop/common/hbase hadoop/hdfs_client hadoop/hbase_client
                                 hadoop/servant models/task)
hadoop_room(hadoop/job           BASE job hadoop/common hadoop/common/agent hadoop/common/hive hadoop/common/hbase
                                 hadoop/hdfs_client hadoop/job/hive hadoop/job/hbase)
hadoop_room(hadoop/job/hive      BASE job hadoop/job hadoop/common hadoop/common/agent hadoop/common/hive
                                 hadoop/hdfs_client hadoop/hive_client hadoop/websvcs_agent models/task)
hadoop_room(hadoop/job/hbase     BASE job hadoop/job hadoop/common hadoop/common/agent hadoop/common/hbase
                                 hadoop/hdfs_client hadoop/hbase_client models/task)
hadoop_room(hadoop/websvcs_agent BASE hadoop/common hadoop/common/agent hadoop/common/hive hadoop/hdfs_client hadoop/hbase_client
                                 hadoop/hive_client hadoop/job/hive)
hadoop_room(hadoop/instance      BASE hadoop/common hadoop/common/agent hadoop/common/hive hadoop/hdfs_client
                                 hadoop/hive_client hadoop/job/hive)
#
# Lines no room may cross, however the table above grows: a room under the
# first folder never sees a room under the others (the configuration stops
# when the table's closure would let it).
#
#   from                    never sees
hadoop_room_never(host                 hadoop models job)
hadoop_room_never(hadoop/common        hadoop/servant hadoop/job hadoop/websvcs_agent hadoop/instance)
hadoop_room_never(hadoop/hdfs_client   hadoop/servant hadoop/job hadoop/websvcs_agent hadoop/instance)
hadoop_room_never(hadoop/hive_client   hadoop/servant hadoop/job hadoop/websvcs_agent hadoop/instance)
hadoop_room_never(hadoop/hbase_client  hadoop/servant hadoop/job hadoop/websvcs_agent hadoop/instance)
hadoop_room_never(hadoop/job           hadoop/servant)
hadoop_room_never(hadoop/websvcs_agent hadoop/servant)
hadoop_room_never(hadoop/instance      hadoop/servant)
#
# Folders of the module whose every file must lie in some room.
set(HADOOP_ROOM_ROOTS lumo json_spirit backup_set client_io mtf_backup models job hadoop)
