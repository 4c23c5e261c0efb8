"""NameNode JMX ("/jmx?qry=...") and "/startupProgress" over the fake
cluster: the beans the module reads (FSNamesystem, FSNamesystemState,
NameNodeInfo, NameNodeStatus, SnapshotInfo, java.lang:type=Memory) with
their public attribute names and value types. As on a real NameNode, the
list-valued attributes of NameNodeInfo and FSNamesystemState's SnapshotStats
are JSON text inside strings.
"""

import fnmatch
import json
import os
import time

from fakehdfs_store import parse_path, permission_text

VERSION = "3.3.6, r1be78238728da9266a4f88195058f08fd012bf9c"
SOFTWARE_VERSION = "3.3.6"
COMPILE_INFO = "2023-06-18T08:22Z by fakehdfs from fakehdfs"
STARTED_MS = int(time.time() * 1000)


def _capacity(store):
    """(total, used, remaining) bytes: control "capacity" or the local disk."""
    files, _, used = store.usage(store.tree)
    cap = store.control().get("capacity", {})
    st = os.statvfs(store.dir)
    total = cap.get("total", st.f_blocks * st.f_frsize)
    remaining = cap.get("remaining", st.f_bavail * st.f_frsize)
    return total, used, remaining, files


def _datanodes(store):
    d = store.control().get("datanodes", {})
    return d.get("live", 3), d.get("dead", 0), d.get("decommissioned", 0)


def _snapshot_counts(store):
    index = store.snapshot_index()
    return len(index["dirs"]), sum(len(d.get("snapshots", [])) for d in index["dirs"])


def _cluster_id(store):
    return "CID-" + os.path.basename(store.dir)


def _block_pool_id(store):
    return "BP-%d-127.0.0.1-%d" % (os.stat(store.dir).st_ino, STARTED_MS)


def _live_nodes(store, used, remaining, total):
    live, _, _ = _datanodes(store)
    nodes = {}
    for i in range(live):
        nodes["dn%d.fakehdfs:9866" % (i + 1)] = {
            "infoAddr": "127.0.0.1:%d" % (9864 + i * 10),
            "infoSecureAddr": "127.0.0.1:0",
            "xferaddr": "127.0.0.1:%d" % (9866 + i * 10),
            "lastContact": 0,
            "usedSpace": used,
            "adminState": "In Service",
            "nonDfsUsedSpace": 0,
            "capacity": total,
            "numBlocks": 0,
            "version": SOFTWARE_VERSION,
            "used": used,
            "remaining": remaining,
            "blockScheduled": 0,
            "blockPoolUsed": used,
            "blockPoolUsedPercent": 100.0 * used / total if total else 0.0,
            "volfails": 0,
            "lastBlockReport": 0,
        }
    return nodes


def _dead_nodes(store):
    live, dead, _ = _datanodes(store)
    return {"dn%d.fakehdfs:9866" % (live + i + 1): {
        "lastContact": 600, "decommissioned": False, "adminState": "In Service",
        "xferaddr": "127.0.0.1:%d" % (9866 + (live + i) * 10)} for i in range(dead)}


def _decom_nodes(store):
    live, dead, decom = _datanodes(store)
    return {"dn%d.fakehdfs:9866" % (live + dead + i + 1): {
        "xferaddr": "127.0.0.1:%d" % (9866 + (live + dead + i) * 10),
        "underReplicatedBlocks": 0, "decommissionOnlyReplicas": 0,
        "underReplicateInOpenFiles": 0} for i in range(decom)}


def fs_namesystem(store, nn, state):
    total, used, remaining, files = _capacity(store)
    live, dead, decom = _datanodes(store)
    sdirs, snaps = _snapshot_counts(store)
    gb = 1024 ** 3
    return {
        "name": "Hadoop:service=NameNode,name=FSNamesystem",
        "modelerType": "FSNamesystem",
        "tag.Context": "dfs",
        "tag.HAState": state,
        "tag.TotalSyncTimes": "",
        "tag.Hostname": nn.get("host", "localhost"),
        "MissingBlocks": 0,
        "MissingReplOneBlocks": 0,
        "ExpiredHeartbeats": 0,
        "TransactionsSinceLastCheckpoint": 0,
        "TransactionsSinceLastLogRoll": 0,
        "LastWrittenTransactionId": 1,
        "LastCheckpointTime": STARTED_MS,
        "CapacityTotal": total,
        "CapacityTotalGB": round(total / gb),
        "CapacityUsed": used,
        "CapacityUsedGB": round(used / gb),
        "CapacityRemaining": remaining,
        "CapacityRemainingGB": round(remaining / gb),
        "CapacityUsedNonDFS": 0,
        "TotalLoad": 0,
        "SnapshottableDirectories": sdirs,
        "Snapshots": snaps,
        "NumEncryptionZones": 0,
        "LockQueueLength": 0,
        "BlocksTotal": files,
        "NumFilesUnderConstruction": 0,
        "NumActiveClients": 0,
        "FilesTotal": files,
        "PendingReplicationBlocks": 0,
        "UnderReplicatedBlocks": 0,
        "CorruptBlocks": 0,
        "ScheduledReplicationBlocks": 0,
        "PendingDeletionBlocks": 0,
        "ExcessBlocks": 0,
        "PostponedMisreplicatedBlocks": 0,
        "PendingDataNodeMessageCount": 0,
        "MillisSinceLastLoadedEdits": 0,
        "BlockCapacity": 2097152,
        "NumLiveDataNodes": live,
        "NumDeadDataNodes": dead,
        "NumDecomLiveDataNodes": 0,
        "NumDecomDeadDataNodes": 0,
        "VolumeFailuresTotal": 0,
        "EstimatedCapacityLostTotal": 0,
        "NumDecommissioningDataNodes": decom,
        "StaleDataNodes": 0,
        "NumStaleStorages": 0,
        "TotalSyncCount": 0,
    }


def fs_namesystem_state(store, nn, state):
    total, used, remaining, files = _capacity(store)
    live, dead, decom = _datanodes(store)
    sdirs, snaps = _snapshot_counts(store)
    return {
        "name": "Hadoop:service=NameNode,name=FSNamesystemState",
        "modelerType": "org.apache.hadoop.hdfs.server.namenode.FSNamesystem",
        "BlocksTotal": files,
        "UnderReplicatedBlocks": 0,
        "CapacityTotal": total,
        "CapacityUsed": used,
        "CapacityRemaining": remaining,
        "ProvidedCapacityTotal": 0,
        "TotalLoad": 0,
        "SnapshotStats": json.dumps({"SnapshottableDirectories": sdirs, "Snapshots": snaps}),
        "NumEncryptionZones": 0,
        "FsLockQueueLength": 0,
        "MaxObjects": 0,
        "FilesTotal": files,
        "PendingReplicationBlocks": 0,
        "PendingDeletionReplicatedBlocks": 0,
        "ScheduledReplicationBlocks": 0,
        "NumLiveDataNodes": live,
        "NumDeadDataNodes": dead,
        "NumDecomLiveDataNodes": 0,
        "NumDecomDeadDataNodes": 0,
        "VolumeFailuresTotal": 0,
        "EstimatedCapacityLostTotal": 0,
        "NumDecommissioningDataNodes": decom,
        "NumStaleDataNodes": 0,
        "NumStaleStorages": 0,
        "TopUserOpCounts": json.dumps({"timestamp": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
                                       "windows": []}),
        "FSState": "Operational",
        "NumInMaintenanceLiveDataNodes": 0,
        "NumInMaintenanceDeadDataNodes": 0,
        "NumEnteringMaintenanceDataNodes": 0,
    }


def namenode_info(store, nn, state):
    total, used, remaining, files = _capacity(store)
    live, _, _ = _datanodes(store)
    sdirs, _ = _snapshot_counts(store)
    pct = (lambda v: 100.0 * v / total) if total else (lambda v: 0.0)
    return {
        "name": "Hadoop:service=NameNode,name=NameNodeInfo",
        "modelerType": "org.apache.hadoop.hdfs.server.namenode.FSNamesystem",
        "Total": total,
        "ClusterId": _cluster_id(store),
        "UpgradeFinalized": True,
        "Version": VERSION,
        "Used": used,
        "Free": remaining,
        "Safemode": "",
        "NonDfsUsedSpace": 0,
        "PercentUsed": pct(used),
        "BlockPoolUsedSpace": used,
        "PercentBlockPoolUsed": pct(used),
        "PercentRemaining": pct(remaining),
        "CacheCapacity": 0,
        "CacheUsed": 0,
        "TotalBlocks": files,
        "TotalFiles": files,
        "NumberOfMissingBlocks": 0,
        "NumberOfMissingBlocksWithReplicationFactorOne": 0,
        "LiveNodes": json.dumps(_live_nodes(store, used, remaining, total)),
        "DeadNodes": json.dumps(_dead_nodes(store)),
        "DecomNodes": json.dumps(_decom_nodes(store)),
        "EnteringMaintenanceNodes": "{}",
        "BlockPoolId": _block_pool_id(store),
        "NameDirStatuses": json.dumps({"active": {"/hadoop/dfs/name": "IMAGE_AND_EDITS"},
                                       "failed": {}}),
        "NodeUsage": json.dumps({"nodeUsage": {"min": "0.00%", "median": "0.00%",
                                               "max": "0.00%", "stdDev": "0.00%"}}),
        "NameJournalStatus": json.dumps([{
            "stream": "EditLogFileOutputStream(/hadoop/dfs/name/current/edits_inprogress_1)",
            "manager": "FileJournalManager(root=/hadoop/dfs/name)",
            "required": "false", "disabled": "false"}]),
        "JournalTransactionInfo": json.dumps({"LastAppliedOrWrittenTxId": "1",
                                              "MostRecentCheckpointTxId": "0"}),
        "NNStartedTimeInMillis": STARTED_MS,
        "NNStarted": time.strftime("%a %b %d %H:%M:%S %Z %Y", time.localtime(STARTED_MS / 1000)),
        "CompileInfo": COMPILE_INFO,
        "CorruptFiles": "[]",
        "NumberOfSnapshottableDirs": sdirs,
        "DistinctVersionCount": 1,
        "DistinctVersions": [{"key": SOFTWARE_VERSION, "value": live}],
        "SoftwareVersion": SOFTWARE_VERSION,
        "RollingUpgradeStatus": None,
        "Threads": 60,
    }


def namenode_status(store, nn, state):
    security = store.control().get("security", {}).get("require_ticket_cache", False)
    return {
        "name": "Hadoop:service=NameNode,name=NameNodeStatus",
        "modelerType": "org.apache.hadoop.hdfs.server.namenode.NameNode",
        "State": state,
        "NNRole": "NameNode",
        "HostAndPort": "%s:%s" % (nn.get("host", "localhost"), nn.get("rpc_port", 8020)),
        "SecurityEnabled": bool(security),
        "LastHATransitionTime": 0,
        "BytesWithFutureGenerationStamps": 0,
        "SlowPeersReport": None,
        "SlowDisksReport": None,
    }


def snapshot_info(store, nn, state):
    dirs, snaps = [], []
    for d in store.snapshot_index()["dirs"]:
        parts = parse_path(d["path"])
        st = store.status(store.live(parts))
        if st is None:
            continue
        dirs.append({"path": d["path"], "snapshotNumber": len(d.get("snapshots", [])),
                     "snapshotQuota": d.get("quota", 65536), "modificationTime": st["mtime"],
                     "permission": permission_text(st["permission"]), "owner": st["owner"],
                     "group": st["group"]})
        for s in d.get("snapshots", []):
            snaps.append({"snapshotID": s["name"],
                          "snapshotDirectory": (d["path"] if parts else "") + "/.snapshot/" +
                          s["name"],
                          "modificationTime": s.get("mtime", 0)})
    return {
        "name": "Hadoop:service=NameNode,name=SnapshotInfo",
        "modelerType": "org.apache.hadoop.hdfs.server.namenode.snapshot.SnapshotManager",
        "SnapshottableDirectories": dirs,
        "Snapshots": snaps,
    }


def memory(store, nn, state):
    mb = 1024 * 1024
    return {
        "name": "java.lang:type=Memory",
        "modelerType": "sun.management.MemoryImpl",
        "HeapMemoryUsage": {"committed": 1024 * mb, "init": 1024 * mb, "max": 1024 * mb,
                            "used": 256 * mb},
        "NonHeapMemoryUsage": {"committed": 80 * mb, "init": 7 * mb, "max": -1,
                               "used": 75 * mb},
        "ObjectPendingFinalizationCount": 0,
        "Verbose": False,
        "ObjectName": "java.lang:type=Memory",
    }


BEANS = [
    ("Hadoop:service=NameNode,name=FSNamesystem", fs_namesystem),
    ("Hadoop:service=NameNode,name=FSNamesystemState", fs_namesystem_state),
    ("Hadoop:service=NameNode,name=NameNodeInfo", namenode_info),
    ("Hadoop:service=NameNode,name=NameNodeStatus", namenode_status),
    ("Hadoop:service=NameNode,name=SnapshotInfo", snapshot_info),
    ("java.lang:type=Memory", memory),
]


def query(store, nn, state, qry):
    """The "beans" answer of /jmx: every bean matching `qry` (all when None),
    less those control.json "http"."hidden_beans" names."""
    hidden = set(store.control().get("http", {}).get("hidden_beans", []))
    beans = []
    for name, make in BEANS:
        if name in hidden:
            continue
        if qry is None or fnmatch.fnmatchcase(name, qry):
            beans.append(make(store, nn, state))
    return {"beans": beans}


def startup_progress(store, nn, state):
    files, dirs, _ = store.usage(store.tree)
    done = {"status": "COMPLETE", "percentComplete": 1.0, "elapsedTime": 10}

    def phase(name, desc, steps, **extra):
        p = {"name": name, "desc": desc}
        p.update(done)
        p.update(extra)
        p["steps"] = steps
        return p
    return {
        "elapsedTime": 100,
        "percentComplete": 1.0,
        "phases": [
            phase("LoadingFsImage", "Loading fsimage",
                  [{"name": "Inodes", "desc": "inodes", "count": files + dirs + 1,
                    "total": files + dirs + 1, "percentComplete": 1.0}],
                  file="/hadoop/dfs/name/current/fsimage_0000000000000000000", size=1024),
            phase("LoadingEdits", "Loading edits", [],
                  file="/hadoop/dfs/name/current/edits_0000000000000000001-0000000000000000001",
                  size=1048576),
            phase("SavingCheckpoint", "Saving checkpoint", []),
            phase("SafeMode", "Safe mode",
                  [{"name": "AwaitingReportedBlocks", "desc": "awaiting reported blocks",
                    "count": files, "total": files, "percentComplete": 1.0}]),
        ],
    }
