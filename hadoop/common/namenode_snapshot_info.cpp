/*
 * Reads the "SnapshotInfo" JMX bean into two lists. Both arrays are located before either list is
 * cleared.
 */
#include "hadoop/common/namenode_snapshot_info.h"

#include <utility>

#include "json_spirit/extract.h"

void NameNode_Snapshot_Info::extract(const json_spirit::Object& bean)
{
  const json_spirit::Array* dirs = nullptr;
  const json_spirit::Array* snaps = nullptr;
  // Both lookups throw before any list is touched, so a bean that lacks either array leaves the
  // old lists whole.
  json_spirit::extract_or_throw(bean)("SnapshottableDirectories", dirs)("Snapshots", snaps);

  snapshottable_dirs.clear();
  snapshottable_dirs.reserve(dirs->size());
  snapshots.clear();
  snapshots.reserve(snaps->size());

  for (const json_spirit::Value& v : *dirs) {
    // Elements that are not objects are skipped silently, so a list may be shorter than its array.
    if (v.type() != json_spirit::obj_type)
      continue;
    Snapshottable_Dir d;
    json_spirit::extract_or_throw(v.get_obj())("modificationTime", d.modification_time)("path", d.path)(
      "snapshotNumber", d.snapshot_number)("snapshotQuota", d.snapshot_quota);
    // An element is pushed only after all of its keys were read, so an element that throws is
    // never half-added.
    snapshottable_dirs.push_back(std::move(d));
  }
  for (const json_spirit::Value& v : *snaps) {
    if (v.type() != json_spirit::obj_type)
      continue;
    Snapshot s;
    json_spirit::extract_or_throw(v.get_obj())("modificationTime", s.modification_time)(
      "snapshotDirectory", s.dir)("snapshotID", s.id);
    snapshots.push_back(std::move(s));
  }
}
