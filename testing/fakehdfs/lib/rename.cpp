// hdfsRename: FileSystem#rename as libhdfs calls it. The call's faults are
// those of the op "rename" (and "mutate") on the source path, then those of
// "rename_to" on the new name; the change itself is the store's, under the
// cluster lock.

#include "testing/fakehdfs/lib/handles.h"
#include "testing/fakehdfs/lib/permissions.h"
#include "testing/fakehdfs/store/namespace_ops.h"

using namespace fakehdfs;

extern "C" {

int hdfsRename(hdfsFS fs, const char* oldPath, const char* newPath) {
  std::shared_ptr<const Control> control;
  Location from;
  if (!begin_path_call(fs, "rename", oldPath, true, control, from)) return -1;
  Core& core = *fs->core;
  Hdfs_Path to_path;
  Location to;
  if (!parse_user_path(core, newPath, to_path) ||
      !apply_call_faults(core, "rename_to", to_path.str(), control) ||
      !resolve_call_path(core, to_path, true, to))
    return -1;
  if (!may_rename(core, *control, from.path, to.path)) return -1;
  Op_Result const r = rename_path(core.cluster->layout(), from.path, to.path);
  return r.ok() ? 0 : fail_with(r.err, -1);
}

}  // extern "C"
